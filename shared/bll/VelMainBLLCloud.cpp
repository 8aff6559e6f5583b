// CVelMainBLL: the cloud account row and the app market catalogue.
#include "VelMainBLL.h"

#include "Encode.h"
#include "JsonHelper.h"
#include "DBTransaction.h"
#include "MainBLLSupport.h"
#include "ServerListReplies.h"
#include "Util.h"

#include <cmath>
#include <cwchar>
#include <string>

using namespace vel::mainbll;

namespace {

// Shared by the readers of the current account. They take the first row returned, so they rely on
// one row at most carrying IsCurrent = 1.
const wchar_t kCurRow[] = L"select * from T_CloudUser where IsCurrent = 1;";

// A whole number binds as one (it is stored as the statement's text stored it).
CppSQLite3Value NumberValue(double value)
{
    // 9.0e15 lies just under 2^53, up to which a double holds whole numbers exactly, and it keeps
    // the cast within range. 100.0 binds as the integer 100, while 99.5, infinity and NaN stay
    // doubles.
    if (value == std::trunc(value) && std::fabs(value) < 9.0e15) return static_cast<long long>(value);
    return value;
}

} // namespace

// Reads the current account's identifiers and creates the GUID on first use. The GUID comes back
// both as the result and in strSysGUID. Database errors are not caught here and reach the caller.
CString CVelMainBLL::GetSysGUID(CString& strKind, CString strSuffix, CString& strSysGUID, CString& strAgentNo,
                                CString& strReferrer)
{
    strKind = L"1";
    strSysGUID.Empty();
    strAgentNo.Empty();
    strReferrer.Empty();
    CString strType, strTypeStatus = L"1", strGUID;
    CppSQLite3Query q = Db().ExecQuery(kCurRow);
    // Remembered because the query is closed before the write. It separates a row with a blank
    // SysGUID, which is updated, from no row at all, which needs an insert.
    const bool hasRow = !q.eof();
    if (hasRow) {
        strGUID = q.getStringField(L"SysGUID", L"");
        strAgentNo = q.getStringField(L"AgentNo", L"");
        strReferrer = q.getStringField(L"Referrer", L"");
        strType = q.getStringField(L"UserType", L"");
        strTypeStatus = q.getStringField(L"UserTypeStatus", L"");
    }
    // Ends the read on T_CloudUser before the same table is written below.
    q.finalize();
    // Kind 2 needs both the type and its status to be 2. Type 2 with status 1 gives kind 1, as
    // does a missing row.
    strKind = (strType == L"2" && strTypeStatus == L"2") ? L"2" : L"1";
    if (strGUID.IsEmpty()) {
        strGUID = CUtil::GenerateGUID(strSuffix);
        CString sql;
        if (hasRow)
            sql.Format(L"UPDATE T_CloudUser SET SysGUID='%s' where IsCurrent=1; ", Q(strGUID));
        else
            sql.Format(L"INSERT INTO T_CloudUser (SysGUID) VALUES('%s');", Q(strGUID));
        Db().ExecDML(sql);
    }
    strSysGUID = strGUID;
    return strGUID;
}

int CVelMainBLL::SetReferrer(CString strReferrer)
{
    CString sql;
    sql.Format(L"UPDATE T_CloudUser SET Referrer='%s' where IsCurrent=1", Q(strReferrer));
    Db().ExecDML(sql);
    // Returned even when no row is current and nothing changed; a database error leaves as an
    // exception instead.
    return 1;
}

