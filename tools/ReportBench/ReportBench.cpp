// ReportBench [folder]: builds the report shop (or copies the one kept in
// VEL_BENCH_SHOP), opens the report centre offscreen and times, as medians
// of VEL_BENCH_RUNS runs, what its reports take: reading the function list
// and filling the module and report selectors, the descendants of a
// category at each depth of a tree of 2,000, and each report over one month
// (about 83,000 sale lines) and over the year, from the statistics button to
// the filled list, split into the statement, reading its rows and filling
// the list. VEL_BENCH_ONLY=<text> keeps the steps whose name holds the text.
// Exit code 1 when a goal is missed.
#include "BenchDatabase.h"
#include "BenchFolder.h"
#include "BenchMemory.h"
#include "BenchTiming.h"
#include "CustNotComeDlg.h"
#include "DBAdapter.h"
#include "HeapPages.h"
#include "PluginMain.h"
#include "PrintDBAdapter.h"
#include "ReportShop.h"
#include "RptAccListDlg.h"
#include "RptAccountCheckingDlg.h"
#include "RptPageInputs.h"
#include "RptCenterApp.h"
#include "RptCenterMainDlg.h"
#include "RptCustSaleDlg.h"
#include "RptFUZProdSaleRptDlg.h"
#include "RptRangePage.h"
#include "SaleProfitDlg.h"
#include "ProdDateLimitDlg.h"
#include "RptProdStockDlg.h"
#include "RptStockWarningDlg.h"
#include "SaleCheckRptDlg.h"
#include "StockChangeDlg.h"
#include "StockCostDlg.h"
#include "Util.h"
#include "WarningDlg.h"

#include <json/json.h>

#include <QApplication>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

int Runs()
{
    const char* v = std::getenv("VEL_BENCH_RUNS");
    return v && std::atoi(v) > 0 ? std::atoi(v) : vel::bench::Quick() ? 1 : 5;
}

using vel::bench::Clock;
using vel::bench::Median;
using vel::bench::Ms;

// The ids of a quoted, comma-separated list (ids hold no comma).
int IdCount(const CString& list)
{
    if (list.IsEmpty()) return 0;
    int n = 1;
    for (int i = 0; i < list.GetLength(); ++i) n += list[i] == L',' ? 1 : 0;
    return n;
}

class CBenchHost : public CPluginMain {
public:
    int OnPluginCommand(int, INT_PTR, INT_PTR, INT_PTR, INT_PTR) override { return 0; }
};

// One timed step; `parts` may name where its time went ("statement",
// "rows", "list") as the step measured them.
struct Timed {
    Timed(const char* w, double g, std::function<int(std::vector<double>&)> r) : what(w), goal(g), run(std::move(r)) {}
    const char* what;
    double goal;
    std::function<int(std::vector<double>& parts)> run; // the rows it made
    double ms = 0, cpuMs = 0;
    int rows = 0;
    std::vector<double> parts;
};

// The reports, each over one month and over the year. A report issue adds
// its reports here, one entry per report and period, with its statistics
// run as the page's button runs it:
//     {"customer sales, May 2023", 1000, [&](std::vector<double>& p) { return RunCustSales(L"2023-05-01", ...); }},
// The funds report and the partner statements, on pages of a report centre
// of their own. Kept to the end of the program: the windows go with it.
struct FundsPages {
    CWnd content;
    CBenchHost host;
    CRptCenterMainDlg* centre = nullptr;
    CRptAccListDlg* funds = nullptr;
    CRptAccountCheckingDlg* customer = nullptr;
    CRptAccountCheckingDlg* supplier = nullptr;
    static FundsPages& Get()
    {
        static FundsPages* pages = new FundsPages;
        pages->Open();
        return *pages;
    }
    void Open()
    {
        if (centre) return;
        // The business report is staged in the print store, made anew as the program starts.
        CPrintDBAdapter::RecreatePrintDB(CUtil::GetCurrentPath() + L"/PrintDB.db");
        content.CreateEx(0, nullptr, L"funds", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 800, nullptr, nullptr);
        host.m_hMainWnd = content.GetSafeHwnd();
        centre = dynamic_cast<CRptCenterMainDlg*>(CVelRptCenterApp::Get().LoadPluginItem(&host, L"FRPTCENTER"));
        if (!centre) return;
        centre->MoveWindow(0, 0, 1200, 800);
        centre->ShowReport(L"FZJTJBB01");
        funds = dynamic_cast<CRptAccListDlg*>(centre->CurrentPage());
        centre->ShowReport(L"FHKDZD01");
        customer = dynamic_cast<CRptAccountCheckingDlg*>(centre->CurrentPage());
        centre->ShowReport(L"FGYSDZD01");
        supplier = dynamic_cast<CRptAccountCheckingDlg*>(centre->CurrentPage());
    }
};

