// CProductBLL: the units of a product (T_MultiUnit) and the unit dictionary.
#include "ProductBLL.h"

#include "JsonHelper.h"
#include "ProductBLLProdCommon.h"
#include "VelDataCommon.h"

using namespace vel::prod;

namespace {

// At most one unit of a product shows the stock; when none does, the base
// unit takes it.
void KeepOneShowStockUnit(const CString& prod, const CString& keepMuUnit)
{
    // Bound: an import stores the unit of every product it adds.
    if (!keepMuUnit.IsEmpty()) {
        // The caller has already set the mark on the unit to keep, so clearing the others is
        // enough.
        DB().ExecBound(L"UPDATE T_MultiUnit SET IsShowStock=0 WHERE ProdID=? AND MuUnitID<>?", {prod, keepMuUnit});
        return;
    }
    // MIN over no rows is NULL, which arrives here as an empty text and means that no unit is
    // marked.
    const CString strKeep = DB().ScalarBound(L"SELECT MIN(ID) FROM T_MultiUnit WHERE ProdID=? AND IsShowStock=1", {prod});
    if (!strKeep.IsEmpty()) {
        // Two rows marked (older data): the first one stays.
        DB().ExecBound(L"UPDATE T_MultiUnit SET IsShowStock=0 WHERE ProdID=? AND IsShowStock=1 AND ID<>?",
                       {prod, ToInt(strKeep)});
        return;
    }
    // The base unit is the row whose two unit columns are equal.
    DB().ExecBound(L"UPDATE T_MultiUnit SET IsShowStock=1 WHERE ProdID=? AND UnitID=MuUnitID", {prod});
}

} // namespace

// An empty szID adds a row, otherwise the row with that ID is updated. On an update szProdID is
// not written; it only tells which product's stock marks are put in order afterwards.
BOOL CProductBLL::SaveMultiUnit(LPCTSTR szID, LPCTSTR szProdID, LPCTSTR szUnitID, LPCTSTR szMuUnitID,
                                int nIsShowStock, double dSalePrice, double dWholeSalePrice, double dInPrice,
                                double dExRate)
{
    const CString id = Trimmed(szID), prod = Text(szProdID), unit = Text(szUnitID), mu = Text(szMuUnitID);
    if (prod.IsEmpty() || unit.IsEmpty() || mu.IsEmpty()) return FALSE;
    const CString now = Now();
    // The prices as the statements' texts carried them.
    const int nRows =
        !id.IsEmpty()
            ? DB().ExecBound(L"UPDATE T_MultiUnit SET UnitID=?,MuUnitID=?,ExRate=?,IsShowStock=?,SalePrice=?,"
                             L"WholeSalePrice=?,InPrice=?,UpdateDate=? WHERE ID=?",
                             {unit, mu, CppSQLite3Value::Fixed(dExRate, 6), nIsShowStock ? 1 : 0, PriceText(dSalePrice),
                              PriceText(dWholeSalePrice), PriceText(dInPrice), now, ToInt(id)})
            : DB().ExecBound(L"INSERT INTO T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate,IsShowStock,SalePrice,InPrice,"
                             L"WholeSalePrice,CreateDate,UpdateDate)VALUES(?,?,?,?,?,?,?,?,?,?)",
                             {prod, unit, mu, CppSQLite3Value::Fixed(dExRate, 6), nIsShowStock ? 1 : 0,
                              PriceText(dSalePrice), PriceText(dInPrice), PriceText(dWholeSalePrice), now, now});
    if (nRows < 0) return FALSE;
    // Runs after the write because it works on the stored marks. If the only marked unit is saved
    // without its mark, the empty argument makes the base unit take over.
    KeepOneShowStockUnit(prod, nIsShowStock ? mu : CString());
    return TRUE;
}

// Does not check whether documents use the unit; IsMultiUnitUsed answers that.
BOOL CProductBLL::DeleteMultiUnit(LPCTSTR szProdID, LPCTSTR szMuUnitID)
{
    const CString prod = Text(szProdID), mu = Text(szMuUnitID);
    if (prod.IsEmpty() || mu.IsEmpty()) return FALSE;
    CString sql;
    sql.Format(L"DELETE FROM T_MultiUnit WHERE ProdID='%s' AND MuUnitID='%s'", Q(prod), Q(mu));
    if (DB().ExecDML(sql) < 0) return FALSE;
    // Another unit that shows the stock keeps doing so; only when the deleted
    // one did does the base unit take over.
    KeepOneShowStockUnit(prod, CString());
    return TRUE;
}

