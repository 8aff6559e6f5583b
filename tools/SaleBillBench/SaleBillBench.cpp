// SaleBillBench [folder]: builds a shop of 100,000 products (every tenth with
// three SKU items) and 1,000,000 sale lines in 50,000 bills with their ledger
// rows and receipts, then saves 20-line sale bills with every effect of the
// save (stock, ledger, line extensions, bill extension, receipt over two
// accounts and the prepaid balance, customer amounts, numbers, packets) and
// writes the same rows with plain statements in one transaction, and prints
// both side by side, with where the save's time goes. Both sides get their
// values ready-made (the editor's texts, the plain rows' numbers) and keep
// their statements prepared. One more line, for information only, adds to
// the plain statements the same files the save left (its packets and
// mobile records), written the plainest way: how much of the gap is the
// files the save must write. Exit code 1 when the save takes 10 ms or more,
// or more than 2 times the plain statements.
#include "BenchDatabase.h"
#include "BenchFolder.h"
#include "BenchMemory.h"
#include "BenchSaveSplit.h"
#include "BenchTiming.h"
#include "BenchTrace.h"
#include "PlainSaleRows.h"
#include "SaveFiles.h"
#include "ShopBuilder.h"
#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "PacketOutbox.h"
#include "Util.h"
#include "VelDataCommon.h"
#include "VelDataCommonPacket.h"

#include <json/json.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <time.h>


using namespace vel::bench;

namespace {

const int kRuns = Sized(31, 3);
const int kWarmUp = Sized(8, 1);

// The processor time of this thread: unlike the clock it leaves out the time
// other programs of a busy machine take, and the waits for the disk.
double SaleBillBenchCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}


struct BenchLine {
    int prod;
    CString item;
    double count, price;
};

std::vector<BenchLine> PickLines(std::mt19937& rnd)
{
    std::vector<BenchLine> lines;
    for (int l = 0; l < kLinesPerBill; ++l) {
        const int p = static_cast<int>(rnd() % kProducts);
        lines.push_back({p, HasItems(p) ? ItemID(p, static_cast<int>(rnd() % 3)) : CString(),
                         1.0 + static_cast<double>(rnd() % 5), 1.0 + p % 97});
    }
    std::vector<std::pair<CString, CString>> touched;
    for (const BenchLine& l : lines) touched.emplace_back(ProdID(l.prod), l.item);
    TouchProducts(CDBAdapter::GetInstance()->m_db, touched);
    return lines;
}

// A bill as the editor hands it over to the save: its texts exist before
// the save starts, as the plain statements' values do.
struct SaleInput {
    std::vector<CString> head;
    std::vector<std::vector<CString>> rows;
    std::vector<Json::Value> extends;
    Json::Value extend;
    double cash = 0;
};

SaleInput MakeSaleInput(const std::vector<BenchLine>& lines, const CString& custName)
{
    SaleInput in;
    double total = 0;
    for (const BenchLine& l : lines) {
        CString name;
        name.Format(L"货品%d", l.prod);
        const double amount = l.count * l.price;
        total += amount;
        in.rows.push_back({name, L"", L"个", L"个", Num(1), Num(l.count), Num(l.count), Num(l.price), Num(l.price),
                           Num(1), Num(l.price), Num(amount), L"", L"", l.item, ProdID(l.prod), Num(1),
                           Num(l.price * 0.6), Num(0.5), l.item.IsEmpty() ? L"1" : L"3", L""});
        Json::Value e(Json::objectValue);
        e["SKUVal0"] = l.item.IsEmpty() ? "" : "红";
        in.extends.push_back(e);
    }
    in.extend = Json::Value(Json::objectValue);
    Json::Value cur(Json::objectValue);
    cur["FieldKey"] = "CurName";
    cur["Value"] = "人民币";
    in.extend["Text"].append(cur);
    const double bal = 5;
    in.cash = total - bal;
    in.head = {L"", L"", custName, L"2024-05-10", L"", L"", L"老板", Num(total), Num(1),
               Num(total), Num(total), L"1", Num(1), L"", L"", L"", Num(bal)};
    return in;
}

