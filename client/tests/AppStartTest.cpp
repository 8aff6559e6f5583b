// The application object's start in this process, with the process stand-in:
// the companion program ended, the updater started, the main window up with
// its title, operator, module buttons, short-cut bar and tab strip; a module
// button and the system menu clicked; closed, with the day's copy written.
#include "ShellFixture.h"

#include "ProcessRecorder.h"
#include "ShortCutBar.h"
#include "Util.h"
#include "VelMainApp.h"

#include "AfxFile.h"

#include <sys/stat.h>

#include <filesystem>

namespace vel::testing {
namespace {

namespace fs = std::filesystem;

class AppStart : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        fs::create_directories(Path("home"));
        fs::create_directories(Path("run"));
        m_oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        m_oldRuntime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
        ::setenv("HOME", Path("home").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", Path("run").c_str(), 1);
    }
    void TearDown() override
    {
        ::setenv("HOME", m_oldHome.c_str(), 1);
        if (m_oldRuntime.empty()) ::unsetenv("XDG_RUNTIME_DIR");
        else ::setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
        ShellTest::TearDown();
    }
    // Runs the application object's start as the program's main does. The
    // program ends when it returns, so the quit that its main window posts on
    // going is taken off the queue here: delivered later, outside the
    // program's loop, it would end every later test's dialogs at once.
    BOOL Start(CVelMainApp& app, bool* quitPosted = nullptr)
    {
        CVelMainApp::SetArguments(0, nullptr);
        const BOOL started = app.InitInstance();
        MSG quit;
        const bool posted = ::PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
        if (quitPosted) *quitPosted = posted;
        return started;
    }
    std::string m_oldHome, m_oldRuntime;
};

TEST_F(AppStart, StartsTheMainWindowAndBacksUpWhenItCloses)
{
    AddTestFunctions();
    ProcessRecorder processes;
    const DWORD pal = processes.AddRunning("VelPal");
    WriteFileBytes(Path("VelUpdate"), "#!/bin/sh\n");
    ::WritePrivateProfileString(L"SYSUPDATE", L"UPDATE", L"1", CString(Path("VelUpdate.ini").c_str()));
    ::WritePrivateProfileString(L"SYSUPDATE", L"UPDATEFILE", L"setup.zip", CString(Path("VelUpdate.ini").c_str()));
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"RESTART", L"1");

    CString title, caption;
    std::vector<CString> modules;
    bool barAndStrip = false;
    int menuShown = 0;
    m_answers->Menu([&](HMENU, QWidget*) -> UINT {
        ++menuShown;
        return 0;
    });
    m_answers->Dialog([&](CDialog* d) {
        auto* main = static_cast<CVelMainDlg*>(d);
        PumpUntil([&] { return main->TabCtrl().GetHomeItem() != nullptr && main->m_bReady; });
        main->GetWindowText(title);
        CUtil::CreateMemoryMapping(L"_CURUSERNAME", L"管理员");
        caption = main->CaptionText();
        for (MODULEBTN* b : main->ModuleButtons()) modules.push_back(b->FuncName);
        barAndStrip = main->ShortCutBar() && main->ShortCutBar()->IsWindowVisible() && main->TabCtrl().IsWindowVisible();
        GrabToPng(main->m_hWnd, OutputFolder() + "/main_window_started.png");
        Click(main->ModuleButtons().front()->pBtn->m_hWnd);
        Click(main->GetDlgItem(IDC_MAIN_SYSMENU)->m_hWnd);
        main->SendMessage(WM_COMMAND, IDC_MAIN_CLOSE, 0);
    });

    CVelMainApp app;
    bool quitPosted = false;
    EXPECT_FALSE(Start(app, &quitPosted));
    EXPECT_TRUE(quitPosted) << "the main window's end ends the program's loop";

    EXPECT_EQ(CString(L"Brenmora V"), title.Left(10));
    EXPECT_NE(-1, caption.Find(L"【管理员】"));
    ASSERT_FALSE(modules.empty());
    EXPECT_EQ(CString(L"客户"), modules.front());
    EXPECT_TRUE(barAndStrip);
    EXPECT_EQ(1, menuShown);

    // The companion program is ended; the updater started silently even though
    // its update file is missing, and the start went on.
    ASSERT_EQ(1u, processes.EndedProcesses().size());
    EXPECT_EQ(pal, processes.EndedProcesses()[0].pid);
    ASSERT_EQ(1u, processes.StartedPrograms().size());
    EXPECT_NE(std::string::npos, processes.StartedPrograms()[0].program.find("VelUpdate"));
    EXPECT_EQ(std::vector<std::string>{"SLIENCE"}, processes.StartedPrograms()[0].args);
    EXPECT_EQ(CString(L"0"), CUtil::GetVelClientINIVal(L"SYSCONFIG", L"RESTART", L""));

