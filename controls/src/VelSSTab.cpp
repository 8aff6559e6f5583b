/*
 * Runs a tab strip 24 pixels high with one page window shown below it, and owns the pages it is
 * given. OnSize works out how many tabs fit; DoPaint draws that many from the end of the vector
 * and records their rectangles, which the mouse handlers test, so hits follow the last paint. Tabs
 * that do not fit are offered in a menu under the arrow, and the choice returns through OnCommand
 * to OnMenuClick. MakeCurrent swaps the visible page. The label at the right end asks the parent
 * for the expand state and shows the answer.
 */
#include "VelSSTab.h"

#include "Menu.h"
#include "MenuMgr.h"
#include "HoverTip.h"
#include "MemDC.h"
#include "VelImage.h"
#include "VelImageMgr.h"

namespace {

CVelImage* VelSSTabSkin(const wchar_t* key) { return CVelImageMgr::GetInstance()->GetImage(key); }
int g_nameCounter = 1; // numbers tabs added under a name already present

} // namespace

CVelSSTab::CVelSSTab()
    : m_pBack(VelSSTabSkin(L"\\mainframe\\skin\\maintab\\tab_back.png")),
      m_pTab{VelSSTabSkin(L"\\mainframe\\skin\\maintab\\tab_item_normal.png"), VelSSTabSkin(L"\\mainframe\\skin\\maintab\\tab_item_over.png"),
             VelSSTabSkin(L"\\mainframe\\skin\\maintab\\tab_item_down.png")},
      m_pArrow{VelSSTabSkin(L"\\mainframe\\skin\\maintab\\tab_arrow_normal.png"),
               VelSSTabSkin(L"\\mainframe\\skin\\maintab\\tab_arrow_over.png"),
               VelSSTabSkin(L"\\mainframe\\skin\\maintab\\tab_arrow_down.png")},
      m_pGlyphs(VelSSTabSkin(L"\\images\\customer\\Arrow.png")),
      m_tip(std::make_unique<vel::skin::HoverTip>())
{
    m_font.CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, FF_SWISS, L"宋体");
}

CVelSSTab::~CVelSSTab()
{
    // The pages are destroyed and deleted first, so the strip's own DestroyWindow finds no tab
    // left.
    DeleteAllItem();
    if (::IsWindow(m_hWnd)) DestroyWindow();
}

int CVelSSTab::Create(const RECT& rect, CWnd* pParent, UINT nID)
{
    return CWnd::Create(nullptr, L"VelSSTab", WS_CHILD | WS_VISIBLE, rect, pParent, nID) ? 1 : 0;
}

// On success the strip takes over pWnd and later deletes it, so the page must come from new. With
// a null or windowless page the result is 0 and the caller keeps it. The first tab becomes
// current; a later page is neither shown nor hidden here.
int CVelSSTab::AddItem(CString name, CString tip, CWnd* pWnd)
{
    if (!pWnd || !::IsWindow(pWnd->m_hWnd)) return 0;
    if (m_items.empty()) g_nameCounter = 1;
    for (const auto& item : m_items)
        if (item->strName == name) {
            CString numbered;
            // Adding "Report" three times to an empty strip gives Report, Report_1 and Report_2.
            numbered.Format(L"%s_%d", name.GetString(), g_nameCounter++);
            name = numbered;
            break;
        }
    auto item = std::make_unique<tagSSTabItem>();
    item->strName = name;
    item->strTip = tip;
    item->pWnd = pWnd;
    m_items.push_back(std::move(item));
    if (m_items.size() == 1) SetCurrentWnd(name);
    // The size in this message is a dummy: OnSize reads the client rectangle itself and moves the
    // new page into place.
    SendMessage(WM_SIZE, SIZE_MINIMIZED, 1);
    return 1;
}

