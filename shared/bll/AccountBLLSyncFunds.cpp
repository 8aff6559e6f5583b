// Accounts and income and expense items as other machines send them: the
// id is the same on every machine, so a row is inserted once and updated
// afterwards.
#include "AccountBLL.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "Util.h"

#include <cmath>
#include <cwchar>

namespace {

int FundsID(LPCTSTR szID) { return static_cast<int>(std::wcstol(szID ? szID : L"", nullptr, 10)); }

// Changes of an amount up to a cent are no change, as on the account card.
bool AmountMoved(double dFrom, double dTo) { return std::fabs(dTo - dFrom) > 0.01 + 1e-9; }

const int kCurrentAdjustment = 7;
const int kOpeningAdjustment = 8;
const int kAdjustmentCodeKind = 8; // "SDTZ"

// Writes an adjustment record of the account (a type 7 or 8 money record
// with one line): the account's balance must stay the sum of its lines, here
// as on the machine where the amounts were typed.
void WriteAdjustment(CDBAdapter& db, int nAccID, const CString& strAccName, int nType, double dAmount,
                     const CString& strRemark, const CString& strNow)
{
    const CString today = strNow.Left(10);
    const CString code = db.TakeNewBillCode(kAdjustmentCodeKind, strNow, 0);
    const CString login = CUtil::GetMemoryValue(L"_CURLOGIN");
    const int userID = login.IsEmpty() ? 1 : static_cast<int>(std::wcstol(login.GetString(), nullptr, 10));
    const CString isClient = CUtil::GetMemoryValue(L"_ISCLIENT");
    const int client = isClient.IsEmpty() ? 0 : static_cast<int>(std::wcstol(isClient.GetString(), nullptr, 10));
    const CString machNo = CUtil::GetMemoryValue(L"MACHNO");
    const CString projectID = db.ScalarBound(L"SELECT ID FROM T_Project WHERE ProjectName=?", {CString(L"手动调整")}, L"0");
    const CppSQLite3Value amount = CppSQLite3Value::Fixed(dAmount, 2);
    db.ExecBound(L"INSERT INTO T_ReceiptsMain(BillType,BillID,RecCode,RecAmount,RecDate,Remark,UserID,CreateDate,"
                 L"LastUpdateDate,IsClient,ClientBillCode,ClientNo,FileKey) VALUES(?,0,?,?,?,?,?,?,?,?,?,?,?)",
                 {nType, code, amount, today, strRemark, userID, strNow, strNow, client, code, machNo,
                  CUtil::GetMiliSecondTime()});
    const long long headID = db.m_db.lastRowId();
    db.ExecBound(L"INSERT INTO T_Receipts(BillType,BillID,MainBillID,RecCode,RecAmount,RecDate,Remark,AccountID,"
                 L"AccountName,ProjectID,ProjectName,CreateDate,LastUpdateDate,IsClient,ClientBillCode,ClientNo) "
                 L"VALUES(?,0,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                 {nType, headID, code, amount, today, strRemark, nAccID, strAccName,
                  static_cast<int>(std::wcstol(projectID.GetString(), nullptr, 10)), CString(L"手动调整"), strNow,
                  strNow, client, code, machNo});
}

} // namespace

BOOL CAccountBLL::SaveAccount(LPCTSTR szAccID, LPCTSTR szName, LPCTSTR szBankNo, LPCTSTR szBankName,
                              LPCTSTR szCurName, int nIsDefault, int nIsPOS, double dInitAmount, double dCurAmount)
{
    const int id = FundsID(szAccID);
    if (id <= 0) return FALSE;
    AccountInfo info;
    info.AccName = szName ? szName : L"";
    info.AccBankNo = szBankNo ? szBankNo : L"";
    info.AccBankName = szBankName ? szBankName : L"";
    info.CurName = szCurName ? szCurName : L"";
    info.IsDefault = nIsDefault;
    info.IsPOS = nIsPOS;
    info.InitAmount = dInitAmount;
    info.CurAmount = dCurAmount;
    return SaveAccountRow(id, info, false);
}

