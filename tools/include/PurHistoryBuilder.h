// The purchase history of the benchmark shops, over the products of
// ShopBuilder.h: a hundred suppliers, the bills (spread over the days of
// 2023) with their lines, stock and cost ledger rows, and the purchase
// orders of ten lines each.
#pragma once

#include "ShopBuilder.h"

#include <random>

namespace vel::bench {

inline void MakePurchaseHistory(CppSQLite3DB& c, int bills, int linesPerBill, int orders)
{
    CppSQLite3Statement sup = c.compileStatement(
        L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurAmount,InitAmount,BalanceAmount) "
        L"VALUES(2,?,?,'gys',0,0,0)");
    for (int s = 0; s < 100; ++s) {
        CString code, name;
        code.Format(L"S%04d", s);
        name.Format(L"供应商%d", s);
        sup.bind(1, code);
        sup.bind(2, name);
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
    CppSQLite3Statement ledger = c.compileStatement(
        L"INSERT INTO T_ProdStock(ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,Count,Price,Remark,CreateDate) "
        L"VALUES(?,'采购进货',?,?,?,2,?,'',?)");
    std::mt19937 rnd(5);
    for (int b = 0; b < bills; ++b) {
        CString code, date, sup, supName, key;
        code.Format(L"JHD2023%02d%05d", 1 + b % 12, b);
        date.Format(L"2023-%02d-%02d", 1 + b % 12, 1 + b % 28);
        sup.Format(L"S%04d", b % 100);
        supName.Format(L"供应商%d", b % 100);
        key.Format(L"PK%030d", b);
        std::vector<int> prods;
        double total = 0;
        for (int l = 0; l < linesPerBill; ++l) {
            prods.push_back(static_cast<int>(rnd() % kProducts));
            total += 2.0 * (1 + prods.back() % 97);
        }
        head.bind(1, code);
        head.bind(2, date);
        head.bind(3, sup);
        head.bind(4, supName);
        head.bind(5, total);
        head.bind(6, total);
        head.bind(7, total);
        head.bind(8, key);
        head.bind(9, date);
        head.execDML();
        const long long purID = c.lastRowId();
        for (int p : prods) {
            const CString item = HasItems(p) ? ItemID(p, static_cast<int>(rnd() % 3)) : CString();
            const double price = 1 + p % 97;
            CString name;
            name.Format(L"货品%d", p);
            line.bind(1, purID);
            line.bind(2, code);
            line.bind(3, sup);
            line.bind(4, supName);
            line.bind(5, ProdID(p));
            line.bind(6, item);
            line.bind(7, name);
            line.bind(8, L"hp");
            line.bind(9, price);
            line.bind(10, price);
            line.bind(11, 2 * price);
            line.bind(12, price);
            line.bind(13, date);
            line.execDML();
            ledger.bind(1, date);
            ledger.bind(2, code);
            ledger.bind(3, ProdID(p));
            ledger.bind(4, item);
            ledger.bind(5, price);
            ledger.bind(6, date);
            ledger.execDML();
        }
    }
    // Each purchase line's cost entry, in the order of the lines: read in
    // that order, as the kind's index would give them sorted afresh in a
    // temporary tree of a million rows held in memory.
    c.execDML(L"INSERT INTO T_ProdCost(ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,InPrice,ProdCount,Price,Status) "
              L"SELECT ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,Price,Count,Price,1 FROM T_ProdStock NOT INDEXED "
              L"WHERE ChangeType='采购进货' ORDER BY ID");
    CppSQLite3Statement order = c.compileStatement(
        L"INSERT INTO T_PurOrderMain(BillCode,BillDate,CompanyCode,CompanyName,FileKey,OrderStatus,RecCount,OrderCount) "
        L"VALUES(?,?,?,?,?,3,0,50)");
    CppSQLite3Statement orderLine = c.compileStatement(
        L"INSERT INTO T_PurOrderItem(PurID,PurBillCode,CompanyCode,CompanyName,ProdCode,ProdItemID,ProdName,"
        L"ProdSearchCode,ProdUnitCode,ProdShowUnitCode,Coefficient,ProdCount,ProdShowCount,OrderCount,RecCount,ProdPrice,"
        L"ProdShowPrice,ProdAmount,ProdDiscountPrice,ProdDiscountRate,BillDate,RowID,IsSystem,OrderStatus) "
        L"VALUES(?,?,?,?,?,'',?,'hp','111','111',1,5,5,5,0,3,3,15,3,1,?,?,0,3)");
    for (int o = 0; o < orders; ++o) {
        CString code, date, sup, supName, key;
        code.Format(L"CGDD2023%02d%05d", 1 + o % 12, o);
        date.Format(L"2023-%02d-%02d", 1 + o % 12, 1 + o % 28);
        sup.Format(L"S%04d", o % 100);
        supName.Format(L"供应商%d", o % 100);
        key.Format(L"OK%030d", o);
        order.bind(1, code);
        order.bind(2, date);
        order.bind(3, sup);
        order.bind(4, supName);
        order.bind(5, key);
        order.execDML();
        const long long purID = c.lastRowId();
        for (int l = 0; l < 10; ++l) {
            const int p = static_cast<int>(rnd() % kProducts) / 10 * 10; // products without items
            CString name, row;
            name.Format(L"货品%d", p);
            row.Format(L"%s-%d", key.GetString(), l);
            orderLine.bind(1, purID);
            orderLine.bind(2, code);
            orderLine.bind(3, sup);
            orderLine.bind(4, supName);
            orderLine.bind(5, ProdID(p));
            orderLine.bind(6, name);
            orderLine.bind(7, date);
            orderLine.bind(8, row);
            orderLine.execDML();
        }
    }
    c.execDML(L"INSERT OR IGNORE INTO T_Account(AccID,AccType,AccName,IsDefault,Status,CurAmount) VALUES "
              L"(2,'银行','银行',0,0,0)");
}

} // namespace vel::bench
