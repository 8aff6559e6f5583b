// CDBAdapter: the stock journal and the cost ledger.
#include "DBAdapter.h"

#include "DBAdapterLog.h"
#include "SqlEscape.h"
#include "Util.h"
#include "Utf8Into.h"
#include "VelDataCommonBillHelpers.h"

#include <sqlite3.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Change type that selects the moving-average path in UpdateProdCostPriceOnPath; a row of another
// type stores its price as given. BookPurchaseIn writes the same text, and the count of later
// purchases matches on it, so rows from both routes are found together.
const LPCTSTR kDBAdapterLedgerPurchaseIn = L"采购进货";

// Cuts a timestamp to its first ten characters, so "2024-05-01 13:20:00" becomes "2024-05-01";
// shorter text passes unchanged and null gives an empty string. The ledger compares ChangeDate as
// text, so a time left on the end would break the same-day matches.
CString DatePart(LPCTSTR szDate)
{
    CString s(szDate ? szDate : L"");
    return s.GetLength() > 10 ? s.Left(10) : s;
}

// What a purchase's cost price is made of: the latest cost row on or
// before its day, the stock (as the ledger holds it when read) and the
// count of purchases dated later. One statement; an item's rows are found
// through its product (the cost table's indexes), never by a walk over the
// whole ledger.
struct LedgerPurchaseBasis {
    // False only when no cost row exists up to that day. A row whose Price is NULL still counts as
    // present, with a last cost of 0, because the IFNULL sits inside the subquery.
    bool hasLast = false;
    double last = 0;
    bool hasStock = false; // the product's (or item's) row was found
    double stock = 0;
    // Decides the Status of the new cost row: 1 when this is zero, otherwise 0.
    int later = 0;
};

// Both statements share one parameter numbering, so the same four values are bound either way; the
// product form simply leaves ?2 unused. With an empty item, rows are matched by product alone,
// whatever their ProdItemID. Among rows of the same day the highest ID wins, so the latest entry
// supplies the last cost.
LedgerPurchaseBasis ReadLedgerPurchaseBasis(CDBAdapter& db, const CString& prod, const CString& item,
                                            const CString& type, const CString& date)
{
    CppSQLite3Query q =
        !item.IsEmpty()
            ? db.QueryBound(L"SELECT (SELECT IFNULL(A.Price,0) FROM T_ProdCost AS A WHERE A.ProdID=?1 AND "
                            L"A.ProdItemID=?2 AND A.ChangeDate <=?3 ORDER BY A.ChangeDate DESC,A.ID DESC LIMIT 1),"
                            L"(SELECT IFNULL(CurStock,0) FROM T_ProdItem WHERE ProdItemID=?2),(SELECT COUNT(1) FROM "
                            L"T_ProdCost WHERE ProdID=?1 AND ProdItemID=?2 AND ChangeType=?4 AND ChangeDate >?3)",
                            {prod, item, date, type})
            : db.QueryBound(L"SELECT (SELECT IFNULL(A.Price,0) FROM T_ProdCost AS A WHERE A.ProdID=?1 AND "
                            L"A.ChangeDate <=?3 ORDER BY A.ChangeDate DESC,A.ID DESC LIMIT 1),(SELECT IFNULL(CurStock,0) FROM "
                            L"T_Prod WHERE ProdID=?1),(SELECT COUNT(1) FROM T_ProdCost WHERE ProdID=?1 AND "
                            L"ChangeType=?4 AND ChangeDate >?3)",
                            {prod, item, date, type});
    LedgerPurchaseBasis b;
    if (!q.eof()) {
        b.hasLast = !q.fieldIsNull(0);
        b.last = q.getFloatField(0, 0.0);
        b.hasStock = !q.fieldIsNull(1);
        b.stock = q.getFloatField(1, 0.0);
        b.later = q.getIntField(2, 0);
    }
    q.finalize();
    return b;
}

