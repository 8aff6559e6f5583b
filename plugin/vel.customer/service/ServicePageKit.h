// What the service shop's pages and editors share: the page face, the
// fields of a selector pick, dates of a picker, and their tips.
#pragma once

#include "AfxWin.h"
#include "CppSQLite3U.h"
#include "Dialog.h"
#include "SelectRows.h"
#include "VelDateTime.h"
#include "VelListCtrlData.h"
#include "VelSelectWnd.h"
#include "vipcard/CardListCommon.h"

#include <functional>

#include <initializer_list>
#include <vector>

namespace vel::service {

// The fields of a selector pick ("a|b|c" with its marks removed); none for
// a cleared selector. A pick puts the row's third field first, then its
// first, second, fourth and fifth (a card pick: its card id, then the rest).
using vel::select::PickFields;
// A field of a pick, empty when the row has fewer.
CString PickField(const std::vector<CString>& fields, size_t n);
// "%d-%02d-%02d" of the picker's day.
CString PickedDay(CVelDateTime& picker);
// The selector's text, trimmed.
CString SelectorText(CVelSelectWnd& s);
// White face with the band picture stretched over its top.
void PaintBand(CWnd* page, int bandHeight);
// A fading notice over the window.
void Notice(CWnd* wnd, const CString& text);
// A bubble below a control of a dialog, pointing at it.
void TipBelow(CWnd* dlg, CWnd* control, const CString& text);

// Refills a page's list with one row a query row; the filler sets the
// cells of its row (row number n, from 1). A database error leaves the
// list empty (logged).

void FillRows(vel::vipcard::CCardRowList& list, int nCols, const std::function<CppSQLite3Query()>& query,
              const std::function<void(CppSQLite3Query&, CVelListCtrlData&, int n)>& fill);
// A list page's date range: from the first day of this month to today.
void CreateMonthRange(CWnd* page, CVelDateTime& from, UINT fromID, CVelDateTime& to, UINT toID);
// Column widths as shares of the page's width.
void SetShares(vel::vipcard::CCardRowList& list, const double* shares, int count, int cx);

// One control of a dialog template.
struct Control {
    const wchar_t* cls;
    const wchar_t* text;
    UINT id;
    DWORD style; // beside WS_CHILD | WS_VISIBLE
    DWORD exStyle = 0;
};
// A child page (pageChild) or a modal editor's template of those controls.
DialogTemplate MakeTemplate(bool pageChild, const CRect& rect, const wchar_t* caption,
                            std::initializer_list<Control> controls);

} // namespace vel::service