BOOL CAccountBLL::SaveAccountRow(int id, const AccountInfo& info, bool bRecount)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const CString now = CUtil::GetCurDateTimeString();
    const CString& name = info.AccName;
    const double dInitAmount = info.InitAmount, dCurAmount = info.CurAmount;
    const CString user = CUtil::GetMemoryValue(L"_CURUSERNAME");
    const CString curID = db.ScalarBound(L"SELECT CurID FROM T_Currency WHERE CurName=?", {info.CurName});
    // One default account and one card-payment account in the shop.
    if (info.IsDefault) db.ExecBound(L"UPDATE T_Account SET IsDefault=0 WHERE AccID<>?", {id});
    if (info.IsPOS) db.ExecBound(L"UPDATE T_Account SET IsPOS=0 WHERE AccID<>?", {id});

    bool exists = false;
    CString oldName;
    double oldInit = 0, oldCur = 0;
    {
        CppSQLite3Query q = db.QueryBound(L"SELECT AccName,InitAmount,CurAmount FROM T_Account WHERE AccID=?", {id});
        if (!q.eof()) {
            exists = true;
            oldName = q.getStringField(0, L"");
            oldInit = q.getFloatField(1, 0.0);
            oldCur = q.getFloatField(2, 0.0);
        }
    }
    // What the user changed is measured from what the card showed; money
    // booked elsewhere since then stays where it is.
    const bool loaded = exists && info.HasLoaded;
    const double baseInit = loaded ? info.LoadedInit : oldInit, baseCur = loaded ? info.LoadedCur : oldCur;
    const bool initMoved = exists && AmountMoved(baseInit, dInitAmount);
    const double initDelta = exists ? dInitAmount - baseInit : dInitAmount;
    const double storedInit = exists ? oldInit + initDelta : dInitAmount;
    CString remark;
    bool adjusted = false;
    if (!exists) {
        if (db.ExecBound(L"INSERT INTO T_Account(AccID,AccName,AccBankNo,AccBankName,CurID,CurName,AccGuid,IsDefault,"
                         L"IsPOS,InitAmount,CurAmount,CreateDate,UpdateDate) VALUES(?,?,?,?,?,?,?,?,?,?,0,?,?)",
                         {id, name, info.AccBankNo, info.AccBankName, curID, info.CurName,
                          // The card makes the key once; an applied account has the sender's.
                          bRecount ? CUtil::GetMiliSecondTime() : CString(),
                          info.IsDefault, info.IsPOS, dInitAmount, now, now}) <= 0)
            return FALSE;
        db.ExecBound(L"INSERT INTO T_AccInit(AccID,InitAmount,ChangeDate,Remark,CreateDate,UpdateDate) VALUES(?,?,?,"
                     L"'初始化期初金额',?,?)",
                     {id, dInitAmount, now, now, now});
        // The opening record is there even for an opening amount of 0.
        remark.Format(L"期初金额录入[%0.2lf] 操作：%s", dInitAmount, user.GetString());
        WriteAdjustment(db, id, name, kOpeningAdjustment, dInitAmount, remark, now);
        adjusted = true;
    } else if (initMoved) {
        remark.Format(L"期初金额从[%0.2lf]调整为[%0.2lf] 操作：%s", oldInit, storedInit, user.GetString());
        WriteAdjustment(db, id, name, kOpeningAdjustment, initDelta, remark, now);
        adjusted = true;
    }
    // The balance already moved with the change of the opening amount; what
    // the typed current amount differs by beyond that is its own change.
    const bool bookedInit = !exists || initMoved;
    double cur = (exists ? oldCur : 0.0) + (bookedInit ? initDelta : 0.0);
    const double shown = (exists ? baseCur : 0.0) + (bookedInit ? initDelta : 0.0);
    if (AmountMoved(shown, dCurAmount)) {
        const double change = dCurAmount - shown;
        remark.Format(L"当前金额从[%0.2lf]调整为[%0.2lf] 操作：%s", cur, cur + change, user.GetString());
        WriteAdjustment(db, id, name, kCurrentAdjustment, change, remark, now);
        cur += change;
        adjusted = true;
    }
    // Every line that moved the account counts, by the rule the other
    // modules book with, so an edit of the card never drops money.
    if (bRecount && adjusted) {
        double sum = 0;
        CppSQLite3Query q =
            db.QueryBound(L"SELECT BillType,RecAmount,BalanceAmount FROM T_Receipts WHERE AccountID=?", {id});
        for (; !q.eof(); q.nextRow()) {
            const int type = q.getIntField(0, 0);
            sum += AccountSign(type) * LineAmount(type, q.getFloatField(1, 0.0), q.getFloatField(2, 0.0));
        }
        cur = sum;
    }
    if (db.ExecBound(L"UPDATE T_Account SET AccName=?,AccBankNo=?,AccBankName=?,CurID=?,CurName=?,IsDefault=?,IsPOS=?,"
                     L"InitAmount=?,CurAmount=?,UpdateDate=? WHERE AccID=?",
                     {name, info.AccBankNo, info.AccBankName, curID, info.CurName, info.IsDefault, info.IsPOS,
                      bRecount ? CppSQLite3Value::Fixed(storedInit, 2) : CppSQLite3Value(storedInit),
                      CppSQLite3Value::Fixed(cur, 2), now, id}) <= 0)
        return FALSE;
    // The money lines show the account by name too.
    if (exists && CString(oldName).Trim() != CString(name).Trim())
        db.ExecBound(L"UPDATE T_Receipts SET AccountName=? WHERE AccountID=?", {name, id});
    return TRUE;
}