// The funds list from "统计" to the filled list; in business-report mode the day report.
int RunFunds(const wchar_t* from, const wchar_t* to, bool business)
{
    FundsPages& p = FundsPages::Get();
    if (!p.funds) return 0;
    p.centre->AccountMode().SetCheck(business ? 1 : 0);
    vel::rpt::SetPickerDate(p.funds->From(), from);
    vel::rpt::SetPickerDate(p.funds->To(), to);
    p.funds->RunStatistics();
    return p.funds->List().GetItemCount();
}

int RunStatement(bool supplier, const wchar_t* name, const wchar_t* from, const wchar_t* to)
{
    FundsPages& p = FundsPages::Get();
    CRptAccountCheckingDlg* page = supplier ? p.supplier : p.customer;
    if (!page) return 0;
    page->Partner().SetWindowTextW(name);
    page->Range().SetCheck(from ? 1 : 0);
    if (from) {
        vel::rpt::SetPickerDate(page->From(), from);
        vel::rpt::SetPickerDate(page->To(), to);
    }
    page->RunStatistics();
    return page->List().GetItemCount();
}

std::vector<Timed> FundsRuns()
{
    return {
        {"funds list, May 2023", 1000, [](std::vector<double>&) { return RunFunds(L"2023-05-01", L"2023-05-31", false); }},
        {"funds list, 2023", 1000, [](std::vector<double>&) { return RunFunds(L"2023-01-01", L"2023-12-31", false); }},
        // Where the business report's time goes: the statements that fill it.
        {"day business report statements, 2023", 1000,
         [](std::vector<double>&) {
             CStringArray sql;
             CDBAdapter::GetInstance()->SaveDaySaleRpt(sql, L"2023-01-01", L"2023-12-31");
             return static_cast<int>(sql.GetSize());
         }},
        {"funds, business report of a day", 1000,
         [](std::vector<double>&) { return RunFunds(L"2023-05-06", L"2023-05-06", true); }},
        {"funds, business report of May 2023", 1000,
         [](std::vector<double>&) { return RunFunds(L"2023-05-01", L"2023-05-31", true); }},
        {"funds, business report of 2023", 1000,
         [](std::vector<double>&) { return RunFunds(L"2023-01-01", L"2023-12-31", true); }},
        {"customer statement, whole history", 1000,
         [](std::vector<double>&) { return RunStatement(false, L"客户7", nullptr, nullptr); }},
        {"customer statement, March to September", 1000,
         [](std::vector<double>&) { return RunStatement(false, L"客户7", L"2023-03-01", L"2023-09-30"); }},
        {"supplier statement, whole history", 1000,
         [](std::vector<double>&) { return RunStatement(true, L"供应商7", nullptr, nullptr); }},
    };
}

// The report centre the report runs show their pages in.
CRptCenterMainDlg* g_reportCentre = nullptr;

