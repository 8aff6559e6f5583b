// The synchronisation settings page driven as a user against the stand-in
// mobile service: the account shown and switched, the shop name checked and
// stored, the extension PCs' connection password, the read-only extension
// PC, the new-data badge, the run button and the links.
#include "ShellFixture.h"
#include "VelMainBLL.h"

#include "AESHelper.h"
#include "DataSyncDlg.h"
#include "Encode.h"
#include "MobServiceStandIn.h"
#include "ProcessRecorder.h"
#include "ShellUi.h"
#include "StandInServer.h"
#include "SyncRuns.h"
#include "Util.h"
#include "VelBtn.h"
#include "VelImage.h"
#include "VelPopupTips.h"
#include "VelServerUrlEx.h"
#include "VelToolTips.h"
#include "admin/AdminWindows.h"
#include "admin/CloudBackup.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <map>

namespace vel::testing {
namespace {

// The test server keeps its answers, counts and last requests by path, so these two constants must
// match what the page asks for.
const char kCheckPath[] = "/velhubMob/intf_queryShopNameIsUse";
const char kPwdPath[] = "/velhubMob/intf_updateShopPSW";

// Each test gets its own test server and a main window whose cloud login and run page are replaced
// by recorders, so a click on the page can be judged by what it asked for. The hooks and pages
// live in maps shared by the whole process, and the settings are named values; both outlast a
// test, so TearDown puts them back.
class DataSyncPageTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        UseMobServer(m_server);
        // Copied before InstallAdminWindows and the replacements below, so that restoring the
        // copies also removes whatever those add.
        m_savedPages = CVelMainDlg::BuiltinPages();
        m_savedMessages = CVelMainDlg::MessageHooks();
        vel::admin::InstallAdminWindows();
        // The cloud login is another module's dialog: here it records what
        // it was asked and signs on as told.
        CVelMainDlg::MessageHooks()[102] = [this](CVelMainDlg* main, LPARAM lParam) {
            // The page passes 1 to sign on and 0 to switch the account, and the tests compare the
            // list in that order.
            m_logins.push_back(lParam);
            // The password is derived from the account name, which makes it differ from the
            // "secret-" one that OpenPage sets.
            main->SetCloudAccount(m_loginAs, L"pw-of-" + m_loginAs);
        };
        // The run page is built elsewhere: its opening is only recorded.
        CVelMainDlg::BuiltinPages()[L"SYNC"] = [this](CVelMainDlg*) -> CWnd* {
            // Counting is enough here; the null return means that no page is built for the tab.
            ++m_runPageOpened;
            return nullptr;
        };
        AddTestFunctions();
    }
    void TearDown() override
    {
        CVelToolTips::DestroyInstance();
        // The extension PC test sets this to 1, and a value left behind would make the page
        // read-only for the tests that follow.
        CUtil::CreateMemoryMapping(L"_ISCLIENT", L"0");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerHost", L"");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerPort", L"");
        // Reloads after the host and port are emptied, so that later tests do not keep aiming at
        // this test's server.
        CVelServerUrlEx::LoadSettings();
        ShellTest::TearDown();
        // The replaced entries capture this fixture by pointer. They have to leave the shared maps
        // before the fixture is destroyed, and after the base has closed the windows that could
        // still call them.
        CVelMainDlg::BuiltinPages() = m_savedPages;
        CVelMainDlg::MessageHooks() = m_savedMessages;
    }

    // The main window signed on as `user` ("" signed out), the page opened
    // as the module button and the plug-ins' host command open it.
    CDataSyncDlg* OpenPage(const CString& user)
    {
        // Returns null when the mob tab holds no CDataSyncDlg, so callers assert on the result
        // before using it.
        m_main = OpenMainWindow();
        // Room for the whole page, its picture included.
        m_main->MoveWindow(0, 0, 1100, 900);
        // Set before the page opens, so the page starts with the account in place. The password
        // follows from the name: boss@shop has "secret-boss@shop", which the request checks below
        // rely on.
        m_main->SetCloudAccount(user, user.IsEmpty() ? CString() : L"secret-" + user);
        // Command 100 opens a function by its code, passed as a pointer in an integer argument.
        m_main->OnPluginCommand(100, reinterpret_cast<INT_PTR>(L"mob"), 0, 0, 0);
        Pump();
        auto* page = dynamic_cast<CDataSyncDlg*>(m_main->TabCtrl().GetTabPage(L"mob"));
        if (page) PumpUntil([&] { return page->IsWindowVisible() != FALSE; });
        return page;
    }
    static CWnd* Item(CDataSyncDlg* page, UINT id) { return page->GetDlgItem(id); }
    static CString TextOf(CDataSyncDlg* page, UINT id)
    {
        CString s;
        Item(page, id)->GetWindowText(s);
        return s;
    }
    // A control counts as visible only while its parents are too, which is why OpenPage waits for
    // the page itself to show.
    static bool Shown(CDataSyncDlg* page, UINT id) { return Item(page, id)->IsWindowVisible() != FALSE; }
    // A real click on the control; the tip it shows is recorded, then taken
    // away so that its fade keeps no later wait busy.
    static void ClickItem(CDataSyncDlg* page, UINT id)
    {
        Click(Item(page, id)->GetSafeHwnd());
        Pump();
        CVelToolTips::DestroyInstance();
    }
    // Works through mouse and key events instead of setting the text directly, so the page's own
    // handling of input takes part. An empty text just clears the field.
    static void Retype(CDataSyncDlg* page, UINT id, const std::wstring& text)
    {
        HWND edit = Item(page, id)->GetSafeHwnd();
        Click(edit);
        static_cast<CEdit*>(Item(page, id))->SetSel(0, -1);
        KeyPress(edit, VK_DELETE);
        if (!text.empty()) TypeText(edit, text);
    }
    // Gives the newest tip recorded, whichever step caused it. A test must clear the list before
    // its click, or an old tip could pass for the new one.
    static CString LastTip()
    {
        const auto& tips = vel::client::ShownToolTips();
        return tips.empty() ? CString() : tips.back();
    }
    static CString Ini(const wchar_t* key) { return CUtil::GetVelClientINIVal(L"SYSCONFIG", key, L""); }
    // Asks the main window for the texts it hands to the runs, which can differ from the ini if
    // the page stored a name without passing it on.
    CString MainShopName() const
    {
        CString user, psw, shop;
        m_main->CopyHostTexts(user, psw, shop);
        return shop;
    }
    // The button may have no image in slot 0 or an empty one; both count as no badge.
    static bool Badged(CVelBtn* btn) { return btn->GetLogoImage(0) && btn->GetLogoImage(0)->IsValid(); }
    static CPoint Centre(const CRect& r) { return r.CenterPoint(); }
    // The assertion leaves just this helper when the picture cannot be written; the calling test
    // goes on. The front() in the message is evaluated only when the check has failed, so an empty
    // list is not touched.
    void CheckPicture(CDataSyncDlg* page, const std::string& name)
    {
        const std::string png = OutputFolder() + "/" + name;
        ASSERT_TRUE(GrabToPng(page->GetSafeHwnd(), png));
        const std::vector<std::string> overlaps = OverlappingControls(page->GetSafeHwnd());
        EXPECT_TRUE(overlaps.empty()) << overlaps.front();
    }

    StandInServer m_server;
    CVelMainDlg* m_main = nullptr;
    std::vector<LPARAM> m_logins;
    // The account that the login hook signs on with; a test changes it before the click to act as
    // a different user.
    CString m_loginAs = L"boss@shop";
    int m_runPageOpened = 0;
    std::map<CString, CVelMainDlg::PageMaker> m_savedPages;
    std::map<UINT, std::function<void(CVelMainDlg*, LPARAM)>> m_savedMessages;
};

