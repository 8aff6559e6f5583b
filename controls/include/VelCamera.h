// A camera shown in a child window of a parent, through the capture window:
// start connects the highest-numbered device that answers, the current
// frame can be saved as a bitmap file, and a capture file recorded.
#pragma once

#include "AfxWin.h"

class CVelCamera {
public:
    CVelCamera(HWND hParent, int x, int y, int cx, int cy);

    // 1 when already running; otherwise non-zero when a device connected.
    int Start();
    void Stop();
    BOOL GrabImage(CString strPath);
    BOOL Kinescope(CString strPath);
    void StopKinescope();

    HWND GetCaptureWnd() const { return m_hCapture; }
    BOOL IsStarted() const { return m_bStarted; }

private:
    HWND m_hCapture = nullptr;
    HWND m_hParent;
    BYTE m_bStarted = 0;
    int m_nWidth, m_nHeight;
    int m_nX, m_nY;
};
