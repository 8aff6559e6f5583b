// The settings page: the entries a host and a client machine see, pages made
// once and kept, selection by name from the main window.
#include "ShellFixture.h"

#include "DBAdapter.h"
#include "Util.h"
#include "VelMainBLL.h"
#include "admin/AdminWindows.h"
#include "admin/DBBackupDlgs.h"
#include "admin/SysSettingDlg.h"

namespace vel::testing {
namespace {

class AdminSettingsTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        vel::admin::InstallAdminWindows();
    }
    void TearDown() override
    {
        if (m_host.IsWindow()) m_host.DestroyWindow();
        CUtil::CreateMemoryMapping(L"_ISCLIENT", L"0");
        ShellTest::TearDown();
    }

    // The shell is a child page: it sits in a window of the size of a tab.
    std::unique_ptr<CSysSettingDlg> OpenShell()
    {
        if (!m_host.IsWindow())
            EXPECT_TRUE(m_host.CreateEx(0, nullptr, L"", WS_POPUP | WS_VISIBLE, 0, 0, 900, 600, nullptr, nullptr));
        auto shell = std::make_unique<CSysSettingDlg>(&m_host);
        EXPECT_TRUE(shell->Create(&m_host));
        shell->MoveWindow(0, 0, 900, 600);
        shell->ShowWindow(SW_SHOW);
        Pump();
        return shell;
    }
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
        const wchar_t* first;
    } cases[] = {
        {L"0", {L"公司信息", L"系统参数", L"数据备份恢复", L"打印模板", L"操作日志", L"清空数据"}, L"YHZX01"},
        {L"1", {L"打印模板", L"操作日志"}, L"DYMB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.isClient).ToUtf8());
        CUtil::CreateMemoryMapping(L"_ISCLIENT", c.isClient);
        auto shell = OpenShell();
        EXPECT_EQ(Names(*shell), c.names);
        EXPECT_EQ(shell->GetSelectedPageCode(), CString(c.first));
        // A host page chosen by name on a client machine changes nothing.
        shell->SelectPageByName(L"数据备份恢复");
        Pump();
        EXPECT_EQ(shell->CurrentPage() != nullptr, c.isClient == CString(L"0"));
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
    EXPECT_EQ(rc, CRect(200, 1, 899, 600));
    GrabToPng(shell->GetSafeHwnd(), OutputFolder() + "/admin_settings.png");
    shell->SelectPageByName(L"数据备份恢复");
    Pump();
    EXPECT_EQ(shell->Page(L"SJGL01"), backup);
    shell->MoveWindow(0, 0, 700, 400);
    backup->GetWindowRect(&rc);
    shell->ScreenToClient(&rc);
    EXPECT_EQ(rc, CRect(200, 1, 699, 400));
    CRect nav;
    shell->Navigation().GetWindowRect(&nav);
    EXPECT_EQ(nav.Width(), 200);
}

TEST_F(AdminSettingsTest, MainWindowOpensTheSettingsAtANamedPage)
{
    AddTestFunctions();
    CVelMainDlg* main = OpenMainWindow();
    main->SendMessage(WM_VEL_OPENFUNCMSG, 503, reinterpret_cast<LPARAM>(L"数据备份恢复"));
    Pump();
    auto* shell = static_cast<CSysSettingDlg*>(main->TabCtrl().GetTabPage(L"FXTSZ01"));
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->GetSelectedPageCode(), CString(L"SJGL01"));
    EXPECT_EQ(shell->CurrentPage(), shell->Page(L"SJGL01"));
}

} // namespace
} // namespace vel::testing
