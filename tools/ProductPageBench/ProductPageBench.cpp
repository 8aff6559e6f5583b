// ProductPageBench [folder]: builds 100,000 products (search codes shared by
// tens of products, one product with 500 SKU items and one with 50) in a new
// VelDB.db, opens the product page offscreen and times opening the product
// with 500 items, previous and next, and the editor's whole save of an item
// of the product with 50 items. Exit code 1 when a goal is missed.
#include "BenchFolder.h"
#include "BenchMemory.h"
#include "BenchTiming.h"
#include "BenchWindow.h"
#include "DBAdapter.h"
#include "ProdEditExDlg.h"
#include "ProdItemDlg.h"
#include "ProdItemListDlg.h"
#include "ProdUi.h"
#include "Util.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

using vel::bench::Clock;
using vel::bench::Median;
using vel::bench::Ms;
using vel::bench::Report;

namespace {

// More than the product with 500 items.
const int kProducts = vel::bench::Sized(100000, 600);

CString Id(const wchar_t* prefix, int i) { return vel::bench::RowKey(prefix, i); }

// Writes the catalogue in a single transaction. Products 500 and 50 are the only ones with SKU
// items, and the measurements in main address them by these numbers.
void MakeCatalogue(CDBAdapter& db)
{
    CppSQLite3DB& c = db.m_db;
    vel::bench::UseTwoTitleTemplate(c);
    c.execDML(L"BEGIN");
    CppSQLite3Statement prod = c.compileStatement(
        L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,TypeFlag,SKUID,SalePrice,CurStock,"
        L"Status,CreateDate,UpdateDate) VALUES(?,?,?,?,'121','111',?,?,?,10,'1','2024-01-01','2024-01-01')");
    CppSQLite3Statement unit = c.compileStatement(
        L"INSERT INTO T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate,IsShowStock) VALUES(?,'111','111',1,1)");
    CppSQLite3Statement item = c.compileStatement(
        L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUID,SKUVal,SalePrice,CurStock,Status) "
        L"VALUES(?,?,?,'DFT100',?,9,1,'1')");
    for (int i = 0; i < kProducts; ++i) {
        CString code, name, search;
        code.Format(L"69%011d", i);
        name.Format(L"货品%d", i);
        // Ten products share each search code.
        search.Format(L"hp%05d", i / 10);
        const int items = i == 500 ? 500 : i == 50 ? 50 : 0;
        // A product with items has an empty ProdCode of its own; the code string made for it lives
        // on as the beginning of its items' codes.
        prod.bindAll({Id(L"P", i), items ? CString() : code, name, search, items ? 2 : 1, items ? L"DFT100" : L"",
                      1.0 + i % 97});
        prod.execDML();
        unit.bind(1, Id(L"P", i));
        unit.execDML();
        for (int k = 0; k < items; ++k) {
            CString val, icode;
            // Tens become the colour and units the size, so no two items of a product share a
            // pair: item 57 is colour 5, size 7. 500 items make 50 colours of ten sizes.
            val.Format(L"{\"颜色\":\"色%d\",\"尺码\":\"%d\"}", k / 10, k % 10);
            icode.Format(L"%s%03d", code.GetString(), k);
            // The factor 1000 leaves room for the 500 positions, so item keys of different
            // products cannot collide. Item 7 of product 50 has number 50007; the save loop builds
            // the same keys.
            item.bindAll({Id(L"P", i), Id(L"I", i * 1000 + k), icode, val});
            item.execDML();
        }
    }
    c.execDML(L"COMMIT");
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // Has to be set before the QApplication below, which loads the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string folder = vel::bench::PrepareProgramFolder(argc, argv, "ProductPageBench");
    if (folder.empty()) return 2;
    CDBAdapter* db = vel::bench::OpenShopDatabase(folder);
    const auto b0 = Clock::now();
    MakeCatalogue(*db);
    std::printf("catalogue of %d products made in %.0f ms\n", kProducts, Ms(Clock::now() - b0));

    vel::bench::CHostWindow host;
    if (!host.Make()) return 2;
    CProdEditExDlg page(&host);
    page.m_strFuncCode = L"FXJHP02";
    if (!page.Create(CProdEditExDlg::IDD, &host)) return 2;
    page.MoveWindow(0, 0, 1150, 760);
    page.ShowWindow(SW_SHOW);
    // Clears the events of the first showing, so that they are not counted in the first timed
    // opening.
    QCoreApplication::processEvents();
    bool ok = true;

