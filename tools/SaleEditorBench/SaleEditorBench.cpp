// SaleEditorBench [folder]: builds (or, with VEL_BENCH_SHOP, reuses) the shop
// of SaleBillBench, opens the sale-bill editor offscreen and times loading a
// stored 20-line bill into it and saving it from it (the checks, the save in
// its transaction, the reload). Prints the medians; exit code 1 when either
// takes 50 ms or more, 2 when the bill could not be loaded or saved.
#include "BenchDatabase.h"
#include "BenchFolder.h"
#include "BenchMemory.h"
#include "BenchTrace.h"
#include "CustomerApp.h"
#include "DBAdapter.h"
#include "Dialog.h"
#include "PluginMain.h"
#include "ShopBuilder.h"
#include "Util.h"
#include "VelPopupTips.h"
#include "VelToolTips.h"
#include "saleeditor/SaleBillDlg.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 5;
constexpr double kGoalMs = 50;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double MedianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

class CBenchHost : public CPluginMain {
public:
    int OnPluginCommand(int, INT_PTR, INT_PTR, INT_PTR, INT_PTR) override { return 0; }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string folder = vel::bench::PrepareProgramFolder(argc, argv, "saleeditorbench");
    if (folder.empty()) return 2;
    const auto t0 = Clock::now();
    bool opened = false;
    const bool built = vel::bench::StartShop(folder, vel::bench::MakeShop, opened);
    if (!opened) return 2;
    CUtil::CreateMemoryMapping(L"_CURLOGIN", L"1");
    CUtil::CreateMemoryMapping(L"_ISADMIN", L"1");
    CDBAdapter& db = *CDBAdapter::GetInstance();
    std::printf("shop: %d products, %d sale lines in %d bills, %s in %.0f ms\n", vel::bench::kProducts,
                vel::bench::kHistoryBills * vel::bench::kLinesPerBill, vel::bench::kHistoryBills,
                built ? "built" : "copied", Ms(Clock::now() - t0));
    // A question would wait for a user: count it and answer "no".
    int questions = 0;
    vel::ui::SetModalHook([&questions](CDialog* d) {
        ++questions;
        d->EndDialog(2);
    });

    CWnd content;
    content.CreateEx(0, nullptr, L"content", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 800, nullptr, nullptr);
    CBenchHost host;
    host.m_hMainWnd = content.GetSafeHwnd();
    auto* page = dynamic_cast<CSaleBillDlg*>(CVelCustomerApp::Get().LoadPluginItem(&host, L"FKHXSD02"));
    if (!page) return 2;
    page->MoveWindow(0, 0, 1200, 800);
    CString saleID = db.m_db.execScalarStr(
        L"SELECT SaleID FROM T_Sale WHERE IsSystem=0 AND (SELECT COUNT(*) FROM T_SaleList l WHERE l.SaleID=T_Sale.SaleID)=20 "
        L"ORDER BY SaleID DESC LIMIT 1");
    if (saleID.IsEmpty()) return 2;

    std::vector<double> loads, saves;
    int lines = 0;
    for (int r = 0; r < kRuns; ++r) {
        auto s = Clock::now();
        page->OnHostCommand(101, 0, 0, 0, CCustPluginDlg::Arg(saleID));
        loads.push_back(Ms(Clock::now() - s));
        lines = page->Lines().RowCount();
        if (lines != 20 || page->SaleID() != saleID) {
            std::fprintf(stderr, "bill %s loaded with %d lines\n", saleID.ToUtf8().c_str(), lines);
            return 2;
        }
        s = Clock::now();
        const int saved = page->SaveBill();
        saves.push_back(Ms(Clock::now() - s));
        if (!saved || questions > 0) {
            const CString tip = CVelToolTips::GetInstance() ? CVelToolTips::GetInstance()->GetText() : CString();
            const CString pop = CVelPopupTips::GetInstance() ? CVelPopupTips::GetInstance()->GetText() : CString();
            std::fprintf(stderr, "the save stopped (%d questions): %s %s\n", questions, tip.ToUtf8().c_str(),
                         pop.ToUtf8().c_str());
            return 2;
        }
        saleID = page->SaleID();
    }
    // VEL_BENCH_TRACE=1: where one more load and save spend their statements' time.
    if (std::getenv("VEL_BENCH_TRACE")) {
        vel::bench::StatementTimer timer(db.m_db.getHandle(), true);
        timer.On(true);
        page->OnHostCommand(101, 0, 0, 0, CCustPluginDlg::Arg(saleID));
        std::printf("load: statements %.2f ms (%d)\n", timer.TotalMs(), timer.Count());
        timer.PrintTop(12, 1);
        timer.Reset();
        page->SaveBill();
        std::printf("save: statements %.2f ms (%d)\n", timer.TotalMs(), timer.Count());
        timer.PrintTop(12, 1);
    }
    const double load = MedianOf(loads), save = MedianOf(saves);
    std::printf("%-58s %8.2f ms (goal < %.0f ms) %s\n", "load a stored 20-line bill into the editor", load, kGoalMs,
                load < kGoalMs ? "ok" : "TOO SLOW");
    std::printf("%-58s %8.2f ms (goal < %.0f ms) %s\n", "save it from the editor (checks, save, reload)", save, kGoalMs,
                save < kGoalMs ? "ok" : "TOO SLOW");
    page->DestroyWindow();
    content.DestroyWindow();
    db.CloseDB();
    CDBAdapter::DestroyInstance();
    const bool lean = vel::bench::ReportPeakResident();
    return load < kGoalMs && save < kGoalMs && lean ? 0 : 1;
}
