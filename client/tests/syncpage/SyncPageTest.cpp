// The synchronisation page driven as a user (tool-bar items and row links
// clicked with the mouse) against the stand-in packet service: the folders,
// the settings, what the service got, the log and what the user was told.
#include "ShellFixture.h"
#include "ToolBarClick.h"

#include "MobServiceStandIn.h"

#include "DataDoSyncDlg.h"
#include "DownloadJob.h"
#include "MobReportFiles.h"
#include "UiQt.h"
#include "LoadingDlg.h"
#include "ShellUi.h"
#include "StandInServer.h"
#include "SyncTransfers.h"
#include "Util.h"
#include "VelServerUrlEx.h"
#include "VelToolTips.h"
#include "XZipHelper.h"
#include "HttpHelper.h"
#include "admin/AdminWindows.h"
#include "admin/LocalLogin.h"
#include "MainTabCtrl.h"
#include "PrintDBAdapter.h"
#include "sync/ReceivedSaleBill.h"
#include "CppSQLite3U.h"

#include <QImage>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <filesystem>
#include <set>

namespace vel::testing {
namespace {

namespace fs = std::filesystem;

class SyncPageTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        m_server = std::make_unique<StandInServer>();
        UseMobServer(*m_server);
        UseShopPc();
        CUtil::CreateMemoryMapping(L"SENDMOBDB", L"0");
        m_server->SetWebBaseline("boss", "总店", "1700000000000");
        // The hooks are copied before the admin windows and the test's own restart hook go in;
        // copied later, the tear-down would put the test's hooks back for the next test.
        m_savedHooks = CVelMainDlg::Hooks();
        m_savedMessages = CVelMainDlg::MessageHooks();
        vel::admin::InstallAdminWindows();
        // A restart is just counted. The hook holds this fixture's address and so must be gone
        // before the fixture is.
        CVelMainDlg::Hooks()[ID_SYS_RESTART] = [this](CVelMainDlg*) { ++m_restarts; };
        AddTestFunctions();
        fs::create_directories(Path("CSDataUp"));
        fs::create_directories(Path("CSDataDown"));
    }
    void TearDown() override
    {
        CVelToolTips::DestroyInstance();
        // These hooks are static and may hold lambdas that refer to a finished test's local
        // variables, so none may stay set for the next test.
        CDataDoSyncDlg::MobReportRefresh() = nullptr;
        CDataDoSyncDlg::MobReportSend() = nullptr;
        CDataDoSyncDlg::MobReportProgress() = nullptr;
        CDataDoSyncDlg::MobReportStop() = nullptr;
        vel::mob::SetBuildTableHook(nullptr);
        ShellTest::TearDown();
        CVelMainDlg::Hooks() = m_savedHooks;
        CVelMainDlg::MessageHooks() = m_savedMessages;
        // The host and port are emptied first and the settings loaded afterwards; otherwise the
        // loaded address would still be that of a service that ends with this test.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerHost", L"");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerPort", L"");
        CVelServerUrlEx::LoadSettings();
        CUtil::CreateMemoryMapping(L"_ISCLIENT", L"0");
    }

    // The main window with the cloud account, and the page opened as its
    // function is, its first listing done.
    CDataDoSyncDlg* OpenPage()
    {
        // The main window is made on the first call and kept, so a test can close the page and
        // open a new one in the same window.
        if (!m_main) {
            m_main = OpenMainWindow();
            m_main->SetCloudAccount(L"boss", L"pw");
            m_main->MoveWindow(0, 0, 1100, 720);
            // The start takes the database's baseline and this PC's number;
            // the shop's are these.
            CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", L"1700000000000");
            CUtil::CreateMemoryMapping(L"MACHNO", L"M01");
        }
        EXPECT_TRUE(m_main->OpenFunction(L"SYNC", 1));
        auto* page = dynamic_cast<CDataDoSyncDlg*>(m_main->TabCtrl().GetTabPage(L"SYNC"));
        EXPECT_NE(page, nullptr);
        if (!page) return nullptr;
        // Counts what the page should list, by name alone: the name must end in ".json", have more
        // than those five characters and not start with a dot. "a.json" counts, ".hidden.json" and
        // "notes.txt" do not; the sum is the row count to wait for.
        size_t waiting = 0;
        for (const char* folder : {"CSDataUp", "CSDataDown"})
            for (const std::string& f : Files(folder))
                if (f[0] != '.' && f.size() > 5 && f.substr(f.size() - 5) == ".json") ++waiting;
        EXPECT_TRUE(PumpUntil([&] { return static_cast<size_t>(page->List().GetItemCount()) == waiting; }, 10000));
        // The tool bar lays its items out when it paints.
        EXPECT_TRUE(PumpUntil([&] { return !page->ToolBar().GetItem(page->ToolBar().GetItemCount() - 1).rcItem.IsRectEmpty(); }, 10000));
        return page;
    }
    void ClosePage()
    {
        // SendMessage returns after the message has been handled, so the pointer into this local
        // string is valid for as long as the tab control needs it.
        const CString code = L"SYNC";
        m_main->TabCtrl().SendMessage(WM_TAB_CLOSEFUNC, reinterpret_cast<WPARAM>(code.GetString()), 0);
        Pump();
    }
    // The close button of the main window, clicked.
    void ClickClose()
    {
        CWnd* close = m_main->GetDlgItem(IDC_MAIN_CLOSE);
        ASSERT_NE(close, nullptr);
        Click(close->GetSafeHwnd());
        Pump();
    }

    CString P(const std::string& relative) const { return CString(Path(relative).c_str()); }
    // Names of the plain files directly in the folder. Subfolders are left out, and a missing
    // folder gives an empty set rather than an error.
    std::set<std::string> Files(const char* folder) const
    {
        std::set<std::string> names;
        if (fs::exists(Path(folder)))
            for (const auto& e : fs::directory_iterator(Path(folder)))
                if (e.is_regular_file()) names.insert(e.path().filename().string());
        return names;
    }
    // The packets all have the same short text, so tests tell them apart by their names.
    void WritePacket(const char* folder, const std::string& name)
    {
        WriteFileBytes(Path(std::string(folder) + "/" + name), "{\"DataType\":\"CUST\"}");
    }

