// CSpinButtonCtrl: up-down controls. A click asks the parent first
// (UDN_DELTAPOS, non-zero refuses), then moves the position, writes it into
// the buddy with UDS_SETBUDDYINT and sends WM_VSCROLL (WM_HSCROLL with
// UDS_HORZ) with SB_THUMBPOSITION. The original's default range is 100 to 0,
// so that the up arrow lowers the number until a range is set.
#pragma once

#include "CommCtrl.h"
#include "Wnd.h"

class CSpinButtonCtrl : public CWnd {
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void SetRange(short nLower, short nUpper);
    void SetRange32(int nLower, int nUpper);
    DWORD GetRange() const;
    void GetRange(int& lower, int& upper) const;
    void GetRange32(int& lower, int& upper) const;
    int SetPos(int nPos);
    int GetPos() const;
    int SetPos32(int nPos);
    int GetPos32(LPBOOL lpbError = nullptr) const;
    CWnd* SetBuddy(CWnd* pWndBuddy);
    CWnd* GetBuddy() const;
    int SetBase(int nBase);
    UINT GetBase() const;
};
