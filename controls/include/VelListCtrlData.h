// Builds one row of CVelListCtrlNew before the row is bound to the list
// (SetAllItems), which then owns it. The row keeps compact cells; its
// records are made only where a caller asks for them (GetData() read as a
// tagLISTCTRLDATA*).
#pragma once

#include "VelListCtrl.h"
#include "VelListRow.h"

class CVelListCtrlData {
public:
    explicit CVelListCtrlData(int columns);
    CVelListCtrlData(const CVelListCtrlData& other) = default;
    CVelListCtrlData& operator=(const CVelListCtrlData& other) = default;
    virtual ~CVelListCtrlData();

    // The row (null before InsertItem); copies of the builder share it.
    CVelListRow GetData() const { return CVelListRow(m_pRow); }
    int InsertItem(int row, const wchar_t* text, COLORREF textColour, COLORREF backColour);
    int SetItemText(int row, int col, const wchar_t* text, COLORREF textColour, COLORREF backColour);
    int SetItemButton(int row, int col, const wchar_t* text, const wchar_t* picture);
    int SetItemButton(int row, int col, const wchar_t* text);
    int SetItemImage(int row, int col, const wchar_t* text, const wchar_t* picture);
    int SetItemCheckBox(int row, int col, const wchar_t* text);
    // A tick box cell's state (1 ticked, 0 not), e.g. a row made again.
    int SetCheck(int row, int col, int state);
    int SetLinkItemText(int row, int col, const wchar_t* text, unsigned format);
    int SetLinkItemText(int row, int col, const wchar_t* text, unsigned format, COLORREF textColour, COLORREF backColour);
    void SetColSpan(int row, int first, int last);

private:
    bool Writable(int row, int col) const;
    COLORREF Text(COLORREF colour) const;
    COLORREF Back(COLORREF colour) const;

    COLORREF m_crDefBack = RGB(252, 252, 252);
    COLORREF m_crDefText = RGB(60, 60, 60);
    int m_nColumns;
    vel::lists::ListRow* m_pRow = nullptr;
};