    void ClickTool(CDataDoSyncDlg* page, int id) { ClickToolButton(page->ToolBar(), id); }
    // The ids come in the order of the bar, so a comparison covers the order of the items as well
    // as their number.
    std::vector<int> ToolIds(CDataDoSyncDlg* page)
    {
        std::vector<int> ids;
        for (int i = 0; i < page->ToolBar().GetItemCount(); ++i) ids.push_back(page->ToolBar().GetItem(i).nID);
        return ids;
    }
    void ClickCell(CDataDoSyncDlg* page, int row, int col)
    {
        CRect cell;
        // The cell is measured right before the click, because a deleted row moves the ones below
        // it.
        ASSERT_TRUE(page->List().GetSubItemRect(row, col, LVIR_BOUNDS, cell));
        MouseMove(page->List().GetSafeHwnd(), cell.CenterPoint());
        Pump();
        Click(page->List().GetSafeHwnd(), cell.CenterPoint());
        Pump();
    }
    // Clicks the item and waits until the worker's report was taken and the
    // main window is back.
    void ClickAndFinish(CDataDoSyncDlg* page, int id)
    {
        // The count is read before the click. A quick report could otherwise already be included
        // in it, and the wait for a higher count would run into its limit.
        const int before = page->Finished();
        ClickTool(page, id);
        EXPECT_TRUE(PumpUntil([&] { return page->Finished() > before; }, 60000)) << "no report for " << id;
        ExpectSettled();
    }
    // Clicks the item and writes a packet while the service holds the
    // upload's answer back, then waits for the report.
    void ClickWritingMeanwhile(CDataDoSyncDlg* page, int id, const std::string& late)
    {
        std::promise<void> answer;
        StandInAnswer held = MobReply("000");
        // The service keeps its answer back until the promise is fulfilled, which keeps the upload
        // open for as long as the test needs.
        held.hold = answer.get_future().share();
        m_server->SetAnswer("/velhubMob/pcUpload", held);
        const int before = page->Finished();
        ClickTool(page, id);
        // Once the request has reached the service, its archive has been built. A packet written
        // from here on cannot be in it, so the order of these lines is what makes the packet a
        // late one.
        ASSERT_TRUE(PumpUntil([&] { return m_server->Count("/velhubMob/pcUpload") > 0; }, 30000));
        WritePacket("CSDataUp", late);
        answer.set_value();
        ASSERT_TRUE(PumpUntil([&] { return page->Finished() > before; }, 60000));
        ExpectSettled();
    }
    // What a finished or stopped transfer must leave: the run flag free, applying allowed again
    // and the main window open to input. A flag left set would keep the timed runs from starting.
    void ExpectSettled()
    {
        EXPECT_EQ(m_main->m_bGroupRun1013.load(), 0);
        EXPECT_EQ(m_main->m_bApplyAllowed.load(), 1);
        EXPECT_TRUE(m_main->IsWindowEnabled());
    }
    // The newest tip, or an empty text when there was none. A test that expects no tip has to
    // clear the list first, or it reads an older one.
    std::string LastTip() const
    {
        const auto& tips = vel::client::ShownToolTips();
        return tips.empty() ? std::string() : tips.back().ToUtf8();
    }
    // Joins the three log files and skips those not written yet. Tests poll for their text,
    // because it may arrive later than the tip.
    std::string Logged() const
    {
        std::string text;
        for (const char* name : {"log1.txt", "log2.txt", "log3.txt"})
            if (fs::exists(Path(name))) text += CString(ReadTextFile(Path(name))).ToUtf8();
        return text;
    }
    // Another machine of the shop uploads these packets to the service.
    void UploadFrom(const std::string& machine, const std::vector<std::string>& names, bool asHost = false)
    {
        fs::create_directories(Path("other"));
        // The archive and the address are made with the client's own functions, so the service
        // stores these packets as it would those of a real second PC.
        for (const auto& n : names) WriteFileBytes(Path("other/" + n), "{\"DataType\":\"CUST\"}");
        CString packed, list;
        ASSERT_TRUE(CXZipHelper::ZipMultiFileByWeb(P("other.zip"), P("other"), packed, list));
        CString url, reply;
        ASSERT_TRUE(vel::sync::UploadUrl(url, {L"boss", L"pw", L"1700000000000", CString(), L"0", L"总店",
                                              asHost ? L"1" : L"0", L"FZ", CString(machine.c_str()), L"1", list,
                                              L"1.0"}));
        ASSERT_TRUE(CHttpHelper::HttpUpLoadFile(url, P("other.zip"), reply, CString()));
        // A second call must not pack the first machine's files again under another machine's
        // number.
        fs::remove_all(Path("other"));
        fs::remove(Path("other.zip"));
    }
    // The packet names inside an uploaded archive, its list file aside.
    std::set<std::string> Packed(const StandInRequest& req)
    {
        fs::remove_all(Path("packed"));
        fs::create_directories(Path("packed"));
        WriteFileBytes(Path("packed/got.zip"), req.uploadData);
        EXPECT_TRUE(CXZipHelper::UnzipFile(P("packed/got.zip"), P("packed") + L"\\"));
        // The archive lies in the folder it was unpacked into and would be counted as a packet.
        fs::remove(Path("packed/got.zip"));
        std::set<std::string> names;
        // Names shorter than four characters are taken as they are; for them the subtraction in
        // substr would wrap around to a huge position.
        for (const std::string& n : Files("packed"))
            if (n.size() < 4 || n.substr(n.size() - 4) != ".lst") names.insert(n);
        return names;
    }
    // Each entry is "machine:name", such as "M01:M01_CUST_K1_1.json", so a test sees who uploaded
    // a packet as well as what it is called.
    std::set<std::string> OnService() const
    {
        std::set<std::string> names;
        for (const auto& p : m_server->WebPackets("boss", "总店")) names.insert(p.machine + ":" + p.name);
        return names;
    }

    std::unique_ptr<StandInServer> m_server;
    // Null until a test opens the main window; OpenPage uses this to tell the first call from
    // later ones. The fixture does not delete it.
    CVelMainDlg* m_main = nullptr;
    int m_restarts = 0;
    std::map<UINT, std::function<void(CVelMainDlg*)>> m_savedHooks;
    std::map<UINT, std::function<void(CVelMainDlg*, LPARAM)>> m_savedMessages;
};

// Three real packets are mixed with a hidden file, a text file and a folder whose name ends like a
// packet's. None of the last three may get a row.
TEST_F(SyncPageTest, ListsDownloadsAboveUploadsEachNumberedFromOne)
{
    WritePacket("CSDataUp", "M01_CUST_K1_1.json");
    WritePacket("CSDataUp", "M01_SALEBILL_K2_2.json");
    WritePacket("CSDataUp", ".hidden.json");
    WriteFileBytes(Path("CSDataUp/notes.txt"), "x");
    WritePacket("CSDataDown", "M02_BPROD_K3_7.json");
    fs::create_directories(Path("CSDataDown/Error.json"));
    CDataDoSyncDlg* page = OpenPage();
    ASSERT_NE(page, nullptr);
    CVelListCtrl& list = page->List();
    ASSERT_EQ(list.GetItemCount(), 3);
    // The data column is put together from the file name: "M02_BPROD_K3_7.json" becomes machine
    // M02 and the text for BPROD. The number starts at 1 again with the first upload, hence 1, 1,
    // 2.
    struct Row {
        const wchar_t *no, *kind, *data, *file;
    } const rows[] = {
        {L"1", L"下载数据", L"电脑号：M02的货品资料", L"M02_BPROD_K3_7.json"},
        {L"1", L"上传数据", L"电脑号：M01的客户供应商资料", L"M01_CUST_K1_1.json"},
        {L"2", L"上传数据", L"电脑号：M01的销售单据", L"M01_SALEBILL_K2_2.json"},
    };
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(list.GetItemText(r, CDataDoSyncDlg::COL_NO), rows[r].no);
        EXPECT_EQ(list.GetItemText(r, CDataDoSyncDlg::COL_KIND), rows[r].kind);
        EXPECT_EQ(list.GetItemText(r, CDataDoSyncDlg::COL_DATA), rows[r].data);
        EXPECT_EQ(list.GetItemText(r, CDataDoSyncDlg::COL_STATE), L"待同步");
        EXPECT_EQ(list.GetItemText(r, CDataDoSyncDlg::COL_DELETE), L"删除");
        EXPECT_EQ(list.GetItemText(r, CDataDoSyncDlg::COL_FILE), rows[r].file);
    }
    // The picture of the page with its Chinese rows.
    Pump();
    EXPECT_TRUE(GrabToPng(page->GetSafeHwnd(), OutputFolder() + "/sync_page.png"));
    const QImage shot = Grab(page->GetSafeHwnd());
    EXPECT_GT(shot.width(), 600);
    EXPECT_TRUE(OverlappingControls(page->GetSafeHwnd()).empty());
}

