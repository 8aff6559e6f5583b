// The VelDBInit program: the start-up steps of the database on VelDB.db in
// the folder it is given (creation, identity, registration scripts); a second
// run on the same folder keeps the database and its identity.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <cwchar>
#include <string>
#include <sys/wait.h>

#include "CppSQLite3U.h"
#include "VelTest.h"

namespace {

class VelDBInitTest : public vel::testing::ProgramFolderTest {
protected:
    // Runs the program with the given arguments; its exit code, its output in *out.
    int Run(const std::string& args, std::string* out = nullptr)
    {
        // ctest names the program folder; run by hand, it lies beside the tests' folder.
        const char* env = std::getenv("VEL_BIN_DIR");
        std::string bin = env ? env : (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin").string();
        std::string log = Path("run.log");
        std::string cmd = "'" + bin + "/VelDBInit' " + args + " > '" + log + "' 2>&1";
        int rc = std::system(cmd.c_str());
        if (out)
            *out = vel::testing::ReadFileBytes(log);
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
};

TEST_F(VelDBInitTest, CreatesTheDatabaseOnceInTheGivenFolder)
{
    std::string out;
    ASSERT_EQ(Run("'" + m_folder + "'", &out), 0) << out;
    EXPECT_NE(out.find("created, 98 tables and 2 views"), std::string::npos) << out;
    {
        CppSQLite3DB db;
        db.open(CString(Path("VelDB.db")));
        // With the words of product searches, the five tables of their index and
        // the names of files that wait for their commit.
        EXPECT_EQ(db.execScalar(L"SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"), 98);
        EXPECT_EQ(db.execScalar(L"SELECT COUNT(*) FROM S_Func"), 70);
    }
    wchar_t identity[64] = {};
    GetPrivateProfileString(L"SYSCONFIG", L"CLTDBVER", L"", identity, 64, CString(Path("VelClient.ini")));
    EXPECT_TRUE(std::wcslen(identity) >= 16 && std::wcsspn(identity, L"0123456789abcdef") == std::wcslen(identity))
        << CString(identity).ToUtf8();

    ASSERT_EQ(Run("'" + m_folder + "'", &out), 0) << out;
    wchar_t again[64] = {};
    GetPrivateProfileString(L"SYSCONFIG", L"CLTDBVER", L"", again, 64, CString(Path("VelClient.ini")));
    EXPECT_EQ(std::wstring(again), std::wstring(identity));
    EXPECT_NE(out.find("brought up to date, 98 tables and 2 views"), std::string::npos) << out;
}

TEST_F(VelDBInitTest, AppliesRegistrationScriptsOfTheFolder)
{
    std::filesystem::create_directories(Path("pluginreg"));
    {
        CppSQLite3DB script;
        script.open(CString(Path("pluginreg/app.db")));
        script.execDML(L"CREATE TABLE VelUpdate (ID INTEGER, Version INTEGER, DoScript TEXT, SriptType TEXT, "
                       L"Condition TEXT, CheckVal TEXT)");
        script.execDML(L"INSERT INTO VelUpdate VALUES (1, 56, 'INSERT INTO S_SysSetting(SetType,SetVal) VALUES (''REGAPP'',''1'')', '0', '', '')");
    }
    std::string out;
    ASSERT_EQ(Run("'" + m_folder + "'", &out), 0) << out;
    CppSQLite3DB db;
    db.open(CString(Path("VelDB.db")));
    EXPECT_EQ(db.execScalarStr(L"SELECT SetVal FROM S_SysSetting WHERE SetType='REGAPP'").ToUtf8(), "1");
    EXPECT_FALSE(std::filesystem::exists(Path("pluginreg/app.db")));
}

TEST_F(VelDBInitTest, RefusesWrongArguments)
{
    const std::string cases[] = {"", "'" + m_folder + "' extra", "'" + m_folder + "/missing'"};
    for (const auto& args : cases) {
        std::string out;
        EXPECT_EQ(Run(args, &out), 2) << args;
        EXPECT_FALSE(out.empty()) << args;
    }
}

TEST_F(VelDBInitTest, ReportsAFileThatIsNoDatabase)
{
    vel::testing::WriteFileBytes(Path("VelDB.db"), std::string(4096, 'x'));
    std::string out;
    EXPECT_EQ(Run("'" + m_folder + "'", &out), 1) << out;
    EXPECT_NE(out.find("VelDB.db"), std::string::npos) << out;
}

} // namespace
