// What the purchase list pages share: the row colours, cell writers, filter
// reading, the painted bands above a list and its totals.
#pragma once

#include "AfxWin.h"
#include "VelDateTime.h"
#include "VelListCtrlData.h"
#include "VelSelectWnd.h"

namespace vel::purlist {

inline constexpr COLORREF kListBack = RGB(252, 252, 252);
inline constexpr COLORREF kListText = RGB(60, 60, 60);
inline constexpr COLORREF kListRed = RGB(255, 0, 0);
inline constexpr const wchar_t* kNoRight = L"您没有权限，请联系管理员！";

// A cell of the row being built; a red text stands on white.
void SetListCell(CVelListCtrlData& row, int col, const wchar_t* text, COLORREF color = kListText);
void SetListLink(CVelListCtrlData& row, int col, const wchar_t* text, unsigned style);
CString WindowText(const CVelSelectWnd& w);
// The picker's day as year-month-day.
CString PickerDate(const CVelDateTime& d);
// "%.02lf" and a unit.
CString Money(double v, const wchar_t* unit);
// Whether the focus lies in the window or one of its children.
bool HasFocusIn(const CWnd& w, HWND focus);
// "%s %s %s 出错" with the source, the operation and the line, to the log.
void LogFailure(const wchar_t* source, const wchar_t* operation, int line);
// The tool bar band, the strip behind the tool bar and the band above the list.
void PaintListBands(CDC& dc, const CRect& client);
// A label and its value after x, on the line of the caption; the x after them.
int DrawTotal(CDC& dc, int x, const CRect& caption, const wchar_t* label, const CString& value, COLORREF color);

// The wait cursor while a list fills or a bill goes.
class ListWaitCursor {
public:
    ListWaitCursor() : m_old(::SetCursor(::LoadCursor(nullptr, IDC_WAIT))) {}
    ~ListWaitCursor() { ::SetCursor(m_old ? m_old : ::LoadCursor(nullptr, IDC_ARROW)); }
    ListWaitCursor(const ListWaitCursor&) = delete;
    ListWaitCursor& operator=(const ListWaitCursor&) = delete;

private:
    HCURSOR m_old;
};

} // namespace vel::purlist
