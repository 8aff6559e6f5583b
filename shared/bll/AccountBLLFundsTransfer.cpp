// Transfers between accounts, income and expense items and currencies of
// the funds module.
#include "AccountBLL.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "MainBLLSupport.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelDataCommon.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace {

// Books transfers between accounts as pairs of records and maintains the income and expense items
// and the currencies. SaveTransfer hands a copy to SaveTransferStep, which for an edit first lets
// RemoveTransfer take the old pair back, then calls WriteTransferSide for the out side and the in
// side. The out record's BillCode holds the in record's code, which the in line also carries as
// ClientBillCode; removal and GetAccExchangeBill both follow this link. Items are found by name,
// for the transfers here as for the money-record list. UpdateCurrency changes its tables within a
// savepoint and refreshes the shared memory value after the release.
CDBAdapter& XferDb() { return *CDBAdapter::GetInstance(); }

CString XferText(LPCTSTR sz) { return sz ? sz : L""; }

// Text that does not start with a number gives 0, which SaveProject takes as no id; "12a" gives
// 12.
int XferInt(const CString& s) { return static_cast<int>(std::wcstol(s.GetString(), nullptr, 10)); }

// GetAccExchangeBill has the 13 written into its SQL, so a change here must be made there too.
const int kTransferIn = 13;
const int kTransferOut = 14;
const int kTransferCodeKind = 8; // "SDTZ", shared with the adjustments

// Money is booked in whole cents: a converted amount with more decimals
// would put fractions of a cent on the account that no one can pay out.
double Cents(double d) { return static_cast<double>(std::llround(d * 100)) / 100.0; }

// One side of a transfer: its header, its line and the move of its account.
void WriteTransferSide(CDBAdapter& db, int nType, const CString& code, double amount, const AccExchangeInfo& info,
                       int nAccID, const CString& strAccName, int nProjectID, const CString& now)
{
    const CString login = CUtil::GetMemoryValue(L"_CURLOGIN");
    // Without a stored login the record is booked under user 1.
    const int user = login.IsEmpty() ? 1 : XferInt(login);
    const int client = XferInt(CUtil::GetMemoryValue(L"_ISCLIENT"));
    const CString machine = CUtil::GetMemoryValue(L"MACHNO");
    // The same two-decimal value goes into the header, the line and the account balance, so the
    // three cannot differ by rounding.
    const CppSQLite3Value money = CppSQLite3Value::Fixed(amount, 2);
    db.ExecBound(L"INSERT INTO T_ReceiptsMain(BillType,BillID,RecCode,RecAmount,RecDate,Remark,UserID,IsClient,ClientNo,"
                 L"ClientBillCode,CreateDate,LastUpdateDate,FileKey) VALUES(?,0,?,?,?,?,?,?,?,?,?,?,?)",
                 {nType, code, money, info.RecDate, info.Remark, user, client, machine, code, now, now,
                  CUtil::GetMiliSecondTime()});
    // The row id must be read before the next INSERT replaces it; the line stores it as
    // MainBillID.
    const long long head = db.m_db.lastRowId();
    db.ExecBound(L"INSERT INTO T_Receipts(BillType,BillID,MainBillID,RecCode,RecAmount,RecDate,Remark,AccountID,"
                 L"AccountName,ProjectID,IsClient,ClientNo,ClientBillCode,CreateDate,LastUpdateDate) "
                 L"VALUES(?,0,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                 {nType, head, code, money, info.RecDate, info.Remark, nAccID, strAccName, nProjectID, client, machine,
                  code, now, now});
    // Both sides store a positive amount, and only the type decides whether the balance rises or
    // falls. IFNULL is needed because NULL plus an amount stays NULL; an account without a balance
    // that sends 100 ends at -100.
    db.ExecBound(nType == kTransferIn ? L"UPDATE T_Account SET CurAmount=IFNULL(CurAmount,0)+? WHERE AccID=?"
                                      : L"UPDATE T_Account SET CurAmount=IFNULL(CurAmount,0)-? WHERE AccID=?",
                 {money, nAccID});
}

