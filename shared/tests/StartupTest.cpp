// Bringing the database up at the main program's start.
#include "DBAdapterFixture.h"
#include "Util.h"

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace vel::testing {
namespace {

// Runs StartUpDatabase in a program folder that holds no database, an older one or an unusable
// file, and checks the tables, settings and files it leaves. The hooks show in which order the
// steps run. The adapter is one instance for the whole process and the database identity is also
// kept in shared memory, so both must be cleared after each test.
class StartupTest : public ProgramFolderTest {
protected:
    void TearDown() override
    {
        CDBAdapter::GetInstance()->CloseDB();
        CDBAdapter::DestroyInstance();
        CUtil::CreateMemoryMapping(L"CLTDBVER", L"");
        ProgramFolderTest::TearDown();
    }
    // Asks for the instance at each use. A test may destroy it halfway, and a reference kept from
    // before would then dangle.
    CDBAdapter& db() { return *CDBAdapter::GetInstance(); }
};

TEST_F(StartupTest, ANewDatabaseIsCreatedWithItsIdentity)
{
    std::vector<std::string> steps;
    CDBStartupHooks hooks;
    hooks.recreatePrintDB = [&] { steps.push_back("print"); };
    hooks.runRepairs = [&] { steps.push_back("repairs"); };
    ASSERT_TRUE(db().StartUpDatabase(hooks));
    EXPECT_EQ(steps, (std::vector<std::string>{"print", "repairs"}));
    EXPECT_TRUE(fs::exists(Path("VelDB.db")));
    EXPECT_EQ(db().GetSysSetting(L"APPDBCURVER", L""), L"56");
    EXPECT_TRUE(db().m_db.tableExists(L"T_Sale"));
    EXPECT_EQ(db().ExecForScalarInt(L"SELECT COUNT(*) FROM sqlite_master WHERE type='view'"), 2);
    const CString id = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", L"");
    // The identity is random enough to be checked by length only, but the settings file and shared
    // memory must hold the same one.
    EXPECT_GE(id.GetLength(), 16);
    EXPECT_EQ(CUtil::GetMemoryValue(L"CLTDBVER"), id);
}

TEST_F(StartupTest, AnOldDatabaseIsUpgradedBeforeTheRepairsRun)
{
    // An older database: version 50, without the cloud order tables.
    {
        // Starts from a current database and sets it back; closing and destroying the adapter then
        // makes the next start open the file afresh.
        ASSERT_TRUE(db().StartUpDatabase());
        db().ExecDML(L"UPDATE S_SysSetting SET SetVal='50' WHERE SetType='APPDBCURVER'");
        db().ExecDML(L"DROP TABLE T_CloudProd");
        db().CloseDB();
        CDBAdapter::DestroyInstance();
    }
    // The second number of a step is its version. From version 50, step 49 is passed over, so
    // U_Old never appears, while 53 and 56 run.
    WriteScriptFile(Path("plugindb/56.db"),
                    {{1, 49, L"CREATE TABLE U_Old(a)"},
                     {2, 53, L"ALTER TABLE T_Sale ADD COLUMN UpgradeMark TEXT"},
                     {3, 56, L"INSERT INTO S_SysSetting(SetType,SetVal) VALUES ('UPGRADED','yes')"}});
    WriteScriptFile(Path("pluginreg/app.db"), {{1, 1, L"INSERT INTO S_SysSetting(SetType,SetVal) VALUES ('APPREG','1')"}});
    CString versionAtRepairs;
    CDBStartupHooks hooks;
    // Reads the version while the repairs run; a look after the start could not show that the
    // upgrade came first.
    hooks.runRepairs = [&] { versionAtRepairs = CDBAdapter::GetInstance()->GetSysSetting(L"APPDBCURVER", L""); };
    ASSERT_TRUE(db().StartUpDatabase(hooks));
    EXPECT_EQ(versionAtRepairs, L"56");
    EXPECT_EQ(db().GetSysSetting(L"UPGRADED", L""), L"yes");
    EXPECT_EQ(db().GetSysSetting(L"APPREG", L""), L"1");
    EXPECT_EQ(db().ExecForScalarInt(L"SELECT COUNT(*) FROM pragma_table_info('T_Sale') WHERE name='UpgradeMark'"), 1);
    EXPECT_FALSE(db().m_db.tableExists(L"U_Old"));
    // Neither script creates this table, so the start itself has to put it back.
    EXPECT_TRUE(db().m_db.tableExists(L"T_CloudProd"));
    EXPECT_FALSE(fs::exists(Path("pluginreg/app.db")));
    EXPECT_TRUE(fs::exists(Path("plugindb/56.db")));
}

TEST_F(StartupTest, AnUnusableDatabaseFileIsReported)
{
    // The file needs content, as SQLite takes an empty file for a new database.
    WriteFileBytes(Path("VelDB.db"), std::string(4096, 'x'));
    EXPECT_FALSE(db().StartUpDatabase());
}

} // namespace
} // namespace vel::testing
