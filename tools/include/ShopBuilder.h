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

// The n-th history row's day: the months in turn, days 1 to 28 of 2023.
inline CString Date2023(int n)
{
    CString s;
    s.Format(L"2023-%02d-%02d", 1 + n % 12, 1 + n % 28);
    return s;
}

// A 32-character key of a history row: two letters and the row's number.
inline CString RowFileKey(const wchar_t* letters, int n)
{
    CString s;
    s.Format(L"%s%030d", letters, n);
    return s;
}

// The partner of the n-th history row: the 1,000 customers "C0000" (客户0)
// on, or the 100 suppliers "S0000" (供应商0) on, in turn.
struct HistoryPartner {
    CString code, name;
};

inline HistoryPartner HistoryCustomer(int n)
{
    HistoryPartner p;
    p.code.Format(L"C%04d", n % 1000);
    p.name.Format(L"客户%d", n % 1000);
    return p;
}

inline HistoryPartner HistorySupplier(int n)
{
    HistoryPartner p;
    p.code.Format(L"S%04d", n % 100);
    p.name.Format(L"供应商%d", n % 100);
    return p;
}

// The n-th history bill's number from a format such as L"XSD2023%02d%05d",
// given the bill's month and its number.
inline CString HistoryBillCode(const wchar_t* format, int n)
{
    CString s;
    s.Format(format, 1 + n % 12, n);
    return s;
}

// The n-th customer of the customer benchmarks' own shops (customer list,
// card): "C000000" on, its name, search code, address and telephone.
struct BenchCustomer {
    CString code, name, search, addr, tel;
};

inline BenchCustomer BenchCustomerRow(int n)
{
    BenchCustomer c;
    c.code.Format(L"C%06d", n);
    c.name.Format(L"客户%06d", n);
    c.search.Format(L"kh%06d", n);
    c.addr.Format(L"广州市天河区%d号", n);
    c.tel.Format(L"138%08d", n);
    return c;
}

// Products picked at random for a bill's lines, and what the lines come to
// at two of each at the product's price.
struct PickedLines {
    std::vector<int> prods;
    double total = 0;
};

inline PickedLines PickProducts(std::mt19937& rnd, int lines)
{
    PickedLines picked;
    for (int l = 0; l < lines; ++l) {
        picked.prods.push_back(static_cast<int>(rnd() % kProducts));
        picked.total += 2.0 * (1 + picked.prods.back() % 97);
    }
    return picked;
}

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
        prod.bindAll({ProdID(i), code, name, CUtil::GetFirstLetter(name), HasItems(i) ? 3 : 1,
                      HasItems(i) ? L"DFT100" : L"", 1.0 + i % 97});
        prod.execDML();
        if (!HasItems(i)) continue;
        for (int k = 0; k < 3; ++k) {
            item.bindAll({ProdID(i), ItemID(i, k), code + static_cast<wchar_t>(L'A' + k), 1.0 + i % 97});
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
        const CString code = HistoryBillCode(L"XSD2023%02d%05d", b), date = Date2023(b);
        const CString fileKey = RowFileKey(L"FK", b), recCode = HistoryBillCode(L"SKD2023%02d%05d", b);
        const HistoryPartner cust = HistoryCustomer(b);
        const PickedLines picked = PickProducts(rnd, kLinesPerBill);
        const double total = picked.total;
        head.bindAll({code, date, cust.code, cust.name, total, total, total, fileKey, date, date});
        head.execDML();
        const long long saleID = c.lastRowId();
        for (int p : picked.prods) {
            const CString item = HasItems(p) ? ItemID(p, static_cast<int>(rnd() % 3)) : CString();
            const double price = 1 + p % 97;
            line.bindAll({saleID, code, cust.code, cust.name, ProdID(p), item, L"货品", price, price, 2 * price, price,
                          date});
            line.execDML();
            ledger.bindAll({date, code, ProdID(p), item, price, date});
            ledger.execDML();
        }
        recHead.bindAll({recCode, saleID, code, cust.code, cust.name, total, total, date, fileKey});
        recHead.execDML();
        recLine.bindAll({c.lastRowId(), recCode, saleID, code, cust.code, cust.name, total, total, date, fileKey});
        recLine.execDML();
    }
    CppSQLite3Statement customer = c.compileStatement(
        L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurAmount,BalanceAmount,CurID,CurName) "
        L"VALUES(1,?,?,'kh',0,0,'d6e0b5daab6546948ef7019caa4109ee','人民币')");
    for (int i = 0; i < 1000; ++i) {
        const HistoryPartner cust = HistoryCustomer(i);
        customer.bindAll({cust.code, cust.name});
        customer.execDML();
    }
    c.execDML(L"INSERT INTO T_Account(AccID,AccName,CurAmount,IsDefault,Status) VALUES (2,'银行',0,0,0)");
    c.execDML(L"COMMIT");
    c.execDML(L"ANALYZE");
}

} // namespace vel::bench