// Takes both records of a transfer back (amounts and rows); the in record's
// code, or empty (and nothing changed) when it cannot be found.
CString RemoveTransfer(CDBAdapter& db, const CString& code)
{
    CString linked;
    {
        // Only an out record is accepted, so the code of an in record leaves linked empty and
        // nothing is changed. The block ends the query before the deletes below touch the same
        // table.
        CppSQLite3Query q = db.QueryBound(L"SELECT BillCode FROM T_Receipts WHERE RecCode=? AND BillType=?",
                                          {code, kTransferOut});
        if (!q.eof()) linked = q.getStringField(0, L"");
    }
    if (linked.IsEmpty()) return CString();
    // If out record A has BillCode B, the in record is the type 13 line whose ClientBillCode is B.
    // It is looked up before anything is deleted, so a broken pair is left as it was.
    const CString inCode = db.ScalarBound(L"SELECT RecCode FROM T_Receipts WHERE ClientBillCode=? AND BillType=?",
                                          {linked, kTransferIn});
    if (inCode.IsEmpty()) {
        CSuperLog::WriteLog(L"DelAccExchangeBill ERROR SELECT RecCode FROM T_Receipts WHERE ClientBillCode='" + linked +
                                L"'",
                            1, true);
        return CString();
    }
    // Every line of both records goes back to the account it moved.
    CAccountBLL bll;
    bll.DeleteRecPayRecord(code);
    bll.DeleteRecPayRecord(inCode);
    return inCode;
}

CString AccountName(CDBAdapter& db, int id)
{
    // The default L"\x1" marks a missing account, which keeps it apart from an account with an
    // empty name.
    return db.ScalarBound(L"SELECT AccName FROM T_Account WHERE AccID=?", {id}, L"\x1");
}

} // namespace

BOOL CAccountBLL::SaveTransfer(AccExchangeInfo& info)
{
    // Both halves, and for an edit the old pair taken back, go together; the
    // caller's info gets its new code only when they went in.
    AccExchangeInfo work = info;
    if (!vel::db::RunWhole([&] { return SaveTransferStep(work) != FALSE; })) return FALSE;
    info = work;
    return TRUE;
}

BOOL CAccountBLL::SaveTransferStep(AccExchangeInfo& info)
{
    CDBAdapter& db = XferDb();
    const CString outName = AccountName(db, info.OutAccID), inName = AccountName(db, info.InAccID);
    if (outName == L"\x1" || inName == L"\x1" || info.OutAccID == info.InAccID) return FALSE;
    // An in amount the user typed is booked as typed, not recomputed from a
    // rate that was itself derived from it.
    const double inRaw = info.InAmount > 0 ? info.InAmount : info.ExRate * info.Amount;
    // At this limit the amount is 1e15 cents, still below 2^53 (about 9e15), so a double holds
    // each cent exactly and llround stays in range.
    const double kMost = 1e13; // beyond any account, and within a whole number of cents
    // The finite test has to come first: NaN is not greater than kMost and would slip through the
    // comparison into llround, which has no defined result for it.
    if (!std::isfinite(info.Amount) || !std::isfinite(inRaw) || info.Amount > kMost || inRaw > kMost) return FALSE;
    // An amount of 33.33 at a rate of 7.1 gives 236.643 and is booked as 236.64.
    const double outAmount = Cents(info.Amount), inAmount = Cents(inRaw);
    // Tested after rounding, so 0.004 is refused as 0.00; a negative Amount is refused here as
    // well.
    if (outAmount < 0.01 || inAmount < 0.01) return FALSE;
    const bool edited = !info.RecCode.IsEmpty();
    CString inCode;
    if (edited) {
        // An edit is a removal and a fresh booking under the same two codes. The old accounts get
        // their money back before the new ones are moved, so accounts and amounts may all change
        // in one edit.
        inCode = RemoveTransfer(db, info.RecCode);
        if (inCode.IsEmpty()) return FALSE;
    }
    const CString now = CUtil::GetCurDateTimeString();
    // Codes are drawn for a new transfer only; in an edit info.RecCode and inCode already hold
    // those of the old pair.
    if (!edited) info.RecCode = db.TakeNewBillCode(kTransferCodeKind, info.RecDate, 0);
    // If no item has this name the id is 0, and the transfer is booked without an item instead of
    // being refused.
    const int outItem = std::max(0, GetProjectIDByName(L"账户转出"));
    WriteTransferSide(db, kTransferOut, info.RecCode, outAmount, info, info.OutAccID, outName, outItem, now);
    if (!edited) inCode = db.TakeNewBillCode(kTransferCodeKind, info.RecDate, 0);
    const int inItem = std::max(0, GetProjectIDByName(L"账户转入"));
    WriteTransferSide(db, kTransferIn, inCode, inAmount, info, info.InAccID, inName, inItem, now);
    // The out record names its in record.
    db.ExecBound(L"UPDATE T_ReceiptsMain SET BillCode=? WHERE RecCode=?", {inCode, info.RecCode});
    // RemoveTransfer and GetAccExchangeBill read the link from this table, so without it the
    // transfer could be neither edited nor deleted.
    db.ExecBound(L"UPDATE T_Receipts SET BillCode=? WHERE RecCode=?", {inCode, info.RecCode});
    CVelDataCommon::MakeRecBillFile(info.RecCode, 1, CString());
    CVelDataCommon::MakeRecBillFile(inCode, 1, CString());
    return TRUE;
}

