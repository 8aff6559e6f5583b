// What the purchase list pages share: the row colours, cell writers, filter
// reading, the painted bands above a list and its totals.
#pragma once

#include "AfxWin.h"
#include "BillListCore.h"
#include "BillListPaint.h"
#include "Dialog.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelListCtrlData.h"
#include "VelSelectWnd.h"

#include <functional>
#include <initializer_list>

namespace vel::purlist {

inline constexpr COLORREF kListBack = RGB(252, 252, 252);
inline constexpr COLORREF kListText = RGB(60, 60, 60);
inline constexpr COLORREF kListRed = RGB(255, 0, 0);
using vel::billlist::kNoRight;

// A cell of the row being built; a red text stands on white.
void SetListCell(CVelListCtrlData& row, int col, const wchar_t* text, COLORREF color = kListText);
void SetListLink(CVelListCtrlData& row, int col, const wchar_t* text, unsigned style);
inline CString WindowText(const CVelSelectWnd& w) { return vel::billlist::SelectorText(w); }
using vel::billlist::PickerDate;
// "%.02lf" and a unit.
CString Money(double v, const wchar_t* unit);
using vel::billlist::HasFocusIn;
// "%s %s %s 出错" with the source, the operation and the line, to the log.
void LogFailure(const wchar_t* source, const wchar_t* operation, int line);
// The purchase lists' band above the list is a shade apart from the sales lists'.
inline void PaintListBands(CDC& dc, const CRect& client)
{
    vel::billlist::PaintListBands(dc, client, {RGB(226, 233, 248), 0});
}
using vel::billlist::DrawTotal;

// The filter row of a list page: supplier and product selectors with their
// labels, the keyword, the two dates with their labels and the search button.
struct FilterRow {
    CWnd* page;
    UINT suppLabel, prodLabel, dateLabel, toLabel;
    CVelSelectWnd* supp;
    CVelSelectWnd* prod;
    CVelEdit* key;
    CVelDateTime* start;
    CVelDateTime* end;
    CWnd* query;
};
// The page's template: the filter row's labels (supplier, product, date,
// "至"), the keyword edit, the search button, and the view check boxes.
struct PageCheck {
    UINT id;
    const wchar_t* text;
};
DialogTemplate ListPageTemplate(UINT prodLabel, UINT keyword, UINT query, std::initializer_list<PageCheck> checks);
// Lays the row out 24 pixels below the top of a page cx wide.
void LayoutFilterRow(const FilterRow& f, int cx);
// The page's keys in its filter row: Esc is swallowed; Enter moves from the
// supplier to afterSupplier, from the product to afterProduct (none: stays),
// from the from-date to the to-date and on to the search button, searches on
// the button and is swallowed elsewhere; an open pick list keeps its Enter.
// -1 for any other message, else the pre-translation's answer.
int FilterRowKey(const FilterRow& f, const MSG* pMsg, CWnd* afterSupplier, CWnd* afterProduct,
                 const std::function<void()>& search);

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
