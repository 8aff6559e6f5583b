// SaleListBench [folder]: builds the shop of SaleBillBench (or copies the one
// kept in VEL_BENCH_SHOP), opens the sale-bill list offscreen on one month of
// it and times its refresh, one row per bill and one row per line, with and
// without a keyword; prints the medians and where a refresh spends its time:
// the statement stepped alone, reading the values the list shows out of it,
// making the list rows (cells, numbers, totals), handing them to the list,
// and the first paint. Exit code 1 when a goal is missed.
#include "BenchDatabase.h"
#include "BenchFolder.h"
#include "BenchMemory.h"
#include "CustomerApp.h"
#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "PluginMain.h"
#include "ShopBuilder.h"
#include "UiQt.h"
#include "Util.h"
#include "salebill/SaleListDlg.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>
#include <functional>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

// VEL_BENCH_RUNS refreshes of each kind (5 by default; 1 under a profiler).
int Runs()
{
    const char* v = std::getenv("VEL_BENCH_RUNS");
    return v && std::atoi(v) > 0 ? std::atoi(v) : vel::bench::Rounds(5);
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class CBenchHost : public CPluginMain {
public:
    int OnPluginCommand(int, INT_PTR, INT_PTR, INT_PTR, INT_PTR) override { return 0; }
};

// The process's processor time: on a shared machine it shows the work of a
// refresh when the wall clock also counts waiting for a core.
double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// This thread's processor time in user code: the paint's own work, without
// other threads of the process or the system's time for it.
double ThreadUserMs()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_utime.tv_sec * 1000.0 + u.ru_utime.tv_usec / 1000.0;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The columns a refresh shows, as texts and as numbers.
const wchar_t* const kTextColumns[] = {L"BillDate", L"ClientBillCode", L"CompanyName", L"UserName", L"SaleID",
                                       L"ProdName", L"SKUVal",   L"ProdCode",       L"ShowUnitName", L"ItemRemark",
                                       L"ProdSNO",  L"Remark"};
const wchar_t* const kNumberColumns[] = {L"Copies",        L"OweAmount",    L"ItemShowCount", L"DeductCount",
                                         L"ItemShowPrice", L"ItemDisPrice", L"ItemDiscount",  L"ItemDisAmount",
                                         L"SaleCost",      L"Bonus",        L"BillAmount",    L"DiscountAmount",
                                         L"AllGetAmount",  L"TotalSaleCost", L"TotalBonus"};

// The list's statement run to its end; with values, every value the list
// shows is read out of each row as well. The rows.
int StepQuery(CppSQLite3Query q, bool values)
{
    std::vector<int> texts, numbers;
    for (int i = 0; values && i < q.numFields(); ++i) {
        const CString name = q.fieldName(i);
        for (const wchar_t* c : kTextColumns)
            if (name == c) texts.push_back(i);
        for (const wchar_t* c : kNumberColumns)
            if (name == c) numbers.push_back(i);
    }
    int rows = 0;
    double sink = 0;
    for (; !q.eof(); q.nextRow(), ++rows) {
        for (int i : texts) sink += q.getStringField(i, L"").GetLength();
        for (int i : numbers) sink += q.getFloatField(i, 0);
    }
    return sink < 0 ? -rows : rows;
}

struct Run {
    const char* what;
    bool detail;
    const wchar_t* key;
    double goal;
    double ms = 0, cpuMs = 0;
    int rows = 0;
    // Medians of the parts.
    double step = 0, values = 0, query = 0, read = 0, list = 0, paint = 0;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string folder = vel::bench::PrepareProgramFolder(argc, argv, "salelistbench");
    if (folder.empty()) return 2;
    const auto t0 = Clock::now();
    bool opened = false;
    const bool built = vel::bench::StartShop(folder, vel::bench::MakeShop, opened);
    if (!opened) return 2;
    CUtil::CreateMemoryMapping(L"_CURLOGIN", L"1");
    CUtil::CreateMemoryMapping(L"_ISADMIN", L"1");
    std::printf("shop: %d products, %d sale lines in %d bills, %s in %.0f ms\n", vel::bench::kProducts,
                vel::bench::kHistoryBills * vel::bench::kLinesPerBill, vel::bench::kHistoryBills,
                built ? "built" : "copied", Ms(Clock::now() - t0));

    CWnd content;
    content.CreateEx(0, nullptr, L"content", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 800, nullptr, nullptr);
    CBenchHost host;
    host.m_hMainWnd = content.GetSafeHwnd();
    CUtil::SetVelClientINIVal(L"BILLSETTING", L"SALELISTSHOWPROD", L"0");
    auto* list = dynamic_cast<CSaleListDlg*>(CVelCustomerApp::Get().LoadPluginItem(&host, L"FKHXSL01"));
    if (!list) return 2;
    list->MoveWindow(0, 0, 1200, 800);
    list->ShowWindow(SW_SHOW);
    const CString start = L"2023-05-01", end = L"2023-05-31";
    list->StartDate().SetTime(COleDateTime(2023, 5, 1, 0, 0, 0));
    list->EndDate().SetTime(COleDateTime(2023, 5, 31, 0, 0, 0));
    QWidget* listWidget = vel::ui::WindowWidget(list->List().m_hWnd);

    Run runs[] = {{"bill rows", false, L"", 300},
                  {"bill rows, keyword", false, L"XSD202305", 300},
                  {"line rows", true, L"", 1000},
                  {"line rows, keyword", true, L"货品", 1000}};
    CCustomerBLL bll;
    bool ok = true;
    for (Run& r : runs) {
        list->DetailCheck().SetCheck(r.detail ? 1 : 0);
        list->Keyword().SetWindowTextW(r.key);
        auto statement = [&] {
            return r.detail ? bll.GetSaleItemListQ(start, end, L"", L"", r.key, 0, 0, L"")
                            : bll.GetSaleBillListQ(start, end, L"", L"", r.key, 0, 0, L"");
        };
        std::vector<double> wall, cpu, step, values, query, read, hand, paint;
        for (int i = 0; i < Runs(); ++i) {
            auto t = Clock::now();
            StepQuery(statement(), false);
            step.push_back(Ms(Clock::now() - t));
            t = Clock::now();
            StepQuery(statement(), true);
            values.push_back(Ms(Clock::now() - t));

            t = Clock::now();
            const double c = CpuMs();
            list->Refresh();
            wall.push_back(Ms(Clock::now() - t));
            cpu.push_back(CpuMs() - c);
            r.rows = list->List().GetItemCount();
            const CSaleListDlg::RefreshTimes& parts = list->LastRefreshTimes();
            query.push_back(parts.query);
            read.push_back(parts.rows);
            hand.push_back(parts.list);
            // Processor time: on a busy machine the event loop's waiting
            // for a core would swamp the paint itself.
            const double p = ThreadUserMs();
            listWidget->repaint();
            QCoreApplication::processEvents();
            paint.push_back(ThreadUserMs() - p);
        }
        r.ms = Median(wall);
        r.cpuMs = Median(cpu);
        r.step = Median(step);
        r.values = Median(values);
        r.query = Median(query);
        r.read = Median(read);
        r.list = Median(hand);
        r.paint = Median(paint);
        ok = ok && vel::bench::Goal(r.ms < r.goal) && r.rows > 0;
    }
    for (const Run& r : runs) {
        std::printf("sale list refresh, %-20s %8.2f ms (processor %8.2f ms)  %6d rows  (goal < %.0f ms)\n", r.what, r.ms,
                    r.cpuMs, r.rows, r.goal);
        // The statement's own stepping and the reading of its values come
        // from passes of their own; the rest is what the refresh adds.
        std::printf("    statement stepped %7.2f | values read %7.2f | rows, cells, numbers, totals %7.2f | "
                    "to the list %6.2f | other %6.2f | first paint (user processor time) %6.2f ms\n",
                    r.step, std::max(0.0, r.values - r.step), std::max(0.0, r.query + r.read - r.values), r.list,
                    std::max(0.0, r.ms - r.query - r.read - r.list), r.paint);
    }
    list->DestroyWindow();
    content.DestroyWindow();
    const bool lean = vel::bench::ReportPeakResident();
    return ok && lean ? 0 : 1;
}