// One bill through the sale-bill save with the caller's part: the serial
// numbers and the commit.
bool SaveWithBll(CDBAdapter& db, const SaleInput& in)
{
    CString error;
    CCustomerBLL bll;
    db.BeginTransaction();
    const CString id = bll.SaveSaleBill(error, in.head, in.rows,
                                        {{L"现金", Num(in.cash - 10), L"1"}, {L"银行", Num(10), L"2"}}, in.extend,
                                        in.extends);
    if (id == L"0") {
        db.RollbackTransaction();
        std::fprintf(stderr, "save failed: %s\n", error.ToUtf8().c_str());
        return false;
    }
    CVelDataCommon::SaveSaleBillIMEI(db.ExecForScalarStr(L"SELECT BillCode FROM T_Sale ORDER BY SaleID DESC LIMIT 1"));
    db.CommitTransaction();
    return true;
}

// The rows the save writes for such a bill, with plain prepared statements
// in one transaction; with a writer, also the files given, written inside
// the transaction and named after its commit. False when a file failed.
bool WritePlain(CDBAdapter& db, const std::vector<BenchLine>& lines, int n, PlainFiles* writer = nullptr,
                const std::vector<LeftFile>& files = {})
{
    CppSQLite3DB& c = db.m_db;
    CString code, recCode, fileKey;
    code.Format(L"PLAIN%06d", n);
    recCode.Format(L"PSKD%06d", n);
    fileKey.Format(L"PFK%06d", n);
    c.execDML(L"BEGIN");
    double total = 0;
    for (const BenchLine& l : lines) total += l.count * l.price;
    const PlainSaleHead sale{code, L"C0001", L"客户1", fileKey, total, 5};
    const long long saleID = WritePlainSaleHead(c, sale);
    // Kept statements, as the save keeps its own.
    CppSQLite3Statement line = c.cachedStatement(
        L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleItemID,SaleContent,"
        L"SaleUnitCode,SaleShowUnitCode,Coefficient,SaleCount,SaleShowCount,SalePrice,SaleShowPrice,SaleAmount,"
        L"SaleDiscountPrice,SaleDiscountRate,SaleDate,Copies,SaleCost,Bonus,ProdSNOFlag) VALUES(?,?,'C0001','客户1',?,?,"
        L"'货品','111','111',1,?,?,?,?,?,?,1,'2024-05-10',1,?,0.5,'1')");
    CppSQLite3Statement prodStock =
        c.cachedStatement(L"UPDATE T_Prod SET CurStock=CurStock-? WHERE ProdID=?");
    CppSQLite3Statement itemStock =
        c.cachedStatement(L"UPDATE T_ProdItem SET CurStock=CurStock-? WHERE ProdItemID=?");
    CppSQLite3Statement ledger = c.cachedStatement(
        L"INSERT INTO T_ProdStock(ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,Count,Price,Remark,CreateDate) "
        L"VALUES('2024-05-10','销售出货',?,?,?,?,?,'','2024-05-10')");
    CppSQLite3Statement lineEx = c.cachedStatement(
        L"INSERT INTO T_BillListExtend(BillListExID,BillID,BillItemID,SKUVal0) VALUES(?,?,?,?)");
    int k = 0;
    for (const BenchLine& l : lines) {
        line.bind(1, saleID);
        line.bind(2, code);
        line.bind(3, ProdID(l.prod));
        line.bind(4, l.item);
        line.bind(5, l.count);
        line.bind(6, l.count);
        line.bind(7, l.price);
        line.bind(8, l.price);
        line.bind(9, l.count * l.price);
        line.bind(10, l.price);
        line.bind(11, l.price * 0.6);
        line.execDML();
        const long long lineID = c.lastRowId();
        // An item's product carries the stock of its items: both rows change.
        if (!l.item.IsEmpty()) {
            itemStock.bind(1, l.count);
            itemStock.bind(2, l.item);
            itemStock.execDML();
        }
        prodStock.bind(1, l.count);
        prodStock.bind(2, ProdID(l.prod));
        prodStock.execDML();
        ledger.bind(1, code);
        ledger.bind(2, ProdID(l.prod));
        ledger.bind(3, l.item);
        ledger.bind(4, -l.count);
        ledger.bind(5, l.price);
        ledger.execDML();
        CString exID;
        exID.Format(L"%s-%d", fileKey.GetString(), k++);
        lineEx.bind(1, exID);
        lineEx.bind(2, code);
        lineEx.bind(3, lineID);
        lineEx.bind(4, l.item.IsEmpty() ? L"" : L"红");
        lineEx.execDML();
    }
    CppSQLite3Statement ext = c.cachedStatement(L"INSERT INTO T_BillExtend(BillID,CurName) VALUES(?,'人民币')");
    ext.bind(1, code);
    ext.execDML();
    const long long recID = WritePlainReceiptHead(c, sale, recCode, saleID);
    CppSQLite3Statement recLine = c.cachedStatement(
        L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,AmountType,"
        L"BillAmount,RecAmount,BalanceAmount,RecDate,AccountID,AccountName,SrcBillFileKey) VALUES(?,?,?,?,?,'C0001',"
        L"'客户1',?,?,?,?,'2024-05-10',?,?,?)");
    const struct {
        int billType, amountType, accID;
        const wchar_t* acc;
        double rec, bal;
    } receiptLines[] = {{1, 1, 1, L"现金", total - 15, 5},
                        {1, 1, 2, L"银行", 10, 5},
                        {19, 1, 0, L"", 5, 5},
                        {1, 2, 1, L"现金", 0, 5}};
    for (const auto& r : receiptLines) {
        recLine.bind(1, recID);
        recLine.bind(2, recCode);
        recLine.bind(3, saleID);
        recLine.bind(4, code);
        recLine.bind(5, r.billType);
        recLine.bind(6, r.amountType);
        recLine.bind(7, total);
        recLine.bind(8, r.rec);
        recLine.bind(9, r.bal);
        recLine.bind(10, r.accID);
        recLine.bind(11, r.acc);
        recLine.bind(12, fileKey);
        recLine.execDML();
    }
    CppSQLite3Statement account =
        c.cachedStatement(L"UPDATE T_Account SET CurAmount=IFNULL(CurAmount,0)+? WHERE AccID=?");
    account.bind(1, total - 15);
    account.bind(2, 1);
    account.execDML();
    account.bind(1, 10.0);
    account.bind(2, 2);
    account.execDML();
    c.cachedStatement(L"UPDATE T_Customer SET CurAmount=CurAmount+0,BalanceAmount=BalanceAmount-5 WHERE CustCode='C0001'").execDML();
    c.cachedStatement(L"UPDATE T_BillCode SET LastNO=LastNO+1 WHERE BillType='XSD'").execDML();
    c.cachedStatement(L"UPDATE T_BillCode SET LastNO=LastNO+1 WHERE BillType='SKD'").execDML();
    if (writer != nullptr && !writer->Write(files)) {
        c.execDML(L"ROLLBACK");
        return false;
    }
    c.execDML(L"COMMIT");
    return writer == nullptr || writer->Name();
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = vel::bench::PrepareProgramFolder(argc, argv, "salebillbench");
    if (folder.empty()) return 2;
    auto t0 = Clock::now();
    bool opened = false;
    const bool built = StartShop(folder, MakeShop, opened);
    if (!opened) return 2;
    CDBAdapter& db = *CDBAdapter::GetInstance();
    std::printf("shop: %d products, %d sale lines in %d bills, %s in %.0f ms\n", kProducts,
                kHistoryBills * kLinesPerBill, kHistoryBills, built ? "built" : "copied", Ms(Clock::now() - t0));
    // The customer's prepaid balance, from which each bill takes a little.
    CString acc = L"现金";
    if (CCustomerBLL().ReceiveDeposit(L"客户1", L"", L"0", L"", acc, L"", L"2024-05-01", L"老板", 0, 100000, 0) != 1) {
        std::fprintf(stderr, "no deposit\n");
        return 2;
    }

    std::mt19937 rnd(11);
    // A program that has been saving for a while: the pages where new rows
    // go are in memory, as they are after the first few bills of a day.
    for (int r = 0; r < kWarmUp; ++r) {
        const std::vector<BenchLine> lines = PickLines(rnd);
        if (!SaveWithBll(db, MakeSaleInput(lines, L"客户1"))) return 2;
        WritePlain(db, lines, 1000 + r);
    }
    SaveFileWatch watch(folder, {"CSDataUp", "MobData"});
    PlainFiles plainFiles;
    std::vector<double> saves, plain, savesCpu, plainCpu, withFiles, withFilesCpu, fileCount, fileBytes;
    for (int r = 0; r < kRuns; ++r) {
        const std::vector<BenchLine> lines = PickLines(rnd);
        const SaleInput input = MakeSaleInput(lines, L"客户1");
        watch.Mark();
        auto s0 = Clock::now();
        double c0 = SaleBillBenchCpuMs();
        if (!SaveWithBll(db, input)) return 2;
        saves.push_back(Ms(Clock::now() - s0));
        savesCpu.push_back(SaleBillBenchCpuMs() - c0);
        // The outbox's thread writes the bill's files after its commit:
        // they are all there before they are counted, and before the plain
        // statements run, so that those do not share the processor with it.
        vel::packet::AwaitOutboxFiles();
        const std::vector<LeftFile> left = watch.Left();
        fileCount.push_back(static_cast<double>(left.size()));
        fileBytes.push_back(static_cast<double>(TotalBytes(left)));
        s0 = Clock::now();
        c0 = SaleBillBenchCpuMs();
        WritePlain(db, lines, r);
        plain.push_back(Ms(Clock::now() - s0));
        plainCpu.push_back(SaleBillBenchCpuMs() - c0);
        s0 = Clock::now();
        c0 = SaleBillBenchCpuMs();
        if (!WritePlain(db, lines, 5000 + r, &plainFiles, left)) {
            std::fprintf(stderr, "cannot write the plain files\n");
            return 2;
        }
        withFiles.push_back(Ms(Clock::now() - s0));
        withFilesCpu.push_back(SaleBillBenchCpuMs() - c0);
    }
    // Where the save's time goes, measured on further saves.
    SaveTimeSplit split;
    {
        SaleInput input;
        if (!split.Measure(
                db.m_db.getHandle(), kRuns, [&](int) { input = MakeSaleInput(PickLines(rnd), L"客户1"); },
                [&] { return SaveWithBll(db, input); }))
            return 2;
    }
    const std::string mode = db.m_db.execScalarStr(L"PRAGMA journal_mode").ToUtf8();
    const int sync = db.m_db.execScalar(L"PRAGMA synchronous");

    const double save = Median(saves), base = Median(plain), ratio = save / base;
    const bool fast = save < 10.0, close = ratio <= 2.0;
    std::printf("journal mode %s, synchronous %d\n", mode.c_str(), sync);
    std::printf("%-62s %9s %9s\n", "20-line sale bill (median of 31, with commit)", "save", "plain");
    std::printf("%-62s %6.3f ms %6.3f ms\n", "  time", save, base);
    std::printf("%-62s %9.2fx (goal <= 2x) %s\n", "  save / plain statements", ratio, close ? "ok" : "TOO SLOW");
    std::printf("%-62s %6.3f ms (goal < 10 ms) %s\n", "  save", save, fast ? "ok" : "TOO SLOW");
    // Not a goal: the save must write these files, the plain statements not.
    char what[96];
    std::snprintf(what, sizeof what, "  plain + the save's files (%.0f files, %.0f bytes, medians)", Median(fileCount),
                  Median(fileBytes));
    std::printf("%-62s %6.3f ms  save / that %.2fx  (for information, not a goal: the part of the gap that is the "
                "files a save must write)\n",
                what, Median(withFiles), save / Median(withFiles));
    // For comparing changes on a busy machine; the goals are on the clock.
    std::printf("%-62s %6.3f ms %6.3f ms  %.2fx\n", "  processor time of the thread (no disk waits)", Median(savesCpu),
                Median(plainCpu), Median(savesCpu) / Median(plainCpu));
    std::printf("%-62s %6.3f ms  save / that %.2fx  (for information, as above)\n",
                "  processor time, plain + the save's files", Median(withFilesCpu),
                Median(savesCpu) / Median(withFilesCpu));
    split.Print(60);

    db.CloseDB();
    CDBAdapter::DestroyInstance();
    plainFiles.RemoveAll();
    const bool lean = vel::bench::ReportPeakResident();
    return Goal(fast && close) && lean ? 0 : 1;
}
