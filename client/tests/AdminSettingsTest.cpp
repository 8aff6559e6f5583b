// The settings page: the entries a host and a client machine see, pages made
// once and kept, selection by name from the main window.
#include "ShellFixture.h"

#include "DBAdapter.h"
#include "Util.h"
#include "VelMainBLL.h"
#include "admin/AdminWindows.h"
#include "admin/DBBackupDlgs.h"
#include "admin/SysSettingDlg.h"

#include <optional>

namespace vel::testing {
namespace {

// Opens the settings shell CSysSettingDlg and checks which entries its list holds, which page is
// in view and how both follow a choice. The fixture installs the page makers before each test;
// OpenShell puts the shell into the plain pop-up window m_host, and a test then chooses an entry
// by name or by mouse, pumps messages and compares. Two tests go through the main window instead
// and never need m_host. The named mapping _ISCLIENT outlives a single shell, so it is set before
// a shell opens and put back to "0" in TearDown. RestartArgumentsTest needs no window at all.
class AdminSettingsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        vel::admin::InstallAdminWindows();
    }
    void TearDown() override
    {
        // Tests that never call OpenShell have no host window, hence the check.
        if (m_host.IsWindow()) m_host.DestroyWindow();
        // The host-and-client test ends with "1" here; left so, later tests would run as a client
        // machine.
        CUtil::CreateMemoryMapping(L"_ISCLIENT", L"0");
        ShellTest::TearDown();
    }

    // The shell is a child page: it sits in a window of the size of a tab.
    std::unique_ptr<CSysSettingDlg> OpenShell()
    {
        // Made on the first call and reused, so a test may open several shells one after another
        // in the same host.
        if (!m_host.IsWindow())
            EXPECT_TRUE(m_host.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 900, 600, nullptr, nullptr));
        auto shell = std::make_unique<CSysSettingDlg>(&m_host);
        EXPECT_TRUE(shell->Create(&m_host));
        // The shell fills the host; the page rectangle expected in the layout test is worked out
        // from this 900 by 600.
        shell->MoveWindow(0, 0, 900, 600);
        shell->ShowWindow(SW_SHOW);
        Pump();
        return shell;
    }
    // Keeps the order of the list, so comparing the result checks the order and the number of
    // entries as well as their names.
    static std::vector<CString> Names(CSysSettingDlg& shell)
    {
        std::vector<CString> names;
        for (const tagSettingItem* item : shell.Navigation().GetAllItems()) names.push_back(item->strName);
        return names;
    }
    CWnd m_host;
};

