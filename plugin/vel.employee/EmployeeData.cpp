/*
 * Reads and writes the employee rows, their privilege codes and the commission rules through the
 * one shared database adapter. Lookups such as GetEmployeeList catch the database exception and
 * answer with an empty or zero result, while the privilege helpers and SaveBonusSetting let it
 * pass, so that a surrounding transaction can fail. A save checks its fields first, then opens a
 * transaction in which it looks for duplicates, writes the row, grants a new employee's codes and
 * runs the caller's own step. IDs travel as text and become numbers only where a statement binds
 * them.
 */
#include "EmployeeData.h"

#include "DBAdapter.h"
#include "Encode.h"
#include "CodePage.h"
#include "JsonHelper.h"

#include "Util.h"

#include <sqlite3.h>

#include <set>

namespace {

CDBAdapter& Db() { return *CDBAdapter::GetInstance(); }

// A LIKE pattern that finds the text anywhere, its wildcards taken literally
// (the statement says ESCAPE '\').
CString ContainsPattern(CString text)
{
    // The backslash goes first; done later, it would double the ones just put before "%" and "_".
    // "5%_a" becomes "%5\%\_a%".
    text.Replace(L"\\", L"\\\\");
    text.Replace(L"%", L"\\%");
    text.Replace(L"_", L"\\_");
    return L"%" + text + L"%";
}

// Empty text means no such row. Disabled rows are found too, since nothing filters on IsDelete.
CString IdOfName(const CString& name) { return Db().ScalarBound(L"select ID from T_User where UserName=?", {name}); }

// Another row holds the name or the number (raises on a database error).
bool NameOrNumberTaken(const CString& id, const CString& name, const CString& no)
{
    // A found ID clashes unless it is the employee's own: for id "5", finding "5" is no clash and
    // "7" is one. With an empty id any found row clashes.
    auto takenBy = [&](const CString& found) { return !found.IsEmpty() && (id.IsEmpty() || found != id); };
    if (takenBy(IdOfName(name))) return true;
    return takenBy(Db().ScalarBound(L"select ID from T_User where EmployeeNo=?", {no}));
}

bool InTransactionNow()
{
    // SQLite turns autocommit off between BEGIN and the commit or rollback, so 0 means a
    // transaction is open. Without a handle the answer is no.
    sqlite3* h = Db().m_db.getHandle();
    return h && sqlite3_get_autocommit(h) == 0;
}

// The default set; made by an operator who is not the administrator, only
// the codes he holds himself (what he may do is read here, not on a client
// machine's narrower list).
void GrantDefaultPrivileges(const CString& id, bool madeByOperator = false)
{
    CString maker;
    int admin = 0;
    CUtil::GetCurUser(maker, admin);
    const bool filter = madeByOperator && !admin;
    // Left empty when there is no filter; the loop below then does not consult it.
    const std::set<CString> held = filter ? UserPrivilegeCodes(maker) : std::set<CString>();
    // Removing the old codes first keeps the inserts from doubling them. Both callers run this
    // inside a transaction, so a failed insert cannot leave the user with half a set.
    DeleteUserPrivileges(id);
    for (const wchar_t* code : DefaultPrivilegeCodes())
        if (!filter || held.count(code)) AddUserPrivilege(id, code);
}

} // namespace

bool EmpInTransaction(const std::function<bool()>& work)
{
    CDBAdapter& db = Db();
    // Outside the try: when the transaction cannot begin, there is nothing to roll back. SQLite
    // does not nest BEGIN, which is why SetDefaultPrivileges asks InTransactionNow before coming
    // here.
    db.BeginTransaction();
    try {
        if (work()) {
            db.CommitTransaction();
            return true;
        }
    } catch (...) {
        // Reached by an error of the work or of the commit itself. The rollback comes before the
        // rethrow, so the caller's handler already sees the old data.
        db.RollbackIfOpen();
        throw;
    }
    db.RollbackIfOpen();
    return false;
}

bool PasswordFitsGbk(const CString& password)
{
    bool lost = false;
    const std::wstring_view text(password.GetString(), static_cast<size_t>(password.GetLength()));
    // The length is passed explicitly, so a null character inside the text does not cut it short.
    // Comparing the decoded text as well refuses a substitution that the flag did not report.
    const std::string bytes = vel::EncodeCodePage(CP_ACP, text, &lost);
    return !lost && vel::DecodeCodePage(CP_ACP, bytes) == text;
}

