// CVelMainBLL: operators and login, shop card, report list, settings and the
// operation log.
#include "VelMainBLL.h"

#include "Encode.h"
#include "JsonHelper.h"
#include "MainBLLSupport.h"
#include "SuperLog.h"
#include "Util.h"

using namespace vel::mainbll;

// Lists the operators that may log in, in ID order. The result is an array only on success;
// callers must allow for the plain number below.
Json::Value CVelMainBLL::GetUserList()
{
    try {
        return CJsonHelper::Query2JsonVal(Db().ExecQuery(L"select * from T_User where IsUser=1 and IsDelete=0 order by ID; "));
    } catch (CppSQLite3Exception&) {
        // An error gives the number 0, not an empty array, so the two can be told apart.
        return Json::Value(0);
    }
}

// FALSE lets the program start without a login: a database that cannot be
// read must not do that, so an error counts as "some operator has one".
BOOL CVelMainBLL::HasUserPassword()
{
    // Deleted users and users who are not operators count as well. A NULL password does not, since
    // a comparison with NULL is never true in SQL.
    const wchar_t* const sql = L"select count(1) from T_User where Password <> ''; ";
    try {
        CppSQLite3Query q = Db().ExecQuery(sql);
        return q.eof() || q.getIntField(0, 0) > 0 ? TRUE : FALSE;
    } catch (CppSQLite3Exception& e) {
        LogSqlError(e.errorMessage(), sql);
        return TRUE;
    }
}

namespace {

// An error counts as "has one": refusing a login is the safe side.
bool AdministratorHasPassword()
{
    try {
        // ScalarBound gives the count as text, and anything other than "0" means that an
        // administrator has a password.
        return Db().ScalarBound(L"select count(1) from T_User where IsAdmin=1 and IsDelete=0 and Password<>''", {}) != L"0";
    } catch (CppSQLite3Exception&) {
        return true;
    }
}

} // namespace

// Tells whether a login under this name would be refused for want of a password, the case
// CheckUserLogin logs as "no password set". An unknown name, an administrator or a database error
// gives FALSE.
BOOL CVelMainBLL::IsPasswordMissing(CString strUserName)
{
    try {
        // IFNULL makes a password never set and one set to an empty text the same case.
        const bool none = Db().ScalarBound(L"select count(1) from T_User where UserName=? and IsUser=1 and IsDelete=0 "
                                           L"and IsAdmin<>1 and IFNULL(Password,'')=''",
                                           {strUserName}) != L"0";
        // The administrators are looked up only when the named operator has no password.
        return none && AdministratorHasPassword() ? TRUE : FALSE;
    } catch (CppSQLite3Exception&) {
        return FALSE;
    }
}

// Uses the same conditions as IsPasswordMissing but does not ask whether an administrator has a
// password, so names come back even while empty passwords are still accepted. After a database
// error the list holds the names read up to then.
std::vector<CString> CVelMainBLL::OperatorsWithoutPassword()
{
    std::vector<CString> names;
    try {
        for (CppSQLite3Query q = Db().QueryBound(L"select UserName from T_User where IsUser=1 and IsDelete=0 and "
                                                 L"IsAdmin<>1 and IFNULL(Password,'')='' order by ID",
                                                 {});
             !q.eof(); q.nextRow())
            names.push_back(q.getStringField(0, L""));
    } catch (CppSQLite3Exception&) {
    }
    return names;
}

