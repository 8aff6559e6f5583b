/*
 * Draws a radio button either as a toolbar icon with a caption or as a tab. The mouse handlers
 * keep the hover, tracking and pressed flags and ask for a repaint, and DrawItem picks the
 * pictures from those flags and the check state. It paints over the backdrop that OnEraseBkgnd
 * takes, so nothing is drawn until one erase has run. Checking goes through WindowProc, which
 * handles BM_SETCHECK itself and tells the rest of the group.
 */
#include "VelToolRadio.h"

#include "MemDC.h"
#include "RadioGroup.h"
#include "SkinLook.h"

using vel::skin::Picture;

CVelToolRadio::CVelToolRadio()
{
    m_pItem = Picture(L"");
    m_pHover = Picture(L"\\images\\appicons\\tab_button1_hove.png");
    m_pPressed = Picture(L"\\images\\appicons\\tab_button1_chosen.png");
    m_pHot = Picture(L"\\images\\appicons\\hotItem.png");
}

void CVelToolRadio::SetItemImage(CString path)
{
    m_pItem = Picture(path);
}

void CVelToolRadio::SetBackImage(CString hover, CString pressed)
{
    m_pHover = Picture(hover);
    m_pPressed = Picture(pressed);
}

void CVelToolRadio::SetTabsImage(CString item, CString hover, CString pressed)
{
    m_pItem = Picture(item);
    SetBackImage(hover, pressed);
}

void CVelToolRadio::SetTabs(int bTabs)
{
    m_bTabs = bTabs;
    SetTabsImage(L"\\images\\try_active\\try_tab_normal.png", L"\\images\\try_active\\try_tab_over.png",
                 L"\\images\\try_active\\try_tab_press.png");
}

void CVelToolRadio::SetHotStatus(int bHot)
{
    m_bHot = bHot;
    if (m_hWnd) Invalidate(FALSE);
}

LRESULT CVelToolRadio::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The group hears of a check by post, not at once as the radio button's does.
    if (message != BM_SETCHECK) return CVelRadioBox::WindowProc(message, wParam, lParam);
    m_bChecked = wParam ? 1 : 0;
    // Only a check is passed on. An uncheck posts nothing, so clearing the checked button leaves
    // the group without a choice.
    if (wParam)
        for (CWnd* w : vel::skin::OtherGroupMembers(this)) w->PostMessage(MSG_UNCHECK);
    Invalidate(FALSE);
    return 0;
}

void CVelToolRadio::DrawCaption(CDC* dc, CRect r)
{
    CString caption;
    GetWindowText(caption);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(m_crCurrent);
    dc->DrawText(caption, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);
}

void CVelToolRadio::DrawItem(LPDRAWITEMSTRUCT dis)
{
    const int checked = static_cast<int>(SendMessage(BM_GETCHECK));
    // The repaints asked for here use Invalidate(FALSE), which does not erase, so the stored
    // backdrop must serve for many draws.
    if (!m_bHasBack) return;
    CDC* target = CDC::FromHandle(dis->hDC);
    CRect r(dis->rcItem);
    CRect client;
    GetClientRect(&client);
    CMemDC dc(target, r);
    m_back.Put(dc, client.left, client.top, client.Width(), client.Height());
    if (m_strTip.IsEmpty()) GetWindowText(m_strTip);
    CFont* old = dc->SelectObject(&m_font);
    const HDC h = dc->GetSafeHdc();
    const CRect five(5, 5, 5, 5);
    if (m_bTextVisible && !m_bTabs) {
        // In icon mode a checked button shows the pressed picture only while the mouse button is
        // down, and the hover picture otherwise.
        if (checked)
            (m_bPressed ? m_pPressed : m_pHover)->Draw9grid(h, r, five);
        else if (m_bHover)
            m_pHover->Draw9grid(h, r, five);
        if (m_pItem->IsValid()) {
            const int w = m_pItem->GetWidth(), ht = m_pItem->GetHeight();
            // A 32 pixel icon in a 60 pixel item starts 14 pixels in. With an icon area 40 high, a
            // 24 pixel icon starts 8 below the top.
            const int x = r.left + (r.Width() - w) / 2;
            const int y = ht < m_nIconHeight ? r.top + (m_nIconHeight - ht) / 2 : 2;
            m_pItem->Draw(h, x, y, w, ht);
            r.left += m_nTextX;
            r.top += m_nIconHeight;
        }
        // The caption offset moved only the left and top of r, so r.right is still the item's
        // edge.
        if (m_bHot && m_pHot->IsValid()) m_pHot->Draw(h, r.right - m_pHot->GetWidth(), 0, m_pHot->GetWidth(), m_pHot->GetHeight());
        DrawCaption(dc, r);
    } else {
        if (m_bTabs)
            m_pItem->Draw9grid(h, r, five);
        else
            m_pItem->Draw(h, r);
        if (checked)
            m_pPressed->Draw9grid(h, r, five);
        else if (m_bHover)
            m_pHover->Draw9grid(h, r, five);
        if (m_bTabs) DrawCaption(dc, r);
    }
    dc->SelectObject(old);
}

void CVelToolRadio::OnMouseMove(UINT nFlags, CPoint point)
{
    // A tracking request ends with the leave message, so OnMouseLeave clears the flag and the next
    // move asks again. A failed request leaves it at 0 and is retried.
    if (!m_bTracking) {
        m_bTracking = vel::skin::TrackMouse(m_hWnd, TME_LEAVE | TME_HOVER, 10) ? 1 : 0;
    }
    ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
    CButton::OnMouseMove(nFlags, point);
}

void CVelToolRadio::OnMouseHover(UINT nFlags, CPoint point)
{
    m_bHover = 1;
    Invalidate(FALSE);
    CButton::OnMouseHover(nFlags, point);
}

void CVelToolRadio::OnMouseLeave()
{
    m_bHover = 0;
    m_bTracking = 0;
    Invalidate(FALSE);
    CButton::OnMouseLeave();
}

void CVelToolRadio::OnLButtonDown(UINT nFlags, CPoint point)
{
    m_bPressed = 1;
    CPoint screen = point;
    ClientToScreen(&screen);
    // Sent, not posted, so the check is stored before the base class handles the press.
    if (CWnd::WindowFromPoint(screen) == this && m_nType == 4) SendMessage(BM_SETCHECK, 1);
    Invalidate(FALSE);
    CButton::OnLButtonDown(nFlags, point);
}

void CVelToolRadio::OnLButtonUp(UINT nFlags, CPoint point)
{
    m_bPressed = 0;
    Invalidate(FALSE);
    CButton::OnLButtonUp(nFlags, point);
}

BOOL CVelToolRadio::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    m_back.Take(pDC, client);
    m_bHasBack = 1;
    return TRUE;
}
