/*
 * Runs a topmost popup that belongs to a page: collapsed it is a narrow tab with the title written
 * downwards, expanded it holds a content window. A hook on the thread tells the panels when the
 * main window moves or changes page, and they pass the move to their parent or show and hide
 * themselves. OnPaint works out m_rcTab and m_rcClose as it draws, and the mouse handlers and
 * SetShape use those rectangles. Changes of look set m_bRegionStale, which the next paint turns
 * into a new window shape. Create comes first, then SetWnd.
 */
#include "VelEditPanel.h"

#include "MainTabItem.h"
#include "MemDC.h"
#include "SkinWindowClass.h"
#include "Util.h"
#include "VelImage.h"
#include "VelImageMgr.h"

#include <algorithm>
#include <vector>

namespace {

// Handles of the panels alive now: Create adds one, OnDestroy takes it out, and the last to go
// removes the hook. Neither variable is locked, so panels are to be made on one thread, the one
// the hook watches.
std::vector<HWND> g_panels;
HHOOK g_hook = nullptr;

CVelImage* VelEditPanelSkin(const wchar_t* key) { return CVelImageMgr::GetInstance()->GetImage(key); }

constexpr COLORREF kText = RGB(60, 60, 60);

} // namespace

CVelEditPanel::CVelEditPanel()
    : m_pPanel{VelEditPanelSkin(L"\\images\\editpanel\\panel_normal.png"), VelEditPanelSkin(L"\\images\\editpanel\\panel_on.png"),
               VelEditPanelSkin(L"\\images\\editpanel\\panel_press.png")},
      m_pClose{VelEditPanelSkin(L"\\images\\editpanel\\close_normal.png"), VelEditPanelSkin(L"\\images\\editpanel\\close_over.png"),
               VelEditPanelSkin(L"\\images\\editpanel\\close_press.png")}
{
    m_font.CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, L"宋体");
    vel::skin::RegisterSkinClass(L"VelEditPanel");
}

CVelEditPanel::~CVelEditPanel()
{
    // Done here and not left to the base class, so that OnDestroy still runs as part of this class
    // and drops the handle from g_panels.
    if (::IsWindow(m_hWnd)) DestroyWindow();
}

bool CVelEditPanel::HookInstalled() { return g_hook != nullptr; }

int CVelEditPanel::Create(CString strTitle, CWnd* pParent, HWND hMain, UINT)
{
    m_strTitle = strTitle;
    m_hParent = pParent ? pParent->m_hWnd : nullptr;
    m_hMain = hMain;
    if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, L"VelEditPanel", L"", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 0, 0,
                  m_hParent, nullptr))
        return 0;
    if (!g_hook) g_hook = ::SetWindowsHookEx(WH_CALLWNDPROC, &CVelEditPanel::Hook, nullptr, ::GetCurrentThreadId());
    g_panels.push_back(m_hWnd);
    return 1;
}

void CVelEditPanel::OnDestroy()
{
    std::erase(g_panels, m_hWnd);
    if (g_panels.empty() && g_hook) {
        ::UnhookWindowsHookEx(g_hook);
        g_hook = nullptr;
    }
    CWnd::OnDestroy();
}

// WH_CALLWNDPROC runs before the main window handles the message, so panels hear of a move or page
// change first. It sees sent messages, not posted ones. MSG_PAGE2 reaches the panels as MSG_PAGE.
LRESULT CALLBACK CVelEditPanel::Hook(int code, WPARAM wParam, LPARAM lParam)
{
    auto* cwp = reinterpret_cast<CWPSTRUCT*>(lParam);
    const HWND main = CUtil::GetVelMainDlgHwnd();
    if (code == HC_ACTION && cwp && main && cwp->hwnd == main) {
        const std::vector<HWND> panels = g_panels; // a panel may go while told
        if (cwp->message == WM_MOVE)
            for (HWND h : panels) ::SendMessage(h, MSG_MAIN_MOVE, cwp->wParam, cwp->lParam);
        else if (cwp->message == MSG_PAGE || cwp->message == MSG_PAGE2)
            for (HWND h : panels) ::SendMessage(h, MSG_PAGE, cwp->wParam, cwp->lParam);
    }
    return ::CallNextHookEx(g_hook, code, wParam, lParam);
}

