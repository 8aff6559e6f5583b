/*
 * Draws two list controls as child windows: a list of function entries in rows of 50 pixels, and a
 * settings navigation in which the current group shows its children below it. Both own
 * heap-allocated items in a vector and find the row under the mouse by rectangle. A click counts
 * when press and release hit the same row; the parent then gets a posted message carrying the raw
 * item pointer, so an item must outlive that message. In the settings list LayOut sets the row
 * rectangles and settles the selected ids, and painting and hit testing read what it left.
 */
#include "VelRelFuncItemWnd.h"

#include "MemDC.h"
#include "VelImage.h"
#include "VelImageMgr.h"

namespace {
// The image manager keeps ownership; neither control deletes a picture it gets here.
CVelImage* VelRelFuncItemWndImage(const CString& key) { return CVelImageMgr::GetInstance()->GetImage(key); }

void MakeFonts(CFont& normal, CFont& bold)
{
    normal.CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, FF_SWISS, L"宋体");
    bold.CreateFont(12, 0, 0, 0, FW_BOLD, FALSE, FALSE, 0, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, FF_SWISS, L"宋体");
}

// Windows sends WM_MOUSELEAVE once per request, so the flag must be cleared on leave and the next
// move asks again. A failed request leaves the flag false, and the following move retries.
bool TrackLeave(HWND h, bool& tracking)
{
    if (!tracking) {
        TRACKMOUSEEVENT t{sizeof(TRACKMOUSEEVENT), TME_LEAVE, h, 0};
        tracking = ::TrackMouseEvent(&t) != FALSE;
    }
    return tracking;
}
} // namespace

// ---------------------------------------------------------------- related functions

CVelRelFuncItemWnd::CVelRelFuncItemWnd(int nDataType) : m_nDataType(nDataType)
{
    MakeFonts(m_font, m_fontBold);
    m_pHoverImg = VelRelFuncItemWndImage(L"\\images\\appicons\\funitem_bk.png");
}

CVelRelFuncItemWnd::~CVelRelFuncItemWnd()
{
    // The window goes first, so that no paint or mouse handler can run on deleted items.
    if (::IsWindow(m_hWnd)) DestroyWindow();
    RemoveAllItem();
}

BOOL CVelRelFuncItemWnd::Create(const RECT& rect, CWnd* pParent, UINT nID)
{
    m_nCount = 0;
    m_nItemId = nID;
    return CWnd::Create(nullptr, L"CVelRelFuncItemWnd", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                        rect, pParent, nID);
}

UINT CVelRelFuncItemWnd::GetItemId() const { return m_nItemId; }

// Rows appear in the order of adding, and the control owns the new item. Nothing is repainted
// here, so the row shows with the next paint. A code already present is accepted, but GetItem then
// finds the earlier item.
int CVelRelFuncItemWnd::AddItem(CString strName, CString strCode, int nType, int nStyle, CString strDesp,
                                CString strParentCode, CString strIconPath)
{
    m_items.push_back(NewFuncItem(strName, strCode, nType, nStyle, strDesp, strParentCode, strIconPath));
    ++m_nCount;
    return 1;
}

void CVelRelFuncItemWnd::RemoveAllItem()
{
    for (tagPLUGINFUNCITEM* p : m_items) delete p;
    m_items.clear();
    m_nCount = 0;
    // Row indexes mean nothing once the items are gone; a press begun on an old row must not be
    // completed on a new one.
    m_nHover = m_nPressed = -1;
}

tagPLUGINFUNCITEM* CVelRelFuncItemWnd::GetItem(CString strCode)
{
    for (tagPLUGINFUNCITEM* p : m_items)
        if (p->strCode == strCode) return p;
    return nullptr;
}

// Counts the whole rows that fit, limited by the number of items. A client height of 215 gives
// (215 - 2) / 50 = 4 rows, or 3 if there are three items. Items beyond that are neither drawn nor
// clickable, as the list does not scroll.
int CVelRelFuncItemWnd::GetVisibleRows() const
{
    if (!::IsWindow(m_hWnd)) return 0;
    CRect rc;
    GetClientRect(&rc);
    return std::max(0, std::min(static_cast<int>(m_items.size()), (rc.Height() - 2) / 50));
}

