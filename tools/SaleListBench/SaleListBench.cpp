// SaleListBench [folder]: builds the shop of SaleBillBench, opens the sale-bill
// list offscreen on one month of it and times its refresh, one row per bill
// and one row per line, with and without a keyword; prints the medians. Exit
// code 1 when a goal is missed.
#include "BenchDatabase.h"
#include "BenchFolder.h"
#include "CustomerApp.h"
#include "DBAdapter.h"
#include "PluginMain.h"
#include "ShopBuilder.h"
#include "Util.h"
#include "salebill/SaleListDlg.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 5;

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

// Medians of the wall time and of the processor time.
std::pair<double, double> Median(const std::function<void()>& run)
{
    std::vector<double> times, cpu;
    for (int i = 0; i < kRuns; ++i) {
        const auto t = Clock::now();
        const double c = CpuMs();
        run();
        times.push_back(Ms(Clock::now() - t));
        cpu.push_back(CpuMs() - c);
    }
    std::sort(times.begin(), times.end());
    std::sort(cpu.begin(), cpu.end());
    return {times[times.size() / 2], cpu[cpu.size() / 2]};
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string folder = vel::bench::PrepareProgramFolder(argc, argv, "salelistbench");
    if (folder.empty()) return 2;
    if (!vel::bench::StartBenchDatabase(folder)) return 2;
    CUtil::CreateMemoryMapping(L"_CURLOGIN", L"1");
    CUtil::CreateMemoryMapping(L"_ISADMIN", L"1");
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const auto t0 = Clock::now();
    vel::bench::MakeShop(db);
    std::printf("shop: %d products, %d sale lines in %d bills, built in %.0f ms\n", vel::bench::kProducts,
                vel::bench::kHistoryBills * vel::bench::kLinesPerBill, vel::bench::kHistoryBills, Ms(Clock::now() - t0));

    CWnd content;
    content.CreateEx(0, nullptr, L"content", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 800, nullptr, nullptr);
    CBenchHost host;
    host.m_hMainWnd = content.GetSafeHwnd();
    CUtil::SetVelClientINIVal(L"BILLSETTING", L"SALELISTSHOWPROD", L"0");
    auto* list = dynamic_cast<CSaleListDlg*>(CVelCustomerApp::Get().LoadPluginItem(&host, L"FKHXSL01"));
    if (!list) return 2;
    list->MoveWindow(0, 0, 1200, 800);
    list->StartDate().SetTime(COleDateTime(2023, 5, 1, 0, 0, 0));
    list->EndDate().SetTime(COleDateTime(2023, 5, 31, 0, 0, 0));

    struct Run {
        const char* what;
        bool detail;
        const wchar_t* key;
        double goal;
        double ms = 0;
        double cpuMs = 0;
        int rows = 0;
    } runs[] = {{"bill rows", false, L"", 300},
                {"bill rows, keyword", false, L"XSD202305", 300},
                {"line rows", true, L"", 1000},
                {"line rows, keyword", true, L"货品", 1000}};
    bool ok = true;
    for (Run& r : runs) {
        list->DetailCheck().SetCheck(r.detail ? 1 : 0);
        list->Keyword().SetWindowTextW(r.key);
        std::tie(r.ms, r.cpuMs) = Median([&] {
            list->Refresh();
            r.rows = list->List().GetItemCount();
        });
        ok = ok && r.ms < r.goal && r.rows > 0;
    }
    for (const Run& r : runs)
        std::printf("sale list refresh, %-20s %8.2f ms (processor %8.2f ms)  %6d rows  (goal < %.0f ms)\n", r.what, r.ms,
                    r.cpuMs, r.rows, r.goal);
    list->DestroyWindow();
    content.DestroyWindow();
    return ok ? 0 : 1;
}