int CVelEditPanel::SetWnd(CWnd* pContent)
{
    if (!pContent || !::IsWindow(pContent->m_hWnd)) return 0;
    m_hContent = pContent->m_hWnd;
    ::ShowWindow(m_hContent, SW_HIDE);
    return 1;
}

void CVelEditPanel::ShowEditWnd(BOOL bExpand, BOOL bRefresh)
{
    if ((bExpand != FALSE) == (m_bExpanded != FALSE)) return;
    if (bExpand && !m_bPainted) {
        m_bHover = FALSE;
        GetClientRect(&m_rcClient);
    }
    if (bRefresh) m_bRegionStale = TRUE;
    Toggle();
}

void CVelEditPanel::ShowWindowEx(BOOL bShow)
{
    // Holds the caller's wish apart from the real visibility: Toggle and OnPageChange hide the
    // window on their own account and look here before showing it again.
    m_bShown = bShow;
    ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

void CVelEditPanel::Toggle()
{
    if (!m_bExpanded) {
        if (::IsWindow(m_hMain)) ::SendMessage(m_hMain, MSG_USAGE, reinterpret_cast<WPARAM>(L"010320"), 0);
        // Hidden while flags and content change, then shown without activation, which leaves the
        // focus with the content.
        ShowWindow(SW_HIDE);
        m_bHover = FALSE;
        m_bRegionStale = TRUE;
        m_bExpanded = TRUE;
        if (::IsWindow(m_hContent)) {
            ::ShowWindow(m_hContent, SW_SHOW);
            ::SetFocus(m_hContent);
        }
        if (m_bShown) ShowWindow(SW_SHOWNOACTIVATE);
        Invalidate(FALSE);
    } else {
        if (::IsWindow(m_hMain)) ::SendMessage(m_hMain, MSG_USAGE, reinterpret_cast<WPARAM>(L"010319"), 0);
        m_bHover = FALSE;
        m_bExpanded = FALSE;
        m_bRegionStale = TRUE;
        if (::IsWindow(m_hContent)) ::ShowWindow(m_hContent, SW_HIDE);
        if (::IsWindow(m_hParent)) ::SetFocus(m_hParent);
        Invalidate(FALSE);
        // The smaller shape is set without a redraw, so what the panel covered must be painted by
        // the parent. ScreenToClient takes one point, hence a call for each corner.
        if (::IsWindow(m_hParent)) {
            CRect under;
            GetWindowRect(&under);
            ::ScreenToClient(m_hParent, reinterpret_cast<POINT*>(&under.left));
            ::ScreenToClient(m_hParent, reinterpret_cast<POINT*>(&under.right));
            ::InvalidateRect(m_hParent, &under, TRUE);
        }
    }
}

LRESULT CVelEditPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case MSG_OPEN_BASE:
    case MSG_USAGE: return ::IsWindow(m_hMain) ? ::SendMessage(m_hMain, message, wParam, lParam) : 0;
    case MSG_RELAY: {
        // lParam points to memory of the sender, so a relay has to be sent, not posted. Without a
        // target it goes to the parent.
        const auto* relay = reinterpret_cast<const tagEditPanelRelay*>(lParam);
        if (!relay) return 0;
        const HWND to = relay->hTarget ? relay->hTarget : m_hParent;
        return ::IsWindow(to) ? ::SendMessage(to, relay->message, relay->wParam, relay->lParam) : 0;
    }
    case MSG_SHOW_EDIT: ShowEditWnd(static_cast<BOOL>(wParam), static_cast<BOOL>(lParam)); return 1;
    case MSG_MAIN_MOVE:
        if (::IsWindow(m_hParent)) ::SendMessage(m_hParent, WM_SIZE, SIZE_RESTORED, 0);
        return 1;
    case MSG_PAGE: return OnPageChange(wParam);
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CVelEditPanel::OnPageChange(WPARAM wParam)
{
    if (!wParam) return 0;
    CWnd* page = MainTabPage(wParam);
    // Another page is in front now. m_bShown is left as it is, so the panel can come back when its
    // own page does.
    if (!page || page->m_hWnd != m_hParent) {
        ShowWindow(SW_HIDE);
        return 0;
    }
    if (::IsWindowVisible(m_hParent) && m_bShown) {
        ShowWindow(SW_SHOWNOACTIVATE);
        if (m_bExpanded && ::IsWindow(m_hContent)) ::RedrawWindow(m_hContent, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
        else m_bRegionStale = TRUE;
        Invalidate(FALSE);
    } else {
        ShowWindow(SW_HIDE);
    }
    return 1;
}

BOOL CVelEditPanel::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE && m_bExpanded) {
        Toggle();
        return TRUE;
    }
    return CWnd::PreTranslateMessage(pMsg);
}

