// The updater's window in this process: the states of VelUpdate.ini it finds
// at its start, what it ends and starts (recorded, not run), "下次再说", the
// frame's close button, message 9527 and the second instance.
#include "UiTest.h"
#include "UpdateTestFolder.h"
#include "VelTest.h"

#include "GdiQt.h"
#include "NamedMutex.h"
#include "ProcessRecorder.h"
#include "Profile.h"
#include "Process.h"
#include "SuperLog.h"
#include "UpdateState.h"
#include "Util.h"
#include "VelSubClassWnd.h"
#include "VelUpdateApp.h"
#include "VelUpdateDlg.h"
#include "UiQt.h"
#include "WinError.h"
#include "WindowIcon.h"

#include <QIcon>
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

namespace {

namespace fs = std::filesystem;
using vel::testing::PumpUntil;
using vel::update::UpdateRecord;

// Swaps the dialog's apply and check steps for counters that finish the dialog at once, so a test
// sees which way the updater went without installing anything or asking a server. The steps are
// set for the class and not for one dialog, so they must be in place before Open and be taken out
// again for later tests.
class UpdaterWindow : public vel::update::testing::UpdaterFolderTest {
protected:
    void SetUp() override
    {
        UpdaterFolderTest::SetUp();
        fs::copy_file(vel::update::testing::StandInClient(), Path("VelClient"));
        fs::create_directories(Path("update"));
        // Read after the copy above. Tests record this value as OLDVERSION when the record is to
        // count as this program's own.
        m_installed = CUtil::GetMainVersion(Folder() + L"\\VelClient.exe");
        // The two steps end the dialog with different results, IDOK here and IDCANCEL for the
        // check, and each has its own counter.
        CVelUpdateDlg::SetApplyStep([this](CVelUpdateDlg& dlg) {
            ++m_applied;
            dlg.Finish(IDOK);
        });
        CVelUpdateDlg::SetCheckStep([this](CVelUpdateDlg& dlg) {
            ++m_checked;
            dlg.Finish(IDCANCEL);
        });
    }
    void TearDown() override
    {
        // The dialog goes first, while the steps, which capture this fixture, and the process
        // recorder are still there.
        m_dlg.reset();
        CVelUpdateDlg::SetApplyStep(nullptr);
        CVelUpdateDlg::SetCheckStep(nullptr);
        UpdaterFolderTest::TearDown();
    }

    CString Ini() const { return Folder() + L"\\VelUpdate.ini"; }
    void Record(int update, int type, const CString& file, const CString& oldVersion, const CString& remark)
    {
        UpdateRecord r{update, type, file, L"9.9.9.9", oldVersion, remark, L""};
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(vel::update::WriteRecord(Ini(), r));
    }
    // Opens the window with the argument and waits for timer 1 to have run.
    CVelUpdateDlg& Open(const CString& argument)
    {
        // The new dialog is made before the old one is destroyed, so tests that open several reset
        // m_dlg between them.
        m_dlg = std::make_unique<CVelUpdateDlg>(argument);
        EXPECT_TRUE(m_dlg->Create(CVelUpdateDlg::IDD));
        // What the window does with the record is checked only after this timer; the Pump below
        // handles messages that are still queued then.
        EXPECT_TRUE(vel::testing::PumpUntilTimersFired(m_dlg->m_hWnd, {CVelUpdateDlg::TIMER_PENDING}));
        vel::testing::Pump();
        return *m_dlg;
    }
    std::vector<std::string> StartedClients() const { return Started(); }
    // Compared with the whole line from Started(), so a start with a further argument would not
    // match.
    std::string ClientStart() const { return Path("VelClient") + " NORMALSTART"; }

