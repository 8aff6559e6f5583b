// The show cycle of the two tip windows: shown 25 ms after the call at
// opacity 235, kept for the display time, faded by 25 every 25 ms and hidden
// below 6; the pointer on the window holds it opaque.
#pragma once

#include "AfxWin.h"

namespace vel::skin {

class TipFade {
public:
    enum { TIMER_SHOW = 100, TIMER_STAY = 200, TIMER_FADE = 300 };

    explicit TipFade(int displayMs) : m_nDisplayMs(displayMs) {}

    // Makes the window layered with the given opacity (flags 2: by alpha).
    static int SetWndAplha(HWND hWnd, int alpha, DWORD flags)
    {
        ::SetWindowLongPtr(hWnd, GWL_EXSTYLE, ::GetWindowLongPtr(hWnd, GWL_EXSTYLE) | WS_EX_LAYERED);
        return ::SetLayeredWindowAttributes(hWnd, 0, static_cast<BYTE>(alpha), flags) ? 1 : 0;
    }

    int Alpha() const { return m_nAlpha; }
    void SetDisplayTime(int ms) { m_nDisplayMs = ms; }
    void SetAlpha(CWnd& w, int alpha)
    {
        m_nAlpha = alpha;
        SetWndAplha(w.m_hWnd, alpha, LWA_ALPHA);
    }
    void Stop(CWnd& w)
    {
        w.KillTimer(TIMER_SHOW);
        w.KillTimer(TIMER_STAY);
        w.KillTimer(TIMER_FADE);
    }
    void Start(CWnd& w) { w.SetTimer(TIMER_SHOW, 25, nullptr); }
    // One tick of the cycle; false for a timer that is not the cycle's.
    // Sets hidden when the fade has just hidden the window.
    bool OnTimer(CWnd& w, UINT_PTR id, bool& hidden)
    {
        hidden = false;
        switch (id) {
        case TIMER_SHOW:
            SetAlpha(w, 235);
            w.ShowWindow(SW_SHOWNOACTIVATE);
            w.KillTimer(TIMER_SHOW);
            w.SetTimer(TIMER_STAY, static_cast<UINT>(m_nDisplayMs), nullptr);
            return true;
        case TIMER_STAY:
            w.KillTimer(TIMER_STAY);
            w.SetTimer(TIMER_FADE, 25, nullptr);
            return true;
        case TIMER_FADE:
            if (m_nAlpha - 25 < 6) {
                m_nAlpha = 0;
                w.KillTimer(TIMER_FADE);
                w.ShowWindow(SW_HIDE);
                hidden = true;
            } else {
                SetAlpha(w, m_nAlpha - 25);
            }
            return true;
        }
        return false;
    }
    // The pointer moved on the window: held opaque, no fading.
    void Hold(CWnd& w)
    {
        if (!m_bTracking) {
            TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, w.m_hWnd, HOVER_DEFAULT};
            m_bTracking = ::TrackMouseEvent(&tme) != FALSE;
        }
        ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        Stop(w);
        SetAlpha(w, 255);
    }
    // The pointer left: shown for the display time again, then faded.
    void Release(CWnd& w)
    {
        w.SetTimer(TIMER_STAY, static_cast<UINT>(m_nDisplayMs), nullptr);
        m_bTracking = false;
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    }

private:
    int m_nAlpha = 0;
    int m_nDisplayMs;
    bool m_bTracking = false;
};

} // namespace vel::skin
