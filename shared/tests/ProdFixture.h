// A fresh VelDB.db with a few helpers that put products, items, unit rows and
// bill lines straight into the tables, for the tests of the product
// operations.
#pragma once

#include "DBAdapterFixture.h"
#include "ProductBLL.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vel::testing {

class ProdTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        SetValue(L"_CURUSERNAME", L"boss");
        SetValue(L"_PRICEDOT", L"2");
        SetValue(L"_COUNTDOT", L"2");
    }

    // A product row; an advanced one when skuid is given.
    void AddProd(const wchar_t* id, const wchar_t* name, const wchar_t* code = L"", const wchar_t* unit = L"111",
                 const wchar_t* skuid = L"", double stock = 0, int typeFlag = 1, const wchar_t* status = L"1")
    {
        CString sql;
        sql.Format(L"INSERT INTO T_Prod(ProdID,ProdName,ProdCode,UnitID,SKUID,CurStock,TypeFlag,Status,TypeID,"
                   L"SearchCode) VALUES('%s','%s','%s','%s','%s',%f,%d,'%s','121','%s')",
                   id, name, code, unit, skuid, stock, typeFlag, status, name);
        Exec(sql);
    }
    void AddItem(const wchar_t* prod, const wchar_t* item, const wchar_t* code, const wchar_t* skuVal,
                 double stock = 0, const wchar_t* status = L"1", const wchar_t* check = L"")
    {
        CString sql;
        sql.Format(L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUID,SKUVal,CurStock,Status,CheckStock) "
                   L"VALUES('%s','%s','%s','DFT100','%s',%f,'%s','%s')",
                   prod, item, code, skuVal, stock, status, check);
        Exec(sql);
    }
    void AddUnitRow(const wchar_t* prod, const wchar_t* unit, const wchar_t* mu, int show, double rate = 1)
    {
        CString sql;
        sql.Format(L"INSERT INTO T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate,IsShowStock) VALUES('%s','%s','%s',%f,%d)",
                   prod, unit, mu, rate, show);
        Exec(sql);
    }
    void AddSaleLine(const wchar_t* prod, const wchar_t* item, const wchar_t* bill, const wchar_t* date, double count,
                     double price = 1, const wchar_t* showUnit = L"111")
    {
        CString sql;
        sql.Format(L"INSERT INTO T_SaleList(SaleBillCode,CompanyCode,SaleCode,SaleItemID,SaleDate,SaleCount,"
                   L"SaleDiscountPrice,SaleUnitCode,SaleShowUnitCode,CreateDate) VALUES('%s','C1','%s','%s','%s',%f,%f,"
                   L"'111','%s','%s')",
                   bill, prod, item, date, count, price, showUnit, date);
        Exec(sql);
    }
    void AddPurchaseLine(const wchar_t* prod, const wchar_t* item, const wchar_t* bill, const wchar_t* date,
                         double count, double price = 1, const wchar_t* showUnit = L"111")
    {
        CString sql;
        sql.Format(L"INSERT INTO T_PurchaseList(PurBillCode,CompanyCode,ProdCode,ProdItemID,BillDate,ProdCount,"
                   L"ProdPrice,ProdDiscountPrice,ProdUnitCode,ProdShowUnitCode,CreateDate) VALUES('%s','S1','%s','%s',"
                   L"'%s',%f,%f,%f,'111','%s','%s')",
                   bill, prod, item, date, count, price, price, showUnit, date);
        Exec(sql);
    }
    void AddStockRow(const wchar_t* prod, const wchar_t* item, const wchar_t* type, double count,
                     const wchar_t* bill = L"", const wchar_t* date = L"2020-01-01")
    {
        CString sql;
        sql.Format(L"INSERT INTO T_ProdStock(ProdID,ProdItemID,ChangeType,Count,BillCode,ChangeDate) "
                   L"VALUES('%s','%s','%s',%f,'%s','%s')",
                   prod, item, type, count, bill, date);
        Exec(sql);
    }

    double Num(const CString& sql) { return std::wcstod(Scalar(sql).GetString(), nullptr); }
    double ProdStock(const wchar_t* prod)
    {
        CString sql;
        sql.Format(L"SELECT CurStock FROM T_Prod WHERE ProdID='%s'", prod);
        return Num(sql);
    }
    double ItemStock(const wchar_t* item)
    {
        CString sql;
        sql.Format(L"SELECT CurStock FROM T_ProdItem WHERE ProdItemID='%s'", item);
        return Num(sql);
    }
    // Every row of the query's first column, joined with "|".
    std::wstring Joined(const CString& sql)
    {
        std::wstring out;
        bool first = true;
        CppSQLite3Query q = m_db->m_db.execQuery(sql);
        for (; !q.eof(); q.nextRow(), first = false) {
            if (!first) out += L"|";
            out += q.getStringField(0, L"").GetString();
        }
        return out;
    }
    std::wstring Joined(CppSQLite3Query q, const wchar_t* field)
    {
        std::wstring out;
        bool first = true;
        for (; !q.eof(); q.nextRow(), first = false) {
            if (!first) out += L"|";
            out += q.getStringField(field, L"").GetString();
        }
        q.finalize();
        return out;
    }
    int Rows(CppSQLite3Query q)
    {
        int n = 0;
        for (; !q.eof(); q.nextRow()) ++n;
        q.finalize();
        return n;
    }

    CProductBLL bll;
};

} // namespace vel::testing
