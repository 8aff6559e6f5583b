// PurBillBench [folder]: builds a shop of 100,000 products (every tenth with
// three SKU items), 1,000,000 purchase lines in 50,000 bills with their
// stock and cost ledger rows and 5,000 purchase orders, then
// - saves 20-line purchase bills with every effect (a new product on one
//   line, two lines received against an order, payment over two accounts
//   and the prepaid balance, a fee) and writes the same rows with plain
//   statements in one transaction, and prints where the save's time goes;
// - rewrites each saved bill after a later payment, as the editor does;
// - runs the bill list of a month, the line list of a year with a keyword
//   and the order line list of a year.
// Exit code 1 when a goal is missed.
#include "BenchDatabase.h"
#include "BenchFolder.h"
#include "BenchMemory.h"
#include "BenchSaveSplit.h"
#include "BenchTiming.h"
#include "BenchTrace.h"
#include "PurchaseShop.h"
#include "ShopBuilder.h"
#include "DBAdapter.h"
#include "SupplierBll.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelDataCommonPacket.h"

#include <json/json.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <time.h>

using namespace vel::bench;

namespace {

const int kRuns = Sized(31, 3);
const int kWarmUp = Sized(8, 1);
struct BenchLine {
    int prod; // -1: a product not in the shop yet
    CString item, rowID;
    double count, price;
};

// 17 lines of random products, one new product and two lines received
// against a fresh order of S0001.
std::vector<BenchLine> PickLines(CppSQLite3DB& c, std::mt19937& rnd, int run)
{
    std::vector<BenchLine> lines;
    for (int l = 0; l < kLinesPerBill - 3; ++l) {
        const int p = static_cast<int>(rnd() % kProducts);
        lines.push_back({p, HasItems(p) ? ItemID(p, static_cast<int>(rnd() % 3)) : CString(), CString(),
                         1.0 + static_cast<double>(rnd() % 5), 1.0 + p % 97});
    }
    lines.push_back({-1, CString(), CString(), 3, 4.5});
    CString key, code;
    key.Format(L"BOK%06d", run);
    code.Format(L"CGDDB%06d", run);
    CString sql;
    sql.Format(L"INSERT INTO T_PurOrderMain(BillCode,BillDate,CompanyCode,CompanyName,FileKey,OrderStatus,RecCount,"
               L"OrderCount) VALUES('%s','2024-05-01','S0001','%s','%s',3,0,20)",
               code.GetString(), kSupplier, key.GetString());
    c.execDML(sql);
    const long long orderID = c.lastRowId();
    for (int l = 0; l < 2; ++l) {
        const int p = static_cast<int>(rnd() % kProducts) / 10 * 10;
        CString row;
        row.Format(L"%s-%d", key.GetString(), l);
        sql.Format(L"INSERT INTO T_PurOrderItem(PurID,PurBillCode,CompanyCode,CompanyName,ProdCode,ProdItemID,ProdName,"
                   L"OrderCount,RecCount,RowID,IsSystem,OrderStatus,BillDate) VALUES(%lld,'%s','S0001','%s','%s','',"
                   L"'货品%d',10,0,'%s',0,3,'2024-05-01')",
                   orderID, code.GetString(), kSupplier, ProdID(p).GetString(), p, row.GetString());
        c.execDML(sql);
        lines.push_back({p, CString(), row, 4, 1.0 + p % 97});
    }
    std::vector<std::pair<CString, CString>> touched;
    for (const BenchLine& l : lines)
        if (l.prod >= 0) touched.emplace_back(ProdID(l.prod), l.item);
    TouchProducts(c, touched);
    // And the purchase tables' entries of those products, read by neither
    // the save nor the plain statements before they write there, and each
    // product with its items as the editor's product pick shows it.
    for (const auto& [id, item] : touched) {
        CString sql;
        sql.Format(L"SELECT (SELECT COUNT(*) FROM T_PurchaseList WHERE ProdCode='%s' AND ProdItemID='%s'),(SELECT "
                   L"COUNT(*) FROM T_ProdCost WHERE ProdID='%s' AND ProdItemID='%s'),(SELECT COUNT(*) FROM "
                   L"V_PRODLISTEX WHERE ProdID='%s')",
                   id.GetString(), item.GetString(), id.GetString(), item.GetString(), id.GetString());
        c.execScalar(sql);
    }
    return lines;
}

double Total(const std::vector<BenchLine>& lines)
{
    double total = 0;
    for (const BenchLine& l : lines) total += l.count * l.price;
    return total;
}

Json::Value FeeExtension()
{
    Json::Value fee(Json::objectValue);
    fee["FieldKey"] = "Num1";
    fee["Caption"] = "运费";
    fee["DataType"] = "小数";
    fee["DecimalDot"] = "2";
    fee["IsFee"] = "1";
    fee["Value"] = "8";
    fee["AccoutName"] = "现金";
    Json::Value extend(Json::objectValue);
    extend["Fee"].append(fee);
    return extend;
}

// One bill through the save as the editor hands it over, with the caller's
// part: the serial numbers and the commit. The bill's PurID, "0" on failure.
CString SaveWithBll(CDBAdapter& db, const std::vector<BenchLine>& lines, const CString& purID)
{
    std::vector<std::vector<CString>> rows;
    for (const BenchLine& l : lines) {
        CString name;
        if (l.prod < 0)
            name.Format(L"新货品%s", CUtil::GetMiliSecondTime().Left(8).GetString());
        else
            name.Format(L"货品%d", l.prod);
        rows.push_back({name, L"", L"个", L"个", Num(1), Num(l.count), Num(l.count), Num(l.price), Num(l.price), Num(1),
                        Num(l.price), Num(l.count * l.price), L"", L"", l.item, l.prod < 0 ? CString() : ProdID(l.prod),
                        l.rowID.IsEmpty() ? CString() : CString(L"1"), L"", L"", L"", l.rowID});
    }
    const double total = Total(lines), balance = 5, bank = 10, paid = total - 20;
    const std::vector<CString> head = {purID, L"", kSupplier, L"2024-05-10", L"", L"", L"老板", Num(total), Num(1),
                                       Num(total), Num(paid), Num(balance)};
    CString error;
    CSupplierBll bll;
    db.BeginTransaction();
    const CString id =
        bll.SavePurBill(error, head, rows, {{L"现金", Num(paid - bank - balance), L"1"}, {L"银行", Num(bank), L"2"}},
                        FeeExtension());
    if (id == L"0") {
        db.RollbackTransaction();
        std::fprintf(stderr, "save failed: %s\n", error.ToUtf8().c_str());
        return id;
    }
    CVelDataCommon::SavePurBillIMEI(bll.GetPurBillCodeByID(id));
    db.CommitTransaction();
    return id;
}

// The rows the save writes for such a bill, with plain prepared statements
// in one transaction.
void WritePlain(CDBAdapter& db, const std::vector<BenchLine>& lines, int n)
{
    CppSQLite3DB& c = db.m_db;
    CString code, recCode, key, newProd;
    code.Format(L"PLAIN%06d", n);
    recCode.Format(L"PFKD%06d", n);
    key.Format(L"PFK%06d", n);
    newProd.Format(L"PNEW%06d", n);
    const double total = Total(lines);
    c.execDML(L"BEGIN");
    CppSQLite3Statement head = c.compileStatement(
        L"INSERT INTO T_Purchase(BillCode,BillDate,CompanyCode,CompanyName,BillAmount,DiscountAmount,DiscountRate,"
        L"GetAmount,PayBillGetAmount,OweAmount,BalAmount,UserID,UserName,FileKey,AvgCost,CreateDate,LastUpdateDate) "
        L"VALUES(?,'2024-05-10','S0001',?,?,?,1,?,0,20,5,1,'老板',?,0.01,'2024-05-10','2024-05-10')");
    head.bind(1, code);
    head.bind(2, kSupplier);
    head.bind(3, total);
    head.bind(4, total);
    head.bind(5, total - 20);
    head.bind(6, key);
    head.execDML();
    const long long purID = c.lastRowId();
    CppSQLite3Statement prod = c.compileStatement(
        L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,SKUID,InPrice,CurStock,Status) "
        L"VALUES(?,'','新货品','xhp','121','111','',4.5,3,'1')");
    prod.bind(1, newProd);
    prod.execDML();
    CppSQLite3Statement unit = c.compileStatement(
        L"INSERT INTO T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate,InPrice) VALUES(?,'111','111',1,4.5)");
    unit.bind(1, newProd);
    unit.execDML();
    CppSQLite3Statement line = c.compileStatement(
        L"INSERT INTO T_PurchaseList(PurID,PurBillCode,CompanyCode,CompanyName,ProdCode,ProdItemID,ProdName,"
        L"ProdSearchCode,ProdUnitCode,ProdShowUnitCode,Coefficient,ProdCount,ProdShowCount,ProdPrice,ProdShowPrice,"
        L"ProdAmount,ProdDiscountPrice,ProdDiscountRate,BillDate,PurOrderID,RowID) VALUES(?,?,'S0001',?,?,?,'货品','hp',"
        L"'111','111',1,?,?,?,?,?,?,1,'2024-05-10',0,?)");
    CppSQLite3Statement prodStock = c.compileStatement(L"UPDATE T_Prod SET CurStock=CurStock+? WHERE ProdID=?");
    CppSQLite3Statement itemStock = c.compileStatement(L"UPDATE T_ProdItem SET CurStock=CurStock+? WHERE ProdItemID=?");
    CppSQLite3Statement ledger = c.compileStatement(
        L"INSERT INTO T_ProdStock(ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,Count,Price,Remark,CreateDate) "
        L"VALUES('2024-05-10','采购进货',?,?,?,?,?,'','2024-05-10')");
    CppSQLite3Statement cost = c.compileStatement(
        L"INSERT INTO T_ProdCost(ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,InPrice,ProdCount,Price,Status) "
        L"VALUES('2024-05-10','采购进货',?,?,?,?,?,?,1)");
    CppSQLite3Statement costPrice = c.compileStatement(L"UPDATE T_Prod SET CostPrice=? WHERE ProdID=?");
    CppSQLite3Statement orderLine =
        c.compileStatement(L"UPDATE T_PurOrderItem SET RecCount=RecCount+?,OrderStatus=1 WHERE RowID=?");
    for (const BenchLine& l : lines) {
        const CString id = l.prod < 0 ? newProd : ProdID(l.prod);
        line.bind(1, purID);
        line.bind(2, code);
        line.bind(3, kSupplier);
        line.bind(4, id);
        line.bind(5, l.item);
        line.bind(6, l.count);
        line.bind(7, l.count);
        line.bind(8, l.price);
        line.bind(9, l.price);
        line.bind(10, l.count * l.price);
        line.bind(11, l.price);
        line.bind(12, l.rowID);
        line.execDML();
        CppSQLite3Statement& stock = l.item.IsEmpty() ? prodStock : itemStock;
        stock.bind(1, l.count);
        stock.bind(2, l.item.IsEmpty() ? id : l.item);
        stock.execDML();
        ledger.bind(1, code);
        ledger.bind(2, id);
        ledger.bind(3, l.item);
        ledger.bind(4, l.count);
        ledger.bind(5, l.price);
        ledger.execDML();
        cost.bind(1, code);
        cost.bind(2, id);
        cost.bind(3, l.item);
        cost.bind(4, l.price);
        cost.bind(5, l.count);
        cost.bind(6, l.price);
        cost.execDML();
        costPrice.bind(1, l.price);
        costPrice.bind(2, id);
        costPrice.execDML();
        if (!l.rowID.IsEmpty()) {
            orderLine.bind(1, l.count);
            orderLine.bind(2, l.rowID);
            orderLine.execDML();
        }
    }
    c.execDML(L"UPDATE T_PurOrderMain SET RecCount=8,OrderStatus=1 WHERE FileKey='none'");
    CppSQLite3Statement recHead = c.compileStatement(
        L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,BillAmount,RecAmount,"
        L"OweAmount,RecDate,FileKey) VALUES(?,?,?,2,'S0001',?,?,?,20,'2024-05-10',?)");
    recHead.bind(1, recCode);
    recHead.bind(2, purID);
    recHead.bind(3, code);
    recHead.bind(4, kSupplier);
    recHead.bind(5, total);
    recHead.bind(6, total - 20);
    recHead.bind(7, key);
    recHead.execDML();
    const long long recID = c.lastRowId();
    CppSQLite3Statement recLine = c.compileStatement(
        L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,AmountType,"
        L"BillAmount,RecAmount,BalanceAmount,RecDate,AccountID,AccountName,SrcBillFileKey) VALUES(?,?,?,?,?,'S0001',?,1,"
        L"?,?,?,'2024-05-10',?,?,?)");
    const struct {
        int type, acc;
        const wchar_t* name;
        double rec;
    } payments[] = {{2, 1, L"现金", total - 35}, {2, 2, L"银行", 10}, {19, 0, L"", 5}, {4, 1, L"现金", 0}};
    for (const auto& p : payments) {
        recLine.bind(1, recID);
        recLine.bind(2, recCode);
        recLine.bind(3, purID);
        recLine.bind(4, code);
        recLine.bind(5, p.type);
        recLine.bind(6, kSupplier);
        recLine.bind(7, total);
        recLine.bind(8, p.rec);
        recLine.bind(9, 5.0);
        recLine.bind(10, p.acc);
        recLine.bind(11, p.name);
        recLine.bind(12, key);
        recLine.execDML();
    }
    CppSQLite3Statement account = c.compileStatement(L"UPDATE T_Account SET CurAmount=CurAmount-? WHERE AccID=?");
    account.bind(1, total - 35);
    account.bind(2, 1);
    account.execDML();
    account.bind(1, 10.0);
    account.bind(2, 2);
    account.execDML();
    c.execDML(L"UPDATE T_Customer SET CurAmount=CurAmount+20,BalanceAmount=BalanceAmount-5 WHERE CustCode='S0001'");
    CppSQLite3Statement ext = c.compileStatement(L"INSERT INTO T_BillExtend(BillID,Num1) VALUES(?,8)");
    ext.bind(1, code);
    ext.execDML();
    c.execDML(L"UPDATE T_BillCode SET LastNO=LastNO+1 WHERE BillType='JHD'");
    c.execDML(L"UPDATE T_BillCode SET LastNO=LastNO+1 WHERE BillType='FKD'");
    c.execDML(L"COMMIT");
}

