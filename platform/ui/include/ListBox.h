// CListBox: single and multiple selection lists with item data.
#pragma once

#include "CommCtrl.h"
#include "Wnd.h"

class CListBox : public CWnd {
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    int AddString(LPCTSTR lpszItem);
    int InsertString(int nIndex, LPCTSTR lpszItem);
    // The index is unsigned here: a -1 from a failed search would arrive as 4294967295, so test it
    // first.
    int DeleteString(UINT nIndex);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int nSelect);
    int GetSel(int nIndex) const;
    int SetSel(int nIndex, BOOL bSelect = TRUE);
    int GetSelCount() const;
    // Writes at most nMaxItems indexes into the caller's rgIndex; GetSelCount tells how many to
    // make room for.
    int GetSelItems(int nMaxItems, LPINT rgIndex) const;
    void GetText(int nIndex, CString& rString) const;
    int GetTextLen(int nIndex) const;
    int SetItemData(int nIndex, DWORD_PTR dwItemData);
    DWORD_PTR GetItemData(int nIndex) const;
    // Matches the start of an item, where FindStringExact needs the whole text; the search begins
    // after nStartAfter, so -1 starts at item 0.
    int FindString(int nStartAfter, LPCTSTR lpszItem) const;
    int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const;
    int GetTopIndex() const;
    int SetTopIndex(int nIndex);
    int SetItemHeight(int nIndex, UINT cyItemHeight);
    int GetItemRect(int nIndex, LPRECT lpRect) const;
    // Owner-drawn lists (LBS_OWNERDRAWFIXED/VARIABLE): the items reach these
    // when the parent reflects WM_DRAWITEM/WM_MEASUREITEM, as it does by default.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);

protected:
    // Reflected WM_DRAWITEM and WM_MEASUREITEM come in here, ahead of DrawItem and MeasureItem.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};
