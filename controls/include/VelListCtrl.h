// The report list of the list dialogs: per-cell records that make a cell a
// text, link, button, picture or check box, skinned owner drawing, a merged
// header, a totals row under the list, hover and click notifications to the
// parent, sorting by a header click, a cell tool tip and a product-picture
// pop-up.
#pragma once

#include "AfxWin.h"
#include "ListCtrl.h"
#include "ToolTipCtrl.h"

#include <memory>
#include <vector>

class CVelImage;
class CVelHeaderCtrl;
class CVelListSumCtrl;
namespace vel::lists {
class CellStore;
struct PackedRow;
struct PackedCell;
} // namespace vel::lists

// One cell of a row. A row's records are one array, its count kept in front.
struct tagLISTCTRLDATA {
    int nTag = 1;
    CString strText;
    CString strShowText;
    int bLinkSet = 0;
    int nLink = -1;
    unsigned nLinkFormat = 1;
    int nButton = -1;
    int nImage = -1;
    CString strImage;
    COLORREF crText = RGB(60, 60, 60);
    COLORREF crBack = RGB(255, 255, 255);
    int nExtra1 = 0;
    int nExtra2 = 0;
    CString strExtra;
    int nExtra3 = 1;
    int nCheck = -1;
    int bStacked = 0;
    int nStackCount = 0;
    int nStackIndex = -1;
    int nFont = -1;
    CString strFontFace = L"字体";
    int nFontHeight = 12;
    int nFontWeight = 400;
    int nFontItalic = 0;
    int nFontUnderline = 0;
};

// Row record arrays: made with their count in front, freed as an array.
tagLISTCTRLDATA* VelNewListRecords(int count);
int VelListRecordCount(const tagLISTCTRLDATA* records);
void VelFreeListRecords(tagLISTCTRLDATA* records);

// What both report lists share: state, painting, hover and click tracking,
// sorting, header, totals row, tool tip and picture pop-up. The rows live
// where each list keeps them.
class CVelListCtrlBase : public CListCtrl {
public:
    enum {
        MSG_CLICK_ACTIVE = 0x0FEE, MSG_CLICK = 0x0FEF, MSG_DBLCLK = 0x0FF5,
        MSG_PAGE_SHOWN = 0x0BD5, MSG_SUM_SHOW = 0x1BC0,
        TIMER_TIP = 1, MARK_ROWNUMBER = 256, MARK_SORTCOLUMN = 512
    };

    CVelListCtrlBase();
    ~CVelListCtrlBase() override;

    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;

    void SubclassHeaderControl();
    void SetHeaderShow(int show, int height);
    void SetSumShow(int show, int height);
    void HideSumCtrl(int hide);
    void SetSumFont(CFont* pFont);
    void SetSumText(int col, CString text, COLORREF colour, int lastCol, int format);
    void ClearSumList();
    BOOL SetColumnWidth(int col, int width);
    // The font plain cells are drawn in (inside a cell's 2-pixel margins).
    CFont& CellFont() { return m_fontNormal; }
    void SetItemHeight(unsigned height);
    void SetItemMulitle(int multi) { m_bMultiLine = multi; }
    void SetLineGrid(int grid) { m_bGrid = grid; }
    void SetBkColor(COLORREF colour) { m_crListBack = colour; }
    int SetShowVBAR(int show)
    {
        m_bShowBar = show;
        return 1;
    }
    void SetSortEnable(int enable) { m_bSort = enable; }
    void SetShowProdPic(int col, int enable);

    int GetCheckbox(int row, int col);
    int SetCheckbox(int row, int col, int state);
    int SetItemColor(int row, COLORREF backColour, COLORREF textColour);
    void SetColSpan(int row, int first, int last);
    void UpdateSubItem(int row, int col);
    BOOL GetSubItemRect(int row, int col, int area, CRect& rect);
    BOOL SetItemState(int row, UINT state, UINT mask);
    int GetCurSel();
    int GetRealWidth();

