// The benchmark shop: 100,000 products (every tenth with three SKU items) and
// 1,000,000 sale lines in 50,000 bills with their ledger rows and receipts,
// written straight into a new database.
#pragma once

#include "BenchQuick.h"
#include "CppSQLite3U.h"
#include "DBAdapter.h"
#include "Util.h"

#include <random>
#include <vector>

namespace vel::bench {

// A quick run (BenchQuick.h) builds a shop of a few thousand rows.
inline const int kProducts = Sized(100000, 400);
inline const int kHistoryBills = Sized(50000, 60);
inline constexpr int kLinesPerBill = 20;

inline CString ProdID(int i)
{
    CString s;
    s.Format(L"%032d", i);
    return s;
}

inline CString ItemID(int i, int k)
{
    CString s;
    s.Format(L"%030d%02d", i, k);
    return s;
}

inline bool HasItems(int i) { return i % 10 == 9; }

// A number as the bill editors hand it over.
inline CString Num(double d)
{
    CString s;
    s.Format(L"%.8lf", d);
    return s;
}

// Reads the rows and index entries that saving lines of these products
// touches, as a shop's selling products are in memory: a save and the plain
// statements compared with it then both find them there, instead of the
// first of the two paying for reading them from the file. Pairs of product
// and SKU item (may be empty).
inline void TouchProducts(CppSQLite3DB& c, const std::vector<std::pair<CString, CString>>& products)
{
    // The keys are the shop builder's own digits: no quoting needed.
    for (const auto& [id, itemID] : products) {
        CString sql;
        sql.Format(L"SELECT (SELECT CostPrice FROM T_Prod WHERE ProdID='%s'),(SELECT CurStock FROM T_ProdItem WHERE "
                   L"ProdItemID='%s'),(SELECT COUNT(*) FROM T_ProdStock WHERE ProdID='%s' AND ProdItemID='%s')",
                   id.GetString(), itemID.GetString(), id.GetString(), itemID.GetString());
        c.execScalar(sql);
        // The stock reports' index of the ledger holds every column a ledger
        // row adds to it: its pages where the product's new rows go are read
        // here too, or the first writer of a round (the save, or the plain
        // statements) pays for loading them and the other does not.
        sql.Format(L"SELECT SUM(Count) FROM T_ProdStock INDEXED BY PROD_STOCK_REPORTINDEX WHERE ProdID='%s' AND "
                   L"ProdItemID='%s'",
                   id.GetString(), itemID.GetString());
        c.execScalar(sql);
    }
}

// The products and their SKU items, inside the caller's transaction.
inline void MakeProducts(CppSQLite3DB& c)
{
    CppSQLite3Statement prod = c.compileStatement(
        L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,TypeFlag,SKUID,SalePrice,CurStock,"
        L"Status,CreateDate,UpdateDate) VALUES(?,?,?,?,'121','111',?,?,?,1000,'1','2024-01-01 00:00:00',"
        L"'2024-01-01 00:00:00')");
    CppSQLite3Statement item = c.compileStatement(
        L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUID,SKUVal,SalePrice,CurStock,Status) "
        L"VALUES(?,?,?,'DFT100','{}',?,1000,'1')");
    for (int i = 0; i < kProducts; ++i) {
        CString code, name;
        code.Format(L"69%011d", i);
        name.Format(L"货品%d", i);
        prod.bind(1, ProdID(i));
        prod.bind(2, code);
        prod.bind(3, name);
        prod.bind(4, CUtil::GetFirstLetter(name));
        prod.bind(5, HasItems(i) ? 3 : 1);
        prod.bind(6, HasItems(i) ? L"DFT100" : L"");
        prod.bind(7, 1.0 + i % 97);
        prod.execDML();
        if (!HasItems(i)) continue;
        for (int k = 0; k < 3; ++k) {
            item.bind(1, ProdID(i));
            item.bind(2, ItemID(i, k));
            item.bind(3, code + static_cast<wchar_t>(L'A' + k));
            item.bind(4, 1.0 + i % 97);
            item.execDML();
        }
    }
}

