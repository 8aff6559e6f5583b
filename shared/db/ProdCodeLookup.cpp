#include "ProdCodeLookup.h"

#include "DBAdapter.h"
#include "SqlEscape.h"

namespace vel::db {

// The list's ProdCode is computed (the item's code for products with
// attributes, the product's own otherwise), so a filter on it reads every
// product. The products that can match are found through the indexes on
// T_Prod.ProdCode and T_ProdItem.ProdItemCode first; the list's own test then
// keeps exactly the rows a scan would, ordered as the scan (product rows in
// table order, their items by id).
CString ProdListByCodeSql(const CString& strCode)
{
    const CString code = SqlEscape(strCode);
    CString sql;
    // An empty code matches products with attributes but no coded item,
    // which no index finds.
    if (code.IsEmpty()) return L"SELECT * FROM V_PRODLISTEX WHERE ProdCode=''";
    sql.Format(L"SELECT V.* FROM (SELECT rowid AS RowNo,ProdID FROM T_Prod WHERE ProdCode='%s' "
               L"UNION SELECT P.rowid,P.ProdID FROM T_ProdItem I JOIN T_Prod P ON P.ProdID=I.ProdID "
               L"WHERE I.ProdItemCode='%s') K JOIN V_PRODLISTEX V ON V.ProdID=K.ProdID "
               L"WHERE V.ProdCode='%s' ORDER BY K.RowNo,V.ProdItemID",
               code.GetString(), code.GetString(), code.GetString());
    return sql;
}

CppSQLite3Query ProdListByCode(CDBAdapter& db, const CString& strCode)
{
    // As the quoted text: a NUL would end the statement's literal.
    CString code = strCode;
    code.Remove(L'\0');
    if (code.IsEmpty()) return db.ExecQuery(ProdListByCodeSql(code));
    return db.QueryBound(L"SELECT V.* FROM (SELECT rowid AS RowNo,ProdID FROM T_Prod WHERE ProdCode=?1 "
                         L"UNION SELECT P.rowid,P.ProdID FROM T_ProdItem I JOIN T_Prod P ON P.ProdID=I.ProdID "
                         L"WHERE I.ProdItemCode=?1) K JOIN V_PRODLISTEX V ON V.ProdID=K.ProdID "
                         L"WHERE V.ProdCode=?1 ORDER BY K.RowNo,V.ProdItemID",
                         {CppSQLite3Value(code)});
}

} // namespace vel::db
