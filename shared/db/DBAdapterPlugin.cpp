// Look-ups the plug-ins use: module home-page functions, products of the
// purchase editors and importers, product types and accounts by name.
#include "DBAdapter.h"
#include "FuncRows.h"

#include "JsonHelper.h"
#include "SqlEscape.h"
#include "Util.h"

#include <json/json.h>

#include <cwchar>

// Appends its filter to the select from FuncRowsSelect, so it depends on that text naming its
// source A and ending in a blank. Functions the current user has no grant for are still returned;
// only their IsEnable value differs.
Json::Value CDBAdapter::GetChildFuncList(int nFuncType, LPCTSTR szParentCode)
{
    CString where;
    where.Format(L"WHERE A.Status>-1 AND A.FuncType=%d AND A.FuncStyle=2 AND A.ParentCode='%s' ORDER BY A.SortID ASC",
                 nFuncType, SqlEscape(szParentCode).GetString());
    return CJsonHelper::Query2JsonVal(ExecQuery(vel::db::FuncRowsSelect() + where));
}

Json::Value CDBAdapter::GetChildFuncItems(LPCTSTR szParentCode) { return GetChildFuncList(2, szParentCode); }

Json::Value CDBAdapter::GetChildRptItems(LPCTSTR szParentCode) { return GetChildFuncList(3, szParentCode); }

Json::Value CDBAdapter::GetRelAppList(LPCTSTR szFuncCode)
{
    CString sql;
    // The IN test returns an app once even if S_RelFunc relates it to the function several times.
    // No order is requested, so callers can't rely on one.
    sql.Format(L"SELECT A.AppName AS AppName,A.AppCode AS AppCode,A.AppDesp AS AppDesp,A.AppLogo AS AppLogo FROM "
               L"S_VelApp AS A WHERE A.AppCode IN (SELECT RelFuncCode FROM S_RelFunc WHERE FuncCode='%s')",
               SqlEscape(szFuncCode).GetString());
    return CJsonHelper::Query2JsonVal(ExecQuery(sql));
}

CppSQLite3Query CDBAdapter::GetMultiUnitByName(LPCTSTR szProdID, LPCTSTR szUnitName)
{
    CString sql;
    // MuUnitID is the id from T_Unit, while UnitID is the id of the product's own T_MultiUnit row.
    // The condition on B.ProdID leaves no row when the product doesn't have the named unit.
    sql.Format(L"SELECT A.UnitID AS MuUnitID,B.UnitID AS UnitID,B.ExRate,B.SalePrice,B.InPrice,B.WholeSalePrice FROM "
               L"T_Unit AS A LEFT JOIN T_MultiUnit AS B ON A.UnitID=B.MUUnitID WHERE A.UnitName='%s' AND B.ProdID='%s'",
               SqlEscape(szUnitName).GetString(), SqlEscape(szProdID).GetString());
    try {
        // A CppSQLite3Exception stops here, and the caller receives a default-constructed query
        // instead.
        return ExecQuery(sql);
    } catch (CppSQLite3Exception&) {
        return CppSQLite3Query();
    }
}

CppSQLite3Query CDBAdapter::FindProdByCodeName(LPCTSTR szCode, LPCTSTR szName, LPCTSTR szSKUVal)
{
    const CString code = szCode ? szCode : L"", name = szName ? szName : L"", sku = szSKUVal ? szSKUVal : L"";
    const CString eCode = SqlEscape(code), eName = SqlEscape(name), eSku = SqlEscape(sku);
    CString sql;
    // This test must come first, because the later branches all compare ProdName and would look
    // for an empty name. Code "A1" with no name and SKU "Red" is therefore searched by code alone,
    // ignoring the SKU. This branch has no LIMIT, so it can return several rows; the others return
    // one at most.
    if (!code.IsEmpty() && name.IsEmpty())
        sql.Format(L"SELECT * FROM V_PRODLISTEX WHERE ProdCode='%s'", eCode.GetString());
    else if (!sku.IsEmpty() && !code.IsEmpty())
        sql.Format(L"SELECT * FROM V_PRODLISTEX WHERE ProdName='%s' AND ProdCode='%s' AND SKUVal='%s'  LIMIT 1;",
                   eName.GetString(), eCode.GetString(), eSku.GetString());
    else if (!sku.IsEmpty())
        sql.Format(L"SELECT * FROM V_PRODLISTEX WHERE ProdName='%s' AND SKUVal='%s' LIMIT 1;", eName.GetString(),
                   eSku.GetString());
    else if (!code.IsEmpty())
        sql.Format(L"SELECT * FROM V_PRODLISTEX WHERE ProdName='%s' AND ProdCode='%s' LIMIT 1;", eName.GetString(),
                   eCode.GetString());
    else
        sql.Format(L"SELECT * FROM V_PRODLISTEX WHERE ProdName='%s' LIMIT 1;", eName.GetString());
    try {
        return ExecQuery(sql);
    } catch (CppSQLite3Exception&) {
        return CppSQLite3Query();
    }
}

