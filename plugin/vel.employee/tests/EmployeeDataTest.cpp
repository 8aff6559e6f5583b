// The employee records: which saves are refused and why, what a save stores
// (password, enabling, the name on the sale bills), that a save is whole or
// nothing, deletion, the operator and search lists, and texts that must stay
// plain text on their way into SQL.
#include "EmpTestFixture.h"

#include "EmployeeData.h"
#include "VelMainBLL.h"

#include <sqlite3.h>

namespace vel::testing {
namespace {

// Each test arranges its rows with plain SQL through these helpers, past the checks of
// SaveEmployee, then calls the data functions and reads the tables back. The database already
// holds two employees, 老板 with ID 1 and 店员 with ID 2. Expected lists and counts below include
// them, so another built-in row would change those numbers.
class EmployeeDataTest : public PacketTest {
protected:
    // The ID is looked up by name after the insert, so a test must give names that are not yet in
    // the table. The row gets no password and no privilege codes.
    CString Add(const wchar_t* name, const wchar_t* no, int isUser = 1, int isDelete = 0)
    {
        m_db->ExecBound(L"INSERT INTO T_User(UserName,EmployeeNo,IsUser,IsDelete) VALUES (?,?,?,?)",
                        {name, no, isUser, isDelete});
        return m_db->ScalarBound(L"SELECT ID FROM T_User WHERE UserName=?", {name});
    }
    // A complete field vector for SaveEmployee, indexed by the EMP_ constants. An empty id means a
    // new employee, any other an update of that row. The fixed texts reappear as expected values
    // in the test that checks the stored columns, so a change here has to be made there too.
    static std::vector<CString> Fields(const CString& id, const CString& name, const CString& no,
                                       const CString& isUser = L"1", const CString& password = L"")
    {
        std::vector<CString> f(EMP_FIELD_COUNT);
        f[EMP_NAME] = name;
        f[EMP_PASSWORD] = password;
        f[EMP_SEX] = L"女";
        f[EMP_BIRTHDAY] = L"1990-01-02";
        f[EMP_NO] = no;
        f[EMP_POSITION] = L"店长";
        f[EMP_TEL] = L"13800000000";
        f[EMP_EMAIL] = L"a@b.c";
        f[EMP_ADDR] = L"长街1号";
        f[EMP_REMARK] = L"备注";
        f[EMP_HEADPIC] = L"pic1";
        f[EMP_IMG] = L"p2,p3,";
        f[EMP_ID] = id;
        f[EMP_ISUSER] = isUser;
        return f;
    }
    // Reads the first value of a query as a number, be it a count or a flag. Text that does not
    // begin with a number comes out as 0.
    int Rows(const CString& sql, std::initializer_list<CppSQLite3Value> values)
    {
        return std::wcstol(m_db->ScalarBound(sql, values), nullptr, 10);
    }
    // Names in the order the query delivers them, so comparing the result with a list checks the
    // order as well as the content.
    std::vector<CString> Names(CppSQLite3Query q)
    {
        std::vector<CString> names;
        for (; !q.eof(); q.nextRow()) names.push_back(q.getStringField(L"UserName"));
        return names;
    }
    // The same for a JSON result. Anything but an array, such as the null value of a look-up
    // without hits, becomes an empty list and so equals an expected {}.
    static std::vector<CString> Names(const Json::Value& rows)
    {
        std::vector<CString> names;
        if (rows.isArray())
            for (const Json::Value& r : rows) names.push_back(CString(r["UserName"].asString().c_str()));
        return names;
    }
    // Codes in rowid order, normally the order of writing, so a comparison with
    // DefaultPrivilegeCodes() also covers the sequence in which they were stored.
    std::vector<CString> CodesOf(const CString& id)
    {
        std::vector<CString> codes;
        CppSQLite3Query q = m_db->QueryBound(L"SELECT PrivCode FROM T_User_Privilege WHERE UserID=? ORDER BY rowid",
                                             {std::wcstoll(id, nullptr, 10)});
        for (; !q.eof(); q.nextRow()) codes.push_back(q.getStringField(0));
        return codes;
    }
};

// The cases run in order on one database and build on each other: the "A%1" case needs the "A_1"
// row saved just before it, and Zhang's operator flag is already cleared when his later cases are
// refused.
TEST_F(EmployeeDataTest, SavesAreRefusedForATakenNameOrNumberAndForBuiltInNonOperators)
{
    // Saving Zhang under his own name and number must pass, so the duplicate check has to leave
    // out the row being saved. Taking T01 from the other employee must still fail.
    const CString zhang = Add(L"张三", L"Z01");
    // A disabled employee goes on blocking both his name and his number.
    Add(L"停用员工", L"T01", 1, 1);
    struct Case {
        const wchar_t* id;
        const wchar_t* name;
        const wchar_t* no;
        const wchar_t* isUser;
        const wchar_t* error; // null: saved
    };
    // Either a taken name or a taken number is enough for a refusal, and the message quotes both
    // as entered. For the built-in IDs 1 and 2 an operator flag of "0" or an empty one is refused.
    // The ID "2 or 1=1" must end in an error instead of becoming part of a condition that fits the
    // whole table.
    const Case cases[] = {
        {L"", L"张三", L"N01", L"1", L"员工姓名：张三 或工号：N01 已存在！"},
        {L"", L"李四", L"Z01", L"1", L"员工姓名：李四 或工号：Z01 已存在！"},
        {L"", L"停用员工", L"N02", L"1", L"员工姓名：停用员工 或工号：N02 已存在！"},
        {L"", L"王五", L"T01", L"1", L"员工姓名：王五 或工号：T01 已存在！"},
        {zhang, L"张三", L"Z01", L"0", nullptr},
        {zhang, L"张三", L"T01", L"1", L"员工姓名：张三 或工号：T01 已存在！"},
        {zhang, L"停用员工", L"Z01", L"1", L"员工姓名：停用员工 或工号：Z01 已存在！"},
        {L"1", L"老板", L"LB", L"0", L"内置员工必须是系统操作员！"},
        {L"2", L"店员", L"YG", L"", L"内置员工必须是系统操作员！"},
        {L"2", L"店员", L"YG", L"1", nullptr},
        {L"2 or 1=1", L"店员", L"YG", L"1", L"保存员工失败！305行错误"},
        {L"", L"O'Neil", L"A_1", L"1", nullptr},
        // "_" and "%" are no wildcards: "A%1" is another number than "A_1".
        {L"", L"O%Neil", L"A%1", L"1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.name).ToUtf8() + " / " + CString(c.id).ToUtf8());
        const int before = Rows(L"SELECT COUNT(*) FROM T_User", {});
        // Starting with an old text shows that a successful save empties the message and a refused
        // one replaces it.
        CString error = L"stale";
        const int saved = SaveEmployee(error, Fields(c.id, c.name, c.no, c.isUser));
        EXPECT_EQ(c.error ? 0 : 1, saved);
        EXPECT_EQ(CString(c.error ? c.error : L""), error);
        // Just the accepted cases without an ID add a row. Updates and refusals must leave the
        // count as it was.
        const bool added = !c.error && CString(c.id).IsEmpty();
        EXPECT_EQ(before + (added ? 1 : 0), Rows(L"SELECT COUNT(*) FROM T_User", {}));
        if (!c.error) EXPECT_EQ(1, Rows(L"SELECT COUNT(*) FROM T_User WHERE UserName=? AND EmployeeNo=?", {c.name, c.no}));
    }
    // The built-in clerk kept its operator flag; Zhang lost it as saved.
    EXPECT_EQ(1, Rows(L"SELECT IsUser FROM T_User WHERE ID=2", {}));
    EXPECT_EQ(0, Rows(L"SELECT IsUser FROM T_User WHERE ID=?", {zhang}));
    // A taken name is enough for a hit even though the number x is free.
    EXPECT_EQ(1, EmployeeExists(L"", L"O'Neil", L"x"));
    // Read as a LIKE pattern, "O_Neil" would fit the stored "O'Neil" and "O%Neil". Compared as
    // plain text it fits neither, and the number A_2 is free.
    EXPECT_EQ(0, EmployeeExists(L"", L"O_Neil", L"A_2"));
}

TEST_F(EmployeeDataTest, APasswordIsStoredAsBase64OfItsGbkBytesAndTheLoginAcceptsIt)
{
    struct Case {
        const wchar_t* password;
        const wchar_t* stored; // independently encoded
    };
    // The expected texts can be worked out by hand: 密码1 is C3 DC C2 EB 31 in GBK, and Base64 turns
    // these five bytes into w9zC6zE=. In UTF-8 the two characters would take three bytes each and
    // give another text. Where stored is null, just the login is checked.
    const Case cases[] = {{L"", L""}, {L"abc", L"YWJj"}, {L"密码1", L"w9zC6zE="}, {L"a'b%", nullptr}, {L"长长的中文密码", nullptr}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.password).ToUtf8());
        CString name;
        // Names and numbers must be unique, so each case gets its own employee, with one text
        // serving as both name and number.
        name.Format(L"员工%d", ++n);
        CString error;
        ASSERT_EQ(1, SaveEmployee(error, Fields(L"", name, name, L"1", c.password))) << error.ToUtf8();
        const CString stored = m_db->ScalarBound(L"SELECT Password FROM T_User WHERE UserName=?", {name});
        if (c.stored) EXPECT_EQ(CString(c.stored), stored);
        CString no;
        EXPECT_TRUE(CVelMainBLL::CheckUserLogin(name, c.password, no));
        // The login hands back the employee number, which equals the name here.
        EXPECT_EQ(name, no);
        // One extra letter must fail. For the empty password this means that "x" does not open an
        // account without a password.
        EXPECT_FALSE(CVelMainBLL::CheckUserLogin(name, CString(c.password) + L"x", no));
        // Saved again as an existing employee, the same text logs in.
        ASSERT_EQ(1, SaveEmployee(error, Fields(m_db->ScalarBound(L"SELECT ID FROM T_User WHERE UserName=?", {name}),
                                                name, name, L"1", c.password)));
        EXPECT_TRUE(CVelMainBLL::CheckUserLogin(name, c.password, no));
    }
}

// A password is stored as Base64 of its GBK bytes, the form peers read: a
// character GBK lacks would come back as "?", lock the owner out and let
// "lock?" in. Such a password is refused and the stored one stays.
TEST_F(EmployeeDataTest, APasswordGbkCannotHoldIsRefusedAndAnEmptyOneKeepsTheStoredOne)
{
    const CString id = Add(L"小李", L"L01");
    CString error;
    ASSERT_EQ(1, SaveEmployee(error, Fields(id, L"小李", L"L01", L"1", L"old pw"))) << error.ToUtf8();
    // The encoded form of "old pw" is the reference: a refused save, or one with an empty
    // password, must leave exactly this text in the row.
    const CString stored = m_db->ScalarBound(L"SELECT Password FROM T_User WHERE ID=?", {id});
    struct Case {
        const wchar_t* password;
        bool saved;
    };
    // GBK has codes for Ω and é, so not everything outside Chinese and ASCII is refused. It has
    // none for Hangul or for the emoji.
    const Case cases[] = {
        {L"lock🔒", false}, {L"Ωmega", true}, {L"한글", false}, {L"café", true}, {L"密码", true}, {L"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.password).ToUtf8());
        // Each password is tried first on a new employee (empty ID) and then on the existing 小李,
        // because an empty password means different things for the two.
        for (const CString& who : {CString(), id}) {
            error = L"stale";
            // Building the name and number from the password keeps the new employees apart:
            // "Ωmega" gives 新Ωmega with number XΩmega, and the empty password gives 新 with number
            // X.
            const CString name = who.IsEmpty() ? CString(L"新") + c.password : CString(L"小李");
            const CString no = who.IsEmpty() ? CString(L"X") + c.password : CString(L"L01");
            const int users = Rows(L"SELECT COUNT(*) FROM T_User", {});
            const int saved = SaveEmployee(error, Fields(who, name, no, L"1", c.password));
            if (!c.saved) {
                EXPECT_EQ(0, saved);
                EXPECT_EQ(CString(L"密码中含有系统限制字符，请修改！"), error);
                EXPECT_EQ(users, Rows(L"SELECT COUNT(*) FROM T_User", {}));
                EXPECT_EQ(stored, m_db->ScalarBound(L"SELECT Password FROM T_User WHERE ID=?", {id}));
                CString employeeNo;
                EXPECT_FALSE(CVelMainBLL::CheckUserLogin(L"小李", L"lock?", employeeNo));
                continue;
            }
            ASSERT_EQ(1, saved) << error.ToUtf8();
            CString employeeNo;
            // For a new employee there is no earlier password to keep, so an empty one is stored
            // as such and the login with an empty text works. That case takes the other branch.
            if (!who.IsEmpty() && CString(c.password).IsEmpty()) {
                // An existing employee saved with an empty box keeps his password.
                EXPECT_EQ(stored, m_db->ScalarBound(L"SELECT Password FROM T_User WHERE ID=?", {id}));
                EXPECT_TRUE(CVelMainBLL::CheckUserLogin(L"小李", L"old pw", employeeNo));
            } else {
                EXPECT_TRUE(CVelMainBLL::CheckUserLogin(name, c.password, employeeNo));
            }
            if (!who.IsEmpty()) {
                // Back to the old password for the next case.
                ASSERT_EQ(1, SaveEmployee(error, Fields(id, L"小李", L"L01", L"1", L"old pw")));
            }
        }
    }
}

// A new employee gets the default codes its maker holds; the administrator
// passes on the whole default set.
TEST_F(EmployeeDataTest, ANewEmployeeNeverGetsACodeItsMakerLacks)
{
    const CString maker = Add(L"店长", L"M01");
    // Of these six codes the default set contains 01, 0101 and 010101. The other three are held by
    // the maker but are no defaults, so they must not be passed on either.
    for (const wchar_t* code : {L"01", L"0101", L"010101", L"0501", L"050102", L"0206"}) AddUserPrivilege(maker, code);
    // SaveEmployee takes the maker from these values and not from an argument: _CURLOGIN holds the
    // ID of the user logged in, and _ISADMIN decides whether the default set is cut down to his
    // codes.
    SetValue(L"_CURLOGIN", maker);
    SetValue(L"_ISADMIN", L"0");
    CString error;
    ASSERT_EQ(1, SaveEmployee(error, Fields(L"", L"学徒", L"S01"))) << error.ToUtf8();
    // The result is the overlap of both sets: a default code the maker lacks is missing, and so is
    // his 0501.
    EXPECT_EQ((std::vector<CString>{L"01", L"0101", L"010101"}), CodesOf(GetEmployeeID(L"学徒")));
    SetValue(L"_CURLOGIN", L"1");
    SetValue(L"_ISADMIN", L"1");
    ASSERT_EQ(1, SaveEmployee(error, Fields(L"", L"学徒二", L"S02"))) << error.ToUtf8();
    EXPECT_EQ(DefaultPrivilegeCodes().size(), CodesOf(GetEmployeeID(L"学徒二")).size());
}

TEST_F(EmployeeDataTest, SavingStoresEveryFieldEnablesTheEmployeeAndCarriesARenameToItsSales)
{
    // The row starts disabled, so the expected IsDelete of 0 can come only from the save.
    const CString id = Add(L"旧名", L"J01", 1, 1);
    const CString other = Add(L"别人", L"B01");
    // Two bills belong to the renamed employee and one to somebody else, which shows that the
    // rename follows the user ID and does not spread to other bills.
    Exec(L"INSERT INTO T_Sale(BillCode,UserID,UserName) VALUES ('S1'," + id + L",'旧名'),('S2'," + id +
         L",'旧名'),('S3'," + other + L",'别人')");
    CString error;
    ASSERT_EQ(1, SaveEmployee(error, Fields(id, L"新名", L"J01", L"1"))) << error.ToUtf8();
    CppSQLite3Query q = m_db->QueryBound(L"SELECT * FROM T_User WHERE ID=?", {std::wcstoll(id, nullptr, 10)});
    ASSERT_FALSE(q.eof());
    // The values come from Fields(). Password is empty because the row had none and the save
    // brought none.
    const std::pair<const wchar_t*, const wchar_t*> want[] = {
        {L"UserName", L"新名"}, {L"Password", L""}, {L"Sex", L"女"}, {L"Birthday", L"1990-01-02"},
        {L"EmployeeNo", L"J01"}, {L"Position", L"店长"}, {L"Tel", L"13800000000"}, {L"Email", L"a@b.c"},
        {L"Addr", L"长街1号"}, {L"Remark", L"备注"}, {L"HeadPic", L"pic1"}, {L"Img", L"p2,p3,"},
        {L"IsUser", L"1"}, {L"IsDelete", L"0"},
    };
    for (const auto& [column, value] : want) EXPECT_EQ(CString(value), q.getStringField(column)) << CString(column).ToUtf8();
    q.finalize();
    EXPECT_EQ(2, Rows(L"SELECT COUNT(*) FROM T_Sale WHERE UserName='新名' AND UserID=?", {id}));
    EXPECT_EQ(1, Rows(L"SELECT COUNT(*) FROM T_Sale WHERE UserName='别人'", {}));
}

TEST_F(EmployeeDataTest, AKeptNameLeavesTheSaleBillsAlone)
{
    // T_Sale has no index on UserID: a save that keeps the name must not
    // scan it. A refusing trigger shows whether it was touched.
    const CString id = Add(L"店员甲", L"D01");
    // SQLite fires this trigger once for each row an UPDATE matches. It therefore needs a bill of
    // this very employee in the table, or the test would pass without proving anything. Inserting
    // the bill is not affected.
    Exec(L"CREATE TRIGGER no_sale_update BEFORE UPDATE ON T_Sale BEGIN SELECT RAISE(ABORT,'sale touched'); END");
    Exec(L"INSERT INTO T_Sale(BillCode,UserID,UserName) VALUES ('S1'," + id + L",'店员甲')");
    CString error;
    EXPECT_EQ(1, SaveEmployee(error, Fields(id, L"店员甲", L"D02", L"1"))) << error.ToUtf8();
    // The number did change, so the save really wrote the employee and was not merely skipped.
    EXPECT_EQ(CString(L"D02"), m_db->ScalarBound(L"SELECT EmployeeNo FROM T_User WHERE ID=?", {id}));
}

// Both halves use triggers that raise an error in the middle of a save. The text given to RAISE
// comes back behind the fixed start of the message, which shows that the intended step failed and
// not an earlier check.
TEST_F(EmployeeDataTest, ASaveThatFailsHalfWayLeavesNothingBehind)
{
    const CString id = Add(L"甲", L"A01");
    Exec(L"INSERT INTO T_Sale(BillCode,UserID,UserName) VALUES ('S1'," + id + L",'甲')");
    // A new employee whose privileges cannot be written is not kept.
    Exec(L"CREATE TRIGGER no_priv BEFORE INSERT ON T_User_Privilege WHEN NEW.PrivCode='0601' "
         L"BEGIN SELECT RAISE(ABORT,'no privileges'); END");
    CString error;
    EXPECT_EQ(0, SaveEmployee(error, Fields(L"", L"新人", L"X01")));
    EXPECT_EQ(CString(L"保存员工失败！错误信息no privileges"), error);
    EXPECT_EQ(0, Rows(L"SELECT COUNT(*) FROM T_User WHERE UserName='新人'", {}));
    // Codes written before the refused one must go together with the employee, or they would be
    // left pointing at an ID that no longer exists.
    EXPECT_EQ(0, Rows(L"SELECT COUNT(*) FROM T_User_Privilege WHERE UserID NOT IN (SELECT ID FROM T_User)", {}));
    // A rename whose sale bills cannot follow is not kept either.
    Exec(L"CREATE TRIGGER no_sale BEFORE UPDATE ON T_Sale BEGIN SELECT RAISE(ABORT,'sales locked'); END");
    // Just the name changes here, from 甲 to 乙, so the bill has to be updated and the trigger
    // strikes. Employee and bill must both still read 甲 afterwards.
    EXPECT_EQ(0, SaveEmployee(error, Fields(id, L"乙", L"A01")));
    EXPECT_EQ(CString(L"保存员工失败！错误信息sales locked"), error);
    EXPECT_EQ(CString(L"甲"), m_db->ScalarBound(L"SELECT UserName FROM T_User WHERE ID=?", {id}));
    EXPECT_EQ(CString(L"甲"), m_db->ScalarBound(L"SELECT UserName FROM T_Sale WHERE BillCode='S1'", {}));
    // The connection is usable afterwards: nothing was left open.
    Exec(L"DROP TRIGGER no_priv");
    // The same name and number as in the refused save: they must be free again, which a leftover
    // row would prevent.
    EXPECT_EQ(1, SaveEmployee(error, Fields(L"", L"新人", L"X01"))) << error.ToUtf8();
}

// Codes are hierarchical by prefix, so the last check looks at the start of a code: "0105"
// contains "05" at position 2 and is allowed, while "0501" would be found at 0 and fail.
TEST_F(EmployeeDataTest, ANewEmployeeHoldsExactlyTheDefaultCodes)
{
    CString error;
    ASSERT_EQ(1, SaveEmployee(error, Fields(L"", L"新员工", L"N01")));
    const CString id = GetEmployeeID(L"新员工");
    const std::vector<CString> codes = CodesOf(id);
    // The comparison with DefaultPrivilegeCodes() would pass for whatever that set contains. The
    // fixed count and the codes named below pin the set itself, so extending it means changing
    // this number too.
    ASSERT_EQ(45u, codes.size());
    std::vector<CString> want(DefaultPrivilegeCodes().begin(), DefaultPrivilegeCodes().end());
    EXPECT_EQ(want, codes);
    for (const wchar_t* code : {L"0105", L"0106", L"01", L"011002", L"9902"})
        EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), CString(code))) << CString(code).ToUtf8();
    // Nothing of suppliers, products, funds or employees.
    for (const CString& c : codes)
        for (const wchar_t* group : {L"02", L"03", L"04", L"05"}) EXPECT_NE(0, c.Find(group)) << c.ToUtf8();
}

