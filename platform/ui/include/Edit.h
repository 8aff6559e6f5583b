// CEdit: single- and multi-line edits.
#pragma once

#include "CommCtrl.h"
#include "Wnd.h"

class CEdit : public CWnd {
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
    void GetSel(int& nStartChar, int& nEndChar) const;
    DWORD GetSel() const;
    void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE);
    void SetLimitText(UINT nMax);
    // The cast to UINT turns a negative count into a huge limit: -1 reaches SetLimitText as
    // 4294967295.
    void LimitText(int nChars = 0) { SetLimitText(static_cast<UINT>(nChars)); }
    UINT GetLimitText() const;
    BOOL SetReadOnly(BOOL bReadOnly = TRUE);
    void SetPasswordChar(TCHAR ch);
    int GetLineCount() const;
    BOOL GetModify() const;
    void SetModify(BOOL bModified = TRUE);
    // Acts on the current selection through ReplaceSel with bCanUndo left at FALSE; a caller that
    // wants undo calls ReplaceSel itself.
    void Clear() { ReplaceSel(L""); }
};
