// ReportBench [folder]: builds the report shop (or copies the one kept in
// VEL_BENCH_SHOP), opens the report centre offscreen and times, as medians
// of VEL_BENCH_RUNS runs, what its reports take: reading the function list
// and filling the module and report selectors, the descendants of a
// category at each depth of a tree of 2,000, and each report over one month
// (about 83,000 sale lines) and over the year, from the statistics button to
// the filled list, split into the statement, reading its rows and filling
// the list. Exit code 1 when a goal is missed.
#include "BenchDatabase.h"
#include "BenchFolder.h"
#include "BenchMemory.h"
#include "BenchTiming.h"
#include "DBAdapter.h"
#include "PluginMain.h"
#include "ReportShop.h"
#include "RptCenterApp.h"
#include "RptCenterMainDlg.h"
#include "RptCustSaleDlg.h"
#include "RptFUZProdSaleRptDlg.h"
#include "Util.h"

#include <json/json.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

namespace {

int Runs()
{
    const char* v = std::getenv("VEL_BENCH_RUNS");
    return v && std::atoi(v) > 0 ? std::atoi(v) : 5;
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

// The day business report's statements for the range.
int RunDayReport(const wchar_t* from, const wchar_t* to)
{
    CStringArray sql;
    if (!CDBAdapter::GetInstance()->SaveDaySaleRpt(sql, from, to)) return 0;
    return static_cast<int>(sql.GetSize());
}

// The reports, each over one month and over the year. A report issue adds
// its reports here, one entry per report and period, with its statistics
// run as the page's button runs it:
//     {"customer sales, May 2023", 1000, [&](std::vector<double>& p) { return RunCustSales(L"2023-05-01", ...); }},
std::vector<Timed> ReportRuns()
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
        {"day business report, 2023-05-10", 1000,
         [](std::vector<double>&) { return RunDayReport(L"2023-05-10", L"2023-05-10"); }},
        {"day business report, May 2023", 1000,
         [](std::vector<double>&) { return RunDayReport(L"2023-05-01", L"2023-05-31"); }},
        {"day business report, 2023", 1000,
         [](std::vector<double>&) { return RunDayReport(L"2023-01-01", L"2023-12-31"); }},
    };
}

} // namespace

int main(int argc, char** argv)
{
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
    g_centre = centre;
    steps[2].run = [&](std::vector<double>&) {
        static bool flip = false;
        flip = !flip;
        centre->Modules().SetSelItemWithSelOK(flip ? L"FKCGL01" : L"FKHGL01", 1);
        return centre->Reports().GetItemCount();
    };
    for (Timed& r : ReportRuns()) steps.push_back(r);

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
        ok = ok && s.ms < s.goal && s.rows > 0;
    }
    for (const Timed& s : steps) {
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