// The moving average of the stock before and the purchase.
double LedgerPurchaseCost(const LedgerPurchaseBasis& b, double dBefore, double dCount, double dPrice)
{
    // With 10 in stock at 5 and 10 bought at 7, the result is (50 + 70) / 20 = 6. Absolute values
    // keep the divisor from cancelling out: a stock of -10 and a purchase of 10 would otherwise
    // divide by zero. The threshold covers the case where both quantities are practically nothing.
    if (b.hasLast && std::fabs(dBefore) + std::fabs(dCount) >= 0.00001)
        return (std::fabs(dBefore * b.last) + std::fabs(dCount * dPrice)) / (std::fabs(dBefore) + std::fabs(dCount));
    // Without an earlier cost row there is nothing to average with, so the purchase price becomes
    // the cost.
    return dPrice;
}

// Takes the cost already rounded, so the ledger row and the product's CostPrice carry the same
// value. A negative result means the insert failed, and both callers test for that.
int InsertLedgerPurchaseCost(CDBAdapter& db, const CString& prod, const CString& item, const CString& type,
                             const CString& date, LPCTSTR szBillCode, LPCTSTR szRemark, double dPrice, double dCount,
                             const CppSQLite3Value& newCost, int later)
{
    return db.ExecBound(L"INSERT INTO T_ProdCost(ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,InPrice,ProdCount,"
                        L"Price,Status,Remark) VALUES (?,?,?,?,?,?,?,?,?,?)",
                        {date, type, CString(szBillCode ? szBillCode : L""), prod, item,
                         CppSQLite3Value::Fixed(dPrice, 6), CppSQLite3Value::Fixed(dCount, 6), newCost,
                         later == 0 ? 1 : 0, CString(szRemark ? szRemark : L"")});
}

} // namespace

// Starts a costing run with an empty path. Calls made from within a run must use the OnPath form
// instead, or the loop check forgets which products are already being costed.
BOOL CDBAdapter::UpdateProdCostPrice(LPCTSTR szProdID, LPCTSTR szProdItemID, double dCount, double dPrice,
                                     LPCTSTR szChangeType, LPCTSTR szBillCode, LPCTSTR szDate, LPCTSTR szRemark)
{
    PathSet path;
    return UpdateProdCostPriceOnPath(szProdID, szProdItemID, dCount, dPrice, szChangeType, szBillCode, szDate,
                                     szRemark, path);
}

