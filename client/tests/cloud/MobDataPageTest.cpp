// The mobile-report page of the settings and its shop alias dialog, opened
// from the main window and driven as a user against the stand-in mobile
// service: the account and alias checks, the hold after a synchronisation,
// the base build and upload on the page's worker, the web sign-on, the app
// downloads and the deletion of the shop on the server.
#include "CloudTestSupport.h"
#include "MobServiceStandIn.h"
#include "ShopAliasTyping.h"

#include "DownloadJob.h"
#include "admin/AdminUi.h"
#include "LoadingDlg.h"
#include "VelMainBLL.h"
#include "admin/MobDataSetDlg.h"
#include "cloud/CloudLogin.h"
#include "cloud/MobBaseOps.h"
#include "cloud/MobDataMainDlg.h"

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <filesystem>
#include <thread>

namespace vel::testing {
namespace {

using MobPage = CMobDataMainDlg;
const char kMobCheckPath[] = "/velhubMob/intf_queryShopNameIsUse";
const char kMobDeletePath[] = "/velhubMob/intf_clearShopData";
const wchar_t kMobStoppedText[] = L"移动报表报表同步服务已停止，请先设置店铺别名。";
const wchar_t kMobSyncedText[] = L"数据同步成功，请到手机或网页端刷新数据！";
const wchar_t kMobFailedText[] = L"数据同步失败，请确认网络是否畅通，或联系Brenmora客服 ";

// A URL-encoded query value as the server reads it.
std::string MobPercentDecoded(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i] == '+' ? ' ' : s[i];
        }
    }
    return out;
}

// What the base build and upload do in these tests: each answers as told,
// the build may throw or wait for the test, and what the build saw is kept.
struct MobBaseStandIn {
    int build = 1;
    int send = 1;
    bool throwInBuild = false;
    bool holdBuild = false;
    std::mutex m;
    std::condition_variable cv;
    bool started = false;
    bool released = false;
    std::thread::id buildThread;
    CDownloadJob* job = nullptr;
    bool lockFreeDuringBuild = false;

    void Install()
    {
        vel::mob::CopyAllData2MobDBOp() = [this](CDownloadJob* pJob) {
            std::unique_lock<std::mutex> lock(m);
            started = true;
            buildThread = std::this_thread::get_id();
            job = pJob;
            // Run 1010 asking for the lock meanwhile.
            lockFreeDuringBuild = vel::mob::TakeSendLock();
            cv.notify_all();
            // Bounded: a build run on the window's thread would wait for a
            // release that thread can never give.
            if (holdBuild) cv.wait_for(lock, std::chrono::milliseconds(kEventBoundMs), [this] { return released; });
            if (throwInBuild) throw std::runtime_error("disk full");
            return build;
        };
        vel::mob::SendUpdateFilesOp() = [this](CDownloadJob*) { return send; };
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m);
        released = true;
        cv.notify_all();
    }
    bool Started()
    {
        std::lock_guard<std::mutex> lock(m);
        return started;
    }
};

