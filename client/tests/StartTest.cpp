// VelClient as a program: started in a test program folder, found from this
// process by its title, a second start brings the first forward and ends,
// SIGTERM closes it and the day's copy of the database is in BRM_BAK.
#include "VelTest.h"
#include "UiTest.h"

#include "CppSQLite3U.h"
#include "Encode.h"
#include "Util.h"
#include "VelMainDlg.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class VelClientStart : public vel::testing::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        vel::testing::EnsureApplication();
        fs::create_directories(Path("home"));
        fs::create_directories(Path("run"));
        m_oldRuntime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
        // Named objects and window look-ups of this test stay in its own folder.
        ::setenv("XDG_RUNTIME_DIR", Path("run").c_str(), 1);
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SHOWWELCOME", L"0");
        // Its sounds are installed: the program fetches no media archive.
        fs::create_directories(Path("media"));
        vel::testing::WriteFileBytes(Path("media/newmsg.wav"), "RIFF");
        // The program folder's plug-ins and pictures.
        if (const char* bin = std::getenv("VEL_BIN_DIR"))
            for (const char* f : {"Plugin", "images", "mainframe"})
                if (fs::exists(std::string(bin) + "/" + f)) fs::create_directory_symlink(std::string(bin) + "/" + f, Path(f));
    }
    void TearDown() override
    {
        for (pid_t pid : m_started)
            if (::kill(pid, 0) == 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        if (m_oldRuntime.empty()) ::unsetenv("XDG_RUNTIME_DIR");
        else ::setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
        ProgramFolderTest::TearDown();
    }
    pid_t Start()
    {
        const char* bin = std::getenv("VEL_BIN_DIR");
        if (!bin) return -1;
        const std::string client = std::string(bin) + "/VelClient";
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("VEL_PROGRAM_FOLDER", m_folder.c_str(), 1);
            ::setenv("HOME", Path("home").c_str(), 1);
            ::setenv("VEL_REGISTRY_FILE", Path("registry.json").c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) ::_exit(126);
            ::execl(client.c_str(), client.c_str(), "NORMALSTART", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        m_started.push_back(pid);
        return pid;
    }
    // The exit code, or -1 when it does not end within the time.
    int WaitExit(pid_t pid, int seconds)
    {
        int status = 0;
        if (!vel::testing::PumpUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, seconds * 1000)) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    HWND WaitWindow(int seconds)
    {
        HWND h = nullptr;
        vel::testing::PumpUntil([&] { return (h = ::FindWindow(nullptr, CVelMainDlg::MainWindowTitle())) != nullptr; },
                                seconds * 1000);
        return h;
    }
    bool LogHas(const std::string& text)
    {
        for (const auto& e : fs::recursive_directory_iterator(m_folder))
            if (e.is_regular_file() && e.path().extension() == ".txt") {
                const std::wstring t = vel::testing::ReadTextFile(e.path().string());
                if (t.find(CString(text.c_str()).GetString()) != std::wstring::npos) return true;
            }
        return false;
    }

    // Starts the program, waits for its window and closes it as the desktop
    // would; the exit code, or -1.
    int RunClient()
    {
        const pid_t pid = Start();
        if (pid <= 0 || !WaitWindow(60)) return -1;
        ::kill(pid, SIGTERM);
        return WaitExit(pid, 60);
    }

    HWND WaitWindowTitled(const wchar_t* title, int seconds)
    {
        HWND h = nullptr;
        vel::testing::PumpUntil([&] { return (h = ::FindWindow(nullptr, title)) != nullptr; }, seconds * 1000);
        return h;
    }

    std::vector<pid_t> m_started;
    std::string m_oldRuntime;
};

TEST_F(VelClientStart, OpensItsWindowKeepsOneInstanceAndBacksUpOnSigterm)
{
    const pid_t first = Start();
    ASSERT_GT(first, 0);
    const HWND window = WaitWindow(60);
    ASSERT_TRUE(window) << "the main window of the first start is found from here by its title";

    // A second start finds the first, brings it forward and ends at once.
    const pid_t second = Start();
    EXPECT_EQ(0, WaitExit(second, 30));
    EXPECT_EQ(0, ::kill(first, 0)) << "the first keeps running";
    EXPECT_TRUE(::ShowWindow(window, SW_SHOWNORMAL)) << "its window still answers";

    ASSERT_EQ(0, ::kill(first, SIGTERM));
    EXPECT_EQ(0, WaitExit(first, 60));

    CppSQLite3DB db;
    db.open(CString(Path("VelDB.db").c_str()));
    EXPECT_GT(db.execScalar(L"SELECT COUNT(*) FROM S_Func"), 0);
    db.close();
    const CString day = CUtil::GetCurDateTimeString(0).Left(8);
    const std::string copy = Path("home/BRM_BAK/data_" + std::string(day.ToUtf8()) + "_auto.bak");
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(copy + ".part"));
    db.open(CString(copy.c_str()));
    EXPECT_GT(db.execScalar(L"SELECT COUNT(*) FROM S_Func"), 0) << "a complete database";
    db.close();
    // The database and its copy hold passwords: their owner's only.
    auto mode = [](const std::string& path) { return static_cast<unsigned>(fs::status(path).permissions() & fs::perms::mask); };
    EXPECT_EQ(0600u, mode(Path("VelDB.db")));
    EXPECT_EQ(0700u, mode(Path("home/BRM_BAK")));
    EXPECT_EQ(0600u, mode(copy));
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
    const pid_t pid = Start();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(vel::testing::PumpUntil([&] { return LogHas("系统初始化异常"); }, 60000));
    EXPECT_FALSE(::FindWindow(nullptr, CVelMainDlg::MainWindowTitle()));
    ::kill(pid, SIGTERM);
    EXPECT_EQ(0, WaitExit(pid, 30));
}

// SIGTERM (or the desktop's log-out) ends the program from inside any modal
// loop: the welcome page of a first start and the login of an operator with
// a password are windows of their own, waiting in loops of their own.
TEST_F(VelClientStart, SigtermEndsTheProgramFromTheWelcomePageAndTheLogin)
{
    struct Case {
        const char* name;
        const wchar_t* window;
        bool password;
    };
    for (const Case& c : {Case{"welcome page", L"欢迎使用Brenmora！", false}, Case{"login", L"登录Brenmora", true}}) {
        SCOPED_TRACE(c.name);
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SHOWWELCOME", c.password ? L"0" : L"1");
        if (c.password) {
            ASSERT_EQ(0, RunClient()) << "a first start makes the database";
            CppSQLite3DB db;
            db.open(CString(Path("VelDB.db").c_str()));
            CString sql;
            sql.Format(L"UPDATE T_User SET Password='%s' WHERE ID=1", CEncode::EncodeBase64(L"boss1", 5).GetString());
            db.execDML(sql);
            db.close();
        }
        const pid_t pid = Start();
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitWindowTitled(c.window, 60)) << "the window waits for its user";
        ASSERT_EQ(0, ::kill(pid, SIGTERM));
        EXPECT_EQ(0, WaitExit(pid, 60)) << "the program ends and says so";
    }
}

} // namespace
