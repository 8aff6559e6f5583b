// What a customer owes or has prepaid, item by item, and the receipt lines
// of one bill: the receivables windows' look-ups.
#include "CustomerBLL.h"

#include "DBAdapter.h"
#include "SqlEscape.h"
#include "SuperLog.h"

namespace {

CDBAdapter* CustomerBLLOweListDB() { return CDBAdapter::GetInstance(); }

// A failed statement reaches the caller only as a default-constructed query. The log keeps the
// name passed in op together with the full statement text, so each caller passes its own method
// name to make the entry traceable.
CppSQLite3Query Run(const wchar_t* op, const CString& sql)
{
    try {
        return CustomerBLLOweListDB()->ExecQuery(sql);
    } catch (CppSQLite3Exception&) {
        CString log;
        log.Format(L"%s_Error SQL:%s", op, sql.GetString());
        CSuperLog::WriteLog(log, 1, true);
        return CppSQLite3Query();
    }
}

} // namespace

// Five SELECTs are joined by UNION ALL and matched by position, so a column added to one must be
// added to all at the same place. The aliases of the first SELECT name the result's columns. The
// customer filter sits outside the union, on CompanyName.
CppSQLite3Query CCustomerBLL::GetCustOweList(LPCTSTR szCustName, LPCTSTR szDate, int bOnlyDue)
{
    const CString n = SqlEscape(szCustName ? szCustName : L"");
    const CString d = SqlEscape(szDate ? szDate : L"");
    // An empty currency counts as 人民币. With no matching customer the subquery yields NULL, which
    // is why each use below wraps it in IFNULL again.
    CString cur = L"(SELECT CASE WHEN IFNULL(CurName,'')='' THEN '人民币' ELSE CurName END FROM T_Customer WHERE "
                  L"CustType=1 AND CustName='" + n + L"' LIMIT 1)";
    CString due;
    // Days since the bill date are compared with PaymentTime, and a bill without that value is due
    // at once. A bill dated the 1st with PaymentTime 30 appears from the 31st. This condition is
    // added to the sales branch only; the others ignore bOnlyDue.
    if (bOnlyDue) due.Format(L" And (julianday('%s')-julianday(a.BillDate))>= IFNULL(b.PaymentTime,0)", d.GetString());
    else due.Format(L" And a.BillDate <= '%s' ", d.GetString());
    CString sql;
    sql += L"SELECT * FROM (";
    // Opening entries carry no date condition, so they are listed whatever szDate is.
    sql += L"SELECT 1 AS type,'期初' AS TypeName,IFNULL(NULLIF(b.CurName,''),IFNULL(" + cur + L",'人民币')) AS CurName,"
           L"a.SaleID AS SaleID,'———' AS BillDate,a.BillCode AS BillCode,a.CompanyName AS CompanyName,a.DiscountAmount "
           L"AS DiscountAmount,a.GetAmount+IFNULL(a.RecBillGetAmount,0) AS GetAmount,a.OweAmount AS LeaveAmount FROM "
           L"T_Sale a LEFT JOIN T_BillExtend b ON a.BillCode=b.BillID WHERE a.IsSystem=1 AND a.OweAmount<>0";
    sql += L" UNION ALL SELECT 2,'销售',IFNULL(NULLIF(b.CurName,''),IFNULL(" + cur + L",'人民币')),a.SaleID,a.BillDate,"
           L"a.BillCode,a.CompanyName,a.DiscountAmount,a.GetAmount+IFNULL(a.RecBillGetAmount,0),a.OweAmount FROM T_Sale a "
           L"LEFT JOIN T_BillExtend b ON a.BillCode=b.BillID WHERE a.IsSystem=0 AND a.OweAmount<>0" + due;
    // A card stores the customer's code, not the name, so the name comes from the join. The added
    // time keeps entries made during the last day inside the text comparison.
    sql += L" UNION ALL SELECT 3,'开卡',IFNULL(" + cur + L",'人民币'),a.ID,a.StartDate,a.BillCode,c.CustName,a.DiscountPrice,"
           L"a.GetAmount+IFNULL(a.LastPayAmount,0),a.OweAmount FROM T_CustSerCard a LEFT JOIN T_Customer c ON "
           L"a.CustID=c.CustCode WHERE a.OweAmount<>0 AND a.StartDate<='" + d + L" 23:59:59'";
    sql += L" UNION ALL SELECT 4,'服务',IFNULL(" + cur + L",'人民币'),a.ID,a.DoneDate,a.BillCode,c.CustName,a.DiscountPrice,"
           L"a.GetAmount+IFNULL(a.LastPayAmount,0),a.OweAmount FROM T_CSRecords a LEFT JOIN T_Customer c ON "
           L"a.CustID=c.CustCode WHERE a.OweAmount<>0 AND a.DoneDate<='" + d + L" 23:59:59'";
    sql += L" UNION ALL SELECT 5,'订金',IFNULL(" + cur + L",'人民币'),m.ID,m.RecDate,m.RecCode,m.CompanyName,-m.RecAmount,"
           L"IFNULL((SELECT SUM(r.BalanceAmount) FROM T_Receipts r WHERE r.RecCode=m.RecCode AND r.BillType IN (1,3)),0),"
           L"IFNULL((SELECT SUM(r.BalanceAmount) FROM T_Receipts r WHERE r.RecCode=m.RecCode),0) FROM T_ReceiptsMain m "
           L"WHERE m.BillType=17 AND m.RecDate<='" + d + L" 23:59:59'";
    sql += L") WHERE CompanyName='" + n + L"' AND LeaveAmount<>0 ORDER BY type,BillDate;";
    return Run(L"CCustomerBLL::GetCustOweList", sql);
}

CppSQLite3Query CCustomerBLL::GetSaleRecepts(LPCTSTR szCode, int nKind)
{
    const CString code = SqlEscape(szCode ? szCode : L"");
    CString sql;
    // Kind 5 is the deposit row of GetCustOweList, searched by the deposit's receipt code and
    // showing the balance taken. The other kinds search by bill code and show the money received;
    // there the type is tested on the head, so balance lines under a sale receipt's head are
    // listed too.
    if (nKind == 5)
        sql.Format(L"SELECT a.ID,IFNULL(c.AccName,a.AccountName) AS AccName,a.RecDate,a.RecCode,IFNULL(a.BalanceAmount,0) "
                   L"AS RecAmount,a.Remark,b.UserName FROM T_Receipts a LEFT JOIN T_ReceiptsMain b ON a.RecCode=b.RecCode "
                   L"LEFT JOIN T_Account c ON a.AccountID=c.AccID WHERE a.RecCode='%s' AND a.BillType IN (1,3) AND "
                   L"IFNULL(a.RecCode,'')<>'' ORDER BY a.ID;",
                   code.GetString());
    else
        sql.Format(L"SELECT a.ID,IFNULL(c.AccName,a.AccountName) AS AccName,a.RecDate,a.RecCode,IFNULL(a.RecAmount,0) AS "
                   L"RecAmount,a.Remark,b.UserName FROM T_Receipts a INNER JOIN T_ReceiptsMain b ON a.RecCode=b.RecCode "
                   L"LEFT JOIN T_Account c ON a.AccountID=c.AccID WHERE a.BillCode='%s' AND b.BillType IN (1,3) AND "
                   L"IFNULL(a.BillCode,'')<>'' ORDER BY a.ID;",
                   code.GetString());
    return Run(L"CCustomerBLL::GetSaleRecepts", sql);
}
