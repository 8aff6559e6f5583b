/*
 * Draws a vertical strip of tabs whose captions run downwards, one character below the other. The
 * items are owned by m_items, while m_pSelected and m_pHover are plain pointers into it. Painting
 * also does the layout: DoPaint writes the rectangle of each item, and the mouse handlers test
 * against it. A press selects a tab, and the release tells the parent through MSG_CLICK.
 */
#include "VelTabBar.h"

#include "MemDC.h"
#include "VelImage.h"
#include "VelImageMgr.h"

namespace {
CVelImage* VelTabBarSkin(const wchar_t* key) { return CVelImageMgr::GetInstance()->GetImage(key); }
} // namespace

CVelTabBar::CVelTabBar()
{
    m_pBack = VelTabBarSkin(L"\\images\\tabbar\\tabbar_normal.png");
    m_font.CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, FF_SWISS, L"宋体");
}

CVelTabBar::~CVelTabBar()
{
    // Destroying the window still sends messages to the bar, so it is done while the members
    // exist.
    if (::IsWindow(m_hWnd)) DestroyWindow();
}

int CVelTabBar::Create(const RECT& rect, CWnd* pParent, UINT nID)
{
    return CWnd::Create(nullptr, L"CVelTabBar", WS_CHILD | WS_VISIBLE, rect, pParent, nID) ? 1 : 0;
}

void CVelTabBar::AddItem(int nID, CString caption)
{
    auto item = std::make_unique<tagTabBarItem>();
    item->nID = nID;
    item->strCaption = caption;
    item->pNormal = VelTabBarSkin(L"\\images\\tabbar\\tabbar_normal.png");
    item->pHover = VelTabBarSkin(L"\\images\\tabbar\\tabbar_on.png");
    item->pSelected = VelTabBarSkin(L"\\images\\tabbar\\tabbar_press.png");
    // The first tab starts out selected. The raw pointer stays good when the vector grows, because
    // the items are allocated separately and only their owners move.
    if (m_items.empty()) m_pSelected = item.get();
    m_items.push_back(std::move(item));
    ++m_nCount;
}

BOOL CVelTabBar::PreTranslateMessage(MSG* pMsg)
{
    // Escape and Enter stay here: a dialog hosting the bar neither closes nor defaults.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) return TRUE;
    return CWnd::PreTranslateMessage(pMsg);
}

// Reporting the erase as done keeps the background brush from flashing before the buffered paint.
BOOL CVelTabBar::OnEraseBkgnd(CDC*) { return TRUE; }

void CVelTabBar::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC dc(&paint, CRect(0, 0, 0, 0), 1);
    DoPaint(&dc, rc);
}

void CVelTabBar::DoPaint(CDC* pDC, CRect rc)
{
    if (m_pBack->IsValid()) m_pBack->Draw9grid(pDC->GetSafeHdc(), rc, CRect(5, 5, 5, 5));
    CFont* old = pDC->SelectObject(&m_font);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(RGB(60, 60, 60));
    int textHeight = 0;
    for (const auto& item : m_items) textHeight += item->strCaption.GetLength() * 12;
    m_nSpare = rc.Height() - textHeight;
    // Each character counts as 12 pixels and the spare height is shared equally. With a height of
    // 200 and captions of 2 and 3 characters, the text takes 60 and each tab gets 70 more, giving
    // 94 and 106. Without spare height a tab gets 4 extra pixels, and the strip may run past the
    // bottom.
    const int extra = m_nSpare < 1 || m_nCount == 0 ? 4 : m_nSpare / m_nCount;
    int y = 0;
    HDC hdc = pDC->GetSafeHdc();
    for (const auto& item : m_items) {
        item->rcItem = CRect(rc.left, y, rc.right, y + item->strCaption.GetLength() * 12 + extra);
        y = item->rcItem.bottom;
        const CRect& r = item->rcItem;
        if (item.get() == m_pSelected) {
            CVelImage* pic = item->pSelected;
            // The selected picture is drawn in three bands so that the 10 rows at its middle keep
            // their height while the parts above and below stretch. A tab 94 high is split into
            // 42, 10 and 42; at 95 the odd pixel goes to the last band.
            const int Wt = r.Width(), Ht = r.Height(), Wp = pic->GetWidth(), Hp = pic->GetHeight();
            pic->StretchBlt(hdc, r.left, r.top, Wt, Ht / 2 - 5, 0, 0, Wp, Hp / 2 - 5);
            pic->StretchBlt(hdc, r.left, r.top + Ht / 2 - 5, Wt, 10, 0, Hp / 2 - 5, Wp, 10);
            pic->StretchBlt(hdc, r.left, r.top + Ht / 2 + 5, Wt, Ht - Ht / 2 - 5, 0, Hp / 2 + 5, Wp, Hp / 2 - 5);
        } else {
            (item.get() == m_pHover ? item->pHover : item->pNormal)->Draw9grid(hdc, r, CRect(5, 5, 5, 5));
        }
        DoDrawText(pDC, *item);
    }
    pDC->SelectObject(old);
}

void CVelTabBar::DoDrawText(CDC* pDC, const tagTabBarItem& item)
{
    // Starts half of the tab's extra height down, which centres the caption. With 140 spare and
    // two tabs that is 35, plus the fixed 2. It relies on the m_nSpare just computed by DoPaint.
    int y = item.rcItem.top + 2 + (m_nSpare > 0 && m_nCount ? m_nSpare / (2 * m_nCount) : 0);
    for (int i = 0; i < item.strCaption.GetLength(); ++i) {
        const CString ch = item.strCaption.Mid(i, 1);
        const CSize size = pDC->GetTextExtent(ch);
        CRect r(item.rcItem.left, y, item.rcItem.right, y + size.cy);
        pDC->DrawText(ch, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        y += size.cy;
    }
}

void CVelTabBar::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_bTracking) {
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_HOVER, m_hWnd, 500};
        ::TrackMouseEvent(&tme);
        m_bTracking = 1;
    }
    for (const auto& item : m_items)
        if (item->rcItem.PtInRect(point)) {
            m_pHover = item.get();
            Invalidate(FALSE);
        }
    CWnd::OnMouseMove(nFlags, point);
}

// A hover report ends that part of the tracking, so clearing the flag lets the next move request
// both events again.
void CVelTabBar::OnMouseHover(UINT, CPoint) { m_bTracking = 0; }

void CVelTabBar::OnMouseLeave()
{
    m_bTracking = 0;
    m_pHover = nullptr;
    Invalidate(FALSE);
}

void CVelTabBar::OnLButtonDown(UINT nFlags, CPoint point)
{
    for (const auto& item : m_items)
        if (item->rcItem.PtInRect(point)) m_pSelected = item.get();
    Invalidate(FALSE);
    CWnd::OnLButtonDown(nFlags, point);
}

void CVelTabBar::OnLButtonUp(UINT nFlags, CPoint point)
{
    // The item under the pointer is sent, not m_pSelected, and it is null when no tab is hovered.
    // The bar keeps ownership of the item.
    if (CWnd* parent = GetParent()) parent->SendMessage(MSG_CLICK, reinterpret_cast<WPARAM>(m_pHover), 0);
    Invalidate(FALSE);
    CWnd::OnLButtonUp(nFlags, point);
}
