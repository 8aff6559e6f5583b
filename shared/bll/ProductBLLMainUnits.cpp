/*
 * Saves the prices of a product's extra unit for callers that know the units but not the row id:
 * it looks the id up and hands everything to SaveMultiUnit.
 */
#include "ProductBLL.h"

#include "DBAdapter.h"
#include "SqlEscape.h"
#include "VelDataCommonBillHelpers.h"

BOOL CProductBLL::SaveMultiUnitByUnits(LPCTSTR szProdID, LPCTSTR szUnitID, LPCTSTR szMuUnitID, int nIsShowStock,
                                       double dSalePrice, double dWholeSalePrice, double dInPrice, double dExRate)
{
    CString sql;
    // The product and both units together pick the row.
    sql.Format(L"select  ID from T_MultiUnit where ProdID ='%s' And UnitID='%s' And MuUnitID='%s';",
               SqlEscape(szProdID), SqlEscape(szUnitID), SqlEscape(szMuUnitID));
    const CString strID = vel::billdata::FirstText(*CDBAdapter::GetInstance(), sql);
    return SaveMultiUnit(strID, szProdID, szUnitID, szMuUnitID, nIsShowStock, dSalePrice, dWholeSalePrice, dInPrice,
                         dExRate);
}
