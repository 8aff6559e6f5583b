// Cloud account row, app market catalogue and function tiles of the main
// business class.
#include "DBAdapterFixture.h"

#include "JsonHelper.h"
#include "VelMainBLL.h"

namespace vel::testing {
namespace {

// Checks three areas of CVelMainBLL: the cloud account row in T_CloudUser, the app catalogue in
// S_VelApp, and the function tiles in S_Func with their relations and shortcuts. Account tests log
// in through SaveCloudUser and then update, log out or break the stored row, expecting one current
// row whose SysGUID outlives the account. Catalogue tests save positional rows first, because
// flags, searches and report templates work on what was saved. Tile tests replace the seeded rows
// with a small fixed set so that exact orders can be compared.
class MainBLLCloudTest : public DBAdapterTest {};

// Builds the positional array SaveCloudUser takes: account name, password, mail address, then the
// server's reply.
CStringArray Texts(std::initializer_list<const wchar_t*> texts)
{
    CStringArray arr;
    for (const wchar_t* t : texts) arr.Add(t);
    return arr;
}

TEST_F(MainBLLCloudTest, SysGUIDIsKeptOrMadeOnce)
{
    const CString seeded = Scalar(L"SELECT SysGUID FROM T_CloudUser WHERE IsCurrent=1");
    // With an empty seed the comparisons below would prove nothing about keeping the GUID.
    ASSERT_FALSE(seeded.IsEmpty());
    CString kind, guid, agent, referrer;
    EXPECT_EQ(CVelMainBLL::GetSysGUID(kind, L"", guid, agent, referrer), seeded);
    EXPECT_EQ(guid, seeded);
    EXPECT_EQ(kind, L"1");

    // Blanking the GUID forces a new one to be made, while type and status 2 together let kind 2
    // be reported.
    Exec(L"UPDATE T_CloudUser SET SysGUID='', UserType='2', UserTypeStatus='2', AgentNo='A1'");
    const CString made = CVelMainBLL::GetSysGUID(kind, L"", guid, agent, referrer);
    EXPECT_FALSE(made.IsEmpty());
    EXPECT_EQ(kind, L"2");
    EXPECT_EQ(agent, L"A1");
    // The same value on the second call shows that the first one stored what it made.
    EXPECT_EQ(CVelMainBLL::GetSysGUID(kind, L"", guid, agent, referrer), made);
    // UserType is still 2 here, but with status 1 the caller is told kind 1, so the stored type
    // alone does not decide it.
    Exec(L"UPDATE T_CloudUser SET UserTypeStatus='1'");
    CVelMainBLL::GetSysGUID(kind, L"", guid, agent, referrer);
    EXPECT_EQ(kind, L"1");
}

TEST_F(MainBLLCloudTest, LoginReplyIsStoredOnlyWithOK)
{
    // The reply is split at the bars into OK, agent and referrer. A missing referrer and the word
    // null both end up empty, as with AG7 and AG8. A null agent in the table marks the refused
    // reply, after which there is nothing to read back.
    struct Case {
        const wchar_t* reply;
        int result;
        const wchar_t* agent;
        const wchar_t* referrer;
    } cases[] = {
        {L"ERR|x|y", 0, nullptr, nullptr},
        {L"OK|AG7", 1, L"AG7", L""},
        {L"OK|AG8|null", 1, L"AG8", L""},
        {L"OK|AG9|R'1", 1, L"AG9", L"R'1"},
    };
    for (const Case& c : cases) {
        const int r = CVelMainBLL::SaveCloudUser(Texts({L"Acct'O", L"cHc=", L"a@b.example", c.reply}));
        EXPECT_EQ(r, c.result) << c.reply;
        if (!c.agent) continue;
        EXPECT_EQ(CVelMainBLL::GetCurCloudAgentNo(), c.agent);
        EXPECT_EQ(CVelMainBLL::GetCurCloudReferrer(), c.referrer);
    }
    // Three accepted logins reuse the one row instead of adding more.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_CloudUser"), 1);
    CString name, psw;
    CVelMainBLL::GetCurCloudAccount(name, psw);
    // The name is stored in lower case with its quote intact: Acct'O becomes acct'o.
    EXPECT_EQ(name, L"acct'o");
    EXPECT_EQ(psw, L"cHc=");
}

TEST_F(MainBLLCloudTest, ServerJsonIsQuotedAndNumbersChecked)
{
    // Logging in first gives the row a referrer, which the update below must leave alone.
    CVelMainBLL::SaveCloudUser(Texts({L"acct", L"", L"", L"OK|A|REF"}));
    Json::Value user(Json::objectValue);
    user["userName"] = "acct";
    // This field is free text, so the value has to be stored whole, quote and all, and not act as
    // SQL.
    user["userType"] = "2'); DROP TABLE T_Sale; --";
    user["userGrade"] = 3;
    user["totalInt"] = 42;
    EXPECT_EQ(CVelMainBLL::UpdateCloudUserByJson(user), 1);
    EXPECT_EQ(Scalar(L"SELECT UserType FROM T_CloudUser"), L"2'); DROP TABLE T_Sale; --");
    EXPECT_EQ(Scalar(L"SELECT Referrer FROM T_CloudUser"), L"REF"); // missing parentNo keeps it
    // The JSON carries no balance, and that is stored as 0 and not refused.
    EXPECT_EQ(Scalar(L"SELECT Amount FROM T_CloudUser"), L"0");
    EXPECT_EQ(Scalar(L"SELECT Integral FROM T_CloudUser"), L"42");
    EXPECT_EQ(Scalar(L"SELECT Level FROM T_CloudUser"), L"3");

    // The grade is required and must be a number throughout. The empty entry stands for leaving
    // the member out, and a leading digit does not rescue the second value.
    for (const char* grade : {"", "1; DELETE FROM T_User", "abc"}) {
        // Works on a copy, so each variant differs from the accepted object in the grade alone.
        Json::Value bad = user;
        if (*grade) bad["userGrade"] = grade;
        else bad.removeMember("userGrade");
        EXPECT_EQ(CVelMainBLL::UpdateCloudUserByJson(bad), 0) << grade;
    }
    // A balance may be missing, but one that is present is checked as strictly as the grade.
    Json::Value badBalance = user;
    badBalance["balance"] = "0 WHERE 1=1; --";
    EXPECT_EQ(CVelMainBLL::UpdateCloudUserByJson(badBalance), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_User"), 2);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM sqlite_master WHERE name='T_Sale'"), 1);
    EXPECT_EQ(CVelMainBLL::UpdateCloudUserByJson(Json::Value()), 0);
}

// Grade and balance are stored only as finite numbers, as the numbers they are.
TEST_F(MainBLLCloudTest, AccountNumbersAreFiniteAndStoredAsNumbers)
{
    CVelMainBLL::SaveCloudUser(Texts({L"acct", L"", L"", L"OK|A|REF"}));
    // The cases share one row, so every refused pair expects the 2 and 12.5 of the first. 1e999 is
    // too large for a double and becomes infinite, so it is refused like nan and inf. A bad
    // balance also keeps a good grade from being stored: grade 3 never appears. Blanks around a
    // number are accepted, and 7 is stored as an integer.
    struct Case {
        const char* grade;
        const char* balance;
        int result;
        const wchar_t* stored; // Level|Amount and their types afterwards
    } cases[] = {
        {"2", "12.5", 1, L"2|12.5|integer|real"},
        {"1e999", "1", 0, L"2|12.5|integer|real"},
        {"3", "-1e999", 0, L"2|12.5|integer|real"},
        {"3", "nan", 0, L"2|12.5|integer|real"},
        {"inf", "1", 0, L"2|12.5|integer|real"},
        {"4", " 7 ", 1, L"4|7|integer|integer"},
    };
    for (const Case& c : cases) {
        Json::Value user(Json::objectValue);
        user["userName"] = "acct";
        user["userGrade"] = c.grade;
        user["balance"] = c.balance;
        EXPECT_EQ(CVelMainBLL::UpdateCloudUserByJson(user), c.result) << c.grade << " " << c.balance;
        // typeof tells a stored number from text that merely looks the same.
        EXPECT_EQ(Scalar(L"SELECT Level||'|'||Amount||'|'||typeof(Level)||'|'||typeof(Amount) FROM T_CloudUser"),
                  c.stored)
            << c.grade << " " << c.balance;
    }
}

TEST_F(MainBLLCloudTest, LogoutKeepsOnlyTheCurrentRowAndItsIdentity)
{
    // Read before the login, so the last check covers both login and logout.
    const CString guid = Scalar(L"SELECT SysGUID FROM T_CloudUser");
    CVelMainBLL::SaveCloudUser(Texts({L"acct", L"cHc=", L"m@x.example", L"OK|A|R"}));
    Exec(L"INSERT INTO T_CloudUser(UserName,IsCurrent) VALUES ('old',0)");
    // Without a WHERE clause this reaches both rows, so whichever one remains had non-zero amounts
    // to reset.
    Exec(L"UPDATE T_CloudUser SET Integral=5, Amount=9");
    EXPECT_TRUE(CVelMainBLL::LogoutCloudUser());
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_CloudUser"), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_CloudUser WHERE UserName='' AND Password='' AND AgentNo='' AND "
                    L"Referrer='' AND Integral=0 AND Amount=0"),
              1);
    EXPECT_EQ(Scalar(L"SELECT SysGUID FROM T_CloudUser"), guid);
}

