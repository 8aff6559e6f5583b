/*
 * Fades a window in or out on a timer, sliding it as well when an effect is chosen. Create must
 * come first, because the slide works from the rectangle it measures. Either fade sets a starting
 * level and starts the timer, whose callback finds its object through one static pointer, so the
 * object constructed last is the one driven. A finished fade deletes its object, which must
 * therefore come from new and not be used afterwards.
 */
#include "Alpha.h"

CAlpha* CAlpha::s_current = nullptr;

CAlpha::CAlpha() : m_hWnd(reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
{
    s_current = this;
}

CAlpha::~CAlpha()
{
    // A newer object may hold the pointer by now, and clearing it would stop that object's fade.
    if (s_current == this) s_current = nullptr;
}

void CAlpha::Create(HWND hWnd)
{
    m_hWnd = hWnd;
    ::GetWindowRect(hWnd, &m_rect);
    // Pixels per alpha level: a window 510 high gives 2.0, so level 100 uncovers 200 pixels.
    m_fHeightStep = static_cast<float>(m_rect.bottom - m_rect.top) / 255.0f;
    m_fWidthStep = static_cast<float>(m_rect.right - m_rect.left) / 255.0f;
    ::SetWindowLong(hWnd, GWL_EXSTYLE, ::GetWindowLong(hWnd, GWL_EXSTYLE) ^ WS_EX_LAYERED);
    m_bClose = false;
}

void CAlpha::SetWindowAlpha(DWORD key, BYTE alpha, DWORD flags)
{
    ::SetLayeredWindowAttributes(m_hWnd, key, alpha, flags);
}

void CAlpha::AlphaWindowShow(int effect, int step, UINT period)
{
    m_nAlpha = 0;
    m_bShowing = true;
    m_nStep = step;
    m_nEffect = effect;
    SetWindowAlpha(0, 0, LWA_ALPHA);
    ::ShowWindow(m_hWnd, SW_SHOW);
    ::SetTimer(m_hWnd, TIMER_FADE, period, &CAlpha::TimerProc);
}

void CAlpha::AlphaWindowHide(bool closeWhenHidden)
{
    m_bShowing = false;
    if (closeWhenHidden) m_bClose = true;
    m_nAlpha = 255;
    // The step grows by one a tick, so the fade-out gathers speed: 255, 254, 252, 249.
    m_nStep = 0;
    SetWindowAlpha(0, 255, LWA_ALPHA);
    ::SetTimer(m_hWnd, TIMER_FADE, 2, &CAlpha::TimerProc);
}

void CAlpha::AlphaPlus()
{
    if (m_bShowing) {
        m_nAlpha += m_nStep;
        // Stopping at 1 keeps the fade-in moving: a step of 22 adds 253 in 22 ticks and reaches
        // 255 two ticks later.
        if (m_nStep != 1) --m_nStep;
    } else {
        m_nAlpha -= m_nStep;
        if (m_nStep != MAX_STEP) ++m_nStep;
    }
    // Kept within a byte: a level past either end would wrap and flash the
    // window fully clear or fully opaque at its last tick.
    if (m_nAlpha > 255) m_nAlpha = 255;
    if (m_nAlpha < 0) m_nAlpha = 0;
}

void CAlpha::Slide()
{
    const int w = m_rect.right - m_rect.left, h = m_rect.bottom - m_rect.top;
    const int k = m_nAlpha;
    const int dx = static_cast<int>(k * m_fWidthStep), dy = static_cast<int>(k * m_fHeightStep);
    int x, y;
    switch (m_nEffect) {
    case EFFECT_LEFT: x = m_rect.left - (w - dx); y = m_rect.top; break;
    case EFFECT_CORNER: x = m_rect.right - dx; y = m_rect.bottom - dy; break;
    case EFFECT_DOWN: x = m_rect.left; y = m_rect.top - (h - dy); break;
    case EFFECT_UP: x = m_rect.left; y = m_rect.bottom - dy; break;
    default: return;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
}

void CAlpha::Tick()
{
    CAlpha* a = s_current;
    if (!a) return;
    a->AlphaPlus();
    a->SetWindowAlpha(0, static_cast<BYTE>(a->m_nAlpha), LWA_ALPHA);
    a->Slide();
    if (a->m_bShowing && a->m_nAlpha >= 255) {
        ::KillTimer(a->m_hWnd, TIMER_FADE);
        // The destructor clears the static pointer, so a late tick finds nothing to do.
        delete a;
    } else if (!a->m_bShowing && a->m_nAlpha <= 0) {
        // The end of a fade-out: hidden, or closed when asked.
        ::KillTimer(a->m_hWnd, TIMER_FADE);
        if (a->m_bClose)
            ::PostMessage(a->m_hWnd, WM_CLOSE, 0, 0);
        else
            ::ShowWindow(a->m_hWnd, SW_HIDE);
        delete a;
    }
}

void CALLBACK CAlpha::TimerProc(HWND, UINT, UINT_PTR, DWORD)
{
    Tick();
}