// Expects name, password, email and the server's reply at positions 0 to 3. A shorter array, or a
// reply without the capital letters OK in it, returns 0 before the database is touched.
int CVelMainBLL::SaveCloudUser(const CStringArray& arr)
{
    if (arr.GetSize() < 4) return 0;
    const CString strName = arr[0], strPsw = arr[1], strEmail = arr[2], strReply = arr[3];
    if (strReply.IsEmpty() || strReply.Find(L"OK") < 0) return 0;
    CStringArray parts;
    const int n = CUtil::splitString(strReply, '|', parts);
    // A reply of OK|A01|R7 gives agent A01 and referrer R7. The referrer is optional, and the
    // literal word null counts as none.
    CString strAgent = n >= 2 ? parts[1] : strReply;
    CString strReferrer = n > 2 ? parts[2] : CString();
    if (strReferrer == L"null") strReferrer.Empty();
    try {
        // One step: a failure after "IsCurrent=0" must not leave the shop
        // without a current account.
        Savepoint txn(L"SaveCloudUser");
        CString sql;
        // Only the insert generates a SysGUID. The update leaves that column alone, so a later
        // login keeps the identifier already stored.
        if (Db().ExecForScalarInt(L"SELECT count(1) FROM  T_CloudUser ;") <= 0)
            sql.Format(L"INSERT INTO T_CloudUser(UserName,Password,Email,AgentNo,Referrer,SysGUID) "
                       L"VALUES('%s','%s','%s','%s','%s','%s');",
                       Q(strName), Q(strPsw), Q(strEmail), Q(strAgent), Q(strReferrer), Q(CUtil::GenerateGUID(L"")));
        else
            sql.Format(L"Update T_CloudUser set UserName='%s',Password='%s',Email='%s',AgentNo='%s',Referrer='%s' ;",
                       Q(strName), Q(strPsw), Q(strEmail), Q(strAgent), Q(strReferrer));
        Db().ExecDML(sql);
        // All flags are cleared before one is set, so an earlier account does not stay current
        // beside the new one. The name looked up next was written just above.
        Db().ExecDML(L"Update T_CloudUser set IsCurrent=0 ;");
        sql.Format(L"Update T_CloudUser set IsCurrent=1 where UserName='%s' ;", Q(strName));
        Db().ExecDML(sql);
        txn.Release();
        return 1;
    } catch (CppSQLite3Exception&) {
        return 0;
    }
}

// Returns one column of the query's first row. A missing row, a NULL field and a database error
// all come back as an empty string, so the small getters below never throw a database exception
// but cannot report one either.
static CString CurCloudField(const wchar_t* sql, const wchar_t* column)
{
    try {
        CppSQLite3Query q = Db().ExecQuery(sql);
        return q.eof() ? CString() : q.getStringField(column, L"");
    } catch (CppSQLite3Exception&) {
        return CString();
    }
}

CString CVelMainBLL::GetCurCloudAgentNo() { return CurCloudField(kCurRow, L"AgentNo"); }

CString CVelMainBLL::GetCurCloudReferrer() { return CurCloudField(kCurRow, L"Referrer"); }

// Does not filter on IsCurrent, so it can answer when no account is current. The query has no
// order, so "first" is whichever row SQLite returns first.
CString CVelMainBLL::GetFirstCloudReferrer() { return CurCloudField(L"select * from T_CloudUser ;", L"Referrer"); }

void CVelMainBLL::GetCurCloudAccount(CString& strUserName, CString& strPassword)
{
    strUserName.Empty();
    strPassword.Empty();
    CppSQLite3Query q = Db().ExecQuery(L"SELECT * FROM T_CloudUser where IsCurrent=1; ");
    if (q.eof()) return;
    strUserName = q.getStringField(L"UserName", L"");
    // Only the returned name is lowered; the stored row keeps its spelling. The password is handed
    // back as stored, without decoding.
    if (!strUserName.IsEmpty()) strUserName.MakeLower();
    strPassword = q.getStringField(L"Password", L"");
}

Json::Value CVelMainBLL::GetCurCloudUserJson()
{
    return CJsonHelper::Query2JsonVal(Db().ExecQuery(L"SELECT * FROM T_CloudUser where IsCurrent = 1 ;"));
}