TEST_F(SyncPageTest, TheHostHasSixItemsAnExtensionPcTwo)
{
    struct Case {
        const wchar_t* role;
        std::vector<int> ids;
    } const cases[] = {
        {L"0", {101, 102, 103, 104, 105, 106}},
        {L"1", {101, 102}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.role).ToUtf8());
        // The role must be set before the page opens, because the page chooses its items then;
        // closing it at the end of the round makes the next role start with a new page.
        CUtil::CreateMemoryMapping(L"_ISCLIENT", c.role);
        CDataDoSyncDlg* page = OpenPage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(ToolIds(page), c.ids);
        ClosePage();
        EXPECT_EQ(m_main->TabCtrl().GetTabPage(L"SYNC"), nullptr);
    }
}

// Goes through the answers a check can get when nothing is to be downloaded. None of them may
// start a download or leave a transfer running.
TEST_F(SyncPageTest, CheckAnswersOfTheServiceAreTold)
{
    struct Case {
        const char* reply;
        const char* tip;
    } const cases[] = {
        {"000", "没有数据需要下载。"},
        {"001", "错误代码：001，账号密码错误或不存在。"},
        {"002", "错误代码：002，服务器异常。"},
        {"Error", "错误代码：Error，服务器异常。"},
    };
    // One waiting packet lets the row count tell the answers apart: "000" lists it again and ends
    // with 1 row, the error answers end with 0.
    WritePacket("CSDataDown", "M02_CUST_K9_9.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        m_server->SetAnswer("/velhubMob/intf_webCheckUpdate", MobReply(c.reply));
        CDataDoSyncDlg* page = OpenPage();
        ASSERT_NE(page, nullptr);
        // One service sees all four rounds, so its counter is compared with its own value from
        // just before the click.
        const int downloads = m_server->Count("/velhubMob/webDownload");
        ClickTool(page, CDataDoSyncDlg::TOOL_CHECK);
        // No waiting is needed here: the service is asked on the window's own thread, so the tip
        // is there when the click returns.
        EXPECT_EQ(LastTip(), c.tip);
        EXPECT_EQ(m_server->Count("/velhubMob/webDownload"), downloads);
        EXPECT_EQ(page->Transferring(), false);
        // "000" lists the download folder again under the upload rows' clearing.
        EXPECT_EQ(page->List().GetItemCount(), std::string(c.reply) == "000" ? 1 : 0);
        // The next round needs a new page, since a second click on the same one within its waiting
        // time is turned away without asking the service.
        CVelToolTips::DestroyInstance();
        ClosePage();
    }
    EXPECT_TRUE(m_server->Problems().empty());
}

TEST_F(SyncPageTest, CheckDownloadsUnpacksAndStoresTheSearchTime)
{
    // The service holds two packets of M02 and one that M01, this PC, sent itself. A check that
    // fetched the last one would bring this PC's own data back to it.
    UploadFrom("M02", {"M02_CUST_K1_11.json", "M02_BPROD_K2_12.json"});
    UploadFrom("M01", {"M01_CUST_K5_3.json"}, true);
    WritePacket("CSDataUp", "M01_CUST_K7_4.json");
    CDataDoSyncDlg* page = OpenPage();
    ASSERT_NE(page, nullptr);
    ClickAndFinish(page, CDataDoSyncDlg::TOOL_CHECK);
    EXPECT_EQ(LastTip(), "检查数据成功");
    // Only the other machine's packets came, whole, and the archive went.
    EXPECT_EQ(Files("CSDataDown"), (std::set<std::string>{"M02_BPROD_K2_12.json", "M02_CUST_K1_11.json"}));
    EXPECT_EQ(ReadFileBytes(Path("CSDataDown/M02_CUST_K1_11.json")), "{\"DataType\":\"CUST\"}");
    // The search time is stored once the packets have arrived. The next check starts from it; if
    // it were missing, the same packets would be listed again.
    const CString stored = CUtil::GetVelClientINIVal(L"CLIENTLOGIN", L"WEBLASTUPDATETIME", L"");
    EXPECT_FALSE(stored.IsEmpty());
    EXPECT_EQ(stored, page->SearchTime());
    // Download rows above the upload row.
    ASSERT_EQ(page->List().GetItemCount(), 3);
    EXPECT_EQ(page->List().GetItemText(0, CDataDoSyncDlg::COL_KIND), L"下载数据");
    EXPECT_EQ(page->List().GetItemText(1, CDataDoSyncDlg::COL_KIND), L"下载数据");
    EXPECT_EQ(page->List().GetItemText(2, CDataDoSyncDlg::COL_FILE), L"M01_CUST_K7_4.json");
    // The pop-up goes once the report was taken.
    EXPECT_TRUE(PumpUntil([&] { return !page->Loading()->IsWindowVisible(); }, 5000));

    // A second click within its 15 s asks nothing of the service.
    CVelToolTips::DestroyInstance();
    const int checks = m_server->Count("/velhubMob/intf_webCheckUpdate");
    ClickTool(page, CDataDoSyncDlg::TOOL_CHECK);
    EXPECT_EQ(LastTip(), "您已经点了该操作，如需要请隔 30秒后再点击！");
    EXPECT_EQ(m_server->Count("/velhubMob/intf_webCheckUpdate"), checks);
    // The next check asks from the stored time on: nothing new.
    ClosePage();
    // A new page does not remember the earlier click, so this check really reaches the service,
    // and its answer shows that the stored time was sent along.
    page = OpenPage();
    ClickTool(page, CDataDoSyncDlg::TOOL_CHECK);
    EXPECT_EQ(LastTip(), "没有数据需要下载。");
    EXPECT_TRUE(m_server->Problems().empty());
}

