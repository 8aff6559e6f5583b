// The customers-not-come report: cards used in a period but not lately.
#include "RptCenterBLL.h"

#include "DBAdapter.h"
#include "SqlEscape.h"
#include "Util.h"

// Lists the shop's cards with Status 1 whose last use falls after strPeriodStart and no later than
// strDayLimit, latest first. One use after the limit removes a card: with a start of 2024-01-01
// and a limit of 2024-03-01, a card last used on 2024-02-10 is listed, but not if it was used
// again on 2024-03-05.
CppSQLite3Query CRptCenterBLL::GetCustNotComeData(const CString& strPeriodStart, const CString& strDayLimit,
                                                  CString& strSql)
{
    const CString shop = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"");
    const CString start = SqlEscape(strPeriodStart), limit = SqlEscape(strDayLimit);
    // The latest use of each card gives its date and customer.
    strSql.Format(
        L"SELECT A.CardID AS CardID,A.CardNo AS CardNo,A.CardName AS CardName,A.ShopName AS ShopName,"
        L"B.OptDate AS OptDate,A.UsedAmount AS UsedAmount,A.CardType AS CardType,A.LeaveAmount AS LeaveAmount,"
        L"A.Status AS Status,A.InitPassword AS Tel,B.CustName AS CustName,"
        L"(CASE (A.CardType&1024) WHEN 0 THEN A.UsedAmount||'次' ELSE A.UsedAmount||'元' END) AS UsedAmountTxt,"
        L"(CASE (A.CardType&1024) WHEN 0 THEN A.LeaveAmount||'次' ELSE A.LeaveAmount||'元' END) AS LeaveAmountTxt"
        L" FROM T_VipCard AS A INNER JOIN (SELECT CardNo,MAX(OptDate) AS OptDate,CustName FROM T_VipCardOptList"
        L" WHERE OptDate>'%s' AND OptDate<='%s' AND CardNo NOT IN"
        L" (SELECT CardNo FROM T_VipCardOptList WHERE OptDate>'%s') GROUP BY CardNo) AS B ON A.CardNo=B.CardNo"
        L" WHERE A.Status=1 AND A.ShopName='%s' ORDER BY B.OptDate DESC",
        start.GetString(), limit.GetString(), limit.GetString(), SqlEscape(shop).GetString());
    // strSql is filled before the query runs, so the caller holds the statement even when the read
    // throws.
    return CDBAdapter::GetInstance()->ExecQuery(strSql);
}
