/*
 * Draws a radio button from a skin picture and keeps its checked state itself. The button is
 * switched to owner drawing, so m_bChecked holds the state and WindowProc answers the check
 * messages from it. A click or the space bar goes through CheckSelf to BM_SETCHECK, which sets
 * this button and sends MSG_UNCHECK to the others of its group. DrawItem picks the picture frame
 * from the checked and pressed flags.
 */
#include "VelRadioBox.h"

#include "RadioGroup.h"
#include "SkinLook.h"

CVelRadioBox::CVelRadioBox()
    : m_crTextBack(vel::skin::kTextColour), m_crFocusBack(::GetSysColor(COLOR_HIGHLIGHT)),
      m_crNormal(vel::skin::kTextColour), m_crCurrent(vel::skin::kTextColour)
{
    m_pRadio = vel::skin::Picture(L"\\images\\main\\btn\\radio.png");
    vel::skin::CreateCaptionFont(m_font);
}

// Clearing bits 0x6 before adding BS_AUTORADIOBUTTON, which is 9, leaves 9 as the button type
// whatever type dwStyle asked for: 4 becomes 9, and so does 6.
BOOL CVelRadioBox::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // Creation runs PreSubclassWindow, as for attached windows.
    return CButton::Create(lpszCaption, (dwStyle & ~0x6u) | BS_AUTORADIOBUTTON, rect, pParentWnd, nID);
}

// The window gets the handle of m_font, not the caller's; without a window only m_font changes.
void CVelRadioBox::SetTextFont(CFont* pFont)
{
    if (!pFont) return;
    vel::skin::CopyFont(m_font, pFont);
    if (m_hWnd) SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.GetSafeHandle()), TRUE);
}

void CVelRadioBox::SetOriginalTxtColor(COLORREF cr)
{
    m_crNormal = m_crCurrent = cr;
    if (m_hWnd) Invalidate();
}

void CVelRadioBox::SetTextColor(COLORREF cr)
{
    m_crCurrent = cr;
    if (m_hWnd) Invalidate();
}

void CVelRadioBox::SetTextBackColor(COLORREF cr)
{
    m_crTextBack = cr;
    if (m_hWnd) Invalidate();
}

void CVelRadioBox::SetFocusTxtColor(COLORREF cr)
{
    m_crFocus = cr;
    if (m_hWnd) Invalidate();
}

void CVelRadioBox::SetFocusTxtBackColor(COLORREF cr)
{
    m_crFocusBack = cr;
    if (m_hWnd) Invalidate();
}

void CVelRadioBox::InvalidateThumbRect()
{
    // The whole control: callers change several buttons and their captions at once.
    if (m_hWnd) Invalidate(FALSE);
}

void CVelRadioBox::PreSubclassWindow()
{
    GetWindowText(m_strCaption);
    // Check state and type must be read before BS_OWNERDRAW goes in, since it overwrites the type
    // bits. An automatic radio button, type 9, is treated as 4, the type for which clicks and
    // space check the button.
    m_bChecked = CButton::GetCheck() ? 1 : 0;
    m_nType = static_cast<int>(GetStyle() & 0xFF);
    if (m_nType == 9 || m_nType == 13) m_nType = 4;
    ModifyStyle(0, BS_OWNERDRAW);
    CButton::PreSubclassWindow();
}

LRESULT CVelRadioBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // MFC's base handlers pass on the message as it first arrived, so the double click that
    // WindowProc handles as a press is changed here as well.
    if (message == WM_LBUTTONDBLCLK) message = WM_LBUTTONDOWN;
    return CButton::DefWindowProc(message, wParam, lParam);
}