// A sync has two halves, the upload and the start of run 1016, which applies downloads. The first
// is read from the service and the folder, the second from its line in the log.
TEST_F(SyncPageTest, SyncNowUploadsExactlyThePacketsSentAndStartsTheApplication)
{
    WritePacket("CSDataUp", "M01_CUST_K1_1.json");
    WritePacket("CSDataUp", "M01_SALEBILL_K2_2.json");
    CDataDoSyncDlg* page = OpenPage();
    ASSERT_NE(page, nullptr);
    // The application run shows itself in the log while the login is owed.
    m_main->m_bLoginHeld = 1;
    // A packet written while the upload is under way stays for the next one.
    ClickWritingMeanwhile(page, CDataDoSyncDlg::TOOL_SYNC, "M01_CUST_K3_3.json");
    EXPECT_EQ(LastTip(), "同步数据成功");
    EXPECT_EQ(Files("CSDataUp"), (std::set<std::string>{"M01_CUST_K3_3.json"}));
    const StandInRequest up = m_server->Last("/velhubMob/pcUpload");
    EXPECT_EQ(up.Field("machineCode"), "M01");
    EXPECT_EQ(up.Field("isDb"), "0");
    EXPECT_EQ(up.Field("ishost"), "1");
    // Just the two packets that waited at the click. The third is still in the folder, which shows
    // that the clean-up goes by what was sent and not by what it finds.
    EXPECT_EQ(Packed(up), (std::set<std::string>{"M01_CUST_K1_1.json", "M01_SALEBILL_K2_2.json"}));
    EXPECT_TRUE(PumpUntil([&] { return Logged().find("DoWebUpdate 目前不允许运行！") != std::string::npos; }, 30000));
    EXPECT_TRUE(PumpUntil([&] { return Logged().find("手动上传000") != std::string::npos; }, 30000));
    EXPECT_FALSE(fs::exists(Path("install/UpLoad")));
    // The list was read again after the upload: one row is left, the late packet.
    ASSERT_EQ(page->List().GetItemCount(), 1);

    // Within its 30 s a second click sends nothing.
    CVelToolTips::DestroyInstance();
    ClickTool(page, CDataDoSyncDlg::TOOL_SYNC);
    EXPECT_EQ(LastTip(), "您已经点了该操作，如需要请隔 30秒后再点击！");
    EXPECT_EQ(m_server->Count("/velhubMob/pcUpload"), 1);
    EXPECT_TRUE(m_server->Problems().empty());
}

// The database copy the service got: its baseline in S_SysSetting.
std::string UploadedBaseline(const StandInRequest& req, const std::string& folder)
{
    // Unpacks the database copy from the request and reads its baseline row. Without a readable
    // file, table or row the result is empty and fails against any real baseline.
    fs::create_directories(folder);
    WriteFileBytes(folder + "/got.zip", req.uploadData);
    EXPECT_TRUE(CXZipHelper::UnzipFile(CString(folder.c_str()) + L"\\got.zip", CString(folder.c_str()) + L"\\"));
    sqlite3* db = nullptr;
    std::string value;
    // Read-only mode never creates a file, so a missing copy is an error here and not a new, empty
    // database.
    if (sqlite3_open_v2((folder + "/UpLoad.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT SetVal FROM S_SysSetting WHERE SetType='CLTDBVER'", -1, &st, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
}

// The service has 1800000000000 and this PC 1700000000000, so its packets belong to another base.
// The host then sends its whole database under a new baseline instead of the packets.
TEST_F(SyncPageTest, ADifferingServerVersionTurnsSyncIntoAPush)
{
    m_server->SetWebBaseline("boss", "总店", "1800000000000");
    // The packet number must be seen to go from 57 to 0, since the new base starts its own count.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"JSONVER", L"57");
    WritePacket("CSDataUp", "M01_CUST_K1_58.json");
    CDataDoSyncDlg* page = OpenPage();
    ASSERT_NE(page, nullptr);
    ClickAndFinish(page, CDataDoSyncDlg::TOOL_SYNC);
    EXPECT_EQ(LastTip(), "下发数据成功");
    EXPECT_TRUE(PumpUntil(
        [&] { return Logged().find("手动上传转为下发DB!网络版本：1800000000000；本地版本1700000000000") != std::string::npos; },
        30000));
    // The new baseline must agree in five places: the ini file, the memory value, the service, the
    // request's copy and the log of a push. Here it is read from the ini file and compared with
    // the others that this test can see.
    const CString baseline = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", L"");
    EXPECT_NE(baseline, L"1700000000000");
    EXPECT_EQ(CUtil::GetMemoryValue(L"CLTDBVER"), baseline);
    EXPECT_EQ(m_server->WebBaseline("boss", "总店"), baseline.ToUtf8());
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"JSONVER", L""), L"0");
    const StandInRequest up = m_server->Last("/velhubMob/pcUpload");
    EXPECT_EQ(up.Field("isDb"), "1");
    EXPECT_EQ(UploadedBaseline(up, Path("got")), baseline.ToUtf8());
    // The waiting packet is gone although it was not sent by itself: the single upload was the
    // database, which already holds its data.
    EXPECT_TRUE(Files("CSDataUp").empty());
    EXPECT_EQ(m_server->Count("/velhubMob/pcUpload"), 1);
}

TEST_F(SyncPageTest, ForcedPushAsksFirstAndRestartsThePacketNumbers)
{
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"JSONVER", L"120");
    CDataDoSyncDlg* page = OpenPage();
    ASSERT_NE(page, nullptr);
    // No: nothing goes.
    Answer(2);
    ClickTool(page, CDataDoSyncDlg::TOOL_PUSH);
    // The list must not be empty before back() is called on it, so this check ends the test
    // otherwise.
    ASSERT_FALSE(m_boxTexts.empty());
    EXPECT_EQ(m_boxTexts.back(), L"强制覆盖将用本机数据覆盖本店铺所有分机的数据，您确认要覆盖嘛？");
    EXPECT_EQ(m_server->Count("/velhubMob/pcUpload"), 0);
    // A refused question must leave the packet number at 120; reset without a push, new packets
    // would reuse numbers already given out.
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"JSONVER", L""), L"120");
    // Yes: the copy goes up with the new baseline.
    Answer(1);
    ClickAndFinish(page, CDataDoSyncDlg::TOOL_PUSH);
    EXPECT_EQ(LastTip(), "下发数据成功");
    const CString baseline = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", L"");
    EXPECT_EQ(UploadedBaseline(m_server->Last("/velhubMob/pcUpload"), Path("got")), baseline.ToUtf8());
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"JSONVER", L""), L"0");
    EXPECT_TRUE(PumpUntil([&] { return Logged().find("DB手动上传成功基线版本为：" + baseline.ToUtf8()) != std::string::npos; },
                          30000));
}

// K1 was there before the copy was made and goes with the push; K2 is written while the copy is on
// its way, so deleting it would lose that save for the other PCs.
TEST_F(SyncPageTest, APushKeepsThePacketsWrittenAfterItsCopy)
{
    WritePacket("CSDataUp", "M01_CUST_K1_1.json");
    CDataDoSyncDlg* page = OpenPage();
    ASSERT_NE(page, nullptr);
    Answer(1);
    // A save while the copy goes up: its packet is not in the copy.
    ClickWritingMeanwhile(page, CDataDoSyncDlg::TOOL_PUSH, "M01_CUST_K2_1.json");
    EXPECT_EQ(LastTip(), "下发数据成功");
    EXPECT_EQ(Files("CSDataUp"), (std::set<std::string>{"M01_CUST_K2_1.json"}));
    ASSERT_EQ(page->List().GetItemCount(), 1);
    EXPECT_EQ(page->List().GetItemText(0, CDataDoSyncDlg::COL_FILE), L"M01_CUST_K2_1.json");
}