// Tells the list views directly inside a page that it was shown or hidden. Deeper descendants are
// not searched, and a list registered under another class name is not found.
void CVelSSTab::TellLists(CWnd* page, WPARAM shown)
{
    if (!page || !::IsWindow(page->m_hWnd)) return;
    for (HWND child = ::GetWindow(page->m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t cls[32] = {};
        if (::GetClassName(child, cls, 32) && CString(cls) == L"SysListView32")
            ::SendMessage(child, MSG_LIST_SHOWN, shown, 0);
    }
}

// Does nothing for null or for the tab already current. m_pCurrent changes before the windows do,
// so code that runs during ShowWindow already sees the new tab. Page handles are checked because a
// page window may have been destroyed elsewhere. The strip is not invalidated here.
void CVelSSTab::MakeCurrent(tagSSTabItem* item, bool tellLists)
{
    if (!item || item == m_pCurrent) return;
    tagSSTabItem* previous = m_pCurrent;
    m_pCurrent = item;
    if (previous && previous->pWnd && ::IsWindow(previous->pWnd->m_hWnd)) {
        previous->pWnd->ShowWindow(SW_HIDE);
        if (tellLists) TellLists(previous->pWnd, 0);
    }
    if (item->pWnd && ::IsWindow(item->pWnd->m_hWnd)) {
        item->pWnd->ShowWindow(SW_SHOW);
        if (tellLists) TellLists(item->pWnd, 5);
    }
}

void CVelSSTab::SetCurrentWnd(CString name)
{
    for (const auto& item : m_items)
        if (item->strName == name) return MakeCurrent(item.get(), true);
}

void CVelSSTab::SetCurrentItem(int index)
{
    if (index >= 0 && index < GetItemCount()) MakeCurrent(m_items[static_cast<size_t>(index)].get(), true);
}

CString CVelSSTab::GetCurrentWndName() const { return m_pCurrent ? m_pCurrent->strName : CString(); }

void CVelSSTab::HideWnd(CString name, int bHidden)
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        tagSSTabItem* item = m_items[i].get();
        if (item->strName != name) continue;
        item->bHidden = bHidden;
        if (item == m_pCurrent) {
            // The only tab has no neighbour to take over: no tab is current then.
            tagSSTabItem* next = i == 0 ? (m_items.size() > 1 ? m_items[1].get() : nullptr) : m_items[i - 1].get();
            if (next) {
                MakeCurrent(next, true);
            } else {
                // MakeCurrent ignores null, so the last page has to be hidden by hand here.
                if (item->pWnd && ::IsWindow(item->pWnd->m_hWnd)) {
                    item->pWnd->ShowWindow(SW_HIDE);
                    TellLists(item->pWnd, 0);
                }
                m_pCurrent = nullptr;
            }
        }
        break;
    }
    if (::IsWindow(m_hWnd)) InvalidateRect(TabArea(), FALSE);
}

void CVelSSTab::SetExpandInfo(int state, CString first, CString second)
{
    // AskExpand sends this value to the parent and keeps the reply, so state 1 reaches the parent
    // as 0. Without a parent the inverted value stays.
    m_nExpand = 1 - state;
    if (!first.IsEmpty()) m_strLabel[0] = first;
    if (!second.IsEmpty()) m_strLabel[1] = second;
    AskExpand();
}

void CVelSSTab::AskExpand()
{
    // Sent rather than posted, because the reply is the new state: 0 selects the first label and
    // its glyphs, anything else the second.
    if (CWnd* parent = GetParent()) m_nExpand = static_cast<int>(parent->SendMessage(MSG_EXPAND, m_nExpand, 0));
    if (::IsWindow(m_hWnd)) InvalidateRect(m_rcExpand, FALSE);
}

void CVelSSTab::ResizeAllWindow() { OnSize(SIZE_RESTORED, 0, 0); }

int CVelSSTab::GetShowItemCount() const
{
    int n = 0;
    for (const auto& item : m_items) n += item->bHidden ? 0 : 1;
    return n;
}

void CVelSSTab::DeleteAllItem()
{
    for (auto& item : m_items) {
        if (item->pWnd) {
            // The window is destroyed before its object is deleted. A page whose window has
            // already gone still has its object deleted here, so page classes must not delete
            // themselves.
            if (::IsWindow(item->pWnd->m_hWnd)) item->pWnd->DestroyWindow();
            delete item->pWnd;
        }
    }
    m_items.clear();
    // Both point into the items just freed.
    m_pCurrent = m_pHover = nullptr;
}

BOOL CVelSSTab::PreTranslateMessage(MSG* pMsg)
{
    m_tip->Relay(this, pMsg, m_pHover ? &m_pHover->strTip : nullptr);
    return CWnd::PreTranslateMessage(pMsg);
}

void CVelSSTab::OnTimer(UINT_PTR nIDEvent)
{
    m_tip->OnTimer(this, nIDEvent);
    CWnd::OnTimer(nIDEvent);
}

