/*
 * Holds the items of one calendar cell and paints those that start on the cell's date. The list
 * owns its items in insertion order, so the plain pointers handed out by InsertCellItem, GetItem
 * and HitItemTest last only until the item is deleted. DrawItems gives a rectangle to the items it
 * paints, and HitItemTest searches those rectangles, so a hit reflects the last drawing. A new
 * item takes over the cell's colour, clock format and image list when it is inserted.
 */
#include "WVCellData.h"

#include <algorithm>

namespace {

bool WVCellDataSameDay(const COleDateTime& a, const COleDateTime& b)
{
    return a.GetYear() == b.GetYear() && a.GetMonth() == b.GetMonth() && a.GetDay() == b.GetDay();
}

} // namespace

void CWVCellData::SetBkColor(COLORREF cr)
{
    m_crBack = cr;
    for (auto& item : m_items) item->SetBkColor(cr);
}

CWVCellDataItem* CWVCellData::InsertCellItem(const CString& text, const COleDateTime& start, const COleDateTime& end,
                                             int image)
{
    auto item = std::make_unique<CWVCellDataItem>();
    item->SetItemID(m_nNextID++);
    item->SetItemText(text);
    item->SetStartTime(start);
    item->SetEndTime(end);
    item->SetItemImage(image);
    item->SetMilitaryTime(m_bMilitary);
    item->SetBkColor(m_crBack);
    item->SetImageList(m_pImageList);
    m_pSelected = item.get();
    m_items.push_back(std::move(item));
    return m_pSelected;
}

int CWVCellData::DeleteItem(long id)
{
    auto it = std::find_if(m_items.begin(), m_items.end(), [id](const auto& i) { return i->GetItemID() == id; });
    if (it == m_items.end()) return 0;
    // The selection is a plain pointer into the list, so it is cleared before the erase frees the
    // item it points to.
    if (m_pSelected == it->get()) m_pSelected = nullptr;
    m_items.erase(it);
    return 1;
}

void CWVCellData::DeleteAllItems()
{
    m_pSelected = nullptr;
    m_items.clear();
}

CWVCellDataItem* CWVCellData::GetItem(long id) const
{
    for (const auto& i : m_items)
        if (i->GetItemID() == id) return i.get();
    return nullptr;
}

BOOL CWVCellData::SetItemData(long id, DWORD data)
{
    CWVCellDataItem* item = GetItem(id);
    if (item) item->SetItemData(data);
    return item != nullptr;
}

BOOL CWVCellData::GetItemData(long id, DWORD& data) const
{
    CWVCellDataItem* item = GetItem(id);
    if (item) data = item->GetItemData();
    return item != nullptr;
}

BOOL CWVCellData::SetItemColor(long id, COLORREF cr)
{
    CWVCellDataItem* item = GetItem(id);
    if (item) item->SetItemColor(cr);
    return item != nullptr;
}

CWVCellDataItem* CWVCellData::HitItemTest(CPoint pt) const
{
    for (const auto& i : m_items)
        if (i->GetRectArea().PtInRect(pt)) return i.get();
    return nullptr;
}

void CWVCellData::ClearItemHighlights()
{
    for (auto& i : m_items) i->SetHightlight(0);
}

CRect CWVCellData::GetDNFRect() const
{
    // Without overflow m_rcDNF is empty, so both halves are empty too and contain no point.
    return CRect(m_rcDNF.left, m_rcDNF.top, m_rcDNF.left + m_rcDNF.Width() / 2, m_rcDNF.bottom);
}

CRect CWVCellData::GetDNFRect2() const
{
    return CRect(m_rcDNF.left + m_rcDNF.Width() / 2, m_rcDNF.top, m_rcDNF.right, m_rcDNF.bottom);
}

void CWVCellData::DrawItems(CDC* pDC, int bMonthView, int h)
{
    m_bOverflow = FALSE;
    m_rcDNF.SetRectEmpty();
    // Items of another day, or below the last row that fits, keep this empty rectangle and so
    // cannot be hit at a place from an earlier drawing.
    for (auto& i : m_items) i->SetRectArea(CRect(0, 0, 0, 0));
    int y = m_rcCell.top + h + 3;
    for (auto& item : m_items) {
        if (!WVCellDataSameDay(item->GetStartTime(), m_date)) continue;
        if (!m_rcCell.PtInRect(CPoint(m_rcCell.left + 1, y))) break;
        // Only whole rows are drawn. With a cell from 0 to 50 and h 12, rows start at 15 and 27; a
        // third at 39 would end at 51, so the overflow box appears instead.
        if (y + h > m_rcCell.bottom) {
            m_bOverflow = TRUE;
            break;
        }
        CRect row(m_rcCell.left + 1, y, m_rcCell.right - 1, y + h);
        item->DrawItem(pDC, &row, bMonthView);
        y += h;
    }
    if (!m_bOverflow) return;
    // The overflow box: 20 x 9 at the lower right, an arrow and three dots.
    m_rcDNF = CRect(m_rcCell.right - 21, m_rcCell.bottom - 10, m_rcCell.right - 1, m_rcCell.bottom - 1);
    pDC->FillSolidRect(&m_rcDNF, m_crBack);
    CBrush black(RGB(0, 0, 0));
    pDC->FrameRect(&m_rcDNF, &black);
    const int ax = m_rcDNF.left + 3, ay = m_rcDNF.top + 3;
    for (int k = 0; k < 3; ++k) pDC->FillSolidRect(ax + k, ay + k, 5 - 2 * k, 1, RGB(0, 0, 0));
    for (int k = 0; k < 3; ++k) pDC->FillSolidRect(m_rcDNF.left + 9 + 3 * k, m_rcDNF.top + 4, 2, 2, RGB(0, 0, 0));
}
