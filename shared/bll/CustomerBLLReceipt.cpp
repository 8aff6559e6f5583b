/*
 * Writes the rows that make up a customer receipt and the bookings that go with it. The head in
 * T_ReceiptsMain comes first, because its row ID links the lines in T_Receipts; account amounts
 * and the use of deposits are booked by separate methods, which the caller must combine. A deposit
 * has no stored remainder: it is worked out from the lines booked under it, by one statement
 * shared by the method that totals deposits and the one that spends them. Failures are reported
 * differently from method to method, as an exception, an empty string, 0 or -1, so check each one
 * before relying on its result.
 */
#include "CustomerBLL.h"

#include "DBAdapter.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelDataCommonBillHelpers.h"

#include <cwchar>
#include <vector>

using namespace vel::billdata;

namespace {

// An unset value counts as 0, and so does text that does not begin with a number.
int IsClientValue()
{
    const CString s = CUtil::GetMemoryValue(L"_ISCLIENT");
    return s.IsEmpty() ? 0 : static_cast<int>(std::wcstol(s.GetString(), nullptr, 10));
}

// The column of the source bill that a receipt line of that type points at.
// Fixed texts: the kept statement is found by its text's address.
CString SourceFileKey(CDBAdapter& db, int nBillType, LPCTSTR szBillCode)
{
    LPCTSTR sql = nullptr;
    switch (nBillType) {
    case 1:
    case 3:
    case 19: sql = L"SELECT FileKey FROM T_Sale WHERE BillCode=?"; break;
    case 2:
    case 4: sql = L"SELECT FileKey FROM T_Purchase WHERE BillCode=?"; break;
    case 17: sql = L"SELECT FileKey FROM T_SaleOrderMain WHERE BillCode=?"; break;
    // Service records and cards are identified by their own text keys, CSRecordID and CSCID, where
    // the other tables use FileKey.
    case 9:
    case 10: sql = L"SELECT CSRecordID FROM T_CSRecords WHERE BillCode=?"; break;
    case 11:
    case 12: sql = L"SELECT CSCID FROM T_CustSerCard WHERE BillCode=?"; break;
    // A type without a source table gives an empty key; the receipt line is still written, with
    // SrcBillFileKey empty.
    default: return CString();
    }
    return db.ScalarBound(sql, {szBillCode});
}

} // namespace

// Returns the new line's row ID, or -1 with nothing written when both the received and the balance
// amount are zero. Database errors are not caught here, so the caller needs its own handler. The
// line does not touch the account's amount; UpdateAccountAmount does that.
int CCustomerBLL::InsertReceiptItem(LPCTSTR szMainID, LPCTSTR szRecCode, LPCTSTR szBillID, LPCTSTR szBillCode,
                                    int nBillType, LPCTSTR szCustCode, LPCTSTR szCustName, int nAmountType,
                                    LPCTSTR szRecDate, LPCTSTR szRemark, int nAccountID, LPCTSTR szAccountName,
                                    int nProjectID, LPCTSTR szProjectName, double dBillAmount, double dRecAmount,
                                    double dOweAmount, double dBalanceAmount, double dFreeAmount)
{
    if (dRecAmount == 0 && dBalanceAmount == 0) return -1;
    CDBAdapter* db = CDBAdapter::GetInstance();
    const CString strSrc = SourceFileKey(*db, nBillType, szBillCode);
    const CString strNow = Now();
    using V = CppSQLite3Value;
    // When an origin is found for the receipt code, its client flag, bill code and machine number
    // are stored in place of this machine's values. InsertReceiptMain does the same, so head and
    // lines carry the same origin.
    const ReceiptOrigin* origin = OriginOf(szRecCode);
    // SQLite keeps the last row ID per connection. The lock spans the insert and the read of that
    // ID, so that another insert cannot come between them and link the wrong row.
    auto hold = db->Lock();
    db->ExecBound(
        L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,AmountType,"
        L"RecDate,Remark,AccountID,AccountName,ProjectID,ProjectName,BillAmount,RecAmount,OweAmount,BalanceAmount,"
        L"FreeAmount,IsClient,ClientBillCode,ClientNo,SrcBillFileKey,CreateDate,LastUpdateDate) VALUES (?,?,?,?,?,?,?,?,?,"
        L"?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {szMainID, szRecCode, szBillID, szBillCode, nBillType, szCustCode, szCustName, nAmountType, szRecDate, szRemark,
         nAccountID, szAccountName, nProjectID, szProjectName, V::Fixed(dBillAmount, 2), V::Fixed(dRecAmount, 2),
         V::Fixed(dOweAmount, 2), V::Fixed(dBalanceAmount, 2), V::Fixed(dFreeAmount, 2),
         origin ? origin->isClient : IsClientValue(), origin ? V(origin->clientBillCode) : V(szRecCode),
         origin ? origin->clientNo : CUtil::GetMemoryValue(L"MACHNO"), strSrc, strNow, strNow});
    return static_cast<int>(db->m_db.lastInsertRowId());
}

