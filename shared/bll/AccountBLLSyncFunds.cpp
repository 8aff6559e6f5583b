// Accounts and income and expense items as other machines send them: the
// id is the same on every machine, so a row is inserted once and updated
// afterwards.
#include "AccountBLL.h"

#include "DBAdapter.h"
#include "Util.h"

#include <cwchar>

namespace {

int FundsID(LPCTSTR szID) { return static_cast<int>(std::wcstol(szID ? szID : L"", nullptr, 10)); }

} // namespace

BOOL CAccountBLL::SaveAccount(LPCTSTR szAccID, LPCTSTR szName, LPCTSTR szBankNo, LPCTSTR szBankName,
                              LPCTSTR szCurName, int nIsDefault, int nIsPOS, double dInitAmount, double dCurAmount)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const int id = FundsID(szAccID);
    if (id <= 0) return FALSE;
    const CString now = CUtil::GetCurDateTimeString();
    const CString curID = db.ScalarBound(L"SELECT CurID FROM T_Currency WHERE CurName=?", {CString(szCurName)});
    if (nIsDefault) db.ExecBound(L"UPDATE T_Account SET IsDefault=0 WHERE AccID<>?", {id});
    if (db.ScalarBound(L"SELECT COUNT(*) FROM T_Account WHERE AccID=?", {id}) == L"0")
        return db.ExecBound(L"INSERT INTO T_Account(AccID,AccName,AccBankNo,AccBankName,CurID,CurName,IsDefault,IsPOS,"
                            L"InitAmount,CurAmount,CreateDate,UpdateDate) VALUES(?,?,?,?,?,?,?,?,?,?,?,?)",
                            {id, CString(szName), CString(szBankNo), CString(szBankName), curID, CString(szCurName),
                             nIsDefault, nIsPOS, dInitAmount, dCurAmount, now, now}) > 0;
    return db.ExecBound(L"UPDATE T_Account SET AccName=?,AccBankNo=?,AccBankName=?,CurID=?,CurName=?,IsDefault=?,"
                        L"IsPOS=?,InitAmount=?,CurAmount=?,UpdateDate=? WHERE AccID=?",
                        {CString(szName), CString(szBankNo), CString(szBankName), curID, CString(szCurName), nIsDefault,
                         nIsPOS, dInitAmount, dCurAmount, now, id}) >= 0;
}

BOOL CAccountBLL::DeleteAccount(LPCTSTR szAccID)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const int id = FundsID(szAccID);
    if (db.ScalarBound(L"SELECT COUNT(*) FROM T_Receipts WHERE AccountID=?", {id}) != L"0") return FALSE;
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
