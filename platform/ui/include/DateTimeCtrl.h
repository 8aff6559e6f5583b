// CDateTimeCtrl: date and time pickers (DTN_DATETIMECHANGE to the parent).
#pragma once

#include "CommCtrl.h"
#include "Wnd.h"

class CDateTimeCtrl : public CWnd {
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    DWORD GetTime(COleDateTime& timeDest) const;
    DWORD GetTime(LPSYSTEMTIME pTimeDest) const;
    DWORD GetTime(CTime& timeDest) const;
    BOOL SetTime(const COleDateTime& timeNew);
    BOOL SetTime(const LPSYSTEMTIME pTimeNew = nullptr);
    BOOL SetTime(const CTime* pTimeNew);
    // Formats as the original: "yyyy-MM-dd", "HH:mm:ss", ...
    BOOL SetFormat(LPCTSTR pstrFormat);
    BOOL SetRange(const COleDateTime* pMinRange, const COleDateTime* pMaxRange);
};
