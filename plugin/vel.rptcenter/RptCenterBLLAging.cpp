// How long customers' debts on sale bills have been owing.
#include "RptCenterBLL.h"

#include "DBAdapter.h"
#include "SqlEscape.h"
#include "SuperLog.h"

#include <cwchar>

// Sorts customers' unpaid sale bills into five age columns as of a cut-off day. The limits text is
// parsed first, and its five numbers go into the SQL that ages each bill and sums per CompanyCode.
// A database error is logged and comes back as an empty result, so the caller gets no exception.
std::vector<int> CRptCenterBLL::AgingLimits(const CString& strBuckets)
{
    std::vector<int> limits;
    int start = 0;
    while (start <= strBuckets.GetLength()) {
        int bar = strBuckets.Find(L'|', start);
        if (bar < 0) bar = strBuckets.GetLength();
        limits.push_back(static_cast<int>(std::wcstol(strBuckets.Mid(start, bar - start).GetString(), nullptr, 10)));
        start = bar + 1;
    }
    // Too few limits are replaced as a whole, not topped up: 0|15|45 gives 0, 30, 60, 90, 180. A
    // sixth and later are dropped. GetPaymentList reads up to b[4], so five must come back.
    if (strBuckets.IsEmpty() || limits.size() < 5) return {0, 30, 60, 90, 180};
    limits.resize(5);
    return limits;
}

CppSQLite3Query CRptCenterBLL::GetPaymentList(const CString& strCustName, const CString& strCutOff,
                                              const CString& strBuckets)
{
    const std::vector<int> b = AgingLimits(strBuckets);
    CString cust;
    if (!strCustName.IsEmpty()) cust.Format(L" And CompanyName='%s'", SqlEscape(strCustName).GetString());
    const CString cutOff = SqlEscape(strCutOff);
    // Ages count to the cut-off day, and a bill made after it did not yet
    // exist then.
    CString sql;
    // Age is the days from bill to cut-off less PaymentTime: 59 days with 30 allowed gives 29,
    // which is F1 under the default limits, while 30 is already F2. A bill not yet due has a
    // negative age, so with a first limit of 0 it counts in OweAmount but in no F column.
    sql.Format(
        L"SELECT CompanyCode,CompanyName,sum(IFNULL(OweAmount,0)) as OweAmount,"
        L"sum(CASE WHEN Age>=%d AND Age<%d THEN OweAmount ELSE 0 END) AS F1,"
        L"sum(CASE WHEN Age>=%d AND Age<%d THEN OweAmount ELSE 0 END) AS F2,"
        L"sum(CASE WHEN Age>=%d AND Age<%d THEN OweAmount ELSE 0 END) AS F3,"
        L"sum(CASE WHEN Age>=%d AND Age<%d THEN OweAmount ELSE 0 END) AS F4,"
        L"sum(CASE WHEN Age>=%d THEN OweAmount ELSE 0 END) AS F5"
        L" FROM (SELECT BillCode,CompanyCode,CompanyName,BillDate,OweAmount,PaymentTime,"
        L"CAST(julianday('%s')-julianday(substr(BillDate,1,10)) AS INTEGER)-PaymentTime AS Age"
        L" FROM (SELECT a.BillCode,a.CompanyCode,a.CompanyName,a.BillDate,a.OweAmount,"
        L"IFNULL(b.PaymentTime,0) as PaymentTime FROM T_Sale AS a LEFT JOIN T_BillExtend AS b ON a.BillCode=b.BillID"
        L" WHERE a.IsSystem = 0 And a.OweAmount <>0 AND substr(a.BillDate,1,10)<='%s')) WHERE 1=1%s"
        L" group by CompanyCode",
        b[0], b[1], b[1], b[2], b[2], b[3], b[3], b[4], b[4], cutOff.GetString(), cutOff.GetString(),
        cust.GetString());
    try {
        return CDBAdapter::GetInstance()->ExecQuery(sql);
    } catch (CppSQLite3Exception&) {
        CString line;
        line.Format(L"%s_Error : %s", L"CRptCenterBLL::GetPaymentList", sql.GetString());
        CSuperLog::WriteLog(line, 1, true);
        return CppSQLite3Query();
    }
}
