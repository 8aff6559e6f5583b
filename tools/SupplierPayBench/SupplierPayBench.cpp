// SupplierPayBench [folder]: builds the shop of SupplierBench (its first
// supplier owing 5,000 purchase bills), then fills the payables window and
// opens the supplier payment dialog of that supplier, offscreen, and prints
// the median times with the processor time they took. Exit code 1 when a
// goal is missed.
#include "BenchDatabase.h"
#include "BenchFolder.h"
#include "BenchMemory.h"
#include "BenchTiming.h"
#include "DBAdapter.h"
#include "PluginMain.h"
#include "SuppPayDlg.h"
#include "SupplierApp.h"
#include "SupplierBenchShop.h"
#include "Util.h"
#include "VelPayListDlg.h"

#include <QApplication>

#include <cstdio>
#include <functional>
#include <vector>

using vel::bench::Clock;
using vel::bench::Ms;
using namespace vel::bench::supplier;

namespace {

const int kRuns = vel::bench::Sized(5, 2);

// Answers 0 to every command of a plug-in and does nothing else, so the page runs without the main
// program.
class CBenchHost : public CPluginMain {
public:
    int OnPluginCommand(int, INT_PTR, INT_PTR, INT_PTR, INT_PTR) override { return 0; }
};

// The payment dialog, shown and filled without a modal loop.
class CBenchPay : public CSuppPayDlg {
public:
    explicit CBenchPay(CWnd* parent) : CSuppPayDlg(parent) {}
    // Lets main pass the dialog's own template to CreateIndirect, which returns once the dialog is
    // made, where a modal call would wait for a user.
    DialogTemplate Template() const { return GetTemplate(); }
};

// In milliseconds. The two medians are taken separately, so they may come from different runs.
struct Timing {
    double wall, cpu; // medians of the runs
};

// Takes both clocks around the same call. The processor time is that of the calling thread only,
// so a wall time well above it points to waiting or to work on other threads.
Timing Time(const std::function<void()>& run)
{
    std::vector<double> wall, cpu;
    for (int i = 0; i < kRuns; ++i) {
        const auto t0 = Clock::now();
        const double c0 = vel::bench::ThreadCpuMs();
        run();
        wall.push_back(Ms(Clock::now() - t0));
        cpu.push_back(vel::bench::ThreadCpuMs() - c0);
    }
    return {vel::bench::Median(wall), vel::bench::Median(cpu)};
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string folder = vel::bench::PrepareProgramFolder(argc, argv, "supplierpaybench");
    if (folder.empty()) return 2;
    if (!vel::bench::StartBossDatabase(folder)) return 2;
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const auto t0 = Clock::now();
    MakeShop(db);
    std::printf("shop: %d suppliers, %d purchase bills (%d of the first supplier), %d payment lines, built in %.0f ms\n",
                kSuppliers, kBills, kFirstSupplierBills, kPaymentLines, Ms(Clock::now() - t0));

    CWnd content;
    content.CreateEx(0, nullptr, L"content", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 800, nullptr, nullptr);
    CBenchHost host;
    host.m_hMainWnd = content.GetSafeHwnd();
    // Null when the entry gives no page or one of another class; the run then ends with code 2.
    auto* page = dynamic_cast<CVelPayListDlg*>(CVelSupplierApp::Get().LoadPluginItem(&host, L"FYFK01"));
    if (!page) return 2;
    page->MoveWindow(0, 0, 1200, 800);
    // The same supplier name and date that SupplierBench passes to GetSupOweList. They are set
    // once before the clock starts, so each run loads the same payables.
    page->Supplier().SetWindowTextW(Name(0));
    page->Date().SetTime(CUtil::CString2COleDateTime(L"2099-12-31"));
    int payRows = 0;
    const Timing payables = Time([&] {
        page->LoadPayables();
        payRows = page->List().GetItemCount();
    });

    int billRows = 0;
    // A new dialog for each run, so none starts from a filled list. Making and destroying it are
    // inside the measured time.
    const Timing payDlg = Time([&] {
        CBenchPay dlg(&content);
        // The mode and the supplier must be set before CreateIndirect, because the dialog
        // initialises itself during that call; the row count is read straight after it.
        dlg.m_nMode = 0;
        dlg.m_strSupplierName = Name(0);
        dlg.m_strSupplierCode = Code(0);
        dlg.CreateIndirect(dlg.Template(), &content);
        billRows = dlg.List().GetItemCount();
        dlg.DestroyWindow();
    });

    std::printf("payables window fill:       %8.2f ms (cpu %8.2f ms)  %6d rows  (goal < 300 ms)\n", payables.wall,
                payables.cpu, payRows);
    std::printf("payment dialog open:        %8.2f ms (cpu %8.2f ms)  %6d rows  (goal < 300 ms)\n", payDlg.wall,
                payDlg.cpu, billRows);
    page->DestroyWindow();
    content.DestroyWindow();
    const bool lean = vel::bench::ReportPeakResident();
    // Only the wall times and the peak memory decide the exit code. The processor times and row
    // counts are printed for the reader.
    return vel::bench::Goal(payables.wall < 300 && payDlg.wall < 300) && lean ? 0 : 1;
}
