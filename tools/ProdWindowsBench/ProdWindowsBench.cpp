// ProdWindowsBench [folder]: builds 100,000 products (every tenth with two
// SKU items, unit rows and stock) in a new VelDB.db, opens the product list
// page and the batch windows offscreen and times the first load, a query of
// every product, the batch management list, a scan look-up, the transfer
// bill's multi-select search, the transfer bill list of 5,000 bills and a
// batch price change of 1,000 products. Exit code 1 when a goal is missed.
#include "BenchFolder.h"
#include "BenchMemory.h"
#include "BenchTiming.h"
#include "BenchWindow.h"
#include "DBAdapter.h"
#include "ProdBomSelDlg.h"
#include "ProdListDlg.h"
#include "ProdMuMgrDlg.h"
#include "ProdPriceDlgs.h"
#include "ProdReqStoreListDlg.h"
#include "ProductBLL.h"
#include "SelProdByCodeDlg.h"
#include "Util.h"

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <vector>

using vel::bench::Clock;
using vel::bench::Median;
using vel::bench::Ms;
using vel::bench::Report;

namespace {

// More than the products of the batch price change.
const int kProducts = vel::bench::Sized(100000, 300);

// Catalogue, bills and price selection all take their keys from here, so a key built later from
// the same prefix and number matches the stored row.
CString Id(const wchar_t* prefix, int i) { return vel::bench::RowKey(prefix, i); }

// Fills products, units and SKU items in one transaction. The two special kinds overlap: numbers
// ending in 3 get SKU items and multiples of 7 get a second unit, so product 63 has both.
void MakeCatalogue(CDBAdapter& db)
{
    CppSQLite3DB& c = db.m_db;
    vel::bench::UseTwoTitleTemplate(c);
    c.execDML(L"BEGIN");
    CppSQLite3Statement prod = c.compileStatement(
        L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,TypeFlag,SKUID,SalePrice,"
        L"WholeSalePrice,InPrice,CurStock,Remark,Status,CreateDate,UpdateDate) VALUES(?,?,?,?,'121','111',?,?,?,?,?,?,"
        L"'备注','1','2024-01-01','2024-01-01')");
    CppSQLite3Statement unit = c.compileStatement(
        L"INSERT INTO T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate,IsShowStock) VALUES(?,'111','111',1,?)");
    CppSQLite3Statement box = c.compileStatement(
        L"INSERT INTO T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate,IsShowStock) VALUES(?,'111','116',12,1)");
    CppSQLite3Statement item = c.compileStatement(
        L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUID,SKUVal,SalePrice,CurStock,Status) "
        L"VALUES(?,?,?,'DFT100',?,9,1,'1')");
    for (int i = 0; i < kProducts; ++i) {
        CString code, name, search;
        code.Format(L"69%011d", i);
        name.Format(L"货品%d", i);
        search.Format(L"hp%06d", i);
        const bool advanced = i % 10 == 3;
        // The three prices move together, so sale price stays above wholesale price and that above
        // purchase price. Product 13 gets 14.0, 13.8 and 13.5 with a stock of 13.
        prod.bindAll({Id(L"P", i), code, name, search, advanced ? 2 : 1, advanced ? L"DFT100" : L"", 1.0 + i % 97,
                      0.8 + i % 97, 0.5 + i % 97, static_cast<double>(i % 50)});
        prod.execDML();
        const bool boxed = i % 7 == 0;
        // Exactly one unit row of a product carries IsShowStock 1: the base unit normally, or the
        // row with rate 12 when there is one.
        unit.bindAll({Id(L"P", i), boxed ? 0 : 1});
        unit.execDML();
        if (boxed) {
            box.bind(1, Id(L"P", i));
            box.execDML();
        }
        // The test of advanced sits in the loop condition, so plain products make no pass.
        for (int k = 0; advanced && k < 2; ++k) {
            CString val, icode;
            val.Format(L"{\"颜色\":\"色%d\",\"尺码\":\"%d\"}", k, 40 + k);
            icode.Format(L"%s%d", code.GetString(), k);
            // Item keys are the product number times ten plus the position, which the price change
            // at the end relies on. Product 13 owns items 130 and 131, with the codes
            // 69000000000130 and 69000000000131.
            item.bindAll({Id(L"P", i), Id(L"I", i * 10 + k), icode, val});
            item.execDML();
        }
    }
    c.execDML(L"COMMIT");
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string folder = vel::bench::PrepareProgramFolder(argc, argv, "ProdWindowsBench");
    if (folder.empty()) return 2;
    CDBAdapter* db = vel::bench::OpenShopDatabase(folder);
    // Written before the list page is created, so the page finds the setting already in place.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"PRODLISTMODE", L"0");
    const auto b0 = Clock::now();
    MakeCatalogue(*db);
    std::printf("catalogue of %d products made in %.0f ms\n", kProducts, Ms(Clock::now() - b0));