// Writes one cost row and then, if the setting is on, recosts the products that contain this one.
// That step recurses: CostPartsListsOf calls SetProdCostPriceOnPath, which comes back here with
// the same path.
BOOL CDBAdapter::UpdateProdCostPriceOnPath(LPCTSTR szProdID, LPCTSTR szProdItemID, double dCount, double dPrice,
                                           LPCTSTR szChangeType, LPCTSTR szBillCode, LPCTSTR szDate,
                                           LPCTSTR szRemark, PathSet& path)
{
    // A price of practically zero counts as success but writes nothing, and the walk to the
    // containing products is skipped as well.
    if (std::fabs(dPrice) < 0.000001) return TRUE;
    // Held until return, so the basis read and the writes that depend on it stay together. The
    // recursion through the parts lists locks again while this is held, so Lock() has to allow
    // nesting on one thread.
    auto hold = Lock();
    const CString strProd(szProdID ? szProdID : L"");
    const CString strItem(szProdItemID ? szProdItemID : L"");
    const CString strType(szChangeType ? szChangeType : L"");
    const CString strDate = DatePart(szDate);
    const CString strPrice = CUtil::GetFormatString(dPrice, CUtil::GetPriceDecimalDot(), FALSE);

    // Types other than a purchase keep one row per product, item, type and day: the delete clears
    // the earlier one, so a second adjustment on the same day replaces the first. This branch
    // doesn't touch the product's CostPrice; SetProdCostPriceOnPath sets that itself before
    // calling.
    if (strType != kDBAdapterLedgerPurchaseIn) {
        // Bound (an import costs every product it adds); the price is bound
        // as the text the statement used to carry, so it is stored the same.
        ExecBound(L"DELETE FROM T_ProdCost WHERE ProdID=? AND ProdItemID=? AND ChangeType=? AND ChangeDate=? ",
                  {strProd, strItem, strType, strDate});
        const CString strBill(szBillCode ? szBillCode : L""), strRemark(szRemark ? szRemark : L"");
        if (ExecBound(L"INSERT INTO T_ProdCost(ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,InPrice,ProdCount,Price,"
                      L"Status,Remark) VALUES (?,?,?,?,?,?,?,?,1,?)",
                      {strDate, strType, strBill, strProd, strItem, strPrice, CppSQLite3Value::Fixed(dCount, 6), strPrice,
                       strRemark}) < 0) {
            vel::db::WriteDBLog(L"INSERT PRODSTOCK ERR " + strDate + L" " + strBill);
            CString strLog;
            strLog.Format(L"%s Chane Error ！ ProdID=%s,ProdItem=%s", strType, strProd, strItem);
            vel::db::WriteDBLog(strLog);
            return FALSE;
        }
    } else {
        // The caller has already added the purchase to CurStock.
        const LedgerPurchaseBasis basis = ReadLedgerPurchaseBasis(*this, strProd, strItem, strType, strDate);
        // Taking dCount off recovers the stock before the purchase. With CurStock 25 after buying
        // 10 at 8 and a last cost of 5, the stock before is 15 and the cost is (75 + 80) / 25 =
        // 6.2. If no stock row was found, the stock before is 0 rather than -dCount. The result is
        // rounded to two decimals.
        const CppSQLite3Value newCost =
            CppSQLite3Value::Fixed(LedgerPurchaseCost(basis, basis.hasStock ? basis.stock - dCount : 0, dCount, dPrice), 2);
        int nRet = InsertLedgerPurchaseCost(*this, strProd, strItem, strType, strDate, szBillCode, szRemark, dPrice,
                                            dCount, newCost, basis.later);
        // CostPrice changes only once the ledger row is in. Reusing nRet sends a failure of either
        // statement to the same log entry and FALSE.
        if (nRet >= 0) {
            nRet = !strItem.IsEmpty()
                       ? ExecBound(L"UPDATE T_ProdItem SET CostPrice=? WHERE ProdID=? AND ProdItemID=?",
                                   {newCost, strProd, strItem})
                       : ExecBound(L"UPDATE T_Prod SET CostPrice=? WHERE ProdID=?", {newCost, strProd});
        }
        if (nRet < 0) {
            CString strLog;
            strLog.Format(L"Update CostPrice  Error！BillCode=%s, ProdID=%s,ProdItem=%s", szBillCode ? szBillCode : L"",
                          strProd, strItem);
            vel::db::WriteDBLog(strLog);
            return FALSE;
        }
    }

    // Runs last, because the containing products are costed from the CostPrice stored for this
    // one. Their outcome doesn't alter the return value.
    if (CUtil::GetMemoryValue(L"_COMPRODCOST") == L"1") CostPartsListsOf(strProd, strItem, path);
    return TRUE;
}