// Checks name, then password, and sets strEmployeeNo only when the login succeeds; on refusal the
// caller's text is unchanged.
BOOL CVelMainBLL::CheckUserLogin(CString strUserName, CString strPassword, CString& strEmployeeNo)
{
    // Only the name goes into the log: never what was typed.
    auto refuse = [&](const wchar_t* why) {
        Log(L"CheckUserLogin: login of " + strUserName + L" refused (" + why + L")");
        return FALSE;
    };
    try {
        CString sql;
        // Only a row that may log in: an operator, not taken off.
        sql.Format(L"select * from T_User where UserName='%s' and IsUser=1 and IsDelete=0; ",
                   SqlEscape(strUserName).GetString());
        CppSQLite3Query q = Db().ExecQuery(sql);
        // A name that matches no operator is refused whatever was typed.
        if (q.eof()) return refuse(L"no operator of that name");
        // Both fields are copied out first, because the row is gone once the query is finalized.
        // Finalizing here also ends this read before AdministratorHasPassword runs its own query.
        const CString no = q.getStringField(L"EmployeeNo", L"");
        CString strStored = q.getStringField(L"Password", L"");
        q.finalize();
        // The password is stored as Base64, so it is decoded before it is compared; an empty one
        // has nothing to decode.
        if (!strStored.IsEmpty()) strStored = CEncode::DecodeBase64(strStored, strStored.GetLength());
        // An empty password would open the till to anyone once the owner
        // protects his own.
        if (strStored.IsEmpty() && AdministratorHasPassword()) return refuse(L"no password set");
        // While no administrator has a password, an operator without one reaches this line with an
        // empty stored text: an empty entry logs in, and anything typed is refused.
        if (strStored != strPassword) return refuse(L"wrong password");
        strEmployeeNo = no;
        return TRUE;
    } catch (CppSQLite3Exception&) {
        return refuse(L"database error");
    }
}

// 1 when the operator is now the current one; 0 when no operator has that name
// or the database failed, and the current operator is then left as it was.
int CVelMainBLL::SetCurUser(CString strUserName)
{
    // An empty name selects an administrator. The name is the only condition otherwise, so the
    // checks on who may log in are CheckUserLogin's and have to come first.
    CString sql;
    if (!strUserName.IsEmpty())
        sql.Format(L"Select * from T_User where UserName='%s'", SqlEscape(strUserName).GetString());
    else
        sql = L"select * from T_user where IsAdmin = 1;";
    try {
        // The inner block ends the query before SaveSysSetting writes, so no read statement is
        // still open on the database; the three texts outlive it for that reason.
        CString strID, strAdmin, strName;
        {
            CppSQLite3Query q = Db().ExecQuery(sql);
            if (q.eof()) {
                Log(L"SetCurUser: no operator " + strUserName);
                return 0;
            }
            strID = q.getStringField(L"ID", L"");
            strAdmin = q.getStringField(L"IsAdmin", L"");
            strName = q.getStringField(L"UserName", L"");
        }
        // The setting is saved first since it is the step that can throw. If it fails, the shared
        // memory values still name the previous operator, so the setting and the values do not
        // drift apart.
        SaveSysSetting(L"CurLogin", strID);
        CUtil::CreateMemoryMapping(L"_CURLOGIN", strID);
        CUtil::CreateMemoryMapping(L"_ISADMIN", strAdmin);
        CUtil::CreateMemoryMapping(L"_CURUSERNAME", strName);
        return 1;
    } catch (CppSQLite3Exception& e) {
        LogSqlError(e.errorMessage(), sql);
        return 0;
    }
}

// Reads the address of operator 1, the same row ValidateEmail compares with. An empty result can
// mean no address or a database error.
CString CVelMainBLL::GetBossEmail()
{
    try {
        return Scalar(L"select Email from T_User where ID = 1;");
    } catch (CppSQLite3Exception&) {
        return CString();
    }
}

BOOL CVelMainBLL::ValidateEmail(CString strEmail)
{
    // Without this an empty entry would match an operator 1 who has no address stored.
    if (strEmail.IsEmpty()) return FALSE;
    try {
        CppSQLite3Query q = Db().ExecQuery(L"select * from T_User where ID = 1");
        if (q.eof()) return FALSE;
        // The comparison is exact, including upper and lower case.
        return q.getStringField(L"Email", L"") == strEmail ? TRUE : FALSE;
    } catch (CppSQLite3Exception& e) {
        Log(CString(L"CVelMainBLL::ValidateEmail ") + __FILE__ + L" " + e.errorMessage());
        return FALSE;
    }
}

