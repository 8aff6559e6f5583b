// Read-only look-ups of receivables: sale history, debts, balances, print data.
#include "CustomerBLL.h"

#include "CustomerBLLCustCommon.h"
#include "DBAdapter.h"
#include "SqlEscape.h"

namespace {

// Builds the SQL for a customer's sales, debts, balance movements and day print-out, plus a few
// bill code and account look-ups, and runs it on the shared adapter instance. Methods hand back
// either an open query for the caller to step through or a value read from its first row. Text
// enters the SQL in two ways: escaped and formatted into the string, or bound as parameters.
// Errors are handled in two ways as well: some methods catch the SQLite exception and answer with
// an empty result or zero, while others let it reach the caller.
CDBAdapter* CustomerBLLCustQueryDB() { return CDBAdapter::GetInstance(); }

// A failed statement gives a default-constructed query and no log entry, so the caller does not
// learn the error. Only the start of the query is covered: an exception raised while the caller
// steps through the rows goes to the caller.
CppSQLite3Query QueryOrEmpty(const CString& sql)
{
    try {
        return CustomerBLLCustQueryDB()->ExecQuery(sql);
    } catch (CppSQLite3Exception&) {
        return CppSQLite3Query();
    }
}

} // namespace

// Both dates are compared as text and both ends count. A bill stored as "2024-05-31 10:00" sorts
// after "2024-05-31", so szDateTo needs a time part to take in bills of the last day that carry
// one.
CppSQLite3Query CCustomerBLL::GetCustSaleHistory(LPCTSTR szCustName, LPCTSTR szDateFrom, LPCTSTR szDateTo,
                                                 LPCTSTR szSearch)
{
    // The same text goes into six LIKE conditions joined by OR, so Format needs it six times. The
    // pattern %%%s%% turns "ab" into '%ab%'.
    const CString text = SqlEscape(szSearch ? szSearch : L"");
    CString custPart;
    // Without a name the condition is left out and the sales of all customers are listed.
    if (szCustName && *szCustName) custPart.Format(L" AND A.CompanyName = '%s' ", SqlEscape(szCustName));
    CString sql;
    sql.Format(L" Select a.*,c.UnitName as UnitName,d.UnitName as ShowUnitName from T_SaleList a inner join T_Sale b on "
               L"a.SaleID=b.SaleID  Left join T_Unit c On a.SaleUnitCode=c.UnitID  Left join T_Unit d On "
               L"a.SaleShowUnitCode=d.UnitID WHERE b.BillDate BETWEEN '%s' AND '%s'   AND ( b.BillCode LIKE '%%%s%%'  OR "
               L"a.SaleContent LIKE '%%%s%%'  OR a.ProdSNO LIKE '%%%s%%'  OR a.Remark LIKE '%%%s%%'   OR "
               L"a.SaleSearchCode LIKE '%%%s%%'   OR b.Remark LIKE '%%%s%%' ) %s  AND b.IsSystem=0   Order by a.SaleDate "
               L"DESC,a.SaleBillCode;",
               SqlEscape(szDateFrom), SqlEscape(szDateTo), text, text, text, text, text, text, custPart);
    return QueryOrEmpty(sql);
}

double CCustomerBLL::GetCustTotalOwe(LPCTSTR szCustCode)
{
    if (!szCustCode || !*szCustCode) return 0.0;
    CString sql;
    sql.Format(L"Select CurAmount+InitAmount AS TotalCurAmount from T_Customer where CustCode = '%s' ;",
               SqlEscape(szCustCode));
    try {
        CppSQLite3Query q = CustomerBLLCustQueryDB()->ExecQuery(sql);
        // An unknown customer gives 0, just like one who owes nothing or a failed query, so the
        // result cannot tell these cases apart.
        return q.eof() ? 0.0 : q.getFloatField(0);
    } catch (CppSQLite3Exception&) {
        return 0.0;
    }
}

