// Operators and login, settings, shop card and the operation log of the main
// business class.
#include "DBAdapterFixture.h"

#include "Encode.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelMainBLL.h"

namespace vel::testing {
namespace {

// Works on the operators of the fixture's database: ID 1 is the administrator 老板 and ID 2 the
// clerk 店员. SetPassword gives either of them a password before a login is tried.
class MainBLLUserTest : public DBAdapterTest {
protected:
    void SetPassword(int id, const wchar_t* password)
    {
        CString sql;
        // The column holds the encoded text, which is also what a login is compared with. Base64
        // contains no quote, so the value needs no escaping.
        sql.Format(L"UPDATE T_User SET Password='%s' WHERE ID=%d", CEncode::EncodeBase64(password, 0), id);
        Exec(sql);
    }
};

TEST_F(MainBLLUserTest, LoginCheck)
{
    // Only the administrator gets a password. That alone is enough to refuse the clerk's empty
    // one.
    SetPassword(1, L"Secret9");
    struct Case {
        const wchar_t* name;
        const wchar_t* typed;
        bool accepted;
    } cases[] = {
        {L"老板", L"Secret9", true},
        {L"老板", L"secret9", false},
        {L"老板", L"", false},
        // No password stored, while the administrator has one: refused.
        {L"店员", L"", false},
        {L"店员", L"x", false},
        {L"nobody", L"", false},     // unknown names are refused whatever is typed
        {L"nobody", L"Secret9", false},
        {L"x' OR '1'='1", L"", false},
    };
    for (const Case& c : cases) {
        CString strEmp = L"unchanged";
        // Comparing with FALSE turns the BOOL into a bool, so any non-zero answer counts as
        // accepted.
        EXPECT_EQ(CVelMainBLL::CheckUserLogin(c.name, c.typed, strEmp) != FALSE, c.accepted) << c.name << "/" << c.typed;
    }
    CString strEmp;
    CVelMainBLL::CheckUserLogin(L"老板", L"Secret9", strEmp);
    // A successful login hands back the employee number, not the user name.
    EXPECT_EQ(strEmp, L"LB");
}

// An operator without a password logs in with an empty one only while the
// administrator has none either; the operators left without one are listed.
TEST_F(MainBLLUserTest, AnEmptyPasswordOpensNothingOnceTheAdministratorHasOne)
{
    // Adds an operator with a password of its own and a deleted one without any. The deleted one
    // must neither log in nor be reported as lacking a password.
    Exec(L"INSERT INTO T_User(UserName,EmployeeNo,IsUser,IsDelete,Password) VALUES ('收银','SY',1,0,'" +
         CEncode::EncodeBase64(L"pw1", 0) + L"'),('停用的','T1',1,1,'')");
    // "missing" is expected only for an active operator without a password while the administrator
    // has one. In the first two cases nobody is reported, since the administrator's is empty too.
    // Typing the administrator's password does not help the clerk.
    struct Case {
        const wchar_t* admin; // the administrator's password
        const wchar_t* name;
        const wchar_t* typed;
        bool accepted, missing;
    } cases[] = {
        {L"", L"店员", L"", true, false},
        {L"", L"老板", L"", true, false},
        {L"Secret9", L"店员", L"", false, true},
        {L"Secret9", L"店员", L"Secret9", false, true},
        {L"Secret9", L"收银", L"pw1", true, false},
        {L"Secret9", L"收银", L"", false, false},
        {L"Secret9", L"老板", L"Secret9", true, false},
        {L"Secret9", L"停用的", L"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.name).ToUtf8() + "/" + CString(c.admin).ToUtf8());
        // Set anew for each case, because the administrator's password decides how an empty one is
        // treated.
        SetPassword(1, c.admin);
        CString no;
        EXPECT_EQ(CVelMainBLL::CheckUserLogin(c.name, c.typed, no) != FALSE, c.accepted);
        EXPECT_EQ(CVelMainBLL::IsPasswordMissing(c.name) != FALSE, c.missing);
    }
    // The last case left the administrator with a password, so the clerk is listed. 收银 has one and
    // the deleted operator does not count.
    EXPECT_EQ(std::vector<CString>{L"店员"}, CVelMainBLL::OperatorsWithoutPassword());
}

// Only a row that may log in is checked: an employee who is no operator, or
// one taken off, is refused even with the right password, and every refusal
// leaves a log line that names the operator, never the typed text.
TEST_F(MainBLLUserTest, DeletedAndNonOperatorRowsCannotLogInAndRefusalsAreLogged)
{
    // 停用的 would pass on its password and 仓管 on its empty one, as no administrator password is set
    // here. Only IsDelete and IsUser stand in their way.
    Exec(L"INSERT INTO T_User(UserName,EmployeeNo,IsUser,IsDelete,Password) VALUES ('停用的','T1',1,1,'" +
         CEncode::EncodeBase64(L"pw9", 0) + L"'),('仓管','C1',0,0,'')");
    struct Case {
        const wchar_t* name;
        const wchar_t* typed;
        bool accepted;
    } cases[] = {
        {L"停用的", L"pw9", false},
        {L"仓管", L"", false},
        {L"店员", L"", true},
        {L"店员", L"p@ss word", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.name).ToUtf8());
        // The log is compared before and after the call, so lines of earlier cases do not count.
        // substr throws if the start lies past the end, so the log may only grow in between.
        const std::wstring before = LogText();
        // A refusal must leave this text alone, so a caller cannot pick up an employee number from
        // a failed login.
        CString no = L"unchanged";
        EXPECT_EQ(CVelMainBLL::CheckUserLogin(c.name, c.typed, no) != FALSE, c.accepted);
        const std::wstring added = LogText().substr(before.size());
        if (c.accepted) {
            EXPECT_EQ(CString(L"YG"), no);
            // A successful login writes no CheckUserLogin line.
            EXPECT_EQ(std::wstring::npos, added.find(L"CheckUserLogin"));
        } else {
            EXPECT_EQ(CString(L"unchanged"), no);
            EXPECT_NE(std::wstring::npos, added.find(std::wstring(L"CheckUserLogin: login of ") + c.name)) << CString(added.c_str()).ToUtf8();
            // An empty text is found at position 0 of any string, so the check makes sense only
            // when something was typed.
            if (*c.typed) EXPECT_EQ(std::wstring::npos, added.find(c.typed));
        }
    }
}

TEST_F(MainBLLUserTest, PasswordsPresenceAndUserList)
{
    // Nobody has a password at the start. One stored for the clerk is then enough for TRUE; it
    // need not be the administrator's.
    EXPECT_FALSE(CVelMainBLL::HasUserPassword());
    SetPassword(2, L"a");
    EXPECT_TRUE(CVelMainBLL::HasUserPassword());
    // The first row is an operator marked as deleted, the second an employee who is no operator.
    // Neither may appear in the list.
    Exec(L"INSERT INTO T_User(UserName,IsUser,IsDelete) VALUES ('gone',1,1)");
    Exec(L"INSERT INTO T_User(UserName,IsUser) VALUES ('employee',0)");
    Json::Value list = CVelMainBLL::GetUserList();
    ASSERT_TRUE(list.isArray());
    std::vector<std::string> names;
    for (const auto& u : list) names.push_back(u["UserName"].asString());
    EXPECT_EQ(names, (std::vector<std::string>{"老板", "店员"}));
}

TEST_F(MainBLLUserTest, SetCurUserPublishesTheOperator)
{
    // The three values are emptied first, so what is read afterwards was written by the call.
    SetValue(L"_CURLOGIN", L"");
    SetValue(L"_ISADMIN", L"");
    SetValue(L"_CURUSERNAME", L"");
    EXPECT_EQ(CVelMainBLL::SetCurUser(L"店员"), 1);
    // _CURLOGIN is the operator's ID as text, and the same ID is also saved as the setting
    // CurLogin. A change to one has to be made to the other.
    EXPECT_EQ(CUtil::GetMemoryValue(L"_CURLOGIN"), L"2");
    EXPECT_EQ(CUtil::GetMemoryValue(L"_ISADMIN"), L"0");
    EXPECT_EQ(CUtil::GetMemoryValue(L"_CURUSERNAME"), L"店员");
    EXPECT_EQ(CVelMainBLL::GetSysSetting(L"CurLogin"), L"2");

    // An empty name selects the administrator. The next test shows that this goes by IsAdmin,
    // because without such a row the call fails.
    CVelMainBLL::SetCurUser(L"");
    EXPECT_EQ(CUtil::GetMemoryValue(L"_CURLOGIN"), L"1");
    EXPECT_EQ(CUtil::GetMemoryValue(L"_ISADMIN"), L"1");

}

// An unknown name or a database that cannot be read is reported and leaves
// the current operator as it was.
TEST_F(MainBLLUserTest, SetCurUserFailureKeepsTheOperator)
{
    struct Case {
        const wchar_t* what;
        const wchar_t* sql; // run before the call
        const wchar_t* name;
    } cases[] = {
        {L"unknown name", L"", L"nobody'"},
        {L"no administrator", L"UPDATE T_User SET IsAdmin=0", L""},
        {L"operators unreadable", L"ALTER TABLE T_User RENAME TO T_User_gone", L"店员"},
    };
    for (const Case& c : cases) {
        // Every case starts with the administrator signed in, so the values checked at the end are
        // known.
        ASSERT_EQ(CVelMainBLL::SetCurUser(L"老板"), 1);
        // The savepoint makes the damage temporary. SQLite undoes schema changes as well, so even
        // the renamed table is back for the next case.
        Exec(L"SAVEPOINT broken");
        if (*c.sql) Exec(c.sql);
        EXPECT_EQ(CVelMainBLL::SetCurUser(c.name), 0) << c.what;
        // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE is needed to close
        // it.
        Exec(L"ROLLBACK TO broken; RELEASE broken");
        EXPECT_EQ(CUtil::GetMemoryValue(L"_CURLOGIN"), L"1") << c.what;
        EXPECT_EQ(CUtil::GetMemoryValue(L"_ISADMIN"), L"1") << c.what;
        EXPECT_EQ(CUtil::GetMemoryValue(L"_CURUSERNAME"), L"老板") << c.what;
        // The saved setting must agree with the memory values, or the two would name different
        // operators after a failure.
        EXPECT_EQ(CVelMainBLL::GetSysSetting(L"CurLogin"), L"1") << c.what;
    }
}

TEST_F(MainBLLUserTest, UnreadableOperatorsNeverSkipTheLogin)
{
    EXPECT_FALSE(CVelMainBLL::HasUserPassword());
    Exec(L"ALTER TABLE T_User RENAME TO T_User_gone");
    // When the operators cannot be read the answer is TRUE, so that a caller asks for a login.
    // FALSE would look like a shop without passwords.
    EXPECT_TRUE(CVelMainBLL::HasUserPassword());
    // The rename has freed the name. This time the table exists and only the column is missing, a
    // different way for the query to fail.
    Exec(L"CREATE TABLE T_User(ID INTEGER)"); // no Password column
    EXPECT_TRUE(CVelMainBLL::HasUserPassword());
}

TEST_F(MainBLLUserTest, ClearLogReportsFailure)
{
    Exec(L"INSERT INTO T_Log(ModelName,OperateDate,UserName) VALUES ('A','2024-03-04 10:00:00','u1')");
    // The trigger refuses each delete, so ClearLog has to report FALSE and the row must still be
    // there.
    Exec(L"CREATE TRIGGER keep_log BEFORE DELETE ON T_Log BEGIN SELECT RAISE(ABORT,'kept'); END;");
    EXPECT_FALSE(CVelMainBLL::ClearLog());
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Log"), 1);
    Exec(L"DROP TRIGGER keep_log");
    EXPECT_TRUE(CVelMainBLL::ClearLog());
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Log"), 0);
}

TEST_F(MainBLLUserTest, EmailCheckAndReminderOnlyForTheBoss)
{
    EXPECT_FALSE(CVelMainBLL::ValidateEmail(L""));
    // Both operators get an address, so the checks show that only the boss's counts. The
    // comparison is exact: a capital B is enough for a refusal.
    Exec(L"UPDATE T_User SET Email='boss@shop.example' WHERE ID=1");
    Exec(L"UPDATE T_User SET Email='clerk@shop.example' WHERE ID=2");
    EXPECT_EQ(CVelMainBLL::GetBossEmail(), L"boss@shop.example");
    EXPECT_TRUE(CVelMainBLL::ValidateEmail(L"boss@shop.example"));
    EXPECT_FALSE(CVelMainBLL::ValidateEmail(L"Boss@shop.example"));
    EXPECT_FALSE(CVelMainBLL::ValidateEmail(L"clerk@shop.example"));

    SetPassword(1, L"p\"w");
    SetPassword(2, L"clerkpw");
    // The reminder carries the decoded password. A quote inside it is printed as it is, without
    // escaping.
    EXPECT_EQ(CVelMainBLL::GetUserPsw(), L"老板 的密码是:\"p\"w\"\r\n");
    // With the boss account disabled the reminder (mailed to the boss's
    // address) must not carry the clerk's password instead.
    Exec(L"UPDATE T_User SET IsDisable=1 WHERE ID=1");
    EXPECT_EQ(CVelMainBLL::GetUserPsw(), L"");
    Exec(L"UPDATE T_User SET IsDisable=0, Password='' WHERE ID=1");
    // A boss with an empty password still gets a line, with nothing between the quotes. The empty
    // result above means that there was no boss account to report.
    EXPECT_EQ(CVelMainBLL::GetUserPsw(), L"老板 的密码是:\"\"\r\n");
}

TEST_F(MainBLLUserTest, CloudPasswordNeverReachesTheLog)
{
    CStringArray login;
    for (const wchar_t* t : {L"acct", L"", L"", L"OK|A"}) login.Add(t);
    // The trigger below fires only for a row that exists, so a cloud user has to be stored before
    // the update is tried.
    ASSERT_EQ(CVelMainBLL::SaveCloudUser(login), 1);
    Json::Value user(Json::objectValue);
    user["userName"] = "acct";
    user["password"] = "CloudPw77";
    user["userGrade"] = "1";
    // Makes the update fail, so that the error path, which writes to the log, is the one examined.
    Exec(L"CREATE TRIGGER no_cloud_update BEFORE UPDATE ON T_CloudUser BEGIN SELECT RAISE(ABORT,'refused'); END");
    EXPECT_EQ(CVelMainBLL::UpdateCloudUserByJson(user), 0);
    CSuperLog::WriteLogToFile();
    const std::wstring log = LogText();
    // First the failure itself must be in the log. Without it, finding no password there would
    // prove nothing.
    EXPECT_NE(log.find(L"refused"), std::wstring::npos);
    // The encoded form is searched for because Base64 can be turned straight back into the
    // password.
    EXPECT_EQ(log.find(CEncode::EncodeBase64(L"CloudPw77", 0).GetString()), std::wstring::npos);
}

TEST_F(MainBLLUserTest, SettingsInsertThenUpdate)
{
    EXPECT_EQ(CVelMainBLL::GetSysSetting(L"NEWKEY"), L"");
    // The quote in the value must not break the statement. The second save then replaces the
    // value, and the count below shows that it updated the row instead of adding one.
    EXPECT_EQ(CVelMainBLL::SaveSysSetting(L"NEWKEY", L"a'b"), 1);
    EXPECT_EQ(CVelMainBLL::SaveSysSetting(L"NEWKEY", L"c"), 1);
    EXPECT_EQ(CVelMainBLL::GetSysSetting(L"NEWKEY"), L"c");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM S_SysSetting WHERE SetType='NEWKEY'"), 1);
}

TEST_F(MainBLLUserTest, ShopCardCleansTextsButNotPaths)
{
    // Eighteen values go in, but GetShopInfo returns seventeen: the agent number is not among
    // them. So the values after it move up by one, "2" to index 15 and the checksum text to 16.
    EXPECT_TRUE(CVelMainBLL::SaveShopInfo(L"Tom's|Shop", L"ind", L"intro", L"biz", L"who", L"tel", L"mail", L"qq", L"addr",
                              L"\\logo.png", L"\\p\\1.jpg", L"", L"", L"", L"", L"agent", L"2", L"md5'"));
    CString v[17];
    CVelMainBLL::GetShopInfo(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13],
                             v[14], v[15], v[16]);
    // Only the texts are cleaned. Paths keep their backslashes and the last value keeps its plain
    // quote, since a changed path would no longer lead to its file.
    EXPECT_EQ(v[0], L"Tom\u2019s\uFF5CShop");
    EXPECT_EQ(v[9], L"\\logo.png");
    EXPECT_EQ(v[10], L"\\p\\1.jpg");
    EXPECT_EQ(v[15], L"2");
    EXPECT_EQ(v[16], L"md5'");
    // Read straight from the table, as GetShopInfo does not return it.
    EXPECT_EQ(Scalar(L"SELECT AgentNo FROM T_ShopInfo"), L"agent");

