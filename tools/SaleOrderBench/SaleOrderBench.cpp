// SaleOrderBench [folder]: builds the benchmark shop (100,000 products,
// 1,000,000 sale lines) with 20,000 sale orders of 30 lines and their deposit
// receipts, then saves new 30-line orders with a deposit as the order editor
// does (one transaction: header, lines, line and bill extensions, number
// series, deposit receipt with the customer's and the account's money) and
// prints the median and the 90th percentile; for information also the
// submit that follows (status, the order's and the receipt's packets).
// Exit code 1 when the median save takes 15 ms or more.
#include "BenchDatabase.h"
#include "BenchFolder.h"
#include "BenchTiming.h"
#include "ShopBuilder.h"
#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "Util.h"
#include "VelDataCommon.h"

#include <json/json.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace vel::bench;

namespace {

// The shop's size and the counts of untimed and timed saves; the order loop makes kOrders ×
// kOrderLines lines, 20,000 × 30 = 600,000 at the first of the two sizes.
const int kOrders = Sized(20000, 100);
constexpr int kOrderLines = 30;
const int kRuns = Sized(31, 3);
const int kWarmUp = Sized(8, 1);

// The shop and the orders taken before, written straight into the tables.
void MakeOrderShop(CDBAdapter& db)
{
    // The products that the order lines refer to by ProdID come from here, so this runs before the
    // orders are inserted.
    MakeShop(db);
    CppSQLite3DB& c = db.m_db;
    // One transaction for all the inserts; otherwise SQLite would commit each of them on its own.
    // SQLite does not nest BEGIN, so none may be open at this point.
    c.execDML(L"BEGIN");
    // In these three statements the fixed values stand in the SQL and each ? is filled by position
    // from bindAll below, so a changed column list needs the same change there.
    CppSQLite3Statement head = c.compileStatement(
        L"INSERT INTO T_SaleOrderMain(BillCode,BillDate,CompanyCode,CompanyName,FileKey,BillAmount,DiscountAmount,"
        L"DiscountRate,GetAmount,PayBillGetAmount,OweAmount,UserID,UserName,OrderStatus,AuditStatus,ClientBillCode,"
        L"ClientNo,OrderCount,CreateDate,LastUpdateDate) VALUES(?,?,?,?,?,?,?,1,10,0,?,1,'老板',3,3,?,'M01',?,?,?)");
    CppSQLite3Statement line = c.compileStatement(
        L"INSERT INTO T_SaleOrderItem(OrderID,BillCode,CompanyCode,CompanyName,ProdID,ProdItemID,ProdName,"
        L"ProdSearchCode,ProdUnitCode,ProdShowUnitCode,Coefficient,ProdCount,ProdShowCount,ProdPrice,ProdShowPrice,"
        L"ProdAmount,ProdDiscountPrice,ProdDiscountRate,OrderCount,BillDate,RowID,OrderStatus,AuditStatus) "
        L"VALUES(?,?,?,?,?,'',?,'hp','111','111',1,2,2,?,?,?,?,1,2,?,?,3,3)");
    CppSQLite3Statement rec = c.compileStatement(
        L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,BillAmount,RecAmount,"
        L"OweAmount,RecDate) VALUES(?,?,?,17,?,?,0,-10,0,?)");
    // A fixed seed, so every build draws the same products.
    std::mt19937 rnd(5);
    for (int o = 0; o < kOrders; ++o) {
        const CString code = HistoryBillCode(L"XSDD2023%02d%04d", o), date = Date2023(o);
        const CString fileKey = RowFileKey(L"OK", o), recCode = HistoryBillCode(L"SKD2023%02d9%04d", o);
        const HistoryPartner cust = HistoryCustomer(o);
        // The amounts are literals that must agree with the lines: 30 lines of 2 × 10.0 make 600,
        // less the 10 in GetAmount leaves 590 owed. Changing kOrderLines or the line price means
        // changing them too.
        head.bindAll({code, date, cust.code, cust.name, fileKey, 600.0, 600.0, 590.0, code, 2.0 * kOrderLines, date,
                      date});
        head.execDML();
        // Read before the lines are inserted, since each insert changes the last row id; the lines
        // and the receipt both refer to the order by it.
        const long long id = c.lastRowId();
        for (int l = 0; l < kOrderLines; ++l) {
            const int p = static_cast<int>(rnd() % kProducts);
            CString name, rowID;
            name.Format(L"货品%d", p);
            // The line's index keeps RowID distinct within an order even when the same product is
            // drawn twice.
            rowID.Format(L"%s-%d", fileKey.GetString(), l);
            line.bindAll({id, code, cust.code, cust.name, ProdID(p), name, 10.0, 10.0, 20.0, 10.0, date, rowID});
            line.execDML();
        }
        // The receipt carries -10, the counterpart of the 10 in the order's GetAmount.
        rec.bindAll({recCode, id, code, cust.code, cust.name, date});
        rec.execDML();
    }
    c.execDML(L"COMMIT");
}

// The arguments of one SaveSaleOrderBill call. Cells are found by position, and extends holds one
// entry for each entry of lines.
struct OrderInput {
    std::vector<CString> head;
    std::vector<std::vector<CString>> lines;
    std::vector<Json::Value> extends;
    Json::Value extend;
};

// Draws from the caller's generator, so successive orders differ while every run of the program
// gets the same sequence.
OrderInput MakeOrder(std::mt19937& rnd)
{
    OrderInput in;
    double total = 0;
    for (int l = 0; l < kOrderLines; ++l) {
        const int p = static_cast<int>(rnd() % kProducts);
        CString name;
        name.Format(L"货品%d", p);
        // Counts run from 1 to 5 and prices from 1 to 97: product 200 costs 1 + 200 % 97 = 7, and
        // three of it add 21 to the total.
        const double count = 1.0 + static_cast<double>(rnd() % 5), price = 1.0 + p % 97;
        total += count * price;
        in.lines.push_back({name, L"", L"个", L"个", Num(1), Num(count), Num(count), Num(price), Num(price), Num(1),
                            Num(price), Num(count * price), L"", L"", L"", ProdID(p), L""});
        Json::Value e(Json::objectValue);
        e["SKUVal0"] = "";
        in.extends.push_back(e);
    }
    Json::Value cur(Json::objectValue);
    cur["FieldKey"] = "CurName";
    cur["Value"] = "人民币";
    // Appending to the missing "Text" member turns it into an array; "Date" gets no entry, so it
    // is set to an empty array explicitly.
    in.extend["Text"].append(cur);
    in.extend["Date"] = Json::Value(Json::arrayValue);
    // Half the total is paid as the deposit. Every line is worth at least 1, so the total is at
    // least 30 and the deposit never zero.
    in.head = {L"0", L"", L"客户1", L"2024-05-10", L"", L"东街1号", L"老板", Num(total), L"1", Num(total),
               Num(total / 2), L"", L"现金", L"0"};
    return in;
}

// The editor's transaction around the business save; the new number.
CString SaveOrder(CDBAdapter& db, const OrderInput& in, CString& id)
{
    CCustomerBLL bll;
    CString error, code;
    db.BeginTransaction();
    // An id of "0" means the save failed. The rollback then drops whatever was written, and the
    // empty string returned tells the caller to stop.
    id = bll.SaveSaleOrderBill(in.head, in.lines, in.extend, in.extends, error, L"", &code);
    if (id == L"0") {
        db.RollbackTransaction();
        std::fprintf(stderr, "save failed: %s\n", error.ToUtf8().c_str());
        return CString();
    }
    db.CommitTransaction();
    return code;
}

// The submit after the save, its parts timed: the status, the order's
// packet, the receipt's packet.
bool Submit(const CString& id, const CString& code, double parts[3])
{
    // Each part is stored as soon as its step succeeds; on an early return the later ones keep the
    // caller's values.
    auto t = Clock::now();
    if (!CCustomerBLL().SetSaleOrderStatus(id, 3)) return false;
    parts[0] = Ms(Clock::now() - t);
    t = Clock::now();
    if (CVelDataCommon::MakeSaleOrderFile(code, 1, CString()) != 1) return false;
    parts[1] = Ms(Clock::now() - t);
    t = Clock::now();
    // SaveOrder hands back only the order's number, so the receipt is looked up by it; that lookup
    // counts in the third part.
    const CString rec = CVelDataCommon::GetTableFieldStr(L"RecCode", L"T_ReceiptsMain", L"BillCode", code);
    const bool ok = CVelDataCommon::MakeRecBillFile(rec, 1, CString()) == 1;
    parts[2] = Ms(Clock::now() - t);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = PrepareProgramFolder(argc, argv, "saleorderbench");
    if (folder.empty()) return 2;
    auto t0 = Clock::now();
    bool opened = false;
    // built only tells a new shop from a copied one for the message below; opened decides whether
    // the run can go on.
    const bool built = StartShop(folder, MakeOrderShop, opened);
    if (!opened) return 2;
    CDBAdapter& db = *CDBAdapter::GetInstance();
    std::printf("shop: %d products, %d orders of %d lines, %s in %.0f ms\n", kProducts, kOrders, kOrderLines,
                built ? "built" : "copied", Ms(Clock::now() - t0));
    std::mt19937 rnd(13);
    CString id;
    // These saves go untimed, so first-use costs stay out of the figures. They draw from the same
    // generator, so changing kWarmUp also changes which orders are timed.
    for (int r = 0; r < kWarmUp; ++r)
        if (SaveOrder(db, MakeOrder(rnd), id).IsEmpty()) return 2;
    std::vector<double> saves, submits, status, orderFile, recFile;
    for (int r = 0; r < kRuns; ++r) {
        // Made before the clock starts, so that building the input is not counted as saving.
        const OrderInput in = MakeOrder(rnd);
        auto s0 = Clock::now();
        const CString code = SaveOrder(db, in, id);
        saves.push_back(Ms(Clock::now() - s0));
        // Checked after the time is stored, which does no harm: a failed save ends the program
        // before anything is reported.
        if (code.IsEmpty()) return 2;
        // The clock restarts here, so the submit is kept out of the save's time.
        s0 = Clock::now();
        double parts[3] = {};
        if (!Submit(id, code, parts)) {
            std::fprintf(stderr, "submit failed\n");
            return 2;
        }
        submits.push_back(Ms(Clock::now() - s0));
        status.push_back(parts[0]);
        orderFile.push_back(parts[1]);
        recFile.push_back(parts[2]);
    }
    // Only this figure decides between exit codes 0 and 1; a failed setup, save or submit has
    // already returned 2.
    const bool ok = Report("30-line order with a deposit, saved (median)", Median(saves), 15);
    Info("30-line order with a deposit, saved (90th percentile)", Percentile(saves, 0.9));
    Info("its submit: status and two packets (median)", Median(submits));
    Info("  the status of header and lines (median)", Median(status));
    Info("  the order's packet (median)", Median(orderFile));
    Info("  the deposit receipt's packet (median)", Median(recFile));
    return ok ? 0 : 1;
}
