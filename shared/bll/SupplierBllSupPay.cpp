// Money between the shop and its suppliers: payment records, payments
// against purchase bills, deposits and the prepaid balance they hold.
#include "SupplierBll.h"

#include "SupplierBllSupCommon.h"

#include "CustomerBLLCustCommon.h"
#include "DBAdapter.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelDataCommon.h"

#include <cmath>
#include <cwchar>
#include <exception>

using vel::cust::NowText;
using vel::supplier::AfterCommit;
using vel::cust::TodayText;

namespace {

// The shared adapter behind the statements here; InsertReceiptsMain and InsertReceipts read
// lastRowId from the same connection that ran their insert.
CDBAdapter& Db() { return *CDBAdapter::GetInstance(); }

// GetNewBillCode and IncBillCodeNo must get the same kind and date, or the counter that moves on
// is not the one the number was drawn from.
const int kPaymentCodeKind = 6;
// Stored as BillType on a payment's header and its lines, and also on the lines that draw a
// deposit down for that payment.
const int kSupplierBllSupPayLaterPayment = 4;
// Stored as BillType on a deposit's header and first line. The balance queries recognise deposits
// by this value on the header, so rows already saved depend on it.
const int kDeposit = 18;
// Marks the extra line in a payment that records the part covered by the prepaid balance; that
// line has account 0, since no account pays for it.
const int kSupplierBllSupPayFromBalance = 19;

// An unset _ISCLIENT value counts as 0, so the IsClient column gets a number in either case.
int SupplierBllSupPayIsClientValue()
{
    const CString v = CUtil::GetMemoryValue(L"_ISCLIENT");
    return v.IsEmpty() ? 0 : vel::cust::ToInt(v);
}

void LogSql(LPCTSTR szOperation, const CString& sql)
{
    CString text;
    text.Format(L"%s_Error SQL:%s", szOperation, sql.GetString());
    CSuperLog::WriteLog(text, 1, true);
}

// Reads a field that may be text or a number. An absent or null field, or a row that is no object,
// gives the fallback; a number is written out by toStyledString, which ends in a line break, hence
// the Trim.
CString SupplierBllSupPayText(const Json::Value& row, const char* key, const wchar_t* missing)
{
    if (!row.isObject() || !row.isMember(key) || row[key].isNull()) return missing;
    return row[key].isString() ? CString(row[key].asString()) : CString(row[key].toStyledString()).Trim();
}

// The account row chosen by name, or the default one for an empty name.
bool SupplierBllSupPayFindAccount(const CString& name, int& id, CString& accName)
{
    // With no matching row the result is false and both outputs keep the caller's values.
    // PayDeposit passes one string as both name and accName; that works because name is read for
    // the query before accName is written.
    CString sql;
    if (name.IsEmpty())
        sql = L"SELECT AccID,AccName FROM T_Account WHERE IsDefault=1";
    else
        sql.Format(L"SELECT AccID,AccName FROM T_Account WHERE AccName='%s'", SqlEscape(name).GetString());
    CppSQLite3Query q = Db().ExecQuery(sql);
    if (q.eof()) return false;
    id = q.getIntField(0, 0);
    accName = q.getStringField(1, L"");
    return true;
}

} // namespace