void CVelMainBLL::GetCurCloudCompany(CString& strCompany, CString& strAddress, CString& strTel, CString& strContactor)
{
    CppSQLite3Query q = Db().ExecQuery(kCurRow);
    // With no current row the four outputs keep what the caller put in them, unlike
    // GetCurCloudAccount, which empties its outputs first.
    if (q.eof()) return;
    strCompany = q.getStringField(L"CompanyName", L"");
    strAddress = q.getStringField(L"Address", L"");
    strTel = q.getStringField(L"Tel", L"");
    strContactor = q.getStringField(L"Contactor", L"");
}

// Takes the contact before the telephone, while GetCurCloudCompany has the telephone first. All
// are CString, so a mix-up compiles.
BOOL CVelMainBLL::SaveCloudUserCompany(CString strCompany, CString strAddress, CString strContactor, CString strTel,
                                       CString strQQ, CString strEmail, CString strLogo, CString strBusiness,
                                       CString strReferrer)
{
    try {
        CString sql;
        // The count covers all rows, current or not. An empty table gets a row that is current at
        // once and has a new GUID; otherwise only the current row is updated. TRUE means the
        // statement ran, not that a row matched.
        if (Db().ExecForScalarInt(L"SELECT COUNT(*) FROM T_CloudUser ") < 1)
            sql.Format(L"INSERT INTO  T_CloudUser(CompanyName,Address,Contactor,Tel,QQ,Email,Logo,Bussiness,Referrer,"
                       L"IsCurrent,SysGUID) VALUES('%s','%s','%s','%s','%s','%s','%s','%s','%s',1,'%s')",
                       Q(strCompany), Q(strAddress), Q(strContactor), Q(strTel), Q(strQQ), Q(strEmail), Q(strLogo),
                       Q(strBusiness), Q(strReferrer), Q(CUtil::GenerateGUID(L"")));
        else
            sql.Format(L"UPDATE T_CloudUser Set CompanyName ='%s',Address='%s',Contactor='%s',Tel = '%s',QQ ='%s',"
                       L"Email='%s',Logo='%s',Bussiness='%s',Referrer='%s' where IsCurrent = 1",
                       Q(strCompany), Q(strAddress), Q(strContactor), Q(strTel), Q(strQQ), Q(strEmail), Q(strLogo),
                       Q(strBusiness), Q(strReferrer));
        Db().ExecDML(sql);
        return TRUE;
    } catch (CppSQLite3Exception&) {
        return FALSE;
    }
}

// Writes the server's account data to the rows with the reply's user name, whether or not they are
// current. A reply that cannot be read returns 0 with nothing written.
int CVelMainBLL::UpdateCloudUserByJson(const Json::Value& user)
{
    vel::replies::CloudAccountReply a;
    if (!vel::replies::ReadCloudAccountReply(user, a)) return 0;
    CString strPsw = a.password;
    // An empty password stays empty; any other is stored as Base64.
    if (!strPsw.IsEmpty()) strPsw = CEncode::EncodeBase64(strPsw, 0);
    CString strReferrer = a.referrer;
    // The update writes Referrer in every case, so a reply without one would blank it. The current
    // account's value is put back instead.
    if (strReferrer.IsEmpty()) strReferrer = GetCurCloudReferrer();
    try {
        // The values bind by position and must follow the order of the question marks, with the
        // user name last. Bound text needs no Q.
        Db().ExecBound(L"UPDATE T_CloudUser Set Password =?,Referrer=?,UserType=?,UserTypeStatus=?,Level=?,Integral =?,"
                       L"Amount = ? where UserName = ?",
                       {strPsw, strReferrer, a.userType, a.userTypeStatus, NumberValue(a.level), a.integral,
                        NumberValue(a.amount), a.userName});
        return 1;
    } catch (CppSQLite3Exception&) {
        return 0;
    }
}