// Returns the head's row ID as text, which callers pass to InsertReceiptItem as szMainID. An empty
// string means either that the received amount was zero, so nothing was written, or that the
// insert failed.
CString CCustomerBLL::InsertReceiptMain(LPCTSTR szRecCode, LPCTSTR szBillID, LPCTSTR szBillCode, int nBillType,
                                        LPCTSTR szCustCode, LPCTSTR szCustName, LPCTSTR szUserName,
                                        LPCTSTR szRemark, LPCTSTR szRecDate, double dBillAmount, double dRecAmount,
                                        double dOweAmount, double dFreeAmount)
{
    if (dRecAmount == 0) return CString();
    CDBAdapter* db = CDBAdapter::GetInstance();
    // This look-up stands before the try block, so a database error here goes to the caller as an
    // exception and not as an empty string. Text without digits converts to user ID 0.
    const int nUserID = static_cast<int>(
        std::wcstol(db->ScalarBound(L"Select ID from T_User where UserName=?", {szUserName}).GetString(), nullptr, 10));
    const CString strNow = Now();
    using V = CppSQLite3Value;
    // With an origin the head also keeps the origin's file key; otherwise it gets a new one from
    // the current time.
    const ReceiptOrigin* origin = OriginOf(szRecCode);
    try {
        auto hold = db->Lock();
        db->ExecBound(
            L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,BillAmount,RecAmount,"
            L"FreeAmount,OweAmount,RecDate,Remark,UserID,UserName,FileKey,IsClient,ClientBillCode,ClientNo,CreateDate,"
            L"LastUpdateDate) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
            {szRecCode, szBillID, szBillCode, nBillType, szCustCode, szCustName, V::Fixed(dBillAmount, 2),
             V::Fixed(dRecAmount, 2), V::Fixed(dFreeAmount, 2), V::Fixed(dOweAmount, 2), szRecDate, szRemark, nUserID,
             szUserName, origin ? origin->fileKey : CUtil::GetMiliSecondTime(),
             origin ? origin->isClient : IsClientValue(), origin ? V(origin->clientBillCode) : V(szRecCode),
             origin ? origin->clientNo : CUtil::GetMemoryValue(L"MACHNO"), strNow, strNow});
        CString strID;
        strID.Format(L"%lld", db->m_db.lastInsertRowId());
        return strID;
    } catch (CppSQLite3Exception&) {
        return CString();
    }
}

// Adds one score row and returns 1, or 0 if nothing was inserted or the database failed. No
// running total is changed here. Amount and score are rounded to six decimals, not to two as the
// receipt amounts are.
int CCustomerBLL::InsertVipMemberScore(LPCTSTR szCustName, LPCTSTR szBillCode, int nScoreType, LPCTSTR szRemark,
                                       double dAmount, double dScore)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    try {
        using V = CppSQLite3Value;
        const CString strCode =
            db->ScalarBound(L"select CustCode from T_Customer where CustName=? And CustType=1", {szCustName});
        const CString strNow = Now();
        return db->ExecBound(L"Insert into T_VipMemberScore(CompanyCode,CompanyName,ScoreBillCode,ScoreType,Amount,"
                             L"Score,Remark,CreateDate,UpdateDate) values(?,?,?,?,?,?,?,?,?)",
                             {strCode, szCustName, szBillCode, nScoreType, V::Fixed(dAmount, 6), V::Fixed(dScore, 6),
                              szRemark, strNow, strNow}) > 0
                   ? 1
                   : 0;
    } catch (CppSQLite3Exception&) {
        return 0;
    }
}

