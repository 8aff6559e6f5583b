// The cards of a customer that the service-shop customer card shows.
#include "CustomerBLL.h"

#include "DBAdapter.h"
#include "SqlEscape.h"
#include "SuperLog.h"

CppSQLite3Query CCustomerBLL::GetCustCardItemsList(LPCTSTR szCustCode)
{
    // Box cards are named by their product, course cards by their service;
    // a card is usable while uses remain.
    const CString code = SqlEscape(szCustCode ? szCustCode : L"");
    CString sql;
    sql.Format(L"SELECT a.*,b.ProdName AS ProdName FROM T_CustSerCard a LEFT JOIN V_PRODLISTEX b ON a.ProdID=b.ProdID "
               L"AND a.ProdItemID=b.ProdItemID WHERE a.SerCardType=0 AND a.CustID='%s' AND a.TotalTime>a.UsedTime "
               L"UNION ALL "
               L"SELECT a.*,s.ServiceName AS ProdName FROM T_CustSerCard a LEFT JOIN T_Services s ON a.ProdID=s.ServiceID "
               L"WHERE a.SerCardType=1 AND a.CustID='%s' AND a.TotalTime>a.UsedTime;",
               code.GetString(), code.GetString());
    try {
        return CDBAdapter::GetInstance()->ExecQuery(sql);
    } catch (CppSQLite3Exception&) {
        CSuperLog::WriteLog(L"CCustomerBLL::GetCustCardItemsList:" + sql, 1, true);
        return CppSQLite3Query();
    }
}

CppSQLite3Query CCustomerBLL::GetActiveCustomerKeys()
{
    // Three columns instead of every column: the list holds every customer.
    try {
        return CDBAdapter::GetInstance()->ExecQuery(
            L"SELECT ID,CustCode,CustName FROM T_Customer WHERE CustType=1 AND IFNULL(IsDelete,0)=0 AND "
            L"IFNULL(IsDisable,0)=0 ORDER BY SearchCode ASC;");
    } catch (CppSQLite3Exception&) {
        return CppSQLite3Query();
    }
}
