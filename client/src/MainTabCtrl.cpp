/*
 * Keeps the open pages as a list of tabs beside a separate home item, shows one page at a time and
 * paints the strip. A null m_pCurTab means that the home page is showing. Clicks, menu commands
 * and outside calls end in a change of m_pCurTab, and the main window is told by messages that
 * carry the item; it can also refuse a close. Draw records the rectangles which the mouse handlers
 * test later, so hits follow the last paint. New tabs go to the end of the list, and when room
 * runs out the ones at the front go behind the arrow.
 */
#include "MainTabCtrl.h"

#include "MenuMgr.h"

#include "MemDC.h"
#include "PaintDC.h"
#include "Menu.h"
#include "ShellWindowClass.h"
#include "VelImage.h"
#include "VelImageMgr.h"

#include <algorithm>

namespace {

enum Skin {
    IMG_BACK, IMG_NORMAL, IMG_OVER, IMG_DOWN, IMG_CLOSE_NORMAL, IMG_CLOSE_OVER, IMG_CLOSE_DOWN,
    IMG_ARROW_NORMAL, IMG_ARROW_OVER, IMG_ARROW_DOWN
};
const wchar_t* const kSkin[10] = {
    L"tab_back.png", L"tab_item_normal.png", L"tab_item_over.png", L"tab_item_down.png",
    L"tab_item_close_normal.png", L"tab_item_close_over.png", L"tab_item_close_down.png",
    L"tab_arrow_normal.png", L"tab_arrow_over.png", L"tab_arrow_down.png",
};
const CRect kGrid(20, 10, 20, 5);
const int kTabWidth = 90;
const int kStripHeight = 24;
const int kFirstTab = 92;  // after the home tab
const int kTabGap = 2;
const int kArrowRoom = 24; // the arrow and its gap

// The 9 by 9 box of the close cross, ending 6 pixels before the tab's right edge. For a tab from y
// 1 to 24 the top is (23 - 9) / 2 = 7. Draw places the image with the same numbers, so the two
// must change together.
CRect CloseRect(const CRect& rc)
{
    const int h = (rc.bottom - rc.top - 9) / 2;
    return CRect(rc.right - 15, h, rc.right - 6, h + 9);
}

} // namespace

// Returned by reference, so a caller can set another code; AddTab and OnCloseFuncTab compare with
// the value it has at that moment.
CString& CMainTabCtrl::HomeCode()
{
    static CString code(L"FKHGL01");
    return code;
}

CMainTabCtrl::CMainTabCtrl(CWnd* pMainWnd) : m_pMainWnd(pMainWnd)
{
    MapMessage(WM_TAB_CLOSEFUNC, &CMainTabCtrl::OnCloseFuncTab);
    for (int i = 0; i < 10; ++i)
        m_img[i] = CVelImageMgr::GetInstance()->GetImage(CString(L"\\mainframe\\skin\\maintab\\") + kSkin[i]);
    m_fontBold.CreateFont(12, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"宋体");
    m_fontNormal.CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"宋体");
}

CMainTabCtrl::~CMainTabCtrl()
{
    // Destroying the window here, while the object is still a CMainTabCtrl, lets its own OnDestroy
    // run and free the items; from the base destructor the override would no longer be reached.
    if (IsWindow()) DestroyWindow();
}

BOOL CMainTabCtrl::Create(CWnd* pParent, const RECT& rc, UINT nID)
{
    if (!m_pMainWnd) m_pMainWnd = pParent;
    return CWnd::Create(ShellWindowClass(L"VelMainTabCtrl"), L"", WS_CHILD | WS_VISIBLE, rc, pParent, nID);
}

void CMainTabCtrl::OnDestroy()
{
    // Pages of the main program belong to the strip; plug-in pages to their plug-ins.
    for (MAINTABITEM* p : m_tabs) {
        if (!p->bPlugin && p->pWnd) {
            if (p->pWnd->IsWindow()) p->pWnd->DestroyWindow();
            delete p->pWnd;
        }
        delete p;
    }
    m_tabs.clear();
    if (m_pHome) {
        if (m_pHome->pWnd && m_pHome->pWnd->IsWindow()) m_pHome->pWnd->DestroyWindow();
        delete m_pHome;
        m_pHome = nullptr;
    }
    m_pCurTab = m_pHotTab = nullptr;
    CWnd::OnDestroy();
}