// Sums the sale lines by customer name, not code, and leaves out system lines. Amount and count
// are multiplied by Copies: a line of 50.00 with 3 copies adds 150.00. A line where either factor
// is NULL adds 0.
int CCustomerBLL::GetCustSaleTotals(LPCTSTR szCustName, double& dAmount, double& dCount)
{
    CString sql;
    sql.Format(L" select sum(ifnull(SaleShowCount*Copies,0)) as ProdCountSum,sum(ifnull(SaleAmount*Copies,0)) as "
               L"ProdAmountSum from T_SaleList where CompanyName = '%s' And Issystem = 0;",
               SqlEscape(szCustName));
    try {
        CppSQLite3Query q = CustomerBLLCustQueryDB()->ExecQuery(sql);
        if (!q.eof()) {
            dAmount = q.getFloatField(L"ProdAmountSum");
            dCount = q.getFloatField(L"ProdCountSum");
        }
    } catch (CppSQLite3Exception&) {
        // If the query itself fails, dAmount and dCount keep what the caller put in them, so they
        // must not be used after a 0 without being set beforehand.
        return 0;
    }
    return 1;
}

// Gives one row per sale line with the bill's columns repeated. The line's own values get Item
// names because a.* already brings in bill columns such as Remark.
CppSQLite3Query CCustomerBLL::GetSaleBillItemList(const vel::SaleLineFilter& filter)
{
    const auto value = [](const std::optional<CString>& v) { return vel::PartnerRecordValue(v); };
    try {
        // The numbered parameters let one value serve several places, so the list holds nine
        // values in the order ?1 to ?9. A NULL switches its condition off. For opening, -1 takes
        // all bills, 0 those with IsSystem other than 1, and 1 only those with IsSystem 1; another
        // number finds nothing.
        return CustomerBLLCustQueryDB()->QueryBound(
            L"select a.*,b.ID as ItemID,b.SaleContent as ProdName,b.SaleCount as ItemCount,b.SalePrice as ItemPrice, "
            L"b.SaleAmount as ItemAmount,b.SaleDiscountRate as ItemDiscountRate,b.SaleAmount as "
            L"ItemDiscountAmount,b.Remark as ItemRemark  from T_Sale a inner join T_SaleList b on a.SaleID = b.SaleID "
            L"where (?1 IS NULL OR a.SaleID=?1) AND (?2 IS NULL OR a.CompanyName=?2) AND (?3 IS NULL OR a.BillCode=?3) "
            L"AND (?4 IS NULL OR b.SaleContent=?4) AND (?5='' OR a.CompanyName like '%'||?5||'%') "
            L"AND (?6='' OR b.SaleContent like '%'||?6||'%') AND (?7 IS NULL OR a.BillDate>=?7) "
            L"AND (?8 IS NULL OR a.BillDate<=?8) AND (?9=-1 OR (?9=0 AND a.IsSystem<>1) OR (?9=1 AND a.IsSystem=1)) "
            L"Order by a.BillDate DESC,a.BillCode DESC,a.CompanyName;",
            {filter.saleID ? CppSQLite3Value(*filter.saleID) : CppSQLite3Value::Null(), value(filter.companyName),
             value(filter.billCode), value(filter.content), filter.companyLike, filter.contentLike,
             value(filter.dateFrom), value(filter.dateTo), filter.opening});
    } catch (CppSQLite3Exception&) {
        return CppSQLite3Query();
    }
}

// Relies on a SQLite rule: with a single MIN in a grouped query, the plain columns come from the
// row holding the minimum. For lines of -100, 20 and 30 the row shown is the -100 one. A second
// MIN or MAX would make that row uncertain. The filter works on the grouped result, so a bill code
// is compared with the chosen line only.
CppSQLite3Query CCustomerBLL::GetBalanceRecordList(const PartnerRecordFilter& filter)
{
    // One row per receipt: the line with the smallest balance movement, so a
    // deposit shows its own (negative) line and not the lines that used it.
    const CString sql =
        CString(L"SELECT * FROM (SELECT a.ID AS ID,a.BillID AS BillID,a.RecCode AS RecCode,a.BillCode AS BillCode,"
                L"a.CompanyCode AS CompanyCode,a.CompanyName AS CompanyName,MIN(a.BalanceAmount+a.FreeAmount) AS "
                L"BalanceAmount,a.RecDate AS RecDate,a.Remark AS Remark,b.UserName AS UserName FROM T_Receipts a INNER "
                L"JOIN T_ReceiptsMain b ON a.RecCode=b.RecCode WHERE a.BillType IN (11,12,9,10,17,19) GROUP BY b.ID) t "
                L"where ") +
        vel::PartnerRecordMatch() + L" AND " + vel::PartnerBalanceMatch() + L" ORDER BY RecDate;";
    return CustomerBLLCustQueryDB()->QueryBound(sql, {vel::PartnerRecordValue(filter.companyCode),
                                                      vel::PartnerRecordValue(filter.companyName),
                                                      vel::PartnerRecordValue(filter.billCode), filter.balanceMoves});
}

