// The second-generation report list: a virtual list view over rows the
// caller builds beforehand (CVelListCtrlData) and binds at once. Rows keep
// compact cells; a row's records are made when it is painted or asked for.
#pragma once

#include "VelListCtrl.h"
#include "VelListRow.h"

#include <deque>
#include <functional>
#include <unordered_set>
#include <vector>

class CVelListCtrlNew : public CVelListCtrlBase {
public:
    enum { MSG_GRID_CLICK_ACTIVE = 0x0FF7, MSG_GRID_CLICK = 0x0FF8, MSG_GRID_DBLCLK = 0x0FF9 };

    CVelListCtrlNew();
    ~CVelListCtrlNew() override;

    // Rows as the row builder made them (GetData()), without their records.
    void SetAllItems(std::vector<CVelListRow> rows);
    // Record arrays (VelNewListRecords, or a built row's records).
    void SetAllItems(std::vector<tagLISTCTRLDATA*> rows);
    // `count` rows, each made by `make` from its index (a row builder's
    // GetData()) when it is first painted or read, and only the rows made
    // last kept: a list of a million rows holds about a screenful of them.
    // Rows whose cells were changed, and rows inserted, are kept for good.
    // Such a list neither sorts nor deletes single rows.
    void SetRowSource(int count, std::function<CVelListRow(int)> make);
    // A row source's rows made afresh (kept ones too) when next shown, after
    // the data they come from changed; the count, scrolling and selection stay.
    void RemakeRows();
    // The rows' order sorted on their texts as a header click sorts them:
    // the row indexes from the first row shown to the last.
    static std::vector<int> SortOrder(int count, const std::function<CString(int)>& text, int direction);
    int GetItemCount() const;
    int InsertItem(int row, const wchar_t* text);
    int InsertItem(int row, const wchar_t* text, COLORREF textColour, COLORREF backColour);
    int SetItemText(int row, int col, const wchar_t* text);
    int SetItemText(int row, int col, const wchar_t* text, COLORREF textColour, COLORREF backColour);
    int SetItemButton(int row, int col, const wchar_t* text, const wchar_t* picture);
    int SetItemButton(int row, int col, const wchar_t* text);
    int SetItemImage(int row, int col, const wchar_t* text, const wchar_t* picture);
    int SetItemCheckBox(int row, int col, const wchar_t* text);
    int SetLinkItemText(int row, int col, const wchar_t* text, unsigned format);
    int SetLinkItemText(int row, int col, const wchar_t* text, unsigned format, COLORREF textColour, COLORREF backColour);
    int SetItemColor(int row, COLORREF backColour, COLORREF textColour);
    void SetColSpan(int row, int first, int last);
    BOOL DeleteItem(int row);
    BOOL DeleteAllItems();
    void SetGridMulti(int multi) { m_bGridMulti = multi; }

protected:
    int RowCount() const override;
    tagLISTCTRLDATA* RowRecords(int row) const override;
    CString CellText(int row, int col) const override;
    bool UsesCellFonts() const override { return false; }
    bool RepaintsLinkOnClick() const override { return false; }
    void SortRows(int col, int direction) override;
    void SendClick(int row, int col, bool activeCell) override;
    void SendDblClick(int row, int col) override;
    void FreeAllRows() override;
    int CheckState(int row, int col) override;
    bool SetCheckState(int row, int col, int state) override;
    void OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);

private:
    // The row of a cell change, null for a row or column out of range.
    vel::lists::ListRow* Writable(int row, int col) const;
    vel::lists::ListRow* Row(int row) const;
    COLORREF Text(COLORREF colour) const;
    COLORREF Back(COLORREF colour) const;
    // A row that will change: a source's row is then never dropped.
    vel::lists::ListRow* Kept(int row) const;
    void DropSource();
    mutable std::vector<vel::lists::ListRow*> m_rows;
    int m_bGridMulti = 0;
    std::function<CVelListRow(int)> m_source;
    mutable std::deque<int> m_made; // rows the source made, oldest first
    mutable std::unordered_set<int> m_kept;
};