TEST_F(EmployeeDataTest, DefaultPrivilegesReplaceWhatTheUserHeldAllOrNothing)
{
    const CString id = Add(L"老员工", L"L01");
    for (const wchar_t* code : {L"05", L"0504", L"01"}) AddUserPrivilege(id, code);
    // An empty code is dropped without adding a row, which is why the count below stays at 3.
    AddUserPrivilege(id, L"");
    EXPECT_EQ(3u, CodesOf(id).size());
    EXPECT_TRUE(SetDefaultPrivileges(L"老员工"));
    std::vector<CString> want(DefaultPrivilegeCodes().begin(), DefaultPrivilegeCodes().end());
    // 05 and 0504 are no defaults and must be gone. 01 is one and was held before, and it must not
    // appear twice.
    EXPECT_EQ(want, CodesOf(id));

    // A name without a row changes nothing anywhere.
    const int all = Rows(L"SELECT COUNT(*) FROM T_User_Privilege", {});
    EXPECT_FALSE(SetDefaultPrivileges(L"无此人"));
    EXPECT_FALSE(SetDefaultPrivileges(L""));
    EXPECT_EQ(all, Rows(L"SELECT COUNT(*) FROM T_User_Privilege", {}));

    // A code that cannot be written leaves the user as before, not half done.
    const CString other = Add(L"另一个", L"L02");
    AddUserPrivilege(other, L"05");
    Exec(L"CREATE TRIGGER no_code BEFORE INSERT ON T_User_Privilege WHEN NEW.PrivCode='010121' "
         L"BEGIN SELECT RAISE(ABORT,'refused'); END");
    // The old codes have to go before the new ones are complete, so a failure must bring back the
    // removed 05 as well as undo the new rows.
    EXPECT_FALSE(SetDefaultPrivileges(L"另一个"));
    EXPECT_EQ(std::vector<CString>{L"05"}, CodesOf(other));
}