// A login or logout that fails part way (here the last statement is
// refused) changes nothing: the account that was current stays current,
// with its name.
TEST_F(MainBLLCloudTest, LoginAndLogoutAreWholeOrNothing)
{
    ASSERT_EQ(CVelMainBLL::SaveCloudUser(Texts({L"first", L"cHc=", L"m@x.example", L"OK|A|R"})), 1);
    Exec(L"INSERT INTO T_CloudUser(UserName,IsCurrent) VALUES ('old',0)");
    // Records name, flag and password of both rows, so a moved flag or a half-cleared account
    // would show up as a difference.
    const CString before = Scalar(L"SELECT group_concat(UserName||'/'||IsCurrent||'/'||Password,';') FROM T_CloudUser");
    // A TEMP trigger exists only on the connection that created it, so this works because the
    // tested class uses the same connection as the fixture.
    Exec(L"CREATE TEMP TRIGGER refuse_current BEFORE UPDATE OF IsCurrent ON T_CloudUser WHEN NEW.IsCurrent=1 "
         L"BEGIN SELECT RAISE(ABORT,'disk I/O error'); END");
    EXPECT_EQ(CVelMainBLL::SaveCloudUser(Texts({L"second", L"cHc=", L"m@x.example", L"OK|A|R"})), 0);
    EXPECT_EQ(Scalar(L"SELECT group_concat(UserName||'/'||IsCurrent||'/'||Password,';') FROM T_CloudUser"), before);
    CString name, psw;
    CVelMainBLL::GetCurCloudAccount(name, psw);
    EXPECT_EQ(name, L"first");
    // Removed so that the logout below can be refused only by its own trigger.
    Exec(L"DROP TRIGGER refuse_current");

    Exec(L"CREATE TEMP TRIGGER refuse_logout BEFORE UPDATE OF UserName ON T_CloudUser WHEN NEW.UserName='' "
         L"BEGIN SELECT RAISE(ABORT,'disk I/O error'); END");
    EXPECT_FALSE(CVelMainBLL::LogoutCloudUser());
    EXPECT_EQ(Scalar(L"SELECT group_concat(UserName||'/'||IsCurrent||'/'||Password,';') FROM T_CloudUser"), before);
    Exec(L"DROP TRIGGER refuse_logout");
    // The same logout succeeds once the trigger is gone, and it also deletes the row that was not
    // current.
    EXPECT_TRUE(CVelMainBLL::LogoutCloudUser());
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_CloudUser"), 1);
}