BOOL CVelMainBLL::LogoutCloudUser()
{
    try {
        // Both or neither: the other accounts' rows never go while the
        // current one keeps its name and password.
        Savepoint txn(L"LogoutCloudUser");
        // In SQL, NULL <> 1 is not true, so a row whose IsCurrent is NULL survives this delete.
        // The update below has no condition and blanks it as well.
        Db().ExecDML(L"DELETE FROM T_CloudUser where IsCurrent <> 1");
        // SysGUID and the company fields are not in the list, so they outlast a logout.
        Db().ExecDML(L"UPDATE T_CloudUser set UserName='',Password='',AgentNo='',Referrer='',Email='',Integral=0,Amount=0 ");
        txn.Release();
        return TRUE;
    } catch (CppSQLite3Exception&) {
        return FALSE;
    }
}

// ---- app market ----

BOOL CVelMainBLL::SaveAppInfo(const std::vector<CStringArray>& rows)
{
    // Declared outside the lambda so that the log line after a failure can show the last statement
    // built.
    CString sql;
    // One transaction: a failed import leaves the catalogue as it was. An app
    // already known keeps what this machine did with it (Installed,
    // CurVersion, AppType, FilePath); an installed app the catalogue no
    // longer lists keeps its row.
    const bool ok = vel::db::InTransaction([&] {
        CString codes;
        for (const CStringArray& r : rows) {
            // Column 20 is the last one that must exist; column 21, the MD5, is optional and
            // defaults to empty.
            if (r.GetSize() < 21) continue;
            // A skipped row never gets into codes, so the delete at the end also removes that app
            // unless it is installed. The same goes for rows that are too short.
            if (std::wcstol(r[10].GetString(), nullptr, 10) == -1) continue;
            CString strLogo;
            // a.png becomes \images\AppMarketIcon\a.png. An empty name stays empty instead of
            // turning into the bare folder.
            if (!r[6].IsEmpty()) strLogo.Format(L"\\images\\AppMarketIcon\\%s", r[6].GetString());
            const CString md5 = r.GetSize() > 21 ? r[21] : CString();
            sql.Format(L"select count(*) from S_VelApp where AppCode='%s'", Q(r[4]).GetString());
            if (Db().ExecForScalarInt(sql) > 0) {
                // The source columns are not in table order: Url is r[13], NewVersion r[8]. The
                // arguments must stay in step with the column list, here and in the insert.
                // Columns 7, 15 and 19 are not stored.
                sql.Format(L"update S_VelApp set appGroupCode='%s',appGroupName='%s',appGroupRemark='%s',AppName='%s',"
                           L"AppDesp='%s',AppLogo='%s',Url='%s',NewVersion='%s',AppSize='%s',AppGrade='%s',Status='%s',"
                           L"IsHotNew='%s',SortIndex='%s',AppPrice='%s',AppDicPrice='%s',AppUpdateDate='%s',"
                           L"expanPropt='%s',AppMD5='%s' where AppCode='%s'",
                           Q(r[0]).GetString(), Q(r[1]).GetString(), Q(r[2]).GetString(), Q(r[3]).GetString(),
                           Q(r[5]).GetString(), Q(strLogo).GetString(), Q(r[13]).GetString(), Q(r[8]).GetString(),
                           Q(r[9]).GetString(), Q(r[14]).GetString(), Q(r[10]).GetString(), Q(r[11]).GetString(),
                           Q(r[12]).GetString(), Q(r[16]).GetString(), Q(r[17]).GetString(), Q(r[18]).GetString(),
                           Q(r[20]).GetString(), Q(md5).GetString(), Q(r[4]).GetString());
            } else {
                sql.Format(L"insert into S_VelApp(appGroupCode,appGroupName,appGroupRemark,AppName,AppCode,AppDesp,"
                           L"AppLogo,Url,NewVersion,AppSize,AppGrade,Status,IsHotNew,SortIndex,AppPrice,AppDicPrice,"
                           L"AppUpdateDate,expanPropt,AppMD5)values('%s','%s','%s','%s','%s','%s','%s','%s','%s','%s',"
                           L"'%s','%s','%s','%s','%s','%s','%s','%s','%s')",
                           Q(r[0]).GetString(), Q(r[1]).GetString(), Q(r[2]).GetString(), Q(r[3]).GetString(),
                           Q(r[4]).GetString(), Q(r[5]).GetString(), Q(strLogo).GetString(), Q(r[13]).GetString(),
                           Q(r[8]).GetString(), Q(r[9]).GetString(), Q(r[14]).GetString(), Q(r[10]).GetString(),
                           Q(r[11]).GetString(), Q(r[12]).GetString(), Q(r[16]).GetString(), Q(r[17]).GetString(),
                           Q(r[18]).GetString(), Q(r[20]).GetString(), Q(md5).GetString());
            }
            Db().ExecDML(sql);
            // Builds the quoted list for the delete: codes A1 and B2 give 'A1','B2'.
            codes += (codes.IsEmpty() ? L"'" : L",'") + Q(r[4]) + L"'";
        }
        // The NULL test is needed because Installed<>1 is not true for NULL. When no row was
        // accepted, the code condition is left off and all apps not installed are removed.
        sql = L"delete from S_VelApp where (Installed is null or Installed<>1)";
        if (!codes.IsEmpty()) sql += L" and AppCode not in (" + codes + L")";
        Db().ExecDML(sql);
        return true;
    });
    if (!ok) Log(L"执行失败：" + sql);
    return ok ? TRUE : FALSE;
}