void CVelSSTab::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    CRect rc;
    GetClientRect(&rc);
    // 80 pixels are kept back and 100 counted for a tab: a width of 680 gives 6. Below 180 the
    // result is 0, and the pages then keep the place they had.
    m_nFit = (rc.Width() - 80) / 100;
    if (m_nFit == 0) return;
    for (const auto& item : m_items)
        if (item->pWnd && ::IsWindow(item->pWnd->m_hWnd))
            item->pWnd->MoveWindow(rc.left, rc.top + 24, rc.Width(), rc.Height() - 24, TRUE);
}

CRect CVelSSTab::TabArea() const
{
    CRect rc;
    GetClientRect(&rc);
    return CRect(rc.left + 4, rc.top, rc.right, rc.top + 24);
}

BOOL CVelSSTab::OnEraseBkgnd(CDC*) { return TRUE; }

void CVelSSTab::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC dc(&paint, CRect(0, 0, 0, 0), 1);
    CFont* old = dc.SelectObject(&m_font);
    DoPaint(&dc, rc);
    dc.SelectObject(old);
}

// Draws the strip and is also the layout step: it sets the rectangles of tabs, arrow and expand
// label that the mouse handlers use.
void CVelSSTab::DoPaint(CDC* pDC, CRect rc)
{
    HDC hdc = pDC->GetSafeHdc();
    m_pBack->Draw9grid(hdc, CRect(rc.left, rc.top, rc.right, rc.top + 24), CRect(5, 5, 5, 5));
    pDC->SetBkMode(TRANSPARENT);
    const int n = GetShowItemCount(), f = m_nFit;
    int x = rc.left + 4, drawn = 0, i = 0;
    for (const auto& item : m_items) {
        ++i;
        // i counts from 1. With eight tabs, none hidden, and room for five, 8 - 5 = 3, so tabs 4
        // to 8 are drawn and the first three are left to the menu. If none fits, no tab is dropped
        // for lack of room.
        const bool draw = !item->bHidden && (f >= n || n - f < i || f < 1);
        if (!draw) {
            // An empty rectangle contains no point, so a tab that is not drawn cannot be hovered
            // or clicked.
            item->rcItem = CRect(0, 0, 0, 0);
            continue;
        }
        item->rcItem = CRect(x, rc.top + 1, x + 100, rc.top + 24);
        CVelImage* pic = item.get() == m_pCurrent || (item.get() == m_pHover && m_bPressed) ? m_pTab[2]
                         : item.get() == m_pHover                                          ? m_pTab[1]
                                                                                           : m_pTab[0];
        pic->Draw9grid(hdc, item->rcItem, CRect(20, 10, 20, 5));
        pDC->SetTextColor(RGB(60, 60, 60));
        CRect text(item->rcItem.left + 5, item->rcItem.top, item->rcItem.right - 15, item->rcItem.bottom);
        pDC->DrawText(item->strName, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        x = item->rcItem.right + 2;
        ++drawn;
    }
    m_rcArrow = CRect(0, 0, 0, 0);
    if (f < n) {
        m_rcArrow = CRect(x + 1, rc.top + 1, x + 24, rc.top + 24);
        CVelImage* pic = m_bArrowHover && m_bPressed ? m_pArrow[2] : m_bArrowHover ? m_pArrow[1] : m_pArrow[0];
        pic->Draw(hdc, m_rcArrow.left, m_rcArrow.top, 0, 0);
    }
    m_rcExpand = CRect(0, 0, 0, 0);
    if (m_bExpandEnabled) {
        m_rcExpand = CRect(rc.right - 102, rc.top, rc.right - 22, rc.top + 24);
        int sx;
        // Source x positions in one picture, 17 pixels apart: normal, hover and pressed for each
        // of the two states.
        if (m_nExpand == 0) sx = m_bExpandHover && m_bPressed ? 156 : m_bExpandHover ? 139 : 122;
        else sx = m_bExpandHover && m_bPressed ? 216 : m_bExpandHover ? 199 : 182;
        m_pGlyphs->StretchBlt(hdc, rc.right - 44, rc.top + 7, 16, 12, sx, 27, 16, 12);
        pDC->SetTextColor(m_bExpandHover ? RGB(75, 153, 225) : drawn ? RGB(60, 60, 60) : RGB(67, 67, 67));
        CRect label(rc.right - 102, rc.top, rc.right - 46, rc.top + 24);
        pDC->DrawText(m_strLabel[m_nExpand == 0 ? 0 : 1], &label, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
}

void CVelSSTab::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_bTracking) {
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, HOVER_DEFAULT};
        m_bTracking = ::TrackMouseEvent(&tme) ? 1 : 0;
    }
    tagSSTabItem* hover = nullptr;
    for (const auto& item : m_items)
        if (item->rcItem.PtInRect(point)) {
            hover = item.get();
            break;
        }
    const int arrow = m_rcArrow.PtInRect(point) ? 1 : 0;
    if (arrow != m_bArrowHover) {
        m_bArrowHover = arrow;
        InvalidateRect(TabArea(), FALSE);
    }
    if (hover != m_pHover) {
        // Set before the repaint; PreTranslateMessage also takes the tip text from this tab.
        m_pHover = hover;
        m_tip->Schedule(this);
        InvalidateRect(TabArea(), FALSE);
    }
    m_bExpandHover = m_bExpandEnabled && m_rcExpand.PtInRect(point) ? 1 : 0;
    InvalidateRect(m_rcExpand, FALSE);
    CWnd::OnMouseMove(nFlags, point);
}