TEST_F(DataSyncPageTest, SignedOutThePageOffersTheLoginAndAfterItShowsTheAccount)
{
    CDataSyncDlg* page = OpenPage(L"");
    ASSERT_NE(page, nullptr) << "the page of mob was not opened";
    // This tip is what a function without a page shows, so finding it would mean that mob opened
    // nothing of its own.
    for (const CString& tip : vel::client::ShownToolTips()) EXPECT_EQ(tip.Find(L"功能正在开发中"), -1);
    EXPECT_EQ(TextOf(page, CDataSyncDlg::IDC_ACCOUNT_LABEL), CString(L"请登录您的云帐号："));
    EXPECT_EQ(TextOf(page, CDataSyncDlg::IDC_ACCOUNT), CString(L"[登录/注册]"));
    for (UINT id : {CDataSyncDlg::IDC_SHOP_LABEL, CDataSyncDlg::IDC_SHOP, CDataSyncDlg::IDC_SHOP_SAVE})
        EXPECT_FALSE(Shown(page, id)) << id;
    CheckPicture(page, "sync_settings_signed_out.png");

    // 立即同步 signed out: a bubble at the account button, and no run page.
    ClickItem(page, CDataSyncDlg::IDC_SYNC);
    // The bubble is a CVelPopupTips, a different object from the tooltip that ClickItem destroys,
    // so it is still there to be examined.
    CVelPopupTips* bubble = CVelPopupTips::GetInstance();
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->GetText(), CString(L"请登录或免费注册Brenmora云帐号！"));
    CRect account;
    Item(page, CDataSyncDlg::IDC_ACCOUNT)->GetWindowRect(&account);
    // The sync button was clicked, yet the bubble must point at the account button; comparing the
    // anchor with that button's left and right edges tells the two apart.
    EXPECT_GE(bubble->GetAnchor().x, account.left);
    EXPECT_LE(bubble->GetAnchor().x, account.right);
    EXPECT_EQ(m_runPageOpened, 0);

    ClickItem(page, CDataSyncDlg::IDC_ACCOUNT);
    // Asserted, not just expected, because the checks after it assume that the hook has signed the
    // main window on.
    ASSERT_EQ(m_logins, std::vector<LPARAM>{1});
    EXPECT_EQ(TextOf(page, CDataSyncDlg::IDC_ACCOUNT_LABEL), CString(L"您的云帐号："));
    EXPECT_EQ(TextOf(page, CDataSyncDlg::IDC_ACCOUNT), CString(L"boss@shop"));
    for (UINT id : {CDataSyncDlg::IDC_SHOP_LABEL, CDataSyncDlg::IDC_SHOP, CDataSyncDlg::IDC_SHOP_SAVE})
        EXPECT_TRUE(Shown(page, id)) << id;
    Pump();
    CheckPicture(page, "sync_settings_signed_in.png");

    // Signed in, the account button switches the account (lParam 0).
    m_loginAs = L"other@shop";
    ClickItem(page, CDataSyncDlg::IDC_ACCOUNT);
    EXPECT_EQ(m_logins, (std::vector<LPARAM>{1, 0}));
    EXPECT_EQ(TextOf(page, CDataSyncDlg::IDC_ACCOUNT), CString(L"other@shop"));

    // Signed in, 立即同步 asks the main window for the run page.
    ClickItem(page, CDataSyncDlg::IDC_SYNC);
    EXPECT_EQ(m_runPageOpened, 1);
}