std::vector<Timed> ProfitRuns()
{
    std::vector<Timed> runs;
    struct Period {
        const char* name;
        COleDateTime from, to;
    };
    const Period periods[] = {{"May 2023", COleDateTime(2023, 5, 1, 0, 0, 0), COleDateTime(2023, 5, 31, 0, 0, 0)},
                              {"2023", COleDateTime(2023, 1, 1, 0, 0, 0), COleDateTime(2023, 12, 31, 0, 0, 0)}};
    // The page of the code in the open report centre, its dates set.
    auto page = [](const wchar_t* code, const Period& p) -> CRptRangePage* {
        CRptCenterMainDlg* centre = g_reportCentre;
        if (!centre) return nullptr;
        centre->ShowReport(code);
        auto* shown = dynamic_cast<CRptRangePage*>(centre->CurrentPage());
        if (shown) {
            shown->FromDate().SetTime(p.from);
            shown->ToDate().SetTime(p.to);
        }
        return shown;
    };
    auto statistics = [](CRptRangePage* shown) {
        if (!shown) return 0;
        shown->OnBnClickedQuery();
        return shown->List().GetItemCount();
    };
    static std::vector<std::string> names;
    names.reserve(64);
    for (const Period& p : periods) {
        auto name = [&](const char* what) { return names.emplace_back(std::string(what) + ", " + p.name).c_str(); };
        // The fill keeps the rows of the days before the first day a change
        // reached; a connection that made none yet makes it whole.
        // `changed`: the period's last line (true) or its first from the
        // middle on, sold once more, then once less, in turn.
        const COleDateTime middle = p.from + COleDateTimeSpan((p.to - p.from).GetDays() / 2, 0, 0, 0);
        const CString from = CUtil::COleDateTime2CString(p.from, 0), to = CUtil::COleDateTime2CString(p.to, 0),
                      mid = CUtil::COleDateTime2CString(middle, 0);
        auto fillAfter = [=](int changed) {
            CDBAdapter* db = CDBAdapter::GetInstance();
            if (changed) {
                static int sign = 1;
                sign = -sign;
                const CString which = changed > 0 ? L"SaleDate>='" + from + L"' AND SaleDate<'" + to +
                                                        L"~' AND IsSystem=0 ORDER BY SaleDate DESC,ID DESC"
                                                  : L"SaleDate>='" + mid + L"' AND SaleDate<'" + to +
                                                        L"~' AND IsSystem=0 ORDER BY SaleDate,ID";
                db->ExecDML(L"UPDATE T_SaleList SET SaleCount=SaleCount+(" + CString(sign > 0 ? L"1" : L"-1") +
                            L") WHERE ID=(SELECT ID FROM T_SaleList WHERE " + which + L" LIMIT 1)");
            } else {
                db->ExecDML(L"DROP TABLE IF EXISTS temp.T_SaleProfitFillTable");
                db->ExecDML(L"DROP TABLE IF EXISTS temp.T_SaleProfitFillNote");
            }
            CRptCenterBLL::FillSaleProfitData(from, to, L"");
            return db->ExecForScalarInt(L"SELECT COUNT(*) FROM T_SaleProfitData");
        };
        // Not a goal: what a program's first fill of the period takes.
        runs.push_back({name("profit work table fill, the connection's first"), 0,
                        [=](std::vector<double>&) { return fillAfter(0); }});
        runs.push_back({name("profit work table fill after a sale on the last day"), 1000,
                        [=](std::vector<double>&) { return fillAfter(1); }});
        // Not a goal: the days from the middle on are written again.
        runs.push_back({name("profit work table fill after a change mid-period"), 0,
                        [=](std::vector<double>&) { return fillAfter(-1); }});
        // Asked for again with nothing changed.
        runs.push_back({name("profit work table fill"), 1000, [p](std::vector<double>&) {
                            CRptCenterBLL::FillSaleProfitData(CUtil::COleDateTime2CString(p.from, 0),
                                                              CUtil::COleDateTime2CString(p.to, 0), L"");
                            return CDBAdapter::GetInstance()->ExecForScalarInt(L"SELECT COUNT(*) FROM T_SaleProfitData");
                        }});
        for (const wchar_t* mode : {L"CUST", L"BILL", L"PROD", L"PRODTYPE"}) {
            static const std::map<CString, const char*> labels = {{L"CUST", "profit by customer"},
                                                                  {L"BILL", "profit by bill"},
                                                                  {L"PROD", "profit by product"},
                                                                  {L"PRODTYPE", "profit by category"}};
            runs.push_back({name(labels.at(mode)), 1000, [=](std::vector<double>&) {
                                auto* shown = dynamic_cast<CSaleProfitDlg*>(page(L"FLRBB01", p));
                                if (!shown) return 0;
                                if (shown->Mode() != mode) shown->ModeSelector().SetSelItemWithSelOK(mode, 1);
                                return statistics(shown);
                            }});
        }
        runs.push_back({name("extended profit (purchase bills)"), 1000,
                        [=](std::vector<double>&) { return statistics(page(L"FLRBB02", p)); }});
        runs.push_back({name("employee commission"), 1000,
                        [=](std::vector<double>&) { return statistics(page(L"FYGYJTJBB01", p)); }});
        runs.push_back({name("employee product commission"), 1000,
                        [=](std::vector<double>&) { return statistics(page(L"FYGYJTJPROD01", p)); }});
        // Commission on profit: the pages price each line at its cost (the
        // setting is put back after, for the steps that follow).
        for (const auto& [what, code] : {std::pair{"employee commission (cost base)", L"FYGYJTJBB01"},
                                         std::pair{"employee product commission (cost base)", L"FYGYJTJPROD01"}})
            runs.push_back({name(what), 1000, [=, code = code](std::vector<double>&) {
                                CDBAdapter* db = CDBAdapter::GetInstance();
                                db->SaveSysSetting(L"PerformBase", L"2");
                                const int rows = statistics(page(code, p));
                                db->SaveSysSetting(L"PerformBase", L"1");
                                return rows;
                            }});
    }
    runs.push_back({"receivables aging, every open bill", 1000, [=](std::vector<double>&) {
                        return statistics(page(L"FZLFXBJ", {"", COleDateTime(2023, 1, 1, 0, 0, 0),
                                                            COleDateTime(2024, 1, 31, 0, 0, 0)}));
                    }});
    return runs;
}

