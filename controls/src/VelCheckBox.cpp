/*
 * Paints a push button as a check box and keeps the checked value itself, because an owner-drawn
 * button has no check state in the system. The mouse handlers set the tracking and pressed flags
 * and invalidate; DrawItem then turns flags and value into a sprite frame. OnEraseBkgnd takes the
 * background that DrawItem puts back under the mark and caption.
 */
#include "VelCheckBox.h"

#include "MemDC.h"
#include "SkinLook.h"

CVelCheckBox::CVelCheckBox() : m_crText(vel::skin::kTextColour)
{
    m_pCheck = vel::skin::Picture(L"\\images\\main\\btn\\ChexBox.png");
    vel::skin::CreateCaptionFont(m_font);
}

void CVelCheckBox::SetCheck(int nCheck)
{
    if (m_bChecked != nCheck) m_bChecked = nCheck;
}

void CVelCheckBox::InvalidateR(int)
{
    CWnd* parent = GetParent();
    if (!parent) return;
    CRect rc;
    GetWindowRect(&rc);
    parent->ScreenToClient(&rc);
    // Only the left 18 pixels, where the mark stands, are invalidated in the parent; the caption
    // is left alone.
    rc.right = rc.left + 18;
    parent->InvalidateRect(&rc, FALSE);
}

void CVelCheckBox::SkinDataUpDate()
{
    m_bChecked = !m_bChecked;
    RedrawWindow(nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
}

// Without tracking the mouse is not over the button, so the normal look, 0, wins even if
// m_bPressed is set.
int CVelCheckBox::GetDrawRow() const
{
    if (!m_bTracking) return 0;
    return m_bPressed ? 2 : 1;
}

void CVelCheckBox::PreSubclassWindow()
{
    // The button type is a number, not a set of flags, so the old type is cleared before the new
    // one goes in.
    ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
    CButton::PreSubclassWindow();
}

void CVelCheckBox::DrawItem(LPDRAWITEMSTRUCT dis)
{
    CRect item(dis->rcItem);
    CMemDC dc(CDC::FromHandle(dis->hDC), item);
    m_back.Put(dc, item.left, item.top, item.Width(), item.Height());
    // A colour of 0 means no fill, so black cannot be used as the back colour.
    if (m_crBack != 0) dc->FillSolidRect(&item, m_crBack);
    // Three unchecked frames precede three checked ones. With marks 16 wide, checked and hovered
    // gives 48 + 16 = 64.
    const int sx = (m_bChecked ? 3 * m_nMarkWidth : 0) + m_nMarkWidth * GetDrawRow();
    m_pCheck->StretchBlt(dc->GetSafeHdc(), item.left, item.top, m_nMarkWidth, m_nMarkHeight, sx, item.top,
                         m_nMarkWidth, m_nMarkHeight);
    CFont* old = dc->SelectObject(&m_font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(m_crText);
    CString caption;
    GetWindowText(caption);
    CRect text(item.left + 20, item.top + 2, item.right, item.bottom);
    dc->DrawText(caption, &text, DT_SINGLELINE | DT_LEFT | DT_TOP | DT_END_ELLIPSIS);
    dc->SelectObject(old);
}

void CVelCheckBox::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_bTracking) {
        TRACKMOUSEEVENT tme{};
        tme.cbSize = sizeof(tme);
        tme.dwFlags = TME_LEAVE | TME_HOVER;
        tme.hwndTrack = m_hWnd;
        tme.dwHoverTime = 10;
        // If the request fails the flag stays 0 and the next move tries again.
        m_bTracking = ::TrackMouseEvent(&tme) ? 1 : 0;
        ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        Invalidate(FALSE);
    }
    CButton::OnMouseMove(nFlags, point);
}

void CVelCheckBox::OnMouseHover(UINT nFlags, CPoint point)
{
    m_bHover = 1;
    Invalidate(FALSE);
    CButton::OnMouseHover(nFlags, point);
}

void CVelCheckBox::OnMouseLeave()
{
    // Leaving uses up the tracking request; clearing m_bTracking lets the next move ask for a new
    // one.
    m_bPressed = m_bHover = m_bTracking = 0;
    Invalidate(FALSE);
    CButton::OnMouseLeave();
}

void CVelCheckBox::OnLButtonDown(UINT nFlags, CPoint point)
{
    m_bPressed = 1;
    Invalidate(FALSE);
    CButton::OnLButtonDown(nFlags, point);
}

void CVelCheckBox::OnLButtonUp(UINT nFlags, CPoint point)
{
    // The value flips before the click command, so the parent reads the new one.
    m_bPressed = 0;
    m_bChecked = !m_bChecked;
    Invalidate(FALSE);
    CButton::OnLButtonUp(nFlags, point);
}

BOOL CVelCheckBox::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    m_back.Take(pDC, client);
    return TRUE;
}
