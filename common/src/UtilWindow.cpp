// CUtil: window shapes, layered windows and stray input-method windows.
#include "Util.h"

#include "AfxWin.h"
#include "SuperLog.h"

#include <vector>

namespace {

BOOL CALLBACK CollectImeWindows(HWND hWnd, LPARAM lParam)
{
    // Another thread's window is passed over before its title is asked for:
    // asking waits for that thread, which may itself be waiting for this one.
    if (GetWindowThreadProcessId(hWnd, nullptr) != GetCurrentThreadId()) return TRUE;
    // Zeroed, so a failed call leaves empty text that matches neither name.
    wchar_t cls[64] = {};
    wchar_t title[64] = {};
    GetClassName(hWnd, cls, 64);
    GetWindowText(hWnd, title, 64);
    if (CString(cls) == L"IME" && CString(title) == L"Default IME")
        reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hWnd);
    // TRUE keeps the enumeration going, since a thread may have several matches.
    return TRUE;
}

} // namespace

// Collects first and destroys afterwards, so no window disappears during the enumeration.
// DestroyWindow works just for windows of the calling thread, which is what the callback lets
// through.
void CUtil::FreeIMEWindow()
{
    std::vector<HWND> found;
    EnumWindows(CollectImeWindows, reinterpret_cast<LPARAM>(&found));
    for (HWND h : found) {
        if (DestroyWindow(h)) CSuperLog::WriteLog(L"FreeIMEWindow successfully.");
    }
}

void CUtil::SetWindowRgnByPixel(HWND hWnd, int nCornerWidth, int nCornerHeight)
{
    if (!::IsWindow(hWnd)) return;
    CRect rc;
    ::GetClientRect(hWnd, &rc);
    CRgn rgn;
    // A GDI region leaves out its right and bottom edges, hence the added 1.
    rgn.CreateRoundRectRgn(0, 0, rc.Width() + 1, rc.Height() + 1, nCornerWidth, nCornerHeight);
    // The window owns the region from here on.
    ::SetWindowRgn(hWnd, static_cast<HRGN>(rgn.Detach()), TRUE);
}

// Builds the shape row by row from the runs of pixels that differ from crKey, so whatever has the
// key colour is cut out of the window.
void CUtil::SetupRegion(HWND hWnd, CDC* pDC, COLORREF crKey)
{
    if (!::IsWindow(hWnd) || !pDC) return;
    CRect rc;
    ::GetClientRect(hWnd, &rc);
    const int width = rc.Width();
    const int height = rc.Height();
    CRgn whole;
    // CombineRgn needs an existing region as its target, so it starts as an empty one.
    whole.CreateRectRgn(0, 0, 0, 0);
    for (int y = 0; y <= height; ++y) {
        int x = 0;
        while (x <= width) {
            while (x <= width && pDC->GetPixel(x, y) == crKey) ++x;
            if (x > width) break;
            const int start = x;
            while (x <= width && pDC->GetPixel(x, y) != crKey) ++x;
            CRgn run;
            // x already stands one past the run: pixels 3 to 5 give left 3 and right 6.
            run.CreateRectRgn(start, y, x, y + 1);
            whole.CombineRgn(&whole, &run, RGN_OR);
        }
    }
    ::SetWindowRgn(hWnd, static_cast<HRGN>(whole.Detach()), TRUE);
}

// The layered style has to be set before the attributes, or that call fails. nAlpha is cut to its
// low byte, so 256 would act as 0; dwFlags decides whether alpha, crKey or both apply.
int CUtil::SetLayeredWindowAplha(HWND hWnd, unsigned int nAlpha, unsigned long dwFlags, unsigned long crKey)
{
    if (!::IsWindow(hWnd)) return 0;
    ::SetWindowLong(hWnd, GWL_EXSTYLE, ::GetWindowLong(hWnd, GWL_EXSTYLE) | WS_EX_LAYERED);
    return ::SetLayeredWindowAttributes(hWnd, static_cast<COLORREF>(crKey), static_cast<BYTE>(nAlpha),
                                        static_cast<DWORD>(dwFlags));
}