CppSQLite3Query CAccountBLL::GetAccExchangeBill(LPCTSTR szRecCode)
{
    // A is the out line and B the in line, so RecAmount is what left one account and RecAmount2
    // what reached the other. If no in line matches, the row still comes back with RecAmount2 and
    // InAccID NULL.
    return XferDb().QueryBound(L"SELECT A.RecCode AS RecCode,A.RecAmount AS RecAmount,B.RecAmount AS RecAmount2,"
                           L"A.Remark AS Remark,A.AccountID AS OutAccID,B.AccountID AS InAccID,A.RecDate AS RecDate "
                           L"FROM T_Receipts A LEFT JOIN T_Receipts B ON B.ClientBillCode=A.BillCode AND B.BillType=13 "
                           L"WHERE A.RecCode=?",
                           {XferText(szRecCode)});
}

BOOL CAccountBLL::DelAccExchangeBill(LPCTSTR szRecCode)
{
    const CString code = XferText(szRecCode);
    // An empty code means there is nothing to delete and counts as success, unlike a code whose
    // pair cannot be found.
    if (code.IsEmpty()) return TRUE;
    return vel::db::RunWhole([&] {
        const CString inCode = RemoveTransfer(XferDb(), code);
        if (inCode.IsEmpty()) return false;
        CVelDataCommon::MakeDelRecFile(code, CString());
        CVelDataCommon::MakeDelRecFile(inCode, CString());
        return true;
    });
}

// ---- income and expense items ----

CppSQLite3Query CAccountBLL::GetProjectList() { return XferDb().ExecQuery(L"SELECT * FROM T_Project WHERE ProjectType=3"); }

int CAccountBLL::GetProjectIDByName(LPCTSTR szName)
{
    const CString name = XferText(szName);
    // Callers tell three results apart: -1 for no name given, 0 for a name that no item has, and
    // otherwise the lowest ID with that name. GetRecPayList drops the item filter on -1 but
    // returns no lines on 0.
    if (name.IsEmpty()) return -1;
    return XferInt(XferDb().ScalarBound(L"SELECT ID FROM T_Project WHERE ProjectName=? ORDER BY ID LIMIT 1", {name}, L"0"));
}

BOOL CAccountBLL::IsProjectNameExist(LPCTSTR szID, LPCTSTR szName)
{
    const CString name = XferText(szName), id = XferText(szID);
    if (name.IsEmpty()) return FALSE;
    // For a new item any equal name is a clash; with an id the item itself is left out, so saving
    // it under its unchanged name is allowed.
    if (id.IsEmpty()) return XferDb().ScalarBound(L"SELECT COUNT(*) FROM T_Project WHERE ProjectName=?", {name}) != L"0";
    return XferDb().ScalarBound(L"SELECT COUNT(*) FROM T_Project WHERE ProjectName=? AND ID<>?", {name, XferInt(id)}) != L"0";
}

