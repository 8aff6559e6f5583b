// What the card lists share: a report list view whose owner-drawn rows are
// cards of one record each, with a hover and a selection background, a check
// box sprite, underlined links that follow the pointer, and a text of their
// own when empty. The lists (customer, employee, product, call log, app
// store) give the card height, fonts, colours, columns, the link zone and the
// card itself, and tell their parent what was clicked.
#pragma once

#include <vector>

#include "AfxGdi.h"
#include "AfxWin.h"
#include "ListCtrl.h"
#include "VelImage.h"

// The settings in which the card lists differ.
struct VelCardLook {
    int cardHeight;
    const wchar_t* titleFace;
    int titleHeight;
    int titleWeight;
    int bodyWeight;
    COLORREF text;
    COLORREF link;
    COLORREF secondLine;
    int linkColumn;         // the column a link click must hit
    int linkTop;            // card-local top of the links
    const wchar_t* emptyText;
    COLORREF emptyFill;
    int emptyTextOffset;    // how far below the top the empty text starts
    COLORREF belowRowsFill; // the area under the last card
    bool checkSprite;       // fetches the check-box sprite
};

class CVelCardListCtrl : public CListCtrl {
public:
    explicit CVelCardListCtrl(const VelCardLook& look);
    ~CVelCardListCtrl() override;

    void PreSubclassWindow() override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);

    // state 0 or 1; row -1 for every record. 0 when refused, else 1.
    int SetCheckbox(int nRow, int nState);
    // The record's check state, -1 out of range.
    int GetCheckbox(int nRow) const;
    int CountCheckedItems() const;
    int GetColumns() const;
    // 0 out of range; column 0 ends where column 1 starts.
    BOOL GetSubItemRect(int nRow, int nColumn, int nArea, CRect& rect) const;
    // The row under the point (-1 for none); sets the hot column.
    virtual int GetItemByPoint(CPoint point);
    // The row's link zone in client co-ordinates.
    CRect GetClickedAddedRect(int nRow) const;
    // A card-local rectangle moved to the row's place.
    void GetScreenPos(int nRow, CRect& rect) const;
    // The colour of a link about to be drawn: hover colour when the pointer
    // is on it (rect card-local).
    void SetLinkTextColor(CDC* pDC, int nRow, CRect rect);

    // Where the pointer and the clicks left the list.
    int GetHotRow() const { return m_nHotRow; }
    int GetHotColumn() const { return m_nHotColumn; }
    int GetSelectedRow() const { return m_nSelectedRow; }
    int GetLinkZoneRow() const { return m_nLinkZoneRow; }
    int GetCheckLook() const { return m_nCheckLook; }
    const VelCardLook& GetLook() const { return m_look; }
    // The text shown while the list is empty in place of the look's (empty:
    // the look's again), for a list that knows why it is empty.
    void SetEmptyText(const CString& text);
    CString GetEmptyText() const { return m_strEmptyText.IsEmpty() ? CString(m_look.emptyText) : m_strEmptyText; }

protected:
    // One link of a record: its id and where painting put it (card-local).
    struct Link {
        int id;
        RECT* rect;
    };

    virtual int RecordCount() const = 0;
    virtual void* RecordAt(int nRow) const = 0;
    virtual int* CheckStateOf(int /*nRow*/) const { return nullptr; }
    virtual RECT* CheckRectOf(int /*nRow*/) const { return nullptr; }
    virtual std::vector<Link> LinksOf(int /*nRow*/) const { return {}; }
    virtual void DrawCard(CDC* pDC, int nRow, CRect card) = 0;
    // Column titles and widths for a client width.
    virtual void ColumnsFor(int cx, std::vector<std::pair<const wchar_t*, int>>& columns) const = 0;
    // The link zone of a card whose top is at y (client co-ordinates).
    virtual CRect LinkZone(int y) const = 0;
    // Messages to the parent; the defaults send nothing.
    virtual void CardClicked(int /*nRow*/) {}
    virtual void CheckToggled(int /*nRow*/) {}
    virtual void LinkClicked(int /*nRow*/, int /*nLink*/) {}
    virtual void CardOpened(int /*nRow*/) {}

    LRESULT Tell(UINT message, WPARAM wParam, void* record) const;
    void PaintBackground(CDC* pDC, int nRow, CRect card);
    // The sprite's frame for the row at (x, vertically centred); stores the box.
    void DrawCheckBox(CDC* pDC, int nRow, int x);
    void DrawRowNumber(CDC* pDC, int nRow);
    // A text of the card: format A is one line, centred vertically, cut with an ellipsis.
    static void DrawOneLine(CDC* pDC, const CString& text, CRect rc, UINT extra = 0);
    // A link text in the link font and the colour the pointer gives it.
    void DrawLink(CDC* pDC, int nRow, const wchar_t* text, CRect rc, RECT* store);
    CRect RowRect(int nRow) const;
    void RepaintRow(int nRow, BOOL bNow = FALSE);
    // The hot column: the column of the row whose rectangle holds the point.
    void FindHotColumn(int nRow, CPoint point);
    void RepaintRect(const CRect& rc);
    void ApplyColumns(bool insert);
    int FirstVisibleRow() const;
    // The row whose rectangle holds the point, -1 for none.
    int RowAt(CPoint point) const;
    // Moves a card-local rectangle to y, keeping its height.
    static CRect MovedTo(const RECT& rc, int y);

    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonDblClk(UINT nFlags, CPoint point) override;
    virtual void OnClick(NMHDR* pNMHDR, LRESULT* pResult);

    const VelCardLook& m_look;
    CString m_strEmptyText;
    CFont m_fontTitle;
    CFont m_fontLink;
    CFont m_fontBody;
    COLORREF m_crText;
    COLORREF m_crLink;
    COLORREF m_crLinkHover = RGB(231, 124, 41);
    COLORREF m_crSecond;
    CVelImage* m_pSelectImage = nullptr;
    CVelImage* m_pCheckImage = nullptr;
    CVelImage* m_pLineImage = nullptr;
    int m_bTracking = 0;
    int m_nHotRow = 0;
    int m_nHotColumn = -1;
    int m_nMouseX = 0;
    int m_nMouseY = 0;
    int m_nLinkZoneRow = 0;
    int m_nCheckLook = 0;
    int m_nSelectedRow = -1;
};

