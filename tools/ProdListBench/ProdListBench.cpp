// ProdListBench [folder]: builds a catalogue of 100,000 products (every fifth
// with five SKU items, with unit rows, opening stock and cost entries) in a
// VelDB.db of a scratch folder, then times the product list, the searches of
// the product list, the barcode look-ups and saving a product with 50 SKU
// items, and says whether each meets its goal. Exit code 1 when one does not.
#include "BenchFolder.h"
#include "BenchMemory.h"
#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "ProductBLL.h"
#include "Util.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

// Number of products that MakeCatalogue inserts. Every index i with i % 5 == 4 becomes an advanced
// product, so the item count main prints, kProducts / 5 * kItemsPerAdvanced, is exact for any
// size.
const int kProducts = vel::bench::Sized(100000, 200);
// MakeCatalogue indexes kColours with the item number, so this must not exceed the five entries
// there.
constexpr int kItemsPerAdvanced = 5;

// Product names take brand i % 30 and kind (i / 30) % 40. Both moduli are literals in
// MakeCatalogue, so adding or removing an entry here or in kKinds means changing them too.
const wchar_t* const kBrands[] = {L"华美", L"金星", L"蓝天", L"新时代", L"红叶", L"大洋", L"永安", L"百佳",
                                  L"东方", L"长城", L"青松", L"白云", L"光明", L"友谊", L"春风", L"海鸥",
                                  L"凤凰", L"熊猫", L"飞鹿", L"南山", L"北极", L"西湖", L"黄河", L"泰山",
                                  L"昆仑", L"天坛", L"中华", L"万家", L"福满", L"吉祥"};
const wchar_t* const kKinds[] = {L"衬衫", L"长裤", L"外套", L"毛衣", L"围巾", L"手套", L"帽子", L"袜子",
                                 L"皮鞋", L"球鞋", L"背包", L"钱包", L"雨伞", L"茶杯", L"水壶", L"毛巾",
                                 L"牙刷", L"香皂", L"洗发水", L"饼干", L"面包", L"牛奶", L"果汁", L"啤酒",
                                 L"大米", L"面粉", L"食油", L"酱油", L"白糖", L"绿茶", L"咖啡", L"奶粉",
                                 L"电池", L"灯泡", L"插座", L"胶带", L"剪刀", L"铅笔", L"本子", L"书包"};
const wchar_t* const kColours[] = {L"红", L"蓝", L"黑", L"白", L"灰"};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes its own copy to sort, so the caller's samples keep their order. The list must not be
// empty. With an odd count the result is the true middle; with an even count it is the upper of
// the two middle values.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The comparison is strict, so a time equal to the goal does not pass it. The verdict printed is
// the one returned, which main folds into the exit code.
bool Report(const char* what, double ms, double goalMs)
{
    const bool ok = vel::bench::Goal(ms < goalMs);
    std::printf("%-60s %9.3f ms  (goal < %g ms) %s\n", what, ms, goalMs, ok ? "ok" : "TOO SLOW");
    return ok;
}

void Info(const char* what, double ms) { std::printf("%-60s %9.3f ms  (for comparison)\n", what, ms); }

// Median time of runs of a query read to its end; rows of the last run.
double TimeQuery(const std::function<CppSQLite3Query()>& run, int& rows, int runs = 15)
{
    std::vector<double> t;
    for (int r = 0; r < runs; ++r) {
        // The clock starts before run() and stops after finalize(), so a sample covers issuing the
        // query, stepping through every row and releasing it, not just the first row.
        const auto t0 = Clock::now();
        CppSQLite3Query q = run();
        // Reset on each run so that rows holds one run's count rather than the sum of them all.
        rows = 0;
        for (; !q.eof(); q.nextRow()) ++rows;
        q.finalize();
        t.push_back(Ms(Clock::now() - t0));
    }
    return Median(t);
}

