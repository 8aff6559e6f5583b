// Small pieces the report pages with a tool bar, check boxes and links
// share: their dialog template, the wait cursor, ticking every row, the
// ticked rows' numbers, the 72-pixel page top, and their plain list.
#pragma once

#include "RptPageItems.h"
#include "RptWaitCursor.h"

#include "AfxWin.h"
#include "Dialog.h"

class CVelListCtrl;
class CVelListCtrlBase;

namespace vel::rpt {

// A page template of 1000 x 600 pixels in the pages' font, controls added with AddPageItem.
DialogTemplate PageTemplate();

// The wait cursor while a page works.
using CWaitCursorScope = CRptWaitCursor;

// Every row's check box in the column set to the state.
void TickAll(CVelListCtrl& list, int nCheckCol, int nState);
// The trimmed texts of the column in the ticked rows at least nMinLength
// long, joined with ",".
CString TickedTexts(CVelListCtrl& list, int nCheckCol, int nTextCol, int nMinLength);
// Opens the host's text-message window for the ticked rows' numbers (as
// TickedTexts gives them); with none, says strNoneTip over the page.
void SmsToTicked(CWnd* pPage, CVelListCtrl& list, int nCheckCol, int nTelCol, int nMinLength, const wchar_t* strNoneTip);
// White page with the header picture 72 pixels high.
void PaintPage(CWnd* pPage);
// A list of white 35-pixel rows that do not sort, set up as the centre's
// lists are (bTotals: with its totals row).
void SetUpPlainList(CVelListCtrlBase& list, bool bTotals);
// The list across the page's width from `top`, `height` high (none when
// that is below 0), each column its share of the list's inside.
void PlaceList(CVelListCtrlBase& list, int top, int cx, int height, const double* shares, int count);

} // namespace vel::rpt