// The records of a card list, owned by it.
template <class T> class CVelCardRecords {
public:
    ~CVelCardRecords() { Clear(); }
    void Clear()
    {
        for (T* p : m_vecItems) delete p;
        m_vecItems.clear();
    }
    int Count() const { return static_cast<int>(m_vecItems.size()); }
    T* At(int row) const { return row >= 0 && row < Count() ? m_vecItems[static_cast<size_t>(row)] : nullptr; }
    // The first record whose key is the text; Count() when none is.
    int IndexOf(const CString& text, CString T::*key) const
    {
        for (int i = 0; i < Count(); ++i)
            if (m_vecItems[static_cast<size_t>(i)]->*key == text) return i;
        return Count();
    }
    // Takes the record out without freeing it.
    T* Take(int row)
    {
        T* p = At(row);
        if (p) m_vecItems.erase(m_vecItems.begin() + row);
        return p;
    }
    std::vector<T*> Checked() const
    {
        std::vector<T*> r;
        for (T* p : m_vecItems)
            if (p->nCheck == 1) r.push_back(p);
        return r;
    }

    std::vector<T*> m_vecItems;
};

// The list-side half of AddVelItem, DeleteItem and ClearAllItem of the lists
// whose records have a key text.
template <class T> BOOL AddKeyedCard(CListCtrl& list, CVelCardRecords<T>& records, T* item, CString T::*key)
{
    if (!item) return FALSE;
    if (records.IndexOf(item->*key, key) < records.Count()) return TRUE;
    records.m_vecItems.push_back(item);
    list.InsertItem(list.GetItemCount(), item->*key);
    return TRUE;
}

template <class T> BOOL DeleteKeyedCard(CListCtrl& list, CVelCardRecords<T>& records, const CString& text, CString T::*key)
{
    const int row = records.IndexOf(text, key);
    delete records.Take(row);
    return list.DeleteItem(row);
}

template <class T> void ClearCards(CListCtrl& list, CVelCardRecords<T>& records)
{
    records.Clear();
    list.DeleteAllItems();
}

// A card list over records of one type, kept by the list.
template <class T> class CVelCardListOf : public CVelCardListCtrl {
public:
    using CVelCardListCtrl::CVelCardListCtrl;
    T* GetRecord(int nRow) const { return m_records.At(nRow); }
    int GetRecordCount() const { return m_records.Count(); }

protected:
    int RecordCount() const override { return m_records.Count(); }
    void* RecordAt(int nRow) const override { return m_records.At(nRow); }
    int* CheckStateOf(int nRow) const override
    {
        if constexpr (requires(T t) { t.nCheck; }) {
            T* p = m_records.At(nRow);
            return p ? &p->nCheck : nullptr;
        }
        return nullptr;
    }
    RECT* CheckRectOf(int nRow) const override
    {
        if constexpr (requires(T t) { t.rcCheck; }) {
            T* p = m_records.At(nRow);
            return p ? &p->rcCheck : nullptr;
        }
        return nullptr;
    }
    // The checked count told with a record.
    void TellChecked(UINT message, int nRow) const
    {
        Tell(message, static_cast<WPARAM>(m_records.Checked().size()), m_records.At(nRow));
    }

    CVelCardRecords<T> m_records;
};