TEST_F(DataSyncPageTest, TheModuleButtonOpensThePageUnderItsOwnTab)
{
    m_main = OpenMainWindow();
    m_main->MoveWindow(0, 0, 1100, 900);
    MODULEBTN* module = nullptr;
    // The button is looked up by function code, so the test does not depend on its position or
    // caption.
    for (MODULEBTN* b : m_main->ModuleButtons())
        if (b->FuncCode == L"mob") module = b;
    ASSERT_NE(module, nullptr);
    Click(module->pBtn->GetSafeHwnd());
    Pump();
    auto* page = dynamic_cast<CDataSyncDlg*>(m_main->TabCtrl().GetTabPage(L"mob"));
    ASSERT_NE(page, nullptr);
    ASSERT_NE(m_main->TabCtrl().GetCurTab(), nullptr);
    EXPECT_EQ(m_main->TabCtrl().GetCurTab()->strFuncCode, CString(L"mob"));
    EXPECT_EQ(m_main->TabCtrl().GetCurTab()->strCaption, CString(L"数据同步"));
    EXPECT_TRUE(PumpUntil([&] { return page->IsWindowVisible() != FALSE; }));
    for (const CString& tip : vel::client::ShownToolTips()) EXPECT_EQ(tip.Find(L"功能正在开发中"), -1);
    // A second click shows the same page again.
    Click(module->pBtn->GetSafeHwnd());
    Pump();
    // The same pointer shows that the tab was reused and no second page was built.
    EXPECT_EQ(m_main->TabCtrl().GetTabPage(L"mob"), page);
}