    const CString day = CUtil::GetCurDateTimeString(0).Left(8);
    EXPECT_TRUE(fs::exists(Path("home/BRM_BAK/data_" + std::string(day.ToUtf8()) + "_auto.bak")));
}

TEST_F(AppStart, EndsAtOnceWhenAnUpdateIsWaiting)
{
    ProcessRecorder processes;
    WriteFileBytes(Path("VelUpdate"), "#!/bin/sh\n");
    fs::create_directories(Path("update"));
    WriteFileBytes(Path("update/setup.zip"), "zip");
    ::WritePrivateProfileString(L"SYSUPDATE", L"UPDATE", L"1", CString(Path("VelUpdate.ini").c_str()));
    ::WritePrivateProfileString(L"SYSUPDATE", L"UPDATEFILE", L"setup.zip", CString(Path("VelUpdate.ini").c_str()));
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"RESTART", L"1");
    CVelMainApp app;
    EXPECT_FALSE(Start(app));
    EXPECT_EQ(1u, processes.StartedPrograms().size());
    EXPECT_EQ(CString(L"1"), CUtil::GetVelClientINIVal(L"SYSCONFIG", L"RESTART", L"")) << "ended before the reset";
    EXPECT_FALSE(fs::exists(Path("VelDB.db")));
}

// The database, the day's copies and whatever the program writes after its
// start (packets, printouts) hold passwords: only their owner reads them,
// also when they were left readable by an older version.
TEST_F(AppStart, TheDatabaseCopiesAndNewFilesAreTheOwnersOnly)
{
    AddTestFunctions();
    ProcessRecorder processes;
    const mode_t oldMask = ::umask(022);
    fs::create_directories(Path("home/BRM_BAK"));
    fs::permissions(Path("home/BRM_BAK"), fs::perms(0755));
    WriteFileBytes(Path("home/BRM_BAK/data_20200101_auto.bak"), "old copy");
    // Past the one-instance mutex that an earlier start in this process keeps.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"RESTART", L"1");
    fs::permissions(Path("home/BRM_BAK/data_20200101_auto.bak"), fs::perms(0644));
    m_answers->Dialog([&](CDialog* d) {
        auto* main = static_cast<CVelMainDlg*>(d);
        PumpUntil([&] { return main->m_bReady != 0; });
        main->SendMessage(WM_COMMAND, IDC_MAIN_CLOSE, 0);
    });
    CVelMainApp app;
    Start(app);
    // A folder and a file made afterwards, as the packet writers and the
    // printer make theirs.
    fs::create_directories(Path("later"));
    CFile later;
    EXPECT_TRUE(later.Open(CString(Path("later/packet.json").c_str()), CFile::modeCreate | CFile::modeWrite));
    later.Close();
    ::umask(oldMask);

    auto mode = [&](const std::string& relative) {
        return static_cast<unsigned>(fs::status(Path(relative)).permissions() & fs::perms::mask);
    };
    const CString day = CUtil::GetCurDateTimeString(0).Left(8);
    EXPECT_EQ(0600u, mode("VelDB.db"));
    EXPECT_EQ(0700u, mode("home/BRM_BAK"));
    EXPECT_EQ(0600u, mode("home/BRM_BAK/data_20200101_auto.bak"));
    EXPECT_EQ(0600u, mode("home/BRM_BAK/data_" + std::string(day.ToUtf8()) + "_auto.bak"));
    EXPECT_EQ(0700u, mode("later"));
    EXPECT_EQ(0600u, mode("later/packet.json"));
}

TEST_F(AppStart, TheStartArgumentIsWhatFollowsTheProgram)
{
    struct Case {
        std::vector<const char*> argv;
        CString arg;
    };
    const Case cases[] = {
        {{"VelClient"}, L""},
        {{"VelClient", "NORMALSTART"}, L"NORMALSTART"},
        {{"VelClient", "", "NORMALSTART\r\n"}, L"NORMALSTART"},
        {{"VelClient", "a", "b"}, L"a b"},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        for (const char* a : c.argv) argv.push_back(const_cast<char*>(a));
        EXPECT_EQ(c.arg, CVelMainApp::StartArgument(static_cast<int>(argv.size()), argv.data()));
    }
}

} // namespace
} // namespace vel::testing