TEST_F(MainBLLCloudTest, CompanyCard)
{
    EXPECT_TRUE(CVelMainBLL::SaveCloudUserCompany(L"Co'", L"Addr", L"Who", L"Tel", L"QQ", L"E", L"L", L"Biz", L"R"));
    CString co, addr, tel, who;
    CVelMainBLL::GetCurCloudCompany(co, addr, tel, who);
    EXPECT_EQ(co, L"Co'");
    EXPECT_EQ(who, L"Who");
    // With no account row to update, saving the card has to create one that is current and has a
    // SysGUID.
    Exec(L"DELETE FROM T_CloudUser");
    EXPECT_TRUE(CVelMainBLL::SaveCloudUserCompany(L"New", L"", L"", L"", L"", L"", L"", L"", L""));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_CloudUser WHERE IsCurrent=1 AND SysGUID<>''"), 1);
}

// Makes one catalogue record of 21 columns as SaveAppInfo expects it. The columns are found by
// position alone, so these indexes must match the ones it reads; the rest stay empty.
CStringArray AppRow(const wchar_t* code, const wchar_t* name, const wchar_t* status, const wchar_t* logo,
                    const wchar_t* sort, const wchar_t* propt)
{
    CStringArray r;
    // All the elements must exist before they are assigned by index, and the highest index used is
    // 20.
    for (int i = 0; i < 21; ++i) r.Add(L"");
    r[0] = L"G1";
    r[2] = L"grp";
    r[3] = name;
    r[4] = code;
    r[6] = logo;
    r[8] = L"2.0";
    r[10] = status;
    r[12] = sort;
    r[13] = L"http://apps.example/x";
    r[20] = propt;
    return r;
}