int CMainTabCtrl::IndexOf(const MAINTABITEM* pItem) const
{
    auto it = std::find(m_tabs.begin(), m_tabs.end(), pItem);
    return it == m_tabs.end() ? -1 : static_cast<int>(it - m_tabs.begin());
}

int CMainTabCtrl::Fit() const
{
    // The tabs follow the home tab a tab and its gap apart; when not all of
    // them fit, the overflow arrow needs its room at the end of the strip.
    CRect client;
    if (m_hWnd) GetClientRect(&client);
    const int n = static_cast<int>(m_tabs.size());
    // The last tab needs no gap after it, hence the gap added back. With a client 560 wide, room
    // is 560 - 92 + 2 = 470: five tabs take 5 * 92 = 460 and all fit, while six would take 552, so
    // the arrow's 24 come off and 446 / 92 leaves 4.
    const int room = client.Width() - kFirstTab + kTabGap;
    if (n * (kTabWidth + kTabGap) <= room) return n;
    return std::max(0, (room - kArrowRoom) / (kTabWidth + kTabGap));
}

bool CMainTabCtrl::IsTabVisible(int nIndex) const
{
    const int n = static_cast<int>(m_tabs.size());
    // The last Fit() tabs are the shown ones. With six tabs and room for four, positions 2 to 5
    // are visible and 0 and 1 are behind the arrow.
    return Fit() >= n || n - Fit() < nIndex + 1;
}

// Without a main window the answer is 0, which CloseTab takes as a refusal.
LRESULT CMainTabCtrl::ToParent(UINT msg, MAINTABITEM* pItem)
{
    return m_pMainWnd ? m_pMainWnd->SendMessage(msg, reinterpret_cast<WPARAM>(pItem), 0) : 0;
}

// Returns 1 for a new item and 0 when the page has no window or the function is already open; in
// that last case its tab is activated instead. On 0 the page passed in is not stored, so it stays
// with the caller. A new tab is not made current here; that takes a separate activation call.
int CMainTabCtrl::AddTab(CString strCaption, CString strText, CString strCode, CWnd* pPage, CString strIcon,
                         int nPlugin)
{
    if (!pPage || !pPage->IsWindow()) return 0;
    for (MAINTABITEM* p : m_tabs) {
        if (p->strFuncCode == strCode) {
            ActivateItem(p);
            return 0;
        }
    }
    auto* item = new MAINTABITEM;
    item->strCaption = strCaption;
    item->strText = strText;
    item->strFuncCode = strCode;
    item->pWnd = pPage;
    item->bPlugin = nPlugin;
    if (!strIcon.IsEmpty()) item->pIcon = CVelImageMgr::GetInstance()->GetImage(strIcon);
    // The home item stays out of m_tabs, so it never counts in Fit or goes behind the arrow. A
    // second home page replaces the item of the first.
    if (strCode == HomeCode()) {
        if (m_pHome) FreeItem(m_pHome);
        m_pHome = item;
    } else {
        m_tabs.push_back(item);
    }
    // Runs OnSize, which places the new page and repaints. Layout measures the parent itself, so
    // the 1, 1 has no effect on the placing.
    SendMessage(WM_SIZE, 1, 1);
    return 1;
}

// Drops the strip's own pointers to the item before deleting it, so none is left dangling. The
// page window is not touched: by now it is the business of whoever agreed to the close.
void CMainTabCtrl::FreeItem(MAINTABITEM* pItem)
{
    if (m_pCurTab == pItem) m_pCurTab = nullptr;
    if (m_pHotTab == pItem) m_pHotTab = nullptr;
    if (m_pHome == pItem) m_pHome = nullptr;
    auto it = std::find(m_tabs.begin(), m_tabs.end(), pItem);
    if (it != m_tabs.end()) m_tabs.erase(it);
    delete pItem;
}

CWnd* CMainTabCtrl::GetTabPage(CString strCode) const
{
    if (m_pHome && m_pHome->strFuncCode == strCode) return m_pHome->pWnd;
    for (MAINTABITEM* p : m_tabs)
        if (p->strFuncCode == strCode) return p->pWnd;
    return nullptr;
}

void CMainTabCtrl::SetTabText(const CString& strCode, const CString& strText)
{
    for (MAINTABITEM* p : m_tabs)
        if (p->strFuncCode == strCode && p->strText != strText) {
            p->strText = strText;
            Invalidate(FALSE);
        }
}

