// PurOrderBench [folder]: builds (or, with VEL_BENCH_SHOP, reuses) the shop
// of PurBillBench, stores a purchase order of 500 lines, opens the purchase
// order editor offscreen and times opening that order in it, then puts
// 5,000 product rows below their low-stock level and times the low-stock
// fill of a new order (host command 122, kind 10). Prints the medians with
// their processor time; exit code 1 when one takes its goal or more, 2 when
// the order could not be stored or opened or the fill came out wrong.
#include "BenchDatabase.h"
#include "BenchHost.h"
#include "BenchFolder.h"
#include "BenchMemory.h"
#include "BenchTiming.h"
#include "BenchTrace.h"
#include "DBAdapter.h"
#include "DBTransaction.h"
#include "Dialog.h"
#include "PluginMain.h"
#include "PurchaseShop.h"
#include "ShopBuilder.h"
#include "SupplierApp.h"
#include "SupplierBll.h"
#include "Util.h"
#include "purorder/SPOrderBillEditDlg.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace vel::bench;

namespace {

const int kRuns = Sized(7, 2);
const int kOrderLines = Sized(500, 20);
const int kLowRows = Sized(5000, 50);
constexpr double kOpenGoalMs = 300;
constexpr double kFillGoalMs = 1000;

// An order of 500 lines of random products (items where they have them)
// with a deposit; its PurID.
CString StoreBigOrder()
{
    double total = 0;
    const std::vector<std::vector<CString>> lines = RandomPurchaseLines(29, kOrderLines, 17, total);
    CString id, error, code;
    const bool ok = vel::db::InTransaction([&] {
        id = CSupplierBll().SavePurOrder(error, code,
                                         {L"0", L"", kSupplier, L"2024-06-10", L"", L"", L"老板", Text2(total), L"1",
                                          Text2(total), L"100.00", L"BENCHORDER", L"现金", L"0"},
                                         lines, Json::Value());
        return id != L"0";
    });
    if (!ok) {
        std::fprintf(stderr, "the order could not be stored: %s\n", error.ToUtf8().c_str());
        return CString();
    }
    return id;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string folder = PrepareProgramFolder(argc, argv, "purorderbench");
    if (folder.empty()) return 2;
    if (!StartPurchaseShop(folder)) return 2;
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const CString purID = StoreBigOrder();
    if (purID.IsEmpty()) return 2;
    // Exactly 5,000 rows of the product view below their level: plain
    // products only, so that each is one row.
    db.m_db.execDML(L"UPDATE T_Prod SET LowStock=-1e9; UPDATE T_ProdItem SET LowStock=-1e9");
    CString low;
    low.Format(L"UPDATE T_Prod SET LowStock=CurStock+3 WHERE ProdID IN (SELECT ProdID FROM T_Prod WHERE ProdID NOT IN "
               L"(SELECT ProdID FROM T_ProdItem) ORDER BY ProdID LIMIT %d)",
               kLowRows);
    db.m_db.execDML(low);

    CWnd content;
    content.CreateEx(0, nullptr, L"content", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 800, nullptr, nullptr);
    CQuietBenchHost host;
    host.m_hMainWnd = content.GetSafeHwnd();
    auto* page = dynamic_cast<CSPOrderBillEditDlg*>(CVelSupplierApp::Get().LoadPluginItem(&host, L"FCGDD01"));
    if (!page) return 2;
    page->MoveWindow(0, 0, 1200, 800);
    page->ShowWindow(SW_SHOW);

    std::vector<double> opens, fills, opensCpu, fillsCpu;
    for (int r = 0; r < kRuns; ++r) {
        double c0 = ThreadCpuMs();
        auto s = Clock::now();
        page->OnHostCommand(101, 0, 0, 0, CSuppPluginDlg::Arg(purID));
        QApplication::processEvents();
        opens.push_back(Ms(Clock::now() - s));
        opensCpu.push_back(ThreadCpuMs() - c0);
        if (page->Lines().RowCount() != kOrderLines || page->PurID() != purID) {
            std::fprintf(stderr, "order %s opened with %d lines\n", purID.ToUtf8().c_str(), page->Lines().RowCount());
            return 2;
        }
        c0 = ThreadCpuMs();
        s = Clock::now();
        page->OnHostCommand(122, CSuppPluginDlg::Arg(CString(L"FCGDD01")), 0, 10, 0);
        QApplication::processEvents();
        fills.push_back(Ms(Clock::now() - s));
        fillsCpu.push_back(ThreadCpuMs() - c0);
        if (page->Lines().RowCount() != kLowRows || page->Lines().Cell(0, vel::purorder::OC_SHOWCOUNT).IsEmpty()) {
            std::fprintf(stderr, "the low-stock fill gave %d lines\n", page->Lines().RowCount());
            return 2;
        }
    }
    // VEL_BENCH_TRACE=1: where one more opening and fill spend their statements' time.
    if (std::getenv("VEL_BENCH_TRACE")) {
        StatementTimer timer(db.m_db.getHandle(), true);
        auto s = Clock::now();
        page->OnHostCommand(101, 0, 0, 0, CSuppPluginDlg::Arg(purID));
        std::printf("open: %.2f ms, statements %.2f ms (%d)\n", Ms(Clock::now() - s), timer.TotalMs(), timer.Count());
        timer.PrintTop(8, 1);
        timer.Reset();
        s = Clock::now();
        page->OnHostCommand(122, CSuppPluginDlg::Arg(CString(L"FCGDD01")), 0, 10, 0);
        std::printf("fill: %.2f ms, statements %.2f ms (%d)\n", Ms(Clock::now() - s), timer.TotalMs(), timer.Count());
        timer.PrintTop(8, 1);
    }
    const double open = Median(opens), fill = Median(fills);
    std::printf("%-52s %8.2f ms (cpu %7.2f ms, goal < %.0f ms) %s\n", "open a saved 500-line order in the editor", open,
                Median(opensCpu), kOpenGoalMs, open < kOpenGoalMs ? "ok" : "TOO SLOW");
    std::printf("%-52s %8.2f ms (cpu %7.2f ms, goal < %.0f ms) %s\n", "fill a new order from 5,000 low-stock products",
                fill, Median(fillsCpu), kFillGoalMs, fill < kFillGoalMs ? "ok" : "TOO SLOW");
    page->DestroyWindow();
    content.DestroyWindow();
    db.CloseDB();
    CDBAdapter::DestroyInstance();
    const bool lean = ReportPeakResident();
    return Goal(open < kOpenGoalMs && fill < kFillGoalMs) && lean ? 0 : 1;
}