// All steps run on one page and one ini, each starting from what the step before left. Only the
// last may change the stored name, so the order matters: a free name placed earlier would alter
// what the others expect.
TEST_F(DataSyncPageTest, TheShopNameIsCheckedWithTheServiceAndOnlyAFreeNameIsStored)
{
    ProcessRecorder processes;
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"ShopA");
    CDataSyncDlg* page = OpenPage(L"boss@shop");
    ASSERT_NE(page, nullptr);
    // The page shows the name in lower case while the ini keeps "ShopA"; the stored spelling
    // changes only when a new name is saved.
    EXPECT_EQ(TextOf(page, CDataSyncDlg::IDC_SHOP), CString(L"shopa"));
    struct Step {
        const char* what;
        std::wstring typed;
        const char* reply; // nullptr: nothing may be asked
        int answer;        // the answer to "该店铺名称已被使用…" (0: not asked)
        // Null where the page asks with a message box instead of a tip, in which case the tip is
        // not compared.
        const wchar_t* tip;
        const wchar_t* shown; // the edit afterwards
        const wchar_t* stored;
        bool logged;
        bool webOpened;
    };
    // Typing "Shop二" asks the service for "shop二". Reply "0" stores that spelling. Reply "1"
    // brings up the box, where 2 leaves everything alone and 1 opens the web page; both put
    // "shopa" back into the edit. An empty or error reply is logged and also puts it back. "SHOPA"
    // equals the stored name apart from case, so it counts as saved without a request, and the ini
    // keeps "ShopA".
    const Step steps[] = {
        {"empty", L"", nullptr, 0, L"店铺名不能为空！", L"", L"ShopA", false, false},
        {"the stored name in other case", L"SHOPA", nullptr, 0, L"店铺名称已保存！", L"shopa", L"ShopA", false, false},
        {"no reply", L"Shop二", "", 0, L"检查店铺名称失败，请稍后重试！", L"shopa", L"ShopA", true, false},
        {"an error reply", L"Shop二", "Error: busy", 0, L"检查店铺名称失败，请稍后重试！", L"shopa", L"ShopA", true, false},
        {"used elsewhere, not given up", L"Shop二", "1", 2, nullptr, L"shopa", L"ShopA", false, false},
        {"used elsewhere, given up on the web", L"Shop二", "1", 1, nullptr, L"shopa", L"ShopA", false, true},
        {"free", L"Shop二", "0", 0, L"店铺名称保存成功！", L"shop二", L"shop二", false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // The counters grow over the whole test, so each step notes them first and checks the
        // difference.
        const int asked = m_server.Count(kCheckPath);
        const size_t opened = processes.OpenedTargets().size();
        const size_t boxes = m_boxTexts.size();
        const std::wstring logBefore = ReadTextFile(Path("log1.txt"));
        // An empty reply differs from a null one: with "" the service is asked and answers
        // nothing, with null no request may go out.
        if (s.reply) m_server.SetAnswer(kCheckPath, MobReply(s.reply));
        // Given before the click, because the box opens while the click is being handled.
        if (s.answer) Answer(s.answer);
        vel::client::ShownToolTips().clear();
        Retype(page, CDataSyncDlg::IDC_SHOP, s.typed);
        ClickItem(page, CDataSyncDlg::IDC_SHOP_SAVE);
        EXPECT_EQ(m_server.Count(kCheckPath), asked + (s.reply ? 1 : 0));
        if (s.reply) {
            const StandInRequest req = m_server.Last(kCheckPath);
            EXPECT_EQ(req.Query("userName"), "boss@shop");
            EXPECT_EQ(req.Query("shopName"), "shop二");
        }
        if (s.tip) EXPECT_EQ(LastTip(), CString(s.tip));
        if (!s.typed.empty() || !s.tip) EXPECT_NE(::GetFocus(), nullptr);
        // After an empty name the cursor returns to the shop field, so the user can type at once.
        if (s.typed.empty()) EXPECT_EQ(::GetFocus(), Item(page, CDataSyncDlg::IDC_SHOP)->GetSafeHwnd());
        EXPECT_EQ(m_boxTexts.size(), boxes + (s.answer ? 1 : 0));
        EXPECT_EQ(TextOf(page, CDataSyncDlg::IDC_SHOP), CString(s.shown));
        EXPECT_EQ(Ini(L"MOBDATASHOPNAME"), CString(s.stored));
        const std::wstring log = ReadTextFile(Path("log1.txt"));
        // Keeps just what this step wrote. The min guards against a log that became shorter, since
        // substr throws when the start lies past the end.
        const std::wstring added = log.substr(std::min(log.size(), logBefore.size()));
        // Compared as an equality, so a step that should log nothing fails if it does.
        EXPECT_EQ(added.find(L"ApplyTry ERROR  URL:http://127.0.0.1:") != std::wstring::npos, s.logged) << vel::WideToUtf8(added);
        if (s.logged) EXPECT_NE(added.find(L"MSG:" + CString(s.reply).str()), std::wstring::npos);
        const auto targets = processes.OpenedTargets();
        // Asserted because back() on an empty list below would be undefined.
        ASSERT_EQ(targets.size(), opened + (s.webOpened ? 1 : 0));
        if (s.webOpened) EXPECT_NE(targets.back().find("/velhubMob/clientLogin?param="), std::string::npos) << targets.back();
    }
    // The runs read the new name from the main window.
    EXPECT_EQ(MainShopName(), CString(L"shop二"));
    EXPECT_TRUE(m_server.Problems().empty());
}

