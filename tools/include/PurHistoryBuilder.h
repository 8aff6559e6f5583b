// The purchase history of the benchmark shops, over the products of
// ShopBuilder.h: a hundred suppliers, the bills (spread over the days of
// 2023) with their lines, stock and cost ledger rows, and the purchase
// orders of ten lines each.
#pragma once

#include "ShopBuilder.h"

#include <random>

namespace vel::bench {

// Issues no BEGIN or COMMIT of its own: the callers wrap it in a transaction, which keeps these
// many single inserts from each being committed alone. Meant to run once per database, since the
// cost entries are copied from T_ProdStock by kind and not by bill, so a second call would copy
// the first call's rows again. With `orders` 0, as the report shop passes, the order part writes
// nothing.
inline void MakePurchaseHistory(CppSQLite3DB& c, int bills, int linesPerBill, int orders)
{
    CppSQLite3Statement sup = c.compileStatement(
        L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurAmount,InitAmount,BalanceAmount) "
        L"VALUES(2,?,?,'gys',0,0,0)");
    for (int s = 0; s < 100; ++s) {
        const HistoryPartner supplier = HistorySupplier(s);
        sup.bindAll({supplier.code, supplier.name});
        sup.execDML();
    }
    CppSQLite3Statement head = c.compileStatement(
        L"INSERT INTO T_Purchase(BillCode,BillDate,CompanyCode,CompanyName,BillAmount,DiscountAmount,DiscountRate,"
        L"GetAmount,PayBillGetAmount,OweAmount,BalAmount,IsSystem,FileKey,CreateDate) VALUES(?,?,?,?,?,?,1,?,0,0,0,0,?,?)");
    CppSQLite3Statement line = c.compileStatement(
        L"INSERT INTO T_PurchaseList(PurID,PurBillCode,CompanyCode,CompanyName,ProdCode,ProdItemID,ProdName,"
        L"ProdSearchCode,ProdUnitCode,ProdShowUnitCode,Coefficient,ProdCount,ProdShowCount,ProdPrice,ProdShowPrice,"
        L"ProdAmount,ProdDiscountPrice,ProdDiscountRate,BillDate,IsSystem,PurOrderID,RowID) VALUES(?,?,?,?,?,?,?,?,'111',"
        L"'111',1,2,2,?,?,?,?,1,?,0,0,'')");
    // The change type written here is the text that the T_ProdCost insert below filters on: change
    // both together, or the purchases get no cost entries. The fixed count of 2 is also the lines'
    // ProdCount.
    CppSQLite3Statement ledger = c.compileStatement(
        L"INSERT INTO T_ProdStock(ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,Count,Price,Remark,CreateDate) "
        L"VALUES(?,'采购进货',?,?,?,2,?,'',?)");
    // A fixed seed gives the same shop on each run. Bills and orders draw from this one sequence,
    // so another number of bills or lines also changes which products the orders get.
    std::mt19937 rnd(5);
    for (int b = 0; b < bills; ++b) {
        const CString code = HistoryBillCode(L"JHD2023%02d%05d", b), date = Date2023(b), key = RowFileKey(L"PK", b);
        const HistoryPartner sup = HistorySupplier(b);
        const PickedLines picked = PickProducts(rnd, linesPerBill);
        // The amounts come from PickProducts, not from a sum of the lines written below: a new
        // price or count there does not reach the head.
        head.bindAll({code, date, sup.code, sup.name, picked.total, picked.total, picked.total, key, date});
        head.execDML();
        // Read before the loop, as each line and ledger insert moves the last row id on.
        const long long purID = c.lastRowId();
        for (int p : picked.prods) {
            const CString item = HasItems(p) ? ItemID(p, static_cast<int>(rnd() % 3)) : CString();
            // From 1 to 97, fixed per product: product 200 costs 1 + 200 % 97 = 7, so its line of
            // 2 comes to 14.
            const double price = 1 + p % 97;
            CString name;
            name.Format(L"货品%d", p);
            line.bindAll({purID, code, sup.code, sup.name, ProdID(p), item, name, L"hp", price, price, 2 * price, price,
                          date});
            line.execDML();
            ledger.bindAll({date, code, ProdID(p), item, price, date});
            ledger.execDML();
        }
    }
    // Each purchase line's cost entry, in the order of the lines: read in
    // that order, as the kind's index would give them sorted afresh in a
    // temporary tree of a million rows held in memory.
    c.execDML(L"INSERT INTO T_ProdCost(ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,InPrice,ProdCount,Price,Status) "
              L"SELECT ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,Price,Count,Price,1 FROM T_ProdStock NOT INDEXED "
              L"WHERE ChangeType='采购进货' ORDER BY ID");
    // Nothing received yet; the 50 ordered is ten lines of 5 each, so it must follow the line loop
    // and the count below.
    CppSQLite3Statement order = c.compileStatement(
        L"INSERT INTO T_PurOrderMain(BillCode,BillDate,CompanyCode,CompanyName,FileKey,OrderStatus,RecCount,OrderCount) "
        L"VALUES(?,?,?,?,?,3,0,50)");
    // Each line orders 5 at 3, amount 15, whichever product it names.
    CppSQLite3Statement orderLine = c.compileStatement(
        L"INSERT INTO T_PurOrderItem(PurID,PurBillCode,CompanyCode,CompanyName,ProdCode,ProdItemID,ProdName,"
        L"ProdSearchCode,ProdUnitCode,ProdShowUnitCode,Coefficient,ProdCount,ProdShowCount,OrderCount,RecCount,ProdPrice,"
        L"ProdShowPrice,ProdAmount,ProdDiscountPrice,ProdDiscountRate,BillDate,RowID,IsSystem,OrderStatus) "
        L"VALUES(?,?,?,?,?,'',?,'hp','111','111',1,5,5,5,0,3,3,15,3,1,?,?,0,3)");
    for (int o = 0; o < orders; ++o) {
        const CString code = HistoryBillCode(L"CGDD2023%02d%05d", o), date = Date2023(o), key = RowFileKey(L"OK", o);
        const HistoryPartner sup = HistorySupplier(o);
        order.bindAll({code, date, sup.code, sup.name, key});
        order.execDML();
        const long long purID = c.lastRowId();
        for (int l = 0; l < 10; ++l) {
            // Integer division rounds down to a multiple of ten: 4237 becomes 4230.
            const int p = static_cast<int>(rnd() % kProducts) / 10 * 10; // products without items
            CString name, row;
            name.Format(L"货品%d", p);
            // The line number keeps the row ids of an order apart even when a product is drawn
            // twice.
            row.Format(L"%s-%d", key.GetString(), l);
            orderLine.bindAll({purID, code, sup.code, sup.name, ProdID(p), name, date, row});
            orderLine.execDML();
        }
    }
    // OR IGNORE lets an account 2 that is already there stand; the report shop's money records
    // book every second record to it.
    c.execDML(L"INSERT OR IGNORE INTO T_Account(AccID,AccType,AccName,IsDefault,Status,CurAmount) VALUES "
              L"(2,'银行','银行',0,0,0)");
}

} // namespace vel::bench