// Writes the header of a payment or deposit and returns its row ID as text, the MainBillID for its
// lines. A zero amount or an insert that adds no row gives "0", which callers must test for before
// writing lines. Database exceptions pass through to the caller.
CString CSupplierBll::InsertReceiptsMain(LPCTSTR szRecCode, LPCTSTR szBillID, LPCTSTR szBillCode, int nBillType,
                                         LPCTSTR szCompanyCode, LPCTSTR szCompanyName, LPCTSTR szUserName,
                                         LPCTSTR szRemark, LPCTSTR szRecDate, double dBillAmount, double dRecAmount,
                                         double dOweAmount)
{
    if (dRecAmount == 0.0) return L"0";
    CDBAdapter& db = Db();
    const int userID = vel::supplier::UserID(szUserName);
    const CString now = NowText();
    using V = CppSQLite3Value;
    // A kept statement: a bill's save writes one with every payment.
    if (db.ExecBound(L"Insert into T_ReceiptsMain(RecCode,BillID,BillCOde,BillType,CompanyCode,CompanyName,BillAmount,"
                     L"RecAmount,OweAmount,Remark,UserID,UserName,RecDate,CreateDate,LastUpdateDate,IsClient,"
                     L"ClientBillCode,ClientNo,FileKey)values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);",
                     {szRecCode, vel::cust::ToInt(szBillID), szBillCode, nBillType, szCompanyCode, szCompanyName,
                      V::Fixed(dBillAmount, 2), V::Fixed(dRecAmount, 2), V::Fixed(dOweAmount, 2), szRemark, userID,
                      szUserName, szRecDate, now, now, SupplierBllSupPayIsClientValue(), szRecCode,
                      CUtil::GetMemoryValue(L"MACHNO"), vel::cust::NewId()}) <= 0)
        return L"0";
    CString id;
    // Must follow the insert directly: another insert on this connection would change the ID, and
    // the lines would hang on the wrong header.
    id.Format(L"%d", static_cast<int>(db.m_db.lastRowId()));
    return id;
}

// Writes one line under a header and returns its row ID, -1 when there is nothing to record or -2
// when no row was added. The sign of dBalanceAmount matters on lines under a deposit header:
// negative puts money in, positive takes it out.
int CSupplierBll::InsertReceipts(LPCTSTR szMainBillID, LPCTSTR szRecCode, LPCTSTR szBillID, LPCTSTR szBillCode,
                                 int nBillType, LPCTSTR szCompanyCode, LPCTSTR szCompanyName, int nAmountType,
                                 LPCTSTR szRecDate, LPCTSTR szRemark, int nAccountID, LPCTSTR szAccountName,
                                 int nProjectID, LPCTSTR szProjectName, double dBillAmount, double dRecAmount,
                                 double dOweAmount, double dBalanceAmount)
{
    // Both amounts must be zero to skip the line, because a deposit line has RecAmount 0 and
    // carries its money in BalanceAmount alone.
    if (dRecAmount == 0.0 && dBalanceAmount == 0.0) return -1;
    CDBAdapter& db = Db();
    const CString billCode = szBillCode ? szBillCode : L"";
    CString srcKey;
    if (!billCode.IsEmpty()) {
        try {
            // Ties the line to its source bill by FileKey. A deposit's bill code is looked up
            // among the purchase orders, other kinds among the purchases.
            srcKey = db.ScalarBound(nBillType == kDeposit ? L"select FileKey from T_PurOrderMain where BillCode=? limit 1"
                                                          : L"select FileKey from T_Purchase where BillCode=? limit 1",
                                    {billCode});
            srcKey.Trim();
        } catch (CppSQLite3Exception&) {
            // A failed lookup costs just the link: the line is still written, with an empty
            // SrcBillFileKey.
            srcKey.Empty();
        }
    }
    const CString now = NowText();
    using V = CppSQLite3Value;
    // A kept statement: a bill's save writes several lines.
    const int n = db.ExecBound(
        L"Insert into T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,AmountType,"
        L"BillAmount,RecAmount,OweAmount,BalanceAmount,RecDate,Remark,AccountID,AccountName,ProjectID,ProjectName,"
        L"CreateDate,LastUpdateDate,IsClient,ClientBillCode,ClientNo,SrcBillFileKey)values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
        L"?,?,?,?,?,?,?,?,?,?)",
        {vel::cust::ToInt(szMainBillID), szRecCode, vel::cust::ToInt(szBillID), billCode, nBillType, szCompanyCode,
         szCompanyName, nAmountType, V::Fixed(dBillAmount, 2), V::Fixed(dRecAmount, 2), V::Fixed(dOweAmount, 2),
         V::Fixed(dBalanceAmount, 2), szRecDate, szRemark, nAccountID, szAccountName, nProjectID, szProjectName, now, now,
         SupplierBllSupPayIsClientValue(), szRecCode, CUtil::GetMemoryValue(L"MACHNO"), srcKey});
    if (n <= 0) return -2;
    return static_cast<int>(db.m_db.lastRowId());
}