CppSQLite3Query CDBAdapter::GetProdByCode(LPCTSTR szCode)
{
    CString code = szCode ? szCode : L"";
    code = CUtil::GetSafeString(code);
    // A code that is empty after GetSafeString never reaches the database. Unlike
    // FindProdByCodeName, this method lets an exception from ExecQuery through to the caller.
    if (code.IsEmpty()) return CppSQLite3Query();
    CString sql;
    sql.Format(L"SELECT * FROM V_PRODLISTEX WHERE ProdCode='%s' ", SqlEscape(code).GetString());
    return ExecQuery(sql);
}

bool CDBAdapter::IsSNOProdByName(LPCTSTR szName)
{
    CString name = szName ? szName : L"";
    name = CUtil::GetSafeString(name);
    if (name.IsEmpty()) return false;
    CString sql;
    sql.Format(L"SELECT TypeFlag FROM T_Prod WHERE ProdName='%s' ", SqlEscape(name).GetString());
    CppSQLite3Query q = ExecQuery(sql);
    // Tests one bit of TypeFlag in the first row: 12 & 8 gives 8, so true, while 4 & 8 gives 0, so
    // false. Checking eof first keeps the field from being read when no product matches.
    return !q.eof() && (q.getIntField(0, 0) & 8) != 0;
}

// Finds a product type within nTypeType and creates it if the look-up returns nothing, so a call
// with an unknown name writes to the database. An empty name creates nothing and yields the first
// existing id in ascending order.
CString CDBAdapter::GetProdTypeIDByName(LPCTSTR szName, int bByRemark, int nTypeType)
{
    CString name = szName ? szName : L"";
    name = CUtil::GetSafeString(name);
    CString sql;
    if (name.IsEmpty()) {
        sql.Format(L"SELECT ProdTypeID FROM T_ProdType WHERE TypeType=%d ORDER BY ProdTypeID ASC LIMIT 1;", nTypeType);
        return ExecForScalarStr(sql);
    }
    const CString eName = SqlEscape(name);
    // Both formats must take the same arguments in the same order, since one argument list serves
    // either choice.
    sql.Format(bByRemark ? L"SELECT ProdTypeID FROM T_ProdType WHERE  TypeType=%d AND Remark='%s' "
                         : L"SELECT ProdTypeID FROM T_ProdType WHERE  TypeType=%d AND ProdTypeName='%s' ",
               nTypeType, eName.GetString());
    const CString found = ExecForScalarStr(sql);
    if (!found.IsEmpty()) return found;
    const CString id = CUtil::GetMiliSecondTime();
    sql.Format(L"SELECT MAX(SortID) FROM T_ProdType WHERE TypeType=%d ", nTypeType);
    // Places the new type after its siblings of the same TypeType: a highest SortID of 7 gives 8.
    const int sort = ExecForScalarInt(sql) + 1;
    // The name is stored as Remark too, so a later call finds the row with either bByRemark
    // setting. GetSubProdTypeIDs reads Remark as the category path, and for this row under parent
    // '0' the path is just the name.
    sql.Format(L"INSERT INTO T_ProdType(TypeType,ProdTypeID, ProdTypeName, SearchCode, ParentID, SortID,Remark )VALUES(%d,"
               L"'%s','%s','%s','0',%d,'%s')",
               nTypeType, SqlEscape(id).GetString(), eName.GetString(),
               SqlEscape(CUtil::GetFirstLetter(name)).GetString(), sort, eName.GetString());
    ExecDML(sql);
    return id;
}

// Only looks the account up; unlike GetProdTypeIDByName, it doesn't create a missing one.
int CDBAdapter::GetAccountIDByName(LPCTSTR szAccName)
{
    CString sql;
    sql.Format(L"SELECT AccID FROM T_Account WHERE AccName='%s'", SqlEscape(szAccName).GetString());
    return ExecForScalarInt(sql);
}
