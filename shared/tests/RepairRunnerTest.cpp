// The start-up repairs: order, markers, failures, and the repairs made of a
// statement or two.
#include "DBAdapterFixture.h"

#include "SuperLog.h"
#include "Util.h"
#include "VelMainBLL.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <sqlite3.h>

namespace vel::testing {
namespace {

using Outcome = CVelMainBLL::RepairOutcome;

// Each test seeds rows, runs the repair list through RunDataRepairsFor for a version it chooses,
// and then checks the state returned for each repair, the marker kept in S_SysSetting under the
// repair's key, and the rows left in the tables. A repair that has run well leaves the marker "1"
// and is skipped on the next run, so a test that wants one to run again deletes its marker first.
// After a failure the marker reads as empty text.
class RepairRunnerTest : public DBAdapterTest {
protected:
    // A key that is not among the outcomes fails the test and then counts as Skipped, so the end
    // iterator is not dereferenced. A test for which absence is a valid result has to search the
    // outcomes itself, as the version test does.
    static Outcome::State StateOf(const std::vector<Outcome>& all, const wchar_t* key)
    {
        auto it = std::find_if(all.begin(), all.end(), [&](const Outcome& o) { return o.key == key; });
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and do
        // not compile in a function that returns one.
        EXPECT_NE(it, all.end()) << CString(key).ToUtf8();
        return it == all.end() ? Outcome::Skipped : it->state;
    }
    // Reads as empty text while the repair has no marker, which is what the failure tests compare
    // with.
    CString Marker(const wchar_t* key) { return CVelMainBLL::GetSysSetting(key); }
};

TEST_F(RepairRunnerTest, NewDatabaseRunsEveryRepairOnceAndMarksIt)
{
    const auto first = CVelMainBLL::RunDataRepairsFor(L"2.0.0.5");
    // The marker is expected for each listed outcome, including those with NothingToDo: finding
    // nothing to change also settles a repair.
    for (const Outcome& o : first) {
        EXPECT_NE(o.state, Outcome::Failed) << o.key.ToUtf8();
        EXPECT_EQ(Marker(o.key), L"1") << o.key.ToUtf8();
    }
    // Nothing to repair on a new database: those repairs do not claim changes.
    for (const wchar_t* key : {L"ZJJHD220601", L"XSD_Copies_1", L"PRODTYPE_BUG", L"DZD210601", L"BILL_BILLCLIENTCODE"})
        EXPECT_EQ(StateOf(first, key), Outcome::NothingToDo) << CString(key).ToUtf8();
    // Creating the tables again between the two runs must not clear the markers, or the second run
    // would not be all Skipped.
    db().InitDBTables();
    const auto second = CVelMainBLL::RunDataRepairsFor(L"2.0.0.5");
    for (const Outcome& o : second) EXPECT_EQ(o.state, Outcome::Skipped) << o.key.ToUtf8();
}

TEST_F(RepairRunnerTest, MarkerValues)
{
    // A null value stands for no marker row at all. No row, an empty text and "0" let the repair
    // run; "1" and also "yes" hold it back, so the marker is not compared with "1" alone.
    struct Case {
        const wchar_t* value;
        bool runs;
    } cases[] = {{nullptr, true}, {L"", true}, {L"0", true}, {L"1", false}, {L"yes", false}};
    for (const Case& c : cases) {
        // The run of an earlier case may have left "1" here. Without the delete the null case
        // would find a marker.
        Exec(L"DELETE FROM S_SysSetting WHERE SetType='XSD_Copies_1'");
        if (c.value) CVelMainBLL::SaveSysSetting(L"XSD_Copies_1", c.value);
        Exec(L"DELETE FROM T_Sale");
        // The repair sets Copies to 1, so 3 shows whether it ran: 1 afterwards if it did, 3 if the
        // marker held it back.
        Exec(L"INSERT INTO T_Sale(BillCode,Copies) VALUES ('X',3)");
        const auto out = CVelMainBLL::RunDataRepairsFor(L"2.0.0.5");
        EXPECT_EQ(StateOf(out, L"XSD_Copies_1") == Outcome::Changed, c.runs) << (c.value ? c.value : L"none");
        EXPECT_EQ(Scalar(L"SELECT Copies FROM T_Sale"), c.runs ? L"1" : L"3");
    }
}

TEST_F(RepairRunnerTest, VersionGateOfTheReceiptRepair)
{
    struct Case {
        const wchar_t* version;
        bool considered;
    } cases[] = {{L"2.0.0.4", false}, {L"2.0.0.5", true}, {L"3.1.0.0", true}, {L"2.0", false}};
    for (const Case& c : cases) {
        Exec(L"DELETE FROM S_SysSetting WHERE SetType='DZD2005001'");
        const auto out = CVelMainBLL::RunDataRepairsFor(c.version);
        // A repair the version rules out is missing from the outcomes instead of being listed as
        // Skipped, so StateOf would report a failure here.
        const bool listed = std::any_of(out.begin(), out.end(), [](const Outcome& o) { return o.key == L"DZD2005001"; });
        EXPECT_EQ(listed, c.considered) << CString(c.version).ToUtf8();
        // A repair that was ruled out gets no marker, so a later version that reaches the gate
        // still runs it.
        EXPECT_EQ(Marker(L"DZD2005001") == L"1", c.considered);
    }
}

TEST_F(RepairRunnerTest, AFailingRepairLeavesDataAndMarkerAndRunsAgain)
{
    Exec(L"INSERT INTO T_Sale(BillCode,Copies) VALUES ('A',2),('B',5)");
    // The trigger refuses the row of bill B alone, so the repair can change A before it fails.
    // ABORT undoes the statement it stops and leaves an enclosing transaction open.
    Exec(L"CREATE TRIGGER stop_b BEFORE UPDATE ON T_Sale WHEN OLD.BillCode='B' BEGIN SELECT RAISE(ABORT,'no'); END");
    auto out = CVelMainBLL::RunDataRepairsFor(L"2.0.0.5");
    EXPECT_EQ(StateOf(out, L"XSD_Copies_1"), Outcome::Failed);
    EXPECT_EQ(Marker(L"XSD_Copies_1"), L"");
    // The row the repair had already changed was rolled back with it.
    EXPECT_EQ(Scalar(L"SELECT group_concat(Copies) FROM T_Sale"), L"2,5");
    // The next repairs still ran.
    EXPECT_EQ(Marker(L"PRODSKU_ERR"), L"1");
    // With the trigger gone the same rows are repaired on the next run, which is possible because
    // the failure left no marker.
    Exec(L"DROP TRIGGER stop_b");
    out = CVelMainBLL::RunDataRepairsFor(L"2.0.0.5");
    EXPECT_EQ(StateOf(out, L"XSD_Copies_1"), Outcome::Changed);
    EXPECT_EQ(Scalar(L"SELECT group_concat(Copies) FROM T_Sale"), L"1,1");
}

// A repair's savepoint keeps the first image of each page it changes; kept
// in memory, a repair over a year's sale lines took hundreds of MB. The
// repairs' statements see the temporary store on disk (as read by a trigger
// while those changing bills run), failing or not, and the connection has it in
// memory again after.
TEST_F(RepairRunnerTest, RepairsKeepTheirJournalsOnDiskAndGiveTheStoreBack)
{
    // Collects the temp_store setting as read each time the trigger fires. The SQL function keeps
    // a pointer to this vector, so it must be unregistered before the vector goes out of scope.
    std::vector<int> seen;
    sqlite3* h = db().m_db.getHandle();
    // Registers a function without arguments that a trigger can call while the repair's statement
    // is running. The address of the vector is handed over as user data, since a lambda passed as
    // a C callback cannot capture.
    ASSERT_EQ(sqlite3_create_function(
                  h, "seen_temp_store", 0, SQLITE_UTF8, &seen,
                  [](sqlite3_context* ctx, int, sqlite3_value**) {
                      auto* into = static_cast<std::vector<int>*>(sqlite3_user_data(ctx));
                      sqlite3_exec(
                          sqlite3_context_db_handle(ctx), "PRAGMA temp_store",
                          [](void* to, int, char** values, char**) {
                              // A null value is kept as -1, which is neither FILE (1) nor MEMORY
                              // (2) and so fails the count below.
                              static_cast<std::vector<int>*>(to)->push_back(values[0] ? std::atoi(values[0]) : -1);
                              // Any other value would make sqlite3_exec stop with an abort error.
                              return 0;
                          },
                          into, nullptr);
                      sqlite3_result_null(ctx);
                  },
                  nullptr, nullptr),
              SQLITE_OK);
    struct Case {
        const char* name;
        bool fails;
    } cases[] = {{"repair that goes through", false}, {"repair that fails", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        // The first case ends with the marker set, so without this delete the second case would be
        // skipped and its trigger would not fire.
        Exec(L"DELETE FROM S_SysSetting WHERE SetType='XSD_Copies_1'");
        Exec(L"DELETE FROM T_Sale");
        Exec(L"INSERT INTO T_Sale(BillCode,Copies) VALUES ('A',2)");
        // In the failing case the setting is read before RAISE stops the statement, so there is a
        // reading for it too.
        Exec(c.fails ? L"CREATE TRIGGER probe BEFORE UPDATE ON T_Sale BEGIN SELECT seen_temp_store(); SELECT "
                       L"RAISE(ABORT,'no'); END"
                     : L"CREATE TRIGGER probe BEFORE UPDATE ON T_Sale BEGIN SELECT seen_temp_store(); END");
        const auto out = CVelMainBLL::RunDataRepairsFor(L"2.0.0.5");
        // The next case creates a trigger of the same name, so this one has to go first.
        Exec(L"DROP TRIGGER probe");
        EXPECT_EQ(StateOf(out, L"XSD_Copies_1"), c.fails ? Outcome::Failed : Outcome::Changed);
        // With no readings the comparison below would be 0 against 0 and pass without proving
        // anything.
        ASSERT_FALSE(seen.empty());
        // Each reading must be 1: one statement that ran with the store in memory makes the count
        // smaller than the size.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<long>(seen.size())) << "FILE while repairs run";
        EXPECT_EQ(Scalar(L"PRAGMA temp_store"), L"2") << "MEMORY after the repairs";
    }
    // Null callbacks remove the function from the connection, which would otherwise keep a pointer
    // to the local vector.
    sqlite3_create_function(h, "seen_temp_store", 0, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(RepairRunnerTest, FailureLinesGoToTheLog)
{
    // The empty Remark gives the repair a row to update. Without such a row the UPDATE trigger
    // would not fire, and the repair would have nothing to fail on.
    Exec(L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,SearchCode,ParentID,SortID,Remark) VALUES "
         L"(0,'x1','Name','n','0',9,'')");
    Exec(L"CREATE TRIGGER stop_t BEFORE UPDATE ON T_ProdType BEGIN SELECT RAISE(ABORT,'stop'); END");
    CVelMainBLL::RunDataRepairsFor(L"2.0.0.5");
    // The log is written out before its text is searched.
    CSuperLog::WriteLogToFile();
    EXPECT_NE(LogText().find(L"REPAIR PRODTYPE_BUG ERROR"), std::wstring::npos);
    EXPECT_EQ(Marker(L"PRODTYPE_BUG"), L"");
}

TEST_F(RepairRunnerTest, SmallRepairsOnOldData)
{
    // One value that must change beside one that must stay: the item id '0' becomes empty text,
    // 'abc' is kept.
    Exec(L"INSERT INTO T_PurchaseList(PurID,CompanyCode,ProdCode,ProdItemID) VALUES (1,'c','p','0'),(1,'c','p','abc')");
    Exec(L"INSERT INTO T_SaleList(SaleID,CompanyCode,SaleCode,SaleItemID,Copies) VALUES (1,'c','s','0',0)");
    Exec(L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,SearchCode,ParentID,SortID,Remark) VALUES "
         L"(0,'x1','Shoes','s','0',9,NULL),(0,'x2','Hats','h','0',9,'Wear/Hats')");
    // The missing employee numbers are made from the names: the Chinese name gives the initials of
    // its reading, WXM, and Bob gives BOB. An empty text and NULL both count as missing.
    Exec(L"INSERT INTO T_User(UserName,EmployeeNo) VALUES ('王小明',''),('Bob',NULL)");
    // The first value has one closing brace too many and loses it; the second is well formed and
    // must come out unchanged.
    Exec(L"INSERT INTO T_ProdItem(ProdID,ProdItemID,SKUVal) VALUES ('p','i1','{\"a\":\"b\"}}'),('p','i2','{\"a\":\"b\"}')");
    const auto out = CVelMainBLL::RunDataRepairsFor(L"2.0.0.5");
    for (const wchar_t* key : {L"ZJJHD220601", L"XSD_Copies_1", L"PRODTYPE_BUG", L"EMP_NO_BUG2", L"PRODSKU_ERR"})
        EXPECT_EQ(StateOf(out, key), Outcome::Changed) << CString(key).ToUtf8();
    // group_concat leaves out NULLs, so the leading separator shows that '0' became empty text;
    // with NULL the result would be "abc".
    EXPECT_EQ(Scalar(L"SELECT group_concat(ProdItemID,'|') FROM T_PurchaseList"), L"|abc");
    // Empty item id followed by Copies, raised from 0 to 1. A NULL on either side would make the
    // whole expression NULL.
    EXPECT_EQ(Scalar(L"SELECT SaleItemID||Copies FROM T_SaleList"), L"1");
    EXPECT_EQ(Scalar(L"SELECT Remark FROM T_ProdType WHERE ProdTypeID='x1'"), L"Shoes");
    // A Remark that is already filled is not replaced by the type's name.
    EXPECT_EQ(Scalar(L"SELECT Remark FROM T_ProdType WHERE ProdTypeID='x2'"), L"Wear/Hats");
    EXPECT_EQ(Scalar(L"SELECT EmployeeNo FROM T_User WHERE UserName='王小明'"), L"WXM");
    EXPECT_EQ(Scalar(L"SELECT EmployeeNo FROM T_User WHERE UserName='Bob'"), L"BOB");
    // This user is not inserted above but comes with the new database, and gets a number in the
    // same way.
    EXPECT_EQ(Scalar(L"SELECT EmployeeNo FROM T_User WHERE ID=1"), L"LB");
    EXPECT_EQ(Scalar(L"SELECT group_concat(SKUVal,'|') FROM T_ProdItem"), L"{\"a\":\"b\"}|{\"a\":\"b\"}");
}

TEST_F(RepairRunnerTest, FunctionTableIsDroppedOnlyWhenPresent)
{
    // Without the table the repair fails and leaves no marker, so it is tried again on the next
    // run, when the table exists.
    Exec(L"DROP TABLE S_Func");
    auto out = CVelMainBLL::RunDataRepairsFor(L"2.0.0.5");
    EXPECT_EQ(StateOf(out, L"S_Func220701"), Outcome::Failed);
    EXPECT_EQ(Marker(L"S_Func220701"), L"");
    db().InitDBTables(); // what start-up does after the repairs
    ASSERT_GT(Count(L"SELECT COUNT(*) FROM S_Func"), 0);
    // A row that the program's own seeds do not hold, to tell the old table from one created anew.
    Exec(L"INSERT INTO S_Func(FuncName,FuncCode) VALUES ('stale','OLD1')");
    out = CVelMainBLL::RunDataRepairsFor(L"2.0.0.5");
    EXPECT_EQ(StateOf(out, L"S_Func220701"), Outcome::Changed);
    EXPECT_EQ(Marker(L"S_Func220701"), L"1");
    db().InitDBTables();
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM S_Func WHERE FuncCode='OLD1'"), 0);
}

TEST_F(RepairRunnerTest, ProductViewAndTablesAreRecreated)
{
    // One row more than the seeds. After the run the count is one lower, and InitDBTables is not
    // called in between, so the run itself brings the table back with its seeds.
    Exec(L"INSERT INTO T_RptList(FuncName,RptName,RptTName) VALUES ('f','stale','t')");
    const int rpts = Count(L"SELECT COUNT(*) FROM T_RptList");
    const auto out = CVelMainBLL::RunDataRepairsFor(L"2.0.0.5");
    EXPECT_EQ(StateOf(out, L"PROSKU_V2520ERR"), Outcome::Changed);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_RptList"), rpts - 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM sqlite_master WHERE name='V_PRODLISTEX'"), 1);
}

TEST_F(RepairRunnerTest, IniRepairsAndPendingMaintenance)
{
    // An empty shop name in the ini file is filled from the setting of the same name in the
    // database.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"");
    db().SaveSysSetting(L"MOBDATASHOPNAME", L"North Shop");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LOADPRODMONTH", L"6");
    // Pending statements are separated by "$" and may have blanks around them. The select in the
    // middle must not keep the delete after it from running.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"VELRUNSET",
                              L" update T_Unit set SortID=99 where UnitID='111' $ select 1 $ delete from T_Unit where UnitID='119' ");
    CVelMainBLL::RunDataRepairsFor(L"2.0.0.5");
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L""), L"North Shop");
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"LOADPRODMONTH", L""), L"0");
    EXPECT_EQ(Scalar(L"SELECT SortID FROM T_Unit WHERE UnitID='111'"), L"99");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Unit WHERE UnitID='119'"), 0);
    // The default asked for is "x", so the empty result is the stored value and not the fallback.
    // An emptied list is not run again at the next start.
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"VELRUNSET", L"x"), L"");
    // The account rebuild ran after the shop name reached the ini file.
    EXPECT_EQ(Scalar(L"SELECT ShopName FROM T_Account WHERE AccID=1"), L"North Shop");
}

