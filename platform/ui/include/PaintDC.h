// Device contexts of windows. During a window's WM_PAINT (and the
// WM_ERASEBKGND before it) every context of that window draws on the screen.
// Outside painting a window's context draws into a scratch picture of the
// window's size that is not shown: invalidate the window and draw in OnPaint.
#pragma once

#include "AfxGdi.h"
#include "WinUser.h"

class CWnd;

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
HDC GetDC(HWND hWnd);
HDC GetWindowDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hDC);

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};

protected:
    HWND m_hWnd = nullptr;
};

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

protected:
    HWND m_hWnd = nullptr;
};

// The whole window; windows here have no frame of their own, so it is the
// client area.
class CWindowDC : public CDC {
public:
    explicit CWindowDC(CWnd* pWnd);
    ~CWindowDC() override;

protected:
    HWND m_hWnd = nullptr;
};

namespace vel::ui {
// Points dc at the window's paint in progress, or at a scratch picture.
void AttachWindowDC(HWND hWnd, CDC* dc);
void DetachWindowDC(HWND hWnd, CDC* dc);
} // namespace vel::ui
