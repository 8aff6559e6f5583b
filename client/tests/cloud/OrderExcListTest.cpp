// The cloud order page against the stand-in order service: its download run
// (what is fetched, what is counted without a download, what is refused),
// the query that applies the files, the list and its row actions, and the
// page closed while a download runs. The orders come in as another shop of
// the account sends them: through the service's upload.
#include "CloudTestSupport.h"

#include "CodePage.h"
#include "MD5Checksum.h"
#include "MobServiceStandIn.h"
#include "PluginTestHost.h"
#include "VelDataCommon.h"
#include "cloud/CloudOrderConfrimDlg.h"
#include "cloud/CloudOrderExchange.h"
#include "cloud/OrderExcListDlg.h"

#include <json/json.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace vel::testing {
namespace {

using ExcPage = COrderExcListDlg;
// Sender and receiver are shops of this one account, so the orders differ in their shop names and
// not in their account.
const char kAccount[] = "13800000001";
// The tests count requests and plant answers by these paths: the check returns the listing, the
// download one order file, and the status path takes the report of an order's new status.
const char kCheck[] = "/velhubMob/intf_feidCheckUpdate";
const char kDownload[] = "/velhubMob/feidDownload";
const char kStatus[] = "/velhubMob/intf_updateFeid";

// A received order file as the sending shop writes it.
std::string ExcOrderJson(const std::string& key, const std::string& code, const std::string& from,
                         const std::string& to)
{
    Json::Value order(Json::objectValue);
    order["OrderKey"] = key;
    order["FileKey"] = "F" + key;
    order["BillCode"] = code;
    order["BillDate"] = "2026-12-16";
    order["CloudID"] = kAccount;
    order["ShopName"] = from;
    order["ToCloudID"] = kAccount;
    order["ToShopName"] = to;
    order["CompanyName"] = "张三商行";
    order["CompanyCode"] = "";
    // The head says 150.5 while the single line makes 6 * 25 = 150, so the list test can tell that
    // the amount shown is the head's and not a sum of the lines.
    order["BillAmount"] = "150.5";
    order["OrderCount"] = "6";
    order["Remark"] = "请尽快发货";
    Json::Value line(Json::objectValue);
    line["ProdID"] = "S1";
    line["ProdItemID"] = "";
    line["ProdName"] = "衬衫";
    line["ProdCode"] = "X100";
    line["UnitName"] = "件";
    line["ProdCount"] = "6";
    line["ProdPrice"] = "25";
    order["BillItem"].append(line);
    return Json::FastWriter().write(order);
}

class OrderExcListTest : public CloudTest {
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        UseMobServer(m_server);
        m_server.SetTransferAccount(kAccount, "pw1", {"甲店", "乙店"});
        CDBStartupHooks hooks;
        CDBAdapter::GetInstance()->StartUpDatabase(hooks);
        m_host.CreateHost();
        // The recorder is given the host's window handle, so the host window has to be created
        // first.
        m_rec = std::make_unique<CRecordingPluginMain>(m_host.m_hWnd);
        m_rec->m_strCloudUser = kAccount;
        m_rec->m_strCloudPsw = L"pw1";
        m_rec->m_strMobShopName = L"乙店";
    }
    void TearDown() override
    {
        // The page holds a raw pointer to the recorder, so its window and the page itself go
        // before the recorder. The checks cover tests that made no page or have already closed its
        // window.
        if (m_page && m_page->IsWindow()) m_page->DestroyWindow();
        m_page.reset();
        m_rec.reset();
        CloudTest::TearDown();
    }