// Leaves m_pCurTab as it is, so the caller must set it next. With the home page showing there is
// no current tab and nothing happens; MakeCurrent hides the home page itself.
void CMainTabCtrl::HideCurrent()
{
    if (m_pCurTab && m_pCurTab->pWnd && m_pCurTab->pWnd->IsWindow()) {
        m_pCurTab->pWnd->ShowWindow(SW_HIDE);
        m_pCurTab->pWnd->SendMessage(WM_TAB_PAGEHIDDEN, 0, 0);
    }
}

void CMainTabCtrl::ShowHome()
{
    HideCurrent();
    m_pCurTab = nullptr;
    // The item is null when there is no home tab, so the receiver of this message must allow for
    // that.
    ToParent(WM_TAB_PAGESHOWN, m_pHome);
    if (m_pHome && m_pHome->pWnd && m_pHome->pWnd->IsWindow()) m_pHome->pWnd->ShowWindow(SW_SHOW);
}

void CMainTabCtrl::MakeCurrent(MAINTABITEM* pItem, bool bHideHome, bool bNotifyPage)
{
    HideCurrent();
    m_pCurTab = pItem;
    if (bHideHome && m_pHome && m_pHome->pWnd && m_pHome->pWnd->IsWindow()) {
        m_pHome->pWnd->ShowWindow(SW_HIDE);
        m_pHome->pWnd->SendMessage(WM_TAB_PAGEHIDDEN, 0, 0);
    }
    if (pItem->pWnd && pItem->pWnd->IsWindow()) pItem->pWnd->ShowWindow(SW_SHOW);
    ToParent(WM_TAB_PAGESHOWN, pItem);
    // The window is tested again because the main window's handler has run since the page was
    // shown.
    if (bNotifyPage && pItem->pWnd && pItem->pWnd->IsWindow()) pItem->pWnd->SendMessage(WM_TAB_PAGESHOWN, 0, 0);
}

void CMainTabCtrl::ActivateTab(CString strCaption)
{
    if (m_pHome && strCaption == m_pHome->strCaption) {
        ShowHome();
        return;
    }
    auto it = std::find_if(m_tabs.begin(), m_tabs.end(), [&](MAINTABITEM* p) { return p->strCaption == strCaption; });
    if (it != m_tabs.end()) ActivateItem(*it);
}

void CMainTabCtrl::ActivateCode(const CString& strCode)
{
    if (m_pHome && strCode == m_pHome->strFuncCode) {
        ShowHome();
        return;
    }
    auto it = std::find_if(m_tabs.begin(), m_tabs.end(), [&](MAINTABITEM* p) { return p->strFuncCode == strCode; });
    if (it != m_tabs.end()) ActivateItem(*it);
}

void CMainTabCtrl::ActivateItem(MAINTABITEM* item)
{
    const auto it = std::find(m_tabs.begin(), m_tabs.end(), item);
    // The search also turns away an item that is no longer in the list. Activating the current tab
    // does nothing, so its page gets no hidden and shown messages.
    if (it == m_tabs.end() || item == m_pCurTab) return;
    const int n = static_cast<int>(m_tabs.size());
    const int i = static_cast<int>(it - m_tabs.begin()) + 1;
    // Only a tab behind the arrow moves (to the end, where it shows); a
    // shown one, the one a click is on, keeps its place.
    if (Fit() < n && n - Fit() >= i) {
        m_tabs.erase(it);
        m_tabs.push_back(item);
    }
    MakeCurrent(item, true, true);
}

// An index outside the list means the home page; CloseTab relies on this when it passes -1.
void CMainTabCtrl::SelectTabByIndex(int nIndex)
{
    if (nIndex >= 0 && nIndex < static_cast<int>(m_tabs.size())) {
        MakeCurrent(m_tabs[static_cast<size_t>(nIndex)], true, true);
        return;
    }
    ShowHome();
}

// k is the list position carried in the menu command. A tab picked from behind the arrow moves to
// the end of the list, which makes it the last one to be pushed out again.
void CMainTabCtrl::ChooseOverflow(int k)
{
    const int n = static_cast<int>(m_tabs.size());
    // The command range allows positions up to 1000, whatever the length of the list.
    if (k < 0 || k >= n) return;
    if (n - Fit() < k) {
        SelectTabByIndex(k);
        Invalidate(FALSE);
        return;
    }
    MAINTABITEM* item = m_tabs[static_cast<size_t>(k)];
    m_tabs.erase(m_tabs.begin() + k);
    m_tabs.push_back(item);
    HideCurrent();
    m_pCurTab = item;
    if (item->pWnd && item->pWnd->IsWindow()) item->pWnd->ShowWindow(SW_SHOW);
    ToParent(WM_TAB_PAGESHOWN, item);
    Invalidate(FALSE);
}