TEST_F(DataSyncPageTest, TheConnectionPasswordIsSentAndKeptEncryptedOnlyWhenTheServerTakesIt)
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"shopa");
    CDataSyncDlg* page = OpenPage(L"boss@shop");
    ASSERT_NE(page, nullptr);
    const CString sealedKey = vel::admin::BackupSettingKey(), sealedIV = vel::admin::BackupSettingIV();
    // Reads the ini anew at each call and decrypts it with the key and IV of the backup settings,
    // the ones the page must use for the password. Before the first successful save the result is
    // expected to be empty.
    auto storedPlain = [&] {
        CAESHelper aes;
        return aes.AESDecryption(Ini(L"MOBDATASHOPNAME2"), sealedKey, sealedIV);
    };
    struct Step {
        std::wstring typed; // empty with retype false: the field left as it is
        bool retype;
        const char* reply;
        const wchar_t* tip;
        const wchar_t* kept; // the stored password afterwards
    };
    // "001" is a wrong account or password. "-2" and the text 参数错误 give the same tip, and an
    // unknown reply such as "500 oops" gets the general one. Only "000" may store anything, so the
    // kept value stays empty through five steps and becomes "k8888" at the sixth. The refused
    // passwords all differ, so one stored by mistake would be seen.
    const Step steps[] = {
        {L"", true, nullptr, L"分机连接密码不能为空！", L""},
        {L"wrong1", true, "001", L"云帐号或密码错误！", L""},
        {L"wrong2", true, "-2", L"参数错误！", L""},
        {L"wrong3", true, "参数错误", L"参数错误！", L""},
        {L"wrong4", true, "500 oops", L"服务器返回异常，请稍后重试！", L""},
        {L"k8888", true, "000", L"分机连接密码已保存！", L"k8888"},
        // Unchanged, it is still sent.
        {L"", false, "000", L"分机连接密码已保存！", L"k8888"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.typed.empty() ? "unchanged or empty" : vel::WideToUtf8(s.typed));
        const int sent = m_server.Count(kPwdPath);
        if (s.reply) m_server.SetAnswer(kPwdPath, MobReply(s.reply));
        vel::client::ShownToolTips().clear();
        if (s.retype) Retype(page, CDataSyncDlg::IDC_PWD, s.typed);
        ClickItem(page, CDataSyncDlg::IDC_PWD_SAVE);
        // Asserted before the request is read, since Last has nothing of this step to return if
        // none was sent.
        ASSERT_EQ(m_server.Count(kPwdPath), sent + (s.reply ? 1 : 0));
        if (s.reply) {
            const StandInRequest req = m_server.Last(kPwdPath);
            // Without a parameter that could be decoded, the field checks below would tell
            // nothing.
            ASSERT_TRUE(req.paramOk);
            EXPECT_EQ(req.Field("userName"), "boss@shop");
            // The cloud password comes from the main window, as OpenPage set it, and is separate
            // from the shopPW typed on the page.
            EXPECT_EQ(req.Field("password"), "secret-boss@shop");
            EXPECT_EQ(req.Field("shopName"), "shopa");
            // When the field was not retyped, it still holds the password from the step before,
            // and that one must be sent again.
            EXPECT_EQ(req.Field("shopPW"), s.retype ? vel::WideToUtf8(s.typed) : "k8888");
        } else {
            EXPECT_EQ(::GetFocus(), Item(page, CDataSyncDlg::IDC_PWD)->GetSafeHwnd());
        }
        EXPECT_EQ(LastTip(), CString(s.tip));
        EXPECT_EQ(storedPlain(), CString(s.kept));
    }
    // Never as Base64 of the text, never in the log.
    EXPECT_NE(Ini(L"MOBDATASHOPNAME2"), CEncode::EncodeBase64(CString(L"k8888"), 0));
    EXPECT_EQ(ReadTextFile(Path("log1.txt")).find(L"k8888"), std::wstring::npos);
}

// Reuses the page fixture and adds the pair of account and shop name, of which each case leaves
// one empty.
class DataSyncPasswordMissingTest : public DataSyncPageTest,
                                    public ::testing::WithParamInterface<std::pair<const wchar_t*, const wchar_t*>> {};

// (account, shop name): the connection password is not sent without them,
// and the tip says which is missing instead of the server's "参数错误".
TEST_P(DataSyncPasswordMissingTest, SaysWhatIsMissingAndSendsNothing)
{
    const auto [user, shop] = GetParam();
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", shop);
    CDataSyncDlg* page = OpenPage(user);
    ASSERT_NE(page, nullptr);
    // Prepared although no request is expected: if one went out after all, its reply would bring
    // up the parameter error and the tip check would fail as well.
    m_server.SetAnswer(kPwdPath, MobReply("-2"));
    const int sent = m_server.Count(kPwdPath);
    vel::client::ShownToolTips().clear();
    Retype(page, CDataSyncDlg::IDC_PWD, L"k8888");
    ClickItem(page, CDataSyncDlg::IDC_PWD_SAVE);
    // An empty account is the first thing complained of; with an account present, the missing shop
    // name is named.
    EXPECT_EQ(LastTip(), CString(*user ? L"请先保存店铺名称，再设置分机连接密码！" : L"请先登录Brenmora云帐号，再设置分机连接密码！"));
    EXPECT_EQ(m_server.Count(kPwdPath), sent) << "nothing is sent";
    EXPECT_EQ(Ini(L"MOBDATASHOPNAME2"), CString());
}