// Finds the products whose parts list uses this one and recosts each; those calls climb to the
// next level in turn.
void CDBAdapter::CostPartsListsOf(const CString& strProd, const CString& strItem, PathSet& path)
{
    // These values go into the statement as quoted text through Format rather than being bound, so
    // they must be escaped first.
    const CString prod = SqlEscape(strProd), item = SqlEscape(strItem);
    CString sql;
    // The containing products are copied out and the query is finalized before the loop, so no
    // read of T_ProdBom is still open while the recursion runs its own statements.
    std::vector<std::pair<std::wstring, std::wstring>> mains;
    sql.Format(L"SELECT MainProdID,MainProdItemID FROM T_ProdBom WHERE RelProdID='%s' AND RelProdItemID='%s'", prod,
               item);
    {
        CppSQLite3Query q = ExecQuery(sql);
        for (; !q.eof(); q.nextRow()) mains.emplace_back(q.getStringField(0, L"").str(), q.getStringField(1, L"").str());
        q.finalize();
    }
    // A parts list that leads back to a product already being costed
    // would never end: that step is left out.
    auto self = path.emplace(strProd.str(), strItem.str());
    for (const auto& m : mains) {
        // If A is part of B and B is part of A, costing starts with A, moves to B, then finds A on
        // the path and stops there. The other products in the list are still costed.
        if (path.count(m)) {
            CString strLog;
            strLog.Format(L"配件清单循环，跳过: ProdID=%s,ProdItem=%s", m.first, m.second);
            vel::db::WriteDBLog(strLog);
            continue;
        }
        SetProdCostPriceOnPath(m.first.c_str(), m.second.c_str(), path);
    }
    // Removing the entry keeps the path to the current chain, not to everything visited. If A is
    // in both B and C, and both are in D, then D is costed after B and again after C, and the
    // second pass sees both new costs.
    if (self.second) path.erase(self.first);
}

// Books a purchase in one call, in a fixed order: read the cost basis, update stock and prices,
// write the journal row, write the cost row, then recost the containing products. The three prices
// have separate uses: dInPrice may fill the product's InPrice, dCost feeds the average, and
// dStockPrice goes to the journal.
BOOL CDBAdapter::BookPurchaseIn(LPCTSTR szProdID, LPCTSTR szProdItemID, double dCount, double dInPrice, double dCost,
                                double dStockPrice, LPCTSTR szBillCode, LPCTSTR szDate)
{
    auto hold = Lock();
    const CString strProd(szProdID ? szProdID : L""), strItem(szProdItemID ? szProdItemID : L"");
    const CString strType = kDBAdapterLedgerPurchaseIn, strDate = DatePart(szDate);
    // A cost too small to count books no cost row, as UpdateProdCostPrice.
    const bool costs = std::fabs(dCost) >= 0.000001;
    // A count this close to zero leaves CurStock as it is, though the journal row is still
    // written.
    const bool moves = std::fabs(dCount) > 0.00000000001;
    LedgerPurchaseBasis basis;
    double dNew = 0;
    if (costs) {
        // Must come before the stock update below: here basis.stock is used directly as the stock
        // before the purchase. UpdateProdCostPrice works the other way round and subtracts the
        // count, because its caller has already added it.
        basis = ReadLedgerPurchaseBasis(*this, strProd, strItem, strType, strDate);
        dNew = LedgerPurchaseCost(basis, basis.stock, dCount, dCost);
    }
    using V = CppSQLite3Value;
    // Stays 0 when no cost is booked; the ?5 flag then keeps it out of CostPrice.
    const V newCost = V::Fixed(dNew, 2);
    // ?1 moves, ?2 count, ?3 sets the purchase price, ?4 the price, ?5 costs,
    // ?6 the cost price, ?7 product, ?8 item.
    const std::initializer_list<V> values = {moves ? 1 : 0, V::Fixed(dCount, 8), dInPrice > 0 ? 1 : 0,
                                             V::Fixed(dInPrice, 8), costs ? 1 : 0, newCost, strProd, strItem};
    if (!strItem.IsEmpty()) {
        // One statement covers every combination of flags, and a flag that is off leaves its
        // column unchanged. InPrice is filled only while the stored value is below 0.01, so a
        // later purchase doesn't overwrite an established price.
        ExecBound(L"UPDATE T_ProdItem SET CurStock=CASE WHEN ?1 THEN IFNULL(CurStock,0)+(?2) ELSE CurStock END,"
                  L"InPrice=CASE WHEN ?3 AND InPrice<0.01 THEN ?4 ELSE InPrice END,"
                  L"CostPrice=CASE WHEN ?5 AND ProdID=?7 THEN ?6 ELSE CostPrice END WHERE ProdItemID=?8",
                  values);
        // The product's stock is summed afresh from its items with Status '1' instead of being
        // incremented. Items of 5 and 7 with that status and one of 3 without it give 12. It has
        // to follow the item update to include this purchase.
        ExecBound(L"UPDATE T_Prod SET CurStock=(SELECT IFNULL(SUM(CurStock),0) FROM T_ProdItem WHERE ProdID=?1 AND "
                  L"Status='1') WHERE ProdID=?1",
                  {strProd});
    } else {
        // The test on ?8 is true in this branch, which runs only for an empty item. It also gives
        // the statement an eighth parameter, so the shared value list can be bound in full.
        ExecBound(L"UPDATE T_Prod SET CurStock=CASE WHEN ?1 THEN IFNULL(CurStock,0)+(?2) ELSE CurStock END,"
                  L"InPrice=CASE WHEN ?3 AND InPrice<0.01 THEN ?4 ELSE InPrice END,"
                  L"CostPrice=CASE WHEN ?5 THEN ?6 ELSE CostPrice END WHERE ProdID=?7 AND ?8=''",
                  values);
    }
    if (!InsertProdStock(strProd, strItem, strType, szBillCode, strDate, L"", dCount, dStockPrice)) return FALSE;
    // Without a cost there is no ledger row and nothing for the containing products to pick up.
    if (!costs) return TRUE;
    if (InsertLedgerPurchaseCost(*this, strProd, strItem, strType, strDate, szBillCode, L"", dCost, dCount, newCost,
                                 basis.later) < 0)
        return FALSE;
    if (CUtil::GetMemoryValue(L"_COMPRODCOST") == L"1") {
        PathSet path;
        CostPartsListsOf(strProd, strItem, path);
    }
    return TRUE;
}