void CVelSSTab::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (m_pHover) {
        m_bPressed = 1;
        InvalidateRect(TabArea(), FALSE);
    }
    CWnd::OnLButtonDown(nFlags, point);
}

void CVelSSTab::OnLButtonUp(UINT nFlags, CPoint point)
{
    m_bPressed = 0;
    const int n = GetShowItemCount();
    if (!m_bArrowHover) {
        for (const auto& item : m_items)
            if (!item->bHidden && item->rcItem.PtInRect(point) && item.get() == m_pHover) {
                SetCurrentWnd(item->strName);
                break;
            }
        InvalidateRect(TabArea(), FALSE);
        // Paints at once instead of waiting for the queue to run empty.
        UpdateWindow();
    } else if (m_nFit < n) {
        CMenu menu;
        menu.CreatePopupMenu();
        const int count = GetItemCount();
        for (int i = 0; i < count; ++i)
            if (!m_items[static_cast<size_t>(i)]->bHidden && i < count - m_nFit)
                menu.AppendMenu(MF_STRING, MENU_FIRST + i, m_items[static_cast<size_t>(i)]->strName);
        CPoint at(m_rcArrow.left, m_rcArrow.bottom);
        ClientToScreen(&at);
        CMenuMgr::GetInstance()->EnableSkinMenu(1, menu, m_hWnd);
        // The choice is posted as WM_COMMAND, so OnMenuClick runs after the menu has been
        // destroyed.
        menu.TrackPopupMenu(TPM_LEFTALIGN, at.x, at.y, this);
        menu.DestroyMenu();
        CMenuMgr::GetInstance()->EnableSkinMenu(0, nullptr, m_hWnd);
    }
    if (m_bExpandEnabled && m_rcExpand.PtInRect(point)) AskExpand();
    CWnd::OnLButtonUp(nFlags, point);
}

void CVelSSTab::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    for (const auto& item : m_items)
        if (item->rcItem.PtInRect(point)) AskExpand();
    CWnd::OnLButtonDblClk(nFlags, point);
}

BOOL CVelSSTab::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (id >= MENU_FIRST && id <= MENU_LAST) {
        OnMenuClick(id);
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

void CVelSSTab::OnMenuClick(UINT nID)
{
    const int a = static_cast<int>(nID) - MENU_FIRST;
    // The command arrives later through the queue, so the index is checked against the tabs
    // present now.
    if (a < 0 || a >= GetItemCount()) return;
    if (GetShowItemCount() - m_nFit < a) return SetCurrentItem(a);
    // Moved to the end: the strip draws the last tabs, so the chosen one shows at the right.
    std::unique_ptr<tagSSTabItem> moved = std::move(m_items[static_cast<size_t>(a)]);
    m_items.erase(m_items.begin() + a);
    m_items.push_back(std::move(moved));
    MakeCurrent(m_items.back().get(), false);
    InvalidateRect(TabArea(), FALSE);
}

void CVelSSTab::OnMouseLeave()
{
    m_tip->Schedule(this);
    // Clearing m_bTracking lets the next mouse move ask for a leave message again.
    m_bExpandHover = m_bTracking = m_bPressed = m_bArrowHover = 0;
    m_pHover = nullptr;
    InvalidateRect(TabArea(), FALSE);
}
