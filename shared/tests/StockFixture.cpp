/*
 * Fills the product tables and reads them back for the stock tests through formatted SQL. The
 * adding helpers pass their statement to Exec, while the reading ones end in Scalar, whose text
 * Number turns into a double. An item may be added before its product, because the missing product
 * row is made on the way.
 */
#include "StockFixture.h"

#include "SqlEscape.h"

namespace vel::testing {

void StockTest::AddProd(const wchar_t* id, const wchar_t* name, double stock, int typeFlag, double sale, double whole,
                        double in)
{
    CString sql;
    sql.Format(L"INSERT INTO T_Prod(ProdID,ProdName,CurStock,TypeFlag,SalePrice,WholeSalePrice,InPrice,Status,UnitID,"
               L"TypeID) VALUES ('%s','%s',%f,%d,%f,%f,%f,'1','111','121')",
               SqlEscape(id), SqlEscape(name), stock, typeFlag, sale, whole, in);
    Exec(sql);
}

void StockTest::AddItem(const wchar_t* prod, const wchar_t* item, double stock, const wchar_t* status,
                        const wchar_t* skuVal)
{
    CString sql;
    sql.Format(L"SELECT COUNT(*) FROM T_Prod WHERE ProdID='%s'", SqlEscape(prod));
    if (Count(sql) == 0) {
        // No CurStock is given here, so the item's stock is not summed into the product; a test
        // that needs the total sets it afterwards.
        sql.Format(L"INSERT INTO T_Prod(ProdID,ProdName,SKUID,TypeFlag,Status,UnitID,TypeID) VALUES "
                   L"('%s','%s','DFT100',3,'1','111','121')",
                   SqlEscape(prod), SqlEscape(CString(L"货品") + prod));
        Exec(sql);
    }
    sql.Format(L"INSERT INTO T_ProdItem(ProdID,ProdItemID,CurStock,Status,SKUVal,SKUID) VALUES "
               L"('%s','%s',%f,'%s','%s','DFT100')",
               SqlEscape(prod), SqlEscape(item), stock, SqlEscape(status), SqlEscape(skuVal));
    Exec(sql);
}

double StockTest::Number(const CString& sql)
{
    const CString s = Scalar(sql);
    // An empty answer becomes -99999, so a missing row cannot pass for a stock of 0.
    return s.IsEmpty() ? -99999 : std::stod(s.ToUtf8());
}

double StockTest::ProdStock(const wchar_t* prod)
{
    return Number(CString(L"SELECT CurStock FROM T_Prod WHERE ProdID='") + prod + L"'");
}

double StockTest::ItemStock(const wchar_t* item)
{
    return Number(CString(L"SELECT CurStock FROM T_ProdItem WHERE ProdItemID='") + item + L"'");
}

CString StockTest::Ledger(const wchar_t* prod, const wchar_t* item)
{
    CString sql;
    // Format turns %%g into %g for SQLite's printf, which writes 3.0 as 3. A NULL item id matches
    // the empty one, and a product without rows gives an empty text.
    sql.Format(L"SELECT IFNULL(GROUP_CONCAT(ChangeType||':'||printf('%%g',Count),','),'') FROM (SELECT ChangeType,Count FROM "
               L"T_ProdStock WHERE ProdID='%s' AND IFNULL(ProdItemID,'')='%s' ORDER BY ID)",
               SqlEscape(prod), SqlEscape(item));
    return Scalar(sql);
}

} // namespace vel::testing