    vel::bench::CHostWindow host;
    if (!host.Make()) return 2;
    bool ok = true;

    // The product list page.
    CProdListDlg list(&host);
    list.m_strFuncCode = L"FHPLB01";
    if (!list.Create(CProdListDlg::IDD, &host)) return 2;
    list.MoveWindow(0, 0, 1150, 700);
    list.ShowWindow(SW_SHOW);
    QCoreApplication::processEvents();
    std::vector<double> t;
    for (int r = 0; r < vel::bench::Rounds(15); ++r) {
        const auto t0 = Clock::now();
        // The limited load, as opposed to the 0 passed further down, which loads every product.
        list.LoadProdList(CProdListDlg::FIRST_LOAD_LIMIT);
        t.push_back(Ms(Clock::now() - t0));
    }
    std::printf("first load shows %d rows\n", list.RowCount());
    ok &= Report("product list: first load of 200 products (median)", Median(t), 50);
    // The same vector serves each measurement, so it is emptied first; otherwise the old samples
    // would shift the next median.
    t.clear();
    for (int r = 0; r < vel::bench::Rounds(3); ++r) {
        const auto t0 = Clock::now();
        list.LoadProdList(0);
        t.push_back(Ms(Clock::now() - t0));
    }
    std::printf("a query shows %d rows\n", list.RowCount());
    ok &= Report("product list: every product, rows and binding (median)", Median(t), 1000);
    {
        CProductBLL bll;
        const auto q0 = Clock::now();
        // The same catalogue read without the window. What the page takes beyond this is spent on
        // building and binding its rows.
        CppSQLite3Query q = bll.QueryProdList(L"", L"", 0, 0, 0);
        int n = 0;
        for (; !q.eof(); q.nextRow()) ++n;
        vel::bench::Info("  of which the query read to its end", Ms(Clock::now() - q0));
    }
    // Closed before the next window opens, so that the page takes no part in the later timings.
    list.DestroyWindow();

    // The batch management list of every product.
    CProdMuMgrDlg mgr(&host);
    if (!mgr.Create(CProdMuMgrDlg::IDD, &host)) return 2;
    t.clear();
    for (int r = 0; r < vel::bench::Rounds(3); ++r) {
        const auto t0 = Clock::now();
        mgr.LoadProdList();
        t.push_back(Ms(Clock::now() - t0));
    }
    std::printf("the batch list shows %d rows\n", mgr.List().GetItemCount());
    ok &= Report("batch management: list of every product (median)", Median(t), 1000);
    mgr.DestroyWindow();