    // Another shop of the account sends an order to a shop.
    void PutOrder(const std::string& key, const std::string& code, const std::string& from, const std::string& to)
    {
        // The sender's copy lies in "out" and not in CloudRec, where it would pass for a file this
        // shop has already received.
        std::filesystem::create_directories(Path("out"));
        const std::string path = Path("out/" + key + ".json");
        WriteFileBytes(path, ExcOrderJson(key, code, from, to));
        CString reply;
        // A failed assertion leaves just this helper; the calling test goes on and fails at its
        // own checks as well.
        ASSERT_TRUE(vel::cloud::UploadOrderFile({CString(kAccount), L"pw1", CString(from.c_str())}, CString(kAccount),
                                                CString(to.c_str()), CString(key.c_str()), CString(path.c_str()),
                                                CString(code.c_str()), reply))
            << reply.ToUtf8();
    }
    // The page, made as the host makes it, after its first run.
    ExcPage& OpenPage()
    {
        m_page = std::make_unique<ExcPage>(m_rec.get());
        // EXPECT is used because the method returns a reference, and the ASSERT macros need a
        // function returning void.
        EXPECT_TRUE(m_page->Create(&m_host));
        m_page->MoveWindow(0, 0, 1100, 560);
        m_page->ShowWindow(SW_SHOW);
        EXPECT_TRUE(WaitRuns(1));
        return *m_page;
    }
    bool WaitRuns(int n)
    {
        // FinishedRuns counts over the page's whole life, so n is a total and not a number of
        // further runs. The page must also be idle, or a press right after the wait could meet a
        // run in progress.
        return PumpUntil([&] { return m_page->FinishedRuns() >= n && !m_page->IsBusy(); });
    }
    // The query button, and the run it starts when nothing waits.
    void Query(bool startsRun)
    {
        // Read before the press, so that the wait below is for a run finished after it and not for
        // an earlier one.
        const int runs = m_page->FinishedRuns();
        Press(m_page.get(), ExcPage::IDC_QUERY);
        // When files wait, the press applies them before it returns, and the tests check the
        // result right after it.
        if (startsRun) ASSERT_TRUE(WaitRuns(runs + 1));
    }
    static std::string RecFile(const std::string& name) { return "CloudRec/" + name; }
    // Looks in CloudRec itself, so a file set aside in CloudRec/Error counts as gone.
    bool InRec(const std::string& name) { return std::filesystem::exists(Path(RecFile(name))); }
    // 0 is the answer for an order that is not stored in this shop's database.
    static int Status(const wchar_t* key) { return CVelDataCommon::GetCloudOrderStatus(key); }
    static CString Since() { return CUtil::GetVelClientINIVal(L"SYSCONFIG", L"LASTRCLOUDORDERDATETIME", L""); }
    std::string ServerStatus(const std::string& key)
    {
        for (const auto& f : m_server.OrderFiles(kAccount))
            if (f.fileKey == key) return f.fileStatus;
        // An empty status means that the service lists no order with this key, which no expected
        // status equals.
        return "";
    }
    int Downloads(const std::string& name)
    {
        int n = 0;
        // Each match adds 1 through the bool. The name is compared as well as the path, so one
        // file's downloads can be told from another's.
        for (const auto& r : m_server.Requests()) n += r.path == kDownload && r.Field("downloadFileName") == name;
        return n;
    }
    std::wstring Cell(int row, int col) { return m_page->List().GetCellText(row, col).GetString(); }
    void ClickCell(int row, int col, bool twice = false)
    {
        CRect cell;
        ASSERT_TRUE(m_page->List().GetSubItemRect(row, col, LVIR_BOUNDS, cell));
        const CPoint mid = cell.CenterPoint();
        // The pointer first leaves and then enters the cell, so the click does not depend on where
        // an earlier one left it.
        MouseAway();
        MouseMove(m_page->List().m_hWnd, mid);
        Pump();
        if (twice) DoubleClick(m_page->List().m_hWnd, mid);
        else Click(m_page->List().m_hWnd, mid);
        Pump();
    }

    // Members are destroyed in reverse order, so even without TearDown the page would go before
    // the recorder and the recorder before the host.
    CRecordingHostWnd m_host;
    std::unique_ptr<CRecordingPluginMain> m_rec;
    std::unique_ptr<ExcPage> m_page;
};

TEST_F(OrderExcListTest, ANewOrderIsDownloadedThenStoredAndReportedByTheQuery)
{
    PutOrder("K1", "XD1001", "甲店", "乙店");
    ExcPage& page = OpenPage();
    // Downloaded and checked, not yet applied.
    EXPECT_TRUE(InRec("K1.json"));
    // The first run leaves the file waiting: pending is 1, while the database and the list still
    // know nothing of the order.
    EXPECT_EQ(page.PendingCount(), 1);
    EXPECT_EQ(Status(L"K1"), 0);
    EXPECT_EQ(page.List().GetItemCount(), 0);
    const StandInRequest check = m_server.Last(kCheck);
    EXPECT_EQ(check.Field("shopName"), "乙店");
    // No search time has been saved yet, so the first check sends an empty one.
    EXPECT_EQ(check.Field("searchTime"), "");
    EXPECT_EQ(check.Field("userType"), "local");

    // One file waits, so this press applies it and starts no run to wait for.
    Query(false);
    EXPECT_EQ(Status(L"K1"), 2);
    // Type 9 is what the list below shows as an incoming sale order. The shop names are part of
    // the condition so that a swap of sender and receiver would be noticed.
    EXPECT_EQ(CDBAdapter::GetInstance()->ExecForScalarInt(
                  L"SELECT COUNT(*) FROM T_CloudOrderMain WHERE OrderKey='K1' AND OrderType=9 AND OrderCode='XD1001' "
                  L"AND ShopName='甲店' AND ToShopName='乙店'"),
              1);
    EXPECT_EQ(CDBAdapter::GetInstance()->ExecForScalarInt(L"SELECT COUNT(*) FROM T_CloudOrderItem WHERE OrderKey='K1'"), 1);
    // Once the order is stored its file is deleted, status 2 is reported to the service and the
    // search time is saved; the checks down to the pending count follow these effects.
    EXPECT_FALSE(InRec("K1.json"));
    EXPECT_EQ(ServerStatus("K1"), "2");
    EXPECT_EQ(m_server.Last(kStatus).Field("fileKey"), "K1");
    EXPECT_FALSE(Since().IsEmpty());
    EXPECT_EQ(page.PendingCount(), 0);
    ASSERT_EQ(page.List().GetItemCount(), 1);
    EXPECT_EQ(Cell(0, ExcPage::COL_NO), L"1");
    EXPECT_EQ(Cell(0, ExcPage::COL_KIND), L"转入销售订单");
    EXPECT_EQ(Cell(0, ExcPage::COL_CODE), L"XD1001");
    EXPECT_EQ(Cell(0, ExcPage::COL_FROM_SHOP), L"甲店");
    EXPECT_EQ(Cell(0, ExcPage::COL_AMOUNT), L"150.5");
    EXPECT_EQ(Cell(0, ExcPage::COL_STATUS_TEXT), L"等待确认");
    EXPECT_EQ(Cell(0, ExcPage::COL_ACTION), L"确认");
    EXPECT_EQ(Cell(0, ExcPage::COL_KEY), L"K1");
    EXPECT_EQ(Cell(0, ExcPage::COL_TYPE_TEXT), L"9");

    // Nothing waits now: the next query only reloads and asks again, with the
    // server's time of the listing; its own report comes back as known.
    const int checks = m_server.Count(kCheck);
    Query(true);
    EXPECT_EQ(m_server.Count(kCheck), checks + 1);
    // The second check sends the time saved by the query, in contrast to the empty one of the
    // first check.
    EXPECT_EQ(CString(m_server.Last(kCheck).Field("searchTime").c_str()), Since());
}

