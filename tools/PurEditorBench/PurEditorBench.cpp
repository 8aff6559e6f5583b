// PurEditorBench [folder]: builds (or, with VEL_BENCH_SHOP, reuses) the shop
// of PurBillBench, stores a purchase bill of 500 lines, opens the purchase
// bill editor offscreen and times opening that bill in it and saving it from
// the save button (the checks, the save in its transaction, the reload).
// Prints the medians with their processor time; exit code 1 when one takes
// its goal or more, 2 when the bill could not be opened or saved. Each step
// ends with the page painted; VEL_BENCH_NOPAINT=1 leaves the painting out,
// to see the editor's own work apart from the drawing.
#include "BenchDatabase.h"
#include "BenchHost.h"
#include "BenchFolder.h"
#include "BenchMemory.h"
#include "BenchTiming.h"
#include "BenchTrace.h"
#include "DBAdapter.h"
#include "Dialog.h"
#include "PluginMain.h"
#include "PurchaseShop.h"
#include "ShopBuilder.h"
#include "SupplierApp.h"
#include "SupplierBll.h"
#include "Util.h"
#include "VelPopupTips.h"
#include "VelToolTips.h"
#include "VelToolBar.h"
#include "purbill/SuppInStockDlg.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace vel::bench;

namespace {

const int kRuns = Sized(7, 2);
const int kBillLines = Sized(500, 20);
constexpr double kOpenGoalMs = 300;
constexpr double kSaveGoalMs = 500;

// A bill of 500 lines of random products (items where they have them), all
// paid in cash; its PurID.
CString StoreBigBill()
{
    double total = 0;
    const std::vector<std::vector<CString>> lines = RandomPurchaseLines(23, kBillLines, 22, total);
    const std::vector<CString> head{L"0", L"", kSupplier, L"2024-06-10", L"", L"", L"老板", Text2(total), L"1",
                                    Text2(total), Text2(total), L"0.00", L"1"};
    CDBAdapter& db = *CDBAdapter::GetInstance();
    CSupplierBll bll;
    CString error;
    db.BeginTransaction();
    const CString id = bll.SavePurBill(error, head, lines, {{L"现金", Text2(total), L"1"}}, Json::Value());
    if (id == L"0") {
        db.RollbackIfOpen();
        std::fprintf(stderr, "the bill could not be stored: %s\n", error.ToUtf8().c_str());
        return CString();
    }
    db.CommitTransaction();
    return id;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string folder = PrepareProgramFolder(argc, argv, "pureditorbench");
    if (folder.empty()) return 2;
    if (!StartPurchaseShop(folder)) return 2;
    CDBAdapter& db = *CDBAdapter::GetInstance();
    CString purID = StoreBigBill();
    if (purID.IsEmpty()) return 2;
    // A question would wait for a user: count it and answer "no".
    int questions = 0;
    vel::ui::SetModalHook([&questions](CDialog* d) {
        ++questions;
        d->EndDialog(2);
    });

    CWnd content;
    content.CreateEx(0, nullptr, L"content", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 800, nullptr, nullptr);
    CQuietBenchHost host;
    host.m_hMainWnd = content.GetSafeHwnd();
    auto* page = dynamic_cast<CSuppInStockDlg*>(CVelSupplierApp::Get().LoadPluginItem(&host, L"FGYSJHD01"));
    if (!page) return 2;
    page->MoveWindow(0, 0, 1200, 800);
    page->ShowWindow(SW_SHOW);

    std::vector<double> opens, saves, opensCpu, savesCpu;
    for (int r = 0; r < kRuns; ++r) {
        double c0 = ThreadCpuMs();
        auto s = Clock::now();
        page->OnHostCommand(101, 0, 0, 0, CSuppPluginDlg::Arg(purID));
        if (!std::getenv("VEL_BENCH_NOPAINT")) QApplication::processEvents();
        opens.push_back(Ms(Clock::now() - s));
        opensCpu.push_back(ThreadCpuMs() - c0);
        if (page->Lines().RowCount() != kBillLines || page->PurID() != purID) {
            std::fprintf(stderr, "bill %s opened with %d lines\n", purID.ToUtf8().c_str(), page->Lines().RowCount());
            return 2;
        }
        c0 = ThreadCpuMs();
        s = Clock::now();
        page->SendMessage(CVelToolBar::MSG_COMMAND, CVelToolBar::ID_SAVE, 0);
        if (!std::getenv("VEL_BENCH_NOPAINT")) QApplication::processEvents();
        saves.push_back(Ms(Clock::now() - s));
        savesCpu.push_back(ThreadCpuMs() - c0);
        const CString tip = CVelToolTips::GetInstance() ? CVelToolTips::GetInstance()->GetText() : CString();
        if (tip != L"单据保存成功！" || questions > 0 || page->Lines().RowCount() != kBillLines) {
            const CString pop = CVelPopupTips::GetInstance() ? CVelPopupTips::GetInstance()->GetText() : CString();
            std::fprintf(stderr, "the save stopped (%d questions): %s %s\n", questions, tip.ToUtf8().c_str(),
                         pop.ToUtf8().c_str());
            return 2;
        }
        purID = page->PurID();
    }
    // VEL_BENCH_TRACE=1: where one more opening and saving spend their statements' time.
    if (std::getenv("VEL_BENCH_TRACE")) {
        StatementTimer timer(db.m_db.getHandle(), true);
        timer.On(true);
        page->OnHostCommand(101, 0, 0, 0, CSuppPluginDlg::Arg(purID));
        std::printf("open: statements %.2f ms (%d)\n", timer.TotalMs(), timer.Count());
        timer.PrintTop(12, 1);
        timer.Reset();
        page->SendMessage(CVelToolBar::MSG_COMMAND, CVelToolBar::ID_SAVE, 0);
        std::printf("save: statements %.2f ms (%d)\n", timer.TotalMs(), timer.Count());
        timer.PrintTop(12, 1);
    }
    const double open = Median(opens), save = Median(saves);
    std::printf("%-52s %8.2f ms (cpu %7.2f ms, goal < %.0f ms) %s\n", "open a saved 500-line bill in the editor", open,
                Median(opensCpu), kOpenGoalMs, open < kOpenGoalMs ? "ok" : "TOO SLOW");
    std::printf("%-52s %8.2f ms (cpu %7.2f ms, goal < %.0f ms) %s\n", "save it from the button to the reloaded bill", save,
                Median(savesCpu), kSaveGoalMs, save < kSaveGoalMs ? "ok" : "TOO SLOW");
    page->DestroyWindow();
    content.DestroyWindow();
    db.CloseDB();
    CDBAdapter::DestroyInstance();
    const bool lean = ReportPeakResident();
    return Goal(open < kOpenGoalMs && save < kSaveGoalMs) && lean ? 0 : 1;
}