TEST_F(AdminSettingsTest, HostAndClientMachinesSeeTheirEntries)
{
    struct Case {
        const wchar_t* isClient;
        std::vector<CString> names;
        // Code of the page that is selected right after opening, before anything is chosen.
        const wchar_t* first;
    } cases[] = {
        {L"0", {L"公司信息", L"系统参数", L"数据备份恢复", L"移动报表", L"打印模板", L"操作日志", L"清空数据", L"邀请码"},
         L"YHZX01"},
        {L"1", {L"打印模板", L"操作日志"}, L"DYMB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.isClient).ToUtf8());
        // Has to come before OpenShell, because the entries are compared as soon as the shell is
        // open.
        CUtil::CreateMemoryMapping(L"_ISCLIENT", c.isClient);
        auto shell = OpenShell();
        EXPECT_EQ(Names(*shell), c.names);
        EXPECT_EQ(shell->GetSelectedPageCode(), CString(c.first));
        // A host page chosen by name on a client machine changes nothing:
        // the print-template page it starts on stays.
        shell->SelectPageByName(L"数据备份恢复");
        Pump();
        // The CString on the right makes this a comparison of texts; two wchar_t pointers would be
        // compared by address.
        CWnd* expected = shell->Page(c.isClient == CString(L"0") ? L"SJGL01" : L"DYMB");
        EXPECT_NE(expected, nullptr);
        EXPECT_EQ(shell->CurrentPage(), expected);
        EXPECT_EQ(shell->GetSelectedPageCode(), CString(c.isClient == CString(L"0") ? L"SJGL01" : L"DYMB"));
        // Ends this round's shell while the host stays for the next one.
        shell->DestroyWindow();
    }
}

TEST_F(AdminSettingsTest, PagesAreMadeOnceAndLaidOutBesideTheList)
{
    auto shell = OpenShell();
    shell->SelectPageByName(L"数据备份恢复");
    Pump();
    CWnd* backup = shell->Page(L"SJGL01");
    ASSERT_NE(backup, nullptr);
    EXPECT_EQ(shell->CurrentPage(), backup);
    EXPECT_TRUE(backup->IsWindowVisible());
    CRect rc;
    backup->GetWindowRect(&rc);
    shell->ScreenToClient(&rc);
    // The list takes the left 200 pixels and a border of 1 stays free at the top and right: 900
    // wide gives a right edge of 899, and the bottom is the full 600.
    EXPECT_EQ(rc, CRect(200, 1, 899, 600));
    GrabToPng(shell->GetSafeHwnd(), OutputFolder() + "/admin_settings.png");
    shell->SelectPageByName(L"数据备份恢复");
    Pump();
    // The same pointer as before shows that choosing the entry again built no second page.
    EXPECT_EQ(shell->Page(L"SJGL01"), backup);
    // No Pump follows, so the page has to be laid out within the resize itself: 700 by 400 gives a
    // right edge of 699 and a bottom of 400, while the list keeps its 200.
    shell->MoveWindow(0, 0, 700, 400);
    backup->GetWindowRect(&rc);
    shell->ScreenToClient(&rc);
    EXPECT_EQ(rc, CRect(200, 1, 699, 400));
    CRect nav;
    shell->Navigation().GetWindowRect(&nav);
    EXPECT_EQ(nav.Width(), 200);
}

TEST_F(AdminSettingsTest, ClickingAnEntryAlwaysLeavesOnlyItsOwnPageShown)
{
    // The account centre stands for an entry without a page, whatever an
    // earlier test of this program installed.
    auto& makers = CSysSettingDlg::PageMakers();
    const auto installed = makers.find(L"YHZX01");
    std::optional<CSysSettingDlg::PageMaker> kept;
    if (installed != makers.end()) {
        // Copied before the erase, which makes the iterator invalid.
        kept = installed->second;
        makers.erase(installed);
    }
    // Puts the maker back even when an ASSERT leaves the test early, and does nothing if there was
    // none. Being declared before the shell, it is destroyed after it, so the shell never sees the
    // maker return.
    struct Restore {
        std::optional<CSysSettingDlg::PageMaker>& kept;
        ~Restore()
        {
            if (kept) CSysSettingDlg::PageMakers()[L"YHZX01"] = *kept;
        }
    } restore{kept};
    auto shell = OpenShell();
    CVelSettingCtrl& nav = shell->Navigation();
    auto clickEntry = [&](const wchar_t* code) {
        tagSettingItem* item = nav.GetItem(code);
        // An ASSERT in a lambda leaves the lambda, not the test; the checks after the click still
        // run.
        ASSERT_NE(item, nullptr);
        MouseAway();
        Click(nav.GetSafeHwnd(), item->rcItem.CenterPoint());
        Pump();
    };
    // Gathers the codes of the visible pages in this fixed order. A page that is null is passed
    // over, and YHZX01 is left out because it has no maker here.
    auto shownPages = [&] {
        std::vector<CString> shown;
        for (const wchar_t* code : {L"SYSPARAM", L"SJGL01", L"LOG", L"QKSJ", L"DYMB"})
            if (CWnd* page = shell->Page(code); page && page->IsWindowVisible()) shown.push_back(code);
        return shown;
    };
    // Built page, then an entry with no page yet, then back: only the chosen one shows.
    struct Step {
        const wchar_t* code;
        std::vector<CString> shown;
    } steps[] = {
        {L"QKSJ", {L"QKSJ"}},   {L"DYMB", {L"DYMB"}},   {L"SJGL01", {L"SJGL01"}},
        {L"YHZX01", {}},        {L"LOG", {L"LOG"}},     {L"QKSJ", {L"QKSJ"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(CString(step.code).ToUtf8());
        clickEntry(step.code);
        EXPECT_EQ(shell->GetSelectedPageCode(), CString(step.code));
        EXPECT_EQ(shownPages(), step.shown);
        // For YHZX01 the expected list is empty, so the current page must be null although the
        // selected code has moved on to it.
        EXPECT_EQ(shell->CurrentPage() != nullptr, !step.shown.empty());
    }
}

TEST_F(AdminSettingsTest, MainWindowOpensTheSettingsAtANamedPage)
{
    AddTestFunctions();
    CVelMainDlg* main = OpenMainWindow();
    // The name travels as a pointer in the LPARAM.
    main->SendMessage(WM_VEL_OPENFUNCMSG, 503, reinterpret_cast<LPARAM>(L"数据备份恢复"));
    Pump();
    auto* shell = static_cast<CSysSettingDlg*>(main->TabCtrl().GetTabPage(L"FXTSZ01"));
    // The cast above is unchecked and passes a null on, so a missing tab is caught here.
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->GetSelectedPageCode(), CString(L"SJGL01"));
    EXPECT_EQ(shell->CurrentPage(), shell->Page(L"SJGL01"));
}

} // namespace
} // namespace vel::testing