class MobDataPageTest : public CloudTest {
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        UseMobServer(m_server);
        vel::mob::BaseOpCalls().clear();
        CUtil::CreateMemoryMapping(L"SENDMOBDB", L"0");
        m_base.Install();
    }
    void TearDown() override
    {
        m_base.Release();
        CloudTest::TearDown();
        vel::mob::ResetBaseOps();
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerHost", L"");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerPort", L"");
        CVelServerUrlEx::LoadSettings();
        CUtil::CreateMemoryMapping(L"SENDMOBDB", L"0");
    }

    // The settings opened on "移动报表" as the main window opens a page by
    // name (message 5030 with 503).
    MobPage* OpenPage()
    {
        Main()->MoveWindow(0, 0, 1100, 760);
        Main()->SendMessage(WM_VEL_OPENFUNCMSG, 503, reinterpret_cast<LPARAM>(L"移动报表"));
        auto* shell = static_cast<CSysSettingDlg*>(Main()->TabCtrl().GetTabPage(L"FXTSZ01"));
        if (!shell) return nullptr;
        PumpUntil([&] { return shell->CurrentPage() && shell->CurrentPage() == shell->Page(L"SJGL02"); });
        EXPECT_EQ(shell->GetSelectedPageCode(), CString(L"SJGL02"));
        return dynamic_cast<MobPage*>(shell->CurrentPage());
    }
    // The account and alias the main window starts with.
    void Account(const wchar_t* user, const wchar_t* alias)
    {
        Main()->SetCloudAccount(user, L"Pw 1");
        Main()->SetMobShopName(alias);
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", alias);
    }
    CString Alias()
    {
        CString user, psw, shop;
        Main()->CopyHostTexts(user, psw, shop);
        return shop;
    }
    static CString Ini(const wchar_t* key) { return CUtil::GetVelClientINIVal(L"SYSCONFIG", key, L""); }
    static CString Stored() { return CDBAdapter::GetInstance()->GetSysSetting(L"MOBDATASHOPNAME", L""); }
    // A time of the ini's form this many minutes back.
    static CString MinutesAgo(int minutes)
    {
        const std::time_t t = std::time(nullptr) - static_cast<std::time_t>(minutes) * 60;
        std::tm tm{};
        localtime_r(&t, &tm);
        wchar_t buf[32];
        std::wcsftime(buf, 32, L"%Y-%m-%d %H:%M:%S", &tm);
        return buf;
    }
    // The sync link clicked, and the tip the page ends with (empty: none
    // came before the worker and the page were done).
    CString SyncAndWait(MobPage* page)
    {
        TakeTips();
        Press(page, MobPage::IDC_SYNCNOW);
        PumpUntil([&] { return !vel::client::ShownToolTips().empty(); });
        const std::vector<CString> tips = TakeTips();
        return tips.empty() ? CString() : tips.back();
    }
    std::vector<std::string> Calls() const { return vel::mob::BaseOpCalls(); }

    MobBaseStandIn m_base;
};

TEST_F(MobDataPageTest, SyncNowNeedsAnAccountIsHeldThirtyMinutesAndUploadsTheBaseOnAWorker)
{
    Account(L"", L"总店");
    MobPage* page = OpenPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Text(page, MobPage::IDC_STATE), CString(L"店铺别名：总店"));

    // No account: the registration dialog, closed without one, then the reminder.
    int registrations = 0;
    m_answers->Dialog([&](CDialog* d) {
        auto* login = dynamic_cast<CCloudLogin*>(d);
        ASSERT_NE(login, nullptr);
        EXPECT_EQ(login->m_nMode, CCloudLogin::MODE_REGISTER);
        ++registrations;
        d->EndDialog(IDCANCEL);
    });
    TakeTips();
    Press(page, MobPage::IDC_SYNCNOW);
    EXPECT_EQ(registrations, 1);
    EXPECT_EQ(TakeTips(), std::vector<CString>{L"请先注册Brenmora云帐号，或登录已有的云帐号。"});
    EXPECT_TRUE(Calls().empty());

    // Within 30 minutes of the last synchronisation: the hold text with its time, nothing started.
    Account(L"boss", L"总店");
    const CString recent = MinutesAgo(10);
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LASTUPMOBDATA", recent);
    Answer(1);
    Press(page, MobPage::IDC_SYNCNOW);
    ASSERT_FALSE(m_boxTexts.empty());
    EXPECT_EQ(m_boxTexts.back(),
              L"服务器正在处理您刚刚同步成功的数据，\r\n请30分钟后再做同步！\r\n\r\n上次同步时间：" + recent);
    EXPECT_EQ(vel::ui::TimerInterval(page->GetSafeHwnd(), MobPage::TIMER_SYNC), 0);
    EXPECT_TRUE(Calls().empty());

    // 31 minutes on: the base is built off the window's thread under the
    // loading pop-up, which shows the job's progress (timer 1020). The last
    // send of this run left its stage at 100: the new one starts from
    // nothing, and the bar's timer, having ticked, still follows it.
    const CString old = MinutesAgo(31);
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LASTUPMOBDATA", old);
    m_base.holdBuild = true;
    g_nMobStagePercent = 100;
    TakeTips();
    Press(page, MobPage::IDC_SYNCNOW);
    ASSERT_TRUE(PumpUntil([&] { return m_base.Started(); }));
    ASSERT_NE(Main()->m_pLoadingDlg, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return Main()->m_pLoadingDlg->IsWindowVisible() != FALSE; }));
    EXPECT_EQ(Main()->m_pLoadingDlg->TipText(), CString(L"正在同步移动报表数据,请稍等......"));
    EXPECT_TRUE(PumpPastTicks(100, 3));
    EXPECT_NE(Timer(1020), 0);
    EXPECT_TRUE(page->Syncing());
    EXPECT_NE(m_base.buildThread, std::this_thread::get_id());
    EXPECT_EQ(m_base.job, Main()->m_pMobJob.get());
    EXPECT_FALSE(m_base.lockFreeDuringBuild) << "run 1010 could start a base of its own";
    EXPECT_TRUE(GrabToPng(Main()->GetSafeHwnd(), OutputFolder() + "/mob_page_syncing.png"));
    EXPECT_TRUE(GrabToPng(Main()->m_pLoadingDlg->GetSafeHwnd(), OutputFolder() + "/mob_page_loading.png"));
    m_base.Release();
    ASSERT_TRUE(PumpUntil([&] { return !vel::client::ShownToolTips().empty(); }));
    EXPECT_EQ(TakeTips(), std::vector<CString>{kMobSyncedText});
    EXPECT_EQ(Calls(), (std::vector<std::string>{"CopyAllData2MobDB", "SendUpdateFiles"}));
    const CString stamped = Ini(L"LASTUPMOBDATA");
    EXPECT_EQ(Ini(L"MOBDATALASTUPDATE"), stamped);
    EXPECT_NE(stamped, old);
    const std::time_t at = CUtil::CStringToCTime(stamped).GetTime();
    EXPECT_LE(std::llabs(static_cast<long long>(std::time(nullptr) - at)), 120LL) << stamped.ToUtf8();
    EXPECT_EQ(CUtil::GetMemoryValue(L"SENDMOBDB"), CString(L"0"));
    EXPECT_FALSE(page->Syncing());
    EXPECT_EQ(Timer(1020), 0);
    EXPECT_TRUE(PumpUntil([&] { return !Main()->m_pLoadingDlg->IsWindowVisible(); }));
    EXPECT_TRUE(page->IsWindowEnabled() && Main()->IsWindowEnabled());
    EXPECT_EQ(std::count(vel::cloud::CountedEvents().begin(), vel::cloud::CountedEvents().end(), CString(L"100103")), 3);
}

