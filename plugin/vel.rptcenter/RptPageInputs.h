// Reading and setting the conditions of a report page: picker dates as
// year-month-day texts, a selector's text, a picked row's field.
#pragma once

#include "OleDateTime.h"
#include "RptWaitCursor.h"
#include "Util.h"
#include "VelDateTime.h"
#include "VelSelectWnd.h"

namespace vel::rpt {

inline CString PickerDate(CVelDateTime& picker)
{
    COleDateTime t;
    picker.GetTime(t);
    return CUtil::COleDateTime2CString(t, 0);
}

inline void SetPickerDate(CVelDateTime& picker, const CString& strDate)
{
    COleDateTime t;
    if (t.ParseDateTime(strDate)) picker.SetTime(t);
}

// The first day of this month, as the pages start their period.
inline void StartOfMonth(CVelDateTime& picker)
{
    const CString today = CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime(), 0);
    SetPickerDate(picker, today.Left(8) + L"01");
}

inline CString SelectorText(const CVelSelectWnd& sel)
{
    CString s;
    sel.GetWindowTextW(s);
    return s;
}

// The picked row's second field: the third part of the selector's text
// ("~" dropped); bHas false when the text has no third part.
inline CString PickedField(WPARAM wParam, bool& bHas)
{
    CString text(wParam ? reinterpret_cast<const wchar_t*>(wParam) : L"");
    text.Remove(L'~');
    const int first = text.Find(L'|');
    const int second = first < 0 ? -1 : text.Find(L'|', first + 1);
    bHas = second >= 0;
    if (!bHas) return CString();
    const int third = text.Find(L'|', second + 1);
    return third < 0 ? text.Mid(second + 1) : text.Mid(second + 1, third - second - 1);
}

// The wait cursor while an object lives.
using WaitCursor = CRptWaitCursor;

} // namespace vel::rpt
