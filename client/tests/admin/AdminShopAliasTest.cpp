// The shop alias: asked for when a caller (the branch transfer) needs it and
// the mobile-report page is not there, checked against the account's shop
// names on the stand-in mobile service and stored where the transfer reads it.
#include "ShellFixture.h"
#include "ShopAliasTyping.h"

#include "DBAdapter.h"
#include "ShellUi.h"
#include "StandInServer.h"
#include "Util.h"
#include "VelServerUrlEx.h"
#include "VelToolTips.h"
#include "admin/MobDataSetDlg.h"

namespace vel::testing {
namespace {

const char kCheckPath[] = "/velhubMob/intf_queryShopNameIsUse";

class AdminShopAliasTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The question is asked here only where the synchronisation settings
        // page is missing (another test may have registered it).
        m_savedPages = CVelMainDlg::BuiltinPages();
        CVelMainDlg::BuiltinPages().erase(L"mob");
        AddTestFunctions();
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerHost", L"127.0.0.1");
        CString port;
        port.Format(L"%d", m_server.Port());
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerPort", port);
        CVelServerUrlEx::LoadSettings();
    }
    void TearDown() override
    {
        CVelToolTips::DestroyInstance();
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerHost", L"");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerPort", L"");
        CVelServerUrlEx::LoadSettings();
        ShellTest::TearDown();
        CVelMainDlg::BuiltinPages() = m_savedPages;
    }
    static CString Stored() { return CDBAdapter::GetInstance()->GetSysSetting(L"MOBDATASHOPNAME", L""); }
    static CString InIni() { return CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L""); }

    StandInServer m_server;
    std::map<CString, CVelMainDlg::PageMaker> m_savedPages;
};

TEST_F(AdminShopAliasTest, TheTransfersQuestionOpensTheAliasDialogWhichStoresACheckedLowerCaseName)
{
    CVelMainDlg* main = OpenMainWindow();
    ASSERT_TRUE(InIni().IsEmpty());
    struct Step {
        const char* what;
        const wchar_t* typed;
        StandInAnswer answer;
        int overwrite; // the answer to "该名称已被使用…" (-1: not asked)
        bool closes;
        const char* tip; // substring of the last tool tip, or nullptr
    };
    const Step steps[] = {
        {"empty: a hint, no question to the server", L"", {.body = "0"}, -1, false, nullptr},
        {"the service fails", L"ShopA", {.status = 500, .body = ""}, -1, false, "连接服务器失败"},
        {"the service says Error", L"ShopA", {.body = "Error: busy"}, -1, false, "连接服务器失败"},
        {"in use, kept back", L"ShopA", {.body = "1"}, 2, false, nullptr},
        {"in use, insisted on", L"ShopA", {.body = "1"}, 1, true, nullptr},
    };
    bool shown = false;
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CMobDataSetDlg*>(d);
        ASSERT_NE(dlg, nullptr);
        shown = true;
        CString caption;
        dlg->GetWindowText(caption);
        EXPECT_EQ(caption, CString(L"店铺名称设置"));
        EXPECT_EQ(::GetFocus(), dlg->AliasEdit().GetSafeHwnd());
        GrabToPng(dlg->GetSafeHwnd(), OutputFolder() + "/shop_alias.png");
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            m_server.SetAnswer(kCheckPath, s.answer);
            const int asked = m_server.Count(kCheckPath);
            vel::client::ShownToolTips().clear();
            if (s.overwrite > 0) m_boxAnswers.push_back(s.overwrite);
            TypeAliasAndEnter(dlg, s.typed);
            EXPECT_EQ(m_server.Count(kCheckPath), asked + (*s.typed ? 1 : 0));
            if (*s.typed) {
                const StandInRequest req = m_server.Last(kCheckPath);
                EXPECT_EQ(req.Query("shopName"), "shopa");
                EXPECT_EQ(req.Query("userName"), "boss@shop");
            }
            if (s.tip) {
                ASSERT_FALSE(vel::client::ShownToolTips().empty());
                EXPECT_NE(vel::client::ShownToolTips().back().Find(CString(s.tip)), -1);
            }
            EXPECT_EQ(dlg->AliasEdit().GetWindowStr(), CString(*s.typed ? L"shopa" : L""));
            if (s.closes) break;
            EXPECT_TRUE(dlg->IsWindowVisible());
            EXPECT_TRUE(InIni().IsEmpty());
            EXPECT_TRUE(Stored().IsEmpty());
        }
    });
    main->m_strCloudUser = L"boss@shop";
    // What the transfer bill sends when the alias is missing and 是 is answered.
    main->OnPluginCommand(100, reinterpret_cast<INT_PTR>(L"mob"), 0, 0, 0);
    Pump();
    EXPECT_TRUE(shown);
    EXPECT_EQ(InIni(), CString(L"shopa"));
    EXPECT_EQ(Stored(), CString(L"shopa"));
    // The not-built mobile page is not offered instead.
    for (const CString& tip : vel::client::ShownToolTips()) EXPECT_EQ(tip.Find(L"功能正在开发中"), -1);
    EXPECT_TRUE(m_server.Problems().empty());
}

} // namespace
} // namespace vel::testing