// Takes money out of an account and returns the number of rows changed; a negative amount puts
// money back. ID and name must both match. 0 can mean a zero amount or no such account, so callers
// have to look at the amount as well.
int CSupplierBll::DecAccountAmount(int nAccID, LPCTSTR szAccName, double dAmount)
{
    if (dAmount == 0.0) return 0;
    return Db().ExecBound(L"Update T_Account set CurAmount=IFNULL(CurAmount,0)-(?) where AccID=? And AccName=?;",
                          {CppSQLite3Value::Fixed(dAmount, 2), nAccID, szAccName});
}

// Finds the supplier's code by name and creates the supplier if there is none. The code is read
// again after the save instead of being taken from SaveSupplier's output, so an empty result means
// the supplier still can't be found.
CString CSupplierBll::GetOrAddSupplierCode(LPCTSTR szName)
{
    CString code = GetSupplierCodeByName(szName);
    if (!code.IsEmpty()) return code;
    CString msg;
    // The fields are matched by position, so a value added or dropped here shifts the ones after
    // it.
    SaveSupplier(code, msg, {szName, L"", L"", L"", L"", L"", L"", L"0", L"", L"100.0", L"0", L"", L""});
    return GetSupplierCodeByName(szName);
}

CString CSupplierBll::GetPurBillCodeByID(LPCTSTR szPurID)
{
    CppSQLite3Query q = Db().QueryBound(L"select BillCode from T_Purchase where PurID=?;", {vel::cust::ToInt(szPurID)});
    return q.eof() ? CString() : CString(q.getStringField(0, L""));
}

// Picks the account name to pay a supplier from: an account with the supplier's CurID, the default
// one first. If no account has that CurID, the result stays 现金; the switch to the default account
// happens when the matched account has an empty name.
CString CSupplierBll::GetCustAccount(LPCTSTR szName)
{
    CString result = L"现金";
    // Declared outside the try so that the handler can log the statement that was being run.
    CString sql;
    try {
        sql.Format(L"select CurID from T_Customer where CustName='%s' And CustType=2", SqlEscape(szName).GetString());
        const CString cur = Db().ExecForScalarStr(sql);
        sql.Format(L"select AccName from T_Account where CurID ='%s' order by IsDefault desc limit 1 ",
                   SqlEscape(cur).GetString());
        CppSQLite3Query q = Db().ExecQuery(sql);
        if (!q.eof()) result = q.getStringField(0, L"");
        q.finalize();
        if (result.IsEmpty()) {
            sql = L"SELECT AccName FROM T_Account WHERE IsDefault=1";
            result = Db().ExecForScalarStr(sql);
        }
    } catch (CppSQLite3Exception&) {
        LogSql(L"CSupplierBll::GetCustAccount", sql);
    }
    return result;
}

// Works from the supplier code, unlike GetCustAccount. A supplier without a CurID gets the default
// account, or the first one found if no default has a name. Database exceptions are not caught
// here.
CString CSupplierBll::GetSupplierAccount(LPCTSTR szCode)
{
    CString sql;
    sql.Format(L"select CurID from T_Customer where CustCode='%s';", SqlEscape(szCode).GetString());
    const CString cur = Db().ExecForScalarStr(sql);
    if (cur.IsEmpty()) {
        const CString name = Db().ExecForScalarStr(L"SELECT AccName FROM T_Account WHERE IsDefault=1");
        return name.IsEmpty() ? Db().ExecForScalarStr(L"SELECT AccName FROM T_Account limit 1;") : name;
    }
    sql.Format(L"SELECT AccName FROM T_Account WHERE CurID='%s' limit 1;", SqlEscape(cur).GetString());
    return Db().ExecForScalarStr(sql);
}