TEST_F(EmployeeDataTest, LookUpsByName)
{
    const CString id = Add(L"O'Brien", L"Q1");
    // As a LIKE pattern "O%Brien" would fit both this name and "O'Brien". The case below expects
    // it to find nobody.
    Add(L"O_Brien", L"Q2", 1, 1);
    struct Case {
        const wchar_t* name;
        const wchar_t* id; // null: none
    };
    for (const Case& c : {Case{L"O'Brien", id}, Case{L"O%Brien", nullptr}, Case{L"无此人", nullptr}, Case{L"老板", L"1"}}) {
        SCOPED_TRACE(CString(c.name).ToUtf8());
        // GetEmployeeID and GetUserIDByName must give the same answer, an empty text for an
        // unknown name.
        EXPECT_EQ(CString(c.id ? c.id : L""), GetEmployeeID(c.name));
        EXPECT_EQ(CString(c.id ? c.id : L""), GetUserIDByName(c.name));
        const Json::Value rows = GetEmployeeByName(c.name);
        EXPECT_EQ(c.id ? 1u : 0u, rows.isArray() ? rows.size() : 0u);
    }
    // An empty name is answered without asking the database.
    int statements = 0;
    // SQLite calls this back as each statement starts to run on the connection, so the counter
    // shows whether a look-up reached the database at all.
    sqlite3_trace_v2(m_db->m_db.getHandle(), SQLITE_TRACE_STMT,
                     [](unsigned, void* count, void*, void*) {
                         ++*static_cast<int*>(count);
                         return 0;
                     },
                     &statements);
    EXPECT_EQ(CString(), GetUserIDByName(L""));
    EXPECT_EQ(0, statements);
    // The counter-check: an ordinary name must raise the count. Without it a trace that was not
    // working would also give the 0 above.
    EXPECT_EQ(CString(L"1"), GetUserIDByName(L"老板"));
    EXPECT_LT(0, statements);
    // The trace holds a pointer to the local counter, so it has to be switched off before the
    // function returns. A later statement on the connection would otherwise write to a variable
    // that is gone.
    sqlite3_trace_v2(m_db->m_db.getHandle(), 0, nullptr, nullptr);
}

