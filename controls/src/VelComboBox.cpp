/*
 * Paints a combo box in two separate ways: DoPaint draws the closed control with frame, text and
 * arrow, and DrawItem draws the entries of the list. The mouse handlers only keep the hover and
 * pressed flags and invalidate; the images are chosen from these flags at paint time.
 */
#include "VelComboBox.h"

#include "MemDC.h"
#include "PaintDC.h"
#include "SkinLook.h"

using vel::skin::Picture;

CVelComboBox::CVelComboBox() : m_crText(vel::skin::kTextColour)
{
    m_pFrame = Picture(L"\\images\\main\\edit\\edit_normal.png");
    m_pFrameHover = Picture(L"\\images\\main\\edit\\edit_on.png");
    m_pArrow = Picture(L"\\images\\main\\edit\\dropArrow_normal.png");
    m_pArrowHover = Picture(L"\\images\\main\\edit\\dropArrow_on.png");
    m_pArrowPressed = Picture(L"\\images\\main\\edit\\dropArrow_press.png");
    vel::skin::CreateCaptionFont(m_font);
}

BOOL CVelComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // CBS_HASSTRINGS makes the control keep the item texts even though it is owner-drawn; DrawItem
    // needs that to read them with GetLBText.
    return CComboBox::Create(dwStyle | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS, rect, pParentWnd, nID);
}

void CVelComboBox::MeasureItem(LPMEASUREITEMSTRUCT mis)
{
    mis->itemHeight = ITEM_HEIGHT;
}

void CVelComboBox::DrawItem(LPDRAWITEMSTRUCT dis)
{
    CDC* target = CDC::FromHandle(dis->hDC);
    CRect item(dis->rcItem);
    // The item is drawn where it stands in the list, not at the surface's origin.
    CMemDC dc(target, item, TRUE);
    dc->FillSolidRect(&item, RGB(255, 255, 255));
    // Items show their text in the caption font, the selected one on a light accent.
    if (static_cast<int>(dis->itemID) < 0) return;
    CString text;
    GetLBText(static_cast<int>(dis->itemID), text);
    const bool selected = (dis->itemState & ODS_SELECTED) != 0;
    if (selected) dc->FillSolidRect(&item, RGB(0xDC, 0xE9, 0xFB));
    CFont* old = dc->SelectObject(&m_font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(m_crText);
    CRect r(item.left + 5, item.top, item.right, item.bottom);
    dc->DrawText(text, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS);
    dc->SelectObject(old);
}

void CVelComboBox::DoPaint(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    CMemDC dc(pDC, rc);
    const HDC h = dc->GetSafeHdc();
    dc->FillSolidRect(&rc, RGB(248, 249, 254));
    (m_bHover ? m_pFrameHover : m_pFrame)->Draw9grid(h, rc, CRect(4, 4, 4, 4));
    CString text;
    GetWindowText(text);
    CFont* old = dc->SelectObject(&m_font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(m_crText);
    CRect tr(rc.left + 5, rc.top, rc.right, rc.bottom);
    dc->DrawText(text, &tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    dc->SelectObject(old);
    // The pressed arrow shows only while the mouse is over the control. The arrow is drawn after
    // the text and so covers a caption that runs beneath it.
    CVelImage* arrow = m_bHover ? (m_bPressed ? m_pArrowPressed : m_pArrowHover) : m_pArrow;
    // The arrow is 19 wide and leaves one pixel of frame at the right: in a control 120 by 24 it
    // covers x 100 to 119 and y 1 to 22. The source skips the image's top two rows and its bottom
    // two.
    arrow->StretchBlt(h, rc.right - 20, rc.top + 1, 19, rc.Height() - 3, 0, 2, arrow->GetWidth() - 1,
                      arrow->GetHeight() - 4);
}

void CVelComboBox::OnPaint()
{
    CPaintDC dc(this);
    DoPaint(&dc);
}

BOOL CVelComboBox::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CVelComboBox::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_bHover) {
        m_bHover = 1;
        // The flag is set at once, but the repaint waits for the hover message after 100 ms, so a
        // mouse just passing over does not switch the frame on.
        vel::skin::TrackMouse(m_hWnd, TME_LEAVE | TME_HOVER, 100);
    }
    CComboBox::OnMouseMove(nFlags, point);
}

void CVelComboBox::OnMouseHover(UINT, CPoint)
{
    Invalidate(FALSE);
}

void CVelComboBox::OnMouseLeave()
{
    if (m_bHover) {
        m_bHover = 0;
        // A press that ends outside the control may bring no button-up here, so the pressed flag
        // is dropped with the hover flag.
        m_bPressed = 0;
        Invalidate(FALSE);
    }
    CComboBox::OnMouseLeave();
}

void CVelComboBox::OnLButtonDown(UINT nFlags, CPoint point)
{
    m_bPressed = 1;
    // The repaint is requested before the base handler runs, as that may open the list.
    Invalidate(FALSE);
    CComboBox::OnLButtonDown(nFlags, point);
}

void CVelComboBox::OnLButtonUp(UINT nFlags, CPoint point)
{
    m_bPressed = 0;
    Invalidate(FALSE);
    CComboBox::OnLButtonUp(nFlags, point);
}
