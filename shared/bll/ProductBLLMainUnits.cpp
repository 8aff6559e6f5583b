#include "ProductBLL.h"

#include "DBAdapter.h"
#include "SqlEscape.h"

BOOL CProductBLL::SaveMultiUnitByUnits(LPCTSTR szProdID, LPCTSTR szUnitID, LPCTSTR szMuUnitID, int nIsShowStock,
                                       double dSalePrice, double dWholeSalePrice, double dInPrice, double dExRate)
{
    CString sql;
    sql.Format(L"select  ID from T_MultiUnit where ProdID ='%s' And UnitID='%s' And MuUnitID='%s';",
               SqlEscape(szProdID), SqlEscape(szUnitID), SqlEscape(szMuUnitID));
    CString strID;
    CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(sql);
    if (!q.eof()) strID = q.getStringField(0, L"");
    q.finalize();
    return SaveMultiUnit(strID, szProdID, szUnitID, szMuUnitID, nIsShowStock, dSalePrice, dWholeSalePrice, dInPrice,
                         dExRate);
}