BOOL CDBAdapter::SetProdCostPrice(LPCTSTR szMainProdID, LPCTSTR szMainProdItemID)
{
    PathSet path;
    return SetProdCostPriceOnPath(szMainProdID, szMainProdItemID, path);
}

BOOL CDBAdapter::SetProdCostPriceOnPath(LPCTSTR szMainProdID, LPCTSTR szMainProdItemID, PathSet& path)
{
    auto hold = Lock();
    const CString strMain(szMainProdID ? szMainProdID : L"");
    const CString strItem(szMainProdItemID ? szMainProdItemID : L"");
    CString sql;
    sql.Format(L"SELECT IFNULL(SUM(B.CostPrice*A.NumCount),0) AS CostPrice\t\t\t\t\t FROM T_ProdBom AS A\t\t\t\t\t "
               L"INNER JOIN V_PRODLISTEX AS B ON A.RelProdID=B.ProdID AND A.RelProdItemID=B.ProdItemID\t\t\t\t\t "
               L"WHERE A.MainProdID='%s' AND A.MainProdItemID='%s'",
               SqlEscape(strMain), SqlEscape(strItem));
    CString strCost = ExecForScalarStr(sql);
    // Only a number may go into the statement unquoted.
    wchar_t* end = nullptr;
    const double dCost = std::wcstod(strCost.GetString(), &end);
    // The whole text must parse as a number; anything left over, as in "12abc", makes the stored
    // cost 0.
    if (strCost.IsEmpty() || end == nullptr || *end != L'\0') strCost = L"0";
    if (!strItem.IsEmpty())
        sql.Format(L"UPDATE T_ProdItem SET CostPrice=%s WHERE ProdItemID='%s'", strCost, SqlEscape(strItem));
    else
        sql.Format(L"UPDATE T_Prod SET CostPrice=%s WHERE ProdID='%s'", strCost, SqlEscape(strMain));
    // CostPrice must be written before the next call, which climbs to the containing products, and
    // their sums read this value.
    ExecDML(sql);
    const CString strToday = CUtil::GetCurDateTimeString(TRUE).Left(10);
    // The count is 0 and the type is not a purchase, so the cost is stored as it stands, in one
    // row per day. Passing the path on keeps the loop check working across levels.
    UpdateProdCostPriceOnPath(strMain, strItem, 0, dCost, L"手动调整", L"", strToday, L"配件成本变动", path);
    return TRUE;
}