// Pays dAmount out of the supplier's deposits without changing a deposit row: each draw is a new
// line with a positive BalanceAmount under the deposit's own RecCode and header. With deposits of
// 100 and 50, a draw of 120 adds lines of 100 and 20 and leaves 0 and 30. Returns 0, or -1 when
// the deposits fall short or a statement fails.
int CSupplierBll::UpdateAccountByCustBalance(LPCTSTR szCode, int nBillID, LPCTSTR szBillCode, int nBillType,
                                             LPCTSTR szDate, double dAmount)
{
    CDBAdapter& db = Db();
    CString sql;
    try {
        // Oldest deposit first; what a deposit holds is minus the sum of its
        // lines.
        // A kept statement (?1 the deposit kind, ?2 the supplier): every
        // bill paid partly from the balance runs it. It reads the lines of
        // the supplier's deposits only (a deposit's header and lines carry
        // its supplier), not every payment line the supplier ever had.
        sql = L"select A.RecCode,A.CompanyName,A.MainBillID,MAX(CASE WHEN A.BillType=?1 THEN A.AccountID END),"
              L"MAX(CASE WHEN A.BillType=?1 THEN A.AccountName END),(-1)*sum(A.BalanceAmount) as BalAmt,"
              L"MIN(B.RecDate) from T_ReceiptsMain B cross join T_Receipts A on A.RecCode=B.RecCode where "
              L"B.BillType=?1 And B.CompanyCode=?2 And +A.CompanyCode=?2 group by A.RecCode order by MIN(B.RecDate),"
              L"A.RecCode";
        struct Use {
            CString rec, name, account;
            int mainID, accountID;
            double amount;
        };
        // The draws are collected first and written later, so T_Receipts is not changed while the
        // query still reads it, and nothing is written if the deposits turn out too small.
        std::vector<Use> uses;
        double left = dAmount;
        {
            CppSQLite3Query q = db.QueryBound(sql, {kDeposit, CString(szCode ? szCode : L"")});
            // Amounts are stored to two decimals, so a rest of up to half a cent is rounding noise
            // from the doubles and counts as zero.
            for (; !q.eof() && left > 0.005; q.nextRow()) {
                const double held = q.getFloatField(5, 0.0);
                // A used-up deposit is skipped; continue still runs nextRow, so the loop moves on.
                if (held <= 0.005) continue;
                const double take = held < left ? held : left;
                left -= take;
                uses.push_back({q.getStringField(0, L""), q.getStringField(1, L""), q.getStringField(4, L""),
                                q.getIntField(2, 0), q.getIntField(3, 0), take});
            }
        }
        // The supplier's balance goes down by the whole amount: the deposits
        // must hold all of it, or the two would no longer agree.
        if (left > 0.005) {
            CString text;
            text.Format(L"CSupplierBll::UpdateAccountByCustBalance: deposits of %s hold %.02lf too little",
                        SqlEscape(szCode).GetString(), left);
            CSuperLog::WriteLog(text, 1, true);
            return -1;
        }
        const int isClient = SupplierBllSupPayIsClientValue();
        const CString machNo = CUtil::GetMemoryValue(L"MACHNO");
        // RecAmount stays 0 because no account pays now: the money left the account when the
        // deposit was made.
        sql = L"Insert into T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,AmountType,"
              L"BillAmount,RecAmount,OweAmount,BalanceAmount,RecDate,Remark,AccountID,AccountName,ProjectID,ProjectName,"
              L"FreeAmount,IsClient,ClientBillCode,ClientNo)values(?,?,?,?,?,?,?,2,0,0,0,?,?,'',?,?,4,'付订金/欠款',0,?,?,?)";
        // BillID and BillCode name the payment that uses the money, while RecCode and MainBillID
        // name the deposit it comes from. DeleteAccountByCustBalance relies on this split.
        for (const Use& u : uses)
            db.ExecBound(sql, {u.mainID, u.rec, nBillID, szBillCode, nBillType, szCode, u.name,
                               CppSQLite3Value::Fixed(u.amount, 2), szDate, u.accountID, u.account, isClient, u.rec,
                               machNo});
        return 0;
    } catch (CppSQLite3Exception&) {
        LogSql(L"CSupplierBll::UpdateAccountByCustBalance", sql);
        return -1;
    }
}

