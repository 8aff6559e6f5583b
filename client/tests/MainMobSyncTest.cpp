// The main window while run 1010 sends the whole mobile-report database:
// the loading pop-up with its text, and timer 1020 moving its bar with the
// job's progress.
#include "ShellFixture.h"

#include "LoadingDlg.h"
#include "StandInServer.h"
#include "Util.h"
#include "VelServerUrlEx.h"
#include "sync/SyncRuns.h"
#include "sync/DataDoSyncDlg.h"
#include "DownloadJob.h"
#include "DBAdapter.h"
#include "VelDataCommon.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

using vel::testing::ShellTest;

// A base build that waits until the test lets it finish.
class HeldBaseSender : public IMobReportSender {
public:
    bool TakeSendLock() override { return !held.exchange(true); }
    void ReleaseSendLock() override { held = false; }
    void SendChanges() override {}
    bool BuildBase() override
    {
        std::unique_lock<std::mutex> lock(m);
        building = true;
        cv.wait(lock, [this] { return released; });
        return true;
    }
    void SendBase() override { ++baseSends; }
    int Progress() override { return progress; }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m);
        released = true;
        cv.notify_all();
    }
    std::atomic<bool> held{false};
    std::atomic<int> progress{0}, baseSends{0};
    std::mutex m;
    std::condition_variable cv;
    bool building = false, released = false;
};

class MainMobSync : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        AddTestFunctions();
        OpenMainWindow();
    }
    // The mobile service is the stand-in, and the window is signed in to
    // the account "boss" with the shop "总店".
    void UseMobService(const vel::testing::StandInServer& server)
    {
        CString port;
        port.Format(L"%d", server.Port());
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerHost", L"127.0.0.1");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerPort", port);
        CVelServerUrlEx::LoadSettings();
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"总店");
        CUtil::CreateMemoryMapping(L"_ISCLIENT", L"0");
        m_dlg->m_strCloudUser = L"boss";
        m_dlg->m_strCloudPsw = L"pw";
        m_dlg->m_strMobShopName = L"总店";
    }
};

TEST_F(MainMobSync, WholeDatabaseSendShowsItsPopupAndProgress)
{
    vel::testing::StandInServer server;
    UseMobService(server);
    server.SetAnswer("/velhubMob/pcDbVersionCheck", {.body = "0"});
    auto sender = std::make_shared<HeldBaseSender>();
    m_dlg->m_pMobSender = sender;
    m_dlg->SyncRuns().SetMobSender(sender);

    CLoadingDlg* loading = m_dlg->m_pLoadingDlg;
    ASSERT_TRUE(loading);
    ASSERT_TRUE(m_dlg->StartThread(1010));
    ASSERT_TRUE(vel::testing::PumpUntil([&] { return loading->IsWindowVisible() != FALSE; }));
    EXPECT_EQ(loading->TipText(), CString(L"正在同步移动报表数据,请稍等......"));

    // Timer 1020 follows the job, a tick at a time.
    for (int step : {35, 70}) {
        sender->progress = step;
        ASSERT_TRUE(vel::testing::PumpUntil([&] { return loading->ProgressPos() == step; })) << step;
    }
    ASSERT_TRUE(vel::testing::GrabToPng(loading->GetSafeHwnd(), vel::testing::OutputFolder() + "/mobdb_send_popup.png"));
    sender->progress = 100;
    ASSERT_TRUE(vel::testing::PumpUntil([&] { return loading->ProgressPos() == 100; }));

    sender->Release();
    ASSERT_TRUE(vel::testing::PumpUntil([&] { return loading->IsWindowVisible() == FALSE; }));
    m_dlg->WaitForThreads();
    EXPECT_EQ(sender->baseSends.load(), 1);
    EXPECT_FALSE(sender->held.load());
    EXPECT_EQ(m_dlg->m_bGroupRun1017.load(), 0);
    // The window is usable again.
    EXPECT_TRUE(m_dlg->IsWindowEnabled());
}

} // namespace