// Each pair lacks exactly one of the two, so a check for either cannot be hidden by the other.
INSTANTIATE_TEST_SUITE_P(Missing, DataSyncPasswordMissingTest,
                         ::testing::Values(std::make_pair(L"", L"shopa"), std::make_pair(L"boss@shop", L"")));

TEST_F(DataSyncPageTest, AnOlderBase64PasswordIsReadOnceAndKeptEncryptedFromThenOn)
{
    // Puts the Base64 form into the ini before the page opens, as the page reads it at opening.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME2", CEncode::EncodeBase64(CString(L"old-pw1"), 0));
    CDataSyncDlg* page = OpenPage(L"boss@shop");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(TextOf(page, CDataSyncDlg::IDC_PWD), CString(L"old-pw1"));
    CAESHelper aes;
    // No save button was clicked: opening the page alone has replaced the Base64 text by the
    // encrypted one.
    EXPECT_EQ(aes.AESDecryption(Ini(L"MOBDATASHOPNAME2"), vel::admin::BackupSettingKey(), vel::admin::BackupSettingIV()),
              CString(L"old-pw1"));
    // Read again (the next opening of the page), it stays what it was.
    EXPECT_EQ(CDataSyncDlg::LoadShopPassword(), CString(L"old-pw1"));
}

// The shop's cloud account, its name and the extension password are what
// the system settings' right (06) guards; a clerk without it is told and
// nothing is asked or stored, one with it changes them.
TEST_F(DataSyncPageTest, TheShopSettingsAskTheSystemSettingsRight)
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"shopa");
    CDataSyncDlg* page = OpenPage(L"boss@shop");
    ASSERT_NE(page, nullptr);
    // With the administrator flag off, the clerk's rows in T_User_Privilege decide. The page is
    // already open by then, so the right has to be looked at when a button is clicked.
    ExecSql(L"UPDATE T_User SET IsAdmin=0 WHERE UserName='店员'");
    struct Case {
        const char* what;
        bool held;
        UINT button;
        const wchar_t* typed; // into the button's field first
        const char* reply;    // the service's answer when asked
        const wchar_t* stored; // ini value afterwards (nullptr: the account)
    };
    // The refused cases come first, while the ini still holds the starting values: "shopa" for the
    // name and nothing for the password. The granted ones then change them, and the last case
    // needs the account and shop name in place to send the password.
    const Case cases[] = {
        {"account, no right", false, CDataSyncDlg::IDC_ACCOUNT, nullptr, nullptr, nullptr},
        {"shop name, no right", false, CDataSyncDlg::IDC_SHOP_SAVE, L"shop二", nullptr, L"shopa"},
        {"password, no right", false, CDataSyncDlg::IDC_PWD_SAVE, L"k8888", nullptr, L""},
        {"account", true, CDataSyncDlg::IDC_ACCOUNT, nullptr, nullptr, nullptr},
        {"shop name", true, CDataSyncDlg::IDC_SHOP_SAVE, L"shop二", "0", L"shop二"},
        {"password", true, CDataSyncDlg::IDC_PWD_SAVE, L"k8888", "000", L"k8888"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before each case, so that a right granted in an earlier case does not carry
        // over.
        ExecSql(L"DELETE FROM T_User_Privilege WHERE PrivCode='06'");
        if (c.held) ExecSql(L"INSERT INTO T_User_Privilege(UserID,PrivCode) SELECT ID,'06' FROM T_User WHERE UserName='店员'");
        // Signs the clerk on again after the rows have changed, so the case runs with the rights
        // just written.
        ASSERT_EQ(1, CVelMainBLL::SetCurUser(L"店员"));
        m_logins.clear();
        // The account case falls through to the password field and path here, but it has no text
        // to type and leaves the loop before the counts are compared.
        const UINT field = c.button == CDataSyncDlg::IDC_SHOP_SAVE ? CDataSyncDlg::IDC_SHOP : CDataSyncDlg::IDC_PWD;
        const char* path = c.button == CDataSyncDlg::IDC_SHOP_SAVE ? kCheckPath : kPwdPath;
        const int asked = m_server.Count(path);
        if (c.reply) m_server.SetAnswer(path, MobReply(c.reply));
        if (c.typed) Retype(page, field, c.typed);
        // Cleared after the typing, so that just the click's own tip is looked at.
        vel::client::ShownToolTips().clear();
        ClickItem(page, c.button);
        // Works in both directions: the refusal must appear without the right and must be absent
        // with it.
        EXPECT_EQ(LastTip() == L"您没有权限，请联系管理员！", !c.held) << LastTip().ToUtf8();
        if (c.button == CDataSyncDlg::IDC_ACCOUNT) {
            EXPECT_EQ(m_logins.size(), c.held ? 1u : 0u);
            continue;
        }
        EXPECT_EQ(m_server.Count(path), asked + (c.held ? 1 : 0));
        if (c.button == CDataSyncDlg::IDC_SHOP_SAVE) {
            EXPECT_EQ(Ini(L"MOBDATASHOPNAME"), CString(c.stored));
        } else {
            CAESHelper aes;
            EXPECT_EQ(aes.AESDecryption(Ini(L"MOBDATASHOPNAME2"), vel::admin::BackupSettingKey(),
                                        vel::admin::BackupSettingIV()),
                      CString(c.stored));
        }
    }
    // SetCurUser made the clerk the current user in named values that outlast the test; these two
    // put the administrator back for the tests that follow.
    CUtil::CreateMemoryMapping(L"_CURLOGIN", L"1");
    CUtil::CreateMemoryMapping(L"_ISADMIN", L"1");
}

