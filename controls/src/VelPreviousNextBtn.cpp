/*
 * Draws a tall Previous or Next button with a vertical caption, an arrow and the name of the item
 * it leads to, and walks a list of items with a pair of such buttons. The manager owns the items
 * and a position among them; a move hands each button the neighbour on its side. A released button
 * sends MSG_STEP to its parent with its item and direction, and the position changes only when the
 * manager is called. The buttons keep plain pointers to the manager's items, so ClearAll empties
 * them together with the list.
 */
#include "VelPreviousNextBtn.h"

#include "MemDC.h"
#include "VelImage.h"
#include "VelImageMgr.h"

#include <algorithm>

namespace {
CVelImage* VelPreviousNextBtnSkin(const wchar_t* key) { return CVelImageMgr::GetInstance()->GetImage(key); }
} // namespace

CVelPreviousNextBtn::CVelPreviousNextBtn()
{
    // Create picks the picture of the button's direction.
    m_pImage = VelPreviousNextBtnSkin(L"\\images\\customer\\PN_Left.png");
    m_pArrow = VelPreviousNextBtnSkin(L"\\images\\customer\\Arrow.png");
    m_font.CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, FF_SWISS, L"宋体");
}

CVelPreviousNextBtn::~CVelPreviousNextBtn()
{
    if (::IsWindow(m_hWnd)) DestroyWindow();
}

int CVelPreviousNextBtn::Create(const RECT& rect, CString kind, int bPrevious, CWnd* pParent, UINT nID)
{
    m_bPrevious = bPrevious ? 1 : 0;
    m_pImage = VelPreviousNextBtnSkin(m_bPrevious ? L"\\images\\customer\\PN_Left.png" : L"\\images\\customer\\PN_Right.png");
    m_strCaption = (m_bPrevious ? CString(L"上一个") : CString(L"下一个")) + kind;
    return CWnd::Create(nullptr, L"VelPreviousNextBtn", WS_CHILD | WS_VISIBLE, rect, pParent, nID) ? 1 : 0;
}

void CVelPreviousNextBtn::SetCurrentItem(tagBaseData* pItem)
{
    if (pItem == m_pItem) return;
    m_pItem = pItem;
    if (::IsWindow(m_hWnd)) Invalidate(FALSE);
}

BOOL CVelPreviousNextBtn::OnEraseBkgnd(CDC*) { return TRUE; }

void CVelPreviousNextBtn::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC dc(&paint, rc);
    CFont* old = dc.SelectObject(&m_font);
    DoPaint(&dc, rc);
    dc.SelectObject(old);
}

void CVelPreviousNextBtn::DoPaint(CDC* pDC, CRect rc)
{
    HDC hdc = pDC->GetSafeHdc();
    // The picture holds three frames 49 pixels wide: normal at 0, hover at 49, pressed at 98, the
    // last only while the mouse is also over the button.
    const int sx = m_bHover && m_bPressed ? 98 : m_bHover ? 49 : 0;
    m_pImage->StretchBlt(hdc, 0, 0, rc.Width(), rc.Height(), sx, 0, 49, m_pImage->GetHeight());
    pDC->SetTextColor(m_bHover ? RGB(76, 153, 225) : RGB(145, 157, 171));
    pDC->SetBkMode(TRANSPARENT);
    // The column is 16 pixels wide for a 12 pixel font, so the Chinese caption breaks after each
    // character. Its height is measured first to let the text end at 145: a height of 60 starts it
    // at 85.
    CRect column(rc.left + 14, rc.top, rc.left + 30, rc.top + 145);
    CRect calc = column;
    pDC->DrawText(m_strCaption, &calc, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
    CRect text(column.left, rc.top + 145 - calc.Height(), column.right, rc.top + 145);
    pDC->DrawText(m_strCaption, &text, DT_WORDBREAK | DT_CENTER);
    int ax;
    if (m_bPrevious) ax = m_bHover && m_bPressed ? 64 : m_bHover ? 78 : 93;
    else ax = m_bHover && m_bPressed ? 46 : m_bHover ? 32 : 18;
    m_pArrow->StretchBlt(hdc, rc.left + 15, rc.top + 170, 14, 25, ax, 22, 14, 25);
    if (!m_pItem) return;
    int y = rc.top + 210;
    for (int i = 0; i < m_pItem->strName.GetLength(); ++i) {
        const CString ch = m_pItem->strName.Mid(i, 1);
        const CSize size = pDC->GetTextExtent(ch);
        CRect r(rc.left, y, rc.right, y + size.cy);
        pDC->DrawText(ch, &r, DT_CENTER | DT_SINGLELINE);
        y += size.cy;
    }
}

void CVelPreviousNextBtn::OnMouseMove(UINT nFlags, CPoint point)
{
    // Windows ends leave tracking once it has reported, so OnMouseLeave clears the flag and the
    // next move asks again.
    if (!m_bTracking) {
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, HOVER_DEFAULT};
        ::TrackMouseEvent(&tme);
        m_bTracking = 1;
    }
    m_bHover = 1;
    Invalidate(FALSE);
    ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
    CWnd::OnMouseMove(nFlags, point);
}

void CVelPreviousNextBtn::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (m_pItem) {
        m_bPressed = 1;
        Invalidate(FALSE);
    }
    CWnd::OnLButtonDown(nFlags, point);
}