BOOL CAccountBLL::IsProjectUsed(LPCTSTR szID)
{
    const CString id = XferText(szID);
    if (id.IsEmpty()) return FALSE;
    return XferDb().ScalarBound(L"SELECT COUNT(*) FROM T_Receipts WHERE ProjectID=?", {XferInt(id)}) != L"0";
}

BOOL CAccountBLL::SaveProject(LPCTSTR szName, LPCTSTR szAccountType, CString& strID)
{
    const CString name = XferText(szName), direction = XferText(szAccountType);
    // The direction is required even for an update, which does not store it.
    if (name.IsEmpty() || direction.IsEmpty()) return FALSE;
    CDBAdapter& db = XferDb();
    const CString now = CUtil::GetCurDateTimeString();
    if (!strID.IsEmpty() && db.ScalarBound(L"SELECT COUNT(*) FROM T_Project WHERE ID=?", {XferInt(strID)}) != L"0") {
        // An item keeps its direction: records already booked on it stay on their side.
        db.ExecBound(L"UPDATE T_Project SET ProjectName=?,SearchCode=?,LastUpdateDate=? WHERE ID=?",
                     {name, CUtil::GetFirstLetter(name), now, XferInt(strID)});
        return TRUE;
    }
    // With a highest ID of 40 the new item gets 41. A positive id that has no row is kept and
    // inserted as given, unlike in SaveAccountStep, which draws a new number.
    if (strID.IsEmpty() || XferInt(strID) <= 0)
        strID.Format(L"%d", XferInt(db.ScalarBound(L"SELECT IFNULL(MAX(ID),0) FROM T_Project", {})) + 1);
    // Type 3 is what GetProjectList selects; an item stored with another type would not be listed.
    db.ExecBound(L"INSERT INTO T_Project(ID,ProjectName,ProjectType,SearchCode,AccountType,IsSystem,CreateDate,"
                 L"LastUpdateDate) VALUES(?,?,3,?,?,1,?,?)",
                 {XferInt(strID), name, CUtil::GetFirstLetter(name), direction, now, now});
    return TRUE;
}

// ---- currencies ----

CppSQLite3Query CAccountBLL::GetCurrencyList(LPCTSTR szCondition)
{
    // The condition is appended as SQL text, so it has to continue the WHERE clause, for example
    // with AND or ORDER BY. Null or empty lists all currencies.
    const CString sql = CString(L"SELECT * FROM T_Currency WHERE 1=1 ") + XferText(szCondition);
    try {
        return XferDb().ExecQuery(sql);
    } catch (CppSQLite3Exception&) {
        CSuperLog::WriteLog(L"GetCurrencyList 错误+" + sql, 1, true);
        return CppSQLite3Query();
    }
}

