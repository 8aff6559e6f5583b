// The update dialog: a pending update of the updater, and the version list of
// the web site (only a newer version is offered).
#include "ShellFixture.h"

#include "ProcessRecorder.h"
#include "ShellUi.h"
#include "StandInServer.h"
#include "Util.h"
#include "VelMainBLL.h"
#include "admin/UpdateDlg.h"

#include <filesystem>

namespace vel::testing {
namespace {

TEST(UpdateVersionTest, OnlyANewerVersionOfTheOwnProductIsOffered)
{
    struct Case {
        const wchar_t* list;
        const wchar_t* installed;
        const wchar_t* offered;
    } cases[] = {
        {L"STD=1.2.10;PRO=9.9.9", L"1.2.9", L"1.2.10"}, // numbers, not texts
        {L"STD=1.2.8", L"1.2.9", L""},                   // older
        {L"STD=1.2.9.0", L"1.2.9", L""},                 // the same
        {L"PRO=2.0", L"1.0", L""},                       // another product only
        {L";; STD=2.0 ;STD=3.1;", L"1.0", L"3.1"},
        {L"", L"1.0", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CUpdateDlg::NewerVersion(c.list, L"STD", c.installed), CString(c.offered)) << CString(c.list).ToUtf8();
}

class AdminUpdateTest : public ShellTest {
protected:
    void WriteUpdateIni(const char* update, const char* file, const std::string& oldVersion)
    {
        WriteFileBytes(Path("VelUpdate.ini"), std::string("[SYSUPDATE]\nUPDATE=") + update + "\nUPDATEFILE=" + file +
                                                  "\nOLDVERSION=" + oldVersion + "\nNEWVERSION=9.8.7\n");
    }
    // Which button the dialog offers, and its text.
    std::pair<UINT, CString> Shown()
    {
        UINT button = 0;
        CString text;
        m_answers->Dialog([&](CDialog* d) {
            for (UINT id : {CUpdateDlg::IDC_UPDATENOW, CUpdateDlg::IDC_CHECK})
                if (d->GetDlgItem(id)->IsWindowVisible()) button = id;
            text = static_cast<CUpdateDlg*>(d)->VersionText();
            GrabToPng(d->GetSafeHwnd(), OutputFolder() + "/admin_update.png");
            d->EndDialog(IDCANCEL);
        });
        CUpdateDlg dlg;
        dlg.DoModal();
        return {button, text};
    }
};

TEST_F(AdminUpdateTest, PendingUpdateOffersToInstallIt)
{
    const CString installed = CUpdateDlg().m_strInstalled;
    const CString start = L"您当前的版本是：" + installed + L"，";
    // Without an update the line ends with the version, not with a comma.
    EXPECT_EQ(Shown(), std::make_pair(static_cast<UINT>(CUpdateDlg::IDC_CHECK), L"您当前的版本是：" + installed));

    std::filesystem::create_directories(Path("update"));
    WriteFileBytes(Path("update/VelPatch.exe"), "x");
    WriteUpdateIni("2", "VelPatch.exe", installed.ToUtf8());
    EXPECT_EQ(Shown(),
              std::make_pair(static_cast<UINT>(CUpdateDlg::IDC_UPDATENOW), start + L"可以升级至最新版本9.8.7"));
    // Fetched for another version: still offered, without a version.
    WriteUpdateIni("1", "VelPatch.exe", "0.0.0.1");
    EXPECT_EQ(Shown(), std::make_pair(static_cast<UINT>(CUpdateDlg::IDC_UPDATENOW), start + L"可以升级至最新版本"));
    WriteUpdateIni("0", "VelPatch.exe", installed.ToUtf8());
    EXPECT_EQ(Shown().first, static_cast<UINT>(CUpdateDlg::IDC_CHECK));
}

// Replacing the program is the system settings' to do (06): a clerk without
// the right who presses 立即升级 or says yes to the new-version notice is told
// and no updater starts; with the right it starts.
TEST_F(AdminUpdateTest, StartingAnUpdateAsksTheSystemSettingsRight)
{
    ProcessRecorder processes;
    AddTestFunctions();
    CVelMainDlg* main = OpenMainWindow();
    ASSERT_NE(main, nullptr);
    std::filesystem::create_directories(Path("update"));
    WriteFileBytes(Path("update/VelPatch.exe"), "x");
    WriteUpdateIni("2", "VelPatch.exe", CUpdateDlg().m_strInstalled.ToUtf8());
    ExecSql(L"UPDATE T_User SET IsAdmin=0 WHERE UserName='店员'");
    struct Case {
        const char* what;
        bool held;
        bool notice; // the main window's notice, else the update dialog's button
    };
    const Case cases[] = {{"button, no right", false, false}, {"notice, no right", false, true},
                          {"button", true, false},            {"notice", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExecSql(L"DELETE FROM T_User_Privilege WHERE PrivCode='06'");
        if (c.held) ExecSql(L"INSERT INTO T_User_Privilege(UserID,PrivCode) SELECT ID,'06' FROM T_User WHERE UserName='店员'");
        ASSERT_EQ(1, CVelMainBLL::SetCurUser(L"店员"));
        vel::client::ShownToolTips().clear();
        const size_t started = processes.StartedPrograms().size();
        if (c.notice) {
            Answer(1);
            main->SendMessage(WM_VEL_NEWVERSION, 0, 0);
            Pump();
        } else {
            m_answers->Dialog([](CDialog* d) {
                Click(d->GetDlgItem(CUpdateDlg::IDC_UPDATENOW)->GetSafeHwnd());
                Pump();
                d->EndDialog(IDCANCEL);
            });
            CUpdateDlg dlg;
            dlg.DoModal();
        }
        EXPECT_EQ(processes.StartedPrograms().size(), started + (c.held ? 1 : 0));
        const auto& tips = vel::client::ShownToolTips();
        EXPECT_EQ(!tips.empty() && tips.back() == L"您没有权限，请联系管理员！", !c.held);
    }
    CUtil::CreateMemoryMapping(L"_CURLOGIN", L"1");
    CUtil::CreateMemoryMapping(L"_ISADMIN", L"1");
}

TEST_F(AdminUpdateTest, WebCheckAsksOnlyForANewerVersion)
{
    StandInServer server;
    const CString oldSite = CUpdateDlg::WebSite();
    CUpdateDlg::WebSite() = CString(server.Url("").c_str());
    if (CUpdateDlg::WebSite().Right(1) == L"/") CUpdateDlg::WebSite().Delete(CUpdateDlg::WebSite().GetLength() - 1);
    CUtil::CreateMemoryMapping(L"_VELSOFTVER", L"STD");
    server.SetAnswer("/version.txt", {.body = "PRO=99.0;STD=0.0.1"});
    CUpdateDlg older;
    older.m_strInstalled = L"1.0.0";
    older.CheckWebVersion();
    EXPECT_EQ(vel::client::ShownToolTips(), std::vector<CString>{L"您已经是最新版本了！"});
    server.SetAnswer("/version.txt", {.body = "STD=99.1.2"});
    Answer(2);
    CUpdateDlg newer;
    newer.m_strInstalled = L"1.0.0";
    newer.CheckWebVersion();
    ASSERT_EQ(m_boxTexts.size(), 1u);
    EXPECT_EQ(m_boxTexts[0], CString(L"官网有新版本V99.1.2，升级不影响数据，您确认要下载安装新版吗？"));
    // A server that answers with a page that lists no version of the product,
    // and a site that does not answer: neither is "up to date".
    server.SetAnswer("/version.txt", {.status = 404, .body = "<html>Not Found</html>"});
    CUpdateDlg notListed;
    notListed.m_strInstalled = L"1.0.0";
    notListed.CheckWebVersion();
    EXPECT_EQ(vel::client::ShownToolTips().back(), CString(L"未能取得最新版本信息，请稍后重试！"));
    CUpdateDlg::WebSite() = L"http://127.0.0.1:9";
    CUpdateDlg failing;
    failing.m_strInstalled = L"1.0.0";
    failing.CheckWebVersion();
    EXPECT_EQ(vel::client::ShownToolTips().size(), 3u);
    EXPECT_EQ(vel::client::ShownToolTips().back(), CString(L"无法连接升级服务器，请检查网络后重试！"));
    EXPECT_EQ(m_boxTexts.size(), 1u);
    EXPECT_EQ(server.Count("/version.txt"), 3);
    CUpdateDlg::WebSite() = oldSite;
}

} // namespace
} // namespace vel::testing
