// One timed item of a day cell of the week and month calendar view.
#pragma once

#include "AfxWin.h"
#include "ImageList.h"

// Holds one appointment row: its times, text, colours, alarm and the rectangle of its row. The
// owner fills it through the setters, which only store their values and neither check them nor
// repaint. DrawItem then paints the item and records the row, so the rectangle from GetRectArea is
// empty until a first painting or SetRectArea, and after a layout change it stays the old one
// until the next.
class CWVCellDataItem {
public:
    CWVCellDataItem() = default;
    virtual ~CWVCellDataItem() = default;

    void SetItemID(long id) { m_nID = id; }
    long GetItemID() const { return m_nID; }
    void SetStartTime(const COleDateTime& t) { m_start = t; }
    COleDateTime GetStartTime() const { return m_start; }
    void SetEndTime(const COleDateTime& t) { m_end = t; }
    COleDateTime GetEndTime() const { return m_end; }
    void SetItemText(const CString& text) { m_strText = text; }
    CString GetItemText() const { return m_strText; }
    // Sets flag and time together. SetAlarmTime changes the time alone, so IsAlarmSet keeps its
    // former answer after it.
    void SetItemAlarm(int bAlarm, const COleDateTime& t)
    {
        m_bAlarm = bAlarm;
        m_alarm = t;
    }
    void SetAlarmTime(const COleDateTime& t) { m_alarm = t; }
    COleDateTime GetAlarmTime() const { return m_alarm; }
    int IsAlarmSet() const { return m_bAlarm; }
    void SetItemColor(COLORREF cr) { m_crText = cr; }
    COLORREF GetItemColor() const { return m_crText; }
    void SetItemFont(int size, const CString& name)
    {
        m_nFontSize = size;
        m_strFont = name;
    }
    void SetRectArea(const CRect& rc) { m_rc = rc; }
    CRect GetRectArea() const { return m_rc; }
    void SetHightlight(int bOn) { m_bHighlight = bOn; }
    int IsHighlighted() const { return m_bHighlight; }
    void SetMilitaryTime(int bOn) { m_bMilitary = bOn; }
    void SetBkColor(COLORREF cr) { m_crBack = cr; }
    COLORREF GetBkColor() const { return m_crBack; }
    void SetItemData(DWORD data) { m_dwData = data; }
    DWORD GetItemData() const { return m_dwData; }
    // The list is borrowed: the item's destructor does not delete it, so its owner must keep it
    // alive while the item can still paint.
    void SetImageList(CImageList* list) { m_pImageList = list; }
    void SetItemImage(int index) { m_nImage = index; }

    // The text of the row: start (and in the week view end) time, then the text.
    CString GetRowText(int bMonthView) const;
    // Paints the item into its row and remembers the row.
    void DrawItem(CDC* pDC, CRect* pRect, int bMonthView);

private:
    int m_nImage = -1;
    CImageList* m_pImageList = nullptr;
    DWORD m_dwData = 0;
    COLORREF m_crBack = RGB(255, 255, 213);
    int m_bMilitary = 0;
    // Stays -1 until SetItemID gives the item its id.
    long m_nID = -1;
    COleDateTime m_start;
    COleDateTime m_end;
    COLORREF m_crText = 0;
    int m_bAlarm = 0;
    COleDateTime m_alarm;
    int m_bHighlight = 0;
    CRect m_rc{0, 0, 0, 0};
    CString m_strText{L"Unknown Item"};
    CString m_strFont{L"TAHOMA"};
    int m_nFontSize = 85;
};
