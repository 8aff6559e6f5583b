// PurListBench [folder]: builds a shop of 100,000 products with 100,000
// purchase bills of ten lines (1,000,000 lines) and 20,000 purchase orders
// (or copies the one kept in VEL_BENCH_SHOP), opens the purchase bill list
// and the purchase order list offscreen and times their loads: the bill list
// of a month, the line list of a year with a keyword, the order list of a
// month and of a year and the order line list of a year with a keyword.
// Prints the median wall and processor times and where a load spends them
// (the statement to its first row, reading the rows into list rows, handing
// them to the list).
// Exit code 1 when a goal is missed.
#include "BenchDatabase.h"
#include "BenchFolder.h"
#include "BenchMemory.h"
#include "BenchTiming.h"
#include "DBAdapter.h"
#include "PluginMain.h"
#include "PurHistoryBuilder.h"
#include "ShopBuilder.h"
#include "SupplierApp.h"
#include "Util.h"
#include "purchase/PurBillList.h"
#include "purchase/SPOrderBillListDlg.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

const int kBills = vel::bench::Sized(100000, 300);
constexpr int kLines = 10;
const int kOrders = vel::bench::Sized(20000, 100);
constexpr double kGoalMs = 1000;

int Runs()
{
    const char* v = std::getenv("VEL_BENCH_RUNS");
    return v && std::atoi(v) > 0 ? std::atoi(v) : vel::bench::Rounds(5);
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// VEL_BENCH_MEMORY=1: the memory after each part of the run.
void PrintMemory(const char* after)
{
    if (!std::getenv("VEL_BENCH_MEMORY")) return;
    const vel::bench::Resident r = vel::bench::ResidentNow();
    std::printf("after %-34s own %6.1f MB | files %6.1f MB | peak %6.1f MB\n", after, r.ownMb, r.fileMb,
                vel::bench::PeakResidentMb());
    std::fflush(stdout);
}

class CBenchHost : public CPluginMain {
public:
    int OnPluginCommand(int, INT_PTR, INT_PTR, INT_PTR, INT_PTR) override { return 0; }
};

struct Run {
    const char* what;
    std::function<void()> prepare; // sets the page's filters
    std::function<int()> load;     // loads; the rows shown
    std::function<CPurBillList::LoadTimes()> parts;
    double ms = 0, cpu = 0, query = 0, read = 0, list = 0;
    int rows = 0;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string folder = vel::bench::PrepareProgramFolder(argc, argv, "purlistbench");
    if (folder.empty()) return 2;
    const auto t0 = Clock::now();
    bool opened = false;
    const bool built = vel::bench::StartShop(
        folder,
        [](CDBAdapter& db) {
            db.m_db.execDML(L"BEGIN");
            vel::bench::MakeProducts(db.m_db);
            PrintMemory("products made");
            vel::bench::MakePurchaseHistory(db.m_db, kBills, kLines, kOrders);
            PrintMemory("purchase history made");
            db.m_db.execDML(L"COMMIT");
        },
        opened);
    if (!opened) return 2;
    PrintMemory("the shop opened");
    CUtil::CreateMemoryMapping(L"_CURLOGIN", L"1");
    CUtil::CreateMemoryMapping(L"_ISADMIN", L"1");
    std::printf("shop: %d products, %d purchase lines in %d bills, %d orders, %s in %.0f ms\n", vel::bench::kProducts,
                kBills * kLines, kBills, kOrders, built ? "built" : "copied", Ms(Clock::now() - t0));

    CWnd content;
    content.CreateEx(0, nullptr, L"content", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 800, nullptr, nullptr);
    CBenchHost host;
    host.m_hMainWnd = content.GetSafeHwnd();
    CUtil::SetVelClientINIVal(L"BILLSETTING", L"PURLISTSHOWPROD", L"0");
    CUtil::SetVelClientINIVal(L"BILLSETTING", L"PURORDERLIST", L"0");
    CUtil::SetVelClientINIVal(L"BILLSETTING", L"PURORDERHIDE", L"0");
    // One page at a time, as a tab each: each holds every purchasable
    // product in its product selector.
    auto show = [](CWnd* w) {
        w->MoveWindow(0, 0, 1200, 800);
        w->ShowWindow(SW_SHOW);
    };
    auto* bills = dynamic_cast<CPurBillList*>(CVelSupplierApp::Get().LoadPluginItem(&host, L"FGYSJHL01"));
    CSPOrderBillListDlg* orders = nullptr;
    if (!bills) return 2;
    show(bills);
    PrintMemory("the bill list opened");
    auto openOrders = [&] {
        if (orders) return true;
        bills->DestroyWindow();
        orders = dynamic_cast<CSPOrderBillListDlg*>(CVelSupplierApp::Get().LoadPluginItem(&host, L"FCGDDLB01"));
        if (orders) show(orders);
        return orders != nullptr;
    };
    const COleDateTime june1(2023, 6, 1, 0, 0, 0), june30(2023, 6, 30, 0, 0, 0), jan1(2023, 1, 1, 0, 0, 0),
        dec31(2023, 12, 31, 0, 0, 0);
    auto billFilter = [&](bool detail, const COleDateTime& from, const COleDateTime& to, const wchar_t* key) {
        return [=] {
            bills->DetailCheck().SetCheck(detail ? 1 : 0);
            bills->StartDate().SetTime(from);
            bills->EndDate().SetTime(to);
            bills->Keyword().SetWindowTextW(key);
        };
    };
    auto orderFilter = [&](bool detail, const COleDateTime& from, const COleDateTime& to, const wchar_t* key) {
        return [=, &openOrders, &orders] {
            if (!openOrders()) return;
            orders->DetailCheck().SetCheck(detail ? 1 : 0);
            orders->StartDate().SetTime(from);
            orders->EndDate().SetTime(to);
            orders->Keyword().SetWindowTextW(key);
        };
    };
    auto loadBills = [&] {
        bills->LoadBillList();
        return bills->List().GetItemCount();
    };
    auto loadOrders = [&] {
        if (!orders) return 0;
        orders->LoadOrderList();
        return orders->List().GetItemCount();
    };
    auto billParts = [&] { return bills->LastLoadTimes(); };
    auto orderParts = [&] { return orders ? orders->LastLoadTimes() : CPurBillList::LoadTimes(); };
    Run runs[] = {
        {"bill list, a month", billFilter(false, june1, june30, L""), loadBills, billParts},
        {"line list, a year, keyword", billFilter(true, jan1, dec31, L"货品123"), loadBills, billParts},
        {"order list, a month", orderFilter(false, june1, june30, L""), loadOrders, orderParts},
        {"order list, a year", orderFilter(false, jan1, dec31, L""), loadOrders, orderParts},
        // The order lists' keyword looks at numbers, remarks and search codes.
        {"order lines, a year, keyword", orderFilter(true, jan1, dec31, L"CGDD202306"), loadOrders, orderParts},
    };
    bool ok = true;
    for (Run& r : runs) {
        r.prepare();
        std::vector<double> wall, cpu, query, read, list;
        for (int i = 0; i < Runs(); ++i) {
            const auto t = Clock::now();
            const double c = CpuMs();
            r.rows = r.load();
            wall.push_back(Ms(Clock::now() - t));
            cpu.push_back(CpuMs() - c);
            const CPurBillList::LoadTimes p = r.parts();
            query.push_back(p.query);
            read.push_back(p.rows);
            list.push_back(p.list);
        }
        r.ms = Median(wall);
        r.cpu = Median(cpu);
        r.query = Median(query);
        r.read = Median(read);
        r.list = Median(list);
        ok = ok && vel::bench::Goal(r.ms < kGoalMs) && r.rows > 0;
        PrintMemory(r.what);
    }
    for (const Run& r : runs) {
        std::printf("%-30s %8.2f ms (processor %8.2f ms) %7d rows (goal < %.0f ms)\n", r.what, r.ms, r.cpu, r.rows,
                    kGoalMs);
        std::printf("    statement to its first row %7.2f | rows read into list rows %7.2f | to the list %6.2f ms\n",
                    r.query, r.read, r.list);
    }
    if (orders) orders->DestroyWindow();
    content.DestroyWindow();
    const bool lean = vel::bench::ReportPeakResident();
    return ok && lean ? 0 : 1;
}
