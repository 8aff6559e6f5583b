// Fades a top-level window in or out through layered-window opacity, sliding
// it into place as it fades. One fade runs at a time: the timer routine
// works on the object made last.
#pragma once

#include "AfxWin.h"

class CAlpha {
public:
    enum { TIMER_FADE = 999, MAX_STEP = 22 };
    enum { EFFECT_LEFT = 1, EFFECT_CORNER = 2, EFFECT_DOWN = 4, EFFECT_UP = 8 };

    CAlpha();
    ~CAlpha();
    CAlpha& operator=(const CAlpha&) = default;

    void Create(HWND hWnd);
    void AlphaWindowShow(int effect, int step, UINT period);
    void AlphaWindowHide(bool closeWhenHidden);
    void SetWindowAlpha(DWORD key, BYTE alpha, DWORD flags);
    void AlphaPlus();
    int GetAlpha() const { return m_nAlpha; }

    static CAlpha* GetCurrent() { return s_current; }
    // One tick of timer 999, as the window's timer calls it.
    static void Tick();

private:
    static void CALLBACK TimerProc(HWND, UINT, UINT_PTR, DWORD);
    void Slide();

    static CAlpha* s_current;
    HWND m_hWnd;
    int m_nAlpha = 0;
    int m_nStep = 0;
    float m_fHeightStep = 0;
    float m_fWidthStep = 0;
    RECT m_rect{};
    bool m_bClose = false;
    bool m_bShowing = false;
    int m_nEffect = 0;
};