CString CVelMainBLL::GetUserPsw()
{
    // The reminder is mailed to the address ValidateEmail checked, which is
    // operator 1's; so it may only ever hold operator 1's password.
    CString strText;
    try {
        // The result stays empty when operator 1 is disabled or deleted. A NULL in either flag has
        // the same effect, because NULL != 1 is not true in SQL.
        CppSQLite3Query q =
            Db().ExecQuery(L"select * from T_User where ID = 1 AND IsDisable != 1 AND IsDelete != 1 limit 1; ");
        if (!q.eof()) {
            CString strPsw = q.getStringField(L"Password", L"");
            if (!strPsw.IsEmpty()) strPsw = CEncode::DecodeBase64(strPsw, strPsw.GetLength());
            strText += q.getStringField(L"UserName", L"");
            strText += L" 的密码是:\"";
            strText += strPsw;
            strText += L"\"\r\n";
        }
    } catch (CppSQLite3Exception& e) {
        Log(CString(L"CVelMainBLL::GetUserPsw ") + __FILE__ + L" " + e.errorMessage());
    }
    return strText;
}

// Fills the caller's texts from the first row of T_ShopInfo. With no row they keep what the caller
// put in them, so the caller should start them off with usable values.
void CVelMainBLL::GetShopInfo(CString& strShopName, CString& strIndustry, CString& strIntro, CString& strMainBiz,
                              CString& strContactor, CString& strTel, CString& strEmail, CString& strQQ,
                              CString& strAddr, CString& strLogo, CString& strPic1, CString& strPic2,
                              CString& strPic3, CString& strPic4, CString& strPic5, CString& strAuditStatus,
                              CString& strMD5)
{
    try {
        CppSQLite3Query q = Db().ExecQuery(L"select * from T_ShopInfo ;");
        if (q.eof()) return;
        // The two arrays are paired by position, 17 entries each. A new field must go to the same
        // place in both, or the values after it land in the wrong texts.
        CString* outs[] = {&strShopName, &strIndustry, &strIntro, &strMainBiz, &strContactor, &strTel,
                           &strEmail,    &strQQ,       &strAddr,  &strLogo,    &strPic1,      &strPic2,
                           &strPic3,     &strPic4,     &strPic5,  &strAuditStatus, &strMD5};
        const wchar_t* cols[] = {L"ShopName", L"ShopIndustry", L"ShopIntro", L"ShopMainBiz", L"Contactor", L"Tel",
                                 L"Email",    L"QQ",           L"Addr",      L"Logo",        L"Pic1",      L"Pic2",
                                 L"Pic3",     L"Pic4",         L"Pic5",      L"AuditStatus", L"ShopInfoMD5"};
        for (size_t i = 0; i < std::size(cols); ++i) *outs[i] = q.getStringField(cols[i], L"");
    } catch (CppSQLite3Exception&) {
    }
}

// The update has no WHERE because the table is treated as holding the one shop, just as
// GetShopInfo reads only the first row. TRUE means that the statement ran, not that a row was
// changed.
BOOL CVelMainBLL::SaveShopInfo(CString strShopName, CString strIndustry, CString strIntro, CString strMainBiz,
                               CString strContactor, CString strTel, CString strEmail, CString strQQ,
                               CString strAddr, CString strLogo, CString strPic1, CString strPic2, CString strPic3,
                               CString strPic4, CString strPic5, CString strAgentNo, CString strAuditStatus,
                               CString strMD5)
{
    // The parameters are copies, so changing them in place does not reach the caller. Logo,
    // pictures and the MD5 are left out here and go in as given, apart from the SQL escaping that
    // all fields get.
    for (CString* s : {&strShopName, &strIndustry, &strIntro, &strMainBiz, &strContactor, &strTel, &strEmail, &strQQ,
                       &strAddr, &strAgentNo, &strAuditStatus})
        CUtil::GetSafeString(*s);
    CString sql;
    sql.Format(L"update T_ShopInfo set ShopName='%s', ShopIndustry='%s', ShopIntro='%s', ShopMainBiz='%s', "
               L"Contactor='%s', Tel='%s', Email='%s', QQ='%s', Addr='%s', Logo='%s', Pic1='%s', Pic2='%s', "
               L"Pic3='%s', Pic4='%s', Pic5='%s', AgentNo='%s', AuditStatus='%s', ShopInfoMD5='%s';",
               SqlEscape(strShopName).GetString(), SqlEscape(strIndustry).GetString(), SqlEscape(strIntro).GetString(),
               SqlEscape(strMainBiz).GetString(), SqlEscape(strContactor).GetString(), SqlEscape(strTel).GetString(),
               SqlEscape(strEmail).GetString(), SqlEscape(strQQ).GetString(), SqlEscape(strAddr).GetString(),
               SqlEscape(strLogo).GetString(), SqlEscape(strPic1).GetString(), SqlEscape(strPic2).GetString(),
               SqlEscape(strPic3).GetString(), SqlEscape(strPic4).GetString(), SqlEscape(strPic5).GetString(),
               SqlEscape(strAgentNo).GetString(), SqlEscape(strAuditStatus).GetString(), SqlEscape(strMD5).GetString());
    try {
        Db().ExecDML(sql);
        return TRUE;
    } catch (CppSQLite3Exception& e) {
        CString line;
        line.Format(L"SaveShopInfo ERROR %s", e.errorMessage());
        CSuperLog::WriteLog(line, CSuperLog::enLogInfoNormal, true);
        return FALSE;
    }
}

