// One day cell of the week and month calendar view with its timed items.
#pragma once

#include <memory>
#include <vector>

#include "AfxWin.h"
#include "WVCellDataItem.h"

class CWVCellData {
public:
    CWVCellData() = default;
    virtual ~CWVCellData() = default;

    void SetCellRect(const CRect& rc) { m_rcCell = rc; }
    CRect GetCellRect() const { return m_rcCell; }
    void SetCellHdrRect(const CRect& rc) { m_rcHeader = rc; }
    void SetHdrRect(const CRect& rc) { m_rcHeader = rc; }
    CRect GetCellHdrRect() const { return m_rcHeader; }
    CRect GetHdrRect() const { return m_rcHeader; }
    void SetCellDate(const COleDateTime& date) { m_date = date; }
    COleDateTime GetCellDate() const { return m_date; }
    void SetCellID(int id) { m_nID = id; }
    int GetCellID() const { return m_nID; }
    void SetHighlight(int bOn) { m_bHighlight = bOn; }
    int GetHighlight() const { return m_bHighlight; }
    void SetMilitaryTime(int bOn) { m_bMilitary = bOn; }
    // The cell's colour and that of its items.
    void SetBkColor(COLORREF cr);
    COLORREF GetBkColor() const { return m_crBack; }
    void SetImageList(CImageList* list) { m_pImageList = list; }

    // A new item that becomes the selected one; the cell owns it.
    CWVCellDataItem* InsertCellItem(const CString& text, const COleDateTime& start, const COleDateTime& end,
                                    int image);
    int DeleteItem(long id);
    void DeleteAllItems();
    CWVCellDataItem* GetItem(long id) const;
    BOOL SetItemData(long id, DWORD data);
    // The data of an item; false when the cell has no such item.
    BOOL GetItemData(long id, DWORD& data) const;
    BOOL SetItemColor(long id, COLORREF cr);
    CWVCellDataItem* HitItemTest(CPoint pt) const;
    CWVCellDataItem* GetSelectedItem() const { return m_pSelected; }
    void SetSelectedItem(CWVCellDataItem* item) { m_pSelected = item; }
    void ClearItemHighlights();
    size_t GetItemCount() const { return m_items.size(); }

    // Rows of the given height for the items of this day; the overflow box
    // when they do not all fit.
    void DrawItems(CDC* pDC, int bMonthView, int rowHeight);
    BOOL HasOverflow() const { return m_bOverflow; }
    CRect GetDNFRect() const;
    CRect GetDNFRect2() const;
    void SetDNFClicked(int bOn) { m_bDNFLeft = bOn; }
    int GetDNFClick() const { return m_bDNFLeft; }
    void SetDNFClicked2(int bOn) { m_bDNFRight = bOn; }
    int GetDNFClick2() const { return m_bDNFRight; }
    // The overflow box's scroll counter, wrapping within 0..maximum.
    void ScrollUp() { m_nScroll = m_nScroll + 1 > m_nScrollMax ? 0 : m_nScroll + 1; }
    void ScrollDown() { m_nScroll = m_nScroll - 1 < 0 ? m_nScrollMax : m_nScroll - 1; }
    int GetScroll() const { return m_nScroll; }

private:
    CWVCellDataItem* m_pSelected = nullptr;
    std::vector<std::unique_ptr<CWVCellDataItem>> m_items;
    CImageList* m_pImageList = nullptr;
    COLORREF m_crBack = RGB(255, 255, 213);
    int m_bHighlight = 0;
    int m_bMilitary = 0;
    int m_bDNFLeft = 0;
    int m_bDNFRight = 0;
    int m_nID = 0;
    CRect m_rcHeader{0, 0, 0, 0};
    CRect m_rcCell{0, 0, 0, 0};
    CRect m_rcDNF{0, 0, 0, 0};
    BOOL m_bOverflow = FALSE;
    COleDateTime m_date;
    int m_nScroll = 0;
    int m_nScrollMax = 0;
    long m_nNextID = 0;
};