// The app query's conditions on the type, the hot flag and the search text.
static CString AppQueryText(int nAppType, int nHotNew, const CString& strSearch)
{
    // The 1=1 lets each condition, here and in the callers, be added with a leading And.
    CString sql = L"select * from S_VelApp where 1=1 ", part;
    // 911 is not compared with AppType; it selects the installed apps of any type. Zero or a
    // negative type sets no condition.
    if (nAppType == 911) {
        sql += L" And Installed=1 ";
    } else if (nAppType > 0) {
        part.Format(L" And AppType=%d ", nAppType);
        sql += part;
    }
    if (nHotNew > 0) {
        part.Format(L" And IsHotNew=%d ", nHotNew);
        sql += part;
    }
    if (!strSearch.IsEmpty()) {
        // Format turns each %% into one %, so searching for pay gives like '%pay%' on both name
        // and code.
        part.Format(L" And (AppName like '%%%s%%' or AppCode like '%%%s%%') ", Q(strSearch), Q(strSearch));
        sql += part;
    }
    return sql;
}

CString CVelMainBLL::QueryApps(int nAppType, int nHotNew, CString strSearch, CString strExtra)
{
    CString sql = AppQueryText(nAppType, nHotNew, strSearch);
    // Goes in as SQL between the conditions and the Order by, so it must be empty or further
    // conditions starting with And, with a space in front.
    sql += strExtra;
    sql += L" Order by SortIndex";
    try {
        return CJsonHelper::Query2JsonString(Db().ExecQuery(sql));
    } catch (CppSQLite3Exception&) {
        return CString();
    }
}

CString CVelMainBLL::QueryAppsOfGroup(int nAppType, int nHotNew, CString strSearch, CString strGroupCode)
{
    // The group code is bound, not written into the text. A question mark inside the quoted search
    // text is no placeholder to SQLite, so the single value still fits.
    const CString sql = AppQueryText(nAppType, nHotNew, strSearch) + L" And appGroupCode=? Order by SortIndex";
    try {
        return CJsonHelper::Query2JsonString(Db().QueryBound(sql, {strGroupCode}));
    } catch (CppSQLite3Exception&) {
        return CString();
    }
}

Json::Value CVelMainBLL::GetAppGroups()
{
    // Gives one row per distinct appGroupRemark. SQLite fills the other columns from an arbitrary
    // row of the group, so they are dependable only where the whole group agrees on them.
    return CJsonHelper::Query2JsonVal(Db().ExecQuery(
        L"select AppType,appGroupCode,appGroupName,appGroupRemark from S_VelApp group by appGroupRemark;"));
}