BOOL CMainTabCtrl::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (id >= ID_TAB_OVERFLOW_FIRST && id <= ID_TAB_OVERFLOW_LAST) {
        // Undoes the numbering given in OnLButtonUp: command 2003 stands for list position 3.
        ChooseOverflow(static_cast<int>(id - ID_TAB_OVERFLOW_FIRST));
        return TRUE;
    }
    return CWnd::OnCommand(wParam, lParam);
}

void CMainTabCtrl::CloseTab(MAINTABITEM* pItem, bool bDoubleClick)
{
    // The place is taken before FreeItem removes the item, counting from 1, so that 0 says it is
    // not in the strip.
    const int i = IndexOf(pItem) + 1;
    if (i <= 0) return;
    // The main window decides first; on a zero answer the tab and its page stay as they were.
    if (!ToParent(WM_TAB_PAGECLOSE, pItem)) return;
    FreeItem(pItem);
    m_pCurTab = nullptr;
    if (bDoubleClick) ToParent(WM_TAB_PAGESHOWN, nullptr);
    const int n = static_cast<int>(m_tabs.size());
    // Picks the tab that slid into the gap, or the one before it if the last was closed. Of three
    // tabs, closing the second gives i = 2, n = 2 and index 1, the former third; closing the third
    // gives i = 3, n = 2 and again index 1, now the second. Closing an only tab gives -1, the home
    // page.
    SelectTabByIndex(n < i ? i - 2 : i - 1);
}

LRESULT CMainTabCtrl::OnCloseFuncTab(WPARAM wParam, LPARAM)
{
    // wParam points to a wide string; null counts as an empty code. Copying it first keeps the
    // code valid even if the caller's string goes away during the close.
    const CString code(reinterpret_cast<const wchar_t*>(wParam) ? reinterpret_cast<const wchar_t*>(wParam) : L"");
    if (code == HomeCode()) {
        // The home page goes only when its owner let it go; a refused page
        // keeps its tab, so no item outlives its window or the other way round.
        if (m_pHome && ToParent(WM_TAB_PAGECLOSE, m_pHome)) FreeItem(m_pHome);
        Invalidate(FALSE);
        return 1;
    }
    auto it = std::find_if(m_tabs.begin(), m_tabs.end(), [&](MAINTABITEM* p) { return p->strFuncCode == code; });
    if (it != m_tabs.end()) CloseTab(*it, false);
    Invalidate(FALSE);
    return 1;
}

void CMainTabCtrl::Layout()
{
    CWnd* parent = GetParent();
    if (!parent) return;
    CRect rc;
    parent->GetClientRect(&rc);
    const int x = rc.left + 27, y = rc.top + 128;
    // The pages fill the parent's client area less 27 on the left, 128 above, 1 on the right and
    // 28 below. A parent of 1000 by 700 gives 972 by 544 at (27, 128).
    const int w = (rc.right - 1) - x, h = (rc.bottom - 28) - y;
    auto place = [&](MAINTABITEM* p) {
        if (!p || !p->pWnd || !p->pWnd->IsWindow()) return;
        // These are coordinates in the parent, which suit child windows only, so another top-level
        // page keeps its own place.
        if (p != m_pHome && !(p->pWnd->GetStyle() & WS_CHILD)) return;
        p->pWnd->SetWindowPos(nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    // Hidden pages are placed as well, so each already has the right size when it is shown.
    for (MAINTABITEM* p : m_tabs) place(p);
    place(m_pHome);
}

void CMainTabCtrl::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    Layout();
    Invalidate(FALSE);
}

BOOL CMainTabCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CMainTabCtrl::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    Draw(&mem);
}

