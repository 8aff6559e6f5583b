/*
 * Draws and runs two child windows: a paged grid of items, shown as buttons or as cards, and a
 * touch key pad that types into the focused edit. In the grid, CountCells turns the window size
 * into columns and rows, and Layout gives rectangles to the items of the current page and empties
 * the others. Painting and hit testing both rely on those rectangles. A press on an item goes to
 * the parent as a message, while the side strips turn pages on release. The pad remembers the
 * pressed key and sends its text on release.
 */
#include "VelItemWnd.h"

#include "BackgroundCopy.h"
#include "CommCtrl.h"
#include "MemDC.h"
#include "SkinWindowClass.h"
#include "SuperLog.h"
#include "VelImage.h"
#include "VelImageMgr.h"

#include <algorithm>
#include <cwchar>

namespace {
constexpr UINT_PTR kTipTimer = 1;
const CRect kVelItemWndNine(5, 5, 5, 5);

CVelImage* Image(const wchar_t* key) { return CVelImageMgr::GetInstance()->GetImage(key); }

void Draw9(CVelImage* img, CDC& dc, const CRect& rc)
{
    // A picture that failed to load is left out and the text is still drawn.
    if (img && img->IsValid()) img->Draw9grid(dc.GetSafeHdc(), rc, kVelItemWndNine);
}
} // namespace

// ---------------------------------------------------------------- item grid

CVelItemWnd::CVelItemWnd() : m_back(std::make_unique<vel::skin::BackgroundCopy>())
{
    m_fontText.CreateFont(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          DEFAULT_QUALITY, FF_SWISS, L"宋体");
    m_fontCard.CreateFont(12, 0, 0, 0, FW_MEDIUM, FALSE, FALSE, 0, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          DEFAULT_QUALITY, FF_SWISS, L"宋体");
    // The resting face here is btn_on.png and the hover face btn_normal.png, the reverse of the
    // key pad further down.
    m_pNormal = Image(L"\\images\\toolbar\\btn_on.png");
    m_pHoverImg = Image(L"\\images\\toolbar\\btn_normal.png");
    m_pSelected = Image(L"\\images\\toolbar\\btn_press.png");
    m_pCheck = Image(L"\\images\\main\\touchscpos\\enable.png");
    m_pDisable = Image(L"\\images\\main\\touchscpos\\disable.png");
    const wchar_t* arrows[6] = {L"left_normal", L"left_on", L"left_down", L"right_normal", L"right_on", L"right_down"};
    // Three states for the left arrow, then three for the right; PaintButtons computes its index
    // from this order.
    for (int i = 0; i < 6; ++i)
        m_pArrow[i] = Image((CString(L"\\images\\main\\touchscpos\\") + arrows[i] + L".png").GetString());
    // Create names this window class, so it has to be registered first.
    vel::skin::RegisterSkinClass(L"CVelItemWnd");
}

CVelItemWnd::~CVelItemWnd()
{
    // The window goes before the items, because messages sent while it is destroyed can still
    // reach handlers that walk m_items.
    if (::IsWindow(m_hWnd)) DestroyWindow();
    for (tagITEMWND* p : m_items) delete p;
}

BOOL CVelItemWnd::Create(CWnd* pParent, UINT nID)
{
    return CWnd::Create(L"CVelItemWnd", L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                        CRect(0, 0, 0, 0), pParent, nID);
}

// Each item gets its own heap copy, so its address survives growth of the vector; m_pHover,
// m_pPressed and the parent's message depend on that. The item gets its place here but no repaint
// is requested, so call Refresh after adding.
int CVelItemWnd::AddItem(const tagITEMWND& item)
{
    m_items.push_back(new tagITEMWND(item));
    Layout();
    return 1;
}

void CVelItemWnd::SetAllItems(const std::vector<tagITEMWND>& items)
{
    ClearAllItems();
    for (const tagITEMWND& item : items) m_items.push_back(new tagITEMWND(item));
    // ClearAllItems leaves the page position alone, so it is reset before Refresh lays out the new
    // items.
    m_nFirst = 0;
    Refresh();
}

