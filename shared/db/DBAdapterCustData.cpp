// CDBAdapter: small look-ups of the customer module's bill editors.
#include "DBAdapter.h"

#include "SqlEscape.h"

CString CDBAdapter::GetSKUValue(LPCTSTR szSKUID, int nType)
{
    CString sql;
    sql.Format(L"SELECT * FROM T_SKU WHERE  SKUID='%s' AND  Type=%d", SqlEscape(szSKUID ? szSKUID : L""), nType);
    CppSQLite3Query q = ExecQuery(sql);
    return q.eof() ? CString() : q.getStringField(L"SKUVal", L"");
}