// A report page of the open report centre, shown as when it is picked.
CRptCenterMainDlg* g_centre = nullptr; // the open report centre

template <class Page> Page* ShownPage(const wchar_t* code)
{
    CRptCenterMainDlg* centre = g_centre;
    if (!centre) return nullptr;
    centre->ShowReport(code);
    return dynamic_cast<Page*>(centre->FindPage(code));
}

void SetDates(CVelDateTime& from, CVelDateTime& to, const wchar_t* start, const wchar_t* end)
{
    COleDateTime a, b;
    a.ParseDateTime(start);
    b.ParseDateTime(end);
    from.SetTime(a);
    to.SetTime(b);
}

// The customer sales page's statistics by customer (1) or by date (3), the chart drawn; the list's rows.
int RunCustSales(int group, const wchar_t* from, const wchar_t* to)
{
    auto* page = ShownPage<CRptCustSaleDlg>(L"FKHXSBB01");
    if (!page) return 0;
    page->GroupSelector().SetSelItemWithSelOK(group == 1 ? L"按客户统计" : L"按日期统计", 0);
    if (page->Group() != group) return 0;
    SetDates(page->From(), page->To(), from, to);
    page->OnQuery();
    return page->List().GetItemCount();
}

// The product sales page's statistics per SKU item or per product; the list's rows.
int RunProdSales(bool perProduct, const wchar_t* from, const wchar_t* to)
{
    auto* page = ShownPage<CRptFUZProdSaleRptDlg>(L"FHPXSBB01");
    if (!page) return 0;
    page->PerProduct().SetCheck(perProduct ? 1 : 0);
    SetDates(page->From(), page->To(), from, to);
    page->OnQuery();
    return page->List().GetItemCount();
}

// A statement and reading its rows, without a page: where a year's time
// goes (statement, rows read, no list).
int ReadRows(const std::function<CppSQLite3Query()>& statement, std::vector<double>& parts)
{
    const auto t0 = Clock::now();
    CppSQLite3Query q = statement();
    parts.push_back(Ms(Clock::now() - t0));
    const auto t1 = Clock::now();
    int rows = 0;
    std::vector<std::string_view> bytes;
    for (; !q.eof(); q.nextRow(), ++rows) q.getRowBytes(bytes);
    parts.push_back(Ms(Clock::now() - t1));
    parts.push_back(0);
    return rows;
}

// The product sales rows as the page takes them, without the list.
int ReadProdSales(bool perProduct, const wchar_t* from, const wchar_t* to, std::vector<double>& parts)
{
    const auto t0 = Clock::now();
    const size_t rows = CRptCenterBLL::GetProdSaleList(from, to, L"", !perProduct).Size();
    parts.push_back(Ms(Clock::now() - t0));
    parts.push_back(0);
    parts.push_back(0);
    return static_cast<int>(rows);
}

// The day business report's statements for the range.
int RunDayReport(const wchar_t* from, const wchar_t* to)
{
    CStringArray sql;
    if (!CDBAdapter::GetInstance()->SaveDaySaleRpt(sql, from, to)) return 0;
    return static_cast<int>(sql.GetSize());
}