void CVelEditPanel::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    GetClientRect(&m_rcClient);
    // The content keeps margins of 25 left, 20 right and 10 above and below: a client area of 300
    // by 200 gives it 255 by 180 at (25, 10). It is moved without painting; the redraw follows
    // below if the size is new.
    if (::IsWindow(m_hContent))
        ::MoveWindow(m_hContent, m_rcClient.left + 25, m_rcClient.top + 10, m_rcClient.Width() - 45,
                     m_rcClient.Height() - 20, FALSE);
    if (m_rcClient != m_rcLaidOut) {
        m_rcLaidOut = m_rcClient;
        m_bRegionStale = TRUE;
        if (::IsWindow(m_hContent)) ::RedrawWindow(m_hContent, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
        Invalidate(FALSE);
    }
}

void CVelEditPanel::OnMouseMove(UINT nFlags, CPoint point)
{
    // Asked for once per stay: m_bTracking is cleared in OnMouseLeave, so the hover message, due
    // after 200 ms at rest, comes at most once until then.
    if (!m_bTracking) {
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_HOVER, m_hWnd, 200};
        ::TrackMouseEvent(&tme);
        m_bTracking = TRUE;
    }
    m_ptMouse = point;
    if (m_rcTab.PtInRect(point)) ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
    if (m_bExpanded) InvalidateRect(&m_rcClose, FALSE);
    CWnd::OnMouseMove(nFlags, point);
}

void CVelEditPanel::OnMouseHover(UINT, CPoint point)
{
    if (!m_bExpanded && m_rcTab.PtInRect(point) && !m_bHover) {
        m_bHover = TRUE;
        m_bRegionStale = TRUE;
        Invalidate(FALSE);
    }
}

void CVelEditPanel::OnMouseLeave()
{
    m_bHover = FALSE;
    m_bTracking = FALSE;
    m_bButtonDown = FALSE;
    m_ptMouse = CPoint(-1, -1);
    if (!m_bExpanded) {
        m_bRegionStale = TRUE;
        if (::IsWindow(m_hParent)) {
            CRect under;
            GetWindowRect(&under);
            under.left = under.right - 35;
            ::ScreenToClient(m_hParent, reinterpret_cast<POINT*>(&under.left));
            ::ScreenToClient(m_hParent, reinterpret_cast<POINT*>(&under.right));
            ::InvalidateRect(m_hParent, &under, TRUE);
        }
    }
    Invalidate(FALSE);
}

void CVelEditPanel::OnLButtonDown(UINT nFlags, CPoint point)
{
    m_bButtonDown = TRUE;
    m_ptMouse = point;
    if (m_bExpanded) InvalidateRect(&m_rcClose, FALSE);
    CWnd::OnLButtonDown(nFlags, point);
}