// Gives a payment's draws back to the deposits by deleting their lines; what a deposit holds is
// summed from its lines, so it rises again by itself. The supplier's BalanceAmount is not touched
// here. Returns the number of lines deleted, or -1 on a database error.
int CSupplierBll::DeleteAccountByCustBalance(LPCTSTR szBillCode)
{
    CString sql;
    try {
        // The type is tested on the header, since a draw line has the payment's BillType. The test
        // for an empty BillCode protects deposits made without a bill, whose own lines have an
        // empty code.
        sql.Format(L"Delete from T_Receipts where BillCode = '%s' And BillCode<>'' And ID in(select a.ID from "
                   L"T_Receipts a inner join T_ReceiptsMain b On a.MainBillID = b.ID where a.BillCode='%s' And "
                   L"b.BillType = %d);",
                   SqlEscape(szBillCode).GetString(), SqlEscape(szBillCode).GetString(), kDeposit);
        return Db().ExecDML(sql);
    } catch (CppSQLite3Exception&) {
        LogSql(L"CSupplierBll::DeleteAccountByCustBalance", sql);
        return -1;
    }
}

// Records a payment to a supplier, in cash, from the balance or both. Returns 1 on success, also
// when both amounts are zero, and 0 with strError set on failure. It neither opens nor rolls back
// a transaction, so steps done before a failure stay written unless the caller undoes them.
int CSupplierBll::SavePurPayment(LPCTSTR szName, LPCTSTR szBillID, LPCTSTR szRecCode, LPCTSTR szRemark,
                                 CString& strError, LPCTSTR szUserName, LPCTSTR szDate, const Json::Value& rowsIn,
                                 double dAmount, double dBalance)
{
    if (dAmount == 0.0 && dBalance == 0.0) return 1;
    CDBAdapter& db = Db();
    const CString name = szName ? szName : L"";
    try {
        const CString code = GetOrAddSupplierCode(name);
        int accID = 0;
        CString accName;
        // The result needs no test: without an account accID stays 0, the row built below is then
        // skipped, and the payment ends as failed.
        SupplierBllSupPayFindAccount(GetCustAccount(name), accID, accName);

        Json::Value rows = rowsIn.isArray() ? rowsIn : Json::Value(Json::arrayValue);
        CString headBillCode;
        double headBillAmount = 0, headOwe = 0;
        // Without rows from the caller, one is built from the purchase bill, so that the loop
        // below handles both cases.
        if (rows.empty()) {
            CString sql;
            sql.Format(L"Select BillCode,DiscountAmount,OweAmount from T_Purchase where PurID=%d",
                       vel::cust::ToInt(szBillID));
            CppSQLite3Query q = db.ExecQuery(sql);
            if (!q.eof()) {
                headBillCode = q.getStringField(0, L"");
                headBillAmount = q.getFloatField(1, 0.0);
                headOwe = q.getFloatField(2, 0.0);
            }
            q.finalize();
            Json::Value row(Json::objectValue);
            auto put = [&row](const char* key, const CString& v) { row[key] = v.ToUtf8(); };
            put("BillID", szBillID ? szBillID : L"");
            put("BillCode", headBillCode);
            put("DisAmount", CUtil::GetFormatString(headBillAmount, 2));
            put("OweAmount", CUtil::GetFormatString(headOwe, 2));
            // dAmount is the whole payment and includes dBalance. For 100 with 30 from the
            // balance, the account pays 70.00.
            put("GetAmount", CUtil::GetFormatString(dAmount - dBalance, 2));
            put("Remark", szRemark ? szRemark : L"");
            CString id;
            id.Format(L"%d", accID);
            put("AccountID", id);
            put("AccountName", accName);
            rows.append(row);
        }

        CString user = szUserName ? szUserName : L"";
        if (user.IsEmpty()) {
            int userID = 0;
            CUtil::GetCurrentUser(&db.m_db, userID, user);
        }
        CString date = szDate ? szDate : L"";
        if (date.IsEmpty()) date = TodayText();
        CString remark = szRemark ? szRemark : L"";
        if (remark.IsEmpty()) remark.Format(L"%s付款%.02lf", date.GetString(), dAmount);
        CString recCode = szRecCode ? szRecCode : L"";
        // Remembers whether the number was drawn here; a number supplied by the caller must not
        // move the counter.
        const bool drawn = recCode.IsEmpty();
        if (drawn) recCode = db.GetNewBillCode(kPaymentCodeKind, date, 0);

        const CString headID = InsertReceiptsMain(recCode, szBillID, headBillCode, kSupplierBllSupPayLaterPayment, code, name, user,
                                                  remark, date, headBillAmount, dAmount, headOwe - dAmount);
        // Finds out whether the rows pay more than one bill, ignoring rows without a code: A, A is
        // one bill, A, B is several. This decides whether bills are updated row by row or once
        // after the loop.
        CString firstCode;
        bool several = false;
        for (const Json::Value& r : rows) {
            const CString c = SupplierBllSupPayText(r, "BillCode", L"");
            if (c.IsEmpty()) continue;
            if (firstCode.IsEmpty())
                firstCode = c;
            else if (c != firstCode)
                several = true;
        }

        // Stays -1 until a row has been paid, so a missing header or rows without an account end
        // as a failure.
        int result = -1;
        CString lastBillID, lastBillCode;
        double lastDis = 0, lastOwe = 0;
        if (headID != L"0") {
            for (const Json::Value& r : rows) {
                CString billID = SupplierBllSupPayText(r, "BillID", L"0"), billCode = SupplierBllSupPayText(r, "BillCode", L"");
                const CString srcKey = SupplierBllSupPayText(r, "SrcBillFileKey", L"");
                // A source key takes precedence over the row's own ID and code: the bill is looked
                // up again by its FileKey.
                if (!srcKey.IsEmpty()) {
                    billID = CVelDataCommon::GetFieldByFileKey(srcKey, L"T_Purchase", L"PurID");
                    billCode = GetPurBillCodeByID(billID);
                }
                // Set before the account test, so a skipped row counts too. The single-bill update
                // and the balance line after the loop use these values.
                lastBillID = billID;
                lastBillCode = billCode;
                lastDis = std::wcstod(SupplierBllSupPayText(r, "DisAmount", L"0"), nullptr);
                lastOwe = std::wcstod(SupplierBllSupPayText(r, "OweAmount", L"0"), nullptr);
                const int rowAcc = vel::cust::ToInt(SupplierBllSupPayText(r, "AccountID", L"0"));
                if (rowAcc == 0) continue;
                const CString rowAccName = SupplierBllSupPayText(r, "AccountName", L"");
                const double get = std::wcstod(SupplierBllSupPayText(r, "GetAmount", L"0"), nullptr);
                CString rowRemark = SupplierBllSupPayText(r, "Remark", L"");
                if (rowRemark.IsEmpty())
                    rowRemark.Format(L"%s[%s]账户付款%.02lf", date.GetString(), rowAccName.GetString(), dAmount);
                InsertReceipts(headID, recCode, billID, billCode, kSupplierBllSupPayLaterPayment, code, name, 2, date, rowRemark, rowAcc,
                               rowAccName, 2, L"进货支出", lastDis, get, lastOwe, dBalance);
                // When the balance covers the whole payment, get is 0 and so is the result; that
                // is not -1, so the payment goes on.
                result = DecAccountAmount(rowAcc, rowAccName, get);
                // Money paid from no account would leave the bill paid and be
                // given to the account again when the payment is deleted.
                if (get != 0.0 && result <= 0) {
                    result = -1;
                    break;
                }
                if (several) {
                    CString sql;
                    // With several bills, each is reduced by what its own row pays.
                    sql.Format(L"Update T_Purchase set PayBillGetAmount=PayBillGetAmount+(%.02lf),OweAmount=OweAmount-"
                               L"(%.02lf) where PurID=%d ",
                               get, get, vel::cust::ToInt(billID));
                    result = db.ExecDML(sql);
                }
            }
        }
        // A single bill is settled once with the full dAmount, including the balance part: for 100
        // with 30 from the balance, OweAmount falls by 100 though the account paid 70.
        if (result != -1 && !several) {
            CString sql;
            sql.Format(L"Update T_Purchase set PayBillGetAmount=PayBillGetAmount+(%.02lf),OweAmount=OweAmount-(%.02lf) "
                       L"where PurID=%d ",
                       dAmount, dAmount, vel::cust::ToInt(lastBillID));
            result = db.ExecDML(sql);
        }
        if (dBalance != 0.0 && result != -1) {
            CString balRemark;
            balRemark.Format(L"扣余额%.02lf", dBalance);
            // This line belongs to the payment's header, which is no deposit, so the deposit sum
            // leaves it out. The deposits themselves are reduced by the next call.
            InsertReceipts(headID, recCode, lastBillID, lastBillCode, kSupplierBllSupPayFromBalance, code, name, 2, date, balRemark, 0,
                           L"", 3, L"收订金/欠款", lastDis, dBalance, lastOwe, dBalance);
            // The payment's header ID and code go in as the bill, so that its draws can later be
            // found by the payment code.
            result = UpdateAccountByCustBalance(code, vel::cust::ToInt(headID), recCode, kSupplierBllSupPayLaterPayment, date, dBalance);
        }
        // Once the header exists the number is in use, so the counter moves on even if a later
        // step failed.
        if (drawn && headID != L"0") db.IncBillCodeNo(kPaymentCodeKind, date, 0);
        if (result != -1) {
            CString sql;
            // What the shop owes falls by the whole payment, the prepaid balance by the part used:
            // 100 and 30 in the example above. If no supplier row matches, the payment counts as
            // failed.
            sql.Format(L" Update t_customer set CurAmount=CurAmount-(%.02lf),BalanceAmount=BalanceAmount-(%.02lf) where "
                       L"CustCode='%s' And CustType=2;",
                       dAmount, dBalance, SqlEscape(code).GetString());
            if (db.ExecDML(sql) > 0) {
                CString log;
                log.Format(L"进货单据号：%s，供应商：%s，付款单号:%s，金额%.02lf", lastBillCode.GetString(), name.GetString(),
                           recCode.GetString(), dAmount);
                db.WriteOperateLog(L"供应商", L"进货列表", L"付款", log);
                if (!vel::cust::IsClientUpdate()) {
                    // The codes are captured by value, so the calls do not depend on this method's
                    // locals when they run later.
                    AfterCommit([recCode, code] {
                        CVelDataCommon::MakeRecBillFile(recCode, 1, L"");
                        CVelDataCommon::MakeMobRecFile(recCode, 0);
                        CVelDataCommon::MakeMobCustFile(code, 0);
                    });
                }
                return 1;
            }
        }
        strError = L"付款失败";
        return 0;
    } catch (CppSQLite3Exception&) {
        strError = L"供应商付款失败！";
        return 0;
    }
}

