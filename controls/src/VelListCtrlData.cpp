/*
 * Builds one row of list cells outside a list: InsertItem makes the row, and the setters then
 * write to its cells. The row number given to a setter does not choose between rows; it is only
 * checked for being negative, and the column picks the cell. A colour of -1 stands for the
 * object's own default colour. Until InsertItem has succeeded there is no row, and the setters
 * write nothing.
 */
#include "VelListCtrlData.h"

#include "ListRowStore.h"

namespace {
constexpr COLORREF kVelListCtrlDataNone = static_cast<COLORREF>(-1);
}

CVelListCtrlData::CVelListCtrlData(int columns) : m_nColumns(columns) {}

// The row belongs to the list it is bound to.
CVelListCtrlData::~CVelListCtrlData() = default;

// The row number is tested for its sign alone, so 0 and 7 reach the same row.
bool CVelListCtrlData::Writable(int row, int col) const { return row >= 0 && m_pRow && col >= 0 && col < m_nColumns; }

COLORREF CVelListCtrlData::Text(COLORREF colour) const { return colour == kVelListCtrlDataNone ? m_crDefText : colour; }

COLORREF CVelListCtrlData::Back(COLORREF colour) const { return colour == kVelListCtrlDataNone ? m_crDefBack : colour; }

// A second call starts another row and leaves the first to whoever took it.
int CVelListCtrlData::InsertItem(int row, const wchar_t*, COLORREF textColour, COLORREF backColour)
{
    if (row < 0) return -1;
    vel::lists::ListRow* made = vel::lists::NewRow(m_nColumns);
    if (!made) return -1;
    // Assigned only after NewRow succeeded, so a failed call answers -1 and leaves the earlier row
    // current.
    m_pRow = made;
    // With no columns there is no cell 0 to carry the colours.
    if (m_nColumns > 0) vel::lists::SetColours(m_pRow, 0, Text(textColour), Back(backColour));
    return 0;
}

int CVelListCtrlData::SetItemText(int row, int col, const wchar_t* text, COLORREF textColour, COLORREF backColour)
{
    if (row < 0 || col < 0 || col >= m_nColumns) return 0;
    if (m_pRow) vel::lists::SetText(m_pRow, col, text, Text(textColour), Back(backColour));
    return 1;
}

int CVelListCtrlData::SetItemButton(int row, int col, const wchar_t* text, const wchar_t* picture)
{
    if (Writable(row, col))
        vel::lists::SetKind(m_pRow, col, vel::lists::KIND_BUTTON, text ? text : L"", picture, m_crDefText, m_crDefBack);
    return 0;
}

int CVelListCtrlData::SetItemButton(int row, int col, const wchar_t* text) { return SetItemButton(row, col, text, nullptr); }

int CVelListCtrlData::SetItemImage(int row, int col, const wchar_t* text, const wchar_t* picture)
{
    // A null picture becomes an empty string here, whereas SetItemButton hands the null on.
    if (Writable(row, col))
        vel::lists::SetKind(m_pRow, col, vel::lists::KIND_IMAGE, text ? text : L"", picture ? picture : L"", m_crDefText,
                            m_crDefBack);
    return 0;
}

int CVelListCtrlData::SetItemCheckBox(int row, int col, const wchar_t* text)
{
    if (Writable(row, col))
        vel::lists::SetKind(m_pRow, col, vel::lists::KIND_CHECK, text ? text : L"", nullptr, m_crDefText, m_crDefBack);
    return 0;
}

int CVelListCtrlData::SetCheck(int row, int col, int state)
{
    return Writable(row, col) && vel::lists::SetCheckState(m_pRow, col, state) ? 1 : 0;
}

int CVelListCtrlData::SetLinkItemText(int row, int col, const wchar_t* text, unsigned format)
{
    return SetLinkItemText(row, col, text, format, m_crDefText, m_crDefBack);
}

int CVelListCtrlData::SetLinkItemText(int row, int col, const wchar_t* text, unsigned format, COLORREF textColour,
                                      COLORREF backColour)
{
    if (row < 0 || col < 0 || col >= m_nColumns) return 0;
    if (m_pRow) vel::lists::SetLink(m_pRow, col, text ? text : L"", format, Text(textColour), Back(backColour));
    return 1;
}

void CVelListCtrlData::SetColSpan(int row, int first, int last)
{
    // Both ends are inclusive: with 4 columns, 1 to 3 is taken, while 1 to 4 or a reversed range
    // is dropped.
    if (row < 0 || !m_pRow || last < first || first < 0 || last >= m_nColumns) return;
    vel::lists::SetSpan(m_pRow, first, last);
}
