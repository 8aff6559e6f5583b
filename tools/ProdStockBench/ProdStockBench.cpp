// ProdStockBench [folder]: builds 10,000 serial-number products with ten
// numbers each in a new VelDB.db, then times the serial-number page's query
// of all 100,000 numbers and 1,000 stock-taking lines typed into the
// stock-taking dialog until every one shows as a row. Exit code 1 when a
// goal is missed.
#include "BenchFolder.h"
#include "BenchTiming.h"
#include "BenchWindow.h"
#include "DBAdapter.h"
#include "ProdCheckStockDlg.h"
#include "ProductBLL.h"
#include "SCNOMgrDlg.h"
#include "Util.h"

#include <QApplication>

#include <cstdio>
#include <vector>

using vel::bench::Clock;
using vel::bench::Median;
using vel::bench::Ms;
using vel::bench::Report;

namespace {

const int kProducts = vel::bench::Sized(10000, 200);
constexpr int kNumbersEach = 10;
const int kScanLines = vel::bench::Sized(1000, 30);

// Inserts everything in one transaction through two statements that are prepared once and bound
// again for each row. Without the BEGIN, SQLite would commit each of the 110,000 inserts of a
// full-size run on its own, which takes far longer.
void MakeCatalogue(CDBAdapter& db)
{
    CppSQLite3DB& c = db.m_db;
    c.execDML(L"BEGIN");
    CppSQLite3Statement prod = c.compileStatement(
        L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,TypeFlag,SKUID,CurStock,Status,"
        L"CreateDate,UpdateDate) VALUES(?,?,?,?,'121','111',9,'',?,'1','2024-01-01','2024-01-01')");
    CppSQLite3Statement number = c.compileStatement(
        L"INSERT INTO T_ProdIMEI(ProdID,ProdItemID,BillType,BillCode,BillDate,IMEINO,IMEICount,CreateDate,UpdateDate) "
        L"VALUES(?,'','进货单','JH1','2024-01-01',?,1,'2024-01-01','2024-01-01')");
    for (int i = 0; i < kProducts; ++i) {
        CString code, name, search;
        code.Format(L"69%011d", i);
        name.Format(L"手机%d", i);
        search.Format(L"sj%06d", i);
        const CString id = vel::bench::RowKey(L"P", i);
        // CurStock gets the same ten that the inner loop then inserts as number rows, so stock and
        // numbers agree.
        prod.bindAll({id, code, name, search, static_cast<double>(kNumbersEach)});
        prod.execDML();
        for (int k = 0; k < kNumbersEach; ++k) {
            CString no;
            // Product and position together make the number unique: product 42, number 3 gives
            // 860000042000003, 15 digits.
            no.Format(L"86%07d%06d", i, k);
            number.bindAll({id, no});
            number.execDML();
        }
    }
    c.execDML(L"COMMIT");
}

} // namespace

int main(int argc, char** argv)
{
    // Unbuffered output, so lines already printed are not lost if a later step crashes.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // Must come before the QApplication is constructed, because Qt chooses its platform plugin
    // there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string folder = vel::bench::PrepareProgramFolder(argc, argv, "ProdStockBench");
    // Exit code 2 stands for a failed set-up, apart from the 1 of a missed goal.
    if (folder.empty()) return 2;
    CDBAdapter* db = vel::bench::OpenShopDatabase(folder);
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"IMEIQUERY", L"1");
    const auto b0 = Clock::now();
    MakeCatalogue(*db);
    std::printf("%d products with %d numbers made in %.0f ms\n", kProducts, kProducts * kNumbersEach,
                Ms(Clock::now() - b0));

    vel::bench::CHostWindow host;
    if (!host.Make()) return 2;
    bool ok = true;

    {
        CSCNOMgrDlg page(&host);
        page.m_strFuncCode = L"FCHGL";
        if (!page.Create(CSCNOMgrDlg::IDD, &host)) return 2;
        page.MoveWindow(0, 0, 1150, 700);
        page.ShowWindow(SW_SHOW);
        // Handles the events left by creating and showing the page, so that they do not fall into
        // the first timed round.
        QCoreApplication::processEvents();
        std::vector<double> t, cpu;
        for (int r = 0; r < vel::bench::Rounds(3); ++r) {
            const auto t0 = Clock::now();
            const double c0 = vel::bench::ThreadCpuMs();
            page.OnBtnQuery();
            t.push_back(Ms(Clock::now() - t0));
            cpu.push_back(vel::bench::ThreadCpuMs() - c0);
        }
        std::printf("the serial-number page shows %d rows\n", page.List().GetItemCount());
        // A quick query that leaves rows out, or shows too many, must fail the run whatever its
        // time.
        if (page.List().GetItemCount() != kProducts * kNumbersEach) ok = false;
        vel::bench::Info("  processor time of the query (median)", Median(cpu));
        // &= does not short-circuit, so the figure is still reported after an earlier check has
        // failed.
        ok &= Report("serial-number page: 100,000 numbers (median)", Median(t), 1000);
        {
            // Reads the numbers without the page, to show how much of the time above is the query
            // and how much the page's own work.
            CppSQLite3Query q;
            const auto q0 = Clock::now();
            CProductBLL().SearchIMEIList(q, L"", L"", 0);
            int n = 0;
            for (; !q.eof(); q.nextRow()) ++n;
            vel::bench::Info("  of which the query read to its end", Ms(Clock::now() - q0));
        }
        page.DestroyWindow();
    }

    {
        CProdCheckStockDlg dlg(&host);
        if (!dlg.Create(CProdCheckStockDlg::IDD, &host)) return 2;
        dlg.ShowWindow(SW_SHOW);
        QCoreApplication::processEvents();
        const HWND edit = dlg.Edit().m_hWnd;
        const auto t0 = Clock::now();
        for (int n = 0; n < kScanLines; ++n) {
            CString line;
            line.Format(L"69%011d %d", (n * 7) % kProducts, n % 13);
            dlg.Edit().ReplaceSel(line);
            // The Return key is handed straight to the dialog's message filter instead of being
            // posted, so it is handled before the next line is typed.
            MSG enter{edit, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
            dlg.PreTranslateMessage(&enter);
            // The collector types while the window goes on working.
            if (n % 50 == 0) QCoreApplication::processEvents();
        }
        // Rows may still be arriving after the last key. The loop pumps events until the count is
        // reached, and the deadline keeps a lost row from hanging the run; the count check below
        // then fails it. The waiting is part of the measured time.
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (dlg.List().GetItemCount() < kScanLines && Clock::now() < deadline) QCoreApplication::processEvents();
        const double ms = Ms(Clock::now() - t0);
        std::printf("the stock-taking dialog shows %d rows\n", dlg.List().GetItemCount());
        if (dlg.List().GetItemCount() != kScanLines) ok = false;
        ok &= Report("stock-taking: 1,000 scanned lines all shown", ms, 5000);
        dlg.DestroyWindow();
    }
    return ok ? 0 : 1;
}