    // A store that fails is reported, and the card stays as it was.
    Exec(L"CREATE TRIGGER no_shop_card BEFORE UPDATE ON T_ShopInfo BEGIN SELECT RAISE(ABORT, 'disk'); END");
    EXPECT_FALSE(CVelMainBLL::SaveShopInfo(L"Other", L"", L"", L"", L"", L"", L"", L"", L"", L"", L"", L"", L"", L"", L"",
                                           L"", L"", L""));
    // The failed call passed an empty agent number, so the old value shows that nothing was
    // overwritten.
    EXPECT_EQ(Scalar(L"SELECT AgentNo FROM T_ShopInfo"), L"agent");
}

TEST_F(MainBLLUserTest, LogQueryCoversWholeDaysNewestFirst)
{
    // Emptied first, so that entries already in the log cannot disturb the counts.
    Exec(L"DELETE FROM T_Log");
    // The times sit on both sides of each midnight: one second before 5 March, its first and last
    // second, and the first second of 6 March.
    Exec(L"INSERT INTO T_Log(ModelName,OperateDate,UserName) VALUES ('A','2024-03-04 23:59:59','u1'),"
         L"('A','2024-03-05 00:00:00','u1'),('B','2024-03-05 23:59:59','u2'),('A','2024-03-06 00:00:00','u1')");
    auto rows = [](CppSQLite3Query q) {
        std::vector<CString> out;
        for (; !q.eof(); q.nextRow()) out.push_back(q.getStringField(L"OperateDate", L""));
        return out;
    };
    // The same day as start and end covers that whole day, from 00:00:00 to 23:59:59, and the
    // later entry comes first. An empty model or user name means no filter on it.
    EXPECT_EQ(rows(CVelMainBLL::QueryLog(L"2024-03-05", L"2024-03-05", L"", L"")),
              (std::vector<CString>{L"2024-03-05 23:59:59", L"2024-03-05 00:00:00"}));
    // The three A entries belong to u1 and the range includes its last day, so the one of 6 March
    // counts too.
    EXPECT_EQ(rows(CVelMainBLL::QueryLog(L"2024-03-04", L"2024-03-06", L"A", L"u1")).size(), 3u);
    EXPECT_EQ(rows(CVelMainBLL::QueryLog(L"2024-03-04", L"2024-03-06", L"B", L"")).size(), 1u);
    // The quoted text is compared as a model name and matches no entry. If it reached the
    // statement unescaped, it would return rows.
    EXPECT_TRUE(rows(CVelMainBLL::QueryLog(L"2024-03-04", L"2024-03-06", L"A' OR '1'='1", L"")).empty());
    EXPECT_TRUE(CVelMainBLL::ClearLog());
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Log"), 0);
}

} // namespace
} // namespace vel::testing