TEST_F(SyncPageTest, APushThatCannotBePreparedIsReportedAndLetsTheWindowGo)
{
    // The scratch folder is a file: no copy can be made there.
    fs::create_directories(Path("install"));
    // A plain file with the folder's name makes it impossible to create the folder, so the push
    // fails before anything reaches the service.
    WriteFileBytes(Path("install/UpLoad"), "in the way");
    CDataDoSyncDlg* page = OpenPage();
    ASSERT_NE(page, nullptr);
    Answer(1);
    ClickAndFinish(page, CDataDoSyncDlg::TOOL_PUSH);
    EXPECT_EQ(LastTip(), "下发数据失败！");
    EXPECT_EQ(m_server->Count("/velhubMob/pcUpload"), 0);
    // The old baseline must stay. A new one the service never got would make the two sides differ
    // from then on.
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", L""), L"1700000000000");
    EXPECT_TRUE(PumpUntil([&] { return !page->Loading()->IsWindowVisible(); }, 5000));
}

// A "no" and the three error answers must leave the packets in both places; a success drops the
// extension's packets at the service and in the download folder, but not the host's.
TEST_F(SyncPageTest, IgnoringExtensionDataAsksAndDropsTheirPackets)
{
    struct Case {
        int answer;
        const char* reply; // "" : the service's own
        const char* tip;
        bool dropped;
    } const cases[] = {
        {2, "", nullptr, false},
        {1, "001", "错误代码：001，账号密码错误或不存在。", false},
        {1, "002", "错误代码：002，服务器异常。", false},
        {1, "Error", "错误代码：Error，服务器异常。", false},
        {1, "", "忽略分机数据成功。", true},
    };
    UploadFrom("M01", {"M01_CUST_K1_1.json"}, true);
    UploadFrom("M02", {"M02_CUST_K2_2.json"});
    CDataDoSyncDlg* page = OpenPage();
    ASSERT_NE(page, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        // Written in each round, so that every answer finds the packet present and its absence
        // afterwards can come from this click alone.
        WritePacket("CSDataDown", "M02_CUST_K2_2.json");
        // An answer set for one row stays until it is cleared; the last row has to reach the
        // service's own handling, which really deletes.
        m_server->ClearAnswers();
        if (*c.reply) m_server->SetAnswer("/velhubMob/intf_clearExtenData", MobReply(c.reply));
        // The first row answers no and expects no tip, so the list must start empty.
        vel::client::ShownToolTips().clear();
        const int asked = m_server->Count("/velhubMob/intf_clearExtenData");
        Answer(c.answer);
        ClickTool(page, CDataDoSyncDlg::TOOL_IGNORE);
        EXPECT_EQ(m_boxTexts.back(), L"忽略分机数据将忽略本店铺所有分机的数据，您确认要忽略嘛？");
        // The count rises by one for a "yes" and stays for a "no": the question comes before the
        // service is asked.
        EXPECT_EQ(m_server->Count("/velhubMob/intf_clearExtenData"), asked + (c.answer == 1 ? 1 : 0));
        EXPECT_EQ(LastTip(), c.tip ? c.tip : "");
        const std::set<std::string> kept = c.dropped ? std::set<std::string>{"M01:M01_CUST_K1_1.json"}
                                                     : std::set<std::string>{"M01:M01_CUST_K1_1.json", "M02:M02_CUST_K2_2.json"};
        EXPECT_EQ(OnService(), kept);
        EXPECT_EQ(fs::exists(Path("CSDataDown/M02_CUST_K2_2.json")), !c.dropped);
        CVelToolTips::DestroyInstance();
    }
    EXPECT_TRUE(m_server->Problems().empty());
}

TEST_F(SyncPageTest, AnExtensionPcNeverPushesAndOffersARestartForADownloadedDatabase)
{
    CUtil::CreateMemoryMapping(L"_ISCLIENT", L"1");
    // The same difference that makes a host push its database. An extension does not even ask for
    // the service's baseline and sends its packets.
    m_server->SetWebBaseline("boss", "总店", "1800000000000");
    WritePacket("CSDataUp", "M01_CUST_K1_1.json");
    CDataDoSyncDlg* page = OpenPage();
    ASSERT_NE(page, nullptr);
    ClickAndFinish(page, CDataDoSyncDlg::TOOL_SYNC);
    EXPECT_EQ(m_server->Count("/velhubMob/intf_queryWebDbVer"), 0);
    EXPECT_EQ(m_server->Last("/velhubMob/pcUpload").Field("isDb"), "0");
    EXPECT_EQ(m_server->Last("/velhubMob/pcUpload").Field("ishost"), "0");
    EXPECT_EQ(OnService(), (std::set<std::string>{"M01:M01_CUST_K1_1.json"}));

    // The host pushed its database: the archive holds it.
    WriteFileBytes(Path("push/VelDB.db"), "SQLite format 3");
    // The archive holds a file named like the database, and the answer below names it too. Its
    // content is a short text, since this test neither opens nor applies it.
    ASSERT_TRUE(CXZipHelper::ZipFile(P("push.zip"), P("push\\VelDB.db")));
    m_server->SetAnswer("/velhubMob/intf_webCheckUpdate",
                        MobReply("{\"contents\":[{\"fileName\":\"VelDB.db\"}],\"zipName\":\"db.zip\",\"searchTime\":\"77\"}"));
    StandInAnswer zip;
    zip.body = ReadFileBytes(Path("push.zip"));
    zip.contentType = "application/zip";
    m_server->SetAnswer("/velhubMob/webDownload", zip);
    Answer(2);
    ClickAndFinish(page, CDataDoSyncDlg::TOOL_CHECK);
    ASSERT_FALSE(m_boxTexts.empty());
    EXPECT_EQ(m_boxTexts.back(), L"数据被主机强制覆盖，需要重启Brenmora，是否立即重启？");
    EXPECT_EQ(m_restarts, 0);
    // After a "no" the database stays in the download folder and the search time is stored, so the
    // download counts as done although the restart has not happened.
    EXPECT_TRUE(fs::exists(Path("CSDataDown/VelDB.db")));
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"CLIENTLOGIN", L"WEBLASTUPDATETIME", L""), L"77");
    // Yes restarts.
    fs::remove(Path("CSDataDown/VelDB.db"));
    // The page is reopened because a second check on the same page within its waiting time would
    // be turned away.
    ClosePage();
    page = OpenPage();
    Answer(1);
    ClickAndFinish(page, CDataDoSyncDlg::TOOL_CHECK);
    // The restart may come after the report has been taken, so the test waits for the counter
    // instead of reading it once.
    EXPECT_TRUE(PumpUntil([&] { return m_restarts == 1; }, 5000));
}

// Three rows: the download at 0, the uploads K1 and K2 at 1 and 2. A "no" on row 1 leaves 3 rows,
// a "yes" removes K1 and leaves 2, and row 0 is then still the download, whose removal leaves 1.
TEST_F(SyncPageTest, DeletingARowAsksAndTheDeletedPacketIsNotUploaded)
{
    WritePacket("CSDataUp", "M01_CUST_K1_1.json");
    WritePacket("CSDataUp", "M01_CUST_K2_2.json");
    WritePacket("CSDataDown", "M02_CUST_K3_3.json");
    CDataDoSyncDlg* page = OpenPage();
    ASSERT_NE(page, nullptr);
    struct Case {
        int row, answer;
        const char* gone; // "" : nothing
        int rowsAfter;
    } const cases[] = {
        {1, 2, "", 3},
        {1, 1, "CSDataUp/M01_CUST_K1_1.json", 2},
        {0, 1, "CSDataDown/M02_CUST_K3_3.json", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gone);
        // The answer has to be queued before the click, because the question is asked and answered
        // within it.
        Answer(c.answer);
        ClickCell(page, c.row, CDataDoSyncDlg::COL_DELETE);
        EXPECT_EQ(m_boxTexts.back(), L"删除后该数据将不会同步，您确认要删除嘛？");
        EXPECT_EQ(page->List().GetItemCount(), c.rowsAfter);
        if (*c.gone) EXPECT_FALSE(fs::exists(Path(c.gone)));
    }
    EXPECT_EQ(Files("CSDataUp"), (std::set<std::string>{"M01_CUST_K2_2.json"}));
    // K2 is the one upload left. The service having just this packet proves that a deleted row
    // does not go up from some earlier listing.
    ClickAndFinish(page, CDataDoSyncDlg::TOOL_SYNC);
    EXPECT_EQ(OnService(), (std::set<std::string>{"M01:M01_CUST_K2_2.json"}));
}