bool IsWholeNumberText(const CString& text)
{
    // Eighteen digits always fit a signed 64-bit number, whose largest value has nineteen, so the
    // wcstoll calls behind this check cannot overflow. Signs and blanks are refused along with
    // letters.
    if (text.IsEmpty() || text.GetLength() > 18) return false;
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] < L'0' || text[i] > L'9') return false;
    return true;
}

CppSQLite3Query GetEmployeeList(const CString& strSearch, int bShowDeleted)
{
    try {
        // The numbered parameters let one bound pattern serve all five columns. An empty search
        // text makes the ?2 test true for each row, so the pattern then decides nothing.
        return Db().QueryBound(
            L"Select * from T_User where (?1<>0 or IsDelete=0) and (?2='' or UserName like ?3 escape '\\' or "
            L"EmployeeNo like ?3 escape '\\' or Tel like ?3 escape '\\' or Addr like ?3 escape '\\' or "
            L"Remark like ?3 escape '\\') order by ID; ",
            {bShowDeleted ? 1 : 0, strSearch, ContainsPattern(strSearch)});
    } catch (CppSQLite3Exception&) {
        return CppSQLite3Query();
    }
}

Json::Value GetEmployeeByName(const CString& strName)
{
    try {
        return CJsonHelper::Query2JsonVal(Db().QueryBound(L"Select * from T_User where UserName=?", {strName}));
    } catch (CppSQLite3Exception&) {
        return Json::Value(0);
    }
}

CString GetEmployeeID(const CString& strName)
{
    try {
        return IdOfName(strName);
    } catch (CppSQLite3Exception&) {
        return CString();
    }
}

CString GetUserIDByName(const CString& strName)
{
    if (strName.IsEmpty()) return CString();
    try {
        const CString id = IdOfName(strName);
        // Passing through a number gives the plain decimal form. A missing row reads as 0 and so
        // comes back as empty text, like an ID of 0 or below.
        const long long n = std::wcstoll(id, nullptr, 10);
        if (n <= 0) return CString();
        CString out;
        out.Format(L"%lld", n);
        return out;
    } catch (CppSQLite3Exception&) {
        return CString();
    }
}

int EmployeeExists(const CString& strID, const CString& strName, const CString& strNo)
{
    try {
        // An error reads as "not taken" here. SaveEmployee therefore makes its own check inside
        // its transaction, where an error fails the save.
        return NameOrNumberTaken(strID, strName, strNo) ? 1 : 0;
    } catch (CppSQLite3Exception&) {
        return 0;
    }
}

