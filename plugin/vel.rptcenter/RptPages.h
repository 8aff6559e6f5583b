// The report pages by function code: which page a report opens in the
// report centre.
#pragma once

#include "AfxWin.h"

class CDialog;
class CRptCenterMainDlg;

namespace vel::rpt {

// Makes the (not yet created) page of a report; the report centre creates
// its window from the page's dialog template as its own child.
using PageMaker = CDialog* (*)(CRptCenterMainDlg* pMain, const CString& strCode);

// A maker for a page class constructed from nothing, from the main window,
// or from the function code (the pages that serve several codes).
template <class Page> CDialog* MakePage(CRptCenterMainDlg*, const CString&) { return new Page; }
template <class Page> CDialog* MakePageOf(CRptCenterMainDlg* pMain, const CString&) { return new Page(pMain); }
template <class Page> CDialog* MakePageFor(CRptCenterMainDlg*, const CString& strCode) { return new Page(strCode); }

// The maker of the code's page; null for a report without one.
PageMaker FindPageMaker(const CString& strCode);

// A page added while the program runs (a test's page); null takes it away.
void RegisterPage(const CString& strCode, PageMaker make);

} // namespace vel::rpt