// The journal row's creation time, formatted once a second: a bill's rows
// are written within one or two.
static CString StockRowStamp() { return vel::billdata::Now(); }

// One row of the stock journal; the file key column only when one is given.
static BOOL InsertStockRow(CDBAdapter& db, LPCTSTR szFileKey, LPCTSTR szProdID, LPCTSTR szProdItemID,
                           LPCTSTR szChangeType, LPCTSTR szBillCode, LPCTSTR szDate, LPCTSTR szRemark, double dCount,
                           double dPrice)
{
    using V = CppSQLite3Value;
    // Null and empty differ here: null means no FileKey column at all, while an empty key is
    // written as such. InsertProdStock passes null; InsertProdStockEx turns a null key into an
    // empty one.
    if (szFileKey != nullptr)
        db.ExecBound(L"INSERT INTO T_ProdStock(FileKey,ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,Count,Price,"
                     L"Remark,CreateDate) VALUES (?,?,?,?,?,?,?,?,?,?)",
                     {szFileKey, DatePart(szDate), szChangeType, szBillCode, szProdID, szProdItemID,
                      V::Fixed(dCount, 6), V::Fixed(dPrice, 6), szRemark, StockRowStamp()});
    else {
        // A single row goes through the same code as a batch, so the column order and rounding are
        // kept in one place for rows without a file key.
        const CDBAdapter::ProdStockRow row = CDBAdapter::MakeProdStockRow(szProdID, szProdItemID, szChangeType,
                                                                          szBillCode, szDate, szRemark, dCount, dPrice);
        db.InsertProdStockRows(std::span(&row, 1));
    }
    return TRUE;
}

// Prepares a row for InsertProdStockRows. Null text becomes empty and the date is cut to its day.
// The creation time is taken here, not at the insert, while count and price keep full precision
// until they are written.
CDBAdapter::ProdStockRow CDBAdapter::MakeProdStockRow(LPCTSTR szProdID, LPCTSTR szProdItemID, LPCTSTR szChangeType,
                                                      LPCTSTR szBillCode, LPCTSTR szDate, LPCTSTR szRemark,
                                                      double dCount, double dPrice)
{
    const auto text = [](LPCTSTR s) { return CString(s ? s : L""); };
    return {text(szProdID), text(szProdItemID), text(szChangeType), text(szBillCode), DatePart(szDate),
            text(szRemark), StockRowStamp(), dCount, dPrice};
}

void CDBAdapter::InsertProdStockRows(std::span<const ProdStockRow> rows)
{
    using V = CppSQLite3Value;
    std::vector<V> values;
    values.reserve(rows.size() * 9);
    for (const ProdStockRow& r : rows) {
        // The order must match the column list in the INSERT below, because the values are matched
        // by position alone. Count and price are rounded to six decimals here.
        for (const V& v : {V(r.date), V(r.changeType), V(r.billCode), V(r.prodID), V(r.itemID), V::Fixed(r.count, 6),
                           V::Fixed(r.price, 6), V(r.remark), V(r.createDate)})
            values.push_back(v);
    }
    InsertRows(L"INSERT INTO T_ProdStock(ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,Count,Price,Remark,"
               L"CreateDate) VALUES ",
               9, values);
}

BOOL CDBAdapter::InsertProdStock(LPCTSTR szProdID, LPCTSTR szProdItemID, LPCTSTR szChangeType, LPCTSTR szBillCode,
                                 LPCTSTR szDate, LPCTSTR szRemark, double dCount, double dPrice)
{
    return InsertStockRow(*this, nullptr, szProdID, szProdItemID, szChangeType, szBillCode, szDate, szRemark, dCount,
                          dPrice);
}