    std::unique_ptr<CVelUpdateDlg> m_dlg;
    CString m_installed;
    int m_applied = 0;
    int m_checked = 0;
};

// Each row lays out the state file and the update folder, opens the window and compares what it
// did. The rows show the rules: update 1 may be put off, 2 is forced and 0 means nothing pending;
// type 1 is an installer and 2 loose files. Forced loose files, for example, are applied without
// an offer, so m_applied is 1, this folder's client is ended and no server check is awaited.
TEST_F(UpdaterWindow, TheStatesOfTheHandOverFile)
{
    // Must differ from the copied VelClient's version, or the row with another program's record
    // would be an ordinary pending update.
    const CString stale = L"1.0.0.1";
    struct Case {
        const char* name;
        bool stateFile;
        int update, type;
        const wchar_t* file; // created in update/ when not empty
        bool olderRecord;    // OLDVERSION of another program file
        const wchar_t* argument;
        // expected
        bool offered, laterEnabled, applied, clientEnded, clientStarted, reset;
        // Null means that the log is not looked at, not that nothing is logged.
        const wchar_t* log;
    } cases[] = {
        {"pending loose files", true, 1, 2, L"upd.JSON", false, L"SLIENCE", true, true, false, true, false, false, nullptr},
        {"pending installer, from the main window", true, 1, 1, L"VelUpdate.exe", false, L"SHOW", true, true, false, true, false, false, nullptr},
        {"forced installer", true, 2, 1, L"VelUpdate.exe", false, L"SLIENCE", true, false, false, true, false, false, nullptr},
        {"forced loose files", true, 2, 2, L"upd.JSON", false, L"SLIENCE", false, false, true, true, false, false, nullptr},
        {"another program's record", true, 1, 2, L"upd.JSON", true, L"SLIENCE", false, false, false, false, true, true, nullptr},
        {"record without its file", true, 1, 2, L"", false, L"SLIENCE", false, false, false, false, false, true,
         L"升级文件或升级配置文件不存在!!"},
        {"nothing pending, started by the main program", true, 0, 0, L"", false, L"SLIENCE", false, false, false, false, false, false, nullptr},
        {"nothing pending, started alone", true, 0, 0, L"", false, L"", false, false, false, false, true, false, nullptr},
        {"no state file", false, 0, 0, L"", false, L"SLIENCE", false, false, false, false, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The window writes to the state file, so each row starts without one and with an empty
        // update folder.
        fs::remove(Path("VelUpdate.ini"));
        fs::remove_all(Path("update"));
        fs::create_directories(Path("update"));
        m_applied = m_checked = 0;
        const DWORD here = m_processes.AddRunning(Path("VelClient"));
        // The same file name in another folder: ending programs by name alone would end this one
        // too.
        const DWORD elsewhere = m_processes.AddRunning("/opt/other-shop/VelClient");
        // The recorder keeps the starts of earlier rows, so a row counts from here.
        const size_t startsBefore = m_processes.StartedPrograms().size();
        if (c.stateFile) {
            ::WritePrivateProfileString(L"SETTINGS", L"WAITPERCENT", L"1", Ini());
            Record(c.update, c.type, c.file, c.olderRecord ? stale : m_installed, L"修复了打印|新增会员卡");
            // A row with an empty name gets no file, which is how the record without its file
            // comes about.
            if (*c.file) vel::testing::WriteFileBytes(Path("update/" + CString(c.file).ToUtf8()), "x");
        }

        CVelUpdateDlg& dlg = Open(c.argument);

        // A BOOL may be any nonzero value; the comparison with FALSE makes it a bool that can be
        // compared with the expected one.
        EXPECT_EQ(c.offered, dlg.IsWindowVisible() != FALSE);
        CRect rc;
        dlg.GetWindowRect(&rc);
        if (c.offered) {
            EXPECT_EQ(CSize(577, 417), rc.Size());
            EXPECT_EQ(c.laterEnabled, dlg.GetDlgItem(CVelUpdateDlg::IDC_LATER)->IsWindowEnabled() != FALSE);
            EXPECT_TRUE(dlg.GetDlgItem(CVelUpdateDlg::IDC_UPDATENOW)->IsWindowEnabled());
            EXPECT_FALSE(dlg.GetDlgItem(CVelUpdateDlg::IDC_HIDDEN)->IsWindowVisible());
            EXPECT_EQ(L"修复了打印|新增会员卡", dlg.m_strRemark);
        } else {
            // A window with nothing to offer has no width, besides being hidden.
            EXPECT_EQ(0, rc.Width());
        }
        EXPECT_EQ(c.applied ? 1 : 0, m_applied);
        const bool endedHere = !m_processes.IsRunning(here);
        EXPECT_EQ(c.clientEnded, endedHere);
        EXPECT_TRUE(m_processes.IsRunning(elsewhere)) << "another folder's main program runs on";
        const auto started = StartedClients();
        if (c.clientStarted) {
            ASSERT_EQ(startsBefore + 1, started.size());
            EXPECT_EQ(ClientStart(), started.back());
        } else {
            EXPECT_EQ(startsBefore, started.size());
        }
        const UpdateRecord after = vel::update::ReadRecord(Ini());
        if (c.reset) {
            EXPECT_EQ(0, after.update);
            EXPECT_EQ(0, after.type);
            EXPECT_EQ(L"", after.file);
            EXPECT_EQ(L"", after.remark);
            EXPECT_EQ(m_installed, after.oldVersion);
        } else if (c.stateFile) {
            EXPECT_EQ(c.update, after.update);
            EXPECT_EQ(CString(c.file), after.file);
        } else {
            EXPECT_TRUE(fs::exists(Path("VelUpdate.ini")));
            // The default "unset" would come back if the key were missing, so an empty result
            // shows that REMARK was really written.
            wchar_t remark[16] = L"unset";
            ::GetPrivateProfileString(L"SYSUPDATE", L"REMARK", L"unset", remark, 16, Ini());
            EXPECT_EQ(CString(L""), CString(remark)) << "made with an empty REMARK";
        }
        if (c.log) {
            // The log files are not cleared between rows; a second row expecting the same text
            // could find the one from before.
            const std::wstring logs = vel::update::testing::Logs(m_folder);
            const CString expected = CString(c.log) + Folder() + L"\\update\\";
            EXPECT_NE(std::wstring::npos, logs.find(expected.GetString())) << "the update folder's path and a backslash";
        }
        // Nothing offered: the server check follows after its wait (the full
        // 30 seconds without a state file to shorten it).
        if (!c.offered && !c.applied && c.stateFile) {
            EXPECT_TRUE(PumpUntil([&] { return m_checked == 1; }));
            // IDCANCEL comes from the fixture's check step, so the dialog ended through the check.
            EXPECT_EQ(IDCANCEL, dlg.m_nEndResult);
        }
        // The window is closed before its state file is removed for the next row. Both programs
        // are then ended, so the next row's are the only ones running.
        m_dlg.reset();
        m_processes.End(here, 0);
        m_processes.End(elsewhere, 0);
    }
}

// SHOW differs from an empty argument: with the same empty record, the table above expects the
// main program to be started when the updater runs alone, while here it must not be.
TEST_F(UpdaterWindow, ShowWithNothingToInstallSaysSoBeforeTheCheck)
{
    Record(0, 0, L"", m_installed, L"");
    // The check's wait shortened: its full 30 seconds are the test's own bound.
    ::WritePrivateProfileString(L"SETTINGS", L"WAITPERCENT", L"1", Ini());
    // The answer has to be ready before Open, because the message box comes up while Open is still
    // pumping messages.
    vel::testing::ScriptedAnswers answers;
    answers.MessageBox(IDOK);
    CVelUpdateDlg& dlg = Open(L"SHOW");
    ASSERT_EQ(1u, answers.MessageTexts().size());
    EXPECT_EQ(CString(L"没有已下载待安装的升级，稍后将自动检查是否有新版本。"), answers.MessageTexts()[0]);
    EXPECT_FALSE(dlg.IsWindowVisible());
    EXPECT_TRUE(PumpUntil([&] { return m_checked == 1; }));
    EXPECT_EQ(IDCANCEL, dlg.m_nEndResult);
    // The main program was not started behind the person's back.
    EXPECT_TRUE(StartedClients().empty());
}

// With SLIENCE and nothing pending the updater starts no program, as the table above shows;
// choosing "later" starts it under the same argument.
TEST_F(UpdaterWindow, LaterDiscardsTheUpdateAndAlwaysStartsTheMainProgram)
{
    Record(1, 2, L"upd.JSON", m_installed, L"一|二");
    vel::testing::WriteFileBytes(Path("update/upd.JSON"), "x");
    CVelUpdateDlg& dlg = Open(L"SLIENCE");
    ASSERT_TRUE(dlg.IsWindowVisible());
    vel::testing::Click(dlg.GetDlgItem(CVelUpdateDlg::IDC_LATER)->m_hWnd);
    ASSERT_TRUE(PumpUntil([&] { return dlg.m_nEndResult == IDCANCEL; }));
    // The whole list is compared, so a second start would fail as well.
    EXPECT_EQ(std::vector<std::string>{ClientStart()}, StartedClients());
    const UpdateRecord after = vel::update::ReadRecord(Ini());
    EXPECT_EQ(0, after.update);
    EXPECT_EQ(L"", after.file);
    EXPECT_EQ(m_installed, after.oldVersion);
    EXPECT_EQ(0, m_applied);
}

// The update is forced, so the "later" button is disabled and the close button is the way out.
// Unlike "later", it leaves the record as it was, and the next updater finds the update again.
TEST_F(UpdaterWindow, TheFramesCloseButtonKeepsTheUpdateAndStartsTheMainProgramAgain)
{
    Record(2, 1, L"VelUpdate.exe", m_installed, L"必须升级");
    vel::testing::WriteFileBytes(Path("update/VelUpdate.exe"), "x");
    const DWORD client = m_processes.AddRunning(Path("VelClient"));
    CVelUpdateDlg& dlg = Open(L"SHOW");
    ASSERT_TRUE(dlg.IsWindowVisible());
    EXPECT_FALSE(m_processes.IsRunning(client));
    ::InvalidateRect(dlg.m_hWnd, nullptr, TRUE);
    ::UpdateWindow(dlg.m_hWnd);
    vel::testing::Pump();
    const CRect close = CVelSubClassWnd::FromHandle(dlg.m_hWnd)->GetCloseRect();
    // The test stops here without a close button, since a click at the centre of an empty
    // rectangle would prove nothing.
    ASSERT_FALSE(close.IsRectEmpty());
    vel::testing::Click(dlg.m_hWnd, POINT{close.CenterPoint().x, close.CenterPoint().y});
    ASSERT_TRUE(PumpUntil([&] { return dlg.m_nEndResult == IDCANCEL; }));
    EXPECT_EQ(std::vector<std::string>{ClientStart()}, StartedClients());
    const UpdateRecord after = vel::update::ReadRecord(Ini());
    EXPECT_EQ(2, after.update);
    EXPECT_EQ(L"VelUpdate.exe", after.file);
    EXPECT_EQ(m_installed, after.oldVersion);
    EXPECT_EQ(0, m_applied);
}

// Only wParam 1 clears the record and ends the window. The argument then decides about the main
// program: with "" it is started, with SLIENCE it is not. The row with 0 and "" shows that the
// empty argument alone starts nothing while an update is on offer.
TEST_F(UpdaterWindow, Message9527ClearsTheRecordOnlyWithOne)
{
    struct Case {
        WPARAM wParam;
        const wchar_t* argument;
        bool cleared, started;
    } cases[] = {
        {2, L"SLIENCE", false, false},
        {0, L"", false, false},
        {1, L"SLIENCE", true, false},
        {1, L"", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wParam << " " << CString(c.argument).ToUtf8());
        Record(1, 2, L"upd.JSON", m_installed, L"说明");
        vel::testing::WriteFileBytes(Path("update/upd.JSON"), "x");
        // Starts of earlier rows stay in the recorder, so only the difference counts.
        const size_t before = StartedClients().size();
        CVelUpdateDlg& dlg = Open(c.argument);
        ASSERT_TRUE(dlg.IsWindowVisible());
        // OLDVERSION is left as it is.
        ::WritePrivateProfileString(L"SYSUPDATE", L"OLDVERSION", L"7.7.7.7", Ini());
        ::PostMessage(dlg.m_hWnd, CVelUpdateDlg::MSG_CLEARUPDATE, c.wParam, 0);
        vel::testing::PumpUntilSettled(dlg.m_hWnd);
        const UpdateRecord after = vel::update::ReadRecord(Ini());
        EXPECT_EQ(c.cleared ? 0 : 1, after.update);
        EXPECT_EQ(c.cleared ? L"" : L"upd.JSON", after.file);
        EXPECT_EQ(c.cleared ? L"" : L"说明", after.remark);
        EXPECT_EQ(L"7.7.7.7", after.oldVersion);
        // -1 is the result of a dialog that has not ended.
        EXPECT_EQ(c.cleared ? IDCANCEL : -1, dlg.m_nEndResult);
        EXPECT_EQ(before + (c.started ? 1 : 0), StartedClients().size());
        m_dlg.reset();
    }
}

// The record has several keys. If each were written by a replacement of its own, an end in between
// would leave a mix of old and new values, such as a new type with the old file name.
TEST_F(UpdaterWindow, TheRecordIsWrittenInOneReplacementOfTheFile)
{
    // Static, so the hook counts without a capture; set to 0 because the value outlives the test
    // when it is repeated in one process.
    static int replacements = 0;
    replacements = 0;
    Record(1, 2, L"upd.JSON", L"1.0.0.1", L"说明");
    // Set after the first Record, whose own replacement must not be counted.
    vel::detail::SetProfileBeforeReplaceHook([] { ++replacements; });
    EXPECT_TRUE(vel::update::ResetRecord(Ini(), L"2.0.0.0"));
    EXPECT_EQ(1, replacements);
    replacements = 0;
    EXPECT_TRUE(vel::update::WriteRecord(Ini(), UpdateRecord{2, 1, L"VelUpdate.exe", L"3.0", L"2.0.0.0", L"a|b", L""}));
    EXPECT_EQ(1, replacements);
    // The checks above are EXPECTs, which do not leave the test, so a failed one still lets the
    // hook be removed.
    vel::detail::SetProfileBeforeReplaceHook(nullptr);
    const UpdateRecord r = vel::update::ReadRecord(Ini());
    EXPECT_EQ(2, r.update);
    EXPECT_EQ(L"VelUpdate.exe", r.file);
    EXPECT_EQ(L"3.0", r.newVersion);
    EXPECT_EQ(L"2.0.0.0", r.oldVersion);
    EXPECT_EQ(L"a|b", r.remark);
}

TEST_F(UpdaterWindow, ASecondInstanceEndsAtOnceAndTouchesNoWindow)
{
    // The test itself plays the first updater by holding the mutex. The name is looked up in the
    // test's own runtime folder, so an updater running elsewhere on the machine does not disturb
    // it.
    HANDLE first = ::CreateMutex(nullptr, TRUE, L"VelUpdate");
    ASSERT_TRUE(first);
    ASSERT_NE(static_cast<DWORD>(ERROR_ALREADY_EXISTS), ::GetLastError());
    // A main window of this folder, as the main program titles it.
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, L"STATIC", CUtil::GetMainWindowTitle(), WS_POPUP | WS_VISIBLE, CRect(10, 10, 310, 210), nullptr, 0));
    // A pending update is there on purpose: an updater that got past the mutex would have
    // something to offer and a record to change.
    Record(1, 2, L"upd.JSON", m_installed, L"说明");
    vel::testing::WriteFileBytes(Path("update/upd.JSON"), "x");