std::vector<Timed> SalesRuns()
{
    return {
        {"customer sales by customer, May 2023", 1000,
         [](std::vector<double>&) { return RunCustSales(1, L"2023-05-01", L"2023-05-31"); }},
        {"customer sales by customer, 2023", 1000,
         [](std::vector<double>&) { return RunCustSales(1, L"2023-01-01", L"2023-12-31"); }},
        {"customer sales per day, May 2023", 1000,
         [](std::vector<double>&) { return RunCustSales(3, L"2023-05-01", L"2023-05-31"); }},
        {"customer sales per week, 216 days of 2023", 1000,
         [](std::vector<double>&) { return RunCustSales(3, L"2023-01-01", L"2023-08-05"); }},
        {"customer sales per year, 2023", 1000,
         [](std::vector<double>&) { return RunCustSales(3, L"2023-01-01", L"2023-12-31"); }},
        {"product sales per SKU item, May 2023", 1000,
         [](std::vector<double>&) { return RunProdSales(false, L"2023-05-01", L"2023-05-31"); }},
        {"product sales per SKU item, 2023", 1000,
         [](std::vector<double>&) { return RunProdSales(false, L"2023-01-01", L"2023-12-31"); }},
        {"product sales per product, May 2023", 1000,
         [](std::vector<double>&) { return RunProdSales(true, L"2023-05-01", L"2023-05-31"); }},
        {"product sales per product, 2023", 1000,
         [](std::vector<double>&) { return RunProdSales(true, L"2023-01-01", L"2023-12-31"); }},
        {"product sales per SKU item, 2023, rows only", 1000,
         [](std::vector<double>& p) { return ReadProdSales(false, L"2023-01-01", L"2023-12-31", p); }},
        {"product sales per product, 2023, rows only", 1000,
         [](std::vector<double>& p) { return ReadProdSales(true, L"2023-01-01", L"2023-12-31", p); }},
        {"day business report, 2023-05-10", 1000,
         [](std::vector<double>&) { return RunDayReport(L"2023-05-10", L"2023-05-10"); }},
        {"day business report, May 2023", 1000,
         [](std::vector<double>&) { return RunDayReport(L"2023-05-01", L"2023-05-31"); }},
        {"day business report, 2023", 1000,
         [](std::vector<double>&) { return RunDayReport(L"2023-01-01", L"2023-12-31"); }},
    };
}

// The settlement report, the care reminders and the customers not come, as
// their "统计" buttons run them in the open report centre.
template <class Page> int ClickQuery(Page* page)
{
    if (!page) return 0;
    CWnd* button = page->GetDlgItem(Page::IDC_QUERY);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(Page::IDC_QUERY, BN_CLICKED),
                      reinterpret_cast<LPARAM>(button ? button->GetSafeHwnd() : nullptr));
    return page->List().GetItemCount();
}

int RunSettlement(const wchar_t* from, const wchar_t* to)
{
    auto* page = ShownPage<CSaleCheckRptDlg>(L"FXSJSBJ");
    if (!page) return 0;
    SetDates(page->From(), page->To(), from, to);
    return ClickQuery(page);
}

// The settlement file for the range, removed again; its size in kilobytes.
int WriteSettlementFile(const wchar_t* from, const wchar_t* to)
{
    CString message;
    const CString path = CRptCenterBLL::MakeSaleCheckJsonFile(
        CDBAdapter::GetInstance()->GetSysSetting(L"SaleCheckRptPrice", L"1"), from, to, message);
    if (path.IsEmpty()) return 0;
    std::uintmax_t bytes = 0;
    const std::filesystem::path folder = (CUtil::GetCurrentPath() + L"/SCData").ToUtf8();
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        bytes += std::filesystem::file_size(file.path());
        std::filesystem::remove(file.path());
    }
    return static_cast<int>(bytes / 1024);
}

int RunReminders(const wchar_t* code, const wchar_t* from, const wchar_t* to)
{
    auto* page = ShownPage<CWarningDlg>(code);
    if (!page) return 0;
    if (from) SetDates(page->From(), page->To(), from, to);
    return ClickQuery(page);
}