// The page's synchronisation with the real base build and upload: the
// service holds a base of the shop under the account and alias.
TEST_F(MobDataPageTest, SyncNowWithTheRealBuildLeavesTheShopsBaseWithTheService)
{
    vel::mob::ResetBaseOps();
    m_server.SetCloudAccount("boss", "Pw 1", "A8");
    // The account as a login stores it (the password in Base64).
    SetRow(L"UserName='boss',Password='UHcgMQ=='");
    Account(L"boss", L"总店");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LASTUPMOBDATA", MinutesAgo(45));
    MobPage* page = OpenPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(SyncAndWait(page), CString(kMobSyncedText));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"CopyAllData2MobDB", "SendUpdateFiles"}));
    const auto bases = m_server.MobBases();
    ASSERT_EQ(bases.size(), 1u);
    EXPECT_EQ(bases[0].user, "boss");
    EXPECT_EQ(bases[0].baseVersion, Ini(L"BaseDBVer").ToUtf8());
    EXPECT_EQ(CUtil::GetMemoryValue(L"SENDMOBDB"), CString(L"0"));
    EXPECT_FALSE(std::filesystem::exists(Path("MobData/MobDB.db")));
}

// The uploads go with the account of the last login: a first login, a
// re-login to another account, then a logout leaves none to send with.
TEST_F(MobDataPageTest, TheBaseGoesWithTheAccountOfTheLastLogin)
{
    vel::mob::ResetBaseOps();
    m_server.SetCloudAccount("boss", "Pw 1", "A8");
    m_server.SetCloudAccount("shop2", "Pw 2", "A9");
    Account(L"", L"总店");
    MobPage* page = OpenPage();
    ASSERT_NE(page, nullptr);
    struct Case {
        const wchar_t* user;
        const wchar_t* password;
    } cases[] = {{L"boss", L"Pw 1"}, {L"shop2", L"Pw 2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.user).ToUtf8());
        m_answers->Dialog([&](CDialog* d) {
            Press(d, CCloudLogin::IDC_LOGIN);
            Type(d, CCloudLogin::IDC_ACCOUNT, c.user);
            d->GetDlgItem(CCloudLogin::IDC_PASSWORD)->SetWindowText(c.password);
            Press(d, IDOK);
        });
        ASSERT_EQ(vel::cloud::RunCloudLogin(Main(), 0), IDOK);
        ASSERT_EQ(m_answers->Pending(), 0u);
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LASTUPMOBDATA", MinutesAgo(45));
        EXPECT_EQ(SyncAndWait(page), CString(kMobSyncedText));
        const auto bases = m_server.MobBases();
        ASSERT_FALSE(bases.empty());
        EXPECT_EQ(bases.back().user, CString(c.user).ToUtf8());
        EXPECT_TRUE(m_server.Problems().empty()) << m_server.Problems().front();
    }
    vel::cloud::ForgetCloudAccount(Main());
    EXPECT_TRUE(CUtil::GetMemoryValue(L"APPACCOUNT").IsEmpty());
    EXPECT_TRUE(CUtil::GetMemoryValue(L"APPACCOUNTPSW").IsEmpty());
}

TEST_F(MobDataPageTest, AFailedOrInterruptedBaseTellsTheFailureAndGivesTheLockBack)
{
    Account(L"boss", L"总店");
    MobPage* page = OpenPage();
    ASSERT_NE(page, nullptr);
    const CString old = MinutesAgo(45);
    struct Case {
        const char* what;
        int build, send;
        bool throws;
        std::vector<std::string> calls;
    } cases[] = {
        {"the build fails", 0, 1, false, {"CopyAllData2MobDB"}},
        {"the upload fails", 1, 0, false, {"CopyAllData2MobDB", "SendUpdateFiles"}},
        {"the build throws", 1, 1, true, {"CopyAllData2MobDB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vel::mob::BaseOpCalls().clear();
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LASTUPMOBDATA", old);
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATALASTUPDATE", old);
        m_base.build = c.build;
        m_base.send = c.send;
        m_base.throwInBuild = c.throws;
        const CString tip = SyncAndWait(page);
        EXPECT_EQ(tip.Left(CString(kMobFailedText).GetLength()), CString(kMobFailedText));
        EXPECT_EQ(Calls(), c.calls);
        EXPECT_EQ(Ini(L"LASTUPMOBDATA"), old);
        EXPECT_EQ(Ini(L"MOBDATALASTUPDATE"), old);
        EXPECT_EQ(CUtil::GetMemoryValue(L"SENDMOBDB"), CString(L"0"));
        EXPECT_FALSE(page->Syncing());
    }
    // The lock given back: the next one runs.
    m_base.throwInBuild = false;
    m_base.build = m_base.send = 1;
    EXPECT_EQ(SyncAndWait(page), CString(kMobSyncedText));
}

TEST_F(MobDataPageTest, ABaseSentElsewhereKeepsThePageFromStartingOneAndLeavesItUsable)
{
    Account(L"boss", L"总店");
    MobPage* page = OpenPage();
    ASSERT_NE(page, nullptr);
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"LASTUPMOBDATA", L"");
    // Run 1010 holds SENDMOBDB.
    ASSERT_TRUE(vel::mob::TakeSendLock());
    TakeTips();
    Press(page, MobPage::IDC_SYNCNOW);
    ASSERT_TRUE(PumpUntilTimersFired(page->GetSafeHwnd(), {MobPage::TIMER_SYNC}));
    Pump();
    EXPECT_TRUE(Calls().empty());
    EXPECT_FALSE(page->Syncing());
    EXPECT_EQ(CUtil::GetMemoryValue(L"SENDMOBDB"), CString(L"1")) << "the run's lock is left alone";
    EXPECT_TRUE(TakeTips().empty());
    EXPECT_FALSE(Main()->m_pLoadingDlg->IsWindowVisible());
    EXPECT_TRUE(page->IsWindowEnabled() && Main()->IsWindowEnabled());
    // The run done, the page's own runs.
    vel::mob::GiveBackSendLock();
    EXPECT_EQ(SyncAndWait(page), CString(kMobSyncedText));
}

TEST_F(MobDataPageTest, TheAliasIsAskedForProposedCheckedAndStoredEverywhereTheRunsReadIt)
{
    Account(L"boss", L"");
    Main()->SyncRuns();
    ASSERT_NE(Main()->m_pMobJob, nullptr);
    // The company of the account names the proposal.
    struct Proposal {
        const wchar_t* company;
        CString shown;
    } proposals[] = {{L"", L"店铺一"}, {L" Brenmora ", L"brenmora的店铺"}};
    CString shown;
    auto readAndClose = [&](CDialog* d) {
        auto* dlg = dynamic_cast<CMobDataSetDlg*>(d);
        ASSERT_NE(dlg, nullptr);
        shown = dlg->AliasEdit().GetWindowStr();
        if (shown == L"店铺一") EXPECT_TRUE(GrabToPng(d->GetSafeHwnd(), OutputFolder() + "/mob_alias_proposal.png"));
        // Escape and the close box leave it unsaved.
        KeyPress(dlg->AliasEdit().GetSafeHwnd(), VK_ESCAPE);
        Pump();
        EXPECT_TRUE(dlg->IsWindowVisible());
        d->EndDialog(IDCANCEL);
    };
    // Without an alias the page asks for one by itself (timer 50), having
    // said why before the dialog comes up unasked.
    vel::client::ShownToolTips().clear();
    std::vector<CString> tipsBefore;
    m_answers->Dialog([&](CDialog* d) {
        tipsBefore = vel::client::ShownToolTips();
        readAndClose(d);
    });
    MobPage* page = OpenPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Text(page, MobPage::IDC_STATE), CString(kMobStoppedText));
    EXPECT_FALSE(Shown(page, MobPage::IDC_RUNNING));
    ASSERT_TRUE(PumpUntil([&] { return m_answers->Pending() == 0; }));
    EXPECT_EQ(shown, CString(L"店铺一"));
    EXPECT_EQ(tipsBefore, std::vector<CString>{L"手机报表需要先设置店铺名称，数据才能同步到手机上查看。"});
    // Closed without an alias, it does not come back by itself.
    EXPECT_EQ(vel::ui::TimerInterval(page->GetSafeHwnd(), MobPage::TIMER_ASKALIAS), 0);
    for (const Proposal& p : proposals) {
        SCOPED_TRACE(CString(p.company).ToUtf8());
        CString sql;
        sql.Format(L"UPDATE T_CloudUser SET CompanyName='%s' WHERE IsCurrent=1", p.company);
        ExecSql(sql);
        m_answers->Dialog(readAndClose);
        Press(page, MobPage::IDC_SETALIAS);
        EXPECT_EQ(shown.MakeLower(), p.shown);
    }
    EXPECT_TRUE(Calls().empty());

    // Typed with capitals: an empty box, a failing service, a name in use
    // kept back, then insisted on; Enter on the button saves nothing.
    const std::vector<StandInAnswer> noAnswers = {{.status = 500, .body = ""}, {.body = "Error: busy"}};
    bool saved = false;
    m_answers->Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CMobDataSetDlg*>(d);
        ASSERT_NE(dlg, nullptr);
        vel::admin::ShownPopupTips().clear();
        TypeAliasAndEnter(dlg, L"");
        EXPECT_EQ(m_server.Count(kMobCheckPath), 0);
        EXPECT_EQ(vel::admin::ShownPopupTips(),
                  std::vector<CString>{L"请输入店铺名，以便您在手机上\r\n区分各个店铺的经营数据！"});
        for (const StandInAnswer& a : noAnswers) {
            m_server.SetAnswerOnce(kMobCheckPath, a);
            TakeTips();
            TypeAliasAndEnter(dlg, L"ShopB");
            EXPECT_EQ(TakeTips(), std::vector<CString>{L"连接服务器失败，请确认网络是否畅通！"});
            EXPECT_NE(Log().find(L"ApplyTry ERROR  URL:"), std::wstring::npos);
            EXPECT_NE(Log().find(L"                MSG:" + std::wstring(CString(a.body.c_str()).GetString())),
                      std::wstring::npos);
        }
        m_server.SetAnswer(kMobCheckPath, {.body = "1"});
        Answer(2);
        TypeAliasAndEnter(dlg, L"ShopB");
        EXPECT_TRUE(dlg->IsWindowVisible());
        EXPECT_TRUE(Stored().IsEmpty() && Ini(L"MOBDATASHOPNAME").IsEmpty() && Alias().IsEmpty());
        // Enter with the focus on the button is swallowed.
        dlg->GetDlgItem(CMobDataSetDlg::IDC_SAVE)->SetFocus();
        const int asked = m_server.Count(kMobCheckPath);
        KeyPress(dlg->GetDlgItem(CMobDataSetDlg::IDC_SAVE)->GetSafeHwnd(), VK_RETURN);
        Pump();
        EXPECT_EQ(m_server.Count(kMobCheckPath), asked);
        EXPECT_TRUE(dlg->IsWindowVisible());
        Answer(1);
        TypeAliasAndEnter(dlg, L"ShopB");
        saved = true;
    });
    // Saved, the alias goes on to the synchronisation.
    TakeTips();
    Press(page, MobPage::IDC_SETALIAS);
    EXPECT_TRUE(saved);
    EXPECT_EQ(m_server.Last(kMobCheckPath).Query("shopName"), "shopb");
    EXPECT_EQ(m_server.Last(kMobCheckPath).Query("userName"), "boss");
    EXPECT_EQ(Stored(), CString(L"shopb"));
    EXPECT_EQ(Ini(L"MOBDATASHOPNAME"), CString(L"shopb"));
    EXPECT_EQ(Main()->m_pMobJob->m_strShopName, CString(L"shopb"));
    // The runs send under the new alias at once.
    EXPECT_EQ(Alias(), CString(L"shopb"));
    EXPECT_EQ(Text(page, MobPage::IDC_STATE), CString(L"店铺别名：shopb"));
    ASSERT_TRUE(PumpUntil([&] { return !vel::client::ShownToolTips().empty(); }));
    EXPECT_EQ(TakeTips().back(), CString(kMobSyncedText));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"CopyAllData2MobDB", "SendUpdateFiles"}));
    const auto& events = vel::cloud::CountedEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), CString(L"100108")), 4);
}