BOOL CAccountBLL::UpdateCurrency(CString& strMsg, const std::vector<CString>& fields)
{
    // The order is fixed: id, name, code, rate, base flag ("1" for yes) and decimal places. A
    // shorter list fails without a message.
    if (fields.size() < 6) return FALSE;
    const CString& id = fields[0];
    const CString& name = fields[1];
    const CString& code = fields[2];
    const bool base = fields[4] == L"1";
    const int places = XferInt(fields[5]);
    if (id.IsEmpty()) {
        strMsg = L"请选择一个币别修改。";
        return FALSE;
    }
    CDBAdapter& db = XferDb();
    if (db.ScalarBound(L"SELECT COUNT(1) FROM T_Currency WHERE CurName=? AND CurID<>?", {name, id}, L"0") != L"0") {
        strMsg = L"币别名称已经存在，请修改名称！";
        return FALSE;
    }
    // The base currency has the rate 1 by definition, so a rate passed along with the base flag is
    // ignored.
    double rate = base ? 1.0 : std::wcstod(fields[3].GetString(), nullptr);
    // Holds what is being worked on, so the handler can name it in strMsg; set it anew before each
    // added statement.
    const wchar_t* step = L"";
    try {
        // Declared inside the try, so an exception destroys the savepoint unreleased before the
        // handler runs.
        vel::mainbll::Savepoint sp(L"UpdateCurrency");
        if (base) {
            // Rates are worth in the base currency: a new base re-expresses
            // every other rate in it, so no account's value jumps.
            const double oldRate = std::wcstod(
                db.ScalarBound(L"SELECT IFNULL(ExRate,0) FROM T_Currency WHERE CurID=?", {id}, L"0").GetString(),
                nullptr);
            const bool wasBase = db.ScalarBound(L"SELECT IsBase FROM T_Currency WHERE CurID=?", {id}) == L"1";
            step = L"Update T_Currency set IsBase = 0;";
            // If the new base stood at 7, a rate of 7.7 becomes 1.1 and the old base's 1 becomes
            // 0.142857. Saving the present base again must not rescale, and a rate of 0 cannot be
            // divided by. The old rate is read beforehand because the UPDATE below overwrites it
            // with 1.
            if (!wasBase && oldRate > 0)
                db.ExecBound(L"UPDATE T_Currency SET ExRate=ROUND(ExRate/?,6) WHERE CurID<>?", {oldRate, id});
            // All flags are cleared first, so the row updated next is the only base left.
            db.ExecDML(L"UPDATE T_Currency SET IsBase=0");
        }
        step = L"Update T_Currency set CurCode,CurName,SearchCode,IsBase,ExRate";
        db.ExecBound(L"UPDATE T_Currency SET CurCode=?,CurName=?,SearchCode=?,IsBase=?,ExRate=? WHERE CurID=?",
                     {code, name, CUtil::GetFirstLetter(name), base ? 1 : 0, CppSQLite3Value::Fixed(rate, 6), id});
        step = L"Update T_Currency set Decimal";
        // There is no WHERE on purpose of the single _CurrencyDot setting: the number of places
        // applies to all currencies alike.
        db.ExecBound(L"UPDATE T_Currency SET Decimal=?", {places});
        // The name is copied wherever a currency is shown by it.
        for (const wchar_t* table : {L"T_Account", L"T_Customer", L"T_BillExtend"}) {
            step = table;
            db.ExecBound(CString(L"UPDATE ") + table + L" SET CurName=? WHERE CurID=?", {name, id});
        }
        CString dot;
        dot.Format(L"%d", places);
        step = L"_CurrencyDot";
        // SaveSysSetting reports failure by its return value; throwing sends it down the same path
        // as a failed statement.
        if (!db.SaveSysSetting(L"_CurrencyDot", dot)) throw CppSQLite3Exception(CPPSQLITE_ERROR, L"_CurrencyDot");
        sp.Release();
        // Shared memory is not covered by the savepoint, so it is changed only after the release.
        // The value kept under _EXRATE is the number of decimal places; the mapping is created if
        // it cannot be updated.
        if (!CUtil::UpdateMemoryValue(L"_EXRATE", dot)) CUtil::CreateMemoryMapping(L"_EXRATE", dot);
    } catch (CppSQLite3Exception&) {
        strMsg = CString(L"执行语句失败") + step;
        return FALSE;
    }
    return TRUE;
}

BOOL CAccountBLL::UpdateCurrencyField(LPCTSTR szField, LPCTSTR szValue, LPCTSTR szCurID)
{
    // The column is named by the program; only these may change this way.
    const CString field = XferText(szField);
    // A column name cannot be bound as a parameter and goes into the SQL text, so this list must
    // stay closed. ExRate and IsBase are not in it, as changing the base takes the recalculation
    // in UpdateCurrency.
    if (field != L"IsDisable" && field != L"IsSystem" && field != L"CurCode" && field != L"CurName") return FALSE;
    try {
        XferDb().ExecBound(CString(L"UPDATE T_Currency SET ") + field + L"=? WHERE CurID=?", {XferText(szValue), XferText(szCurID)});
    } catch (CppSQLite3Exception&) {
        return FALSE;
    }
    return TRUE;
}