BOOL CAccountBLL::DeleteAccount(LPCTSTR szAccID)
{
    const int id = FundsID(szAccID);
    return vel::db::RunWhole([&] { return DeleteAccountStep(id) != FALSE; });
}

BOOL CAccountBLL::DeleteAccountStep(int id)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    // Only the adjustment records of the account may go with it: any other
    // money line still needs the account.
    if (db.ScalarBound(L"SELECT COUNT(*) FROM T_Receipts WHERE AccountID=? AND BillType NOT IN(?,?)",
                       {id, kCurrentAdjustment, kOpeningAdjustment}) != L"0")
        return FALSE;
    db.ExecBound(L"DELETE FROM T_ReceiptsMain WHERE RecCode IN(SELECT RecCode FROM T_Receipts WHERE AccountID=?)", {id});
    db.ExecBound(L"DELETE FROM T_Receipts WHERE AccountID=?", {id});
    db.ExecBound(L"DELETE FROM T_AccInit WHERE AccID=?", {id});
    db.ExecBound(L"DELETE FROM T_Account WHERE AccID=?", {id});
    return TRUE;
}

BOOL CAccountBLL::SaveProject(LPCTSTR szID, LPCTSTR szName, LPCTSTR szAccountType)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const int id = FundsID(szID);
    if (id <= 0) return FALSE;
    const CString now = CUtil::GetCurDateTimeString();
    // The table has no key of its own: the row of that id is replaced.
    db.ExecBound(L"DELETE FROM T_Project WHERE ID=?", {id});
    return db.ExecBound(L"INSERT INTO T_Project(ID,ProjectName,SearchCode,AccountType,ProjectType,CreateDate,"
                        L"LastUpdateDate) VALUES(?,?,?,?,3,?,?)",
                        {id, CString(szName), CUtil::GetFirstLetter(szName), CString(szAccountType), now, now}) > 0;
}

BOOL CAccountBLL::DeleteProject(LPCTSTR szID)
{
    CDBAdapter::GetInstance()->ExecBound(L"DELETE FROM T_Project WHERE ID=?", {FundsID(szID)});
    return TRUE;
}
