// Bills, lines, cost changes and purchases written straight into the shop
// database, for the profit, commission and aging tests that need exact
// figures the program's own writers would round or derive.
#pragma once

#include "DBAdapter.h"

namespace vel::testing {

struct ProfitSale {
    const wchar_t* bill;
    const wchar_t* date;
    const wchar_t* cust;
    const wchar_t* prod;
    const wchar_t* item;
    double count, price, amount;
    double discountRate = 1; // the bill's
    int copies = 1;          // the line's
    double cost = 0, bonus = 0;
    int userID = 1;
    int isSystem = 0;
    double owe = 0;
};

inline void AddProduct(CDBAdapter& db, const wchar_t* id, const wchar_t* code, const wchar_t* name,
                       const wchar_t* type = L"T1")
{
    db.ExecBound(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,SKUID,TypeFlag,Status) "
                 L"VALUES(?,?,?,'',?,'111','',1,'1')",
                 {CString(id), CString(code), CString(name), CString(type)});
}

inline void AddType(CDBAdapter& db, const wchar_t* id, const wchar_t* name, const wchar_t* path)
{
    db.ExecBound(L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,ParentID,SortID,Remark) VALUES(0,?,?,'0',1,?)",
                 {CString(id), CString(name), CString(path)});
}

// 绿茶 (P1, code A01) under 食品->饮料 and 衬衫 (P2, B01) under 服装.
inline void AddTeaAndShirt(CDBAdapter& db)
{
    AddType(db, L"T1", L"饮料", L"食品->饮料");
    AddType(db, L"T2", L"服装", L"服装");
    AddProduct(db, L"P1", L"A01", L"绿茶");
    AddProduct(db, L"P2", L"B01", L"衬衫", L"T2");
}

// One bill per call with its one line (a bill already written gets the line).
inline void AddSale(CDBAdapter& db, const ProfitSale& s)
{
    if (db.QueryBound(L"SELECT 1 FROM T_Sale WHERE BillCode=?", {CString(s.bill)}).eof())
        db.ExecBound(L"INSERT INTO T_Sale(SaleID,BillCode,BillType,CompanyCode,CompanyName,BillAmount,DiscountRate,"
                     L"GetAmount,OweAmount,Copies,BillDate,IsSystem,UserID,UserName) "
                     L"VALUES(NULL,?,0,?,?,?,?,0,?,1,?,?,?,(SELECT UserName FROM T_User WHERE ID=?))",
                     {CString(s.bill), CString(s.cust), CString(s.cust), s.amount,
                      s.discountRate, s.owe, CString(s.date), s.isSystem, s.userID, s.userID});
    if (!s.prod) return;
    db.ExecBound(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleItemID,SaleContent,"
                 L"SaleDate,SaleCount,SalePrice,SaleAmount,SaleDiscountPrice,SaleCost,Bonus,Copies,IsSystem) "
                 L"VALUES((SELECT SaleID FROM T_Sale WHERE BillCode=?),?,?,?,?,?,(SELECT ProdName FROM T_Prod WHERE ProdID=?),"
                 L"?,?,?,?,?,?,?,?,?)",
                 {CString(s.bill), CString(s.bill), CString(s.cust), CString(s.cust), CString(s.prod),
                  CString(s.item), CString(s.prod), CString(s.date), s.count, s.price, s.amount, s.price, s.cost,
                  s.bonus, s.copies, s.isSystem});
}

inline void AddCost(CDBAdapter& db, const wchar_t* prod, const wchar_t* item, const wchar_t* date, double price)
{
    db.ExecBound(L"INSERT INTO T_ProdCost(ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,Price) "
                 L"VALUES(?,'采购进货','',?,?,?)",
                 {CString(date), CString(prod), CString(item), price});
}

} // namespace vel::testing