void CVelItemWnd::ClearAllItems()
{
    // These point into the items deleted below, so they are cleared first. Pointers the parent
    // kept from kPressMessage end here as well.
    m_pHover = m_pPressed = nullptr;
    if (m_tip) {
        m_tip->DestroyWindow();
        m_tip.reset();
    }
    for (tagITEMWND* p : m_items) delete p;
    m_items.clear();
    Refresh();
}

void CVelItemWnd::SetMultiSel(int bMulti) { m_bMultiSel = bMulti != 0; }

// Only the flag changes. The column count allows for the strips once CountCells next runs, so set
// this before the window is sized.
void CVelItemWnd::ShowPNBtn(int bShow) { m_bShowPN = bShow != 0; }

void CVelItemWnd::SetShowMode(int nMode)
{
    m_nShowMode = nMode;
    CountCells();
    Refresh();
}

void CVelItemWnd::SetItemSize(CSize size)
{
    m_nItemWidth = size.cx;
    m_nItemHeight = size.cy;
    CountCells();
    Refresh();
}

// A null path keeps the current picture for that state.
void CVelItemWnd::SetItemImage(LPCTSTR pszNormal, LPCTSTR pszHover, LPCTSTR pszSelected)
{
    if (pszNormal) m_pNormal = Image(pszNormal);
    if (pszHover) m_pHoverImg = Image(pszHover);
    if (pszSelected) m_pSelected = Image(pszSelected);
    Refresh();
}

// A page of no buttons (a grid smaller than one button) does not page.
void CVelItemWnd::SetFirst()
{
    m_nFirst = 0;
    Refresh();
}

void CVelItemWnd::SetPItem()
{
    // From item 5 with a page of 12 this stops at 0 instead of going to -7.
    m_nFirst = std::max(0, m_nFirst - GetPageSize());
    Refresh();
}

void CVelItemWnd::SetNItem()
{
    const int page = GetPageSize();
    // With 30 items and a page of 12 the start goes 0, 12, 24 and stays there, since 36 is past
    // the end.
    if (page > 0 && m_nFirst + page < static_cast<int>(m_items.size())) m_nFirst += page;
    Refresh();
}

void CVelItemWnd::SetLast()
{
    const int count = static_cast<int>(m_items.size());
    const int page = GetPageSize();
    if (count == 0 || page <= 0) {
        m_nFirst = 0;
    } else {
        // Gives the same start as paging forward would: 30 items in pages of 12 start at 24, and
        // exactly 24 items start at 12, not on an empty page.
        const int rest = count % page;
        m_nFirst = rest ? count - rest : count - page;
    }
    Refresh();
}

void CVelItemWnd::Refresh()
{
    Layout();
    if (::IsWindow(m_hWnd)) Invalidate(FALSE);
}

// The gaps added to the item size must match the steps in Layout. A window 360 wide with both
// strips leaves 320, and buttons 90 wide need 100 each, so 3 columns fit. Before the window exists
// the counts stay as they are.
void CVelItemWnd::CountCells()
{
    if (!::IsWindow(m_hWnd)) return;
    CRect rc;
    GetClientRect(&rc);
    const int width = rc.Width() - (m_bShowPN ? 40 : 0);
    if (m_nShowMode == 1) {
        m_nCols = std::max(0, width / (m_nItemWidth + 10));
        m_nRows = std::max(0, rc.Height() / (m_nItemHeight + 10));
    } else {
        m_nCols = std::max(0, width / (m_nItemWidth + 24));
        m_nRows = std::max(0, rc.Height() / (m_nItemHeight + 4));
    }
}

void CVelItemWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    CountCells();
    Layout();
}

// With the strips hidden this is an empty rectangle, which contains no point, so callers can hit
// test without looking at m_bShowPN.
CRect CVelItemWnd::LeftStrip() const
{
    CRect rc;
    GetClientRect(&rc);
    return m_bShowPN ? CRect(0, 0, 20, rc.bottom) : CRect(0, 0, 0, 0);
}

CRect CVelItemWnd::RightStrip() const
{
    CRect rc;
    GetClientRect(&rc);
    return m_bShowPN ? CRect(rc.right - 20, 0, rc.right, rc.bottom) : CRect(0, 0, 0, 0);
}