BOOL CProductBLL::IsMultiUnitUsed(LPCTSTR szProdID, LPCTSTR szMuUnitID)
{
    const CString prod = Text(szProdID), mu = Text(szMuUnitID);
    if (prod.IsEmpty() || mu.IsEmpty()) return FALSE;
    CString sql;
    // Sale and purchase lines name the unit they were shown in, so one line of either kind is
    // enough to make the sum positive.
    sql.Format(L"SELECT (SELECT COUNT(*) FROM T_SaleList WHERE SaleCode='%s' AND SaleShowUnitCode='%s')+"
               L"(SELECT COUNT(*) FROM T_PurchaseList WHERE ProdCode='%s' AND ProdShowUnitCode='%s')",
               Q(prod), Q(mu), Q(prod), Q(mu));
    return DB().ExecForScalarInt(sql) > 0;
}

BOOL CProductBLL::ExistsAuxUnit(LPCTSTR szProdID, LPCTSTR szMuUnitID)
{
    const CString prod = Text(szProdID), mu = Text(szMuUnitID);
    if (prod.IsEmpty()) return FALSE;
    CString sql;
    sql.Format(L"SELECT UnitID FROM T_MultiUnit WHERE ProdID='%s' AND MuUnitID='%s'", Q(prod), Q(mu));
    // A row whose UnitID equals the unit asked for is the base row and does not count as
    // auxiliary.
    for (const CString& unit : Column(sql))
        if (unit != mu) return TRUE;
    return FALSE;
}

BOOL CProductBLL::HasAuxUnit(LPCTSTR szProdID)
{
    const CString prod = Text(szProdID);
    if (prod.IsEmpty()) return FALSE;
    CString sql;
    sql.Format(L"SELECT COUNT(*) FROM T_MultiUnit WHERE ProdID='%s'", Q(prod));
    // The base unit has a row of its own, so one row means no auxiliary unit and two mean there is
    // one.
    return DB().ExecForScalarInt(sql) > 1;
}

// Changes the main unit everywhere the product refers to it. Only unit columns are written;
// exchange rates, quantities and prices are not converted.
BOOL CProductBLL::ChangeProdMainUnit(LPCTSTR szProdID, LPCTSTR szUnitID)
{
    const CString prod = Q(Text(szProdID)), unit = Q(Text(szUnitID));
    if (prod.IsEmpty()) return FALSE;
    CString sql;
    sql.Format(L"UPDATE T_Prod SET UnitID='%s' WHERE ProdID='%s'", unit, prod);
    DB().ExecDML(sql);
    // Must come before the next statement, because the base row is recognised by its equal
    // columns. Take rows A/A and A/Box and new unit B: this step gives B/B, the next one B/Box.
    // The other way round the base row would become B/A and no longer be found.
    sql.Format(L"UPDATE T_MultiUnit SET UnitID='%s',MuUnitID='%s' WHERE ProdID='%s' AND UnitID=MuUnitID", unit, unit,
               prod);
    DB().ExecDML(sql);
    sql.Format(L"UPDATE T_MultiUnit SET UnitID='%s' WHERE ProdID='%s'", unit, prod);
    DB().ExecDML(sql);
    // The shown unit is reset as well, so a line entered in an auxiliary unit now names the new
    // main unit.
    sql.Format(L"UPDATE T_SaleList SET SaleUnitCode='%s',SaleShowUnitCode='%s' WHERE SaleCode='%s'", unit, unit, prod);
    DB().ExecDML(sql);
    sql.Format(L"UPDATE T_PurchaseList SET ProdUnitCode='%s',ProdShowUnitCode='%s' WHERE ProdCode='%s'", unit, unit,
               prod);
    DB().ExecDML(sql);
    return TRUE;
}

Json::Value CProductBLL::GetMultiUnitList(LPCTSTR szProdID)
{
    CString sql;
    // The base row is left out, so only auxiliary units are listed. T_Unit is joined once for each
    // unit column, and a unit missing there gives an empty name instead of dropping the row.
    sql.Format(L"SELECT A.ID,A.UnitID,A.MuUnitID,A.ExRate,A.SalePrice,A.WholeSalePrice,A.InPrice,"
               L"IFNULL(B.UnitName,'') AS UnitName,IFNULL(C.UnitName,'') AS MuUnitName FROM T_MultiUnit A "
               L"LEFT JOIN T_Unit B ON A.UnitID=B.UnitID LEFT JOIN T_Unit C ON A.MuUnitID=C.UnitID "
               L"WHERE A.ProdID='%s' AND A.UnitID<>A.MuUnitID ORDER BY A.ID",
               Q(Text(szProdID)));
    return CJsonHelper::Query2JsonVal(DB().ExecQuery(sql));
}