// The format must hold exactly one %s, for the app code. An unknown app and a database error are
// meant to look alike to the three getters below: no text.
static CString AppColumn(const wchar_t* fmt, CString strAppCode)
{
    CUtil::GetSafeString(strAppCode);
    CString sql;
    sql.Format(fmt, Q(strAppCode));
    try {
        return Scalar(sql);
    } catch (CppSQLite3Exception&) {
        return CString();
    }
}

CString CVelMainBLL::GetAppUrl(CString strAppCode)
{
    return AppColumn(L"select Url from S_VelApp where AppCode='%s' ", strAppCode);
}

CString CVelMainBLL::GetAppExpanPropt(CString strAppCode)
{
    return AppColumn(L"select expanPropt from S_VelApp where AppCode='%s' ", strAppCode);
}

CString CVelMainBLL::GetAppMD5(CString strAppCode)
{
    return AppColumn(L"select AppMD5 from S_VelApp where AppCode='%s' ", strAppCode);
}

int CVelMainBLL::SetAppFlag(CString strAppCode, CString strColumn, int nValue)
{
    try {
        // The column name cannot be quoted; it must name a column of the table.
        CString sql;
        // Compared without case because SQLite treats column names that way. An unknown column
        // returns 0 before anything is written.
        sql.Format(L"SELECT COUNT(*) FROM pragma_table_info('S_VelApp') WHERE name='%s' COLLATE NOCASE", Q(strColumn));
        if (Db().ExecForScalarInt(sql) < 1) return 0;
        sql.Format(L"UPDATE S_VelApp Set \"%s\" = %d Where AppCode='%s'", strColumn, nValue, Q(strAppCode));
        Db().ExecDML(sql);
        // Runs whatever the column and value were, so setting a flag to 0 also copies NewVersion
        // into CurVersion.
        sql.Format(L"UPDATE S_VelApp Set CurVersion=NewVersion Where AppCode='%s'", Q(strAppCode));
        Db().ExecDML(sql);
        return 1;
    } catch (CppSQLite3Exception&) {
        return 0;
    }
}

int CVelMainBLL::AddRptTemplate(CString strAppCode)
{
    try {
        const CString strPropt = GetAppExpanPropt(strAppCode);
        // GetAppExpanPropt turns a database error into empty text, so that case ends here as well.
        if (strPropt.IsEmpty()) return 0;
        CStringArray parts;
        CUtil::splitString(strPropt, ';', parts);
        CString values[3];
        // Position decides, and the text before the bar is ignored: a|F1;b|R1;c|T1 gives FuncName
        // F1, RptName R1 and RptTName T1. A part that does not split into exactly two leaves its
        // value empty, and the check below then refuses the whole entry.
        for (int i = 0; i < 3 && i < parts.GetSize(); ++i) {
            CStringArray pair;
            if (CUtil::splitString(parts[i], '|', pair) == 2) values[i] = pair[1];
        }
        values[2].Trim();
        // Trim has removed white space at the ends only; this takes out line breaks inside the
        // template name.
        values[2].Replace(L"\r\n", L"");
        for (const CString& v : values)
            if (v.IsEmpty()) return 0;
        CString sql;
        sql.Format(L"select count(1) from T_RptList where RptName='%s';", Q(values[1]));
        // A report of that name counts as success and is left unchanged, so adding the same app
        // twice makes no second row.
        if (Db().ExecForScalarInt(sql) > 0) return 1;
        sql.Format(L"Insert into T_RptList(FuncName, RptName, RptTName) values('%s','%s','%s'); ", Q(values[0]),
                   Q(values[1]), Q(values[2]));
        Db().ExecDML(sql);
        return 1;
    } catch (CppSQLite3Exception&) {
        return 0;
    }
}