void CVelItemWnd::Layout()
{
    // An empty rectangle marks an item that is not on the current page; painting and hit testing
    // skip it.
    for (tagITEMWND* p : m_items) p->rcItem.SetRectEmpty();
    if (!::IsWindow(m_hWnd)) return;
    CRect rc;
    GetClientRect(&rc);
    const int page = GetPageSize();
    if (page <= 0) return;
    const bool text = m_nShowMode == 1;
    const int shift = m_bShowPN ? 20 : 0;
    const int width = rc.Width() - (m_bShowPN ? 40 : 0);
    const int stepX = m_nItemWidth + (text ? 10 : 24);
    const int stepY = m_nItemHeight + (text ? 10 : 4);
    // Left-over space is shared between both sides. For the 360-wide window with 3 columns of 100,
    // x0 is (320 - 300) / 2 + 20 = 30, so the first button starts at 35.
    const int x0 = (width - m_nCols * stepX) / 2 + shift;
    const int y0 = (rc.Height() - m_nRows * stepY) / 2;
    int x = x0, y = y0, inRow = 0;
    const int last = std::min(static_cast<int>(m_items.size()), m_nFirst + page);
    for (int i = m_nFirst; i < last; ++i) {
        // Each item is set in by half the gap, which puts equal space on both sides of it.
        const CPoint at = text ? CPoint(x + 5, y + 5) : CPoint(x + 12, y + 2);
        m_items[i]->rcItem = CRect(at, CSize(m_nItemWidth, m_nItemHeight));
        x += stepX;
        if (++inRow == m_nCols) {
            inRow = 0;
            x = x0;
            y += stepY;
        }
    }
}

BOOL CVelItemWnd::OnEraseBkgnd(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    // What is taken here is put under the items by OnPaint.
    m_back->Take(pDC, rc);
    return TRUE;
}

void CVelItemWnd::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC dc(&paint, rc);
    dc.FillSolidRect(rc, RGB(255, 255, 255));
    m_back->Put(&dc, 0, 0, rc.Width(), rc.Height());
    // Placed again at paint time, so the rectangles fit the current size and page even if a setter
    // changed something without a refresh.
    Layout();
    dc.SetBkMode(TRANSPARENT);
    if (m_nShowMode == 1)
        PaintButtons(dc, rc);
    else
        PaintCards(dc, rc);
}

