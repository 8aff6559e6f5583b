/*
 * Builds and takes down the world in which the main window runs inside the test process. SetUp
 * lays out the program folder, publishes the address of the plug-in state and puts scripted
 * answers in place of the skinned message boxes. A test may then add functions to the database or
 * take over the images folder, and opens the window last. TearDown undoes this in turn: windows
 * first, then the answers they may still ask for, then the process-wide instances, and the base
 * fixture at the end.
 */
#include "ShellFixture.h"

#include "CppSQLite3U.h"
#include "DBAdapter.h"
#include "ShellUi.h"
#include "Util.h"
#include "VelImageMgr.h"
#include "WinApp.h"
#include "VelMainBLL.h"

#include <filesystem>
#include <unistd.h>

namespace vel::testing {

namespace {
std::string TestDir()
{
    char buf[4096];
    // readlink writes no terminating zero, so the string is built from the returned length. A
    // failed call gives an empty string, and so an empty folder.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    std::string exe(buf, n > 0 ? static_cast<size_t>(n) : 0);
    return exe.substr(0, exe.rfind('/'));
}
} // namespace

void ShellTest::SetUp()
{
    ProgramFolderTest::SetUp();
    EnsureApplication();
    namespace fs = std::filesystem;
    fs::create_directories(Path("Plugin"));
    fs::create_directory_symlink(TestDir() + "/Plugin/Vel.Test", Path("Plugin/Vel.Test"));
    if (const char* bin = std::getenv("VEL_BIN_DIR")) {
        for (const char* folder : {"images", "mainframe"})
            if (fs::exists(std::string(bin) + "/" + folder)) fs::create_directory_symlink(std::string(bin) + "/" + folder, Path(folder));
    }
    CVelImageMgr::DestroyInstance();
    wchar_t addr[32];
    // The address travels as hexadecimal text, so it means something only in this process and
    // while this fixture lives. TearDown replaces it with an empty text.
    std::swprintf(addr, 32, L"%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&m_state)));
    CUtil::CreateMemoryMapping(L"TESTPLUGINSTATE", addr);
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SHOWWELCOME", L"0");
    // The sounds of an installed program: timer 5 then fetches no media archive.
    fs::create_directories(Path("media"));
    WriteFileBytes(Path("media/newmsg.wav"), "RIFF");
    vel::client::ShownToolTips().clear();
    m_answers = new ScriptedAnswers;
    // Answers are taken in the order they were queued. An unexpected box fails the test but still
    // gets a 2, so the code that asked goes on instead of waiting for a user.
    vel::ui::SetSkinnedBoxAnswer([this](const CString& text, int, int) -> std::optional<int> {
        m_boxTexts.push_back(text);
        if (m_boxAnswers.empty()) {
            ADD_FAILURE() << "message box without an answer: " << text.ToUtf8();
            return 2;
        }
        const int r = m_boxAnswers.front();
        m_boxAnswers.pop_front();
        return r;
    });
}

void ShellTest::TearDown()
{
    if (m_dlg) {
        if (m_dlg->IsWindow()) m_dlg->DestroyWindow();
        m_dlg.reset();
    }
    // The handles are collected first and destroyed afterwards, so the enumeration does not run
    // over a list that is changing.
    std::vector<HWND> tops;
    ::EnumWindows([](HWND h, LPARAM lp) {
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&tops));
    for (HWND h : tops) ::DestroyWindow(h);
    Pump();
    delete m_answers;
    m_answers = nullptr;
    vel::ui::SetSkinnedBoxAnswer(nullptr);
    EXPECT_TRUE(m_boxAnswers.empty()) << "answers left unused";
    CDBAdapter::DestroyInstance();
    CVelImageMgr::DestroyInstance();
    CUtil::CreateMemoryMapping(L"TESTPLUGINSTATE", L"");
    ProgramFolderTest::TearDown();
}

void ShellTest::ExecSql(const wchar_t* sql) { CDBAdapter::GetInstance()->ExecDML(sql); }

void ShellTest::OwnImagesFolder(const char* leaveOut)
{
    namespace fs = std::filesystem;
    const fs::path images = Path("images");
    // A folder that is no link is already the test's own, or was not linked by SetUp, so a second
    // call changes nothing.
    if (!fs::is_symlink(images)) return;
    const fs::path target = fs::read_symlink(images);
    fs::remove(images);
    fs::create_directory(images);
    for (const auto& e : fs::directory_iterator(target))
        if (e.path().filename() != leaveOut) fs::create_directory_symlink(e.path(), images / e.path().filename());
}

void ShellTest::AddTestFunctions()
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    // The one-time repairs first: one of them rebuilds the function table.
    CDBStartupHooks hooks;
    hooks.runRepairs = [] { CVelMainBLL::RunDataRepairs(); };
    db->StartUpDatabase(hooks);
    ExecSql(L"INSERT INTO S_AppDll (AppDllStyle, AppDllCode, AppDllName, FilePath, FileName, Version, Status) "
            L"VALUES (1, 'VELTEST', '测试', 'Plugin\\Vel.Test', 'VelTestPlugin.dll', '1', 1)");
    // This row must already exist from the start-up above: an UPDATE that matches no row raises no
    // error.
    ExecSql(L"UPDATE S_Func SET AppDllCode='VELTEST', Status=1 WHERE FuncCode='FKHGL01'");
    ExecSql(L"INSERT INTO S_Func (FuncName, FuncCode, AppDllCode, PrivCode, FuncType, FuncStyle, ParentCode, Status, SortID) "
            L"VALUES ('测试一', 'FTEST01', 'VELTEST', '', 2, 1, 'FKHGL01', 1, 9001)");
    ExecSql(L"INSERT INTO S_Func (FuncName, FuncCode, AppDllCode, PrivCode, FuncType, FuncStyle, ParentCode, Status, SortID) "
            L"VALUES ('测试二', 'FTEST02', 'VELTEST', '', 2, 1, 'FKHGL01', 0, 9002)");
    CDBAdapter::DestroyInstance();
}

CVelMainDlg* ShellTest::OpenMainWindow()
{
    m_dlg = std::make_unique<CVelMainDlg>();
    EXPECT_TRUE(m_dlg->Create(IDD_VELCLIENT_DIALOG, nullptr));
    // Timers 1 and 2 are stopped here; a test that wants others quiet stops them itself, as
    // Sms::Open does.
    m_dlg->KillTimer(1);
    m_dlg->KillTimer(2);
    m_dlg->ShowWindow(SW_SHOW);
    m_dlg->KillTimer(2);
    return m_dlg.get();
}

} // namespace vel::testing