    // A scan look-up: the code found and its record sent.
    CSelProdByCodeDlg scan(&host);
    if (!scan.Create(CSelProdByCodeDlg::IDD, &host)) return 2;
    t.clear();
    for (int r = 0; r < vel::bench::Rounds(101); ++r) {
        CString code;
        // A product with SKU items is found by its items' codes.
        int i = (r * 977) % kProducts;
        // Steps to the neighbour without items. Round 9 gives 8793, which ends in 3, so 8794 is
        // looked up. The result stays in range because the product count is a multiple of ten.
        if (i % 10 == 3) ++i;
        code.Format(L"69%011d", i);
        // The code is put into the field before the clock starts, so only the look-up is timed.
        scan.SetDlgItemText(CSelProdByCodeDlg::IDC_CODE, code);
        const auto t0 = Clock::now();
        const BOOL found = scan.LookUpScannedCode();
        t.push_back(Ms(Clock::now() - t0));
        // One missing code fails the run and ends the loop. Its time is already stored, so the
        // median below has at least one sample.
        if (!found) {
            std::printf("code %ls not found\n", code.GetString());
            ok = false;
            break;
        }
    }
    ok &= Report("scan look-up of one code (median of 101)", Median(t), 5);
    scan.DestroyWindow();

    // The multi-select list of the transfer bill: every product, and a
    // keyword most products hold.
    {
        CProdBomSelDlg pick(&host);
        // The mode is set before Create, so it is known while the window is being built.
        pick.SetMode(L"调拨");
        if (!pick.Create(CProdBomSelDlg::IDD, &host)) return 2;
        // The empty keyword sets no restriction. The other one begins the names of products whose
        // number starts with 1: 1, 10 to 19, 100 to 199 and so on, 11,111 of 100,000.
        for (const wchar_t* keyword : {L"", L"货品1"}) {
            pick.SetDlgItemText(CProdBomSelDlg::IDC_KEYWORD, keyword);
            t.clear();
            std::vector<double> cpu;
            for (int r = 0; r < vel::bench::Rounds(3); ++r) {
                const auto t0 = Clock::now();
                // Processor time is taken next to the clock time; a large gap between the two
                // points to waiting rather than computing.
                const double c0 = vel::bench::ThreadCpuMs();
                pick.SearchProducts();
                t.push_back(Ms(Clock::now() - t0));
                cpu.push_back(vel::bench::ThreadCpuMs() - c0);
            }
            std::printf("the multi-select list shows %d rows for \"%ls\"\n", pick.List().GetItemCount(), keyword);
            vel::bench::Info("  processor time of the search (median)", Median(cpu));
            {
                CProductBLL bll;
                const auto q0 = Clock::now();
                // Uses the dialog's own column list and the same keyword, so that this query is
                // comparable with the one behind the search.
                CppSQLite3Query q = bll.SearchProdList(L"", keyword, L"", 1, CProdBomSelDlg::SearchColumns());
                for (; !q.eof(); q.nextRow()) {
                }
                vel::bench::Info("  of which the query read to its end", Ms(Clock::now() - q0));
            }
            // The first character of the empty keyword is the terminating zero, which selects the
            // second label. Both searches have the same goal of 500 ms.
            ok &= Report(*keyword ? "multi-select list: search of a common keyword (median)"
                                  : "multi-select list: search without keyword (median)",
                         Median(t), 500);
        }
        pick.DestroyWindow();
    }