// Hands out the open query itself. Errors are not caught here, so the caller needs its own handler
// for CppSQLite3Exception.
CppSQLite3Query CVelMainBLL::GetRptList() { return Db().ExecQuery(L"SELECT * FROM T_RptList"); }

CString CVelMainBLL::GetSysSetting(CString strKey)
{
    CString sql;
    sql.Format(L"SELECT SetVal FROM  S_SysSetting  WHERE SetType='%s' ", SqlEscape(strKey).GetString());
    return Scalar(sql);
}

// Looks for the key first and then inserts or updates, so saving A and then B under a new key
// leaves one row holding B. Exceptions pass to the caller; SetCurUser depends on that to stop
// before it changes the shared values.
int CVelMainBLL::SaveSysSetting(CString strKey, CString strValue)
{
    CString sql;
    sql.Format(L"SELECT COUNT(*)  FROM  S_SysSetting  WHERE SetType='%s' ", SqlEscape(strKey).GetString());
    if (static_cast<int>(ScalarDouble(sql)) < 1)
        sql.Format(L"INSERT INTO  S_SysSetting (SetType,SetVal) VALUES('%s' ,'%s' )", SqlEscape(strKey).GetString(),
                   SqlEscape(strValue).GetString());
    else
        sql.Format(L"UPDATE S_SysSetting SET SetVal='%s' WHERE SetType='%s' ", SqlEscape(strValue).GetString(),
                   SqlEscape(strKey).GetString());
    return Db().ExecDML(sql);
}

// Module and user narrow the result only when given; an empty text drops that condition. The open
// query is returned, newest entries first, and errors go to the caller.
CppSQLite3Query CVelMainBLL::QueryLog(CString strFrom, CString strTo, CString strModule, CString strUserName)
{
    CString strWhere, part;
    if (!strModule.IsEmpty()) {
        part.Format(L" And ModelName='%s' ", SqlEscape(strModule).GetString());
        strWhere += part;
    }
    if (!strUserName.IsEmpty()) {
        part.Format(L" And UserName='%s' ", SqlEscape(strUserName).GetString());
        strWhere += part;
    }
    CString sql;
    // The limits are days without a time, widened here to the first and last second. The same day
    // for both gives the entries of that whole day.
    sql.Format(L"Select * from T_Log where OperateDate BETWEEN '%s 00:00:00' And '%s 23:59:59' %s order by OperateDate desc;",
               SqlEscape(strFrom).GetString(), SqlEscape(strTo).GetString(), strWhere.GetString());
    return Db().ExecQuery(sql);
}

BOOL CVelMainBLL::ClearLog()
{
    try {
        Db().ExecDML(L"delete from T_Log;");
        return TRUE;
    } catch (CppSQLite3Exception& e) {
        LogSqlError(e.errorMessage(), L"delete from T_Log;");
        return FALSE;
    }
}
