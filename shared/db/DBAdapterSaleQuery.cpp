// CDBAdapter: the extension values a bill's print rows carry.
#include "DBAdapter.h"

#include "SqlEscape.h"

int CDBAdapter::GetBillExtendSql(LPCTSTR szBillCode, CString& strCols, CString& strVals)
{
    strCols.Empty();
    strVals.Empty();
    if (!szBillCode || !*szBillCode) return 0;
    CString sql;
    sql.Format(L"SELECT * FROM T_BillExtend WHERE BillID='%s' ", SqlEscape(szBillCode).GetString());
    CppSQLite3Query q = ExecQuery(sql);
    if (q.eof()) return 1;
    // ID, BillID and CurID are keys the print tables do not carry; the last
    // two columns are the row's dates.
    const int nLast = q.numFields() - 3;
    for (int i = 3; i <= nLast; ++i) {
        strCols += L"," + q.fieldName(i);
        strVals += L",'" + SqlEscape(q.getStringField(i, L"")) + L"'";
    }
    return 1;
}