    // The transfer bill list of 5,000 bills, every one in the date range
    // and unfinished.
    {
        CppSQLite3DB& c = db->m_db;
        // This shop is the sender or the receiver of each bill below, and the direct query further
        // down asks for it by the same name. It is set before the list window exists.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"总店");
        // Read once, so that all bills carry the same send date even if the inserts run past
        // midnight.
        const CString today = CUtil::GetCurDateTimeString();
        c.execDML(L"BEGIN");
        CppSQLite3Statement bill = c.compileStatement(
            L"INSERT INTO T_ReqStore(Type,FileKey,BillCode,SendShopName,RecShopName,SendDate,RecDate,SendProdCount,"
            L"SendProdAmount,RecProdCount,Status,DataType) VALUES(?,?,?,?,?,?,'',?,?,0,?,?)");
        for (int i = 0; i < vel::bench::Sized(5000, 100); ++i) {
            CString code;
            code.Format(L"DB%06d", i);
            const bool sent = i % 2 == 0;
            // Even bills leave 总店, odd ones arrive there. Status runs through 0, 1 and 4, DataType
            // through 0, 1 and 2. Bill 5 has Type 2, goes from 东区 to 总店 and gets Status 4,
            // DataType 2, a count of 6 and an amount of 15.
            bill.bindAll({sent ? 1 : 2, Id(L"K", i), code, sent ? L"总店" : L"东区", sent ? L"西区" : L"总店", today,
                          1.0 + i % 9, 10.0 + i % 13, i % 3 == 2 ? 4 : i % 3, i % 3});
            bill.execDML();
        }
        c.execDML(L"COMMIT");
        CProdReqStoreListDlg bills(&host);
        if (!bills.Create(CProdReqStoreListDlg::IDD, &host)) return 2;
        bills.MoveWindow(0, 0, 1150, 700);
        bills.ShowWindow(SW_SHOW);
        QCoreApplication::processEvents();
        t.clear();
        std::vector<double> cpu;
        for (int r = 0; r < vel::bench::Rounds(5); ++r) {
            const auto t0 = Clock::now();
            const double c0 = vel::bench::ThreadCpuMs();
            bills.LoadList();
            t.push_back(Ms(Clock::now() - t0));
            cpu.push_back(vel::bench::ThreadCpuMs() - c0);
        }
        std::printf("the transfer bill list shows %d rows\n", bills.List().GetItemCount());
        vel::bench::Info("  processor time of the load (median)", Median(cpu));
        {
            CProductBLL bll;
            const auto q0 = Clock::now();
            // The dates are wide enough to take in any bill made above, so the range leaves none
            // of them out.
            CppSQLite3Query q = bll.QueryReqStoreList(L"总店", L"", L"2000-01-01", L"2999-12-31", 1);
            for (; !q.eof(); q.nextRow()) {
            }
            vel::bench::Info("  of which the query read to its end", Ms(Clock::now() - q0));
        }
        ok &= Report("transfer bill list: 5,000 bills (median)", Median(t), 300);
        bills.DestroyWindow();
    }

    // A batch price change of 1,000 products, packets included.
    CString selection;
    // Builds the selection as "product-item" entries joined by "|", with nothing after the dash
    // for a product without items. Steps of 97 spread the entries over the catalogue: the
    // thousandth is product 96,903 of 100,000.
    for (int i = 0; i < vel::bench::Sized(1000, 100); ++i) {
        // Must be the same rule as in MakeCatalogue. Entry 9 is product 873, which has items, and
        // 9 * 970 = 8730 is the key number of its first item.
        const bool advanced = i * 97 % 10 == 3;
        selection += Id(L"P", i * 97) + L"-" + (advanced ? Id(L"I", i * 970) : CString()) + L"|";
    }
    // Removes the separator after the last entry, so that the list does not end in an empty one.
    selection.TrimRight(L'|');
    CProdChangePriceDlg price(selection, &host);
    const auto p0 = Clock::now();
    // Called directly on the object; no window is created for this dialog here.
    const BOOL changed = price.DoChangePrice(selection, 1, 1, 95.5);
    const double priceMs = Ms(Clock::now() - p0);
    if (!changed) std::printf("the price change failed\n");
    // Here && does short-circuit: a failed change fails the run and its time is not reported
    // against the goal.
    ok &= changed && Report("batch price change of 1,000 products with packets", priceMs, 2000);

    host.DestroyWindow();
    // The connection is closed before the adapter instance is destroyed; db must not be used after
    // that.
    db->CloseDB();
    CDBAdapter::DestroyInstance();
    // Called before the exit code is worked out, so the memory figure is reported even when a
    // timing goal was missed.
    const bool lean = vel::bench::ReportPeakResident();
    return ok && lean ? 0 : 1;
}