TEST_F(OrderExcListTest, OnlyWhatIsNewForThisShopIsFetchedAndApplied)
{
    // The own shop's own order nobody received yet; an order whose file
    // already lies here; an order known here at the status it is listed with.
    PutOrder("K2", "XD2", "乙店", "甲店");
    PutOrder("K3", "XD3", "甲店", "乙店");
    PutOrder("K4", "XD4", "甲店", "乙店");
    std::filesystem::create_directories(Path("CloudRec"));
    // The builder gives the same text for the same arguments, so this file equals the uploaded one
    // and needs no download.
    WriteFileBytes(Path(RecFile("K3.json")), ExcOrderJson("K3", "XD3", "甲店", "乙店"));
    Json::Value k4;
    Json::Reader().parse(ExcOrderJson("K4", "XD4", "甲店", "乙店"), k4);
    // K4 is stored at status 2 and then reported at 2, so the listing and the database agree about
    // it before the page opens.
    ASSERT_TRUE(CVelDataCommon::SaveCloudOrder(2, k4));
    ASSERT_TRUE(CVelDataCommon::SendCloudOrderStatus(L"K4", 2));
    // Taken after K4's own report, so the difference later counts just what the query sends.
    const int reports = m_server.Count(kStatus);

    ExcPage& page = OpenPage();
    // K2 goes from this shop to the other one, so the run must neither fetch it nor leave a file
    // for it.
    EXPECT_EQ(Downloads("K2.json"), 0);
    EXPECT_EQ(Downloads("K3.json"), 0);
    // K4 is stored but has no file in CloudRec, so it is still fetched once; the query finds it
    // known and removes the file.
    EXPECT_EQ(Downloads("K4.json"), 1);
    EXPECT_FALSE(InRec("K2.json"));
    // K3, whose file was already there, and K4, just downloaded, are the two that wait.
    EXPECT_EQ(page.PendingCount(), 2);

    Query(false);
    EXPECT_EQ(Status(L"K2"), 0);
    EXPECT_EQ(Status(L"K3"), 2);
    EXPECT_EQ(Status(L"K4"), 2);
    // Only the new one was reported; the known one was only deleted.
    EXPECT_EQ(m_server.Count(kStatus), reports + 1);
    EXPECT_EQ(m_server.Last(kStatus).Field("fileKey"), "K3");
    EXPECT_FALSE(InRec("K3.json"));
    EXPECT_FALSE(InRec("K4.json"));
    EXPECT_FALSE(Since().IsEmpty());
}