void CVelEditPanel::OnLButtonUp(UINT nFlags, CPoint point)
{
    const BOOL wasDown = m_bButtonDown;
    m_bButtonDown = FALSE;
    // The press must have begun in this window and the pointer not have left since, as
    // OnMouseLeave drops m_bButtonDown.
    if (wasDown && (m_rcTab.PtInRect(point) || (m_bExpanded && m_rcClose.PtInRect(point)))) Toggle();
    CWnd::OnLButtonUp(nFlags, point);
}

BOOL CVelEditPanel::OnEraseBkgnd(CDC*) { return TRUE; }

// An area taller than the picture gives all its extra rows to the band. With m_nBand at 58, a
// picture of 328 rows and an area of 400, the band is 130 high, from 135 to 265: the part DrawBack
// stretches between its 135-row edges. A shorter area keeps the 58, centred.
CRect CVelEditPanel::Band(const CRect& rc, CVelImage* pic) const
{
    int band = m_nBand;
    if (pic && rc.Height() > pic->GetHeight()) band += rc.Height() - pic->GetHeight();
    const int top = rc.top + (rc.Height() - band) / 2;
    return CRect(rc.left, top, rc.right, top + band);
}

// The picture in three bands (the middle one keeps its 58 rows) and three
// columns, when the area is shorter than the picture.
void CVelEditPanel::DrawBack(HDC hdc, CVelImage* pic, CRect dest, int col)
{
    if (!pic || !pic->IsValid()) return;
    const int W = pic->GetWidth(), H = pic->GetHeight();
    if (dest.Height() >= H) {
        pic->Draw9grid(hdc, dest, CRect(col, 135, col, 135));
        return;
    }
    const int edge = (dest.Height() - m_nBand) / 2;
    const int mid = (H - m_nBand) / 2;
    // The fields are target start, target size, source start and source size. For a picture of 328
    // rows, a band of 58 and an area of 200, edge is 71 and mid 135: source rows 0 to 71, 135 to
    // 193 and 257 to 328 are drawn at their own height, and those between are left out.
    const long rows[3][4] = {{dest.top, edge, 0, edge},
                            {dest.top + edge, dest.Height() - 2 * edge, mid, m_nBand},
                            {dest.bottom - edge, edge, H - edge, edge}};
    const long cols[3][4] = {{dest.left, col, 0, col},
                            {dest.left + col, dest.Width() - 2 * col, col, W - 2 * col},
                            {dest.right - col, col, W - col, col}};
    for (const auto& r : rows)
        for (const auto& c : cols)
            if (r[1] > 0 && c[1] > 0) pic->StretchBlt(hdc, c[0], r[0], c[1], r[1], c[2], r[2], c[3], r[3]);
}