inline void MakeShop(CDBAdapter& db)
{
    CppSQLite3DB& c = db.m_db;
    c.execDML(L"BEGIN");
    MakeProducts(c);

    CppSQLite3Statement head = c.compileStatement(
        L"INSERT INTO T_Sale(BillCode,BillType,BillDate,CompanyCode,CompanyName,BillAmount,DiscountAmount,DiscountRate,"
        L"GetAmount,OweAmount,UserID,UserName,Copies,FileKey,CreateDate,LastUpdateDate) VALUES(?,1,?,?,?,?,?,1,?,0,1,"
        L"'老板',1,?,?,?)");
    CppSQLite3Statement line = c.compileStatement(
        L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleItemID,SaleContent,"
        L"SaleUnitCode,SaleShowUnitCode,Coefficient,SaleCount,SaleShowCount,SalePrice,SaleShowPrice,SaleAmount,"
        L"SaleDiscountPrice,SaleDiscountRate,SaleDate,Copies,ProdSNOFlag) VALUES(?,?,?,?,?,?,?,'111','111',1,2,2,?,?,?,?,"
        L"1,?,1,'1')");
    CppSQLite3Statement ledger = c.compileStatement(
        L"INSERT INTO T_ProdStock(ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,Count,Price,Remark,CreateDate) "
        L"VALUES(?,'销售出货',?,?,?,-2,?,'',?)");
    CppSQLite3Statement recHead = c.compileStatement(
        L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,BillAmount,RecAmount,"
        L"OweAmount,RecDate,FileKey) VALUES(?,?,?,1,?,?,?,?,0,?,?)");
    CppSQLite3Statement recLine = c.compileStatement(
        L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,AmountType,"
        L"BillAmount,RecAmount,RecDate,AccountID,AccountName,SrcBillFileKey) VALUES(?,?,?,?,1,?,?,1,?,?,?,1,'现金',?)");
    std::mt19937 rnd(7);
    for (int b = 0; b < kHistoryBills; ++b) {
        CString code, date, cust, custName, fileKey, recCode;
        code.Format(L"XSD2023%02d%05d", 1 + b % 12, b);
        date.Format(L"2023-%02d-%02d", 1 + b % 12, 1 + b % 28);
        cust.Format(L"C%04d", b % 1000);
        custName.Format(L"客户%d", b % 1000);
        fileKey.Format(L"FK%030d", b);
        recCode.Format(L"SKD2023%02d%05d", 1 + b % 12, b);
        double total = 0;
        std::vector<int> prods;
        for (int l = 0; l < kLinesPerBill; ++l) {
            prods.push_back(static_cast<int>(rnd() % kProducts));
            total += 2.0 * (1 + prods.back() % 97);
        }
        head.bind(1, code);
        head.bind(2, date);
        head.bind(3, cust);
        head.bind(4, custName);
        head.bind(5, total);
        head.bind(6, total);
        head.bind(7, total);
        head.bind(8, fileKey);
        head.bind(9, date);
        head.bind(10, date);
        head.execDML();
        const long long saleID = c.lastRowId();
        for (int p : prods) {
            const CString item = HasItems(p) ? ItemID(p, static_cast<int>(rnd() % 3)) : CString();
            const double price = 1 + p % 97;
            line.bind(1, saleID);
            line.bind(2, code);
            line.bind(3, cust);
            line.bind(4, custName);
            line.bind(5, ProdID(p));
            line.bind(6, item);
            line.bind(7, L"货品");
            line.bind(8, price);
            line.bind(9, price);
            line.bind(10, 2 * price);
            line.bind(11, price);
            line.bind(12, date);
            line.execDML();
            ledger.bind(1, date);
            ledger.bind(2, code);
            ledger.bind(3, ProdID(p));
            ledger.bind(4, item);
            ledger.bind(5, price);
            ledger.bind(6, date);
            ledger.execDML();
        }
        recHead.bind(1, recCode);
        recHead.bind(2, saleID);
        recHead.bind(3, code);
        recHead.bind(4, cust);
        recHead.bind(5, custName);
        recHead.bind(6, total);
        recHead.bind(7, total);
        recHead.bind(8, date);
        recHead.bind(9, fileKey);
        recHead.execDML();
        recLine.bind(1, c.lastRowId());
        recLine.bind(2, recCode);
        recLine.bind(3, saleID);
        recLine.bind(4, code);
        recLine.bind(5, cust);
        recLine.bind(6, custName);
        recLine.bind(7, total);
        recLine.bind(8, total);
        recLine.bind(9, date);
        recLine.bind(10, fileKey);
        recLine.execDML();
    }
    CppSQLite3Statement customer = c.compileStatement(
        L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurAmount,BalanceAmount,CurID,CurName) "
        L"VALUES(1,?,?,'kh',0,0,'d6e0b5daab6546948ef7019caa4109ee','人民币')");
    for (int i = 0; i < 1000; ++i) {
        CString code, name;
        code.Format(L"C%04d", i);
        name.Format(L"客户%d", i);
        customer.bind(1, code);
        customer.bind(2, name);
        customer.execDML();
    }
    c.execDML(L"INSERT INTO T_Account(AccID,AccName,CurAmount,IsDefault,Status) VALUES (2,'银行',0,0,0)");
    c.execDML(L"COMMIT");
    c.execDML(L"ANALYZE");
}

} // namespace vel::bench
