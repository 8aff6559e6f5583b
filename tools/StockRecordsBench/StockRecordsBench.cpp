// StockRecordsBench [folder]: builds the benchmark shop (100,000 products,
// 1,000,000 sale ledger rows in 2023) and 12,000 other in/out bills spread
// over the year, opens the other in/out records page offscreen and times its
// query of June 2023 (the list filled, the totals made). Exit code 1 when
// the goal is missed.
#include "BenchFolder.h"
#include "BenchTiming.h"
#include "BenchWindow.h"
#include "DBAdapter.h"
#include "ProdStockRptDlg.h"
#include "ProductBLL.h"
#include "ShopBuilder.h"
#include "Util.h"

#include <QApplication>

#include <cstdio>
#include <vector>

using vel::bench::Clock;
using vel::bench::Median;
using vel::bench::Ms;
using vel::bench::Report;

namespace {

// A multiple of 12: each month holds as many.
const int kOtherBills = vel::bench::Sized(12000, 240);

// Adds the bills in one transaction through one prepared statement that is bound anew for each
// row. The date comes from i alone, so June gets exactly kOtherBills / 12 rows, the count main
// checks.
void MakeOtherBills(CDBAdapter& db)
{
    static const wchar_t* const kinds[] = {L"库存盘盈", L"库存盘亏", L"借货出库", L"还货入库",
                                           L"消耗出库", L"报废出库", L"成品入库"};
    CppSQLite3DB& c = db.m_db;
    c.execDML(L"BEGIN");
    // Eight values are bound and the others are fixed, so the bind numbers are not column
    // positions: 4 is CustCode and 8 is CreateDate.
    CppSQLite3Statement row = c.compileStatement(
        L"INSERT INTO T_ProdStock(BillCode,FileKey,ProdID,ProdItemID,CustCode,ChangeDate,ChangeType,Count,Price,Remark,"
        L"RelFileKey,UserID,CreateDate) VALUES(?,?,?,'',?,?,?,?,1,'',  '',2,?)");
    for (int i = 0; i < kOtherBills; ++i) {
        // 7919 shares no factor with 100,000, so in a shop of that many products 12,000 bills land
        // on different ones before the shift below. The highest value, 11,999 * 7919 = 95,020,081,
        // still fits an int.
        const int p = (i * 7919) % vel::bench::kProducts;
        // Products with items are kept out: their rows would name an item.
        const int prod = vel::bench::HasItems(p) ? p - 1 : p;
        const wchar_t* kind = kinds[i % 7];
        // Must follow the order of kinds: positions 0, 3 and 6 bring goods in, and this sets the
        // sign of Count. For i = 8 the position is 1, goods out, and the count is -1 - 3 = -4.
        const bool in = i % 7 == 0 || i % 7 == 3 || i % 7 == 6;
        CString key, date, cust, bill;
        key.Format(L"OB%030d", i);
        // The day stops at 28 so that February has it too. i = 17 gives month 6, day 2.
        date.Format(L"2023-%02d-%02d", 1 + i % 12, 1 + (i / 12) % 28);
        cust.Format(L"C%04d", i % 1000);
        bill.Format(i % 5 == 0 ? L"REL-%d" : L"", i);
        row.bind(1, bill);
        row.bind(2, key);
        row.bind(3, vel::bench::ProdID(prod));
        // Only the lending and return rows carry a customer code.
        row.bind(4, i % 7 == 2 || i % 7 == 3 ? cust : CString());
        row.bind(5, date);
        row.bind(6, kind);
        row.bind(7, in ? 1.0 + i % 5 : -1.0 - i % 5);
        row.bind(8, date + L" 10:00:00");
        row.execDML();
    }
    c.execDML(L"COMMIT");
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // Qt picks its platform when QApplication is made, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string folder = vel::bench::PrepareProgramFolder(argc, argv, "StockRecordsBench");
    if (folder.empty()) return 2;
    CDBAdapter* db = vel::bench::OpenShopDatabase(folder);
    const auto b0 = Clock::now();
    vel::bench::MakeShop(*db);
    MakeOtherBills(*db);
    std::printf("shop of %d ledger rows and %d other in/out bills made in %.0f ms\n",
                db->ExecForScalarInt(L"SELECT COUNT(*) FROM T_ProdStock"), kOtherBills, Ms(Clock::now() - b0));

    vel::bench::CHostWindow host;
    if (!host.Make()) return 2;
    CProdStockRptDlg page(&host);
    page.m_strFuncCode = L"FQTCRK";
    if (!page.Create(CProdStockRptDlg::IDD, &host)) return 2;
    page.MoveWindow(0, 0, 1150, 700);
    page.ShowWindow(SW_SHOW);
    page.FromDate().SetTime(COleDateTime(2023, 6, 1, 0, 0, 0));
    page.ToDate().SetTime(COleDateTime(2023, 6, 30, 0, 0, 0));
    // Works off the events of showing the page, so that they don't count in the first round.
    QCoreApplication::processEvents();

    std::vector<double> wall, cpu, plain;
    int rows = 0;
    for (int r = 0; r < vel::bench::Rounds(9); ++r) {
        const double c0 = vel::bench::ThreadCpuMs();
        const auto t0 = Clock::now();
        page.OnBtnQuery();
        wall.push_back(Ms(Clock::now() - t0));
        cpu.push_back(vel::bench::ThreadCpuMs() - c0);
        rows = page.List().GetItemCount();
        // Events the query left behind run here, outside both clocks.
        QCoreApplication::processEvents();
    }
    CProductBLL bll;
    for (int r = 0; r < vel::bench::Rounds(9); ++r) {
        const auto t0 = Clock::now();
        CppSQLite3Query q = bll.QueryOtherStockRecords(L"", L"", L"", L"2023-06-01", L"2023-06-30", L"");
        int n = 0;
        // SQLite finds rows while they are stepped through, so the time is complete only when the
        // walk reaches the end.
        for (; !q.eof(); q.nextRow()) ++n;
        q.finalize();
        plain.push_back(Ms(Clock::now() - t0));
    }
    std::printf("rows of June 2023 listed: %d\n", rows);
    vel::bench::Info("records query alone (QueryOtherStockRecords, median of 9)", Median(plain));
    vel::bench::Info("records page query, processor time (median of 9)", Median(cpu));
    // 12,000 bills give 1000 rows; the shop's own sale rows of June must not be among them. With a
    // wrong count Report isn't called and the exit code is 1.
    const bool ok = rows == kOtherBills / 12 &&
                    Report("records page: a month's query over 1,000,000 ledger rows (median of 9)", Median(wall), 500);
    page.DestroyWindow();
    return ok ? 0 : 1;
}