    EXPECT_FALSE(CVelUpdateApp::RunUpdater(L"SLIENCE"));
    CRect rc;
    main.GetWindowRect(&rc);
    // The window was made from 10,10 to 310,210, which is 300 by 200; another size would mean that
    // the second instance had touched it.
    EXPECT_EQ(CSize(300, 200), rc.Size());
    EXPECT_FALSE(::FindWindow(nullptr, L"VelUpdate"));
    EXPECT_EQ(1, vel::update::ReadRecord(Ini()).update) << "the record is the first updater's";
    main.DestroyWindow();
    ::ReleaseMutex(first);
    ::CloseHandle(first);
}

// The window carries the program's icon, large and small, for the desktop;
// "立即更新" shows the wait cursor while the update is applied and gives the
// cursor back after.
TEST_F(UpdaterWindow, TheWindowHasTheProgramsIconAndUpdateNowShowsTheWaitCursor)
{
    Record(1, 2, L"upd.JSON", m_installed, L"一|二");
    vel::testing::WriteFileBytes(Path("update/upd.JSON"), "x");
    CVelUpdateDlg& dlg = Open(L"SLIENCE");
    ASSERT_TRUE(dlg.IsWindowVisible());
    const struct {
        BOOL big;
        int size;
    } icons[] = {{TRUE, 48}, {FALSE, 16}};
    for (const auto& c : icons) {
        const auto icon = reinterpret_cast<HICON>(dlg.SendMessage(WM_GETICON, c.big ? ICON_BIG : ICON_SMALL, 0));
        const QImage image = vel::gdi::IconImage(icon);
        EXPECT_EQ(image.width(), c.size) << "big " << c.big;
    }
    const QIcon shown = vel::ui::WindowWidget(dlg.m_hWnd)->windowIcon();
    EXPECT_FALSE(shown.isNull());
    // One entry for each of the two sizes checked above, 48 and 16.
    EXPECT_EQ(shown.availableSizes().size(), 2u);

    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    // The arrow is set before this, so a wait cursor seen in the step comes from the click and not
    // from earlier.
    HCURSOR during = nullptr;
    // Takes the place of the fixture's step to read the cursor in the middle of the update. It
    // still has to count and finish, as the wait below ends on m_applied.
    CVelUpdateDlg::SetApplyStep([&](CVelUpdateDlg& d) {
        during = ::GetCursor();
        ++m_applied;
        d.Finish(IDOK);
    });
    vel::testing::Click(dlg.GetDlgItem(CVelUpdateDlg::IDC_UPDATENOW)->m_hWnd);
    ASSERT_TRUE(PumpUntil([&] { return m_applied == 1; }));
    EXPECT_EQ(during, ::LoadCursor(nullptr, IDC_WAIT));
    EXPECT_NE(::GetCursor(), ::LoadCursor(nullptr, IDC_WAIT)) << "the wait cursor stayed";
}

// The remark has three entries parted by "|", the last one much longer than the others, so the
// picture shows how long text is laid out.
TEST_F(UpdaterWindow, PictureOfTheOfferedUpdate)
{
    Record(1, 1, L"VelUpdate.exe", m_installed,
           L"1. 新增会员积分兑换功能|2. 修复销售单打印时金额显示不全的问题|3. 优化商品资料的导入速度，大量数据时更快更稳定，并解决了若干已知问题");
    vel::testing::WriteFileBytes(Path("update/VelUpdate.exe"), "x");
    CVelUpdateDlg& dlg = Open(L"SLIENCE");
    ASSERT_TRUE(dlg.IsWindowVisible());
    // Only the width is checked; the picture is saved to be looked at and is not compared with
    // another.
    const QImage picture = vel::testing::Grab(dlg.m_hWnd);
    EXPECT_EQ(577, picture.width());
    EXPECT_TRUE(vel::testing::GrabToPng(dlg.m_hWnd, vel::testing::OutputFolder() + "/updater-offer.png"));
}

} // namespace