// Returns the code of the customer with this name, creating the customer first if there is none.
// An empty result means a blank name or a failed save. An existing customer is returned unchanged.
CString CCustomerBLL::SaveBillCustomer(LPCTSTR szCustName)
{
    CString strName = szCustName ? szCustName : L"";
    strName.Trim();
    if (strName.IsEmpty()) return CString();
    CString strCode = GetCustCodeByName(strName);
    if (!strCode.IsEmpty()) return strCode;
    // Made as the customer editor makes one, with only the name given; the
    // bill that needs it sets its currency afterwards.
    CStringArray fields;
    // The array is filled before the indexed assignments because CStringArray's operator[] does
    // not grow it. The positions are those SaveCustomer expects, so the order matters.
    for (int i = 0; i < 18; ++i) fields.Add(CString());
    fields[0] = strName;
    fields[7] = L"0";
    fields[9] = L"100.0";
    fields[10] = L"0";
    fields[13] = L"0";
    CString strError;
    if (!SaveCustomer(strCode, strError, fields)) return CString();
    // The code is read back by name after the save, the same way an existing customer is found.
    return GetCustCodeByName(strName);
}

// Adds dAmount to the account, and a negative amount lowers it. The result is the number of rows
// changed, 0 when there was nothing to book, and -1 when no account matched, so callers must test
// for a negative value and not for zero. A given name must match as well as the ID.
int CCustomerBLL::UpdateAccountAmount(int nAccID, LPCTSTR szAccName, double dAmount)
{
    if (dAmount == 0) return 0;
    const CString strName = szAccName ? szAccName : L"";
    CDBAdapter& db = *CDBAdapter::GetInstance();
    // The statements below use IFNULL because NULL plus a number stays NULL in SQL: an account
    // never booked on would otherwise swallow the amount.
    const CppSQLite3Value amount = CppSQLite3Value::Fixed(dAmount, 2);
    // An amount that moved no account would be reported as booked and lost.
    const int n = strName.IsEmpty()
                      ? db.ExecBound(L"Update T_Account set CurAmount=IFNULL(CurAmount,0)+(?) where AccID=?",
                                     {amount, nAccID})
                      : db.ExecBound(L"Update T_Account set CurAmount=IFNULL(CurAmount,0)+(?) where AccID=? And AccName=?",
                                     {amount, nAccID, strName});
    return n > 0 ? n : -1;
}

namespace {
// What a deposit still holds: its amount and the gift that came with it
// (both raised the customer's balance) less what earlier receipts took from
// it (the balance lines booked under its header). The customer module books
// a deposit's head with the amounts negative.
const wchar_t* const kDepositsLeftSql =
    L"SELECT m.ID,m.RecCode,m.CompanyName,ABS(m.RecAmount)+ABS(IFNULL(m.FreeAmount,0))-IFNULL((SELECT SUM(r.BalanceAmount) FROM T_Receipts r "
    L"WHERE r.MainBillID=m.ID AND r.BillType<>m.BillType),0) AS LeaveAmount,IFNULL((SELECT AccountID FROM "
    L"T_Receipts WHERE MainBillID=m.ID AND BillType=m.BillType LIMIT 1),0),IFNULL((SELECT AccountName FROM "
    L"T_Receipts WHERE MainBillID=m.ID AND BillType=m.BillType LIMIT 1),'') FROM T_ReceiptsMain m WHERE "
    L"m.CompanyCode=? AND m.BillType=? ORDER BY m.RecDate,m.ID";

// Receipt types 1 and 3 draw on deposit heads of type 17, all other types on heads of type 18.
int DepositKindOf(int nBillType) { return (nBillType == 1 || nBillType == 3) ? 17 : 18; }
} // namespace

// Adds up what each deposit still holds. A deposit of 500 with a gift of 50, of which 200 was
// used, counts 350. After a database error the sum reached so far is returned, which is 0 if the
// query itself failed.
double CCustomerBLL::GetDepositsLeft(LPCTSTR szCustCode, int nBillType)
{
    double left = 0.0;
    try {
        CppSQLite3Query q = CDBAdapter::GetInstance()->QueryBound(
            kDepositsLeftSql, {CString(szCustCode ? szCustCode : L""), DepositKindOf(nBillType)});
        for (; !q.eof(); q.nextRow()) {
            const double leave = q.getFloatField(3, 0.0);
            // Remainders up to half a cent are treated as rounding residue. Overdrawn deposits are
            // left out too, so they do not reduce what the others hold.
            if (leave > 0.005) left += leave;
        }
    } catch (CppSQLite3Exception&) {
        Log(L"CCustomerBLL::GetDepositsLeft_Error SQL:" + CString(kDepositsLeftSql));
    }
    return left;
}