struct ListTime {
    double first = 0;  // the first run: pages still to be read from the file
    double again = 0;  // the same list again, its pages in memory
    double firstCpu = 0, againCpu = 0; // the thread's processor time of each: without the waits of a busy machine
    int rows = 0;
};

// Runs the list twice and reads every row. A shop copied in (VEL_BENCH_SHOP)
// starts with none of its pages in the connection's page cache, a shop built
// here with the last ones written: the second run is the one both compare
// alike. The first run on a copied shop is what a list costs first after the
// program opens the shop: the same statement and plan, but until the cache
// is full every page it reads (the keyword list reads all 140 MB of the
// purchase lines) is also new memory to the program, and the first touch of
// new memory costs the system a page fault each (10 to 20 microseconds a
// page on a shared virtual machine). The shop is opened, and any upgrade of
// it made, before anything is timed.
template <typename F>
ListTime TimeList(F list)
{
    ListTime t;
    for (auto [run, cpu] : {std::pair{&t.first, &t.firstCpu}, std::pair{&t.again, &t.againCpu}}) {
        const auto t0 = Clock::now();
        const double c0 = ThreadCpuMs();
        CppSQLite3Query q = list();
        t.rows = 0;
        for (; !q.eof(); q.nextRow()) ++t.rows;
        *run = Ms(Clock::now() - t0);
        *cpu = ThreadCpuMs() - c0;
    }
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = PrepareProgramFolder(argc, argv, "purbillbench");
    if (folder.empty()) return 2;
    auto t0 = Clock::now();
    bool started = false;
    const bool built = StartShop(
        folder,
        MakePurchaseShop,
        started);
    if (!started) return 2;
    CDBAdapter& db = *CDBAdapter::GetInstance();
    std::printf("shop: %d products, %d purchase lines in %d bills, %d orders, %s in %.0f ms\n", kProducts,
                kPurBills * kLinesPerBill, kPurBills, kOrders, built ? "built" : "copied", Ms(Clock::now() - t0));
    CSupplierBll bll;
    db.BeginTransaction();
    const int deposit = bll.PayDeposit(kSupplier, L"", L"0", L"", L"现金", L"", L"2024-05-01", L"老板", 0, 100000);
    db.CommitTransaction();
    if (deposit != 1) {
        std::fprintf(stderr, "no deposit\n");
        return 2;
    }

    std::mt19937 rnd(11);
    // A program that has been saving for a while: the pages where new rows
    // go are in memory, as they are after the first few bills of a day.
    for (int r = 0; r < kWarmUp; ++r) {
        const std::vector<BenchLine> lines = PickLines(db.m_db, rnd, 2000 + r);
        if (SaveWithBll(db, lines, L"0") == L"0") return 2;
        WritePlain(db, lines, 2000 + r);
    }
    std::vector<double> saves, plain, rewrites, savesCpu, plainCpu;
    std::vector<CString> saved;
    for (int r = 0; r < kRuns; ++r) {
        const std::vector<BenchLine> lines = PickLines(db.m_db, rnd, r);
        auto s0 = Clock::now();
        double c0 = ThreadCpuMs();
        const CString id = SaveWithBll(db, lines, L"0");
        if (id == L"0") return 2;
        saves.push_back(Ms(Clock::now() - s0));
        savesCpu.push_back(ThreadCpuMs() - c0);
        saved.push_back(id);
        s0 = Clock::now();
        c0 = ThreadCpuMs();
        WritePlain(db, lines, r);
        plain.push_back(Ms(Clock::now() - s0));
        plainCpu.push_back(ThreadCpuMs() - c0);
    }
    // Where a new bill's save spends its time, measured on further saves
    // (the save's own code: reading the rows back into packets and records,
    // texts, numbers).
    SaveTimeSplit split;
    {
        std::vector<BenchLine> lines;
        if (!split.Measure(
                db.m_db.getHandle(), kRuns, [&](int r) { lines = PickLines(db.m_db, rnd, 3000 + r); },
                [&] { return SaveWithBll(db, lines, L"0") != L"0"; }))
            return 2;
    }
    // Each saved bill gets a later payment and is then rewritten unchanged.
    for (int r = 0; r < kRuns; ++r) {
        CString error;
        db.BeginTransaction();
        if (bll.SavePurPayment(kSupplier, saved[r], L"", L"", error, L"老板", L"2024-05-11", Json::Value(), 10, 0) != 1) {
            db.RollbackTransaction();
            std::fprintf(stderr, "payment failed: %s\n", error.ToUtf8().c_str());
            return 2;
        }
        db.CommitTransaction();
        std::mt19937 again(100 + r);
        const std::vector<BenchLine> lines = PickLines(db.m_db, again, 1000 + r);
        const auto s0 = Clock::now();
        const CString id = SaveWithBll(db, lines, saved[r]);
        if (id == L"0") return 2;
        rewrites.push_back(Ms(Clock::now() - s0));
    }

    const auto month = TimeList([&] { return bll.GetPurBillList(L"2023-06-01", L"2023-06-30", L"", L"", L""); });
    const auto items = TimeList([&] { return bll.GetPurItemListQ(L"2023-01-01", L"2023-12-31", L"", L"", L"货品123"); });
    const auto orders =
        TimeList([&] { return bll.GetPurOrderItemList(L"2023-01-01", L"2023-12-31", L"", L"", L"", L"0"); });

    const Resident resident = ResidentNow();
    const double save = Median(saves), base = Median(plain), ratio = save / base, rewrite = Median(rewrites);
    const bool fast = save < 10.0, close = ratio <= 3.0, rewriteFast = rewrite < 20.0;
    // A list is fast when it is so the first time too.
    const bool listsFast =
        std::max({month.first, month.again, items.first, items.again, orders.first, orders.again}) < 1000;
    std::printf("%-58s %9s %9s\n", "20-line purchase bill (median of 31, with commit)", "save", "plain");
    std::printf("%-58s %6.3f ms %6.3f ms\n", "  time", save, base);
    std::printf("%-58s %9.2fx (goal <= 3x) %s\n", "  save / plain statements", ratio, close ? "ok" : "TOO SLOW");
    std::printf("%-58s %6.3f ms (goal < 10 ms) %s\n", "  save", save, fast ? "ok" : "TOO SLOW");
    std::printf("%-58s %6.3f ms %6.3f ms (%.2fx)\n", "  processor time of the thread", Median(savesCpu),
                Median(plainCpu), Median(savesCpu) / Median(plainCpu));
    split.Print(56);
    std::printf("%-58s %6.3f ms (goal < 20 ms) %s\n", "rewriting an edited bill with a later payment", rewrite,
                rewriteFast ? "ok" : "TOO SLOW");
    std::printf("lists (first run after opening the shop / again):\n");
    std::printf("%-58s %6.1f / %6.1f ms, %d rows\n", "bill list of a month", month.first, month.again, month.rows);
    std::printf("%-58s %6.1f / %6.1f ms, %d rows\n", "line list of a year with a keyword", items.first, items.again,
                items.rows);
    std::printf("%-58s %6.1f / %6.1f ms, %d rows (goal < 1 s each) %s\n", "order line list of a year", orders.first,
                orders.again, orders.rows, listsFast ? "ok" : "TOO SLOW");
    std::printf("%-58s %6.1f / %6.1f, %6.1f / %6.1f, %6.1f / %6.1f ms\n", "  processor time of the thread, each list",
                month.firstCpu, month.againCpu, items.firstCpu, items.againCpu, orders.firstCpu, orders.againCpu);
    std::printf("%-58s %6.0f MB own, %6.0f MB of mapped file\n", "resident after the lists", resident.ownMb,
                resident.fileMb);

    db.CloseDB();
    CDBAdapter::DestroyInstance();
    const bool lean = vel::bench::ReportPeakResident();
    return Goal(fast && close && rewriteFast && listsFast) && lean ? 0 : 1;
}