int CProductBLL::GetMultiUnitShowStock(LPCTSTR szProdID, LPCTSTR szMuUnitID)
{
    const CString prod = Text(szProdID), mu = Text(szMuUnitID);
    // A missing id answers 0, the same as a unit that does not show the stock.
    if (prod.IsEmpty() || mu.IsEmpty()) return 0;
    CString sql;
    sql.Format(L"SELECT IsShowStock FROM T_MultiUnit WHERE ProdID='%s' AND MuUnitID='%s'", Q(prod), Q(mu));
    return DB().ExecForScalarInt(sql);
}

// ---- the unit dictionary ----

Json::Value CProductBLL::GetUnitListJson()
{
    return CJsonHelper::Query2JsonVal(DB().ExecQuery(L"SELECT * FROM T_Unit ORDER BY SortID ASC"));
}

BOOL CProductBLL::SaveUnit(LPCTSTR szName, CString& strUnitID)
{
    const CString name = Text(szName);
    if (name.IsEmpty()) return FALSE;
    // Set before the lookup and handed back through the parameter, so the caller has the new id
    // even if the write fails.
    if (strUnitID.IsEmpty()) strUnitID = NewId();
    CString sql;
    sql.Format(L"SELECT COUNT(*) FROM T_Unit WHERE UnitID='%s'", Q(strUnitID));
    const CString now = Now();
    // The stored row decides, not whether an id was given: an id unknown here is inserted as it
    // is, which lets a unit keep its id from another machine.
    if (DB().ExecForScalarInt(sql) > 0) {
        sql.Format(L"UPDATE T_Unit SET UnitName='%s',SearchCode='%s',UpdateDate='%s' WHERE UnitID='%s'", Q(name),
                   Q(CUtil::GetFirstLetter(name)), now, Q(strUnitID));
    } else {
        // A new unit goes to the end of the list: with 7 stored, it gets SortID 8.
        const int n = DB().ExecForScalarInt(L"SELECT COUNT(*) FROM T_Unit");
        sql.Format(L"INSERT INTO T_Unit(UnitID,UnitName,SearchCode,SortID,CreateDate,UpdateDate)VALUES('%s','%s','%s',"
                   L"%d,'%s','%s')",
                   Q(strUnitID), Q(name), Q(CUtil::GetFirstLetter(name)), n + 1, now, now);
    }
    if (DB().ExecDML(sql) < 0) return FALSE;
    // A unit received from another machine is not sent back.
    if (CUtil::GetMemoryValue(L"_CLIENT_UPDATE") != L"1") CVelDataCommon::MakeUnitFile(strUnitID, 1, L"");
    return TRUE;
}

// Removes only the dictionary entry and does not look for uses; IsUnitInMultiUnit can be asked
// beforehand.
BOOL CProductBLL::DeleteUnit(LPCTSTR szUnitID)
{
    const CString unit = Text(szUnitID);
    if (unit.IsEmpty()) return FALSE;
    CString sql;
    sql.Format(L"DELETE FROM T_Unit WHERE UnitID='%s'", Q(unit));
    return DB().ExecDML(sql) >= 0;
}

// The unit's own id is excluded, so keeping its name while editing is not reported as a duplicate.
BOOL CProductBLL::ExistsUnitName(LPCTSTR szUnitID, LPCTSTR szName)
{
    const CString name = Text(szName);
    if (name.IsEmpty()) return FALSE;
    CString sql;
    sql.Format(L"SELECT COUNT(*) FROM T_Unit WHERE UnitName='%s' AND UnitID<>'%s'", Q(name), Q(Text(szUnitID)));
    return DB().ExecForScalarInt(sql) > 0;
}

// Base rows carry the main unit in MuUnitID too, so a unit that is only some product's main unit
// also counts as used.
BOOL CProductBLL::IsUnitInMultiUnit(LPCTSTR szUnitID)
{
    const CString unit = Text(szUnitID);
    if (unit.IsEmpty()) return FALSE;
    CString sql;
    sql.Format(L"SELECT COUNT(*) FROM T_MultiUnit WHERE MuUnitID='%s'", Q(unit));
    return DB().ExecForScalarInt(sql) > 0;
}