TEST_F(MobDataPageTest, TheLinksOpenTheAppsAndTheWebVersionAndDeletingTheShopStopsTheService)
{
    Account(L"boss", L"总店");
    MobPage* page = OpenPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(Shown(page, MobPage::IDC_RUNNING));
    EXPECT_TRUE(GrabToPng(page->GetSafeHwnd(), OutputFolder() + "/mob_page.png"));
    // The rows sit above the page's foot as laid out.
    const CRect rc = [&] {
        CRect r;
        page->GetClientRect(&r);
        return r;
    }();
    EXPECT_EQ(Place(page, MobPage::IDC_STATE), CRect(35, rc.bottom - 150, 315, rc.bottom - 130));
    EXPECT_EQ(Place(page, MobPage::IDC_SYNCNOW), CRect(335, rc.bottom - 120, 455, rc.bottom - 100));
    EXPECT_EQ(Place(page, MobPage::IDC_ANDROID).left, (rc.Width() - 300) / 2);

    // The downloads and the web version in the browser.
    Press(page, MobPage::IDC_ANDROID);
    Press(page, MobPage::IDC_IPHONE);
    Press(page, MobPage::IDC_WEBLOGIN);
    const std::vector<std::string> opened = m_processes.OpenedTargets();
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], MobPage::AndroidUrl().ToUtf8());
    EXPECT_EQ(opened[1], MobPage::IphoneUrl().ToUtf8());
    const std::string sso = "http://127.0.0.1:" + std::to_string(m_server.Port()) + "/velhubMob/mobsso?param=";
    ASSERT_EQ(opened[2].rfind(sso, 0), 0u) << opened[2];
    std::vector<std::pair<std::string, std::string>> fields;
    ASSERT_TRUE(m_server.DecodeParam(MobPercentDecoded(opened[2].substr(sso.size())), fields));
    EXPECT_EQ(fields, (std::vector<std::pair<std::string, std::string>>{{"userName", "boss"}, {"password", "Pw 1"}}));
    EXPECT_EQ(vel::cloud::CountedEvents(), (std::vector<CString>{L"100106", L"100111", L"100110"}));

    // Deleting the shop: kept back, refused by the server, then done.
    for (UINT_PTR id : {1010, 1017, 1018}) Main()->SetTimer(id, 300000);
    CUtil::CreateMemoryMapping(L"_MOBDATASTATUS", L"1");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASYNCAUTO", L"1");
    Answer(2);
    Press(page, MobPage::IDC_DELSHOP);
    EXPECT_EQ(m_server.Count(kMobDeletePath), 0);
    m_server.SetAnswerOnce(kMobDeletePath, {.body = "002"});
    Answer(1);
    TakeTips();
    Press(page, MobPage::IDC_DELSHOP);
    EXPECT_EQ(TakeTips(), std::vector<CString>{L"店铺注销失败，请确认网络畅通，或联系Brenmora客服"});
    EXPECT_NE(Log().find(L"OnStnClickedStaticDestoryshop ERROR: http://127.0.0.1:"), std::wstring::npos);
    EXPECT_EQ(Alias(), CString(L"总店"));
    EXPECT_EQ(Ini(L"MOBDATASYNCAUTO"), CString(L"1"));
    EXPECT_NE(Timer(1010), 0);
    // The page chosen again in the list (its state shown anew), then the shop deleted at once.
    auto* shell = static_cast<CSysSettingDlg*>(Main()->TabCtrl().GetTabPage(L"FXTSZ01"));
    for (const wchar_t* code : {L"SJGL01", L"SJGL02"}) {
        tagSettingItem* item = shell->Navigation().GetItem(code);
        ASSERT_NE(item, nullptr);
        MouseAway();
        Click(shell->Navigation().GetSafeHwnd(), item->rcItem.CenterPoint());
        ASSERT_TRUE(PumpUntil([&] { return shell->CurrentPage() == shell->Page(code); }));
    }
    ASSERT_EQ(shell->CurrentPage(), page);
    Answer(1);
    Press(page, MobPage::IDC_DELSHOP);
    const StandInRequest del = m_server.Last(kMobDeletePath);
    EXPECT_TRUE(del.paramOk);
    EXPECT_EQ(del.Field("shopName"), "总店");
    EXPECT_EQ(del.Field("userName"), "boss");
    EXPECT_EQ(del.Field("userType"), "local");
    EXPECT_TRUE(Alias().IsEmpty());
    EXPECT_TRUE(Stored().IsEmpty());
    EXPECT_TRUE(Ini(L"MOBDATASHOPNAME").IsEmpty());
    EXPECT_EQ(Ini(L"MOBDATASYNCAUTO"), CString(L"0"));
    for (UINT_PTR id : {1010, 1017, 1018}) EXPECT_EQ(Timer(id), 0) << id;
    EXPECT_EQ(CUtil::GetMemoryValue(L"_MOBDATASTATUS"), CString(L"0"));
    EXPECT_TRUE(PumpUntil([&] {
        const std::wstring log = Log();
        return log.find(L"UPDATE _MOBDATASTATUS  SetMobDataSyncOnOff  FALSE") != std::wstring::npos &&
               log.find(L"MOB STOP......") != std::wstring::npos;
    }));
    EXPECT_EQ(Text(page, MobPage::IDC_STATE), CString(kMobStoppedText));
    EXPECT_TRUE(Shown(page, MobPage::IDC_STATE));
    EXPECT_FALSE(Shown(page, MobPage::IDC_RUNNING));
    EXPECT_EQ(vel::ui::TimerInterval(page->GetSafeHwnd(), MobPage::TIMER_ASKALIAS), 0);
    EXPECT_TRUE(GrabToPng(page->GetSafeHwnd(), OutputFolder() + "/mob_page_deleted.png"));

    // The next synchronisation asks for an alias first; none given, nothing runs.
    int asked = 0;
    m_answers->Dialog([&](CDialog* d) {
        asked += dynamic_cast<CMobDataSetDlg*>(d) != nullptr;
        d->EndDialog(IDCANCEL);
    });
    Press(page, MobPage::IDC_SYNCNOW);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(MobDataPageTest, EscapeAndEnterOnThePageDoNothing)
{
    Account(L"boss", L"总店");
    MobPage* page = OpenPage();
    ASSERT_NE(page, nullptr);
    auto* shell = static_cast<CSysSettingDlg*>(Main()->TabCtrl().GetTabPage(L"FXTSZ01"));
    TakeTips();
    for (int vk : {VK_ESCAPE, VK_RETURN}) {
        for (UINT id : {MobPage::IDC_SYNCNOW, MobPage::IDC_DELSHOP}) {
            // A link with the focus: the key neither presses it nor closes the page.
            page->GetDlgItem(id)->SetFocus();
            KeyPress(page->GetDlgItem(id)->GetSafeHwnd(), vk);
            Pump();
        }
        KeyPress(page->GetSafeHwnd(), vk);
        Pump();
    }
    EXPECT_TRUE(page->IsWindowVisible());
    EXPECT_EQ(shell->CurrentPage(), page);
    EXPECT_EQ(Main()->TabCtrl().GetTabPage(L"FXTSZ01"), shell);
    EXPECT_EQ(vel::ui::TimerInterval(page->GetSafeHwnd(), MobPage::TIMER_SYNC), 0);
    EXPECT_TRUE(TakeTips().empty());
    EXPECT_TRUE(m_boxTexts.empty());
    EXPECT_TRUE(Calls().empty());
}

} // namespace
} // namespace vel::testing