TEST_F(SyncPageTest, ClosingThePageDuringATransferStopsItAndDropsItsReport)
{
    CDataDoSyncDlg* page = OpenPage();
    ASSERT_NE(page, nullptr);
    m_server->SetAnswer("/velhubMob/intf_webCheckUpdate",
                        MobReply("{\"contents\":[{\"fileName\":\"a.json\"}],\"zipName\":\"slow.zip\",\"searchTime\":\"9\"}"));
    // The service is slow to answer, then slow to send.
    StandInAnswer slow;
    // 4 MiB in pieces of 4096 bytes are 1024 pieces; at 20 ms each the body takes about 20 seconds
    // after the first 1.5, so the transfer is surely still running when the page closes.
    slow.body = std::string(4 << 20, 'x');
    slow.delayMs = 1500;
    slow.chunkSize = 4096;
    slow.chunkDelayMs = 20;
    m_server->SetAnswer("/velhubMob/webDownload", slow);
    ClickTool(page, CDataDoSyncDlg::TOOL_CHECK);
    // Closing before the request has arrived would test a transfer that had not begun.
    ASSERT_TRUE(PumpUntil([&] { return m_server->Count("/velhubMob/webDownload") > 0; }, 30000));
    ASSERT_TRUE(page->Transferring());
    EXPECT_FALSE(m_main->IsWindowEnabled());
    // The pop-up's bar follows the download.
    EXPECT_TRUE(page->Loading()->IsWindowVisible());
    EXPECT_TRUE(PumpUntil([&] { return page->Loading()->ProgressPos() > 0; }, 30000));
    EXPECT_LT(page->Loading()->ProgressPos(), 100);
    ClosePage();
    EXPECT_EQ(m_main->TabCtrl().GetTabPage(L"SYNC"), nullptr);
    // Checked without a wait: closing the page must itself end the transfer and free the flag and
    // the window.
    ExpectSettled();
    EXPECT_FALSE(fs::exists(Path("CSDataDown/client.zip")));
    // No search time may be stored for packets that did not arrive, or the next check would skip
    // them.
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"CLIENTLOGIN", L"WEBLASTUPDATETIME", L""), L"");
}

TEST_F(SyncPageTest, ATransferWaitsForATimedRunHoldingTheFlag)
{
    WritePacket("CSDataUp", "M01_CUST_K1_1.json");
    CDataDoSyncDlg* page = OpenPage();
    ASSERT_NE(page, nullptr);
    // A timed upload runs.
    m_main->m_bGroupRun1013 = 1;
    ClickTool(page, CDataDoSyncDlg::TOOL_SYNC);
    // The click has been accepted and the pop-up is up, yet nothing has gone to the service: the
    // transfer waits for the flag instead of running beside the timed upload.
    ASSERT_TRUE(page->Transferring());
    EXPECT_TRUE(page->Loading()->IsWindowVisible());
    EXPECT_EQ(m_server->Count("/velhubMob/pcUpload"), 0);
    const int before = page->Finished();
    // Timer 1013 finds the flag taken and starts nothing.
    m_main->SendMessage(WM_TIMER, 1013, 0);
    EXPECT_EQ(std::count(m_main->m_startedRuns.begin(), m_main->m_startedRuns.end(), 1013), 0);
    // Stands for the end of the timed run. The waiting transfer can now take the flag, send its
    // one upload and release the flag again.
    m_main->m_bGroupRun1013 = 0;
    ASSERT_TRUE(PumpUntil([&] { return page->Finished() > before; }, 60000));
    ExpectSettled();
    EXPECT_EQ(m_server->Count("/velhubMob/pcUpload"), 1);
    EXPECT_TRUE(Files("CSDataUp").empty());
}

TEST_F(SyncPageTest, UnattendedModeShowsItsBackdropOnceAndPutsTheFlagsBack)
{
    CDataDoSyncDlg* page = OpenPage();
    ASSERT_NE(page, nullptr);
    // Shown already: nothing opens, the flags stay.
    CDataDoSyncDlg::LoginBackgroundShowing() = 1;
    ClickTool(page, CDataDoSyncDlg::TOOL_UNATTENDED);
    EXPECT_EQ(m_main->m_bAutoApplyDownload.load(), 0);
    // No dialog was queued and none may be asked for, since the backdrop counts as showing
    // already.
    EXPECT_EQ(m_answers->Pending(), 0u);
    CDataDoSyncDlg::LoginBackgroundShowing() = 0;

    // -1 is neither of the flag's values, so a dialog that never appeared fails the comparison
    // below.
    int autoApplyWhileShown = -1;
    bool noticeShown = false;
    // The first queued dialog is the backdrop. It is left open on purpose, so that the notice can
    // appear over it and be the one that ends both.
    m_answers->Dialog([&](CDialog*) { autoApplyWhileShown = m_main->m_bAutoApplyDownload; });
    // The notice over the backdrop ends, and with it the backdrop.
    m_answers->Dialog([&](CDialog* d) {
        noticeShown = dynamic_cast<CLoadingDlg*>(d) != nullptr;
        d->EndDialog(IDOK);
    });
    ClickTool(page, CDataDoSyncDlg::TOOL_UNATTENDED);
    // Both queued handlers must have been used up before the flags are read, or they would still
    // show the state before the dialogs.
    EXPECT_TRUE(PumpUntil([&] { return m_answers->Pending() == 0; }, 30000));
    EXPECT_EQ(autoApplyWhileShown, 1);
    EXPECT_TRUE(noticeShown);
    EXPECT_EQ(m_main->m_bAutoApplyDownload.load(), 0);
    EXPECT_EQ(CDataDoSyncDlg::LoginBackgroundShowing().load(), 0);
    EXPECT_FALSE(CLocalLoginBg::UnattendedShowing());
}