int SaveEmployee(CString& strError, const std::vector<CString>& f, const std::function<bool(const CString&)>& inside)
{
    strError.Empty();
    // The size is tested before any indexing by EmployeeField. The ID must be empty or digits,
    // because it is later converted without another check.
    if (f.size() != EMP_FIELD_COUNT || (!f[EMP_ID].IsEmpty() && !IsWholeNumberText(f[EMP_ID]))) {
        strError.Format(L"保存员工失败！%d行错误", 305);
        return 0;
    }
    const CString& id = f[EMP_ID];
    if ((id == L"1" || id == L"2") && f[EMP_ISUSER] != L"1") {
        strError = L"内置员工必须是系统操作员！";
        return 0;
    }
    // The stored form is Base64 of the GBK bytes, which peers read too: a
    // character GBK lacks would be stored as "?" and another text log in.
    if (!PasswordFitsGbk(f[EMP_PASSWORD])) {
        strError = L"密码中含有系统限制字符，请修改！";
        return 0;
    }
    // The login decodes the stored text as GBK bytes: encode all of them.
    const CString password = f[EMP_PASSWORD].IsEmpty() ? CString() : CEncode::EncodeBase64(f[EMP_PASSWORD], 0);
    const int isUser = f[EMP_ISUSER] == L"1" ? 1 : 0;
    // EmpInTransaction only reports false, so these two remember which step refused; the message
    // at the end is chosen by them.
    bool taken = false, after = false;
    // What the caller writes with the save; its failure undoes the save.
    const auto finish = [&](const CString& savedID) {
        if (!inside || inside(savedID)) return true;
        after = true;
        return false;
    };
    try {
        const bool saved = EmpInTransaction([&] {
            // Looked up in the same transaction as the write.
            if (NameOrNumberTaken(id, f[EMP_NAME], f[EMP_NO])) {
                taken = true;
                return false;
            }
            if (id.IsEmpty()) {
                Db().ExecBound(L"Insert into T_User(UserName,Password,Sex,Birthday,EmployeeNo,Position,Tel,Email,Addr,"
                               L"Remark,HeadPic,Img,IsUser) values (?,?,?,?,?,?,?,?,?,?,?,?,?);",
                               {f[EMP_NAME], password, f[EMP_SEX], f[EMP_BIRTHDAY], f[EMP_NO], f[EMP_POSITION],
                                f[EMP_TEL], f[EMP_EMAIL], f[EMP_ADDR], f[EMP_REMARK], f[EMP_HEADPIC], f[EMP_IMG], isUser});
                // Reading the ID back by name is unambiguous, since the check above found no other
                // row with that name.
                const CString newID = IdOfName(f[EMP_NAME]);
                GrantDefaultPrivileges(newID, true);
                return finish(newID);
            }
            const long long nID = std::wcstoll(id, nullptr, 10);
            // Must be read before the update replaces it, or a rename could not be noticed. In
            // that update ?2 occurs twice but takes one value and the plain marks after it
            // continue at 3, so the list holds 14 values with the ID last.
            const CString oldName = Db().ScalarBound(L"select UserName from T_User where ID=?", {nID});
            // The editor never shows the stored password: an empty box keeps it.
            Db().ExecBound(L"Update T_User set UserName=?,Password=CASE WHEN ?2='' THEN Password ELSE ?2 END,Sex=?,"
                           L"Birthday=?,EmployeeNo=?,Position=?,Tel=?,"
                           L"Email=?,Addr=?,Remark=?,HeadPic=?,Img=?,IsUser=?,IsDelete=0 Where ID=?; ",
                           {f[EMP_NAME], password, f[EMP_SEX], f[EMP_BIRTHDAY], f[EMP_NO], f[EMP_POSITION], f[EMP_TEL],
                            f[EMP_EMAIL], f[EMP_ADDR], f[EMP_REMARK], f[EMP_HEADPIC], f[EMP_IMG], isUser, nID});
            // T_Sale has no index on UserID: scan the bills only for a rename.
            if (oldName != f[EMP_NAME])
                Db().ExecBound(L"Update T_Sale set UserName=? where UserID=?; ", {f[EMP_NAME], nID});
            return finish(id);
        });
        if (saved) return 1;
    } catch (CppSQLite3Exception& e) {
        // EmpInTransaction has already rolled back when the exception arrives here; only the
        // message is left to make.
        strError.Format(L"保存员工失败！错误信息%s", CString(e.errorMessage()).GetString());
        return 0;
    }
    if (after)
        strError = L"保存员工失败！无法写入同步数据文件。";
    else if (taken)
        strError.Format(L"员工姓名：%s 或工号：%s 已存在！", f[EMP_NAME].GetString(), f[EMP_NO].GetString());
    else
        strError.Format(L"保存员工失败！%d行错误", 305);
    return 0;
}

bool DeleteEmployee(const CString& strName, int bHard)
{
    CString name(strName);
    name.Trim();
    if (name.IsEmpty()) return true;
    try {
        // Disabling keeps the row, so its name and number still count as taken in
        // NameOrNumberTaken. SaveEmployee on that ID sets IsDelete back to 0.
        if (bHard) Db().ExecBound(L"Delete from T_User where UserName=?; ", {name});
        else Db().ExecBound(L"Update T_User set IsDelete=1 where UserName=?; ", {name});
        return true;
    } catch (CppSQLite3Exception&) {
        // Logged by the adapter; the caller tells the user.
        return false;
    }
}

int IsBossPasswordSet()
{
    try {
        // No row and an empty password both read as not set, and so does a database error.
        return Db().ScalarBound(L"select Password from T_User where ID=1;", {}).IsEmpty() ? 0 : 1;
    } catch (CppSQLite3Exception&) {
        return 0;
    }
}

Json::Value GetOperatorsExcept(const CString& strName)
{
    try {
        // An empty name switches the exclusion off through the ?1='' test, so one statement serves
        // both uses.
        return CJsonHelper::Query2JsonVal(Db().QueryBound(
            L"select * from T_User where IsUser=1 and IsAdmin <> 1 and (?1='' or UserName <> ?1) order by ID; ", {strName}));
    } catch (CppSQLite3Exception&) {
        return Json::Value(0);
    }
}

CppSQLite3Query GetUserPrivilegeList(const CString& strUserID)
{
    const CString id = strUserID.IsEmpty() ? CString(L"1") : strUserID;
    if (!IsWholeNumberText(id)) return CppSQLite3Query();
    try {
        // The user is filtered inside the joined select. A condition on the joined result would
        // drop the codes he lacks, which must stay in the list with IsSelect NULL.
        return Db().QueryBound(L"select p.*,u.IsSelect from T_Privilege p left join (select t.*,1 as IsSelect from "
                               L"T_User_privilege t where t.userid = ?) as u on p.code = u.privcode order by p.OrderID",
                               {std::wcstoll(id, nullptr, 10)});
    } catch (CppSQLite3Exception&) {
        return CppSQLite3Query();
    }
}