int CVelRelFuncItemWnd::RowAt(CPoint pt) const
{
    CRect rc;
    GetClientRect(&rc);
    // Same row limit and rectangles as OnPaint, so a click hits what is drawn there.
    for (int k = 0; k < GetVisibleRows(); ++k)
        if (RowRect(k, rc.Width()).PtInRect(pt)) return k;
    return -1;
}

// TRUE tells Windows the background is done; OnPaint fills the whole client area itself, which
// avoids flicker.
BOOL CVelRelFuncItemWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CVelRelFuncItemWnd::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC dc(&paint, rc);
    dc.FillSolidRect(rc, RGB(255, 255, 255));
    CFont* old = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    const HDC h = dc.GetSafeHdc();
    for (int k = 0; k < GetVisibleRows(); ++k) {
        tagPLUGINFUNCITEM* p = m_items[k];
        const CRect row = RowRect(k, rc.Width());
        p->rcItem = row;
        if (k == m_nHover && m_pHoverImg->IsValid()) m_pHoverImg->Draw9grid(h, row, CRect(5, 5, 5, 5));
        if (p->pIcon && p->pIcon->IsValid()) p->pIcon->Draw(h, CRect(row.left + 4, row.top + 10, row.left + 38, row.top + 45));
        dc.SetTextColor(RGB(96, 96, 96));
        CRect name(row.left + 46, row.top + 8, row.right, row.top + 28);
        dc.DrawText(p->strName, &name, DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS);
        dc.SetTextColor(RGB(151, 158, 169));
        CRect desp(row.left + 46, row.top + 28, row.right, row.top + 53);
        dc.DrawText(p->strDesp, &desp, DT_LEFT | DT_WORDBREAK | DT_END_ELLIPSIS);
    }
    // The font is taken out again before the device context goes away, since m_font outlives it.
    dc.SelectObject(old);
}

void CVelRelFuncItemWnd::OnMouseMove(UINT nFlags, CPoint point)
{
    TrackLeave(m_hWnd, m_bTracking);
    const int row = RowAt(point);
    if (row != m_nHover) {
        m_nHover = row;
        Invalidate(FALSE);
    }
    CWnd::OnMouseMove(nFlags, point);
}

void CVelRelFuncItemWnd::OnMouseLeave()
{
    m_bTracking = false;
    // Leaving also cancels the press: dragging out of the window and back before releasing does
    // not count as a click.
    m_nHover = m_nPressed = -1;
    Invalidate(FALSE);
}

BOOL CVelRelFuncItemWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    // WM_SETCURSOR comes before the WM_MOUSEMOVE of the same movement, so m_nHover is the row
    // found by the previous move. TRUE keeps the default handling from putting the class cursor
    // back.
    if (nHitTest == HTCLIENT && m_nHover >= 0) {
        ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        return TRUE;
    }
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CVelRelFuncItemWnd::OnLButtonDown(UINT nFlags, CPoint point)
{
    CWnd::OnLButtonDown(nFlags, point);
    m_nPressed = RowAt(point);
}

void CVelRelFuncItemWnd::OnLButtonUp(UINT nFlags, CPoint point)
{
    CWnd::OnLButtonUp(nFlags, point);
    const int row = RowAt(point);
    // The test for a negative row is needed because a press and a release both outside the rows
    // give -1 and would compare equal.
    if (row < 0 || row != m_nPressed) return;
    m_nPressed = -1;
    // Posted, so the parent handles it after this handler has returned. Data type 0 selects the
    // report message, any other value the application message.
    if (CWnd* parent = GetParent())
        parent->PostMessage(m_nDataType == 0 ? kReportMessage : kAppMessage, reinterpret_cast<WPARAM>(m_items[row]), 0);
}

// ---------------------------------------------------------------- settings navigation