// Spreads a payment over the supplier's IsSystem bills, highest PurID first, and hands back in
// dAmount what is left over. Paying 100 against 60 and 70 settles the first, takes 40 off the
// second and leaves 0. No account is changed and no payment record is written here.
int CSupplierBll::PayInitOwe(LPCTSTR szName, double& dAmount)
{
    CDBAdapter& db = Db();
    CString sql;
    sql.Format(L"Select PurID,OweAmount from T_Purchase where CompanyName='%s' And IsSystem=1 And OweAmount<>0 Order by "
               L"PurID DESC;",
               SqlEscape(szName).GetString());
    // Read in full before the updates, which change the same table and the OweAmount the query
    // filters on.
    std::vector<std::pair<int, double>> bills;
    {
        CppSQLite3Query q = db.ExecQuery(sql);
        for (; !q.eof(); q.nextRow()) bills.emplace_back(q.getIntField(0, 0), q.getFloatField(1, 0.0));
    }
    double left = dAmount;
    for (const auto& [purID, owe] : bills) {
        if (left == 0.0) break;
        double part = left;
        // A negative OweAmount is taken whole as well and raises the rest: with 100 left and a
        // bill at -20, 120 goes on to the next bill.
        if (owe < left) part = owe;
        left -= part;
        sql.Format(L"Update T_Purchase set OweAmount=OweAmount-(%.02lf),PayBillGetAmount=PayBillGetAmount+%.20lf where "
                   L"PurID=%d",
                   part, part, purID);
        if (db.ExecDML(sql) >= 0) {
            // The supplier's total moves by the same part as the bill, which keeps the two in
            // step.
            sql.Format(L" Update t_customer set CurAmount=CurAmount-(%.02lf) where CustName='%s' And CustType=2;", part,
                       SqlEscape(szName).GetString());
            db.ExecDML(sql);
        }
    }
    dAmount = left;
    return 0;
}

