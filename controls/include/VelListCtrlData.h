// Builds the cell records of one row for CVelListCtrlNew before the row is
// bound to the list (SetAllItems), which then owns them.
#pragma once

#include "VelListCtrl.h"

class CVelListCtrlData {
public:
    explicit CVelListCtrlData(int columns);
    CVelListCtrlData(const CVelListCtrlData& other) = default;
    CVelListCtrlData& operator=(const CVelListCtrlData& other) = default;
    virtual ~CVelListCtrlData();

    tagLISTCTRLDATA* GetData() const { return m_pData; }
    int InsertItem(int row, const wchar_t* text, COLORREF textColour, COLORREF backColour);
    int SetItemText(int row, int col, const wchar_t* text, COLORREF textColour, COLORREF backColour);
    int SetItemButton(int row, int col, const wchar_t* text, const wchar_t* picture);
    int SetItemButton(int row, int col, const wchar_t* text);
    int SetItemImage(int row, int col, const wchar_t* text, const wchar_t* picture);
    int SetItemCheckBox(int row, int col, const wchar_t* text);
    int SetLinkItemText(int row, int col, const wchar_t* text, unsigned format);
    int SetLinkItemText(int row, int col, const wchar_t* text, unsigned format, COLORREF textColour, COLORREF backColour);
    void SetColSpan(int row, int first, int last);

private:
    tagLISTCTRLDATA* CellOf(int row, int col) const;

    COLORREF m_crDefBack = RGB(252, 252, 252);
    COLORREF m_crDefText = RGB(60, 60, 60);
    int m_nColumns;
    tagLISTCTRLDATA* m_pData = nullptr;
};