void CVelItemWnd::PaintButtons(CDC& dc, const CRect& rc)
{
    if (m_bShowPN) {
        const bool left = LeftStrip().PtInRect(m_ptMouse), right = RightStrip().PtInRect(m_ptMouse);
        const CRect strips[2] = {LeftStrip(), RightStrip()};
        const bool over[2] = {left, right};
        for (int s = 0; s < 2; ++s) {
            // Hovering over the right strip with the button down gives 1 * 3 + 2 = 5, the
            // right_down picture.
            CVelImage* img = m_pArrow[s * 3 + (over[s] ? (m_bDown ? 2 : 1) : 0)];
            if (img && img->IsValid())
                img->Draw(dc.GetSafeHdc(), strips[s].left, (rc.Height() - 52) / 2, img->GetWidth(), 52);
        }
    }
    CFont* old = dc.SelectObject(&m_fontText);
    dc.SetTextColor(m_crText);
    for (tagITEMWND* p : m_items) {
        if (p->rcItem.IsRectEmpty()) continue;
        // With single selection the last pressed item stays selected after the button is released;
        // with multiple selection each item carries its own flag.
        const bool selected = m_bMultiSel ? p->bSelected : p == m_pPressed;
        if (selected) {
            Draw9(m_pSelected, dc, p->rcItem);
            if (m_pCheck->IsValid())
                m_pCheck->Draw(dc.GetSafeHdc(), p->rcItem.right - 20, p->rcItem.top - 5, m_pCheck->GetWidth(),
                               m_pCheck->GetHeight());
        } else {
            Draw9(p == m_pHover ? m_pHoverImg : m_pNormal, dc, p->rcItem);
        }
        CRect r = p->rcItem;
        dc.DrawText(p->strName, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    dc.SelectObject(old);
}

void CVelItemWnd::PaintCards(CDC& dc, const CRect& rc)
{
    // An exception while drawing cards is logged and goes no further; the remaining cards are
    // missing from that paint.
    try {
        CRect inside = rc;
        inside.DeflateRect(1, 1);
        dc.FillSolidRect(inside, RGB(249, 250, 255));
        CFont* old = dc.SelectObject(&m_fontCard);
        dc.SetTextColor(m_crText);
        CPen pen(PS_SOLID, 1, RGB(191, 196, 218));
        CPen* oldPen = dc.SelectObject(&pen);
        for (tagITEMWND* p : m_items) {
            const CRect& r = p->rcItem;
            if (r.IsRectEmpty()) continue;
            // A negative nState gives a grey card that also ignores clicks. Zero keeps the normal
            // colours and still reacts, but gets the disable mark below, as negative values do.
            const COLORREF fill =
                p->nState < 0 ? RGB(168, 168, 168) : (p == m_pPressed ? RGB(219, 230, 247) : RGB(237, 241, 250));
            dc.FillSolidRect(r, fill);
            dc.MoveTo(r.left, r.top);
            dc.LineTo(r.right - 1, r.top);
            dc.LineTo(r.right - 1, r.bottom - 1);
            dc.LineTo(r.left, r.bottom - 1);
            dc.LineTo(r.left, r.top);
            if (!p->strPicture.IsEmpty()) {
                // Looked up on each paint, but the file is read only the first time because the
                // manager caches it.
                CVelImage* pic = CVelImageMgr::GetInstance()->GetImage(p->strPicture);
                if (pic && pic->IsValid()) pic->Draw(dc.GetSafeHdc(), CRect(r.left + 2, r.top + 2, r.right - 2, r.top + 82));
            }
            if (p->nState < 1 && m_pDisable->IsValid())
                m_pDisable->Draw(dc.GetSafeHdc(), r.right - 20, r.top - 3, m_pDisable->GetWidth(),
                                 m_pDisable->GetHeight());
            // The rows are fixed offsets from the top: picture 2 to 82, name 85 to 97, captions
            // 100 to 112. An item height under 112 lets the captions run out of the card.
            CRect name(r.left + 2, r.top + 85, r.right - 2, r.top + 97);
            dc.DrawText(p->strName, &name, DT_LEFT | DT_WORDBREAK | DT_END_ELLIPSIS);
            const int mid = r.left + r.Width() / 2;
            CRect left(r.left + 2, r.top + 100, mid + 2, r.top + 112);
            dc.DrawText(p->strLeftCaption, &left, DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS);
            CRect right(mid + 2, r.top + 100, r.right - 2, r.top + 112);
            dc.DrawText(p->strRightCaption, &right, DT_RIGHT | DT_SINGLELINE | DT_END_ELLIPSIS);
        }
        dc.SelectObject(oldPen);
        dc.SelectObject(old);
    } catch (...) {
        CSuperLog::WriteLog(L"void CVelItemWnd::DoPaintMode(CDC* pDC,CRect rcClient)", CSuperLog::enLogInfoError, true);
    }
}

tagITEMWND* CVelItemWnd::HitItem(CPoint pt) const
{
    for (tagITEMWND* p : m_items)
        if (!p->rcItem.IsRectEmpty() && p->rcItem.PtInRect(pt)) return p;
    return nullptr;
}

void CVelItemWnd::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_bTracking) {
        // Windows sends one leave message per request, so tracking is asked for again on the first
        // move after each leave.
        TRACKMOUSEEVENT t{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        m_bTracking = ::TrackMouseEvent(&t) != FALSE;
    }
    // Taken before m_ptMouse changes, because leaving a strip must also repaint its arrow in the
    // resting state.
    const bool wasOnStrip = LeftStrip().PtInRect(m_ptMouse) || RightStrip().PtInRect(m_ptMouse);
    m_ptMouse = point;
    m_bDown = false;
    tagITEMWND* hover = HitItem(point);
    if (hover != m_pHover) {
        m_pHover = hover;
        m_bTipPending = true;
        // Setting the same timer again restarts it, so a quick sweep across several items builds a
        // tip only for the one where the mouse settles.
        SetTimer(kTipTimer, 10);
        Invalidate(FALSE);
    } else if (wasOnStrip || LeftStrip().PtInRect(point) || RightStrip().PtInRect(point)) {
        Invalidate(FALSE);
    }
    if (!m_bTipPending) ShowTip();
    CWnd::OnMouseMove(nFlags, point);
}

void CVelItemWnd::OnMouseLeave()
{
    m_bTracking = false;
    m_pHover = nullptr;
    // This point lies outside the strips and the items, so nothing is painted as hovered.
    m_ptMouse = CPoint(-1, -1);
    m_bDown = false;
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    Invalidate(FALSE);
}

BOOL CVelItemWnd::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (nHitTest == HTCLIENT && m_pHover) {
        ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        return TRUE;
    }
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CVelItemWnd::OnLButtonDown(UINT nFlags, CPoint point)
{
    CWnd::OnLButtonDown(nFlags, point);
    if (LeftStrip().PtInRect(point) || RightStrip().PtInRect(point)) {
        // A strip only shows as pressed here; OnLButtonUp turns the page.
        m_bDown = true;
        Invalidate(FALSE);
        return;
    }
    // ClearAllItems resets the hover, so items replaced under a resting mouse are looked up again
    // at the click.
    if (!m_pHover) m_pHover = HitItem(point);
    tagITEMWND* item = m_pHover;
    if (!item || item->nState < 0) return;
    m_pPressed = item;
    if (m_bMultiSel) item->bSelected = !item->bSelected;
    m_bDown = true;
    Invalidate(FALSE);
    // The parent gets the grid's own item, not a copy, and handles it before this call returns. It
    // may replace the items in its handler, which deletes this one, so nothing after this call may
    // use the pointer.
    if (CWnd* parent = GetParent())
        parent->SendMessage(kPressMessage, reinterpret_cast<WPARAM>(item), GetDlgCtrlID());
}

void CVelItemWnd::OnLButtonUp(UINT nFlags, CPoint point)
{
    CWnd::OnLButtonUp(nFlags, point);
    if (LeftStrip().PtInRect(point))
        SetPItem();
    else if (RightStrip().PtInRect(point))
        SetNItem();
}

void CVelItemWnd::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kTipTimer) return CWnd::OnTimer(nIDEvent);
    // The timer serves as a single delay, started anew by each change of hover.
    KillTimer(kTipTimer);
    m_bTipPending = false;
    // The next button shows its own text.
    if (m_tip) {
        m_tip->DestroyWindow();
        m_tip.reset();
    }
    ShowTip();
}