// The second argument chooses the way: 1 removes the row, 0 keeps it and sets IsDelete.
TEST_F(EmployeeDataTest, DeletingHardOrSoftAndABlankName)
{
    const CString a = Add(L"甲'一", L"D1");
    const CString b = Add(L"乙", L"D2");
    Add(L"丙", L"D3");
    AddUserPrivilege(a, L"01");
    const int before = Rows(L"SELECT COUNT(*) FROM T_User", {});
    // Blank names must hit nobody in either way, and "%" is a name like any other, not a pattern
    // for the whole table.
    DeleteEmployee(L"  ", 1);
    DeleteEmployee(L"", 0);
    DeleteEmployee(L"%", 1);
    EXPECT_EQ(before, Rows(L"SELECT COUNT(*) FROM T_User", {}));
    EXPECT_EQ(0, Rows(L"SELECT COUNT(*) FROM T_User WHERE IsDelete=1", {}));

    DeleteEmployee(L"甲'一", 1);
    DeleteEmployee(L"乙", 0);
    EXPECT_EQ(0, Rows(L"SELECT COUNT(*) FROM T_User WHERE ID=?", {a}));
    EXPECT_EQ(1, Rows(L"SELECT IsDelete FROM T_User WHERE ID=?", {b}));
    EXPECT_EQ(0, Rows(L"SELECT IsDelete FROM T_User WHERE UserName='丙'", {}));
    // With two built-in and three added employees this goes from 5 to 4: the hard deletion took
    // one row, the soft one none.
    EXPECT_EQ(before - 1, Rows(L"SELECT COUNT(*) FROM T_User", {}));
    // The rights of a removed employee stay, as they always did.
    EXPECT_EQ(1, Rows(L"SELECT COUNT(*) FROM T_User_Privilege WHERE UserID=?", {a}));
}

