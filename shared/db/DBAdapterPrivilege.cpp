// CDBAdapter: privileges and the function list.
#include "DBAdapter.h"
#include "FuncRows.h"

#include "SqlEscape.h"
#include "Util.h"

namespace {

// Refused on a client machine whoever is logged in: they change data that
// only the host keeps.
const LPCTSTR kHostOnlyCodes[] = {
    L"010104", L"010105", L"010106", L"010109", L"010119", L"010122", L"010123", L"010124", L"020104", L"020105",
    L"020106", L"020109", L"030103", L"030104", L"030105", L"030122", L"040102", L"040203", L"040205", L"040308",
};

bool IsHostOnly(const CString& code)
{
    for (LPCTSTR c : kHostOnlyCodes)
        if (code == c) return true;
    return false;
}

// The user id goes into SQL unquoted: keep only what an id can be.
CString NumericUserID(const CString& strUserID)
{
    CString s(strUserID);
    s.Trim();
    if (s.IsEmpty() || s.SpanIncluding(L"0123456789").GetLength() != s.GetLength()) return L"-1";
    return s;
}

const LPCTSTR kFuncColumns = L"A.FuncName AS FuncName,A.FuncCode AS FuncCode,A.AppDllCode AS AppDllCode,"
                             L"A.FuncType AS FuncType,A.FuncStyle AS FuncStyle,A.FuncDesp AS FuncDesp,"
                             L"A.ParentCode AS ParentCode,A.ProdType AS ProdType,A.FuncFlag AS FuncFlag,"
                             L"A.BigIco AS BigIco,A.SmallIco AS SmallIco,A.Status AS Status,A.PrivCode AS PrivCode,"
                             L"A.AppDllPath AS AppDllPath,A.GuardCode AS IsPrivCode";

// The code that guards a function: its own when the catalogue has it; a
// code the catalogue lacks could never be granted and would leave the
// function open to everyone, so its module's code guards it instead.
const LPCTSTR kGuardedFuncs =
    L"(SELECT F.*,CASE WHEN F.IsPrivCode<>'' THEN F.IsPrivCode WHEN F.PrivCode<>'' THEN "
    L"IFNULL((SELECT M.Code FROM T_Privilege AS M WHERE M.Code=substr(F.PrivCode,1,2)),'') ELSE '' END AS GuardCode "
    L"FROM V_FUNCRPRI AS F)";

} // namespace

CString vel::db::FuncRowsSelect()
{
    CString strUserID;
    int nAdmin = 0;
    CUtil::GetCurUser(strUserID, nAdmin);
    CString sql;
    if (nAdmin)
        sql.Format(L"SELECT %s,1 AS IsEnable FROM %s AS A ", kFuncColumns, kGuardedFuncs);
    else
        sql.Format(L"SELECT %s,IFNULL(B.PrivCode,'') AS IsEnable FROM %s AS A "
                   L"LEFT JOIN T_User_Privilege AS B ON A.GuardCode<>'' AND A.GuardCode=B.PrivCode AND B.UserID=%s ",
                   kFuncColumns, kGuardedFuncs, NumericUserID(strUserID).GetString());
    return sql;
}

BOOL CDBAdapter::CheckPrivilege(LPCTSTR szPrivCode)
{
    const CString strCode(szPrivCode ? szPrivCode : L"");
    if (strCode.IsEmpty()) return FALSE;
    const bool client = CUtil::GetMemoryValue(L"_ISCLIENT") == L"1";
    CString strUserID;
    int nAdmin = 0;
    CUtil::GetCurUser(strUserID, nAdmin);
    if (client && IsHostOnly(strCode)) return FALSE;
    if (nAdmin) return TRUE;
    try {
        CString sql;
        sql.Format(L"SELECT count(1) FROM T_User_Privilege WHERE UserID=%s and PrivCode='%s'; ",
                   NumericUserID(strUserID), SqlEscape(strCode));
        auto hold = Lock();
        return m_db.execScalar(sql) > 0 ? TRUE : FALSE;
    } catch (CppSQLite3Exception&) {
        return FALSE;
    }
}

CppSQLite3Query CDBAdapter::GetFuncList() { return ExecQuery(vel::db::FuncRowsSelect() + L"ORDER BY A.SortID ASC"); }