const std::vector<const wchar_t*>& DefaultPrivilegeCodes()
{
    // Built on the first call and kept for the life of the program, so callers may hold the
    // reference.
    static const std::vector<const wchar_t*> codes{
        L"01",     L"06",     L"99",     L"0101",   L"0102",   L"0103",   L"0104",   L"0105",   L"0106",
        L"0107",   L"0108",   L"0109",   L"0110",   L"0111",   L"0601",   L"0602",   L"0603",   L"0604",
        L"0605",   L"0606",   L"9901",   L"9902",   L"010101", L"010102", L"010103", L"010104", L"010105",
        L"010106", L"010109", L"010107", L"010108", L"010117", L"010118", L"010119", L"010121", L"010201",
        L"010202", L"010203", L"010301", L"010302", L"010401", L"010402", L"010403", L"011001", L"011002",
    };
    return codes;
}

std::set<CString> UserPrivilegeCodes(const CString& strUserID)
{
    std::set<CString> codes;
    if (!IsWholeNumberText(strUserID)) return codes;
    // The set folds repeated rows of one code into a single entry. A database error is not caught
    // here.
    for (CppSQLite3Query q = Db().QueryBound(L"select PrivCode from T_User_Privilege where UserID=?",
                                             {std::wcstoll(strUserID, nullptr, 10)});
         !q.eof(); q.nextRow())
        codes.insert(q.getStringField(0));
    return codes;
}

void DeleteUserPrivileges(const CString& strUserID)
{
    if (!IsWholeNumberText(strUserID)) return;
    Db().ExecBound(L"delete from T_User_Privilege where UserID = ?; ", {std::wcstoll(strUserID, nullptr, 10)});
}

void AddUserPrivilege(const CString& strUserID, const CString& strCode)
{
    // Inserts without looking for an existing row; a caller replacing a set calls
    // DeleteUserPrivileges first, as GrantDefaultPrivileges does.
    if (!IsWholeNumberText(strUserID) || strCode.IsEmpty()) return;
    Db().ExecBound(L"Insert into T_User_Privilege(UserID,PrivCode) values(?,?); ",
                   {std::wcstoll(strUserID, nullptr, 10), strCode});
}

bool SetDefaultPrivileges(const CString& strName)
{
    try {
        const CString id = IdOfName(strName);
        // An unknown name gives an empty ID, which fails this test before anything is deleted.
        if (!IsWholeNumberText(id)) return false;
        // Inside the caller's transaction its end decides; else one of our own.
        if (InTransactionNow()) {
            // Without the second argument the set is not narrowed to the codes of the current
            // operator.
            GrantDefaultPrivileges(id);
            return true;
        }
        return EmpInTransaction([&] {
            GrantDefaultPrivileges(id);
            return true;
        });
    } catch (CppSQLite3Exception&) {
        // With the caller's transaction open, nothing has been rolled back at this point: codes
        // may be deleted and not yet rewritten, so the caller must undo its transaction on false.
        return false;
    }
}

Json::Value GetBonusSetting(int nTypeID)
{
    try {
        if (nTypeID < 1) return CJsonHelper::Query2JsonVal(Db().ExecQuery(L"select * from T_BonusSetting ;"));
        return CJsonHelper::Query2JsonVal(Db().QueryBound(L"select * from T_BonusSetting where TypeID=?;", {nTypeID}));
    } catch (CppSQLite3Exception&) {
        return Json::Value();
    }
}

int SaveBonusSetting(int nTypeID, const CString& strType, const CString& strValue)
{
    // The count chooses between update and insert, so saving a kind again changes its row instead
    // of adding a second one.
    const CString count = Db().ScalarBound(L"select count(*) from T_BonusSetting where TypeID=?;", {nTypeID});
    int n;
    if (std::wcstol(count, nullptr, 10) > 0)
        n = Db().ExecBound(L"Update T_BonusSetting set BonusType=?, BonusVal=? where TypeID=?; ",
                           {strType, strValue, nTypeID});
    else
        n = Db().ExecBound(L"Insert into T_BonusSetting(TypeID,BonusType,BonusVal) values(?,?,?); ",
                           {nTypeID, strType, strValue});
    return n >= 0 ? 1 : 0;
}