void CVelPreviousNextBtn::OnLButtonUp(UINT nFlags, CPoint point)
{
    // lParam is 0 for previous and 1 for next; wParam is null while the button has no item.
    if (CWnd* parent = GetParent())
        parent->SendMessage(MSG_STEP, reinterpret_cast<WPARAM>(m_pItem), m_bPrevious ? 0 : 1);
    CWnd::OnLButtonUp(nFlags, point);
}

void CVelPreviousNextBtn::OnMouseLeave()
{
    m_bTracking = 0;
    m_bHover = 0;
    m_bPressed = 0;
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    Invalidate(FALSE);
}

CVelPreviousNextBtnMgr::~CVelPreviousNextBtnMgr()
{
    ClearAll();
    if (::IsWindow(m_btnPrevious.m_hWnd)) m_btnPrevious.DestroyWindow();
    if (::IsWindow(m_btnNext.m_hWnd)) m_btnNext.DestroyWindow();
}

void CVelPreviousNextBtnMgr::Init(CString kind, CWnd* pParent, UINT nID)
{
    m_btnPrevious.Create(CRect(0, 0, 10, 10), kind, 1, pParent, nID);
    m_btnNext.Create(CRect(0, 0, 10, 10), kind, 0, pParent, nID + 1);
    SetCurrentItem(L"", 0);
}

// The list is passed by value, but the pointers in it change owner: ClearAll deletes them, so each
// must come from new and the caller must not free it.
int CVelPreviousNextBtnMgr::AddItemList(std::list<tagBaseData*> items)
{
    m_items.splice(m_items.end(), items);
    if (m_items.size() == 1) m_pAnchor = m_items.front();
    return 1;
}

int CVelPreviousNextBtnMgr::AddItem(int nID, CString name)
{
    auto* item = new tagBaseData{nID, L"", name};
    m_items.push_back(item);
    if (m_items.size() == 1) m_pAnchor = item;
    return 1;
}

// The buttons are emptied in the same call that deletes the items. Their SetCurrentItem only
// compares the pointer and invalidates, so no paint reads a deleted item in between.
void CVelPreviousNextBtnMgr::ClearAll()
{
    for (tagBaseData* item : m_items) delete item;
    m_items.clear();
    m_pAnchor = m_pCurrent = nullptr;
    m_btnPrevious.SetCurrentItem(nullptr);
    m_btnNext.SetCurrentItem(nullptr);
}

std::list<tagBaseData*>::iterator CVelPreviousNextBtnMgr::Find(tagBaseData* item)
{
    return std::find(m_items.begin(), m_items.end(), item);
}

// Sets anchor, current item and both buttons for a key. An empty key means the spot before the
// first item, or after the last with bEnd, where there is no current item. A key that is not found
// changes nothing, and of equal keys the first wins.
void CVelPreviousNextBtnMgr::Position(const CString& key, int bEnd, bool byCode)
{
    if (key.IsEmpty() && !m_items.empty()) {
        m_pCurrent = nullptr;
        if (!bEnd) {
            m_pAnchor = m_items.front();
            m_btnPrevious.SetCurrentItem(nullptr);
            m_btnNext.SetCurrentItem(m_items.front());
        } else {
            m_pAnchor = m_items.back();
            m_btnPrevious.SetCurrentItem(m_items.back());
            m_btnNext.SetCurrentItem(nullptr);
        }
        return;
    }
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        if ((byCode ? (*it)->strCode : (*it)->strName) != key) continue;
        m_pAnchor = m_pCurrent = *it;
        m_btnPrevious.SetCurrentItem(it == m_items.begin() ? nullptr : *std::prev(it));
        m_btnNext.SetCurrentItem(std::next(it) == m_items.end() ? nullptr : *std::next(it));
        return;
    }
}

void CVelPreviousNextBtnMgr::SetCurrentItem(CString name, int bEnd) { Position(name, bEnd, false); }
void CVelPreviousNextBtnMgr::SetCurrentItemByCode(CString code, int bEnd) { Position(code, bEnd, true); }

// Moves one step and returns 1 when that runs off an end of the list, else 0. Off the end
// m_pCurrent is null while m_pAnchor keeps the last item, so stepping back returns to it. With A,
// B, C and B current, forward gives C, the next forward returns 1 with the anchor still on C, and
// one step back gives C again.
int CVelPreviousNextBtnMgr::SetNextItem(int bForward)
{
    if (m_items.size() == 1) {
        m_pCurrent = m_pAnchor = m_items.front();
        m_btnPrevious.SetCurrentItem(nullptr);
        m_btnNext.SetCurrentItem(nullptr);
        return 0;
    }
    auto it = Find(m_pAnchor);
    if (it == m_items.end()) return 0;
    if (bForward) {
        if (std::next(it) == m_items.end()) {
            m_pCurrent = nullptr;
            m_btnPrevious.SetCurrentItem(m_pAnchor);
            m_btnNext.SetCurrentItem(nullptr);
            return 1;
        }
        tagBaseData* target = m_pCurrent ? *std::next(it) : m_pAnchor;
        Position(target->strCode, 0, true);
        return 0;
    }
    if (it == m_items.begin()) {
        m_pCurrent = nullptr;
        m_btnNext.SetCurrentItem(m_pAnchor);
        m_btnPrevious.SetCurrentItem(nullptr);
        return 1;
    }
    tagBaseData* target = m_pCurrent ? *std::prev(it) : m_pAnchor;
    Position(target->strCode, 0, true);
    return 0;
}