    // The row last clicked and the row and column under the pointer.
    int GetClickedRow() const { return m_nClickRow; }
    int GetHoverRow() const { return m_nHoverRow; }
    int GetHoverCol() const { return m_nHoverCol; }
    CWnd* GetSumWnd() const;
    // The text of the totals-row cell that starts at the column (empty when none does).
    CString GetSumText(int col) const;
    bool IsSumShown() const { return m_bSumShow != 0 && GetSumWnd() != nullptr; }
    // A line shown across an empty list (why it is empty) until its rows are next cleared.
    void SetEmptyNote(const CString& note);
    const CString& GetEmptyNote() const { return m_emptyNote; }

protected:
    // The rows as each list keeps them.
    virtual int RowCount() const = 0;
    virtual tagLISTCTRLDATA* RowRecords(int row) const = 0;
    virtual CString CellText(int row, int col) const = 0;
    virtual bool UsesCellFonts() const { return true; }
    virtual bool RepaintsLinkOnClick() const { return true; }
    // Orders the rows by the sort column (direction 1 ascending).
    virtual void SortRows(int col, int direction) = 0;
    virtual void SendClick(int row, int col, bool activeCell);
    virtual void SendDblClick(int row, int col);
    virtual void FreeAllRows() = 0;
    // A cell's check state (-1 none, or no such cell) and its change, without
    // asking for the row's records where a list keeps them apart.
    virtual int CheckState(int row, int col);
    virtual bool SetCheckState(int row, int col, int state);
    // A column span kept apart from the row's records until they are made;
    // false when the list has the records set it.
    virtual bool KeepColSpan(int, int, int) { return false; }
    // The record of a cell, null when the row has none for that column.
    tagLISTCTRLDATA* Cell(int row, int col) const;
    bool InRange(int row, int col) const;
    int ColumnCount() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDestroy() override;

    void OnClick(NMHDR* pNMHDR, LRESULT* pResult);
    void OnDblClick(NMHDR* pNMHDR, LRESULT* pResult);
    void OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult);
    LRESULT OnPageShown(WPARAM wParam, LPARAM lParam);

    void DoPaint(CDC* pDC, CRect rect, int row);
    void DrawTextW(int row, int col, CDC* pDC, CRect rect, tagLISTCTRLDATA* data, COLORREF text, COLORREF back);
    void DrawWrapped(CDC* pDC, const CString& str, CRect box, UINT align);
    static bool IsFigureText(const CString& str);
    void DrawLinkItemText(int row, int col, CDC* pDC, CRect rect, tagLISTCTRLDATA* data, COLORREF text, COLORREF back);
    void DrawBtnItem(int row, int col, CDC* pDC, CRect rect, tagLISTCTRLDATA* data);
    void DrawImageItem(int row, int col, CDC* pDC, CRect rect, tagLISTCTRLDATA* data);
    void DrawCheckBoxItem(int row, int col, CDC* pDC, CRect rect, tagLISTCTRLDATA* data);
    void OnNcPaint();

    void PlaceSumCtrl();
    void ShowPicture(int row);
    void HidePicture();
    void SortOnHeaderClick(int col);
    void ResetHover();
    int RowAt(CPoint point);
    int ColumnAt(int row, CPoint point);
    CString HeaderText(int col) const;
    bool HeaderItem(int col, int* format, int* image) const;
    void RepaintRow(int row);
    // The header's items, read once while the rows paint: every cell of
    // every row asks for its column's caption and format.
    struct PaintColumn {
        CString text;
        int format = 0;
        int image = 0;
        bool read = false;
    };
    mutable std::vector<PaintColumn> m_paintColumns;
    int m_nPainting = 0;
    const PaintColumn* PaintingColumn(int col) const;

    // Colours, fonts and flags.
    int m_bShowBar = 1;
    CFont m_fontLink;
    CFont m_fontNormal;
    COLORREF m_crBtnText = RGB(60, 60, 60);
    COLORREF m_crLink = RGB(98, 98, 98);
    COLORREF m_crLinkHover = RGB(231, 124, 41);
    COLORREF m_crDefBack = RGB(252, 252, 252);
    COLORREF m_crDefText = RGB(60, 60, 60);
    COLORREF m_crListBack = RGB(252, 252, 252);
    COLORREF m_crSelect = RGB(225, 235, 255);
    COLORREF m_crGrid = RGB(202, 207, 213);
    unsigned m_nItemHeight = 0;
    int m_bLinkHover = 0;
    int m_nBtnState = 0;
    int m_nCheckState = 0;
    int m_bMultiLine = 1;
    int m_bHeaderShow = 0;
    int m_bHeaderSubclassed = 0;
    int m_bSumShow = 0;
    CString m_emptyNote;
    int m_nSumHeight = 24;
    int m_bGrid = 1;
    int m_bTracking = 0;
    int m_nClickRow = -1;
    int m_nHoverRow = -1;
    int m_nHoverCol = -1;
    CPoint m_ptLast{0, 0};
    int m_bSort = 1;
    int m_nPicCol = -1;
    int m_bPic = 0;

    std::unique_ptr<CVelHeaderCtrl> m_header;
    std::unique_ptr<CVelListSumCtrl> m_sum;
    CToolTipCtrl m_tip;
    std::unique_ptr<CWnd> m_picDlg;

    CVelImage* m_pItemOver = nullptr;
    CVelImage* m_pPointLine = nullptr;
    CVelImage* m_pAdded = nullptr;
    CVelImage* m_pCheckBox = nullptr;
    CVelImage* m_pBarUp = nullptr;
    CVelImage* m_pBar = nullptr;
    CVelImage* m_pBarDown = nullptr;
};