CVelSettingCtrl::CVelSettingCtrl(int)
{
    MakeFonts(m_font, m_fontBold);
    m_pBack = VelRelFuncItemWndImage(L"\\images\\sysset\\bk.png");
    m_pSelected = VelRelFuncItemWndImage(L"\\images\\sysset\\inormal.png");
    m_pOver = VelRelFuncItemWndImage(L"\\images\\sysset\\iover.png");
}

CVelSettingCtrl::~CVelSettingCtrl()
{
    if (::IsWindow(m_hWnd)) DestroyWindow();
    RemoveAllItem();
}

BOOL CVelSettingCtrl::Create(const RECT& rect, CWnd* pParent, UINT nID)
{
    m_nItemId = nID;
    return CWnd::Create(nullptr, L"CVelSettingCtrl", WS_CHILD | WS_VISIBLE, rect, pParent, nID);
}

UINT CVelSettingCtrl::GetItemId() const { return m_nItemId; }

// Vector order is display order, so children have to be added after their group to appear beneath
// it. Before the window exists LayOut does nothing, and OnSize lays the items out later.
int CVelSettingCtrl::AddItem(CString strID, CString strName, CString strCaption, CString strIconPath,
                             CString strParentID, int bGroup)
{
    auto* item = new tagSettingItem;
    item->strID = strID;
    item->strName = strName;
    item->strCaption = strCaption;
    item->strParentID = strParentID;
    item->bGroup = bGroup;
    item->pIcon = strIconPath.IsEmpty() ? nullptr : VelRelFuncItemWndImage(strIconPath);
    item->nIndex = static_cast<int>(m_items.size());
    m_items.push_back(item);
    LayOut();
    return 1;
}

tagSettingItem* CVelSettingCtrl::GetItem(CString strID)
{
    for (tagSettingItem* p : m_items)
        if (p->strID == strID) return p;
    return nullptr;
}

void CVelSettingCtrl::RemoveAllItem()
{
    for (tagSettingItem* p : m_items) delete p;
    m_items.clear();
    m_pHover = m_pPressed = nullptr;
}

// A group without children is its own selection, so its id stands in when no child is chosen.
CString CVelSettingCtrl::GetSelectedItem() const { return m_strSelected.IsEmpty() ? m_strGroup : m_strSelected; }

// Stacks rows of 30 pixels from y = 1. Added as A, a1, a2, B, b1 with nothing chosen yet, A takes
// 1 to 31 and becomes the group, a1 takes 31 to 61 and becomes the selection, a2 and B follow at
// 61 and 91, and b1 is hidden.
void CVelSettingCtrl::LayOut()
{
    if (!::IsWindow(m_hWnd)) return;
    CRect rc;
    GetClientRect(&rc);
    int y = 1;
    for (tagSettingItem* p : m_items) {
        bool place = false;
        if (p->bGroup) {
            place = true;
            if (m_strGroup.IsEmpty()) m_strGroup = p->strID;
        } else if (p->strParentID == m_strGroup) {
            place = true;
            if (m_strSelected.IsEmpty()) m_strSelected = p->strID;
        } else if (p->strID == m_strSelected) {
            // A selected child whose group is no longer the open one is forgotten.
            m_strSelected.Empty();
        }
        if (place) {
            p->rcItem = CRect(1, y, rc.Width() - 1, y + 30);
            y += 30;
        } else {
            // An empty rectangle marks a hidden row; OnPaint and RowAt both skip it.
            p->rcItem.SetRectEmpty();
        }
    }
}

void CVelSettingCtrl::Choose(tagSettingItem* item)
{
    if (item->bGroup) {
        m_strGroup = item->strID;
        // With no child chosen, LayOut picks the first child of the group.
        m_strSelected.Empty();
    } else {
        m_strGroup = item->strParentID;
        m_strSelected = item->strID;
    }
    LayOut();
    Invalidate(FALSE);
    // Looked up after LayOut, because choosing a group usually ends on its first child: a click on
    // B reports b1. A group without children reports itself.
    tagSettingItem* chosen = m_strSelected.IsEmpty() ? GetItem(m_strGroup) : GetItem(m_strSelected);
    if (!chosen) chosen = item;
    if (CWnd* parent = GetParent()) parent->PostMessage(kChosenMessage, reinterpret_cast<WPARAM>(chosen), 0);
}

