#include "VelTest.h"

#include "CppSQLite3U.h"

#include <cstdlib>
#include <sys/wait.h>

namespace {

class VelClientStart : public vel::testing::ProgramFolderTest {
protected:
    int RunClient()
    {
        const char* bin = std::getenv("VEL_BIN_DIR");
        if (!bin) return -1;
        const std::string cmd = "VEL_PROGRAM_FOLDER='" + m_folder + "' '" + std::string(bin) + "/VelClient' >/dev/null 2>&1";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(VelClientStart, CreatesTheDatabaseAndStopsCleanly)
{
    ASSERT_EQ(0, RunClient());
    CppSQLite3DB db;
    db.open(CString(Path("VelDB.db").c_str()));
    EXPECT_TRUE(db.tableExists(L"T_BillCode"));
    EXPECT_TRUE(db.tableExists(L"S_Func"));
    EXPECT_GT(db.execScalar(L"SELECT COUNT(*) FROM S_Func"), 0);
    const int tables = db.execScalar(L"SELECT COUNT(*) FROM sqlite_master");
    db.close();
    ASSERT_EQ(0, RunClient()) << "a second start finds everything in place";
    db.open(CString(Path("VelDB.db").c_str()));
    EXPECT_EQ(tables, db.execScalar(L"SELECT COUNT(*) FROM sqlite_master"));
}

TEST_F(VelClientStart, EveryStartBeginsWithAnEmptyPrintDatabase)
{
    ASSERT_EQ(0, RunClient());
    CppSQLite3DB print;
    print.open(CString(Path("PrintDB.db").c_str()));
    EXPECT_TRUE(print.tableExists(L"B_SALEBILL"));
    EXPECT_TRUE(print.tableExists(L"R_DAYSALERPT"));
    print.execDML(L"INSERT INTO B_SALEBILL(BillCode) VALUES('old')");
    print.execDML(L"CREATE TABLE Leftover(x)");
    print.close();
    ASSERT_EQ(0, RunClient());
    print.open(CString(Path("PrintDB.db").c_str()));
    EXPECT_EQ(0, print.execScalar(L"SELECT COUNT(*) FROM B_SALEBILL"));
    EXPECT_FALSE(print.tableExists(L"Leftover"));
}

TEST_F(VelClientStart, AnUnreadableDatabaseFailsTheStart)
{
    vel::testing::WriteFileBytes(Path("VelDB.db"), std::string(4096, 'x'));
    EXPECT_NE(0, RunClient());
}

} // namespace