// Pays money in advance: the account goes down and the supplier's balance up. For 500, the header
// and line store -500, the account loses 500 and BalanceAmount gains 500. Returns 1, or -1 on
// failure, which includes a zero amount. Unlike SavePurPayment it does not create an unknown
// supplier, and database exceptions are not caught.
int CSupplierBll::PayDeposit(LPCTSTR szName, LPCTSTR szRecCode, LPCTSTR szBillID, LPCTSTR szBillCode,
                             LPCTSTR szAccName, LPCTSTR szRemark, LPCTSTR szDate, LPCTSTR szUserName, int bWritePacket,
                             double dAmount)
{
    CDBAdapter& db = Db();
    int accID = 0;
    CString accName = szAccName ? szAccName : L"";
    const CString name = szName ? szName : L"";
    // A deposit paid from no account would raise the balance with money that
    // never left the shop.
    if (dAmount != 0.0 && !SupplierBllSupPayFindAccount(accName, accID, accName)) {
        CSuperLog::WriteLog(L"CSupplierBll::PayDeposit: 没有账户 " + accName, 1, true);
        return -1;
    }
    const CString code = GetSupplierCodeByName(name);
    CString date = szDate ? szDate : L"";
    if (date.IsEmpty()) date = TodayText();
    CString remark = szRemark ? szRemark : L"";
    if (remark.IsEmpty()) remark.Format(L"%s 增加余额%.02lf", date.GetString(), dAmount);
    CString recCode = szRecCode ? szRecCode : L"";
    if (recCode.IsEmpty()) recCode = db.GetNewBillCode(kPaymentCodeKind, date, 0);
    CString user = szUserName ? szUserName : L"";
    if (user.IsEmpty()) {
        int userID = 0;
        CUtil::GetCurrentUser(&db.m_db, userID, user);
    }
    // The amount is stored negative, the same sign as the line's BalanceAmount, from which
    // UpdateAccountByCustBalance works out what the deposit holds.
    const CString headID =
        InsertReceiptsMain(recCode, szBillID, szBillCode, kDeposit, code, name, user, remark, date, 0, -dAmount, 0);
    bool ok = dAmount != 0.0 && headID != L"0";
    if (ok) {
        // Failures come back as -1 or -2, so a row ID above 0 is the sign of success. Each later
        // step runs just if the one before it worked.
        ok = InsertReceipts(headID, recCode, szBillID, szBillCode, kDeposit, code, name, 2, date, remark, accID, accName,
                            4, L"付订金/欠款", 0, 0, 0, -dAmount) > 0;
        // Here 0 can only mean that no account matched, since a zero amount was ruled out above.
        if (ok) ok = DecAccountAmount(accID, accName, dAmount) > 0;
    }
    if (ok) {
        CString sql;
        sql.Format(L" Update t_customer set BalanceAmount=BalanceAmount+(%.02lf) where CustCode='%s' And CustType=2;",
                   dAmount, SqlEscape(code).GetString());
        ok = db.ExecDML(sql) >= 0;
    }
    if (!ok) {
        CSuperLog::WriteLog(remark + L"失败", 1, true);
        return -1;
    }
    db.IncBillCodeNo(kPaymentCodeKind, date, 0);
    CString log;
    log.Format(L"付定金：单据号：%s，供应商：%s，备注：%s", szBillCode ? szBillCode : L"", name.GetString(),
               remark.GetString());
    db.WriteOperateLog(L"供应商", L"供应商列表", L"付定金", log);
    // The file is made on request, and not while a client update is being applied.
    if (bWritePacket && !vel::cust::IsClientUpdate())
        AfterCommit([recCode] { CVelDataCommon::MakeRecBillFile(recCode, 1, L""); });
    return 1;
}

// A deposit tied to no purchase order: bill ID 0 and an empty bill code, so its line gets no
// source key.
bool CSupplierBll::PaySupplierDeposit(LPCTSTR szName, LPCTSTR szRecCode, LPCTSTR szAccName, LPCTSTR szRemark,
                                      LPCTSTR szDate, LPCTSTR szUserName, double dAmount)
{
    return PayDeposit(szName, szRecCode, L"0", L"", szAccName, szRemark, szDate, szUserName, 1, dAmount) >= 0;
}