// Goes through Choose, so a selection made by code notifies the parent just as a click does. An
// unknown id posts nothing, leaves both ids empty and still returns 1.
int CVelSettingCtrl::SetSelectedItemByID(CString strID)
{
    m_strGroup.Empty();
    m_strSelected.Empty();
    for (tagSettingItem* p : m_items)
        if (p->strID == strID) {
            Choose(p);
            break;
        }
    return 1;
}

int CVelSettingCtrl::SetSelectedItemByName(CString strName)
{
    m_strGroup.Empty();
    m_strSelected.Empty();
    for (tagSettingItem* p : m_items)
        if (p->strName == strName) {
            Choose(p);
            break;
        }
    return 1;
}

void CVelSettingCtrl::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    LayOut();
}

BOOL CVelSettingCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CVelSettingCtrl::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC dc(&paint, rc);
    dc.FillSolidRect(rc, RGB(255, 255, 255));
    const HDC h = dc.GetSafeHdc();
    if (m_pBack->IsValid()) m_pBack->Draw9grid(h, rc, CRect(5, 5, 5, 5));
    CFont* old = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    for (tagSettingItem* p : m_items) {
        const CRect& row = p->rcItem;
        if (row.IsRectEmpty()) continue;
        // The open group and its selected child are both current, so two rows are highlighted at
        // once. The selected picture wins over the hover picture.
        const bool current = (p->bGroup && p->strID == m_strGroup) || (!p->bGroup && p->strID == m_strSelected);
        if (current && m_pSelected->IsValid())
            m_pSelected->Draw9grid(h, row, CRect(5, 5, 5, 5));
        else if (p == m_pHover && m_pOver->IsValid())
            m_pOver->Draw9grid(h, row, CRect(5, 5, 5, 5));
        if (p->pIcon && p->pIcon->IsValid())
            p->pIcon->Draw(h, row.left + 10, row.top + (30 - p->pIcon->GetHeight()) / 2, p->pIcon->GetWidth(),
                           p->pIcon->GetHeight());
        dc.SetTextColor(current ? RGB(255, 255, 255) : RGB(96, 96, 96));
        // Placed rows start at x = 1, so the names begin at x = 42.
        CRect name(2 * row.left + 40, row.top + 5, row.right, row.top + 25);
        dc.DrawText(p->strName, &name, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
    dc.SelectObject(old);
}

tagSettingItem* CVelSettingCtrl::RowAt(CPoint pt) const
{
    for (tagSettingItem* p : m_items)
        if (!p->rcItem.IsRectEmpty() && p->rcItem.PtInRect(pt)) return p;
    return nullptr;
}

void CVelSettingCtrl::OnMouseMove(UINT nFlags, CPoint point)
{
    TrackLeave(m_hWnd, m_bTracking);
    tagSettingItem* row = RowAt(point);
    if (row != m_pHover) {
        m_pHover = row;
        Invalidate(FALSE);
    }
    CWnd::OnMouseMove(nFlags, point);
}

void CVelSettingCtrl::OnMouseLeave()
{
    m_bTracking = false;
    m_pHover = m_pPressed = nullptr;
    Invalidate(FALSE);
}

BOOL CVelSettingCtrl::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (nHitTest == HTCLIENT && m_pHover) {
        ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        return TRUE;
    }
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CVelSettingCtrl::OnLButtonDown(UINT nFlags, CPoint point)
{
    CWnd::OnLButtonDown(nFlags, point);
    m_pPressed = RowAt(point);
    Invalidate(FALSE);
}

void CVelSettingCtrl::OnLButtonUp(UINT nFlags, CPoint point)
{
    CWnd::OnLButtonUp(nFlags, point);
    tagSettingItem* row = RowAt(point);
    if (!row || row != m_pPressed) return;
    m_pPressed = nullptr;
    Choose(row);
}