// Joins four lists: sale bills (OweType 1), service cards (2), service records (3) and payment
// lines (0). Debt rows carry ID 0, so among rows with equal IsSystem and BillCode the debt sorts
// before its payments, for example 0, then 15, then 22.
CppSQLite3Query CCustomerBLL::GetCustDebtDetails(const PartnerRecordFilter& filter, int bOnlyUnpaid)
{
    // Applied outside each inner SELECT, where the four lists share the same column names, so one
    // condition fits them all.
    const CString where = CString(L" AND ") + vel::PartnerRecordMatch();
    const CString owing = bOnlyUnpaid ? L" AND OweAmount<>0 " : L"";
    CString paid;
    if (bOnlyUnpaid) {
        // Payments for settled bills must go too, or they would stand in the list without their
        // debt. IFNULL keeps payments that have no bill code: NULL NOT IN a filled list is NULL,
        // which would drop them.
        paid = L" AND a.BillID NOT IN (SELECT SaleID FROM T_Sale WHERE OweAmount=0) AND IFNULL(a.BillCode,'') NOT IN "
               L"(SELECT BillCode FROM T_CustSerCard WHERE OweAmount=0) AND IFNULL(a.BillCode,'') NOT IN (SELECT "
               L"BillCode FROM T_CSRecords WHERE OweAmount=0) ";
    }
    CString sql;
    // The arguments come in pairs, one condition for the inside of a list and then the common
    // filter outside it, in the order sales, cards, service records, payments. The doubled %%
    // reaches SQLite as a single % wildcard.
    sql.Format(
        L"SELECT * FROM (SELECT 0 AS ID,IsSystem,SaleID AS BillID,'欠' AS BillType,BillCode,BillDate AS RecDate,"
        L"CompanyCode,CompanyName,DiscountAmount*Copies AS BillAmount,DiscountAmount*Copies AS RecAmount,OweAmount,"
        L"1 AS OweType,Remark,UserName FROM T_Sale WHERE 1=1 %s) t1 WHERE 1=1 %s "
        L"UNION ALL SELECT * FROM (SELECT 0 AS ID,0 AS IsSystem,a.CSCID AS BillID,'欠' AS BillType,a.BillCode,a.StartDate "
        L"AS RecDate,a.CustID AS CompanyCode,c.CustName AS CompanyName,a.DiscountPrice AS BillAmount,a.DiscountPrice AS "
        L"RecAmount,a.OweAmount,2 AS OweType,a.Remark,'' AS UserName FROM T_CustSerCard a LEFT JOIN T_Customer c ON "
        L"a.CustID=c.CustCode WHERE 1=1 %s) t2 WHERE 1=1 %s "
        L"UNION ALL SELECT * FROM (SELECT 0 AS ID,0 AS IsSystem,a.CSRecordID AS BillID,'欠' AS BillType,a.BillCode,"
        L"a.DoneDate AS RecDate,a.CustID AS CompanyCode,c.CustName AS CompanyName,a.DiscountPrice AS BillAmount,"
        L"a.DiscountPrice AS RecAmount,a.OweAmount,3 AS OweType,a.Remark,'' AS UserName FROM T_CSRecords a LEFT JOIN "
        L"T_Customer c ON a.CustID=c.CustCode WHERE a.IsFree=0 %s) t3 WHERE 1=1 %s "
        L"UNION ALL SELECT * FROM (SELECT a.ID AS ID,CASE WHEN a.BillCode LIKE 'QCXSD%%' THEN 1 ELSE 0 END AS IsSystem,"
        L"a.BillID AS BillID,'还' AS BillType,CASE WHEN IFNULL(a.BillCode,'')='' THEN a.RecCode ELSE a.BillCode END AS "
        L"BillCode,a.RecDate AS RecDate,a.CompanyCode,a.CompanyName,a.BillAmount,a.RecAmount,0 AS OweAmount,0 AS "
        L"OweType,a.Remark,b.UserName FROM T_Receipts a LEFT JOIN T_ReceiptsMain b ON a.MainBillID=b.ID WHERE "
        L"a.BillType IN (1,3,11,12,9,10,19) AND a.RecAmount<>0 %s) t4 WHERE 1=1 %s "
        L"ORDER BY IsSystem DESC,BillCode,ID,RecDate;",
        owing, where, bOnlyUnpaid ? L" AND a.OweAmount<>0 " : L"", where, bOnlyUnpaid ? L" AND a.OweAmount<>0 " : L"",
        where, paid, where);
    // The filter text appears four times in the statement, yet its three values are bound once.
    return CustomerBLLCustQueryDB()->QueryBound(sql, {vel::PartnerRecordValue(filter.companyCode),
                                                      vel::PartnerRecordValue(filter.companyName),
                                                      vel::PartnerRecordValue(filter.billCode)});
}

