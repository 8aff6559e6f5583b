// Period locks of sale bills and the settlement each lock records.
#include "CustomerBLL.h"

#include "CustomerBLLCustCommon.h"
#include "CustomerBLLSaleQueryCommon.h"
#include "DBAdapter.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"

#include <vector>

using vel::salequery::DB;

namespace {

// The cash account of the seeded data; every other account counts apart.
constexpr int kCashAccount = 1;

// What one user took in during the period, split into cash and everything else. strItems holds the
// same amounts as text, one "account:amount " entry per account.
struct UserSettlement {
    CString strUser;
    CString strItems;
    double dCash = 0;
    double dOther = 0;
};

} // namespace

// Locks the sale bills up to szBalDate. The period starts at the date of the latest earlier lock;
// its totals and receipts are gathered first, then the lock row is written, then one settlement
// row per user. Returns FALSE when this date is already locked or the lock row is not inserted.
BOOL CCustomerBLL::SaveMonthBalance(LPCTSTR szBalDate, LPCTSTR szRemark)
{
    const CString strDate = SqlEscape(szBalDate);
    const CString strRemark(szRemark ? szRemark : L"");
    CString sql;
    sql.Format(L"Select count(1) from T_MonthBalance where BalDate='%s' And BillType=1", strDate.GetString());
    if (vel::salequery::QueryInt(sql) > 0) return FALSE;

    // This id ties the settlement rows to their lock; GetMonthBalAmtListQ finds them by it.
    const CString strBalID = CUtil::GetMiliSecondTime();
    int nUserID = 0;
    CString strUserName;
    CUtil::GetCurrentUser(&DB()->m_db, nUserID, strUserName);

    CString strStart = DB()->ExecForScalarStr(L"Select Max(BalDate) as BalDate from T_MonthBalance where BillType=1");
    // The first lock has no predecessor, so its period starts early enough to take in the older
    // bills. Dates are compared as text, which works because year, month and day stand in that
    // order with fixed widths.
    if (strStart.IsEmpty()) strStart = L"1970-01-01 00:00:00";
    const CString strFrom = SqlEscape(strStart);

    // Five sums in one row. The Total columns run over the whole of T_Sale, the others only over
    // the period; GetAmt counts receipts of bill types 1 and 3. IFNULL turns the null that sum
    // gives for no rows into 0.
    sql.Format(L"select (select IFNULL(sum(DiscountAmount),0) from T_Sale) as TotalSaleAmt,"
               L"(select IFNULL(sum(DiscountAmount),0) from T_Sale where CreateDate between '%s' And '%s') as SaleAmt,"
               L"(select IFNULL(sum(OweAmount),0) from T_Sale) as TotalOweAmt,"
               L"(select IFNULL(sum(OweAmount),0) from T_Sale where CreateDate between '%s' And '%s') as OweAmt,"
               L"(select IFNULL(sum(RecAmount),0) from T_Receipts where BillType in(1,3) And CreateDate between '%s' "
               L"And '%s') as GetAmt",
               strFrom.GetString(), strDate.GetString(), strFrom.GetString(), strDate.GetString(), strFrom.GetString(),
               strDate.GetString());
    CppSQLite3Query qTotal = DB()->ExecQuery(sql);
    // No eof check is needed: a select made only of subqueries yields exactly one row, even when
    // the tables are empty.
    const double dTotalSale = qTotal.getFloatField(L"TotalSaleAmt", 0.0);
    const double dSale = qTotal.getFloatField(L"SaleAmt", 0.0);
    const double dTotalOwe = qTotal.getFloatField(L"TotalOweAmt", 0.0);
    const double dOwe = qTotal.getFloatField(L"OweAmt", 0.0);
    const double dGet = qTotal.getFloatField(L"GetAmt", 0.0);
    qTotal.finalize();

    // Receipts of the period per user and account; rows of one user come
    // together.
    std::vector<UserSettlement> users;
    // The condition on B.UserName also drops receipts without a row in T_ReceiptsMain: the left
    // join gives them a null name, and null <> '' is not true.
    sql.Format(L"select B.UserName as UserName,A.AccountID as AccountID,A.AccountName as AccountName, "
               L"\t\t\t\t\t sum(A.RecAmount) as RecAmount \t\t\t\t\t from T_Receipts A \t\t\t\t\t left join "
               L"T_ReceiptsMain B on A.RecCode=B.RecCode  \t\t\t\t\t where B.UserName<>'' And A.BillType in(1,3) And "
               L"A.CreateDate between '%s' And '%s' \t\t\t\t\t group by B.UserID,A.AccountID ",
               strFrom.GetString(), strDate.GetString());
    // Collects the rows of the current user until the name changes. Rows (A, account 1, 100), (A,
    // account 3, 40), (B, account 1, 20) give A with dCash 100 and dOther 40, then B with dCash
    // 20. This relies on one user's rows being adjacent.
    UserSettlement cur;
    bool bAny = false;
    CppSQLite3Query qUser = DB()->ExecQuery(sql);
    for (; !qUser.eof(); qUser.nextRow()) {
        const CString strUser = qUser.getStringField(L"UserName", L"");
        // bAny keeps the first row from storing the still blank entry as a user of its own.
        if (bAny && strUser != cur.strUser) {
            users.push_back(cur);
            cur = UserSettlement();
        }
        bAny = true;
        cur.strUser = strUser;
        const double dAmount = qUser.getFloatField(L"RecAmount", 0.0);
        (qUser.getIntField(L"AccountID", 0) == kCashAccount ? cur.dCash : cur.dOther) += dAmount;
        CString one;
        one.Format(L"%s:%.02lf ", qUser.getStringField(L"AccountName", L"").GetString(), dAmount);
        cur.strItems += one;
    }
    qUser.finalize();
    // The loop stores a user only when the next one begins, so the last one is added here. Without
    // any receipts this adds one blank entry, and the period's totals still get a settlement row.
    users.push_back(cur);

    // The lock row's remark gets the amounts per account appended; the settlement rows below keep
    // the caller's remark as it was.
    CString strLockRemark = strRemark;
    double dCash = 0, dOther = 0;
    // The same receipts under the same conditions, now over all users, so the lock's two amounts
    // match the sums of the users' dCash and dOther.
    sql.Format(L"select A.AccountID as AccountID,A.AccountName as AccountName, sum(A.RecAmount) as RecAmount "
               L"from T_Receipts A left join T_ReceiptsMain B on A.RecCode=B.RecCode where B.UserName<>'' And "
               L"A.BillType in(1,3) And A.CreateDate between '%s' And '%s' group by A.AccountID ",
               strFrom.GetString(), strDate.GetString());
    CppSQLite3Query qAcc = DB()->ExecQuery(sql);
    for (; !qAcc.eof(); qAcc.nextRow()) {
        const double dAmount = qAcc.getFloatField(L"RecAmount", 0.0);
        (qAcc.getIntField(L"AccountID", 0) == kCashAccount ? dCash : dOther) += dAmount;
        CString one;
        one.Format(L"%s:%.02lf ", qAcc.getStringField(L"AccountName", L"").GetString(), dAmount);
        strLockRemark += one;
    }
    qAcc.finalize();

    // Read once, so that the lock and its settlement rows carry the same creation time.
    const CString strNow = CUtil::GetCurDateTimeString(1);
    sql.Format(L"Insert Into T_MonthBalance(BalID,BillType,BalDate,Remark,UserID,UserName,Amount1,Amount2,CreateDate)"
               L"\t\t\t\t\t values('%s',%d,'%s','%s',%d,'%s',%.02lf,%.02lf,'%s');",
               SqlEscape(strBalID).GetString(), 1, strDate.GetString(), SqlEscape(strLockRemark).GetString(), nUserID,
               SqlEscape(strUserName).GetString(), dCash, dOther, strNow.GetString());
    // The lock goes in first, and an exception here reaches the caller, unlike one from the
    // settlement rows.
    if (DB()->ExecDML(sql) <= 0) return FALSE;

    for (const UserSettlement& u : users) {
        // The sale, owed and received totals are those of the whole period and repeat in every
        // row; only Amount1, Amount2, UserName and ItemRemark belong to the user. Adding the
        // totals up over the rows would count them once per user.
        sql.Format(L"Insert Into T_MonthBalanceAmount(BalID,BalDate,TotalSaleAmt,SaleAmt,Amount1,Amount2,UserName,"
                   L"ItemRemark,TotalOweAmt,OweAmt,GetAmt,Remark,CreateDate) values('%s','%s',%.02lf,%.02lf,%.02lf,"
                   L"%.02lf,'%s','%s',%.02lf,%.02lf,%.02lf,'%s','%s');",
                   SqlEscape(strBalID).GetString(), strDate.GetString(), dTotalSale, dSale, u.dCash, u.dOther,
                   SqlEscape(u.strUser).GetString(), SqlEscape(u.strItems).GetString(), dTotalOwe, dOwe, dGet,
                   SqlEscape(strRemark).GetString(), strNow.GetString());
        try {
            DB()->ExecDML(sql);
        } catch (CppSQLite3Exception&) {
            // A settlement row is a report; the lock itself stands.
        }
    }
    return TRUE;
}

