// CProductBLL: a product's price per auxiliary pricing unit.
#include "ProductBLL.h"

#include "ProductBLLProdCommon.h"
#include "VelMainBLL.h"

using namespace vel::prod;

// Replaces the product's auxiliary price and its flag in one savepoint, so both change together or
// not at all.
int CProductBLL::SaveProdSecPrice(LPCTSTR szProdID, int bEnabled, LPCTSTR szUnitName, double dPrice)
{
    const CString prod = Q(Text(szProdID)), unitName = Text(szUnitName);
    // A failing statement undoes the whole change before it leaves here.
    ProdSavepoint txn(L"SaveProdSecPrice");
    CString sql;
    sql.Format(L"SELECT TypeFlag FROM T_Prod WHERE ProdID='%s'", prod);
    int flag = DB().ExecForScalarInt(sql);
    // Only this bit changes: 0x05 becomes 0x25 when enabled and 0x05 again when disabled.
    flag = bEnabled ? (flag | 0x20) : (flag & ~0x20);
    sql.Format(L"UPDATE T_Prod SET TypeFlag=%d WHERE ProdID='%s'", flag, prod);
    DB().ExecDML(sql);
    // Deleting first leaves at most one price per product. An empty unit name, or one without an
    // id, therefore just removes the price.
    sql.Format(L"DELETE FROM T_ProdSecPrice WHERE ProdID='%s'", prod);
    DB().ExecDML(sql);
    if (!unitName.IsEmpty()) {
        const CString unitID = CVelMainBLL::GetUnitID(unitName);
        if (!unitID.IsEmpty()) {
            const CString now = Now();
            sql.Format(L"INSERT INTO T_ProdSecPrice(ProdID,UnitID,Price,CreateDate,UpdateDate)VALUES('%s','%s',%lf,'%s',"
                       L"'%s')",
                       prod, Q(unitID), dPrice, now, now);
            DB().ExecDML(sql);
        }
    }
    txn.Commit();
    return 1;
}

// The left join keeps a price whose unit is no longer in T_Unit, with an empty name.
CppSQLite3Query CProductBLL::GetProdSecPriceList(LPCTSTR szProdID)
{
    CString sql;
    sql.Format(L"SELECT A.Price,IFNULL(B.UnitName,'') AS UnitName FROM T_ProdSecPrice A LEFT JOIN T_Unit B ON "
               L"A.UnitID=B.UnitID WHERE A.ProdID='%s'",
               Q(Text(szProdID)));
    return DB().ExecQuery(sql);
}
