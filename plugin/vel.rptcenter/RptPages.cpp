/*
 * Decides which page class a function code opens. FindPageMaker looks first among the pages
 * registered at run time and then in the fixed table, so a registered page replaces a built-in one
 * with the same code until it is removed. A maker only constructs the page object with new;
 * creating its window is left to the caller.
 */
#include "RptPages.h"

#include "Dialog.h"
#include "SaleProfitDlg.h"
#include "PaymentListDlg.h"
#include "EmpPerformRptDlg.h"
#include "EmpPerformRptProdDlg.h"
#include "SaleProfitExDlg.h"
#include "RptAccListDlg.h"
#include "RptAccountCheckingDlg.h"
#include "ProdDateLimitDlg.h"
#include "RptProdStockDlg.h"
#include "RptStockWarningDlg.h"
#include "StockChangeDlg.h"
#include "StockCostDlg.h"
#include "RptCustSaleDlg.h"
#include "RptFUZProdSaleRptDlg.h"
#include "SaleCheckRptDlg.h"
#include "CustNotComeDlg.h"
#include "WarningDlg.h"

#include <map>

namespace vel::rpt {
namespace {

// A code paired with its maker. Codes can share a page class: FHFTX, FYYTX and FSRTX all make a
// CWarningDlg, which learns from the code passed to it which one it serves.
struct PageRow {
    const wchar_t* code;
    PageMaker make;
};

// One line per report page, e.g.
//     {L"FKHXSBB01", &MakePage<CRptCustSaleDlg>},
//     {L"FLRBB01", &MakePageOf<CSaleProfitDlg>},
//     {L"FYYTX", &MakePageFor<CWarningDlg>},
// A code without a line has no page: the report centre says it is still
// being made.
const PageRow kPages[] = {
    {L"FLRBB01", &MakePage<CSaleProfitDlg>},
    {L"FZLFXBJ", &MakePage<CPaymentListDlg>},
    {L"FYGYJTJBB01", &MakePage<CEmpPerformRptDlg>},
    {L"FYGYJTJPROD01", &MakePage<CEmpPerformRptProdDlg>},
    {L"FLRBB02", &MakePage<CSaleProfitExDlg>},
    {L"FZJTJBB01", &MakePage<CRptAccListDlg>},
    {L"FHKDZD01", &MakePageFor<CRptAccountCheckingDlg>},
    {L"FGYSDZD01", &MakePageFor<CRptAccountCheckingDlg>},
    {L"FCCTJBJ01", &MakePage<CRptProdStockDlg>},
    {L"FKCBD", &MakePage<CStockChangeDlg>},
    {L"FCCJE01", &MakePage<CStockCostDlg>},
    {L"FCCYJ01", &MakePage<CRptStockWarningDlg>},
    {L"FYXQYJ", &MakePage<CProdDateLimitDlg>},
    {L"FKHXSBB01", &MakePage<CRptCustSaleDlg>},
    {L"FHPXSBB01", &MakePage<CRptFUZProdSaleRptDlg>},
    {L"FXSJSBJ", &MakePageOf<CSaleCheckRptDlg>},
    {L"FWDDKHTX", &MakePageOf<CCustNotComeDlg>},
    {L"FHFTX", &MakePageFor<CWarningDlg>},
    {L"FYYTX", &MakePageFor<CWarningDlg>},
    {L"FSRTX", &MakePageFor<CWarningDlg>},
    {nullptr, nullptr},
};

// A local static is built at first use, so RegisterPage works even from another file's static
// initialiser. The map has no lock: register and look up on one thread.
std::map<CString, PageMaker>& Registered()
{
    static std::map<CString, PageMaker> pages;
    return pages;
}

} // namespace

PageMaker FindPageMaker(const CString& code)
{
    if (code.IsEmpty()) return nullptr;
    const auto it = Registered().find(code);
    if (it != Registered().end()) return it->second;
    // The table ends with a row of nulls, and the check of row.code keeps that row out of the
    // string comparison.
    for (const PageRow& row : kPages)
        if (row.code && code == row.code) return row.make;
    return nullptr;
}

void RegisterPage(const CString& code, PageMaker make)
{
    if (make) Registered()[code] = make;
    else Registered().erase(code);
}

} // namespace vel::rpt
