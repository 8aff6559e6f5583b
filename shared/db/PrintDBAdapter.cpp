#include "PrintDBAdapter.h"

#include "DBAdapter.h"
#include "JsonHelper.h"
#include "SqlEscape.h"

Json::Value CPrintDBAdapter::GetRptList(LPCTSTR szFuncCode)
{
    CString sql;
    sql.Format(L"SELECT *  FROM T_RptList WHERE FuncName ='%s'", SqlEscape(szFuncCode ? szFuncCode : L""));
    return CJsonHelper::Query2JsonVal(CDBAdapter::GetInstance()->ExecQuery(sql));
}