TEST_F(SyncPageTest, MobileReportUploadRunsOnceAtATime)
{
    std::vector<std::string> calls;
    // The entry carries the value of SENDMOBDB at the moment of the call. "refresh:1" proves that
    // it is set before the work begins, which is what keeps a second run out.
    CDataDoSyncDlg::MobReportRefresh() = [&] {
        calls.push_back("refresh:" + CUtil::GetMemoryValue(L"SENDMOBDB").ToUtf8());
        return true;
    };
    CDataDoSyncDlg::MobReportSend() = [&] {
        calls.push_back("send");
        return true;
    };
    CDataDoSyncDlg* page = OpenPage();
    ASSERT_NE(page, nullptr);
    struct Case {
        const char* sendMob;
        std::vector<std::string> calls;
        const char* tip;
    } const cases[] = {
        {"1", {}, "移动报表数据正在同步，请稍后再试！"},
        {"0", {"refresh:1", "send"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sendMob);
        calls.clear();
        vel::client::ShownToolTips().clear();
        // "1" stands for a run under way elsewhere: neither hook may be called and the tip says
        // so. With "0" the page builds, then sends, in this order.
        CUtil::CreateMemoryMapping(L"SENDMOBDB", CString(c.sendMob));
        ClickAndFinish(page, CDataDoSyncDlg::TOOL_MOBILE);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(LastTip(), c.tip);
        CVelToolTips::DestroyInstance();
    }
    EXPECT_EQ(CUtil::GetMemoryValue(L"SENDMOBDB"), L"0");
    // Synchronised a minute ago: the service is still busy with it.
    const CString recent = COleDateTime::GetCurrentTime().Format(L"%Y-%m-%d %H:%M:%S");
    // The time stored is the current one, so the click falls into the 30 minutes named in the
    // message: the user is told the last time, and no transfer starts.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATALASTUPDATE", recent);
    Answer(1);
    calls.clear();
    ClickTool(page, CDataDoSyncDlg::TOOL_MOBILE);
    EXPECT_EQ(m_boxTexts.back(), L"服务器正在处理您刚刚同步成功的数据，\r\n请30分钟后再做同步！\r\n\r\n上次同步时间：" + recent);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(page->Transferring());
}

// With the main window's seams the button builds the report database and
// sends it as the base, on the window's job, holding SENDMOBDB meanwhile.
TEST_F(SyncPageTest, MobileReportButtonSendsTheWholeBaseOnTheWindowsJob)
{
    CDataDoSyncDlg* page = OpenPage();
    ASSERT_NE(page, nullptr);
    // Called for its effect: the two assertions that follow need the main window's own build and
    // send functions to be in place.
    m_main->SyncRuns();
    ASSERT_TRUE(CDataDoSyncDlg::MobReportRefresh());
    ASSERT_TRUE(CDataDoSyncDlg::MobReportSend());
    // The account must be known to the service before the window signs in with it, or the base
    // would be refused.
    m_server->SetCloudAccount("boss", "pw", "A1");
    m_main->SetCloudAccount(L"boss", L"pw");
    ClickAndFinish(page, CDataDoSyncDlg::TOOL_MOBILE);
    const auto bases = m_server->MobBases();
    ASSERT_EQ(bases.size(), 1u);
    EXPECT_EQ(bases[0].baseVersion, CUtil::GetVelClientINIVal(L"SYSCONFIG", L"BaseDBVer", L"").ToUtf8());
    EXPECT_EQ(bases[0].user, "boss");
    EXPECT_EQ(m_main->MobJobProgress(), 100);
    // The value is "0" again after the transfer; left at "1", it would turn each later run away.
    EXPECT_EQ(CUtil::GetMemoryValue(L"SENDMOBDB"), L"0");
    EXPECT_NE(LastTip(), "同步移动报表数据失败！");
    // The built report database is a working file and must not stay behind after it has been sent.
    EXPECT_FALSE(fs::exists(Path("MobData/MobDB.db")));
    EXPECT_TRUE(GrabToPng(page->GetSafeHwnd(), OutputFolder() + "/sync_page_mobile.png"));
}

// Closing the page while the report database is built ends the main
// window's job at once: nothing is sent, the window is not held, and the
// window's own run 1010 sends the base afterwards.
TEST_F(SyncPageTest, ClosingThePageDuringTheMobileReportEndsTheWindowsJob)
{
    CDataDoSyncDlg* page = OpenPage();
    ASSERT_NE(page, nullptr);
    m_main->SyncRuns();
    // The lock guards both flags, which the building thread and the test's thread share: one says
    // that the build has begun, the other that it may go on.
    std::mutex lock;
    std::condition_variable changed;
    bool building = false;
    bool closing = false;
    // The first table stops the build here; for later tables "building" is already true and the
    // hook returns at once. The wait gives the lock back meanwhile, so the test can read the flag,
    // and its time limit keeps a failed test from hanging.
    vel::mob::SetBuildTableHook([&](const char*) {
        std::unique_lock<std::mutex> hold(lock);
        if (building) return;
        building = true;
        changed.notify_all();
        changed.wait_for(hold, std::chrono::milliseconds(kEventBoundMs), [&] { return closing; });
    });
    ClickTool(page, CDataDoSyncDlg::TOOL_MOBILE);
    ASSERT_TRUE(PumpUntil([&] {
        std::lock_guard<std::mutex> hold(lock);
        return building;
    }));
    {
        // The build is let go before the page is closed. Otherwise the closing would have to wait
        // for a thread that is itself waiting for this flag, and the one-second limit below could
        // not be met.
        std::lock_guard<std::mutex> hold(lock);
        closing = true;
        changed.notify_all();
    }
    const auto closed = std::chrono::steady_clock::now();
    ClosePage();
    EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::seconds(1));
    EXPECT_EQ(m_main->TabCtrl().GetTabPage(L"SYNC"), nullptr);
    EXPECT_TRUE(m_server->MobBases().empty()) << "the base was built and sent after the page closed";
    EXPECT_EQ(CUtil::GetMemoryValue(L"SENDMOBDB"), L"0");

    // The hook refers to this test's local variables, so it is taken out before the next build and
    // before they go.
    vel::mob::SetBuildTableHook(nullptr);
    // A stop request must end with the run it was meant for. If it stayed set, this new run would
    // end without sending a base.
    ASSERT_TRUE(m_main->StartThread(1010));
    EXPECT_TRUE(PumpUntil([&] { return m_server->MobBases().size() == 1; }, 60000)) << "the stop outlived its run";
    // The run's thread must have ended before the window and the service are taken down.
    m_main->WaitForThreads();
}

// A run of 同步移动报表数据 shows its bar from nothing, though the last run
// left its stage at 100 %.
TEST_F(SyncPageTest, TheMobileReportsBarStartsFromNothing)
{
    CDataDoSyncDlg* page = OpenPage();
    ASSERT_NE(page, nullptr);
    m_main->SyncRuns();
    // The stage is a global that keeps its value between runs; 100 is what a finished run leaves.
    g_nMobStagePercent = 100;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    // The real function is copied before the hook is replaced. The new hook waits and then calls
    // the copy; calling the hook itself would never end.
    const std::function<bool()> build = CDataDoSyncDlg::MobReportRefresh();
    ASSERT_TRUE(build);
    CDataDoSyncDlg::MobReportRefresh() = [build, released] {
        released.wait_for(std::chrono::milliseconds(kEventBoundMs));
        return build();
    };
    // Fulfils the promise when the block is left, also when a failed assertion leaves it early, so
    // the worker does not have to sit out its time limit.
    struct Release {
        std::promise<void>& p;
        ~Release() { p.set_value(); }
    };
    {
        Release go{release};
        ClickTool(page, CDataDoSyncDlg::TOOL_MOBILE);
        // A few of timer 6's ticks while the build has not begun.
        ASSERT_TRUE(PumpPastTicks(50, 4));
        // The timer moves the bar and ends at 100. Had it taken over the old stage, it would have
        // stopped within these few ticks, before the build had begun.
        EXPECT_TRUE(vel::ui::TimerRunning(page->GetSafeHwnd(), 6)) << "the bar stopped at the last run's end";
        ASSERT_NE(page->Loading(), nullptr);
        EXPECT_LT(page->Loading()->ProgressPos(), 100);
    }
    EXPECT_TRUE(PumpUntil([&] { return m_server->MobBases().size() == 1; }, 60000));
    // The timer has to stop once the run is really over.
    EXPECT_TRUE(PumpUntil([&] { return !vel::ui::TimerRunning(page->GetSafeHwnd(), 6); }, 60000));
}

