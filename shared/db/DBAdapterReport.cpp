// Look-ups of the report centre: its function list and the descendants of
// a product category.
#include "DBAdapter.h"

#include "JsonHelper.h"
#include "SqlEscape.h"
#include "Util.h"

#include <json/json.h>

Json::Value CDBAdapter::GetFuncJsonList()
{
    CString strUserID;
    int nAdmin = 0;
    if (!CUtil::GetCurUser(strUserID, nAdmin)) return Json::Value();
    return CJsonHelper::Query2JsonVal(GetFuncList());
}

CString CDBAdapter::GetSubProdTypeIDs(LPCTSTR szTypeID)
{
    const CString id(szTypeID ? szTypeID : L"");
    if (id == L"0") return CString();
    // The id and the path are bound, and the path is compared as it stands:
    // a name holding "'", "%" or "_", or differing from another only in the
    // case of its letters, neither breaks the statement nor takes in another
    // category's descendants.
    CString result;
    result.Format(L"'%s',", SqlEscape(id).GetString());
    const CString path = ScalarBound(L"SELECT Remark FROM T_ProdType WHERE ProdTypeID=?", {id});
    if (!path.IsEmpty()) {
        const CString prefix = path + L"->";
        CppSQLite3Query q = QueryBound(L"SELECT ProdTypeID FROM T_ProdType WHERE substr(Remark,1,length(?1))=?1",
                                       {prefix});
        for (; !q.eof(); q.nextRow()) {
            CString one;
            one.Format(L"'%s',", SqlEscape(q.getStringField(0, L"")).GetString());
            result += one;
        }
    }
    return result.Left(result.GetLength() - 1);
}