// The role is published before the page opens, so the page is built for an extension PC from the
// start; TearDown resets it.
TEST_F(DataSyncPageTest, OnAnExtensionPcTheShopSettingsAreReadOnlyAndTheAccountStays)
{
    CUtil::CreateMemoryMapping(L"_ISCLIENT", L"1");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"shopa");
    CDataSyncDlg* page = OpenPage(L"boss@shop");
    ASSERT_NE(page, nullptr);
    for (UINT id : {CDataSyncDlg::IDC_SHOP, CDataSyncDlg::IDC_PWD}) {
        // The fields stay visible with the read-only style, unlike the two save buttons, which are
        // hidden.
        EXPECT_TRUE(Item(page, id)->GetStyle() & ES_READONLY) << id;
        EXPECT_TRUE(Shown(page, id)) << id;
    }
    for (UINT id : {CDataSyncDlg::IDC_SHOP_SAVE, CDataSyncDlg::IDC_PWD_SAVE}) EXPECT_FALSE(Shown(page, id)) << id;
    // Typing changes nothing there.
    Click(Item(page, CDataSyncDlg::IDC_SHOP)->GetSafeHwnd());
    TypeText(Item(page, CDataSyncDlg::IDC_SHOP)->GetSafeHwnd(), L"x");
    EXPECT_EQ(TextOf(page, CDataSyncDlg::IDC_SHOP), CString(L"shopa"));
    // The click is answered with a tip and must not reach the login hook, so the list of logins
    // stays empty.
    ClickItem(page, CDataSyncDlg::IDC_ACCOUNT);
    EXPECT_EQ(LastTip(), CString(L"为保护数据，分机不能随意切换云帐号！"));
    EXPECT_TRUE(m_logins.empty());
    EXPECT_EQ(TextOf(page, CDataSyncDlg::IDC_ACCOUNT), CString(L"boss@shop"));
}

TEST_F(DataSyncPageTest, TheRunButtonCarriesTheBadgeWhileDownloadedPacketsWait)
{
    struct Case {
        bool packetWaits;
    } cases[] = {{true}, {false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packetWaits);
        // Removes what the round before left, so the second round starts without the packet of the
        // first.
        CUtil::DeleteDirectory(Folder() + L"\\CSDataDown");
        if (c.packetWaits) WriteFileBytes(Path("CSDataDown/M1_SALEBILL_1.json"), "{}");
        // Present in both rounds. In the second it is the only file there, and the badge must stay
        // off, so a folder that is merely not empty is not enough.
        WriteFileBytes(Path("CSDataDown/readme.txt"), "not a packet");
        CDataSyncDlg* page = OpenPage(L"boss@shop");
        ASSERT_NE(page, nullptr);
        auto* run = dynamic_cast<CVelBtn*>(Item(page, CDataSyncDlg::IDC_SYNC));
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(Badged(run), c.packetWaits);
        // The synchronisation worker finds new data while the page is open,
        // then an application of it ends.
        m_main->SendMessage(WM_VEL_SYNCUI, ISyncSink::kMobHot, 1);
        EXPECT_TRUE(page->m_bNewData);
        EXPECT_TRUE(Badged(run));
        if (c.packetWaits) CheckPicture(page, "sync_settings_new_data.png");
        {
            CRect rc;
            run->GetClientRect(&rc);
            // The badge sits 24 pixels in from the right edge: in a button 100 wide it starts at
            // 76.
            EXPECT_EQ(run->GetLogoPos().x, rc.right - 24);
        }
        // In the first round the packet file is still on disk here, so the badge goes by the
        // message and not by another look at the folder.
        m_main->SendMessage(WM_VEL_SYNCUI, ISyncSink::kApplying, 0);
        EXPECT_FALSE(page->m_bNewData);
        EXPECT_FALSE(Badged(run));
        // The window and its dialog are dropped so that the next round opens a new page, which
        // looks at the folder afresh.
        m_main->DestroyWindow();
        m_dlg.reset();
    }
}