void MakeCatalogue(CDBAdapter& db)
{
    CppSQLite3DB& c = db.m_db;
    // One transaction around all the inserts; without it SQLite would commit each row separately
    // and building the catalogue would take far longer.
    c.execDML(L"BEGIN");
    CppSQLite3Statement prod = c.compileStatement(
        L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,TypeFlag,SKUID,InPrice,SalePrice,"
        L"WholeSalePrice,CostPrice,CurStock,Status,CreateDate,UpdateDate) VALUES(?,?,?,?,'121','111',?,?,?,?,?,?,?,"
        L"'1','2024-01-01 00:00:00','2024-01-01 00:00:00')");
    CppSQLite3Statement item = c.compileStatement(
        L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,ProdItemName,SKUID,SKUVal,InPrice,SalePrice,"
        L"WholeSalePrice,CostPrice,CurStock,Status) VALUES(?,?,?,?,'DFT100',?,?,?,?,?,?,'1')");
    CppSQLite3Statement unit = c.compileStatement(
        L"INSERT INTO T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate,SalePrice,IsShowStock) VALUES(?,'111','111',1,?,1)");
    CppSQLite3Statement stock = c.compileStatement(
        L"INSERT INTO T_ProdStock(ProdID,ProdItemID,ChangeDate,ChangeType,Count,Price) "
        L"VALUES(?,?,'2024-01-01','初始库存',?,?)");
    CppSQLite3Statement cost = c.compileStatement(
        L"INSERT INTO T_ProdCost(ProdID,ProdItemID,ChangeDate,ChangeType,InPrice,Price,Status) "
        L"VALUES(?,?,'2024-01-01','手动调整',?,?,1)");
    for (int i = 0; i < kProducts; ++i) {
        CString id, code, name, itemID, itemCode, values;
        id.Format(L"%032d", i);
        // Advanced products carry type flag 3, SKU "DFT100" and an empty product code, since their
        // codes sit on the items. The others have flag 1 and their own code.
        const bool advanced = i % 5 == 4;
        // The brand changes fastest, and a brand and kind pair comes back every 1200 products. For
        // i = 12345 the brand index is 15 and the kind index 411 % 40 = 11, giving 海鸥钱包12345.
        name.Format(L"%s%s%d", kBrands[i % 30], kKinds[(i / 30) % 40], i);
        // Always 13 digits here: i = 12345 gives 6900000012345. The look-ups in main rely on this
        // pattern.
        code.Format(L"69%011d", i);
        const double price = 1 + i % 97, stockCount = i % 13;
        prod.bind(1, id);
        prod.bind(2, advanced ? CString() : code);
        prod.bind(3, name);
        prod.bind(4, CUtil::GetFirstLetter(name));
        prod.bind(5, advanced ? 3 : 1);
        prod.bind(6, advanced ? L"DFT100" : L"");
        prod.bind(7, price * 0.6);
        prod.bind(8, price);
        prod.bind(9, price * 0.9);
        prod.bind(10, price * 0.6);
        // The product row holds the total of its items, each of which gets stockCount below.
        prod.bind(11, advanced ? stockCount * kItemsPerAdvanced : stockCount);
        prod.execDML();
        unit.bind(1, id);
        unit.bind(2, price);
        unit.execDML();
        if (!advanced) {
            // The two statements share the same parameter order except for slot 3, which is the
            // count for stock and the purchase price for cost. A simple product uses an empty item
            // ID.
            for (CppSQLite3Statement* s : {&stock, &cost}) {
                s->bind(1, id);
                s->bind(2, L"");
                s->bind(3, s == &stock ? stockCount : price * 0.6);
                s->bind(4, price * 0.6);
                s->execDML();
            }
            continue;
        }
        for (int k = 0; k < kItemsPerAdvanced; ++k) {
            // Thirty digits of product index and two of item number keep the ID at 32 characters,
            // as long as a product ID, and unique for each item.
            itemID.Format(L"%030d%02d", i, k);
            // The item code is the product's code plus the item digit: i = 12349, k = 2 gives
            // 69000000123492, the SKU item looked up in main.
            itemCode.Format(L"%s%d", code, k);
            values.Format(L"{\"规格\":\"%s\",\"型号\":\"%d\"}", kColours[k], 36 + k);
            item.bind(1, id);
            item.bind(2, itemID);
            item.bind(3, itemCode);
            item.bind(4, name);
            item.bind(5, values);
            item.bind(6, price * 0.6);
            item.bind(7, price);
            item.bind(8, price * 0.9);
            item.bind(9, price * 0.6);
            item.bind(10, stockCount);
            item.execDML();
            for (CppSQLite3Statement* s : {&stock, &cost}) {
                s->bind(1, id);
                s->bind(2, itemID);
                s->bind(3, s == &stock ? stockCount : price * 0.6);
                s->bind(4, price * 0.6);
                s->execDML();
            }
        }
    }
    c.execDML(L"COMMIT");
    // Gathers table and index statistics once the rows are in, so the query planner has them for
    // the timed queries.
    c.execDML(L"ANALYZE");
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = vel::bench::PrepareProgramFolder(argc, argv, "prodlistbench");
    // Exit code 2 stands for a run that could not be carried out, as opposed to 1 for a missed
    // goal.
    if (folder.empty()) return 2;
    CUtil::CreateMemoryMapping(L"_CURUSERNAME", L"bench");
    if (!CDBAdapter::GetInstance()->StartUpDatabase()) {
        std::fprintf(stderr, "cannot create %s/VelDB.db\n", folder.c_str());
        return 2;
    }
    CDBAdapter& db = *CDBAdapter::GetInstance();
    auto t0 = Clock::now();
    MakeCatalogue(db);
    std::printf("catalogue: %d products, %d SKU items, built in %.0f ms\n", kProducts,
                kProducts / 5 * kItemsPerAdvanced, Ms(Clock::now() - t0));

    CProductBLL bll;
    bool ok = true;
    int rows = 0;
    char what[160];
    // TimeQuery runs as its own statement because it fills rows, which the label then prints.
    double ms = TimeQuery([&] { return bll.QueryProdList(L"", L"", 1, 0, 50); }, rows);
    std::snprintf(what, sizeof what, "product list, first page of 50 products (%d rows)", rows);
    // &= still calls Report after an earlier miss, so every measurement is printed; a
    // short-circuiting && would skip the rest.
    ok &= Report(what, ms, 50);
    ms = TimeQuery([&] { return bll.QueryProdList(L"", L"", 0, 0, 50); }, rows);
    std::snprintf(what, sizeof what, "product list, product level, first page (%d rows)", rows);
    ok &= Report(what, ms, 50);

    const struct {
        const char* label;
        const wchar_t* keyword;
    } searches[] = {
        {"name search \"衬衫\"", L"衬衫"},
        {"first-letter search \"hmcs\"", L"hmcs"},
        {"name search of one product \"华美衬衫1200\"", L"华美衬衫1200"},
        {"attribute search \"灰\"", L"灰"},
        // Short words that find few or no products read every product's words.
        {"two-character search of no product \"衬长\"", L"衬长"},
        {"code search of one product \"6900000012345\"", L"6900000012345"},
        {"first-letter search of one product \"hmcs1200\"", L"hmcs1200"},
    };
    for (const auto& s : searches) {
        ms = TimeQuery([&] { return bll.QueryProdList(s.keyword, L"", 1, 0, 50); }, rows);
        std::snprintf(what, sizeof what, "%s, first page (%d rows)", s.label, rows);
        ok &= Report(what, ms, 30);
    }
    // Passes 0 where the paged calls pass 50, to read every match. With 100,000 products, 衬衫
    // occurs in 84 blocks of 30, or 2520 products. Info only prints, so this time cannot fail the
    // run.
    ms = TimeQuery([&] { return bll.QueryProdList(L"衬衫", L"", 1, 0, 0); }, rows, 5);
    std::snprintf(what, sizeof what, "name search \"衬衫\", every row (%d rows)", rows);
    Info(what, ms);

    // Barcode look-ups, as a cashier's scan or a bill line's code entry makes
    // them: a simple product, an SKU item and a code of no product.
    CCustomerBLL cust;
    // 12345 % 5 is 0, so the first code is a simple product's. The last would need an index far
    // beyond the catalogue.
    const struct {
        const char* label;
        const wchar_t* code;
    } codes[] = {
        {"product \"6900000012345\"", L"6900000012345"},
        {"SKU item \"69000000123492\"", L"69000000123492"},
        {"no product \"6999999999999\"", L"6999999999999"},
    };
    for (const auto& c : codes) {
        ms = TimeQuery([&] { return cust.GetProdByCodeQ(c.code); }, rows, 101);
        std::snprintf(what, sizeof what, "code look-up GetProdByCodeQ, %s (%d rows)", c.label, rows);
        ok &= Report(what, ms, 1);
        ms = TimeQuery([&] { return bll.GetProdByCode(c.code); }, rows, 101);
        std::snprintf(what, sizeof what, "code look-up CProductBLL::GetProdByCode, %s (%d rows)", c.label, rows);
        ok &= Report(what, ms, 1);
        std::vector<double> t;
        CString prodID, itemID;
        // GetProdIDByCode hands its result back through two strings instead of a query, so
        // TimeQuery cannot time it and the loop collects its own samples.
        for (int r = 0; r < vel::bench::Rounds(101); ++r) {
            const auto c0 = Clock::now();
            cust.GetProdIDByCode(c.code, prodID, itemID);
            t.push_back(Ms(Clock::now() - c0));
        }
        std::snprintf(what, sizeof what, "code look-up GetProdIDByCode, %s", c.label);
        ok &= Report(what, Median(t), 1);
    }
    // Gives a yardstick for the look-ups above by filtering the list view on ProdCode; it has no
    // goal.
    ms = TimeQuery([&] { return db.m_db.execQuery(L"SELECT * FROM V_PRODLISTEX WHERE ProdCode='6900000012345'"); },
                   rows, 5);
    std::snprintf(what, sizeof what, "the same code filtered on the whole list (%d rows)", rows);
    Info(what, ms);

    // Saving a new advanced product with 50 SKU items in one transaction,
    // as the product editor does.
    std::vector<double> saves;
    for (int r = 0; r < vel::bench::Rounds(11); ++r) {
        // The sample runs from before BeginTransaction until after CommitTransaction, so the cost
        // of the commit is included.
        const auto s0 = Clock::now();
        db.BeginTransaction();
        ProdInfo info;
        info.ProdName.Format(L"基准衬衫%d", r);
        info.TypeID = L"121";
        info.UnitID = L"111";
        info.SKUID = L"DFT100";
        info.TypeFlag = 3;
        CString error;
        bool saved = bll.SaveProd(info, error);
        for (int k = 0; k < 50 && saved; ++k) {
            // The same info goes through all 50 calls, so the item ID is cleared to keep one
            // item's ID from carrying over to the next.
            info.ProdItemID.Empty();
            // Round and item number make the code unique: r = 3, k = 7 gives B0307. The B keeps it
            // apart from the catalogue's codes, which start with 69.
            info.ProdItemCode.Format(L"B%02d%02d", r, k);
            info.ProdItemName = info.ProdName;
            // Colours repeat every five items, but the model number rises with k, so no two items
            // of a product share the same values: k = 7 gives 黑 and 37.
            info.SKUVal.Format(L"{\"规格\":\"%s\",\"型号\":\"%d\"}", kColours[k % 5], 30 + k);
            info.SalePrice = 20 + k;
            info.InPrice = 10;
            info.CurStock = k % 7;
            saved = bll.SaveProdItem(info, error);
        }
        // The loop stops at the first failed save, leaving error as that call set it. The rollback
        // drops the product together with the items already saved in this round.
        if (!saved) {
            db.RollbackTransaction();
            std::fprintf(stderr, "save failed: %s\n", error.ToUtf8().c_str());
            return 2;
        }
        db.CommitTransaction();
        saves.push_back(Ms(Clock::now() - s0));
    }
    ok &= Report("saving a product with 50 SKU items (median, with commit)", Median(saves), 20);

    db.CloseDB();
    // db refers to this instance, so nothing may use it from here on.
    CDBAdapter::DestroyInstance();
    // Called last so that the peak covers the whole run, and kept in its own variable so that it
    // is reported even when a time goal was missed.
    const bool lean = vel::bench::ReportPeakResident();
    return ok && lean ? 0 : 1;
}
