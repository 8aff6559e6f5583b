// Small pieces the report pages with a tool bar, check boxes and links
// share: their dialog template, the wait cursor, ticking every row, the
// ticked rows' numbers, and the 72-pixel page top.
#pragma once

#include "RptPageItems.h"
#include "RptWaitCursor.h"

#include "AfxWin.h"
#include "Dialog.h"

class CVelListCtrl;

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

} // namespace vel::rpt
