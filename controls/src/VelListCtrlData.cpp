#include "VelListCtrlData.h"

#include "ListCells.h"

namespace {
constexpr COLORREF kVelListCtrlDataNone = static_cast<COLORREF>(-1);
}

CVelListCtrlData::CVelListCtrlData(int columns) : m_nColumns(columns) {}

// The records belong to the list they are bound to.
CVelListCtrlData::~CVelListCtrlData() = default;

tagLISTCTRLDATA* CVelListCtrlData::CellOf(int row, int col) const
{
    if (row < 0 || !m_pData || col < 0 || col >= m_nColumns) return nullptr;
    return m_pData + col;
}

int CVelListCtrlData::InsertItem(int row, const wchar_t*, COLORREF textColour, COLORREF backColour)
{
    if (row < 0) return -1;
    tagLISTCTRLDATA* records = VelNewListRecords(m_nColumns);
    if (!records) return -1;
    m_pData = records;
    if (m_nColumns > 0) {
        m_pData[0].crText = textColour == kVelListCtrlDataNone ? m_crDefText : textColour;
        m_pData[0].crBack = backColour == kVelListCtrlDataNone ? m_crDefBack : backColour;
    }
    return 0;
}

int CVelListCtrlData::SetItemText(int row, int col, const wchar_t* text, COLORREF textColour, COLORREF backColour)
{
    if (row < 0 || col < 0 || col >= m_nColumns) return 0;
    tagLISTCTRLDATA* cell = CellOf(row, col);
    if (!cell) return 1;
    cell->strShowText = text ? text : L"";
    cell->strText = cell->strShowText;
    cell->crText = textColour == kVelListCtrlDataNone ? m_crDefText : textColour;
    cell->crBack = backColour == kVelListCtrlDataNone ? m_crDefBack : backColour;
    return 1;
}

int CVelListCtrlData::SetItemButton(int row, int col, const wchar_t* text, const wchar_t* picture)
{
    if (tagLISTCTRLDATA* cell = CellOf(row, col))
        vel::lists::SetKind(cell, vel::lists::KIND_BUTTON, text ? text : L"", picture, m_crDefText, m_crDefBack);
    return 0;
}

int CVelListCtrlData::SetItemButton(int row, int col, const wchar_t* text) { return SetItemButton(row, col, text, nullptr); }

int CVelListCtrlData::SetItemImage(int row, int col, const wchar_t* text, const wchar_t* picture)
{
    if (tagLISTCTRLDATA* cell = CellOf(row, col))
        vel::lists::SetKind(cell, vel::lists::KIND_IMAGE, text ? text : L"", picture ? picture : L"", m_crDefText, m_crDefBack);
    return 0;
}

int CVelListCtrlData::SetItemCheckBox(int row, int col, const wchar_t* text)
{
    if (tagLISTCTRLDATA* cell = CellOf(row, col))
        vel::lists::SetKind(cell, vel::lists::KIND_CHECK, text ? text : L"", nullptr, m_crDefText, m_crDefBack);
    return 0;
}

int CVelListCtrlData::SetLinkItemText(int row, int col, const wchar_t* text, unsigned format)
{
    return SetLinkItemText(row, col, text, format, m_crDefText, m_crDefBack);
}

int CVelListCtrlData::SetLinkItemText(int row, int col, const wchar_t* text, unsigned format, COLORREF textColour,
                                      COLORREF backColour)
{
    if (row < 0 || col < 0 || col >= m_nColumns) return 0;
    if (tagLISTCTRLDATA* cell = CellOf(row, col))
        vel::lists::SetLink(cell, text ? text : L"", format, textColour == kVelListCtrlDataNone ? m_crDefText : textColour,
                            backColour == kVelListCtrlDataNone ? m_crDefBack : backColour);
    return 1;
}

void CVelListCtrlData::SetColSpan(int row, int first, int last)
{
    if (row < 0 || !m_pData || last < first || first < 0 || last >= m_nColumns) return;
    for (int c = first; c <= last; ++c) {
        m_pData[c].bStacked = 1;
        m_pData[c].nStackCount = last - first + 1;
        m_pData[c].nStackIndex = c - first;
    }
}
