// Privilege checks and the function list.
#include "DBAdapterFixture.h"

#include <json/json.h>

#include <vector>

namespace vel::testing {
namespace {

class PrivilegeTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (7,'010404'),(7,'010105'),(8,'0612')");
        Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) SELECT 8,PrivCode FROM S_Func WHERE PrivCode<>'' "
             L"ORDER BY SortID LIMIT 1");
    }
    void LogIn(const wchar_t* user, bool admin)
    {
        SetValue(L"_CURLOGIN", user);
        SetValue(L"_ISADMIN", admin ? L"1" : L"0");
    }
};

TEST_F(PrivilegeTest, WhoHoldsWhichCode)
{
    struct Case {
        const wchar_t* user; // empty: nobody logged in
        bool admin;
        bool client;
        const wchar_t* code;
        BOOL expected;
    } cases[] = {
        {L"", false, false, L"999999", TRUE},      // nobody logged in counts as the administrator
        {L"", false, true, L"010105", FALSE},      // host-only code on a client machine
        {L"", false, true, L"010404", TRUE},
        {L"1", true, false, L"", FALSE},           // an empty code is never held
        {L"1", true, false, L"040308", TRUE},
        {L"1", true, true, L"040308", FALSE},      // not even administrators on a client
        {L"7", false, false, L"010404", TRUE},
        {L"7", false, false, L"010403", FALSE},
        {L"7", false, false, L"010105", TRUE},
        {L"7", false, true, L"010105", FALSE},
        {L"7", false, true, L"010404", TRUE},
        {L"8", false, false, L"0612", TRUE},
        {L"8", false, false, L"010404", FALSE},
        {L"7", false, false, L"x' OR '1'='1", FALSE},
        {L"7 OR 1=1", false, false, L"0612", FALSE}, // the id is not pasted as SQL
    };
    for (const Case& c : cases) {
        LogIn(c.user, c.admin);
        SetValue(L"_ISCLIENT", c.client ? L"1" : L"0");
        EXPECT_EQ(db().CheckPrivilege(c.code), c.expected)
            << "user " << CString(c.user) << " client " << c.client << " code " << CString(c.code);
    }
}

TEST_F(PrivilegeTest, AllTwentyHostOnlyCodesAreRefusedOnAClient)
{
    const wchar_t* codes[] = {L"010104", L"010105", L"010106", L"010109", L"010119", L"010122", L"010123",
                              L"010124", L"020104", L"020105", L"020106", L"020109", L"030103", L"030104",
                              L"030105", L"030122", L"040102", L"040203", L"040205", L"040308"};
    LogIn(L"1", true);
    SetValue(L"_ISCLIENT", L"1");
    for (const wchar_t* c : codes) EXPECT_FALSE(db().CheckPrivilege(c)) << CString(c);
    EXPECT_TRUE(db().CheckPrivilege(L"040101"));
}

TEST_F(PrivilegeTest, ADatabaseFailureIsARefusal)
{
    LogIn(L"7", false);
    Exec(L"DROP TABLE T_User_Privilege");
    EXPECT_FALSE(db().CheckPrivilege(L"010404"));
}

TEST_F(PrivilegeTest, FunctionListMarksWhatTheOperatorMayOpen)
{
    struct Func {
        CString code, priv, enabled, guard;
    };
    auto read = [&] {
        std::vector<Func> funcs;
        CppSQLite3Query q = db().GetFuncList();
        for (; !q.eof(); q.nextRow())
            funcs.push_back({q.getStringField(L"FuncCode"), q.getStringField(L"PrivCode"), q.getStringField(L"IsEnable"),
                             q.getStringField(L"IsPrivCode")});
        q.finalize();
        return funcs;
    };
    const int nFuncs = Count(L"SELECT COUNT(*) FROM S_Func");
    ASSERT_GT(nFuncs, 0);
    LogIn(L"1", true);
    auto admin = read();
    ASSERT_EQ(static_cast<int>(admin.size()), nFuncs);
    for (const Func& f : admin) EXPECT_EQ(f.enabled, L"1") << f.code;
    // In the order of the function tree.
    CString order;
    for (const Func& f : admin) order += f.code + L",";
    EXPECT_EQ(order, Scalar(L"SELECT group_concat(FuncCode,',')||',' FROM (SELECT FuncCode FROM V_FUNCRPRI ORDER BY SortID)"));

    const CString granted = Scalar(L"SELECT PrivCode FROM S_Func WHERE PrivCode<>'' ORDER BY SortID LIMIT 1");
    ASSERT_FALSE(granted.IsEmpty());
    LogIn(L"8", false);
    auto clerk = read();
    ASSERT_EQ(clerk.size(), admin.size());
    int nEnabled = 0;
    for (const Func& f : clerk) {
        const CString expected = f.guard == granted ? f.guard : CString();
        EXPECT_EQ(f.enabled, expected) << f.code;
        if (!f.enabled.IsEmpty()) ++nEnabled;
    }
    EXPECT_GT(nEnabled, 0);
    EXPECT_LT(nEnabled, nFuncs);
}

TEST_F(PrivilegeTest, AFunctionWhoseCodeTheCatalogueLacksFallsUnderItsModule)
{
    // 0112 (客户预约), 0406 (应收款) and 0308 (串号管理) have no catalogue row:
    // nobody could be granted them, so their module's code guards them.
    Exec(L"DELETE FROM T_User_Privilege");
    Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (7,'01'),(7,'0112'),(8,'0406'),(8,'04')");
    struct Case {
        const wchar_t* user;
        const wchar_t* func;
        const wchar_t* guard;
        const wchar_t* enabled; // empty: may not open
    } cases[] = {
        {L"7", L"FKHYY", L"01", L"01"},     {L"7", L"FYSK01", L"04", L""},   {L"7", L"FCHGL", L"03", L""},
        {L"8", L"FKHYY", L"01", L""},       {L"8", L"FYSK01", L"04", L"04"}, {L"8", L"FYFK01", L"04", L"04"},
        {L"7", L"FKHGLLB01", L"0102", L""}, {L"7", L"FYYCS01", L"", L""}, // no code: open to all
    };
    for (const Case& c : cases) {
        LogIn(c.user, false);
        CString guard = L"-", enabled = L"-";
        CppSQLite3Query q = db().GetFuncList();
        for (; !q.eof(); q.nextRow())
            if (CString(q.getStringField(L"FuncCode")) == c.func) {
                guard = q.getStringField(L"IsPrivCode");
                enabled = q.getStringField(L"IsEnable");
            }
        q.finalize();
        EXPECT_EQ(CString(c.guard), guard) << CString(c.user) << " " << CString(c.func);
        EXPECT_EQ(CString(c.enabled), enabled) << CString(c.user) << " " << CString(c.func);
        // The module home pages read the same guard.
        const CString parent = Scalar(CString(L"SELECT ParentCode FROM S_Func WHERE FuncCode='") + c.func + L"'");
        if (parent.IsEmpty()) continue;
        bool seen = false;
        for (const Json::Value& r : db().GetChildFuncItems(parent))
            if (CString(r["FuncCode"].asString().c_str()) == c.func) {
                seen = true;
                EXPECT_EQ(CString(c.enabled), CString(r["IsEnable"].asString().c_str())) << CString(c.func);
            }
        EXPECT_TRUE(seen) << CString(c.func);
    }
}

} // namespace
} // namespace vel::testing