TEST_F(DataSyncPageTest, TheLinksAndPictureAreasOpenTheirPagesAndTheDownloadAddressIsCopied)
{
    ProcessRecorder processes;
    CDataSyncDlg* page = OpenPage(L"boss@shop");
    ASSERT_NE(page, nullptr);
    CRect client;
    page->GetClientRect(&client);
    // One pixel is taken off because PtInRect leaves out the right and bottom edges. If the last
    // picture area reached past the window, the clicks on it below would miss the page.
    ASSERT_TRUE(client.PtInRect(page->PictureArea(2).BottomRight() - CSize(1, 1))) << "the page is too small";
    struct Link {
        UINT id;
        std::string expected; // part of the opened address
    } links[] = {
        {CDataSyncDlg::IDC_INFO_MOB, CDataSyncDlg::InfoPageUrl(0).ToUtf8()},
        {CDataSyncDlg::IDC_INFO_CLIENT, CDataSyncDlg::InfoPageUrl(1).ToUtf8()},
        {CDataSyncDlg::IDC_INFO_SHOPS, CDataSyncDlg::InfoPageUrl(2).ToUtf8()},
        {CDataSyncDlg::IDC_WEB1, "/velhubMob/clientLogin?param="},
        {CDataSyncDlg::IDC_WEB2, "/velhubMob/clientLogin?param="},
    };
    // Each click adds a target, and the newest is compared by a part of its address, as the web
    // entries carry a parameter that is decoded separately below.
    for (const Link& l : links) {
        SCOPED_TRACE(l.id);
        ClickItem(page, l.id);
        const auto targets = processes.OpenedTargets();
        ASSERT_FALSE(targets.empty());
        EXPECT_NE(targets.back().find(l.expected), std::string::npos) << targets.back();
    }
    // The web entry signs on with the main window's account.
    const std::string web = processes.OpenedTargets().back();
    // The 6 is the length of "param=", so what remains is the encoded value alone.
    const std::string param = web.substr(web.find("param=") + 6);
    std::vector<std::pair<std::string, std::string>> fields;
    // The value is encoded for the address on top of its own coding, so the URL layer has to come
    // off before the server can decode it.
    ASSERT_TRUE(m_server.DecodeParam(CEncode::URLDecode(CString(param.c_str())).ToUtf8(), fields));
    EXPECT_EQ(fields, (std::vector<std::pair<std::string, std::string>>{{"userName", "boss@shop"},
                                                                        {"password", "secret-boss@shop"}}));

    HCURSOR hand = ::LoadCursor(nullptr, IDC_HAND);
    HCURSOR arrow = ::LoadCursor(nullptr, IDC_ARROW);
    for (int area = 0; area < 3; ++area) {
        SCOPED_TRACE(area);
        const CRect r = page->PictureArea(area);
        // Just outside, above the area, the cursor stays as it was.
        ::SetCursor(arrow);
        MouseMove(page->GetSafeHwnd(), CPoint(r.left + 5, r.top - 3));
        EXPECT_NE(::GetCursor(), hand);
        MouseMove(page->GetSafeHwnd(), Centre(r));
        EXPECT_EQ(::GetCursor(), hand);
        const size_t opened = processes.OpenedTargets().size();
        // The three picture areas lead to the same addresses as the three info links, in the same
        // order.
        Click(page->GetSafeHwnd(), Centre(r));
        Pump();
        ASSERT_EQ(processes.OpenedTargets().size(), opened + 1);
        EXPECT_EQ(processes.OpenedTargets().back(), CDataSyncDlg::InfoPageUrl(area).ToUtf8());
    }

    // A known text is put there first, so the comparison cannot be met by an address already on
    // the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // The copy ends in a message box that needs its answer ready before the click.
    Answer(1);
    const size_t boxes = m_boxTexts.size();
    ClickItem(page, CDataSyncDlg::IDC_COPY_DOWNLOAD);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdWString(), CDataSyncDlg::ClientDownloadUrl().str());
    ASSERT_EQ(m_boxTexts.size(), boxes + 1);
    EXPECT_EQ(m_boxTexts.back(),
              CString(L"下载地址已复制到剪贴板！\r\n\r\n请按 Ctrl+V 或鼠标右键->粘贴\r\n粘贴到QQ聊天窗口或网页地址栏下载！"));
}

} // namespace
} // namespace vel::testing