std::vector<Timed> CareRuns()
{
    // The care reports count back from today: a shop copied from an older
    // build gets its recent card use and birthdays once.
    if (CppSQLite3DB& c = CDBAdapter::GetInstance()->m_db; !vel::bench::HasRecentCareData(c)) {
        c.execDML(L"BEGIN");
        vel::bench::MakeRecentCareData(c, COleDateTime::GetCurrentTime());
        c.execDML(L"COMMIT");
        c.execDML(L"ANALYZE T_VipCardOptList");
        c.execDML(L"ANALYZE T_Warning");
    }
    // The cards counted are those of this shop.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"本店");
    return {
        {"settlement report, 60 days", 1000,
         [](std::vector<double>&) { return RunSettlement(L"2023-05-01", L"2023-06-30"); }},
        {"settlement file, 60 days (KB, not rows)", 1000,
         [](std::vector<double>&) { return WriteSettlementFile(L"2023-05-01", L"2023-06-30"); }},
        // The shop's call-back reminders fall in every third month from January.
        {"call-back reminders, April 2023", 1000,
         [](std::vector<double>&) { return RunReminders(L"FHFTX", L"2023-04-01", L"2023-04-30"); }},
        {"appointment reminders, May 2023", 1000,
         [](std::vector<double>&) { return RunReminders(L"FYYTX", L"2023-05-01", L"2023-05-31"); }},
        {"birthday reminders, 1,000 customers", 1000,
         [](std::vector<double>&) { return RunReminders(L"FSRTX", nullptr, nullptr); }},
        {"customers not come, a year", 1000,
         [](std::vector<double>&) { return ClickQuery(ShownPage<CCustNotComeDlg>(L"FWDDKHTX")); }},
    };
}

// Every report's runs, one list per group of reports.
std::vector<Timed> ReportRuns()
{
    std::vector<Timed> runs;
    for (auto group : {&SalesRuns, &ProfitRuns, &FundsRuns, &CareRuns})
        for (Timed& r : group()) runs.push_back(std::move(r));
    return runs;
}

// The stock reports as their buttons run them, each page shown in the report
// centre first; the rows listed.
template <class Page> Page* StockPage(CRptCenterMainDlg& centre, const wchar_t* code)
{
    centre.ShowReport(code);
    return dynamic_cast<Page*>(centre.FindPage(code));
}

int RunStockFilterPage(CRptCenterMainDlg& centre, const wchar_t* code, const COleDateTime& from, const COleDateTime& to,
                       int detail = -1)
{
    CRptStockFilterPage* page = nullptr;
    if (CString(code) == L"FKCBD") {
        auto* change = StockPage<CStockChangeDlg>(centre, code);
        if (change && change->DetailMode() != (detail == 1)) change->DetailBox().SetCheck(detail == 1 ? 1 : 0);
        page = change;
    } else if (CString(code) == L"FCCJE01") {
        page = StockPage<CStockCostDlg>(centre, code);
    } else {
        page = StockPage<CRptProdStockDlg>(centre, code);
    }
    if (!page) return 0;
    page->StartDate().SetTime(from);
    page->EndDate().SetTime(to);
    page->OnQuery();
    return page->List().GetItemCount();
}

// The detail's rows as the export reads them, all at once (the page reads
// them a page at a time as its list shows them).
int ReadStockChangeDetail(const wchar_t* from, const wchar_t* to, std::vector<double>& parts)
{
    CRptCenterBLL bll;
    return ReadRows([&] { return bll.GetStockChangeRpt(L"", L"", from, to, 1); }, parts);
}