// Reads the settlement rows of one lock by its BalID, not by the numeric ID that
// DeleteMonthBalance takes. An empty id or "0" means no lock and is answered without touching the
// database.
CppSQLite3Query CCustomerBLL::GetMonthBalAmtListQ(LPCTSTR szBalID)
{
    const CString strID(szBalID ? szBalID : L"");
    if (strID.IsEmpty() || strID == L"0") return CppSQLite3Query();
    CString sql;
    sql.Format(L"SELECT * FROM T_MonthBalanceAmount where BalID='%s';", SqlEscape(strID).GetString());
    try {
        return DB()->ExecQuery(sql);
    } catch (CppSQLite3Exception&) {
        CSuperLog::WriteLog(sql + L" GetMonthBalAmtListQ Error", 1, true);
        return CppSQLite3Query();
    }
}

// Removes a lock together with those entered after it: with locks 3, 4 and 5, deleting 4 also
// removes 5. The period of a later lock starts where the earlier one ended, so its figures would
// no longer fit once that one is gone.
BOOL CCustomerBLL::DeleteMonthBalance(LPCTSTR szID)
{
    const int nID = vel::cust::ToInt(szID);
    if (nID <= 0) return FALSE;
    CString sql;
    sql.Format(L"SELECT BalDate from T_MonthBalance where ID=%d AND BillType=1;", nID);
    CppSQLite3Query q = DB()->ExecQuery(sql);
    if (q.eof()) return FALSE;
    // The date has to be read before the delete, since the settlement rows are found by it and the
    // lock row is then gone.
    const CString strBalDate = q.getStringField(0, L"");
    q.finalize();
    // Locks of other bill kinds share the table and stay.
    sql.Format(L"Delete from T_MonthBalance where ID>=%d AND BillType=1;", nID);
    if (DB()->ExecDML(sql) < 0) return FALSE;
    sql.Format(L"Delete from T_MonthBalanceAmount where BalDate>='%s';", SqlEscape(strBalDate).GetString());
    // Zero deleted rows still count as success, because a lock can stand without settlement rows.
    return DB()->ExecDML(sql) >= 0 ? TRUE : FALSE;
}