void CVelItemWnd::ShowTip()
{
    // An existing tip is left alone; OnTimer removes the old one before asking for the next.
    if (!m_pHover || m_pHover->strTip.IsEmpty() || m_tip) return;
    m_tip = std::make_unique<CToolTipCtrl>();
    if (!m_tip->Create(this)) {
        m_tip.reset();
        return;
    }
    m_tip->AddTool(this, m_pHover->strTip);
    m_tip->Activate(TRUE);
}

BOOL CVelItemWnd::PreTranslateMessage(MSG* pMsg)
{
    // The tip learns of mouse movement only through the messages relayed here.
    if (m_tip && ::IsWindow(m_tip->m_hWnd)) m_tip->RelayEvent(pMsg);
    return CWnd::PreTranslateMessage(pMsg);
}

// ---------------------------------------------------------------- key pad

CVelVKeyWordCtrl::CVelVKeyWordCtrl()
{
    m_font.CreateFont(16, 0, 0, 0, FW_MEDIUM, FALSE, FALSE, 0, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, FF_SWISS, L"宋体");
    m_pBack = Image(L"\\images\\main\\touchscpos\\shortcut_bk.png");
    m_pNormal = Image(L"\\images\\toolbar\\btn_normal.png");
    m_pOn = Image(L"\\images\\toolbar\\btn_on.png");
    m_pPress = Image(L"\\images\\toolbar\\btn_press.png");
    const wchar_t* labels[] = {L"7", L"8", L"9", L"10", L"4", L"5", L"6", L"20",
                               L"1", L"2", L"3", L"50", L"0", L"00", L".", L"100"};
    for (const wchar_t* label : labels) {
        tagITEMWND key;
        key.strName = label;
        // Both "." and "00" give 0 here. That is why "00" is tested by its text and why the tens
        // test requires a positive number; otherwise "0" would count as a whole amount.
        const int number = static_cast<int>(std::wcstol(label, nullptr, 10));
        const CString text(label);
        if (text == L"00")
            key.nState = 3;
        else if (number > 0 && number % 10 == 0)
            key.nState = 2;
        else
            key.nState = 1;
        if (key.nState == 1) {
            // The digit keys follow VK_NUMPAD0 in order, so "7" is 96 + 7 and strExtra1 holds
            // "103".
            const int vk = text == L"." ? VK_DECIMAL : VK_NUMPAD0 + number;
            key.strExtra1.Format(L"%d", vk);
        }
        m_keys.push_back(key);
    }
    vel::skin::RegisterSkinClass(L"CVelVKeyWordCtrl");
}