// 检查数据 asks the server on the window's thread under the wait cursor.
TEST_F(SyncPageTest, CheckingShowsTheWaitCursorWhileTheServerIsAsked)
{
    CDataDoSyncDlg* page = OpenPage();
    ASSERT_NE(page, nullptr);
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    std::promise<void> answer;
    StandInAnswer held = MobReply("000");
    held.hold = answer.get_future().share();
    m_server->SetAnswer("/velhubMob/intf_webCheckUpdate", held);
    HCURSOR asking = nullptr;
    // The click keeps the window's thread busy until the answer comes, so a second thread must
    // look at the cursor and release the answer. It does the release even if no request arrived in
    // time, or the click would stay blocked.
    std::thread server([&] {
        if (m_server->AwaitCount("/velhubMob/intf_webCheckUpdate", 1, kEventBoundMs)) asking = ::GetCursor();
        answer.set_value();
    });
    ClickTool(page, CDataDoSyncDlg::TOOL_CHECK);
    // After the join the cursor can be read here without a race.
    server.join();
    EXPECT_EQ(asking, ::LoadCursor(nullptr, IDC_WAIT));
    // The wait cursor must go when the question is answered, not just appear.
    EXPECT_NE(::GetCursor(), ::LoadCursor(nullptr, IDC_WAIT)) << "the wait cursor stayed";
    EXPECT_EQ(LastTip(), "没有数据需要下载。");
}

using synctest::SaleBillPacket;

// Of four received packets two are printed: bills A and B, made with "1". C is made with "0" and D
// is no sale bill. Each of the two gets a print of its own.
TEST_F(SyncPageTest, ReceivedSaleBillsArePrintedOneByOneWhenTheSettingAsks)
{
    CUtil::SetVelClientINIVal(L"BILLSETTING", L"SALEBILLPRINTIM", L"1");
    const std::pair<const char*, std::string> received[] = {
        {"M02_SALEBILL_A_1.json", SaleBillPacket("XS-A", "1", 2)},
        {"M02_SALEBILL_B_2.json", SaleBillPacket("XS-B", "1", 3)},
        {"M02_SALEBILL_C_3.json", SaleBillPacket("XS-C", "0", 1)},
        {"M02_CUST_D_4.json", R"({"DataType":"CUST","Data":{"IsNew":"1"}})"},
    };
    for (const auto& [name, text] : received) WriteFileBytes(Path(std::string("bills/") + name), text);
    CString packed, list;
    ASSERT_TRUE(CXZipHelper::ZipMultiFileByWeb(P("bills.zip"), P("bills"), packed, list));
    // The answer names one file while the archive holds four. As bill B is expected too, the
    // printing must go by what was unpacked and not by the names in the answer.
    m_server->SetAnswer("/velhubMob/intf_webCheckUpdate",
                        MobReply(R"({"contents":[{"fileName":"M02_SALEBILL_A_1.json"}],"zipName":"b.zip","searchTime":"8"})"));
    StandInAnswer zip;
    zip.body = ReadFileBytes(Path("bills.zip"));
    zip.contentType = "application/zip";
    m_server->SetAnswer("/velhubMob/webDownload", zip);
    // What the print dialog got: the report and the bill in the print table.
    std::vector<std::string> printed;
    const auto savedPrint = CVelMainDlg::PrintDialog();
    // Records the call and what the print table holds at that moment. A with 2 lines gives
    // "0|销售单|1|XS-A|XS-A"; a line left over from another bill would show up as an extra code.
    CVelMainDlg::PrintDialog() = [&](CVelMainDlg*, int mode, CString report, int copies) {
        std::string line = std::to_string(mode) + "|" + report.ToUtf8() + "|" + std::to_string(copies);
        CppSQLite3Query q = CPrintDBAdapter::GetInstance()->ExecQuery(L"SELECT BillCode FROM B_SALEBILL ORDER BY IndexNo");
        for (; !q.eof(); q.nextRow()) line += "|" + CString(q.getStringField(0)).ToUtf8();
        printed.push_back(line);
    };
    CDataDoSyncDlg* page = OpenPage();
    ASSERT_NE(page, nullptr);
    ClickAndFinish(page, CDataDoSyncDlg::TOOL_CHECK);
    // The replacement refers to local variables, so the saved dialog goes back before any
    // assertion below can end the test.
    CVelMainDlg::PrintDialog() = savedPrint;
    // The order in which the bills are printed is not part of the test.
    std::sort(printed.begin(), printed.end());
    EXPECT_EQ(printed, (std::vector<std::string>{"0|销售单|1|XS-A|XS-A", "0|销售单|1|XS-B|XS-B|XS-B"}));
    EXPECT_TRUE(fs::is_empty(Path("Install/Print")));
    // The packets themselves wait for their application.
    for (const auto& [name, text] : received) EXPECT_TRUE(fs::exists(Path(std::string("CSDataDown/") + name))) << name;
}

// Closing the program with packets waiting asks a question, and "yes" means two things: with the
// page closed it opens the page, with the page open it starts the sync there.
TEST_F(SyncPageTest, ClosingWithWaitingPacketsOpensThePageOrSynchronisesOnIt)
{
    // The window is opened without OpenPage, because the page has to be closed at the first click.
    m_main = OpenMainWindow();
    m_main->SetCloudAccount(L"boss", L"pw");
    WritePacket("CSDataUp", "M01_CUST_K1_1.json");
    Answer(1);
    ClickClose();
    // The first "yes" must not end the program; the window stays for the user to look at the
    // waiting packets.
    EXPECT_TRUE(m_main->IsWindow());
    auto* page = dynamic_cast<CDataDoSyncDlg*>(m_main->TabCtrl().GetTabPage(L"SYNC"));
    ASSERT_NE(page, nullptr);
    // Opening the page sends nothing by itself; the upload belongs to the second click.
    EXPECT_EQ(m_server->Count("/velhubMob/pcUpload"), 0);
    ASSERT_TRUE(PumpUntil([&] { return page->List().GetItemCount() == 1; }, 10000));
    // Asked again with the page open: it synchronises.
    Answer(1);
    // Read after the page has opened and before the second click, so that the wait ends with this
    // click's report.
    const int before = page->Finished();
    ClickClose();
    ASSERT_TRUE(PumpUntil([&] { return page->Finished() > before; }, 60000));
    EXPECT_EQ(m_server->Count("/velhubMob/pcUpload"), 1);
    EXPECT_TRUE(Files("CSDataUp").empty());
}

} // namespace
} // namespace vel::testing