// Works in two steps: it first totals the money received that day, then lists the day's items with
// that total repeated on each row. With 200 received on a sale and 50 on a card, every row shows
// 250.00. A day without items gives no rows, so the total is not shown either.
CppSQLite3Query CCustomerBLL::GetCustDayPrintData(LPCTSTR szCustCode, LPCTSTR szDate)
{
    const CString code = SqlEscape(szCustCode);
    // Only the date part is kept, matching the substr in the queries: "2024-03-05 14:20" becomes
    // "2024-03-05".
    const CString date = SqlEscape(CString(szDate ? szDate : L"").Left(10));
    CString sql;
    // Each sum needs its own IFNULL: SUM over no rows is NULL, and one NULL would turn the whole
    // addition into NULL.
    sql.Format(L"SELECT IFNULL((SELECT SUM(GetAmount+RecBillGetAmount) FROM T_Sale WHERE CompanyCode='%s' AND IsSystem=0 "
               L"AND substr(BillDate,1,10)='%s'),0)+IFNULL((SELECT SUM(GetAmount+LastPayAmount) FROM T_CustSerCard WHERE "
               L"CustID='%s' AND substr(StartDate,1,10)='%s'),0)+IFNULL((SELECT SUM(GetAmount+LastPayAmount) FROM "
               L"T_CSRecords WHERE CustID='%s' AND IsFree=0 AND substr(DoneDate,1,10)='%s'),0);",
               code, date, code, date, code, date);
    CString received;
    try {
        CppSQLite3Query q = CustomerBLLCustQueryDB()->ExecQuery(sql);
        received.Format(L"%.02lf", q.eof() ? 0.0 : q.getFloatField(0));
    } catch (CppSQLite3Exception&) {
        return CppSQLite3Query();
    }
    // The columns of the UNION match by position and take their names from the first SELECT, so
    // all four must keep the same order. Cards and service records count as one item, with the
    // price also used as the amount.
    sql.Format(
        L"SELECT *,BillDate AS RecDate,'%s' AS RecAmount FROM ("
        L"SELECT b.BillCode AS BillCode,b.BillDate AS BillDate,b.CompanyCode AS CompanyCode,b.CompanyName AS CompanyName,"
        L"a.SaleContent AS ProdName,a.SaleDiscountPrice AS DisPrice,a.SaleShowCount AS ItemCount,a.SaleAmount AS "
        L"BillAmount,b.Remark AS Remark FROM T_SaleList a INNER JOIN T_Sale b ON a.SaleID=b.SaleID WHERE "
        L"b.CompanyCode='%s' AND b.IsSystem=0 AND substr(b.BillDate,1,10)='%s' "
        L"UNION ALL SELECT c.BillCode,c.StartDate,c.CustID,u.CustName,p.ProdName,c.DiscountPrice,1,c.DiscountPrice,c.Remark "
        L"FROM T_CustSerCard c LEFT JOIN V_PRODLISTEX p ON c.ProdID=p.ProdID AND IFNULL(c.ProdItemID,'')=IFNULL(p.ProdItemID,'') "
        L"LEFT JOIN T_Customer u ON c.CustID=u.CustCode WHERE c.SerCardType=0 AND c.CustID='%s' AND "
        L"substr(c.StartDate,1,10)='%s' "
        L"UNION ALL SELECT c.BillCode,c.StartDate,c.CustID,u.CustName,s.ServiceName,c.DiscountPrice,1,c.DiscountPrice,"
        L"c.Remark FROM T_CustSerCard c LEFT JOIN T_Services s ON c.ProdID=s.ServiceID LEFT JOIN T_Customer u ON "
        L"c.CustID=u.CustCode WHERE c.SerCardType=1 AND c.CustID='%s' AND substr(c.StartDate,1,10)='%s' "
        L"UNION ALL SELECT r.BillCode,r.DoneDate,r.CustID,u.CustName,s.ServiceName,r.DiscountPrice,1,r.DiscountPrice,"
        L"r.Remark FROM T_CSRecords r LEFT JOIN T_Services s ON r.ServiceID=s.ServiceID LEFT JOIN T_Customer u ON "
        L"r.CustID=u.CustCode WHERE r.IsFree=0 AND r.CustID='%s' AND substr(r.DoneDate,1,10)='%s'"
        L") t ORDER BY BillDate,BillCode;",
        received, code, date, code, date, code, date, code, date);
    return QueryOrEmpty(sql);
}