TEST_F(MainBLLCloudTest, AppCatalogue)
{
    // The last column holds parts separated by semicolons: f for the function, r for the report
    // name, t for the template. A1 has a quote and a trailing line break to cope with, and C3 has
    // a first part without a bar.
    std::vector<CStringArray> rows = {
        AppRow(L"A1", L"Alpha's", L"1", L"a.png", L"2", L"f|0601;r|Sale'Rpt;t|T_Print\r\n"),
        AppRow(L"B2", L"Beta", L"-1", L"", L"1", L""),
        AppRow(L"C3", L"Gamma", L"1", L"", L"1", L"bad;r|X;t|Y"),
    };
    ASSERT_TRUE(CVelMainBLL::SaveAppInfo(rows));
    // B2 has status -1 and is left out, so two of the three rows are stored.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM S_VelApp"), 2);
    // A logo's file name gets the icon folder in front, whereas an empty logo stays empty and does
    // not become a bare folder path.
    EXPECT_EQ(Scalar(L"SELECT AppLogo FROM S_VelApp WHERE AppCode='A1'"), L"\\images\\AppMarketIcon\\a.png");
    EXPECT_EQ(Scalar(L"SELECT AppLogo FROM S_VelApp WHERE AppCode='C3'"), L"");
    EXPECT_EQ(CVelMainBLL::GetAppUrl(L"A1"), L"http://apps.example/x");

    EXPECT_EQ(CVelMainBLL::SetAppFlag(L"A1", L"Installed", 1), 1);
    // The second argument names a column, so anything beyond a plain column name must be refused.
    EXPECT_EQ(CVelMainBLL::SetAppFlag(L"A1", L"Installed=1, AppName", 1), 0);
    EXPECT_EQ(Scalar(L"SELECT CurVersion FROM S_VelApp WHERE AppCode='A1'"), L"2.0");
    // The search matches inside the name, and the quote is part of the searched text: lpha' is
    // found in Alpha's.
    Json::Value found = CJsonHelper::ParseJsonData(CVelMainBLL::QueryApps(911, 0, L"lpha'", L""));
    ASSERT_TRUE(found["FData"].isArray());
    EXPECT_EQ(found["FData"].size(), 1u);
    EXPECT_EQ(found["FData"][0]["AppCode"].asString(), "A1");
    found = CJsonHelper::ParseJsonData(CVelMainBLL::QueryApps(0, 0, L"", L""));
    EXPECT_EQ(found["FData"][0]["AppCode"].asString(), "C3"); // SortIndex 1 first

    EXPECT_EQ(CVelMainBLL::AddRptTemplate(L"A1"), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_RptList WHERE FuncName='0601' AND RptName='Sale''Rpt' AND RptTName='T_Print'"), 1);
    // Adding the template again still reports success but leaves a single T_RptList row.
    EXPECT_EQ(CVelMainBLL::AddRptTemplate(L"A1"), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_RptList WHERE RptName='Sale''Rpt'"), 1);
    EXPECT_EQ(CVelMainBLL::AddRptTemplate(L"C3"), 0); // malformed first part
    EXPECT_EQ(CVelMainBLL::AddRptTemplate(L"B2"), 0); // not in the catalogue
}

TEST_F(MainBLLCloudTest, FunctionStyleAndStatus)
{
    // The seeded rows would otherwise mix with the ones below and upset the exact orders and
    // counts.
    Exec(L"DELETE FROM S_Func");
    Exec(L"DELETE FROM S_RelFunc");
    Exec(L"DELETE FROM S_ShortCut");
    Exec(L"INSERT INTO S_Func(FuncName,FuncCode,FuncType,FuncStyle,ParentCode,SortID) VALUES "
         L"('a','M1A',2,1,'M1',3),('b','M1B',2,2,'M1',2),('c','M1C',2,0,'M1',1),('d','M2A',2,2,'M2',1)");
    Exec(L"INSERT INTO S_RelFunc(FuncCode,RelFuncCode) VALUES ('M1','M1A'),('M2','M1A'),('M1','M1B')");
    Exec(L"INSERT INTO S_ShortCut(FuncCode,UserID,SortID) VALUES ('M1B',1,1),('GONE',1,2),('M1A',2,1)");

    // Reduces a result to its codes, so that comparing vectors checks the order as well as the
    // content.
    auto codes = [](const Json::Value& v) {
        std::vector<std::string> out;
        for (const auto& f : v) out.push_back(f["FuncCode"].asString());
        return out;
    };
    // Style comes first, from high to low: 2, 1, 0 gives b, a, c. SortID alone would give c, b, a.
    EXPECT_EQ(codes(CVelMainBLL::GetSubFuncJson(L"M1")), (std::vector<std::string>{"M1B", "M1A", "M1C"}));
    EXPECT_EQ(codes(CVelMainBLL::GetSubFuncsByStyles(L"M1", 1)), (std::vector<std::string>{"M1A"}));
    // A parent without functions yields null, not an empty array.
    EXPECT_TRUE(CVelMainBLL::GetSubFuncJson(L"NONE").isNull());
    CVelMainBLL::SetFuncStyle(L"M1C", 2);
    // Both functions now have style 2, so SortID decides: M1C with 1 comes before M1B with 2.
    EXPECT_EQ(codes(CVelMainBLL::GetSubFuncsByStyle(L"M1", 2)), (std::vector<std::string>{"M1C", "M1B"}));

    CVelMainBLL::SetFuncStatus(L"M1A", 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM S_RelFunc"), 3);
    // Status 2 removes M1A's relations under both parents, leaving M1B's. Status 1 just before
    // removed none.
    CVelMainBLL::SetFuncStatus(L"M1A", 2);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM S_RelFunc"), 1);

    // Only the two shortcuts of user 1 are returned. GONE has no function behind it, yet it keeps
    // its place as an entry with blank code and name.
    Json::Value bar = CJsonHelper::ParseJsonData(CVelMainBLL::GetShortCutJson());
    ASSERT_EQ(bar["FData"].size(), 2u);
    EXPECT_EQ(bar["FData"][0]["FuncName"].asString(), "b");
    EXPECT_EQ(bar["FData"][1]["FuncCode"].asString(), "");
    EXPECT_EQ(bar["FData"][1]["FuncName"].asString(), "");
}

} // namespace
} // namespace vel::testing
