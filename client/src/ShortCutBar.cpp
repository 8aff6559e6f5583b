/*
 * Turns mouse movement over a column of pictures into synchronous messages to the parent window.
 * AddItem allocates the items and the bar owns them until its destructor; the parent receives bare
 * pointers. Painting and hit testing share ItemRect, so hits do not depend on an earlier paint.
 * OnMouseMove sets m_pHover, which OnMouseHover and OnLButtonUp hand to Notify, and leaving the
 * bar clears it.
 */
#include "ShortCutBar.h"

#include "MemDC.h"
#include "PaintDC.h"
#include "ShellWindowClass.h"
#include "VelImage.h"
#include "VelImageMgr.h"

namespace {
const int kMsgShortCut = 5029;

CRect ItemRect(const CRect& client, int k)
{
    // Items are 105 high with a gap of 20: item 0 covers 10 to 115, item 1 covers 135 to 240.
    return CRect(client.left + 2, 10 + 125 * k, client.right, 10 + 125 * k + 105);
}
} // namespace

CShortCutBar::CShortCutBar() = default;

CShortCutBar::~CShortCutBar()
{
    if (IsWindow()) DestroyWindow();
    for (SHORTCUTITEM* p : m_items) delete p;
}

BOOL CShortCutBar::Create(CWnd* pParent, const RECT& rc, UINT nID)
{
    return CWnd::Create(ShellWindowClass(L"ShortCutBar"), L"", WS_CHILD | WS_VISIBLE, rc, pParent, nID);
}

void CShortCutBar::AddItem(CString strName, int nKind, CString strNormal, CString strHover, CString strPressed)
{
    // Allocated singly, so m_pHover and m_pPressed stay valid when the vector grows.
    auto* item = new SHORTCUTITEM;
    item->nKind = nKind;
    item->strName = strName;
    item->strNormal = strNormal;
    item->strHover = strHover;
    item->strPressed = strPressed;
    m_items.push_back(item);
    // Without a window there is no client width yet; OnPaint then sets the rectangle.
    if (IsWindow()) {
        CRect rc;
        GetClientRect(&rc);
        item->rcItem = ItemRect(rc, static_cast<int>(m_items.size()) - 1);
        Invalidate(FALSE);
    }
}

BOOL CShortCutBar::OnEraseBkgnd(CDC*) { return TRUE; }

void CShortCutBar::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    const HDC hdc = mem.GetSafeHdc();
    if (CVelImage* bk = CVelImageMgr::GetInstance()->GetImage(L"\\mainframe\\skin\\mainBottom\\shortcut_bk.png"); bk && bk->IsValid())
        bk->Draw9grid(hdc, rc, CRect(5, 5, 5, 5));
    for (size_t k = 0; k < m_items.size(); ++k) {
        SHORTCUTITEM* item = m_items[k];
        item->rcItem = ItemRect(rc, static_cast<int>(k));
        // The pressed picture wins over the hover picture.
        const CString& key = item == m_pPressed ? item->strPressed : (item == m_pHover ? item->strHover : item->strNormal);
        if (CVelImage* img = CVelImageMgr::GetInstance()->GetImage(key); img && img->IsValid())
            img->Draw(hdc, item->rcItem.left, item->rcItem.top, img->GetWidth(), img->GetHeight());
    }
}

SHORTCUTITEM* CShortCutBar::HitItem(CPoint pt)
{
    CRect rc;
    GetClientRect(&rc);
    for (size_t k = 0; k < m_items.size(); ++k)
        if (ItemRect(rc, static_cast<int>(k)).PtInRect(pt)) return m_items[k];
    return nullptr;
}

void CShortCutBar::Notify(SHORTCUTITEM* pItem, LPARAM lParam)
{
    // The receiver must accept a null item: OnMouseLeave sends one with lParam 1.
    if (CWnd* parent = GetParent()) parent->SendMessage(kMsgShortCut, reinterpret_cast<WPARAM>(pItem), lParam);
}

void CShortCutBar::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_bTracking) {
        TRACKMOUSEEVENT t{sizeof(t), TME_LEAVE | TME_HOVER, m_hWnd, 250};
        ::TrackMouseEvent(&t);
        m_bTracking = 1;
    }
    SHORTCUTITEM* hit = HitItem(point);
    // Between items m_pHover keeps its last value until the mouse leaves the bar.
    if (hit) {
        ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        if (hit != m_pHover) {
            m_pHover = hit;
            Invalidate(FALSE);
        }
    } else {
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    }
    CWnd::OnMouseMove(nFlags, point);
}

void CShortCutBar::OnMouseHover(UINT, CPoint)
{
    // A hover request fires once, so the next move has to ask for another 250 ms rest.
    m_bTracking = 0;
    if (m_pHover) Notify(m_pHover, 0);
}

void CShortCutBar::OnMouseLeave()
{
    m_pHover = m_pPressed = nullptr;
    m_bTracking = 0;
    Invalidate(FALSE);
    Notify(nullptr, 1);
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
}

void CShortCutBar::OnLButtonDown(UINT nFlags, CPoint point)
{
    m_pPressed = HitItem(point);
    if (m_pPressed) ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
    Invalidate(FALSE);
    CWnd::OnLButtonDown(nFlags, point);
}

void CShortCutBar::OnLButtonUp(UINT nFlags, CPoint point)
{
    Notify(m_pHover, 0);
    m_pPressed = nullptr;
    Invalidate(FALSE);
    CWnd::OnLButtonUp(nFlags, point);
}

BOOL CShortCutBar::PreTranslateMessage(MSG* pMsg)
{
    // Returning TRUE swallows Escape and Enter before they are dispatched.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN)) return TRUE;
    return CWnd::PreTranslateMessage(pMsg);
}