// Spends dAmount from the customer's deposits, oldest first, and returns 0, or -1 on failure. With
// deposits of 300 and 500 and an amount of 400, the first gives 300 and the second 100. nMainID
// and szRecCode identify the receipt being paid, not the deposit.
int CCustomerBLL::UpdateAccountByCustBalance(LPCTSTR szCustCode, int nMainID, LPCTSTR szRecCode, int nBillType,
                                             LPCTSTR szDate, double dAmount)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    const int nDepositType = DepositKindOf(nBillType);
    CString sql;
    try {
        sql = kDepositsLeftSql;
        struct Deposit {
            CString id, code, name, account;
            double leave;
            int accountID;
        };
        std::vector<Deposit> deposits;
        CppSQLite3Query q = db->QueryBound(sql, {CString(szCustCode ? szCustCode : L""), nDepositType});
        for (; !q.eof(); q.nextRow()) {
            const double leave = q.getFloatField(3, 0.0);
            if (leave <= 0.005) continue;
            deposits.push_back({q.getStringField(0, L""), q.getStringField(1, L""), q.getStringField(2, L""),
                                q.getStringField(5, L""), leave, q.getIntField(4, 0)});
        }
        // The rows are copied and the query closed before any insert, because the loop below
        // writes to T_Receipts, the table this query reads for its remainders.
        q.finalize();

        double dLeft = dAmount;
        const CString strNow = Now();
        for (const Deposit& d : deposits) {
            if (dLeft <= 0.005) break;
            const double dTake = d.leave < dLeft ? d.leave : dLeft;
            sql = L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,"
                  L"AmountType,RecDate,Remark,AccountID,AccountName,ProjectID,ProjectName,BillAmount,RecAmount,OweAmount,"
                  L"BalanceAmount,FreeAmount,IsClient,ClientBillCode,ClientNo,CreateDate,LastUpdateDate) VALUES (?,?,"
                  L"?,?,?,?,?,2,?,'',?,?,3,'收订金/欠款',0,0,0,?,0,?,?,?,?,?)";
            // The line is booked under the deposit's own head and code, while BillID and BillCode
            // point to the receipt that used it. That link is what makes the next remainder
            // smaller. RecAmount is 0 because no new money comes in; only BalanceAmount carries
            // the amount taken.
            const int n = db->ExecBound(
                sql, {std::wcstoll(d.id.GetString(), nullptr, 10), d.code, nMainID, szRecCode, nBillType, szCustCode,
                      d.name, szDate, d.accountID, d.account, CppSQLite3Value::Fixed(dTake, 2), IsClientValue(), d.code,
                      CUtil::GetMemoryValue(L"MACHNO"), strNow, strNow});
            if (n <= 0) throw CppSQLite3Exception(CPPSQLITE_ERROR, L"deposit use not written");
            dLeft -= dTake;
        }
        // The caller lowers the customer's balance by the whole amount: the
        // deposits must give all of it, or the two would no longer agree.
        if (dLeft > 0.005) {
            sql.Format(L"deposits of %s hold %.02lf too little", SqlEscape(szCustCode).GetString(), dLeft);
            throw CppSQLite3Exception(CPPSQLITE_ERROR, sql);
        }
        return 0;
    } catch (CppSQLite3Exception&) {
        CString strLog;
        strLog.Format(L"%s_Error SQL:%s", L"CCustomerBLL::UpdateAccountByCustBalance", sql);
        Log(strLog);
        return -1;
    }
}

// Returns the name of the account to use for this customer: one in the customer's currency, with a
// default account preferred.
CString CCustomerBLL::GetCustAccount(LPCTSTR szCustName)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    // This name stays when no account has the customer's currency, or when the first look-up
    // fails.
    CString strAccount = L"现金";
    CString sql;
    try {
        sql.Format(L"select CurID from T_Customer where CustName='%s' And CustType=1", SqlEscape(szCustName));
        const CString strCurID = FirstText(*db, sql);
        sql.Format(L"select * from T_Account where CurID ='%s' order by IsDefault desc limit 1 ", SqlEscape(strCurID));
        CppSQLite3Query q = db->ExecQuery(sql);
        if (!q.eof()) strAccount = q.getStringField(L"AccName", L"");
        q.finalize();
        // Reached only when the account found has an empty name; any default account is then
        // taken, whatever its currency.
        if (strAccount.IsEmpty()) {
            sql = L"SELECT * FROM T_Account WHERE IsDefault=1";
            CppSQLite3Query d = db->ExecQuery(sql);
            if (!d.eof()) strAccount = d.getStringField(L"AccName", L"");
            d.finalize();
        }
    } catch (CppSQLite3Exception&) {
        CString strLog;
        strLog.Format(L"%s_Error SQL:%s", L"CCustomerBLL::GetCustAccount", sql);
        Log(strLog);
    }
    return strAccount;
}