TEST_F(OrderExcListTest, TheListShowsTheRangeAndTheOpenOnlyBoxAsTheQueryDoes)
{
    // The columns are the stored key, type and status, then the texts expected for them. Type 7 or
    // 8 is an outgoing order and 9 an incoming one. Of these rows only A5, incoming at status 2,
    // offers the confirmation; A3 has the same type but is at 3 and offers the detail. A6 has a
    // status without a text of its own, so the number itself is shown.
    struct Row {
        const wchar_t* key;
        int type, status;
        const wchar_t *statusText, *action, *kind;
    } rows[] = {
        {L"A1", 7, 1, L"等待接收", L"详情", L"转出销售订单"}, {L"A2", 8, 2, L"等待确认", L"详情", L"转出采购订单"},
        {L"A3", 9, 3, L"已经确认", L"详情", L"转入销售订单"}, {L"A4", 7, 4, L"被拒绝", L"详情", L"转出销售订单"},
        {L"A5", 9, 2, L"等待确认", L"确认", L"转入销售订单"}, {L"A6", 7, 6, L"6", L"详情", L"转出销售订单"},
    };
    // The helper for sent orders also writes the type 9 rows here, because the list needs the
    // stored values and not a real transfer.
    for (const Row& r : rows)
        ASSERT_TRUE(CVelDataCommon::SaveSentCloudOrder(r.key, L"13800000001", L"乙店", L"13800000001", L"甲店", L"",
                                                       CString(L"XD-") + r.key, L"备注", r.type, 10, 2, r.status));
    // Made before the range: never listed.
    ExecSql(L"INSERT INTO T_CloudOrderMain(OrderKey,OrderCode,OrderType,OrderStatus,CreateDate) VALUES "
            L"('OLD','XD-OLD',7,1,'2001-01-01 10:00:00')");
    OpenPage();
    // The keys are sorted, so the comparison does not depend on the order of the rows in the list.
    auto listed = [&] {
        std::vector<std::wstring> keys;
        for (int i = 0; i < m_page->List().GetItemCount(); ++i) keys.push_back(Cell(i, ExcPage::COL_KEY));
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    // Nothing was uploaded, so no file waits and the press starts a run.
    Query(true);
    // With the box ticked, statuses 1 and 2 count as open: A1 has 1, A2 and A5 have 2. A3, A4 and
    // A6 at 3, 4 and 6 are left out.
    EXPECT_EQ(listed(), (std::vector<std::wstring>{L"A1", L"A2", L"A5"}));
    // The user unticks the box: its click alone lists every order of the range.
    const int runs = m_page->FinishedRuns();
    Press(m_page.get(), ExcPage::IDC_OPEN_ONLY);
    ASSERT_TRUE(WaitRuns(runs + 1));
    EXPECT_EQ(listed(), (std::vector<std::wstring>{L"A1", L"A2", L"A3", L"A4", L"A5", L"A6"}));
    // Rows are matched to the table by key because their order is not fixed; the number column, by
    // contrast, must follow the position, starting at 1.
    for (int i = 0; i < m_page->List().GetItemCount(); ++i) {
        const Row* r = nullptr;
        for (const Row& x : rows)
            if (Cell(i, ExcPage::COL_KEY) == x.key) r = &x;
        // Has to be fatal, since r is dereferenced in the lines below.
        ASSERT_NE(r, nullptr);
        SCOPED_TRACE(CString(r->key).ToUtf8());
        EXPECT_EQ(Cell(i, ExcPage::COL_STATUS_TEXT), r->statusText);
        EXPECT_EQ(Cell(i, ExcPage::COL_ACTION), r->action);
        EXPECT_EQ(Cell(i, ExcPage::COL_KIND), r->kind);
        EXPECT_EQ(Cell(i, ExcPage::COL_DELETE), L"删除");
        EXPECT_EQ(Cell(i, ExcPage::COL_NO), std::to_wstring(i + 1));
    }
}

TEST_F(OrderExcListTest, RowsOpenTheirOrderByButtonLinkOrDoubleClickAndOtherCellsDoNothing)
{
    // The doubled quote is SQL escaping: the codes are XD'S and XD'S2. The cloud order S carries
    // XD'S2, so opening it has to cope with the quote and find 42, not 41 with the shorter code.
    ExecSql(L"INSERT INTO T_SaleOrderMain(OrderID,BillCode,BillAmount) VALUES (41,'XD''S',1),(42,'XD''S2',1)");
    ExecSql(L"INSERT INTO T_PurOrderMain(PurID,BillCode,BillAmount) VALUES (77,'CG-P',1)");
    ASSERT_TRUE(CVelDataCommon::SaveSentCloudOrder(L"S", L"13800000001", L"乙店", L"13800000001", L"甲店", L"", L"XD'S2",
                                                   L"", 7, 1, 1, 1));
    ASSERT_TRUE(CVelDataCommon::SaveSentCloudOrder(L"P", L"13800000001", L"乙店", L"13800000001", L"甲店", L"", L"CG-P",
                                                   L"", 8, 1, 1, 2));
    PutOrder("R", "XD9", "甲店", "乙店");
    OpenPage();
    Query(false);
    ASSERT_EQ(m_page->List().GetItemCount(), 3);
    // The row is looked up again for each click because a reload can move or remove it; -1 means
    // that the key is not listed.
    auto rowOf = [&](const wchar_t* key) {
        for (int i = 0; i < m_page->List().GetItemCount(); ++i)
            if (Cell(i, ExcPage::COL_KEY) == key) return i;
        return -1;
    };
    // A null func marks a cell whose click must send no command. For the others, func and id are
    // the editor's function code and the database id of the order, found through its bill code.
    struct Case {
        const char* what;
        const wchar_t* key;
        int col;
        bool twice;
        const wchar_t *func, *id;
    } cases[] = {
        {"sale order link", L"S", ExcPage::COL_ACTION, false, L"FKHDD01", L"42"},
        {"sale order button", L"S", ExcPage::COL_KIND, false, L"FKHDD01", L"42"},
        {"purchase order link", L"P", ExcPage::COL_ACTION, false, L"FCGDD01", L"77"},
        {"purchase order double click", L"P", ExcPage::COL_REMARK, true, L"FCGDD01", L"77"},
        {"status cell", L"S", ExcPage::COL_STATUS_TEXT, false, nullptr, nullptr},
        {"shop cell", L"P", ExcPage::COL_FROM_ACCOUNT, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so a command left by the case before cannot satisfy this one.
        m_rec->m_commands.clear();
        ClickCell(rowOf(c.key), c.col, c.twice);
        if (!c.func) {
            EXPECT_TRUE(m_rec->m_commands.empty());
            continue;
        }
        // Fatal, because the lines below read element 0.
        ASSERT_EQ(m_rec->m_commands.size(), 1u);
        // A row asks the host to open an editor through command 101, with the function code in
        // text1 and the order's id in text4.
        EXPECT_EQ(m_rec->m_commands[0].nCmd, 101);
        EXPECT_EQ(m_rec->m_commands[0].text1, c.func);
        EXPECT_EQ(m_rec->m_commands[0].text2, L"");
        EXPECT_EQ(m_rec->m_commands[0].text4, c.id);
    }
    // The received order opens in the confirmation window at its key and
    // status; refusing it there reloads the row.
    Answer(1);
    // The handler has to be in place before the click on R below, because the dialog it works on
    // is shown during that click.
    m_answers->Dialog([&](CDialog* shown) {
        auto* dlg = dynamic_cast<CCloudOrderConfrimDlg*>(shown);
        ASSERT_NE(dlg, nullptr);
        // The dialog loads its order on a timer, so the label is read and the refusal sent after
        // that timer has fired.
        ASSERT_TRUE(PumpUntilTimersFired(dlg->m_hWnd, {CCloudOrderConfrimDlg::TIMER_LOAD}));
        EXPECT_EQ(dlg->LabelText(CCloudOrderConfrimDlg::IDC_CODE), L"发起单号：XD9");
        dlg->SendMessage(CVelToolBar::MSG_COMMAND, CCloudOrderConfrimDlg::TOOL_REFUSE, 0);
    });
    ClickCell(rowOf(L"R"), ExcPage::COL_ACTION);
    // The refusal must arrive on both sides: status 4 in the database and at the service.
    EXPECT_EQ(Status(L"R"), 4);
    EXPECT_EQ(ServerStatus("R"), "4");
    // The box lists open orders only: the refused one has gone.
    EXPECT_EQ(rowOf(L"R"), -1);
}

TEST_F(OrderExcListTest, TheSearchTimeWaitsForAFileWhoseDownloadFailed)
{
    PutOrder("K5", "XD5", "甲店", "乙店");
    PutOrder("K6", "XD6", "甲店", "乙店");
    // The first download arrives damaged.
    m_server.SetAnswerOnce(kDownload, MobReply("{\"broken\":"));
    // The planted answer serves one request. K5 is fetched first and gets it, while K6 receives
    // its real file.
    ExcPage& page = OpenPage();
    EXPECT_FALSE(InRec("K5.json"));
    EXPECT_TRUE(InRec("K6.json"));
    // The damaged bytes fail the checksum of the listing, so no K5.json is left for the query to
    // apply.
    EXPECT_NE(Log().find(L">>>CLOUDORDER DATA FILE MD5 ERROR K5.json"), std::wstring::npos);
    EXPECT_EQ(page.PendingCount(), 1);

    // Prepares the reply to the message box that the query is about to show; without files to wait
    // for, the query is over when the press returns.
    Answer(1);
    Query(false);
    EXPECT_EQ(m_boxTexts, std::vector<CString>{L"解析云订单数据有错误发生！请重试，或者请联系Brenmora客服人员！"});
    EXPECT_EQ(Status(L"K6"), 2);
    EXPECT_EQ(Status(L"K5"), 0);
    // The listing is asked for again from where it was: K5 comes back.
    EXPECT_EQ(Since(), L"");
    Query(true);
    EXPECT_TRUE(InRec("K5.json"));
    // Now K5 waits as a good file; once it is applied, no failure holds the time back and a
    // 12-character value is saved.
    Query(false);
    EXPECT_EQ(Status(L"K5"), 2);
    EXPECT_EQ(Since().GetLength(), 12);
}

// A query whose listing never came says so: the list alone cannot tell an
// account without orders from a server that was not reached.
TEST_F(OrderExcListTest, AQueryThatReachedNoListingSaysSo)
{
    ExcPage& page = OpenPage();
    // The cases run in order on one page. The last one changes the saved port and nothing sets it
    // back, so a case that needs the server has to come before it.
    const struct {
        const char* name;
        std::function<void()> arrange;
        bool told;
    } cases[] = {
        {"listed", [] {}, false},
        {"refused by the server", [&] { m_server.SetAnswerOnce(kCheck, MobReply("Error")); }, true},
        {"server not reached",
         [] {
             // The new port takes effect through LoadSettings; writing the value alone would leave
             // the addresses already loaded.
             CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerPort", L"1");
             CVelServerUrlEx::LoadSettings();
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Discards the tips from opening the page or from the case before, so the list taken after
        // the query belongs to this case.
        TakeTips();
        Query(true);
        const std::vector<CString> tips = TakeTips();
        EXPECT_EQ(c.told ? std::vector<CString>{L"云订单查询失败，请确认网络畅通，或联系Brenmora客服"}
                         : std::vector<CString>{},
                  tips);
    }
    EXPECT_EQ(0, page.List().GetItemCount());
}

TEST_F(OrderExcListTest, ListedNamesMustBePlainAndAFileThatDoesNotParseIsSetAside)
{
    // The files are laid down before the page opens, so that the listing can name them with their
    // real checksums.
    std::filesystem::create_directories(Path("CloudRec"));
    // The bad text gets its own correct checksum in the listing, so it passes that check and fails
    // at parsing, which is the step under test.
    const std::string bad = "not an order", good = ExcOrderJson("K8", "XD8", "甲店", "乙店");
    WriteFileBytes(Path(RecFile("K7.json")), bad);
    WriteFileBytes(Path(RecFile("K8.json")), good);
    auto md5 = [&](const std::string& name) {
        return CMD5Checksum::GetMD5(CString(Path(RecFile(name)).c_str())).ToUtf8();
    };
    // The entry is joined as plain text without escaping, so key, name and checksum must not
    // contain quotes or backslashes.
    auto entry = [](const std::string& key, const std::string& name, const std::string& sum) {
        return std::string("{\"userName\":\"13800000001\",\"fromShopName\":\"甲店\",\"toUserName\":\"13800000001\","
                           "\"toShopName\":\"乙店\",\"fileStatus\":\"1\",\"fileKey\":\"") +
               key + "\",\"md5key\":\"" + sum + "\",\"fileName\":\"" + name + "\"}";
    };
    // The listing is planted by hand because it needs names with a path in them. K9 points above
    // CloudRec and K10 into a folder below it; both must be refused by their names.
    m_server.SetAnswerOnce(kCheck, MobReply("{\"searchTime\":\"000000000099\",\"contents\":[" +
                                            entry("K9", "../escaped.json", "0") + "," +
                                            entry("K10", "sub/escaped.json", "0") + "," +
                                            entry("K7", "K7.json", md5("K7.json")) + "," +
                                            entry("K8", "K8.json", md5("K8.json")) + "]}"));
    ExcPage& page = OpenPage();
    // Zero for two reasons: K9 and K10 are refused before a request is made, and K7 and K8 already
    // lie here with the listed checksums.
    EXPECT_EQ(m_server.Count(kDownload), 0);
    EXPECT_FALSE(std::filesystem::exists(Path("escaped.json")));
    EXPECT_FALSE(std::filesystem::exists(Path("CloudRec/sub")));
    EXPECT_NE(Log().find(L"BAD FILE NAME ../escaped.json"), std::wstring::npos);
    // K7 counts as waiting too, since its content is not parsed before the query.
    EXPECT_EQ(page.PendingCount(), 2);

    // The unreadable file is set aside with its reason and the message, and
    // the order after it still goes in: the search time moves past both, so
    // the next check does not fetch the same bad bytes again.
    Answer(1);
    Query(false);
    EXPECT_NE(Log().find(L"GetCloudDataFromFile ERROR FileName="), std::wstring::npos);
    EXPECT_NE(Log().find(L"GetCloudDataFromFile SET ASIDE K7.json"), std::wstring::npos);
    EXPECT_EQ(Status(L"K8"), 2);
    EXPECT_EQ(Status(L"K7"), 0);
    EXPECT_FALSE(InRec("K7.json"));
    EXPECT_FALSE(InRec("K8.json"));
    // The file is moved with its bytes unchanged, so what arrived can still be examined.
    EXPECT_EQ(ReadFileBytes(Path("CloudRec/Error/K7.json")), bad);
    EXPECT_EQ(page.PendingCount(), 0);
    // This is the searchTime of the planted listing. A file that does not parse lets the time
    // advance, while a failed download holds it where it was.
    EXPECT_EQ(Since(), L"000000000099");
    // One bad file among two gives one message for the whole query.
    ASSERT_EQ(m_boxTexts.size(), 1u);
    EXPECT_EQ(m_boxTexts.front(), CString(L"解析云订单数据有错误发生！请重试，或者请联系Brenmora客服人员！"));
}

// A check the server refused is logged by its address without the query,
// whose "param" carries the account and its password.
TEST_F(OrderExcListTest, ARefusedCheckIsLoggedWithoutItsQuery)
{
    // Each round opens a new page whose first run meets the planted reply, and closes it before
    // the next reply is planted.
    for (const char* reply : {"001", "002", "short"}) {
        SCOPED_TRACE(reply);
        m_server.SetAnswerOnce(kCheck, StandInAnswer{.body = reply});
        OpenPage();
        m_page->DestroyWindow();
        const std::string log = CString(Log().c_str()).ToUtf8();
        const std::string address = m_server.Url(kCheck);
        int lines = 0;
        // The search goes on one character after each hit, so every mention of the address is
        // examined, including those of earlier rounds that are still in the log.
        for (size_t at = log.find(address); at != std::string::npos; at = log.find(address, at + 1)) {
            ++lines;
            // Reading one past the address is valid even at the end of the log: indexing a
            // std::string at its size gives the null character, which is not '?'.
            EXPECT_NE(log[at + address.size()], '?') << log;
        }
        // Without this the loop could pass by finding no mention at all.
        EXPECT_GE(lines, 1) << log;
        EXPECT_EQ(log.find("param="), std::string::npos) << log;
    }
}

TEST_F(OrderExcListTest, ClosingThePageDuringADownloadStopsAndWaitsForTheWorker)
{
    // Two orders are sent so that a run that ignored the closing would show itself by asking for
    // the second file.
    PutOrder("K11", "XD11", "甲店", "乙店");
    PutOrder("K12", "XD12", "甲店", "乙店");
    std::promise<void> release;
    // The answer is held back until the promise is set, which keeps the worker inside its first
    // download while the page is closed.
    m_server.SetAnswerOnce(kDownload, StandInAnswer{.body = "x", .hold = release.get_future().share()});
    // OpenPage cannot be used here: it waits for a finished run, and the held answer keeps the run
    // from finishing.
    m_page = std::make_unique<ExcPage>(m_rec.get());
    ASSERT_TRUE(m_page->Create(&m_host));
    // The page is closed only after the request has reached the server, so the closing really
    // falls within a download.
    ASSERT_TRUE(PumpUntil([&] { return m_server.Count(kDownload) == 1; }));
    EXPECT_TRUE(m_page->IsBusy());
    EXPECT_EQ(m_page->RunningThreads(), 1u);
    m_page->DestroyWindow();
    // Set after DestroyWindow has returned, so the closing itself had to manage without the
    // server's answer.
    release.set_value();
    EXPECT_EQ(m_page->RunningThreads(), 0u);
    // The run stopped: the second file was never asked for, nothing is half-written.
    EXPECT_EQ(m_server.Count(kDownload), 1);
    EXPECT_FALSE(InRec("K11.json"));
    EXPECT_FALSE(InRec("K12.json"));
    // Handles messages the worker may have posted before it ended; they must not store anything
    // after the closing.
    Pump();
    EXPECT_EQ(Status(L"K11"), 0);
}

TEST_F(OrderExcListTest, TheMainWindowOpensThePageByItsFunction)
{
    // This test works on the main window's own page and leaves m_page empty, so helpers such as
    // Query, WaitRuns and Cell cannot be used.
    CVelMainDlg* main = Main();
    // The account and shop are set before the page is opened, because its first run already sends
    // them with the check.
    main->m_strCloudUser = kAccount;
    main->m_strCloudPsw = L"pw1";
    main->m_strMobShopName = L"乙店";
    PutOrder("K13", "XD13", "甲店", "乙店");
    TakeTips();
    // A named string keeps the text alive during the call below, which passes its pointer as a
    // plain integer.
    const CString code = L"FFEIDLB";
    main->OnPluginCommand(100, reinterpret_cast<INT_PTR>(code.GetString()), 0, 0, 0);
    auto* page = dynamic_cast<ExcPage*>(main->TabCtrl().GetTabPage(L"FFEIDLB"));
    ASSERT_NE(page, nullptr);
    // The text says that a function is still being developed, so its absence shows that the code
    // led to a real page.
    for (const CString& tip : TakeTips()) EXPECT_EQ(tip.Find(L"功能正在开发中"), -1) << tip.ToUtf8();
    ASSERT_TRUE(PumpUntil([&] { return page->FinishedRuns() >= 1; }));
    EXPECT_EQ(page->PendingCount(), 1);
    EXPECT_EQ(m_server.Last(kCheck).Field("shopName"), "乙店");
    // A file waits, so the press applies it and the row is there as soon as it returns.
    Press(page, ExcPage::IDC_QUERY);
    EXPECT_EQ(page->List().GetItemCount(), 1);
    // The page fills the main window's content area.
    CRect pageRect, mainRect;
    page->GetWindowRect(&pageRect);
    main->GetWindowRect(&mainRect);
    EXPECT_GT(pageRect.Width(), mainRect.Width() / 2);
    MouseAway();
    // The picture is taken after the window has settled, with the pointer moved away so that no
    // hover effect gets into it.
    ASSERT_TRUE(PumpUntilSettled(main->m_hWnd));
    EXPECT_TRUE(GrabToPng(main->m_hWnd, OutputFolder() + "/order-exchange-main.png"));
}

TEST_F(OrderExcListTest, OrderListPicture)
{
    // The two received orders come through the service and the two sent ones straight from the
    // database, so the picture shows both directions. All four are at status 1 or 2 and pass the
    // ticked box.
    PutOrder("KP1", "XD20261216001", "甲店", "乙店");
    PutOrder("KP2", "XD20261216002", "丙店", "乙店");
    ASSERT_TRUE(CVelDataCommon::SaveSentCloudOrder(L"KP3", L"13800000001", L"乙店", L"13800000001", L"甲店", L"",
                                                   L"CG20261216001", L"补货", 8, 1280, 40, 1));
    ASSERT_TRUE(CVelDataCommon::SaveSentCloudOrder(L"KP4", L"13800000001", L"乙店", L"13800000001", L"丙店", L"",
                                                   L"XD20261215003", L"样品", 7, 99.5, 3, 2));
    OpenPage();
    Query(false);
    ASSERT_EQ(m_page->List().GetItemCount(), 4);
    MouseAway();
    ASSERT_TRUE(PumpUntilSettled(m_page->m_hWnd));
    // The totals row lies under the list, in a window of its own.
    ASSERT_TRUE(m_page->List().IsSumShown());
    EXPECT_EQ(m_page->List().GetSumText(ExcPage::COL_NO), L"合计");
    // The sum of the piece counts: 6 + 6 for the received orders, 40 for KP3 and 3 for KP4.
    EXPECT_EQ(m_page->List().GetSumText(ExcPage::COL_COUNT), L"55.00");
    // The totals window is named separately so that the picture includes it along with the page.
    EXPECT_TRUE(GrabStackToPng(m_page->m_hWnd, {m_page->List().GetSumWnd()->m_hWnd},
                               OutputFolder() + "/order-exchange-list.png"));
}

} // namespace
} // namespace vel::testing

namespace vel::testing {
namespace {

// The main window over the build's own plug-ins: a sent sale order's "详情"
// opens the customer module's editor on that order.
class OrderExcListWholeWayTest : public OrderExcListTest {
protected:
    void SetUp() override
    {
        OrderExcListTest::SetUp();
        namespace fs = std::filesystem;
        const char* bin = std::getenv("VEL_BIN_DIR");
        // Fatal, because building a std::string from a null pointer in the loop below would be
        // undefined.
        ASSERT_NE(nullptr, bin) << "VEL_BIN_DIR names the program folder of the build";
        // Links the built plug-ins into the test's own Plugin folder instead of copying them; an
        // entry that already exists there is kept.
        for (const auto& e : fs::directory_iterator(std::string(bin) + "/Plugin"))
            if (!fs::exists(Path("Plugin") + "/" + e.path().filename().string()))
                fs::create_directory_symlink(e.path(), Path("Plugin") + "/" + e.path().filename().string());
    }
    // The shown window of the main window's content whose class is the named one.
    static HWND ExcShownPage(CVelMainDlg* main, const char* cls)
    {
        // A lambda that captures cannot be passed as the callback, so the wanted name and the
        // result travel through the LPARAM. If no window matches, found stays null.
        struct Find {
            const char* cls;
            HWND found;
        } f{cls, nullptr};
        ::EnumChildWindows(main->m_hWnd, [](HWND h, LPARAM lp) {
            auto* find = reinterpret_cast<Find*>(lp);
            // Looks in the permanent map alone, so windows without a lasting C++ object give null
            // and are skipped.
            const CWnd* w = CWnd::FromHandlePermanent(h);
            // typeid gives the object's real class, but its name may carry extra characters around
            // the class name, so it is searched for and not compared as a whole.
            if (w && ::IsWindowVisible(h) && std::string(typeid(*w).name()).find(find->cls) != std::string::npos) {
                find->found = h;
                // FALSE ends the enumeration at the first visible match.
                return FALSE;
            }
            return TRUE;
        }, reinterpret_cast<LPARAM>(&f));
        return f.found;
    }
};

TEST_F(OrderExcListWholeWayTest, ASentSaleOrdersDetailOpensItInItsEditor)
{
    ExecSql(L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('U1','件')");
    ExecSql(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,SKUID,UnitID,SalePrice,Status) VALUES "
            L"('P1','C100','衬衫','cs','','U1',99,'1'),('P2','C200','裤子','kz','','U1',60,'1')");
    // The head agrees with the two lines stored below: 99 + 60 = 159 and a count of 2.
    ExecSql(L"INSERT INTO T_SaleOrderMain(OrderID,FileKey,BillCode,ClientBillCode,CompanyName,BillAmount,BillDate,"
            L"OrderCount,OrderStatus) VALUES (57,'SF57','XD-LOAD1','XD-LOAD1','张三',159,'2026-12-16',2,1)");
    ExecSql(L"INSERT INTO T_SaleOrderItem(CompanyCode,ID,OrderID,BillCode,ProdID,ProdItemID,BillDate,ProdCount,ProdShowCount,"
            L"ProdAmount,ProdUnitCode,ProdShowUnitCode,ProdPrice,ProdShowPrice,ProdDiscountPrice,ProdDiscountRate,"
            L"Coefficient,IsSystem) VALUES ('',1,57,'XD-LOAD1','P1','','2026-12-16',1,1,99,'U1','U1',99,99,99,1,1,0),"
            L"('',2,57,'XD-LOAD1','P2','','2026-12-16',1,1,60,'U1','U1',60,60,60,1,1,0)");
    // The cloud order shares the file key SF57 and the bill code XD-LOAD1 with sale order 57,
    // which ties the listed row to the order the editor should open.
    ASSERT_TRUE(CVelDataCommon::SaveSentCloudOrder(L"KS", kAccount, L"乙店", kAccount, L"甲店", L"SF57", L"XD-LOAD1",
                                                   L"", 7, 159, 2, 1));
    CVelMainDlg* main = Main();
    main->m_strCloudUser = kAccount;
    main->m_strCloudPsw = L"pw1";
    main->m_strMobShopName = L"乙店";
    const CString code = L"FFEIDLB";
    main->OnPluginCommand(100, reinterpret_cast<INT_PTR>(code.GetString()), 0, 0, 0);
    auto* page = dynamic_cast<ExcPage*>(main->TabCtrl().GetTabPage(L"FFEIDLB"));
    ASSERT_NE(page, nullptr);
    // The page must also be idle, so that the press does not meet a run still in progress.
    ASSERT_TRUE(PumpUntil([&] { return page->FinishedRuns() >= 1 && !page->IsBusy(); }));
    Press(page, ExcPage::IDC_QUERY);
    ASSERT_EQ(page->List().GetItemCount(), 1);
    CRect cell;
    ASSERT_TRUE(page->List().GetSubItemRect(0, ExcPage::COL_ACTION, LVIR_BOUNDS, cell));
    MouseAway();
    MouseMove(page->List().m_hWnd, cell.CenterPoint());
    Pump();
    Click(page->List().m_hWnd, cell.CenterPoint());
    HWND editor = nullptr;
    // The predicate stores the handle as it searches, so the window found in the successful pass
    // is the one used below.
    ASSERT_TRUE(PumpUntil([&] { return (editor = ExcShownPage(main, "COrderEditDlg")) != nullptr; }))
        << "the sale order editor never showed";
    auto* lines = dynamic_cast<CListCtrl*>(CWnd::FromHandlePermanent(::GetDlgItem(editor, 2115)));
    ASSERT_NE(lines, nullptr);
    // The stored order, not an empty new one.
    ASSERT_TRUE(PumpUntil([&] { return lines->GetItemCount() >= 2; }));
    wchar_t number[64] = {};
    ::GetWindowText(::GetDlgItem(editor, 2119), number, 64);
    // Searched for and not compared, since the control may show other text around the number.
    EXPECT_NE(std::wstring(number).find(L"XD-LOAD1"), std::wstring::npos) << CString(number).ToUtf8();
}

} // namespace
} // namespace vel::testing