int CCustomerBLL::GetPOSAccount(CString& strAccID, CString& strAccName)
{
    // Cleared first, so that finding no account does not leave the caller's earlier values in
    // place.
    strAccID.Empty();
    strAccName.Empty();
    try {
        CppSQLite3Query q = CustomerBLLCustQueryDB()->ExecQuery(L"SELECT * FROM T_Account WHERE Status = 0 AND IsPOS=1;");
        if (!q.eof()) {
            strAccID = q.getStringField(L"AccID");
            strAccName = q.getStringField(L"AccName");
        }
    } catch (CppSQLite3Exception&) {
        return 0;
    }
    return strAccID.IsEmpty() ? 0 : 1;
}

// Kinds 2 and 3 match the OweType numbers of GetCustDebtDetails; any other kind is looked up as a
// sale bill. An unknown card or service record gives an empty string.
CString CCustomerBLL::GetBillCodeByID(LPCTSTR szID, int nKind)
{
    CString sql;
    if (nKind == 2) {
        sql.Format(L"Select BillCode from T_CustSerCard where CSCID='%s'", SqlEscape(szID));
    } else if (nKind == 3) {
        sql.Format(L"SELECT BillCode FROM T_CSRecords WHERE CSRecordID='%s'", SqlEscape(szID));
    } else {
        // Asked for with every received sale bill: bound, kept prepared.
        return CustomerBLLCustQueryDB()->ScalarBound(L"select BillCode from T_Sale where SaleID=?;",
                                                     {vel::cust::ToInt(szID ? szID : L"0")});
    }
    CppSQLite3Query q = CustomerBLLCustQueryDB()->ExecQuery(sql);
    return q.eof() ? CString() : q.getStringField(0);
}

CString CCustomerBLL::GetLastSaleBillCode()
{
    // The last bill is the one with the highest SaleID, whatever its date, and system bills count
    // too.
    CppSQLite3Query q = CustomerBLLCustQueryDB()->ExecQuery(L"select BillCode from T_Sale order by SaleID desc limit 1;");
    return q.eof() ? CString() : q.getStringField(0);
}

CppSQLite3Query CCustomerBLL::GetLastMonthBalance(BOOL bLatestOnly, int nBillType)
{
    CString sql;
    sql.Format(L"SELECT * FROM T_MonthBalance WHERE BillType=%d", nBillType);
    // Latest means the highest ID within the bill type. Without this flag all rows of the type
    // come back in no set order.
    if (bLatestOnly) sql += L" order by ID desc Limit 1; ";
    return CustomerBLLCustQueryDB()->ExecQuery(sql);
}