CVelVKeyWordCtrl::~CVelVKeyWordCtrl()
{
    if (::IsWindow(m_hWnd)) DestroyWindow();
}

// Takes effect at the next resize, since only OnSize calls Layout.
void CVelVKeyWordCtrl::SetShowBackAndClear(int bShow) { m_bShowBackAndClear = bShow != 0; }

BOOL CVelVKeyWordCtrl::Create(CWnd* pParent, UINT nID)
{
    return CWnd::Create(L"CVelVKeyWordCtrl", L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), pParent, nID);
}

void CVelVKeyWordCtrl::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    Layout();
}

// Keys are squares sized from the width alone. With a width of 250 and 4 columns, u is 60 and s is
// 55: keys start at 10, 70, 130 and 190. The back button covers 10 to 125, exactly two keys and
// their gap, and the key rows then start at y 70.
void CVelVKeyWordCtrl::Layout()
{
    CRect rc;
    GetClientRect(&rc);
    const int u = (rc.Width() - 10) / m_nCols;
    const int s = u - 5;
    int y = 10;
    if (m_bShowBackAndClear) {
        m_rcBack = CRect(10, 10, 2 * u + 5, u + 5);
        m_rcClear = CRect(2 * u + 10, 10, 4 * u + 5, u + 5);
        y = u + 10;
    } else {
        m_rcBack.SetRectEmpty();
        m_rcClear.SetRectEmpty();
    }
    int x = 10;
    for (tagITEMWND& key : m_keys) {
        // A window too narrow for keys, such as the 0 by 0 one Create makes, gets empty
        // rectangles, which are neither painted nor hit.
        if (s <= 0) {
            key.rcItem.SetRectEmpty();
            continue;
        }
        key.rcItem = CRect(x, y, x + s, y + s);
        x += s + 5;
        // In the same example the limit is 200: after the third key x is 190 and the row goes on,
        // after the fourth it is 250 and a new row starts.
        if (x >= rc.Width() - s + 5) {
            x = 10;
            y += s + 5;
        }
    }
}

int CVelVKeyWordCtrl::HitKey(CPoint pt) const
{
    for (size_t i = 0; i < m_keys.size(); ++i)
        if (!m_keys[i].rcItem.IsRectEmpty() && m_keys[i].rcItem.PtInRect(pt)) return static_cast<int>(i);
    return -1;
}

BOOL CVelVKeyWordCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void CVelVKeyWordCtrl::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC dc(&paint, rc);
    dc.FillSolidRect(rc, RGB(255, 255, 255));
    Draw9(m_pBack, dc, rc);
    CFont* old = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_crText);
    // The face follows the mouse position, so at most the key under the pointer looks hovered or
    // pressed.
    auto face = [&](const CRect& r, const CString& label) {
        CVelImage* img = m_pNormal;
        if (r.PtInRect(m_ptMouse)) img = m_bDown ? m_pPress : m_pOn;
        Draw9(img, dc, r);
        CRect t = r;
        dc.DrawText(label, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    };
    if (m_bShowBackAndClear) {
        face(m_rcBack, L"退格");
        face(m_rcClear, L"清除");
    }
    for (const tagITEMWND& key : m_keys)
        if (!key.rcItem.IsRectEmpty()) face(key.rcItem, key.strName);
    dc.SelectObject(old);
}