#include "ProcessRecorder.h"
#include "Process.h"
#include "admin/Restart.h"

#include <fstream>
#include <iterator>

namespace vel::testing {
namespace {

TEST(RestartArgumentsTest, QuotedArgumentsSplitBackAsTheyWere)
{
    // Chosen for the hard cases of quoting: an empty argument that must not vanish, a blank or tab
    // inside, a quote, and backslashes right before a quote or at the end, where a closing quote
    // may follow.
    const std::vector<std::string> args = {"plain", "with space", "", "quote\"inside", "trailing\\",
                                           "C:\\Program Files\\", "back\\\\\"mix", "tab\there"};
    CString line = L"prog";
    for (const std::string& a : args) line += L" " + vel::admin::QuoteArgument(a);
    std::vector<CString> split = vel::SplitCommandLine(line);
    // The program name comes first, so eight arguments give nine parts and argument i is part i +
    // 1. The size is asserted because the loop indexes by it.
    ASSERT_EQ(split.size(), args.size() + 1);
    for (size_t i = 0; i < args.size(); ++i) EXPECT_EQ(split[i + 1].ToUtf8(), args[i]) << i;
}

TEST_F(AdminSettingsTest, RestartStartsTheSameProgramWithItsArgumentsAndCloses)
{
    AddTestFunctions();
    ProcessRecorder processes;
    CVelMainDlg* main = OpenMainWindow();
    // Set to "0" first, so that the "1" found below can only come from the restart.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"RESTART", L"0");
    main->PostMessage(WM_VEL_RESTART, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !processes.StartedPrograms().empty(); }));
    // The kernel gives this process's own arguments here, each ended by a NUL byte.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> own;
    // "prog\0a\0" gives "prog" with start going to 5, then "a" with start at 7, the size, which
    // ends the loop. An empty argument is kept as an empty text.
    for (size_t start = 0; start < all.size();) {
        const size_t end = all.find('\0', start);
        own.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    char exe[4096];
    // readlink writes no ending NUL, so the text is built from the returned length; a failure
    // gives an empty text and fails the comparison.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    const auto started = processes.StartedPrograms().front();
    EXPECT_EQ(started.program, std::string(exe, n > 0 ? static_cast<size_t>(n) : 0));
    // The first entry is the program's own name, which the recorder keeps apart from the
    // arguments.
    EXPECT_EQ(started.args, std::vector<std::string>(own.begin() + 1, own.end()));
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"RESTART", L""), CString(L"1"));
    // The window closes the normal way, its database still there.
    EXPECT_TRUE(PumpUntil([&] { return !main->IsWindow() || !main->IsWindowVisible(); }));
    EXPECT_GT(CDBAdapter::GetInstance()->ExecForScalarInt(L"SELECT count(*) FROM S_Func"), 0);
}

} // namespace
} // namespace vel::testing