// The whole start-up of a database an old build left behind, with the
// repairs wired in as the main program wires them.
class StartupWithRepairsTest : public ProgramFolderTest {
protected:
    // The adapter is a singleton that would outlive the test, so it is closed and destroyed before
    // the program folder fixture is torn down.
    void TearDown() override
    {
        CDBAdapter::GetInstance()->CloseDB();
        CDBAdapter::DestroyInstance();
        ProgramFolderTest::TearDown();
    }
};

TEST_F(StartupWithRepairsTest, OldDatabaseIsRepairedOnceAtStart)
{
    {
        // Holds just two tables in their old form; the rest are created at start-up. The inner
        // block and close() end this connection before the adapter opens the same file.
        CppSQLite3DB old;
        old.open(Folder() + L"/VelDB.db");
        old.execDML(L"CREATE TABLE T_Sale(SaleID INTEGER PRIMARY KEY AUTOINCREMENT, BillCode VARCHAR(30), Copies INTEGER)");
        old.execDML(L"INSERT INTO T_Sale(BillCode,Copies) VALUES ('XS1',0)");
        // The old form has AUTOINCREMENT, which SQLite cannot drop from an existing table in
        // place, so the repair has to rebuild the table.
        old.execDML(L"CREATE TABLE T_Project(ID INTEGER PRIMARY KEY AUTOINCREMENT, ProjectName VARCHAR(100) NOT NULL, "
                    L"SearchCode VARCHAR(30), AccountType VARCHAR(30), ProjectType INTEGER, IsDisable INTEGER DEFAULT 0, "
                    L"IsDelete INTEGER DEFAULT 0, IsSystem INTEGER DEFAULT 0, CreateDate VARCHAR(30), LastUpdateDate "
                    L"VARCHAR(30))");
        // A row with an id of its own, to show that the rebuild keeps both id and name.
        old.execDML(L"INSERT INTO T_Project(ID,ProjectName) VALUES (42,'房租')");
        old.close();
    }
    CDBStartupHooks hooks;
    // The overload without a version, unlike the tests above. The hook lets StartUpDatabase run
    // the repairs at its own point of the start-up.
    hooks.runRepairs = [] { CVelMainBLL::RunDataRepairs(); };
    ASSERT_TRUE(CDBAdapter::GetInstance()->StartUpDatabase(hooks));
    CppSQLite3DB& db = CDBAdapter::GetInstance()->m_db;
    EXPECT_EQ(db.execScalarStr(L"SELECT group_concat(Copies) FROM T_Sale"), L"1");
    EXPECT_EQ(db.execScalarStr(L"SELECT ProjectName FROM T_Project WHERE ID=42"), L"房租");
    // Find gives -1 when the word is absent, so the table now has the new form while row 42 is
    // still in it.
    EXPECT_EQ(db.execScalarStr(L"SELECT sql FROM sqlite_master WHERE name='T_Project'").Find(L"AUTOINCREMENT"), -1);
    for (const wchar_t* key : {L"XSD_Copies_1", L"SYS_PROJECT_BUG", L"SYS_ACCOUNT_BUG", L"PRODSKU_ERR"}) {
        CString sql;
        sql.Format(L"SELECT SetVal FROM S_SysSetting WHERE SetType='%s'", key);
        EXPECT_EQ(db.execScalarStr(sql), L"1") << CString(key).ToUtf8();
    }
    // The tables the repairs dropped are back with their rows.
    EXPECT_GT(db.execScalar(L"SELECT COUNT(*) FROM S_Func"), 0);
    EXPECT_GT(db.execScalar(L"SELECT COUNT(*) FROM T_RptList"), 0);
    EXPECT_EQ(db.execScalar(L"SELECT COUNT(*) FROM sqlite_master WHERE name='V_PRODLISTEX'"), 1);
    EXPECT_EQ(db.execScalar(L"SELECT COUNT(*) FROM T_BillExtendSet WHERE BillType='销售单'"), 41);
}

} // namespace
} // namespace vel::testing