std::vector<Timed> StockReportRuns(CRptCenterMainDlg& centre)
{
    const COleDateTime may(2023, 5, 1, 0, 0, 0), mayEnd(2023, 5, 31, 0, 0, 0), jan(2023, 1, 1, 0, 0, 0),
        dec(2023, 12, 31, 0, 0, 0);
    CRptCenterMainDlg* c = &centre;
    return {
        {"stock statistics, May 2023", 1000,
         [=](std::vector<double>&) { return RunStockFilterPage(*c, L"FCCTJBJ01", may, mayEnd); }},
        {"stock statistics, 2023", 1000,
         [=](std::vector<double>&) { return RunStockFilterPage(*c, L"FCCTJBJ01", jan, dec); }},
        {"stock changes summary, May 2023", 1000,
         [=](std::vector<double>&) { return RunStockFilterPage(*c, L"FKCBD", may, mayEnd, 0); }},
        {"stock changes summary, 2023", 1000,
         [=](std::vector<double>&) { return RunStockFilterPage(*c, L"FKCBD", jan, dec, 0); }},
        {"stock changes detail, May 2023", 1000,
         [=](std::vector<double>&) { return RunStockFilterPage(*c, L"FKCBD", may, mayEnd, 1); }},
        {"stock changes detail, 2023", 1000,
         [=](std::vector<double>&) { return RunStockFilterPage(*c, L"FKCBD", jan, dec, 1); }},
        {"stock changes detail, 2023, rows only", 1000,
         [](std::vector<double>& p) { return ReadStockChangeDetail(L"2023-01-01", L"2023-12-31", p); }},
        {"stock amount, May 2023", 1000,
         [=](std::vector<double>&) { return RunStockFilterPage(*c, L"FCCJE01", may, mayEnd); }},
        {"stock amount, 2023", 1000,
         [=](std::vector<double>&) { return RunStockFilterPage(*c, L"FCCJE01", jan, dec); }},
        {"stock warning, all products", 1000,
         [=](std::vector<double>&) {
             auto* page = StockPage<CRptStockWarningDlg>(*c, L"FCCYJ01");
             if (!page) return 0;
             page->OnQuery();
             return page->List().GetItemCount();
         }},
        {"expiry warning, all items", 1000,
         [=](std::vector<double>&) {
             auto* page = StockPage<CProdDateLimitDlg>(*c, L"FYXQYJ");
             if (!page) return 0;
             page->Date().SetTime(COleDateTime(2023, 6, 30, 0, 0, 0));
             page->OnQuery();
             return page->List().GetItemCount();
         }},
    };
}

} // namespace