// Without a sender of its own the window's sends run on its job record: the
// pop-up's timer and the run page's bar both read it, and the send lock is
// the store's SENDMOBDB that the service page and the run page take too.
TEST_F(MainMobSync, TheWindowsJobFeedsBothBarsAndTheLockIsTheStores)
{
    struct Restore {
        ~Restore()
        {
            g_nMobStagePercent = 0;
            CDataDoSyncDlg::MobReportProgress() = nullptr;
            CUtil::CreateMemoryMapping(L"SENDMOBDB", L"0");
        }
    } restore;
    m_dlg->SyncRuns();
    ASSERT_TRUE(m_dlg->m_pMobJob);
    ASSERT_TRUE(m_dlg->m_pMobSender);
    ASSERT_TRUE(CDataDoSyncDlg::MobReportProgress());

    struct Case { int stage; DWORD done; int expected; };
    for (Case c : {Case{10, 200, 10}, Case{30, 100, 65}, Case{30, 200, 100}, Case{100, 0, 100}}) {
        g_nMobStagePercent = c.stage;
        m_dlg->m_pMobJob->Task()->m_dwTotalLen = 200;
        m_dlg->m_pMobJob->Task()->m_dwDoneLen = c.done;
        EXPECT_EQ(c.expected, m_dlg->MobJobProgress()) << c.stage << " " << c.done;
        EXPECT_EQ(c.expected, CDataDoSyncDlg::MobReportProgress()()) << c.stage << " " << c.done;
    }

    CUtil::CreateMemoryMapping(L"SENDMOBDB", L"1");
    EXPECT_FALSE(m_dlg->m_pMobSender->TakeSendLock());
    CUtil::CreateMemoryMapping(L"SENDMOBDB", L"0");
    ASSERT_TRUE(m_dlg->m_pMobSender->TakeSendLock());
    EXPECT_FALSE(vel::mob::TakeSendLock()); // the page finds it held
    m_dlg->m_pMobSender->ReleaseSendLock();
    EXPECT_TRUE(vel::mob::TakeSendLock());
    vel::mob::GiveBackSendLock();
}

// Run 1010 of the window with its own sender against the stand-in: a shop
// whose base the service does not hold sends a whole base; the next run,
// the base known, sends the change saved since.
TEST_F(MainMobSync, TheWindowsRunSendsAWholeBaseThenTheChangesSinceIt)
{
    struct Restore {
        ~Restore()
        {
            g_nMobStagePercent = 0;
            CDataDoSyncDlg::MobReportProgress() = nullptr;
            CDataDoSyncDlg::MobReportRefresh() = nullptr;
            CDataDoSyncDlg::MobReportSend() = nullptr;
            CUtil::CreateMemoryMapping(L"SENDMOBDB", L"0");
        }
    } restore;
    vel::testing::StandInServer server;
    UseMobService(server);
    server.SetCloudAccount("boss", "pw", "A1");
    m_dlg->SetCloudAccount(L"boss", L"pw");
    m_dlg->SyncRuns();
    ASSERT_TRUE(CDataDoSyncDlg::MobReportRefresh());

    ASSERT_TRUE(m_dlg->StartThread(1010));
    ASSERT_TRUE(vel::testing::PumpUntil([&] { return server.MobBases().size() == 1; }, 60000));
    m_dlg->WaitForThreads();
    const CString base = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"BaseDBVer", L"");
    EXPECT_EQ(server.MobBases()[0].baseVersion, base.ToUtf8());
    EXPECT_EQ(m_dlg->m_pMobJob->m_strBaseDBVer, base);
    EXPECT_EQ(m_dlg->MobJobProgress(), 100);
    EXPECT_EQ(CUtil::GetMemoryValue(L"SENDMOBDB"), CString(L"0"));

    CDBAdapter::GetInstance()->ExecDML(
        L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,Sex) VALUES (1,'MC1','新客','XK',1)");
    ASSERT_EQ(CVelDataCommon::MakeMobCustFile(L"MC1", 0), 1);
    ASSERT_TRUE(m_dlg->StartThread(1010));
    ASSERT_TRUE(vel::testing::PumpUntil([&] { return server.MobArchives().size() == 1; }, 60000));
    m_dlg->WaitForThreads();
    const auto archives = server.MobArchives();
    ASSERT_EQ(archives[0].files.size(), 1u);
    EXPECT_EQ(archives[0].files[0].first, "CUST_MC1.json");
    EXPECT_NE(archives[0].list.find("@2|"), std::string::npos) << archives[0].list;
    EXPECT_EQ(server.MobBases().size(), 1u);
    EXPECT_TRUE(server.Problems().empty()) << server.Problems().front();
}