TEST_F(EmployeeDataTest, OperatorsOtherThanTheBossAndTheNamedOne)
{
    // The four rows separate the conditions: a disabled operator is still listed, while an
    // employee without the operator flag is not.
    Add(L"收银员", L"S1");
    Add(L"停用收银", L"S2", 1, 1);
    Add(L"后厨", L"S3", 0);
    Add(L"x' or '1'='1", L"S4");
    struct Case {
        const wchar_t* except;
        std::vector<CString> want;
    };
    // 老板 is missing from each list, so excluding him by name gives the same result as excluding
    // nobody. The name with quotes must be left out as one text. Pasted into the SQL it would
    // change the condition.
    const Case cases[] = {
        {L"", {L"店员", L"收银员", L"停用收银", L"x' or '1'='1"}},
        {L"收银员", {L"店员", L"停用收银", L"x' or '1'='1"}},
        {L"x' or '1'='1", {L"店员", L"收银员", L"停用收银"}},
        {L"老板", {L"店员", L"收银员", L"停用收银", L"x' or '1'='1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.except).ToUtf8());
        EXPECT_EQ(c.want, Names(GetOperatorsExcept(c.except)));
    }
    EXPECT_EQ(0, IsBossPasswordSet());
    // Any stored text counts as a password that is set. The row with ID 1 is the one that is
    // asked.
    Exec(L"UPDATE T_User SET Password='YWJj' WHERE ID=1");
    EXPECT_EQ(1, IsBossPasswordSet());
}

TEST_F(EmployeeDataTest, TheListFindsTheSearchTextAsPlainText)
{
    Add(L"张三", L"Z01");
    Add(L"100%员工", L"P01");
    Add(L"a_b", L"U01");
    Add(L"axb", L"U02");
    Add(L"停用的张", L"T01", 1, 1);
    Add(L"O'Hara", L"Q01");
    // Gives one employee a phone, an address and a remark, so that a hit on these texts can come
    // only from those columns.
    m_db->ExecBound(L"UPDATE T_User SET Tel='13912345678', Addr='东门', Remark='夜班' WHERE UserName='axb'", {});
    struct Case {
        const wchar_t* search;
        // With 1 the disabled employees are listed in addition to the others, not in their place.
        int showDeleted;
        std::vector<CString> want;
    };
    // A hit may lie anywhere in a column: "1234" is found inside 13912345678, and "U0" in the
    // numbers U01 and U02. "a_" must find a_b but not axb, which a wildcard would let in. The
    // names are expected in the order in which the rows were added.
    const Case cases[] = {
        {L"", 0, {L"老板", L"店员", L"张三", L"100%员工", L"a_b", L"axb", L"O'Hara"}},
        {L"", 1, {L"老板", L"店员", L"张三", L"100%员工", L"a_b", L"axb", L"停用的张", L"O'Hara"}},
        {L"张", 0, {L"张三"}},
        {L"张", 1, {L"张三", L"停用的张"}},
        {L"%", 0, {L"100%员工"}},
        {L"_", 0, {L"a_b"}},
        {L"a_", 0, {L"a_b"}},
        {L"'", 0, {L"O'Hara"}},
        {L"U0", 0, {L"a_b", L"axb"}},
        {L"1234", 0, {L"axb"}},
        {L"东门", 0, {L"axb"}},
        {L"夜班", 0, {L"axb"}},
        {L"\\", 0, {}},
        {L"' or 1=1 --", 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.search).ToUtf8());
        EXPECT_EQ(c.want, Names(GetEmployeeList(c.search, c.showDeleted)));
    }
}

TEST_F(EmployeeDataTest, AUsersPrivilegeListMarksWhatTheUserHolds)
{
    const CString id = Add(L"查看员", L"V1");
    AddUserPrivilege(id, L"0101");
    AddUserPrivilege(id, L"010101");
    int rows = 0, selected = 0;
    CString previousOrder;
    // The list has a row for each privilege there is, held or not, with IsSelect telling them
    // apart.
    for (CppSQLite3Query q = GetUserPrivilegeList(id); !q.eof(); q.nextRow()) {
        ++rows;
        // The 0 stands in for a NULL, so an unmarked row counts as not held whichever way the
        // query expresses it.
        if (q.getIntField(L"IsSelect", 0) == 1) {
            ++selected;
            const CString code = q.getStringField(L"Code");
            EXPECT_TRUE(code == L"0101" || code == L"010101") << code.ToUtf8();
        }
    }
    EXPECT_EQ(Rows(L"SELECT COUNT(*) FROM T_Privilege", {}), rows);
    EXPECT_EQ(2, selected);
    // A user ID that is no number gives nothing rather than every row.
    EXPECT_TRUE(GetUserPrivilegeList(L"0 or 1=1").eof());
    EXPECT_TRUE(GetUserPrivilegeList(L"2; DELETE FROM T_User").eof());
    // The two built-in employees and the viewer: the DELETE behind the semicolon was not run.
    EXPECT_EQ(3, Rows(L"SELECT COUNT(*) FROM T_User", {}));
}

TEST_F(EmployeeDataTest, CommissionRulesAreInsertedThenUpdated)
{
    // Without a stored rule the answer is a null value, not an empty array, so a caller must check
    // before indexing.
    EXPECT_TRUE(GetBonusSetting(1).isNull());
    EXPECT_EQ(1, SaveBonusSetting(1, L"固定比例", L"5"));
    // The quote has to come back unchanged, which shows that the value is not pasted into the SQL.
    EXPECT_EQ(1, SaveBonusSetting(3, L"固定金额", L"2'0"));
    EXPECT_EQ(1, SaveBonusSetting(1, L"固定比例", L"7.5"));
    const Json::Value one = GetBonusSetting(1);
    ASSERT_TRUE(one.isArray());
    // One row after two saves for the same number: the second replaced 5 by 7.5 and did not add a
    // rule.
    ASSERT_EQ(1u, one.size());
    EXPECT_EQ("固定比例", one[0]["BonusType"].asString());
    EXPECT_EQ("7.5", one[0]["BonusVal"].asString());
    EXPECT_EQ("2'0", GetBonusSetting(3)[0]["BonusVal"].asString());
    // 0 asks for the rules of every number, here those saved for 1 and 3.
    EXPECT_EQ(2u, GetBonusSetting(0).size());
    EXPECT_TRUE(GetBonusSetting(2).isNull());
}

} // namespace
} // namespace vel::testing