// The first-generation list: rows are the list view's items, whose data
// points to their records; the list view's texts are shown and sorted. The
// cells are kept compact and their records made when asked for: the item
// data read through the list view (GetItemData) is the row's records.
class CVelListCtrl : public CVelListCtrlBase {
public:
    CVelListCtrl();
    ~CVelListCtrl() override;

    int InsertItem(int row, const wchar_t* text);
    int InsertItem(int row, const wchar_t* text, COLORREF textColour, COLORREF backColour);
    int SetItemText(int row, int col, const wchar_t* text);
    int SetItemText(int row, int col, const wchar_t* text, COLORREF textColour, COLORREF backColour);
    int SetLinkItemText(int row, int col, const wchar_t* text, unsigned format);
    int SetLinkItemText(int row, int col, const wchar_t* text, unsigned format, COLORREF textColour, COLORREF backColour);
    int SetItemButton(int row, int col, const wchar_t* text, const wchar_t* picture);
    int SetItemButton(int row, int col, const wchar_t* text);
    int SetItemImage(int row, int col, const wchar_t* text, const wchar_t* picture);
    int SetItemCheckBox(int row, int col, const wchar_t* text);
    int SetItemFont(int row, int col, CString face, int height, int weight, int italic, int underline);
    BOOL DeleteItem(int row);
    BOOL DeleteAllItems();
    // A cell's text as GetItemText gives it (but never cut to its buffer),
    // read from the list's own cells without a message to the list view: a
    // cashier reads every cell of its bill at each checkout.
    CString GetCellText(int row, int col) const { return CellText(row, col); }

protected:
    int RowCount() const override;
    tagLISTCTRLDATA* RowRecords(int row) const override;
    CString CellText(int row, int col) const override;
    void SortRows(int col, int direction) override;
    void FreeAllRows() override;
    int CheckState(int row, int col) override;
    bool SetCheckState(int row, int col, int state) override;
    bool KeepColSpan(int row, int first, int last) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);

private:
    // The row's compact cells (the list view's item data), null for none.
    vel::lists::PackedRow* Packed(int row) const;
    // The row of a cell operation: null for a row or column out of range or a
    // column the row has no cell for.
    vel::lists::PackedRow* Target(int row, int col) const;
    // A sub-item's cell holding a text, null when the list view holds it.
    const vel::lists::PackedCell* TextCell(int row, int col) const;
    bool TakeText(int row, int col, const wchar_t* text);
    void PutText(int row, int col, vel::lists::PackedRow* p, const wchar_t* text);
    void CellChanged(int row, const vel::lists::PackedRow* p);
    int Columns() const;
    int SetCellKind(int row, int col, const wchar_t* text, int kind, const wchar_t* picture, bool keepPicture);

    std::unique_ptr<vel::lists::CellStore> m_store;
    mutable int m_nCachedRow = -1;
    mutable vel::lists::PackedRow* m_pCachedRow = nullptr;
    mutable int m_nColumns = -1;
    bool m_bRowsFreed = false;
};