    // Opening the product with 500 items (the page shows their list).
    const CString big = Id(L"P", 500);
    std::vector<double> t;
    for (int r = 0; r < vel::bench::Rounds(9); ++r) {
        const auto t0 = Clock::now();
        // The product ID travels as a pointer to the text inside big, cast to an integer. The
        // string must therefore stay alive and unchanged during the call.
        page.OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(big.GetString()), 0, 0);
        t.push_back(Ms(Clock::now() - t0));
    }
    if (page.ItemList()->RowCount() != 500) std::printf("the list shows %d items\n", page.ItemList()->RowCount());
    ok &= Report("opening a product with 500 SKU items (median)", Median(t), 100);
    {
        // Times the item list alone on the product still open from the last round, so this has to
        // run before another product is opened.
        std::vector<double> l;
        for (int r = 0; r < vel::bench::Rounds(5); ++r) {
            const auto t0 = Clock::now();
            page.ItemList()->LoadItemList();
            l.push_back(Ms(Clock::now() - t0));
        }
        vel::bench::Info("  of which the list of 500 items", Median(l));
    }

    // Previous and next, from the middle of the catalogue.
    const CString mid = Id(L"P", kProducts / 2 + 7);
    // Opened outside the timing. Number 50,007 of 100,000 has far more than 200 products on either
    // side, which keeps the steps away from the ends of the catalogue.
    page.OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(mid.GetString()), 0, 0);
    std::vector<double> next, prev;
    for (int r = 0; r < vel::bench::Rounds(200); ++r) {
        const auto t0 = Clock::now();
        page.StepProduct(1);
        next.push_back(Ms(Clock::now() - t0));
    }
    // Starts where the forward steps stopped and goes back, so both directions are timed over the
    // same part of the catalogue.
    for (int r = 0; r < vel::bench::Rounds(200); ++r) {
        const auto t0 = Clock::now();
        page.StepProduct(0);
        prev.push_back(Ms(Clock::now() - t0));
    }
    ok &= Report("next product (median of 200)", Median(next), 5);
    ok &= Report("previous product (median of 200)", Median(prev), 5);

    // The editor's whole save of an item of the product with 50 items.
    const CString fifty = Id(L"P", 50);
    // The product must be open on the page first, because OpenProdItem is given just an item's ID.
    page.OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(fifty.GetString()), 0, 0);
    std::vector<double> saves;
    for (int r = 0; r < vel::bench::Rounds(21); ++r) {
        // Each round takes another item, 50000 to 50020 in 21 rounds, within the product's 50.
        page.OpenProdItem(Id(L"I", 50 * 1000 + r));
        CString price;
        // Prices run from 10.50 to 30.50 while the stored one is 9, so each save has a real change
        // to write.
        price.Format(L"%d.50", 10 + r);
        page.ItemDlg()->SetFieldText(CProdItemDlg::IDC_SALEPRICE, price);
        // The clock starts after the item is opened and the price entered, so the figure covers
        // the save alone.
        const auto t0 = Clock::now();
        const BOOL saved = page.ItemDlg()->SaveProdItem();
        saves.push_back(Ms(Clock::now() - t0));
        // A refused save fails the run and ends the loop. The last notice is printed as the
        // reason; the check for an empty list is needed because back() on it is undefined.
        if (!saved) {
            std::printf("save %d refused: %ls\n", r,
                        vel::product::Notices().empty() ? L"" : vel::product::Notices().back().GetString());
            ok = false;
            break;
        }
    }
    ok &= Report("editor's whole save of an item of a 50-item product (median)", Median(saves), 40);

    // Taken down from the inside out: page, host window, connection, then the adapter instance
    // that db points to.
    page.DestroyWindow();
    host.DestroyWindow();
    db->CloseDB();
    CDBAdapter::DestroyInstance();
    // Kept in a variable rather than called inside the return expression, where a missed goal
    // would skip the memory report.
    const bool lean = vel::bench::ReportPeakResident();
    return ok && lean ? 0 : 1;
}
