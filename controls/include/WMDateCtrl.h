// Appointment calendar: one week (seven day cells in two columns) or six
// weeks, each day with a header and its timed items. Clicks reach the owner
// as WM_NOTIFY with a WMDATECTRL_NOTIFY record: NM_CLICK on an item,
// NM_DBLCLK in a cell (or any notice after a click on the overflow box),
// NM_RCLICK when the right button is released over a cell.
#pragma once

#include <memory>
#include <vector>

#include "AfxWin.h"
#include "ImageList.h"
#include "WVCellData.h"

struct WMDATECTRL_NOTIFY {
    NMHDR hdr;
    CWVCellData* pCell;
    CWVCellDataItem* pItem;
    int x;
    int y;
    int bOverflowClick;
    long nItemID;
};

class CWMDateCtrl : public CWnd {
public:
    enum { VIEW_WEEK = 1025, VIEW_MONTH = 1026, CELL_COUNT = 42 };

    CWMDateCtrl();
    ~CWMDateCtrl() override;

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void SetCurrentDate(const COleDateTime& date, int bMilitary, int view);
    COleDateTime GetCurrentDate() const { return m_current; }
    int GetDay() const;
    int GetMonth() const;
    int GetYear() const;
    void SetView(int view, int bRedraw);
    int GetView() const { return m_nView == 1 ? VIEW_MONTH : VIEW_WEEK; }
    long InsertItem(const COleDateTime& start, const COleDateTime& end, const CString& text, int image = -1);
    int DeleteItem(long id);
    void DeleteAllItems();
    void SetItemData(long id, DWORD data);
    DWORD GetItemData(long id) const;
    void SetItemColor(long id, COLORREF cr);
    void SetBkColor(COLORREF cr);
    void SetFont(const CString& name, int size);
    void SetImageList(CImageList* list) { m_pImageList = list; }
    void SetMilitaryTime(int bOn) { m_bMilitary = bOn; }
    int IsMilitaryTime() const { return m_bMilitary; }
    void GetDateRange(COleDateTime* first, COleDateTime* last) const;
    void RedrawControl();

    CWVCellData* GetCell(int index) const { return m_cells[static_cast<size_t>(index)].get(); }
    CWVCellData* GetSelectedCell() const { return m_pSelected; }
    // The cell showing the date, or null.
    CWVCellData* FindCell(const COleDateTime& date) const;

    void PreSubclassWindow() override;

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonDblClk(UINT nFlags, CPoint point) override;
    void OnRButtonDown(UINT nFlags, CPoint point) override;
    void OnRButtonUp(UINT nFlags, CPoint point) override;
    void OnDestroy() override;

private:
    void Layout();
    CWVCellData* CellAt(CPoint pt) const;
    void Notify(int code, CWVCellData* cell, CPoint pt);
    void PaintWeek(CDC* dc, int h);
    void PaintMonth(CDC* dc, int h);
    void PaintHeader(CDC* dc, CWVCellData* cell, const CRect& header, const CString& text, bool month);

    CImageList* m_pImageList = nullptr;
    COleDateTime m_monthStart;
    int m_nView = 0;
    int m_bMilitary = 0;
    CString m_strFont{L"TAHOMA"};
    int m_nFontSize = 85;
    long m_nCounter = 0;
    CWVCellData* m_pSelected = nullptr;
    std::vector<std::unique_ptr<CWVCellData>> m_cells;
    COleDateTime m_current;
    COLORREF m_crBack = RGB(255, 255, 213);
    COLORREF m_crOther = RGB(255, 244, 188);
    COLORREF m_crHeaderLine = RGB(187, 85, 3);
};