// Count and price come before the change type here, unlike in InsertProdStock, so the arguments
// can't be carried over from one call to the other unchanged.
BOOL CDBAdapter::InsertProdStockEx(LPCTSTR szFileKey, LPCTSTR szProdID, LPCTSTR szProdItemID, double dCount,
                                   double dPrice, LPCTSTR szChangeType, LPCTSTR szBillCode, LPCTSTR szDate,
                                   LPCTSTR szRemark)
{
    return InsertStockRow(*this, szFileKey ? szFileKey : L"", szProdID, szProdItemID, szChangeType, szBillCode, szDate,
                          szRemark, dCount, dPrice);
}

// The stock left when a sale takes dCount off: the stored value as the
// engine gives it as text, read as a bill's number, less the count, rounded
// to 8 decimals. So the stock is written in the update that finds its row,
// without reading it first, and stays the very number a read and a write
// of its text gave.
static void StockLess(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    double stock = 0.0; // no value reads as "0"
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        // Asked for after sqlite3_value_text, because that call may convert the value and the byte
        // count must describe the converted UTF-8 text.
        const int bytes = sqlite3_value_bytes(argv[0]);
        // Kept per thread, so an update over many rows reuses one buffer instead of allocating for
        // each.
        thread_local std::wstring wide;
        vel::Utf8ToWideInto(std::string_view(text ? text : "", text ? static_cast<size_t>(bytes) : 0), wide);
        stock = vel::billdata::TextToNumber(wide.c_str());
    }
    // Rounding removes binary residue: 0.3 less 0.1 comes out as 0.19999999999999998 and is stored
    // as 0.2.
    sqlite3_result_double(ctx, CppSQLite3Value::FixedNumber(stock - sqlite3_value_double(argv[1]), 8));
}

// SQLite registers functions per connection, so this must run on each one before a statement there
// uses vel_stock_less. The fixed count of two arguments is what lets StockLess read both without
// checking, and the deterministic flag holds because its result depends on them alone.
void vel::db::AddStockFunctions(sqlite3* db)
{
    sqlite3_create_function_v2(db, "vel_stock_less", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &StockLess,
                               nullptr, nullptr, nullptr);
}

BOOL CDBAdapter::InsertProdPriceLog(LPCTSTR, LPCTSTR, LPCTSTR, LPCTSTR, LPCTSTR, LPCTSTR)
{
    // Price changes are not journalled; callers treat FALSE as a failed save.
    return TRUE;
}

// Removes a bill's cost rows for a product, whatever their change type, since the third argument
// is ignored. An empty item widens the delete to all the product's items on that bill. Only
// T_ProdCost is touched; the CostPrice already stored on the product or item stays.
BOOL CDBAdapter::DeleteProdCostByBill(LPCTSTR szProdID, LPCTSTR szProdItemID, LPCTSTR, LPCTSTR szBillCode)
{
    const CString strItem(szProdItemID ? szProdItemID : L"");
    const CString strProd(szProdID ? szProdID : L""), strBill(szBillCode ? szBillCode : L"");
    const int n = !strItem.IsEmpty()
                      ? ExecBound(L"DELETE FROM T_ProdCost WHERE ProdID=? AND ProdItemID=? AND BillCode=?",
                                  {strProd, strItem, strBill})
                      : ExecBound(L"DELETE FROM T_ProdCost WHERE ProdID=? AND BillCode=?", {strProd, strBill});
    // Only a negative result is a failure, so a bill without cost rows still returns TRUE.
    if (n < 0) {
        CString strLog;
        strLog.Format(L"DELETE PRODCOSTPRICE ERROR BillCODE=%s,ProdID=%s,ProdItem=%s", strBill, strProd, strItem);
        vel::db::WriteDBLog(strLog);
        return FALSE;
    }
    return TRUE;
}