void CVelEditPanel::DrawTabText(CDC* pDC, CRect strip, const CString& text)
{
    const int n = text.GetLength();
    int y = strip.top + (strip.Height() - n * 12) / 2;
    for (int i = 0; i < n; ++i) {
        CRect cell(strip.left, y, strip.right, y + 12);
        pDC->DrawText(text.Mid(i, 1), &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        y += 12;
    }
}

void CVelEditPanel::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    m_bPainted = TRUE;
    // Leaves m_bRegionStale as it is, so the first paint with a real size still makes the shape.
    if (rc.IsRectEmpty()) return;
    CMemDC dc(&paint, rc);
    HDC hdc = dc->GetSafeHdc();
    dc->FillSolidRect(&rc, RGB(255, 255, 255));
    CFont* old = dc->SelectObject(&m_font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(kText);
    if (m_bExpanded) {
        DrawBack(hdc, m_pPanel[2], rc, 30);
        const CRect band = Band(rc, m_pPanel[2]);
        m_rcTab = CRect(rc.left + 1, band.top, rc.left + 22, band.bottom);
        CVelImage* closeNormal = m_pClose[0];
        const int cw = closeNormal ? closeNormal->GetWidth() : 24, ch = closeNormal ? closeNormal->GetHeight() : 24;
        m_rcClose = CRect(rc.right - cw - 4, rc.top + 2, rc.right - 4, rc.top + 2 + ch);
        const bool over = m_rcClose.PtInRect(m_ptMouse) != FALSE;
        CVelImage* close = over && m_bButtonDown ? m_pClose[2] : over ? m_pClose[1] : m_pClose[0];
        if (close && close->IsValid()) close->Draw(hdc, m_rcClose.left, m_rcClose.top, cw, ch);
        DrawTabText(&dc, m_rcTab, m_strTitle + L">");
    } else {
        CVelImage* pic = m_bHover ? m_pPanel[1] : m_pPanel[0];
        CRect column(rc.right - 28, rc.top, rc.right, rc.bottom);
        // Where the area is too low for the plain picture, the column takes the hover picture's
        // height if that fits, else the whole area, and is centred: 300 rows and a hover picture
        // of 250 give a start at 25.
        if (!m_bHover && pic && rc.Height() < pic->GetHeight() && m_pPanel[1]) {
            const int h = m_pPanel[1]->GetHeight() < rc.Height() ? m_pPanel[1]->GetHeight() : rc.Height();
            column.top = rc.top + (rc.Height() - h) / 2;
            column.bottom = column.top + h;
        }
        DrawBack(hdc, pic, column, 10);
        const CRect band = Band(rc, pic);
        m_rcTab = m_bHover ? CRect(rc.right - 25, band.top, rc.right - 3, band.bottom)
                           : CRect(rc.right - 21, band.top, rc.right, band.bottom);
        m_rcClose.SetRectEmpty();
        DrawTabText(&dc, m_rcTab, m_strTitle + L"<");
    }
    dc->SelectObject(old);
    // Comes after the drawing, because SetShape reads the m_rcTab just worked out.
    if (m_bRegionStale) {
        SetShape(rc);
        m_bRegionStale = FALSE;
    }
}

// Region coordinates count from the window's corner; as this popup has no border, that is the
// client corner too. The + 1 makes up for the right and bottom edges, which region calls leave
// out.
void CVelEditPanel::SetShape(const CRect& rc)
{
    CRgn shape, part;
    if (m_bExpanded) {
        shape.CreateRoundRectRgn(rc.left + 20, rc.top, rc.right + 1, rc.bottom + 1, 5, 5);
        part.CreateRoundRectRgn(m_rcTab.left, m_rcTab.top, m_rcTab.right + 1, m_rcTab.bottom + 1, 3, 3);
        shape.CombineRgn(&shape, &part, RGN_OR);
    } else if (m_bHover) {
        shape.CreateRoundRectRgn(rc.right - 25, m_rcTab.top, rc.right + 1, m_rcTab.bottom + 1, 3, 3);
        part.CreateRoundRectRgn(rc.right - 5, rc.top + 12, rc.right + 1, rc.bottom - 10 + 1, 3, 3);
        shape.CombineRgn(&shape, &part, RGN_OR);
        CRgn inner;
        inner.CreateRectRgn(rc.right - 2, rc.top + 12, rc.right, rc.bottom - 10);
        shape.CombineRgn(&shape, &inner, RGN_OR);
    } else {
        shape.CreateRoundRectRgn(rc.right - 21, m_rcTab.top, rc.right + 1, m_rcTab.bottom + 1, 3, 3);
        part.CreateRectRgn(rc.right - 6, m_rcTab.top, rc.right, m_rcTab.bottom);
        shape.CombineRgn(&shape, &part, RGN_OR);
    }
    // The system owns the region from here, hence Detach. FALSE asks for no redraw, as this runs
    // inside a paint.
    SetWindowRgn(static_cast<HRGN>(shape.Detach()), FALSE);
}