// Besides painting, this sets m_rcHome, m_rcArrow and the rcItem of each tab, on which the mouse
// handlers depend. A change to the tabs therefore needs a repaint before hits are right.
void CMainTabCtrl::Draw(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    const CRect strip(client.left, client.top, client.right, client.top + kStripHeight);
    const HDC hdc = pDC->GetSafeHdc();
    if (CVelImage* back = m_img[IMG_BACK]; back && back->IsValid())
        back->StretchBlt(hdc, strip.left, strip.top, strip.Width(), strip.Height(), 0, 0,
                         std::max(1, back->GetWidth() - 2), back->GetHeight());
    CFont* old = pDC->SelectObject(&m_fontNormal);
    pDC->SetBkMode(TRANSPARENT);

    m_rcHome = CRect(strip.left + 2, strip.top + 1, strip.left + 90, strip.bottom);
    if (m_pHome) {
        // With no current tab the home page is showing, so its tab gets the pressed look.
        CVelImage* img = m_pCurTab ? m_img[IMG_NORMAL] : m_img[IMG_DOWN];
        if (img && img->IsValid()) img->Draw9grid(hdc, m_rcHome, kGrid);
        CRect text(strip.left + 10, strip.top + 1, strip.left + 75, strip.bottom);
        pDC->SetTextColor(RGB(67, 67, 67));
        pDC->DrawText(m_pHome->strCaption, &text, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }

    int x = strip.left + kFirstTab;
    const int n = static_cast<int>(m_tabs.size());
    for (int k = 0; k < n; ++k) {
        MAINTABITEM* p = m_tabs[static_cast<size_t>(k)];
        if (!IsTabVisible(k)) {
            // Emptied so that a tab behind the arrow can't be hit at the place it had before.
            p->rcItem.SetRectEmpty();
            continue;
        }
        p->rcItem = CRect(x, strip.top + 1, x + kTabWidth, strip.bottom);
        CVelImage* img = m_img[IMG_NORMAL];
        if (p == m_pCurTab) img = m_img[IMG_DOWN];
        else if (p == m_pHotTab) img = m_bPressed ? m_img[IMG_DOWN] : m_img[IMG_OVER];
        if (img && img->IsValid()) img->Draw9grid(hdc, p->rcItem, kGrid);
        // The 15 pixels on the right stay free for the close cross, also on tabs that don't show
        // one, so the text doesn't shift on selection.
        CRect text(p->rcItem.left + 8, p->rcItem.top, p->rcItem.right - 15, p->rcItem.bottom);
        pDC->SetTextColor(RGB(60, 60, 60));
        pDC->DrawText(p->strText.IsEmpty() ? p->strCaption : p->strText, &text,
                      DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
        if (p == m_pCurTab) {
            CVelImage* c = p->bCloseHot ? m_img[IMG_CLOSE_OVER] : m_img[IMG_CLOSE_NORMAL];
            if (c && c->IsValid())
                c->Draw(hdc, p->rcItem.right - 15, (p->rcItem.bottom - p->rcItem.top - 9) / 2, 9, 9);
        }
        x = p->rcItem.right + kTabGap;
    }
    if (Fit() < n) {
        // x is now just past the last shown tab and its gap. After four tabs it is 92 + 4 * 92 =
        // 460, so the arrow spans 461 to 483, inside the 24 pixels that Fit set aside.
        m_rcArrow = CRect(x + 1, strip.top + 1, x + 23, strip.bottom);
        CVelImage* a = m_bArrowHot ? (m_bPressed ? m_img[IMG_ARROW_DOWN] : m_img[IMG_ARROW_OVER]) : m_img[IMG_ARROW_NORMAL];
        if (a && a->IsValid()) a->Draw(hdc, m_rcArrow);
    } else {
        m_rcArrow.SetRectEmpty();
    }
    pDC->SelectObject(old);
}

MAINTABITEM* CMainTabCtrl::HitTab(CPoint pt) const
{
    MAINTABITEM* hit = nullptr;
    // Visibility is asked afresh because the width may have changed since rcItem was set.
    for (int k = 0; k < static_cast<int>(m_tabs.size()); ++k)
        if (IsTabVisible(k) && m_tabs[static_cast<size_t>(k)]->rcItem.PtInRect(pt)) hit = m_tabs[static_cast<size_t>(k)];
    return hit;
}

void CMainTabCtrl::OnMouseMove(UINT nFlags, CPoint point)
{
    // TME_LEAVE reports one leave and then ends, so it is requested again on the first move after
    // OnMouseLeave.
    if (!m_bTracking) {
        TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&t);
        m_bTracking = 1;
    }
    bool changed = false;
    MAINTABITEM* hot = HitTab(point);
    if (hot != m_pHotTab) {
        // The tab being left must lose its cross highlight now, as later moves only update the new
        // hot tab.
        if (m_pHotTab) m_pHotTab->bCloseHot = 0;
        m_pHotTab = hot;
        changed = true;
    }
    if (m_pHotTab) {
        const int ch = CloseRect(m_pHotTab->rcItem).PtInRect(point) ? 1 : 0;
        if (ch != m_pHotTab->bCloseHot) {
            m_pHotTab->bCloseHot = ch;
            changed = true;
        }
    }
    const int arrow = m_rcArrow.PtInRect(point) ? 1 : 0;
    const int home = m_rcHome.PtInRect(point) ? 1 : 0;
    if (arrow != m_bArrowHot || home != m_bHomeHot) changed = true;
    m_bArrowHot = arrow;
    m_bHomeHot = home;
    // Moves within the same part of the strip cause no repaint.
    if (changed) Invalidate(FALSE);
    CWnd::OnMouseMove(nFlags, point);
}

void CMainTabCtrl::OnMouseLeave()
{
    m_bTracking = 0;
    m_bArrowHot = 0;
    m_bPressed = 0;
    if (m_pHotTab) m_pHotTab->bCloseHot = 0;
    m_pHotTab = nullptr;
    Invalidate(FALSE);
    CWnd::OnMouseLeave();
}

void CMainTabCtrl::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (m_pHotTab) {
        m_bPressed = 1;
        Invalidate(FALSE);
    }
    CWnd::OnLButtonDown(nFlags, point);
}