void CVelVKeyWordCtrl::OnMouseMove(UINT nFlags, CPoint point)
{
    m_ptMouse = point;
    // Moving ends the pressed look but keeps m_nPressed, so the key still types on release.
    m_bDown = false;
    const int hover = HitKey(point);
    if (hover != m_nHover) {
        m_nHover = hover;
        Invalidate(FALSE);
    }
    CWnd::OnMouseMove(nFlags, point);
}

void CVelVKeyWordCtrl::OnMouseLeave()
{
    m_ptMouse = CPoint(-1, -1);
    m_nHover = -1;
    Invalidate(FALSE);
}

void CVelVKeyWordCtrl::OnLButtonDown(UINT nFlags, CPoint point)
{
    CWnd::OnLButtonDown(nFlags, point);
    m_ptMouse = point;
    if (m_rcBack.PtInRect(point) || m_rcClear.PtInRect(point)) {
        // Back and clear are not in m_keys; OnLButtonUp recognises them by the release point.
        m_nPressed = -1;
        m_bDown = true;
    } else if (const int key = HitKey(point); key >= 0) {
        m_nHover = key;
        m_nPressed = key;
        m_bDown = true;
    } else {
        m_nPressed = -1;
    }
    Invalidate(FALSE);
}

HWND CVelVKeyWordCtrl::FocusedEdit()
{
    HWND focus = ::GetFocus();
    if (!focus) return nullptr;
    wchar_t cls[32] = {};
    ::GetClassName(focus, cls, 32);
    // Only windows whose class is exactly Edit, in any letter case, count as targets; with another
    // control focused the keys do nothing.
    return CString(cls).CompareNoCase(L"Edit") == 0 ? focus : nullptr;
}

// The keys type where the caret is, as the keyboard would: as characters
// the focused edit receives, so an amount edit's own filter applies.
void CVelVKeyWordCtrl::OnLButtonUp(UINT nFlags, CPoint point)
{
    CWnd::OnLButtonUp(nFlags, point);
    HWND edit = FocusedEdit();
    const bool back = m_rcBack.PtInRect(point), clear = m_rcClear.PtInRect(point);
    if (back || clear) {
        m_bDown = false;
        Invalidate(FALSE);
        if (!edit) return;
        // Clearing replaces the text directly, while back goes through WM_CHAR and so deletes at
        // the caret or removes the selection.
        if (clear) {
            ::SetWindowText(edit, L"");
            return;
        }
        ::SendMessage(edit, WM_CHAR, VK_BACK, 0);
        return;
    }
    if (m_nPressed < 0) return;
    // The key is copied and the pressed state reset before anything is sent, because SendMessage
    // runs the edit's handlers, and those of its parent, before returning.
    const tagITEMWND key = m_keys[m_nPressed];
    m_nPressed = -1;
    m_bDown = false;
    Invalidate(FALSE);
    if (!edit) return;
    switch (key.nState) {
    case 1:
        ::SendMessage(edit, WM_CHAR, key.strName[0], 0);
        break;
    // Whole amounts replace the text instead of adding to it: "20" pressed after "7" leaves "20",
    // not "720". The caret then goes to the end, so further digits follow the amount.
    case 2: {
        ::SetWindowText(edit, key.strName);
        const int len = key.strName.GetLength();
        ::SendMessage(edit, EM_SETSEL, len, len);
        ::SendMessage(edit, EM_SCROLLCARET, 0, 0);
        break;
    }
    // Sent as two separate zeros, so the edit can accept or refuse each one.
    case 3:
        ::SendMessage(edit, WM_CHAR, L'0', 0);
        ::SendMessage(edit, WM_CHAR, L'0', 0);
        break;
    }
}
