#include "VelListCtrlNew.h"

#include "ListCells.h"
#include "ListCompare.h"
#include "SafeSort.h"

namespace {
constexpr COLORREF kNone = static_cast<COLORREF>(-1);
}

CVelListCtrlNew::CVelListCtrlNew() { MapReflectNotify(LVN_GETDISPINFO, &CVelListCtrlNew::OnGetDispInfo); }

CVelListCtrlNew::~CVelListCtrlNew()
{
    if (m_hWnd) DestroyWindow();
    FreeAllRows();
}

int CVelListCtrlNew::RowCount() const { return static_cast<int>(m_rows.size()); }

tagLISTCTRLDATA* CVelListCtrlNew::RowRecords(int row) const
{
    return row >= 0 && row < RowCount() ? m_rows[static_cast<size_t>(row)] : nullptr;
}

CString CVelListCtrlNew::CellText(int row, int col) const
{
    tagLISTCTRLDATA* cell = Cell(row, col);
    return cell ? cell->strShowText : CString();
}

void CVelListCtrlNew::FreeAllRows()
{
    for (tagLISTCTRLDATA* r : m_rows) VelFreeListRecords(r);
    m_rows.clear();
}

void CVelListCtrlNew::OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* di = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
    *pResult = 0;
    if (!(di->item.mask & LVIF_TEXT) || !di->item.pszText || di->item.cchTextMax <= 0) return;
    const CString text = CellText(di->item.iItem, di->item.iSubItem);
    const int n = std::min(text.GetLength(), di->item.cchTextMax - 1);
    wmemcpy(di->item.pszText, static_cast<LPCTSTR>(text), static_cast<size_t>(n));
    di->item.pszText[n] = 0;
}

void CVelListCtrlNew::SetAllItems(std::vector<tagLISTCTRLDATA*> rows)
{
    m_rows = std::move(rows);
    CListCtrl::SetItemCount(static_cast<int>(m_rows.size()));
    Invalidate();
}

int CVelListCtrlNew::GetItemCount() const { return RowCount(); }

int CVelListCtrlNew::InsertItem(int row, const wchar_t* text) { return InsertItem(row, text, m_crDefText, m_crDefBack); }

int CVelListCtrlNew::InsertItem(int row, const wchar_t*, COLORREF textColour, COLORREF backColour)
{
    if (row < 0) return -1;
    tagLISTCTRLDATA* records = VelNewListRecords(ColumnCount());
    if (!records) return -1;
    if (VelListRecordCount(records) > 0) {
        records[0].crText = textColour;
        records[0].crBack = backColour;
    }
    m_rows.push_back(records);
    return 0;
}

tagLISTCTRLDATA* CVelListCtrlNew::Writable(int row, int col) const
{
    if (row < 0 || row >= RowCount() || col < 0 || col >= ColumnCount()) return nullptr;
    return Cell(row, col);
}

int CVelListCtrlNew::SetItemText(int row, int col, const wchar_t* text) { return SetItemText(row, col, text, kNone, kNone); }

int CVelListCtrlNew::SetItemText(int row, int col, const wchar_t* text, COLORREF textColour, COLORREF backColour)
{
    tagLISTCTRLDATA* cell = Writable(row, col);
    if (!cell) return 0;
    cell->strShowText = text ? text : L"";
    cell->strText = cell->strShowText;
    cell->crText = textColour == kNone ? m_crDefText : textColour;
    cell->crBack = backColour == kNone ? m_crDefBack : backColour;
    return 1;
}

int CVelListCtrlNew::SetItemButton(int row, int col, const wchar_t* text, const wchar_t* picture)
{
    if (tagLISTCTRLDATA* cell = Writable(row, col))
        vel::lists::SetKind(cell, vel::lists::KIND_BUTTON, text, picture, m_crDefText, m_crDefBack);
    return 0;
}

int CVelListCtrlNew::SetItemButton(int row, int col, const wchar_t* text) { return SetItemButton(row, col, text, nullptr); }

int CVelListCtrlNew::SetItemImage(int row, int col, const wchar_t* text, const wchar_t* picture)
{
    if (tagLISTCTRLDATA* cell = Writable(row, col))
        vel::lists::SetKind(cell, vel::lists::KIND_IMAGE, text, picture ? picture : L"", m_crDefText, m_crDefBack);
    return 0;
}

int CVelListCtrlNew::SetItemCheckBox(int row, int col, const wchar_t* text)
{
    if (tagLISTCTRLDATA* cell = Writable(row, col))
        vel::lists::SetKind(cell, vel::lists::KIND_CHECK, text, nullptr, m_crDefText, m_crDefBack);
    return 0;
}

int CVelListCtrlNew::SetLinkItemText(int row, int col, const wchar_t* text, unsigned format)
{
    return SetLinkItemText(row, col, text, format, kNone, kNone);
}

int CVelListCtrlNew::SetLinkItemText(int row, int col, const wchar_t* text, unsigned format, COLORREF textColour,
                                     COLORREF backColour)
{
    tagLISTCTRLDATA* cell = Writable(row, col);
    if (!cell) return 0;
    vel::lists::SetLink(cell, text, format, textColour == kNone ? m_crDefText : textColour,
                        backColour == kNone ? m_crDefBack : backColour);
    return 1;
}

BOOL CVelListCtrlNew::DeleteItem(int row)
{
    if (row < 0 || row >= RowCount()) return FALSE;
    VelFreeListRecords(m_rows[static_cast<size_t>(row)]);
    m_rows.erase(m_rows.begin() + row);
    CListCtrl::SetItemCount(RowCount());
    return TRUE;
}

BOOL CVelListCtrlNew::DeleteAllItems()
{
    ResetHover();
    FreeAllRows();
    return CListCtrl::DeleteAllItems();
}

void CVelListCtrlNew::SendClick(int row, int col, bool activeCell)
{
    CWnd* parent = GetParent();
    if (!parent) return;
    if (m_bGridMulti) {
        parent->SendMessage(activeCell ? MSG_GRID_CLICK_ACTIVE : MSG_GRID_CLICK,
                            (static_cast<WPARAM>(col) << 16) | (static_cast<WPARAM>(row) & 0xFFFF), GetDlgCtrlID());
    } else {
        parent->SendMessage(activeCell ? MSG_CLICK_ACTIVE : MSG_CLICK, row, col);
    }
}

void CVelListCtrlNew::SendDblClick(int row, int col)
{
    CWnd* parent = GetParent();
    if (!parent) return;
    if (m_bGridMulti)
        parent->SendMessage(MSG_GRID_DBLCLK, (static_cast<WPARAM>(col) << 16) | (static_cast<WPARAM>(row) & 0xFFFF), GetDlgCtrlID());
    else parent->SendMessage(MSG_DBLCLK, row, col);
}

void CVelListCtrlNew::SortRows(int col, int direction)
{
    const size_t n = m_rows.size();
    std::vector<std::pair<vel::lists::SortKey, tagLISTCTRLDATA*>> keyed;
    keyed.reserve(n);
    for (size_t r = 0; r < n; ++r) keyed.emplace_back(vel::lists::MakeSortKey(CellText(static_cast<int>(r), col)), m_rows[r]);
    vel::TolerantSort(keyed.begin(), keyed.end(), [direction](const auto& a, const auto& b) {
        const int c = vel::lists::CompareIntegersOrText(a.first, b.first);
        return direction == 1 ? c < 0 : c > 0;
    });
    for (size_t r = 0; r < n; ++r) m_rows[r] = keyed[r].second;
    Invalidate();
}