LRESULT CVelRadioBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case BM_GETCHECK:
        return m_bChecked;
    case BM_SETCHECK:
        if (wParam) {
            m_bChecked = 1;
            UncheckGroup();
        } else {
            m_bChecked = 0;
        }
        Invalidate(TRUE);
        return 0;
    case BM_SETSTYLE:
        // The dialog's default-button handling must not take owner drawing away.
        return DefWindowProc(message, wParam | BS_OWNERDRAW, lParam);
    // Clears only this button and sends nothing further, so group members cannot set each other
    // off in a loop.
    case MSG_UNCHECK:
        if (m_bChecked) {
            m_bChecked = 0;
            Invalidate(TRUE);
        }
        return 0;
    case WM_LBUTTONDBLCLK:
        return CButton::WindowProc(WM_LBUTTONDOWN, wParam, lParam);
    default:
        return CButton::WindowProc(message, wParam, lParam);
    }
}

void CVelRadioBox::UncheckGroup()
{
    for (CWnd* w : vel::skin::OtherGroupMembers(this)) w->SendMessage(MSG_UNCHECK);
}

void CVelRadioBox::CheckSelf()
{
    SendMessage(BM_SETCHECK, 1);
}

void CVelRadioBox::DrawItem(LPDRAWITEMSTRUCT dis)
{
    CDC* dc = CDC::FromHandle(dis->hDC);
    CRect item(dis->rcItem);
    const int checked = static_cast<int>(SendMessage(BM_GETCHECK));
    // Four frames side by side: plain, pressed, checked, checked and pressed. With marks 16 wide
    // the last would start at 32 + 16 = 48.
    const int sx = (checked ? 2 * m_nMarkWidth : 0) + (m_bPressed ? m_nMarkWidth : 0);
    m_pRadio->StretchBlt(dc->GetSafeHdc(), item.left, item.top + (item.Height() - m_pRadio->GetHeight()) / 2,
                         m_nMarkWidth, m_nMarkHeight, sx, item.top, m_nMarkWidth, m_nMarkHeight);
    m_crCurrent = (dis->itemState & ODS_DISABLED) ? RGB(123, 123, 123) : m_crNormal;
    CFont* old = dc->SelectObject(&m_font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(m_crCurrent);
    CString caption;
    GetWindowText(caption);
    CRect text(item.left + 20, item.top, item.right, item.bottom);
    dc->DrawText(caption, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS);
    dc->SelectObject(old);
}

void CVelRadioBox::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_bTracking) {
        TRACKMOUSEEVENT tme{};
        tme.cbSize = sizeof(tme);
        tme.dwFlags = TME_LEAVE | TME_HOVER;
        tme.hwndTrack = m_hWnd;
        tme.dwHoverTime = HOVER_DEFAULT;
        // A failed call leaves the flag at 0, so the next move tries again.
        m_bTracking = ::TrackMouseEvent(&tme) ? 1 : 0;
    }
    ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
    CButton::OnMouseMove(nFlags, point);
}

void CVelRadioBox::OnMouseHover(UINT nFlags, CPoint point)
{
    Invalidate(FALSE);
    CButton::OnMouseHover(nFlags, point);
}

void CVelRadioBox::OnMouseLeave()
{
    m_bTracking = 0;
    Invalidate(FALSE);
    CButton::OnMouseLeave();
}

void CVelRadioBox::OnLButtonDown(UINT nFlags, CPoint point)
{
    m_bPressed = 1;
    Invalidate(FALSE);
    CButton::OnLButtonDown(nFlags, point);
}

void CVelRadioBox::OnLButtonUp(UINT nFlags, CPoint point)
{
    CPoint screen = point;
    ClientToScreen(&screen);
    // Only a press that began here and ends over this window checks the button. This comes before
    // the base call, so the parent's click handler reads the new state.
    if (CWnd::WindowFromPoint(screen) == this && m_bPressed && m_nType == 4) CheckSelf();
    m_bPressed = 0;
    Invalidate(FALSE);
    CButton::OnLButtonUp(nFlags, point);
}

void CVelRadioBox::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == VK_SPACE && m_nType == 4) CheckSelf();
    CButton::OnKeyDown(nChar, nRepCnt, nFlags);
}

BOOL CVelRadioBox::OnEraseBkgnd(CDC*)
{
    return TRUE;
}