void CMainTabCtrl::OnLButtonUp(UINT nFlags, CPoint point)
{
    m_bPressed = 0;
    const int n = static_cast<int>(m_tabs.size());
    if (m_bArrowHot && Fit() < n) {
        CMenu menu;
        menu.CreatePopupMenu();
        // Lists the tabs that are not shown. With six tabs and room for four these are positions 0
        // and 1, as commands 2000 and 2001, which come back through OnCommand to ChooseOverflow.
        for (int k = 0; k < n - Fit(); ++k)
            menu.AppendMenu(MF_STRING, ID_TAB_OVERFLOW_FIRST + k, m_tabs[static_cast<size_t>(k)]->strCaption);
        CPoint at(m_rcArrow.left, m_rcArrow.bottom);
        // TrackPopupMenu takes screen coordinates, while the arrow's rectangle is in the strip's
        // own.
        ClientToScreen(&at);
        CMenuMgr::GetInstance()->EnableSkinMenu(1, menu, m_hWnd);
        menu.TrackPopupMenu(TPM_LEFTALIGN, at.x, at.y, this);
        menu.DestroyMenu();
        CMenuMgr::GetInstance()->EnableSkinMenu(0, nullptr, m_hWnd);
    } else if (m_bHomeHot) {
        HideCurrent();
        m_pCurTab = nullptr;
        ToParent(WM_TAB_PAGEFOCUS, m_pHome);
        if (m_pHome && m_pHome->pWnd && m_pHome->pWnd->IsWindow()) m_pHome->pWnd->ShowWindow(SW_SHOW);
    } else if (MAINTABITEM* hit = HitTab(point); hit && hit == m_pHotTab) {
        // The cross is painted on the current tab alone, so a click on the same spot of another
        // tab activates that tab.
        if (hit->bCloseHot && hit == m_pCurTab) CloseTab(hit, false);
        // The very tab clicked, though another one shares its caption.
        else if (hit != m_pCurTab) ActivateItem(hit);
    }
    Invalidate(FALSE);
    CWnd::OnLButtonUp(nFlags, point);
}

void CMainTabCtrl::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    if (!m_bArrowHot) {
        if (m_rcHome.PtInRect(point)) {
            ToParent(WM_TAB_PAGEFOCUS, m_pCurTab);
            m_pCurTab = nullptr;
        } else if (MAINTABITEM* hit = HitTab(point); hit && hit == m_pHotTab) {
            // Closes from anywhere on the tab, not just the cross. FreeItem clears m_pHotTab, so
            // the button-up that ends the double click leaves the neighbouring tab alone until the
            // mouse moves again.
            CloseTab(hit, true);
        }
        Invalidate(FALSE);
    }
    CWnd::OnLButtonDblClk(nFlags, point);
}

void CMainTabCtrl::RemovePluginTabs()
{
    // Collected first, since FreeItem erases from m_tabs and would upset a loop running over it.
    // The main window is not asked, so these tabs can't be kept by a refusal.
    std::vector<MAINTABITEM*> gone;
    for (MAINTABITEM* p : m_tabs)
        if (p->bPlugin) gone.push_back(p);
    if (m_pHome && m_pHome->bPlugin) gone.push_back(m_pHome);
    for (MAINTABITEM* p : gone) FreeItem(p);
    m_pCurTab = nullptr;
    if (m_pHome && m_pHome->pWnd && m_pHome->pWnd->IsWindow()) m_pHome->pWnd->ShowWindow(SW_SHOW);
    Invalidate(FALSE);
}
