// CProductBLL: the product category tree.
#include "ProductBLL.h"

#include "JsonHelper.h"
#include "ProductBLLProdCommon.h"

using namespace vel::prod;

Json::Value CProductBLL::SearchProdTypes(LPCTSTR szKeyword)
{
    CString keyword = Text(szKeyword);
    // Cleaned before the empty test, so a keyword with nothing left lists all categories.
    CUtil::GetSafeString(keyword);
    CString sql = L"SELECT * FROM T_ProdType WHERE TypeType=0";
    if (!keyword.IsEmpty()) {
        const CString k = Q(keyword);
        CString part;
        // Format turns each doubled percent sign into one, so "tea" is searched as '%tea%',
        // anywhere in the four columns.
        part.Format(L" AND (ProdTypeName LIKE '%%%s%%' OR SearchCode LIKE '%%%s%%' OR SNOCode LIKE '%%%s%%' OR Remark "
                    L"LIKE '%%%s%%')",
                    k, k, k, k);
        sql += part;
    }
    // SaveProdType builds SearchCode from the whole path, so a category sorts by its ancestors'
    // letters before its own.
    sql += L" ORDER BY SearchCode";
    return CJsonHelper::Query2JsonVal(DB().ExecQuery(sql));
}

Json::Value CProductBLL::GetProdTypeJson(LPCTSTR szProdTypeID)
{
    CString sql;
    sql.Format(L"SELECT * FROM T_ProdType WHERE ProdTypeID='%s'", Q(Text(szProdTypeID)));
    return CJsonHelper::Query2JsonVal(DB().ExecQuery(sql));
}

BOOL CProductBLL::IsProdTypeInUse(LPCTSTR szProdTypeID)
{
    const CString id = Text(szProdTypeID);
    if (id.IsEmpty()) return FALSE;
    CString sql;
    // Adds active products and direct subcategories: two products and one subcategory give 3.
    // Products with another status do not keep a category in use.
    sql.Format(L"SELECT (SELECT COUNT(*) FROM T_Prod WHERE TypeID='%s' AND Status='1')+(SELECT COUNT(*) FROM "
               L"T_ProdType WHERE ParentID='%s')",
               Q(id), Q(id));
    return DB().ExecForScalarInt(sql) > 0;
}

// Does not check for use itself; ask IsProdTypeInUse first.
BOOL CProductBLL::DeleteProdType(LPCTSTR szProdTypeID)
{
    const CString id = Text(szProdTypeID);
    if (id.IsEmpty()) return FALSE;
    CString sql;
    sql.Format(L"DELETE FROM T_ProdType WHERE ProdTypeID='%s'", Q(id));
    return DB().ExecDML(sql) >= 0;
}

// Remark holds a category's full path, so reading the parent's row is enough and no climb up the
// tree is needed. Name "Green" under a parent with path "Drinks->Tea" gives "Drinks->Tea->Green".
// A parent without a path gives the bare name.
CString CProductBLL::MakeProdTypePath(LPCTSTR szName, LPCTSTR szParentID)
{
    const CString name = Text(szName), parent = Text(szParentID);
    if (name.IsEmpty()) return CString();
    if (parent.IsEmpty()) return name;
    CString sql;
    sql.Format(L"SELECT Remark FROM T_ProdType WHERE ProdTypeID='%s'", Q(parent));
    const CString path = DB().ExecForScalarStr(sql);
    return path.IsEmpty() ? name : path + L"->" + name;
}

BOOL CProductBLL::SaveProdType(LPCTSTR szName, LPCTSTR szParentID, LPCTSTR szSNOCode, CString& strProdTypeID)
{
    const CString name = Text(szName), parent = Text(szParentID), sno = Text(szSNOCode);
    if (name.IsEmpty()) return FALSE;
    const CString path = MakeProdTypePath(name, parent);
    const CString search = CUtil::GetFirstLetter(path);
    const CString now = Now();
    CString sql;
    sql.Format(L"SELECT COUNT(*) FROM T_ProdType WHERE ProdTypeID='%s'", Q(strProdTypeID));
    // A given id that is not stored yet is inserted under that same id, so an id alone does not
    // mean an update.
    if (!strProdTypeID.IsEmpty() && DB().ExecForScalarInt(sql) > 0) {
        sql.Format(L"UPDATE T_ProdType SET ProdTypeName='%s',SearchCode='%s',ParentID='%s',Remark='%s',SNOCode='%s',"
                   L"UpdateDate='%s' WHERE ProdTypeID='%s'",
                   Q(name), Q(search), Q(parent), Q(path), Q(sno), now, Q(strProdTypeID));
    } else {
        // The new category goes to the end: with 4 stored, it gets SortID 5.
        const int n = DB().ExecForScalarInt(L"SELECT COUNT(*) FROM T_ProdType WHERE TypeType=0");
        if (strProdTypeID.IsEmpty()) strProdTypeID = NewId();
        sql.Format(L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,SearchCode,ParentID,SortID,Remark,SNOCode,"
                   L"CreateDate,UpdateDate)VALUES(0,'%s','%s','%s','%s',%d,'%s','%s','%s','%s')",
                   Q(strProdTypeID), Q(name), Q(search), Q(parent), n + 1, Q(path), Q(sno), now, now);
    }
    return DB().ExecDML(sql) >= 0;
}

// The category's own id is left out, so saving it under its present name is no clash. For a new
// one pass an empty id, which compares with every stored category.
BOOL CProductBLL::ExistsProdTypeName(LPCTSTR szProdTypeID, LPCTSTR szName)
{
    const CString name = Text(szName);
    if (name.IsEmpty()) return FALSE;
    CString sql;
    sql.Format(L"SELECT COUNT(*) FROM T_ProdType WHERE TypeType=0 AND ProdTypeName='%s' AND ProdTypeID<>'%s'", Q(name),
               Q(Text(szProdTypeID)));
    return DB().ExecForScalarInt(sql) > 0;
}