int main(int argc, char** argv)
{
    // The heap on huge pages, as the program itself runs.
    vel::UseHeapHugePages(argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string folder = vel::bench::PrepareProgramFolder(argc, argv, "reportbench");
    if (folder.empty()) return 2;
    const auto t0 = Clock::now();
    bool opened = false;
    const bool built = vel::bench::StartShop(folder, vel::bench::MakeReportShop, opened);
    if (!opened) return 2;
    CUtil::CreateMemoryMapping(L"_CURLOGIN", L"1");
    CUtil::CreateMemoryMapping(L"_ISADMIN", L"1");
    std::printf("shop: %d products, %d sale lines, %d purchase lines, %d categories, %s in %.0f ms\n",
                vel::bench::kProducts, vel::bench::kHistoryBills * vel::bench::kLinesPerBill,
                vel::bench::kPurchaseBills * vel::bench::kLinesPerPurchase, vel::bench::kTypes,
                built ? "built" : "copied", Ms(Clock::now() - t0));

    CWnd content;
    content.CreateEx(0, nullptr, L"content", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 800, nullptr, nullptr);
    CBenchHost host;
    host.m_hMainWnd = content.GetSafeHwnd();
    CDBAdapter* db = CDBAdapter::GetInstance();

    std::vector<Timed> steps = {
        {"function list (JSON)", 1000,
         [&](std::vector<double>&) {
             const Json::Value rows = db->GetFuncJsonList();
             return rows.isArray() ? static_cast<int>(rows.size()) : 0;
         }},
        {"report centre opened, selectors filled", 1000,
         [&](std::vector<double>&) {
             auto* dlg = dynamic_cast<CRptCenterMainDlg*>(CVelRptCenterApp::Get().LoadPluginItem(&host, L"FRPTCENTER"));
             if (!dlg) return 0;
             const int rows = dlg->Modules().GetItemCount() + dlg->Reports().GetItemCount();
             dlg->DestroyWindow();
             return rows;
         }},
        {"module picked, its reports listed", 1000,
         [&](std::vector<double>&) { return 0; }},
        {"category descendants, top of the tree", 1000,
         [&](std::vector<double>&) { return IdCount(db->GetSubProdTypeIDs(L"BT07")); }},
        {"category descendants, middle", 1000,
         [&](std::vector<double>&) { return IdCount(db->GetSubProdTypeIDs(L"BT07_4")); }},
        {"category descendants, leaf", 1000,
         [&](std::vector<double>&) { return IdCount(db->GetSubProdTypeIDs(L"BT07_4_3")); }},
        // No list at all stands for every category.
        {"category descendants, all (\"0\")", 1000,
         [&](std::vector<double>&) { return db->GetSubProdTypeIDs(L"0").IsEmpty() ? vel::bench::kTypes : 0; }},
    };
    // Picking another module in the open report centre.
    CRptCenterMainDlg* centre =
        dynamic_cast<CRptCenterMainDlg*>(CVelRptCenterApp::Get().LoadPluginItem(&host, L"FRPTCENTER"));
    if (!centre) return 2;
    steps[2].run = [&](std::vector<double>&) {
        static bool flip = false;
        flip = !flip;
        centre->Modules().SetSelItemWithSelOK(flip ? L"FKCGL01" : L"FKHGL01", 1);
        return centre->Reports().GetItemCount();
    };
    g_reportCentre = centre;
    g_centre = centre;
    // VEL_BENCH_KEPT_CELLS=<n>: the pages left keep their rows within n list
    // cells instead of the centre's own budget, to weigh the budget against
    // the peak.
    if (const char* cells = std::getenv("VEL_BENCH_KEPT_CELLS"); cells && *cells)
        centre->SetKeptCellBudget(static_cast<size_t>(std::strtoull(cells, nullptr, 10)));
    for (Timed& r : ReportRuns()) steps.push_back(r);
    for (Timed& r : StockReportRuns(*centre)) steps.push_back(r);
    // VEL_BENCH_ONLY=<text> times only the steps whose name holds it, so that
    // one report's figures and peak memory can be read alone.
    if (const char* only = std::getenv("VEL_BENCH_ONLY"); only && *only) {
        std::vector<Timed> kept;
        for (Timed& s : steps)
            if (std::string_view(s.what).find(only) != std::string_view::npos) kept.push_back(s);
        steps = kept;
    }

    // VEL_BENCH_MEMORY=1: where the memory goes, step by step.
    const bool memory = std::getenv("VEL_BENCH_MEMORY") != nullptr;
    auto printMemory = [](const char* after) {
        const vel::bench::Resident r = vel::bench::ResidentNow();
        // What the heap holds for the program and what it keeps free for it (of every arena).
        const struct mallinfo2 heap = mallinfo2();
        std::printf("memory after %-44s own %6.1f MB | files %6.1f MB | peak %6.1f MB | heap used %6.1f, free %6.1f MB\n",
                    after, r.ownMb, r.fileMb, vel::bench::PeakResidentMb(), (heap.uordblks + heap.hblkhd) / 1048576.0,
                    heap.fordblks / 1048576.0);
        std::fflush(stdout);
    };
    if (memory) printMemory("the report centre opened");
    bool ok = true;
    for (Timed& s : steps) {
        std::vector<double> wall, cpu;
        std::vector<std::vector<double>> parts;
        for (int i = 0; i < Runs(); ++i) {
            std::vector<double> p;
            const auto t = Clock::now();
            const double c = vel::bench::ThreadCpuMs();
            s.rows = s.run(p);
            wall.push_back(Ms(Clock::now() - t));
            cpu.push_back(vel::bench::ThreadCpuMs() - c);
            parts.push_back(p);
        }
        s.ms = Median(wall);
        s.cpuMs = Median(cpu);
        for (size_t k = 0; !parts.empty() && k < parts[0].size(); ++k) {
            std::vector<double> one;
            for (const auto& p : parts)
                if (k < p.size()) one.push_back(p[k]);
            s.parts.push_back(Median(one));
        }
        // A goal of 0: shown, not a goal.
        ok = ok && (s.goal <= 0 || vel::bench::Goal(s.ms < s.goal)) && s.rows > 0;
        if (memory) printMemory(s.what);
    }
    for (const Timed& s : steps) {
        if (s.goal <= 0)
            std::printf("%-44s %9.2f ms (processor %9.2f ms)  %7d rows  (not a goal)%s\n", s.what, s.ms, s.cpuMs,
                        s.rows, s.rows > 0 ? "" : "  MISSED");
        else
            std::printf("%-44s %9.2f ms (processor %9.2f ms)  %7d rows  (goal < %.0f ms)%s\n", s.what, s.ms, s.cpuMs,
                        s.rows, s.goal, s.ms < s.goal && s.rows > 0 ? "" : "  MISSED");
        if (s.parts.size() >= 3)
            std::printf("    statement %8.2f | rows read %8.2f | list filled %8.2f ms\n", s.parts[0], s.parts[1],
                        s.parts[2]);
    }
    centre->DestroyWindow();
    content.DestroyWindow();
    const bool lean = vel::bench::ReportPeakResident();
    return ok && lean ? 0 : 1;
}
