// The first-generation report list: rows are the list view's items.
#include "VelListCtrl.h"

#include "ListCompare.h"
#include "SafeSort.h"

#include <cwchar>



CVelListCtrl::~CVelListCtrl()
{
    if (m_hWnd) DestroyWindow();
}

int CVelListCtrl::RowCount() const { return GetItemCount(); }

tagLISTCTRLDATA* CVelListCtrl::RowRecords(int row) const
{
    return reinterpret_cast<tagLISTCTRLDATA*>(GetItemData(row));
}

CString CVelListCtrl::CellText(int row, int col) const { return GetItemText(row, col); }

void CVelListCtrl::FreeAllRows()
{
    const int n = GetItemCount();
    for (int r = 0; r < n; ++r) {
        VelFreeListRecords(RowRecords(r));
        SetItemData(r, 0);
    }
}

int CVelListCtrl::InsertItem(int row, const wchar_t* text)
{
    return InsertItem(row, text, m_crDefText, m_crDefBack);
}

int CVelListCtrl::InsertItem(int row, const wchar_t* text, COLORREF textColour, COLORREF backColour)
{
    if (row < 0) return -1;
    const int at = CListCtrl::InsertItem(row, text);
    if (at < 0) return at;
    tagLISTCTRLDATA* records = VelNewListRecords(ColumnCount());
    if (!records) return -1;
    if (VelListRecordCount(records) > 0) {
        records[0].crText = textColour;
        records[0].crBack = backColour;
    }
    SetItemData(at, reinterpret_cast<DWORD_PTR>(records));
    return at;
}

int CVelListCtrl::SetItemText(int row, int col, const wchar_t* text)
{
    return SetItemText(row, col, text, static_cast<COLORREF>(-1), static_cast<COLORREF>(-1));
}

// The cell's record for a cell operation: null for a row or column out of
// range or a column the row has no record for. Filling a list asks this for
// every cell, so it reads the item's data once instead of counting rows first.
tagLISTCTRLDATA* CVelListCtrl::Target(int row, int col) const
{
    if (row < 0 || col < 0) return nullptr;
    tagLISTCTRLDATA* records = RowRecords(row);
    if (!records || col >= VelListRecordCount(records) || col >= ColumnCount()) return nullptr;
    return records + col;
}

int CVelListCtrl::SetItemText(int row, int col, const wchar_t* text, COLORREF textColour, COLORREF backColour)
{
    tagLISTCTRLDATA* cell = Target(row, col);
    if (!cell) return 0;
    int r = 1;
    if (text) {
        r = CListCtrl::SetItemText(row, col, text);
        cell->strText = text;
    }
    cell->crText = textColour == static_cast<COLORREF>(-1) ? m_crDefText : textColour;
    cell->crBack = backColour == static_cast<COLORREF>(-1) ? m_crDefBack : backColour;
    return r;
}

int CVelListCtrl::SetLinkItemText(int row, int col, const wchar_t* text, unsigned format)
{
    return SetLinkItemText(row, col, text, format, static_cast<COLORREF>(-1), static_cast<COLORREF>(-1));
}

int CVelListCtrl::SetLinkItemText(int row, int col, const wchar_t* text, unsigned format, COLORREF textColour,
                                  COLORREF backColour)
{
    const int r = SetItemText(row, col, text, textColour, backColour);
    tagLISTCTRLDATA* cell = Target(row, col);
    if (!cell) return r;
    cell->nLink = 0;
    cell->nLinkFormat = format;
    cell->bLinkSet = 1;
    UpdateSubItem(row, col);
    return r;
}

int CVelListCtrl::SetCellKind(int row, int col, const wchar_t* text, int kind, const wchar_t* picture, bool keepPicture)
{
    tagLISTCTRLDATA* cell = Target(row, col);
    if (!cell) return 0;
    int r = 0;
    if (text) {
        r = CListCtrl::SetItemText(row, col, text);
        cell->strText = text;
    }
    cell->crText = m_crDefText;
    cell->crBack = m_crDefBack;
    switch (kind) {
    case 0: cell->nButton = 0; break;
    case 1: cell->nImage = 0; break;
    case 2: cell->nCheck = 0; break;
    }
    if (!keepPicture) cell->strImage = picture ? picture : L"";
    return r;
}

int CVelListCtrl::SetItemButton(int row, int col, const wchar_t* text, const wchar_t* picture)
{
    return SetCellKind(row, col, text, 0, picture, false);
}

int CVelListCtrl::SetItemButton(int row, int col, const wchar_t* text) { return SetCellKind(row, col, text, 0, nullptr, true); }

int CVelListCtrl::SetItemImage(int row, int col, const wchar_t* text, const wchar_t* picture)
{
    return SetCellKind(row, col, text, 1, picture, false);
}

int CVelListCtrl::SetItemCheckBox(int row, int col, const wchar_t* text) { return SetCellKind(row, col, text, 2, nullptr, true); }

int CVelListCtrl::SetItemFont(int row, int col, CString face, int height, int weight, int italic, int underline)
{
    tagLISTCTRLDATA* cell = InRange(row, col) ? Cell(row, col) : nullptr;
    if (!cell) return 0;
    cell->nFont = 1;
    cell->strFontFace = face;
    cell->nFontHeight = height;
    cell->nFontWeight = weight;
    cell->nFontItalic = italic;
    cell->nFontUnderline = underline;
    UpdateSubItem(row, col);
    return 1;
}

BOOL CVelListCtrl::DeleteItem(int row)
{
    if (row < 0 || row >= GetItemCount()) return FALSE;
    VelFreeListRecords(RowRecords(row));
    SetItemData(row, 0);
    return CListCtrl::DeleteItem(row);
}

BOOL CVelListCtrl::DeleteAllItems()
{
    ResetHover();
    FreeAllRows();
    return CListCtrl::DeleteAllItems();
}

void CVelListCtrl::SortRows(int col, int direction)
{
    // Each row's text is read once; the list view's sort then compares them by index.
    const int n = GetItemCount();
    std::vector<vel::lists::SortKey> keys(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) keys[static_cast<size_t>(r)] = vel::lists::MakeSortKey(GetItemText(r, col));
    std::vector<int> order(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r) order[static_cast<size_t>(r)] = r;
    vel::TolerantSort(order.begin(), order.end(), [&](int a, int b) {
        const int c = vel::lists::CompareNumbersOrText(keys[static_cast<size_t>(a)], keys[static_cast<size_t>(b)]);
        return direction == 1 ? c < 0 : c > 0;
    });
    std::vector<int> rank(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) rank[static_cast<size_t>(order[static_cast<size_t>(i)])] = i;
    SortItemsEx([](LPARAM a, LPARAM b, LPARAM p) {
        const auto& rk = *reinterpret_cast<const std::vector<int>*>(p);
        return rk[static_cast<size_t>(a)] - rk[static_cast<size_t>(b)];
    }, reinterpret_cast<DWORD_PTR>(&rank));
}
