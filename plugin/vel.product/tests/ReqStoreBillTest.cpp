// The transfer bill editor driven as a user of shop 总店 against a stand-in
// of the mobile service: lines picked, scanned and imported, bills saved and
// sent to one or several shops, answered requests, printing.
#include "ProdTestFixture.h"

#include "DBAdapter.h"
#include "DiskErrorWalk.h"
#include "PrintDBAdapter.h"
#include "PrintHost.h"
#include "ProdBomSelDlg.h"
#include "ProdReqStoreBillDlg.h"
#include "ReqStoreImportDlg.h"
#include "SelProdByCodeDlg.h"
#include "StandInServer.h"
#include "Util.h"
#include "VelReport.h"
#include "VelServerUrlEx.h"

#include <QDir>
#include <QImage>

#include <cstdio>
#include <filesystem>
#include <set>


namespace vel::testing {
namespace {

StandInAnswer Body(std::string body)
{
    StandInAnswer a;
    a.body = std::move(body);
    return a;
}

// Path of the bill upload. Tests use it both to plant one-time answers and to count the requests
// that reached the server.
const char kUpload[] = "/velhubMob/pcUpload";

// Fixture for the editor with its server. The dialog is made by the first Open and kept for the
// whole test, so a test that needs an empty bill has to send TOOL_NEW itself.
class ReqStoreBillTest : public ProdPictureTest {
protected:
    void SetUp() override
    {
        ProdPictureTest::SetUp();
        // The server has to be running before the settings are written, because its port is known
        // only from the running instance.
        m_server = std::make_unique<StandInServer>();
        m_server->SetTransferAccount("boss", "pw", {"总店", "东区", "西区"});
        CString port;
        port.Format(L"%d", m_server->Port());
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerHost", L"127.0.0.1");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerPort", port);
        CVelServerUrlEx::LoadSettings();
        // This shop's own name. It must be one of the account's shops, and it is what the uploaded
        // files carry as the sender.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"总店");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"REQSTOREPRODMORE", L"0");
        // User and password match the account registered on the server above.
        m_main->m_strCloudUser = L"boss";
        m_main->m_strCloudPsw = L"pw";
        m_db->SaveSysSetting(L"SHOPLIST", L"总店|东区|西区|");
        // Setting 0 takes the purchase price first, then wholesale, then retail. The amounts
        // expected in the tests rest on it.
        m_db->SaveSysSetting(L"ReqStorePrice", L"0");
        AddTransferCatalogue();
    }
    void TearDown() override
    {
        // The window goes first, while the host window and plugin main it points to still exist.
        // The server goes last, after the base fixture has shut down.
        if (m_bill && m_bill->IsWindow()) m_bill->DestroyWindow();
        m_bill.reset();
        ProdPictureTest::TearDown();
        m_server.reset();
    }
    // Shows a bill of the given kind. The text is empty for a fresh start or the file key of a
    // stored bill; fromRequest set to 1 makes the editor answer that request instead of opening
    // it.
    CProdReqStoreBillDlg* Open(int kind, const wchar_t* text = L"", int fromRequest = 0)
    {
        // Created only once: later calls reuse the window and send just the command, as the host
        // does when the page is opened again.
        if (!m_bill) {
            m_bill = std::make_unique<CProdReqStoreBillDlg>(&m_host);
            m_bill->m_pPluginMain = m_main.get();
            m_bill->m_strFuncCode = L"FDBDMX";
            EXPECT_TRUE(m_bill->Create(CProdReqStoreBillDlg::IDD, &m_host));
            m_bill->MoveWindow(0, 0, 1150, 700);
            m_bill->ShowWindow(SW_SHOW);
            Pump();
        }
        // Both strings go through the command as raw pointers, so they are held in locals that
        // outlive the call.
        const CString code = L"FDBDMX", arg = text;
        m_bill->OnHostCommand(101, reinterpret_cast<INT_PTR>(code.GetString()), reinterpret_cast<INT_PTR>(arg.GetString()),
                              kind, fromRequest);
        Pump();
        return m_bill.get();
    }
    // Ticks the shops in the selector's drop list as it reports them.
    void PickShops(std::initializer_list<const wchar_t*> names)
    {
        // Builds the selector's own format: for 东区 and 西区 the text is |东区|||~|西区|||, with ~
        // between the entries.
        CString text;
        for (const wchar_t* n : names) {
            if (!text.IsEmpty()) text += L"~";
            text += CString(L"|") + n + L"|||";
        }
        m_bill->Shops().SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(text.GetString()), 1);
        // The selector takes the focus back a moment after a pick.
        EXPECT_TRUE(PumpUntilSettled(m_bill->Shops().m_hWnd));
    }
    static POINT CellPoint(CVelListCtrlBase& list, int row, int col)
    {
        CRect rc;
        list.GetSubItemRect(row, col, LVIR_BOUNDS, rc);
        // A point 12 pixels into the cell, or the middle of a cell narrower than 24: a width of
        // 100 gives 12, a width of 10 gives 5. For column 0 the bounds cover the whole row, so the
        // row's centre would land in another column.
        return POINT{rc.left + std::min(12, rc.Width() / 2), rc.CenterPoint().y};
    }
    void ClickCell(CVelListCtrlBase& list, int row, int col) { Click(list.m_hWnd, CellPoint(list, row, col)); }
    // Looks a row up by cell text, so that tests need not rely on the order of lines; -1 when no
    // row matches.
    int RowOf(CVelListCtrlBase& list, int col, const wchar_t* text)
    {
        for (int r = 0; r < list.GetItemCount(); ++r)
            if (list.GetItemText(r, col) == text) return r;
        return -1;
    }
    // "确认调出"/"保存" clicked; the summary box answered and returned.
    CString Press(int id, int boxes = 1)
    {
        // Remembers how many boxes had been shown, so that the first text of this click is
        // returned even when others follow. A test that expects a second box reads it from
        // MessageTexts itself.
        const size_t before = m_answers.MessageTexts().size();
        // Answers are queued before the click, because the click returns only after its boxes have
        // been answered.
        for (int i = 0; i < boxes; ++i) m_answers.ShowMessageBox(1);
        Click(m_bill->GetDlgItem(id)->m_hWnd);
        Pump();
        // An empty string means that the click showed no box at all.
        return m_answers.MessageTexts().size() > before ? m_answers.MessageTexts()[before] : CString();
    }
    // A line record as the scan dialog writes it (15 fields).
    static CString Record(const wchar_t* prod, const wchar_t* name, const wchar_t* in, const wchar_t* whole,
                          const wchar_t* sale, const wchar_t* count)
    {
        CString r;
        // The record holds retail before wholesale, while the parameters are purchase, wholesale,
        // retail; the arguments are reordered for that. The closing ~ ends a record, so several
        // can be joined into one message.
        r.Format(L"C|%s|C|个|%s||||%s|日用|C|%s|%s|%s|1~", name, in, prod, sale, whole, count);
        return r;
    }
    void Send9030(const CString& text)
    {
        // SendMessage returns after the lines have been handled, so the caller's temporary string
        // lives long enough.
        m_bill->SendMessage(CProdReqStoreBillDlg::MSG_LINES, reinterpret_cast<WPARAM>(text.GetString()), 0);
    }
    std::vector<StandInTransferFile> ServerFiles() const { return m_server->TransferFiles("boss"); }
    CString Col(const wchar_t* sql) { return Scalar(sql); }

    std::unique_ptr<StandInServer> m_server;
    std::unique_ptr<CProdReqStoreBillDlg> m_bill;
    // One set of answers serves the whole test, so its message texts pile up over several presses;
    // Press and the tests index into them accordingly.
    ScriptedAnswers m_answers;
};

TEST_F(ReqStoreBillTest, AStockBillPickedScannedAndSentToTwoShopsBecomesTwoBills)
{
    Open(0);
    EXPECT_EQ(L"确认调出", [&] { CString t; m_bill->GetDlgItem(CProdReqStoreBillDlg::IDC_SEND)->GetWindowText(t); return t; }().str());
    // Products picked in the multi-select list: a count typed in place for
    // one, the preselected 1 for the other, two batches.
    m_answers.Dialog([&](CDialog* d) {
        // The cast makes sure that the button opened the multi-select list and not another dialog.
        auto* sel = dynamic_cast<CProdBomSelDlg*>(d);
        ASSERT_NE(sel, nullptr);
        Pump();
        EXPECT_TRUE(sel->GetDlgItem(CProdBomSelDlg::IDC_ALL_STOCK)->IsWindowVisible());
        Type(sel->GetDlgItem(CProdBomSelDlg::IDC_KEYWORD), L"毛巾");
        Click(sel->GetDlgItem(CProdBomSelDlg::IDC_QUERY)->m_hWnd);
        ASSERT_EQ(1, sel->List().GetItemCount());
        ClickCell(sel->List(), 0, CProdBomSelDlg::COL_CHECK);
        ClickCell(sel->List(), 0, CProdBomSelDlg::COL_COUNT);
        ASSERT_TRUE(sel->CountEdit().IsWindowVisible());
        EXPECT_EQ(L"10.00", [&] { CString t; sel->CountEdit().GetWindowText(t); return t; }().str());
        Type(&sel->CountEdit(), L"3");
        // Return takes the typed count into the cell and hides the edit box, after which the 3
        // reads 3.00.
        KeyPress(sel->CountEdit().m_hWnd, VK_RETURN);
        EXPECT_FALSE(sel->CountEdit().IsWindowVisible());
        EXPECT_EQ(L"3.00", sel->List().GetItemText(0, CProdBomSelDlg::COL_COUNT).str());
        // OK hands the ticked lines to the bill but leaves the list open, which is why a second
        // batch can be picked before the script closes it.
        Click(sel->GetDlgItem(CProdBomSelDlg::IDC_OK)->m_hWnd);
        EXPECT_EQ(1, m_bill->RowCount());
        Type(sel->GetDlgItem(CProdBomSelDlg::IDC_KEYWORD), L"牙刷");
        KeyPress(sel->GetDlgItem(CProdBomSelDlg::IDC_KEYWORD)->m_hWnd, VK_RETURN);
        ASSERT_EQ(1, sel->List().GetItemCount());
        ClickCell(sel->List(), 0, CProdBomSelDlg::COL_CHECK);
        Click(sel->GetDlgItem(CProdBomSelDlg::IDC_OK)->m_hWnd);
        d->EndDialog(IDCANCEL);
    });
    // The click runs the whole script above, since the list is modal. The add button is only for
    // an empty bill and must be hidden once lines exist.
    Click(m_bill->AddButton()->m_hWnd);
    ASSERT_EQ(2, m_bill->RowCount());
    EXPECT_FALSE(m_bill->AddButton()->IsWindowVisible());
    // F6: a scanned product already on the bill adds its count there.
    m_answers.Dialog([&](CDialog* d) {
        Pump();
        Type(d->GetDlgItem(CSelProdByCodeDlg::IDC_COUNT), L"2");
        Type(d->GetDlgItem(CSelProdByCodeDlg::IDC_CODE), L"6901");
        KeyPress(d->GetDlgItem(CSelProdByCodeDlg::IDC_CODE)->m_hWnd, VK_RETURN);
        // A successful scan closes the dialog by itself; the cancel below only keeps the test from
        // hanging when it does not.
        PumpUntil([d] { return Closing(d); });
        if (!Closing(d)) d->EndDialog(IDCANCEL);
    });
    KeyPress(m_bill->List().m_hWnd, VK_F6);
    ASSERT_EQ(2, m_bill->RowCount());
    const int towel = RowOf(m_bill->List(), CProdReqStoreBillDlg::COL_PROD, L"P1");
    const int brush = RowOf(m_bill->List(), CProdReqStoreBillDlg::COL_PROD, L"P2");
    ASSERT_TRUE(towel >= 0 && brush >= 0);
    // 3 from the list plus 2 scanned make 5, on the same line.
    EXPECT_EQ(L"5.00", m_bill->CellText(towel, CProdReqStoreBillDlg::COL_COUNT).str());
    // Prices under setting 0: the purchase price, else retail when no wholesale.
    EXPECT_EQ(L"5.00", m_bill->CellText(towel, CProdReqStoreBillDlg::COL_PRICE).str());
    EXPECT_EQ(L"3.00", m_bill->CellText(brush, CProdReqStoreBillDlg::COL_PRICE).str());
    EXPECT_DOUBLE_EQ(6, m_bill->TotalCount());
    // Towels 5 x 5.00 plus one brush at 3.00 make 28; the count is 5 + 1 = 6.
    EXPECT_DOUBLE_EQ(28, m_bill->TotalAmount());

    PickShops({L"东区", L"西区"});
    EXPECT_EQ(L"东区,西区", m_bill->ShopText().str());
    GrabToPng(m_bill->m_hWnd, OutputFolder() + "/transfer_bill_editor.png");
    EXPECT_EQ(L"调往[东区,西区]的单据已经调出成功！", Press(CProdReqStoreBillDlg::IDC_SEND).str());

    // Each receiving shop gets a bill of its own, with its own file key and its own number.
    EXPECT_EQ(2, Count(L"SELECT COUNT(DISTINCT FileKey) FROM T_ReqStore WHERE Status=1 AND DataType=0"));
    EXPECT_EQ(2, Count(L"SELECT COUNT(DISTINCT BillCode) FROM T_ReqStore"));
    EXPECT_EQ(L"东区|西区", Joined(L"SELECT RecShopName FROM T_ReqStore ORDER BY RecShopName"));
    // Stock out once per bill.
    EXPECT_DOUBLE_EQ(0, ProdStock(L"P1"));
    // Each of the two bills takes the full counts: the towels go from 10 to 10 - 2 x 5 = 0, and
    // the brushes lose 2 x 1.
    EXPECT_DOUBLE_EQ(18, ProdStock(L"P2"));
    // Two lines on each of two bills give four ledger rows, while the stock packet is written once
    // per bill.
    EXPECT_EQ(4, Count(L"SELECT COUNT(*) FROM T_ProdStock WHERE ChangeType='调拨出库'"));
    EXPECT_EQ(2u, Packets("STOCKCHANGE").size());
    const std::vector<StandInTransferFile> files = ServerFiles();
    ASSERT_EQ(2u, files.size());
    // Collected in a set because only the receivers matter here, not which file came first.
    std::set<std::string> to;
    for (const auto& f : files) {
        EXPECT_EQ("1", f.fileStatus);
        EXPECT_EQ("总店", f.shopName);
        to.insert(f.toShopName);
    }
    EXPECT_EQ((std::set<std::string>{"东区", "西区"}), to);
    // Sent: read-only until a new bill.
    EXPECT_FALSE(m_bill->GetDlgItem(CProdReqStoreBillDlg::IDC_SEND)->IsWindowVisible());
    EXPECT_FALSE(m_bill->GetDlgItem(CProdReqStoreBillDlg::IDC_SAVE)->IsWindowVisible());
    // The delete link is blank on a sent bill, so its lines cannot be taken off.
    EXPECT_EQ(L"", m_bill->CellText(0, CProdReqStoreBillDlg::COL_DELETE).str());
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='调拨单' AND OperateType='调出'"));
}

TEST_F(ReqStoreBillTest, ARefusedSecondShopIsNamedAndItsBillStaysSavedUnsent)
{
    Open(0);
    Send9030(Record(L"P1", L"毛巾", L"5", L"6", L"8", L"4"));
    PickShops({L"东区", L"西区"});
    // The first shop's upload is taken, the second's refused.
    m_server->SetAnswerOnce(kUpload, Body("000"));
    m_server->SetAnswerOnce(kUpload, Body("-3"));
    EXPECT_EQ(L"调往[东区]的单据已经调出成功,调往[西区]的单据调出失败！", Press(CProdReqStoreBillDlg::IDC_SEND).str());
    EXPECT_EQ(L"1", Col(L"SELECT Status FROM T_ReqStore WHERE RecShopName='东区'").str());
    // The refused bill is kept with status 0, lines included, so that nothing has to be typed
    // again.
    EXPECT_EQ(L"0", Col(L"SELECT Status FROM T_ReqStore WHERE RecShopName='西区'").str());
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_ReqStoreItem I JOIN T_ReqStore H ON H.FileKey=I.FileKey "
                       L"WHERE H.RecShopName='西区'"));
    // Only the accepted bill moves stock: 10 - 4 = 6. Taking the stock for the refused bill as
    // well would give 2 already here.
    EXPECT_DOUBLE_EQ(6, ProdStock(L"P1"));
    EXPECT_EQ(1u, Packets("STOCKCHANGE").size());
    // The editor holds the one bill that did not go; sent again, only it goes.
    EXPECT_EQ(Col(L"SELECT FileKey FROM T_ReqStore WHERE RecShopName='西区'"), m_bill->FileKey());
    EXPECT_EQ(L"西区", m_bill->ShopText().str());
    ASSERT_TRUE(m_bill->GetDlgItem(CProdReqStoreBillDlg::IDC_SEND)->IsWindowVisible());
    EXPECT_EQ(L"调往[西区]的单据已经调出成功！", Press(CProdReqStoreBillDlg::IDC_SEND).str());
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_ReqStore WHERE Status=1"));
    // The second attempt takes the remaining 4, from 6 to 2. Sending both shops again would have
    // taken 8.
    EXPECT_DOUBLE_EQ(2, ProdStock(L"P1"));
    EXPECT_EQ(2u, Packets("STOCKCHANGE").size());
    EXPECT_FALSE(m_bill->GetDlgItem(CProdReqStoreBillDlg::IDC_SEND)->IsWindowVisible());
}

// The first shop refused, the second taken: the editor must not stay on
// the sent bill, where 调出 would take its stock out again and 保存 would
// set it back to unsent.
TEST_F(ReqStoreBillTest, ASentBillIsNeitherSentAgainNorRewritten)
{
    Open(0);
    Send9030(Record(L"P1", L"毛巾", L"5", L"6", L"8", L"4"));
    PickShops({L"东区", L"西区"});
    m_server->SetAnswerOnce(kUpload, Body("-3"));
    // The summary names the successful shop first although it was sent second, so the text follows
    // the result and not the order of sending.
    EXPECT_EQ(L"调往[西区]的单据已经调出成功,调往[东区]的单据调出失败！", Press(CProdReqStoreBillDlg::IDC_SEND).str());
    const CString east = Col(L"SELECT FileKey FROM T_ReqStore WHERE RecShopName='东区'");
    EXPECT_EQ(east, m_bill->FileKey());
    EXPECT_EQ(L"东区", m_bill->ShopText().str());
    GrabToPng(m_bill->m_hWnd, OutputFolder() + "/transfer_bill_left_unsent.png");
    EXPECT_EQ(L"调往[东区]的单据已经调出成功！", Press(CProdReqStoreBillDlg::IDC_SEND).str());
    EXPECT_EQ(L"1|1", Joined(L"SELECT Status FROM T_ReqStore ORDER BY RecShopName"));
    // Three uploads were tried but only two were accepted: 10 - 2 x 4 = 2.
    EXPECT_DOUBLE_EQ(2, ProdStock(L"P1"));
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_ProdStock WHERE ChangeType='调拨出库'"));
    EXPECT_EQ(2u, Packets("STOCKCHANGE").size());
    EXPECT_EQ(2u, ServerFiles().size());

    // A sent bill opened again: neither 保存 nor 调出 touches it.
    const CString west = Col(L"SELECT FileKey FROM T_ReqStore WHERE RecShopName='西区'");
    // Clears the editor first, so that the line found after opening really comes from the stored
    // bill.
    m_bill->SendMessage(CVelToolBar::MSG_COMMAND, CProdReqStoreBillDlg::TOOL_NEW, 0);
    Open(0, west.GetString());
    ASSERT_EQ(1, m_bill->RowCount());
    for (int button : {int(CProdReqStoreBillDlg::IDC_SAVE), int(CProdReqStoreBillDlg::IDC_SEND)}) {
        // The editor hides both buttons on a sent bill. They are shown by force so that the click
        // reaches the handlers, which must refuse by themselves.
        m_bill->GetDlgItem(button)->ShowWindow(SW_SHOW);
        const CString told = Press(button);
        EXPECT_NE(-1, told.Find(L"失败")) << told.str();
        EXPECT_NE(-1, told.Find(L"调拨单已经调出")) << told.str();
        // Status 1 after both presses: a save must not set the bill back to unsent, and a send
        // must not run again.
        EXPECT_EQ(L"1", Col(L"SELECT Status FROM T_ReqStore WHERE FileKey='" + west + L"'").str());
    }
    EXPECT_DOUBLE_EQ(2, ProdStock(L"P1"));
    EXPECT_EQ(2u, Packets("STOCKCHANGE").size());
    EXPECT_EQ(2u, ServerFiles().size());
    // The business step itself refuses a send of a sent bill.
    CProductBLL bll;
    CString message;
    // Calls the business layer directly, past the checks of the editor. The refusal must come from
    // there too, with a reason, and leave the stock alone.
    EXPECT_EQ(CProductBLL::REQSEND_FAILED,
              bll.SendReqStoreBill(west, Col(L"SELECT BillCode FROM T_ReqStore WHERE FileKey='" + west + L"'"), L"西区",
                                   0, L"", L"boss", L"pw", message));
    EXPECT_FALSE(message.IsEmpty());
    EXPECT_DOUBLE_EQ(2, ProdStock(L"P1"));
}

// Reopened, an unsent bill shows its counts and prices with the shop's
// decimals, and saving it again stores them unrounded.
TEST_F(ReqStoreBillTest, AReopenedBillKeepsTheShopsDecimals)
{
    // Three decimals for counts and four for prices. They have to be set before the lines are
    // shown, because the cells are formatted with them.
    CUtil::CreateMemoryMapping(L"_COUNTDOT", L"3");
    CUtil::CreateMemoryMapping(L"_PRICEDOT", L"4");
    Open(0);
    // 5.1234 and 1.255 need more than two decimals, so a cell cut to 0.00 style anywhere on the
    // way would show up in the stored row.
    Send9030(Record(L"P1", L"毛巾", L"5.1234", L"6", L"8", L"1.255"));
    PickShops({L"东区"});
    EXPECT_EQ(L"调往[东区]的单据已经保存成功！", Press(CProdReqStoreBillDlg::IDC_SAVE).str());
    const CString key = m_bill->FileKey();
    // Clearing and opening by key makes the editor rebuild its cells from the database instead of
    // showing what was typed.
    m_bill->SendMessage(CVelToolBar::MSG_COMMAND, CProdReqStoreBillDlg::TOOL_NEW, 0);
    Open(0, key.GetString());
    ASSERT_EQ(1, m_bill->RowCount());
    EXPECT_EQ(L"1.255", m_bill->CellText(0, CProdReqStoreBillDlg::COL_COUNT).str());
    EXPECT_EQ(L"5.1234", m_bill->CellText(0, CProdReqStoreBillDlg::COL_PRICE).str());
    EXPECT_EQ(L"调往[东区]的单据已经保存成功！", Press(CProdReqStoreBillDlg::IDC_SAVE).str());
    // Checked after the second save, which writes back what the reopened cells held; the tolerance
    // only allows for floating point.
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_ReqStoreItem WHERE abs(SendProdCount-1.255)<1e-9 AND "
                       L"abs(Price-5.1234)<1e-9"));
    // The test takes back the decimals it set, so that they do not stay in force after it.
    CUtil::CreateMemoryMapping(L"_COUNTDOT", L"");
    CUtil::CreateMemoryMapping(L"_PRICEDOT", L"");
}

TEST_F(ReqStoreBillTest, AFailingStockStepLeavesNoSentBillOnTheServer)
{
    Open(0);
    Send9030(Record(L"P1", L"毛巾", L"5", L"6", L"8", L"4"));
    PickShops({L"东区"});
    // Every insert into the stock ledger now fails, while saving the bill itself still works.
    Exec(L"CREATE TRIGGER no_ledger BEFORE INSERT ON T_ProdStock BEGIN SELECT RAISE(ABORT,'full'); END");
    EXPECT_EQ(L"调往[东区]的单据调出失败！", Press(CProdReqStoreBillDlg::IDC_SEND).str());
    // No request at all may reach the server: the stock step has to come before the upload. The
    // other way round, the receiving shop would hold a sent bill whose stock never left here.
    EXPECT_EQ(0, m_server->Count(kUpload));
    EXPECT_TRUE(ServerFiles().empty());
    EXPECT_EQ(L"0", Col(L"SELECT Status FROM T_ReqStore").str());
    EXPECT_DOUBLE_EQ(10, ProdStock(L"P1"));
    EXPECT_TRUE(Packets("STOCKCHANGE").empty());
    // The bill is still stored as unsent, so the send button must stay for another try.
    EXPECT_TRUE(m_bill->GetDlgItem(CProdReqStoreBillDlg::IDC_SEND)->IsWindowVisible());
}

// Disk errors at every open, write and sync of a transfer bill's save: a
// save that fails (its BEGIN or COMMIT included) names the shop with the
// reason and leaves the shop as it was, the connection outside a
// transaction; the next save goes through.
TEST_F(ReqStoreBillTest, ASaveHitByADiskErrorIsToldAndLeavesNothing)
{
    // The database is reopened through the fault layer before the editor is used, so that the
    // saves of the walk go through it.
    ReopenThroughFaultVfs(db(), Folder() + L"/VelDB.db");
    Open(0);
    DiskErrorWalk walk;
    // Runs before a save and starts from a new bill, so that an attempt does not continue the one
    // before. Two lines are sent because the check below counts two per bill.
    walk.prepare = [&] {
        m_bill->SendMessage(CVelToolBar::MSG_COMMAND, CProdReqStoreBillDlg::TOOL_NEW, 0);
        Send9030(Record(L"P1", L"毛巾", L"5", L"6", L"8", L"4") + Record(L"P2", L"牙刷", L"0", L"0", L"3", L"2"));
        PickShops({L"东区"});
    };
    walk.save = [&](CString& message) {
        // The return value has to tell success by the exact summary text; any other text counts as
        // a failed save.
        const CString told = Press(CProdReqStoreBillDlg::IDC_SAVE);
        const bool saved = told == L"调往[东区]的单据已经保存成功！";
        // A failure says more than that it failed: which shop, and why.
        if (!saved && told.Find(L"\r\n东区：") >= 0) message = told;
        return saved;
    };
    // What must be unchanged after a failed save: the database together with the files in the two
    // folders.
    walk.state = [&] { return ShopState(db(), {Path("CSDataUp"), Path("MobData")}); };
    walk.check = [&] {
        ExpectSoundConnection(db());
        // Finds bills whose lines were stored only in part, which a save not held in one
        // transaction could leave behind.
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ReqStore H WHERE (SELECT COUNT(*) FROM T_ReqStoreItem WHERE "
                        L"FileKey=H.FileKey)<>2"),
                  0)
            << "a bill without its two lines";
        // A failed save must not let the same bill number be used by two stored bills.
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM (SELECT BillCode FROM T_ReqStore GROUP BY BillCode HAVING COUNT(*)>1)"), 0)
            << "a number given twice";
    };
    walk.ci = 2;
    // Without a single failing save the walk would have proved nothing, so that counts as a
    // failure too.
    EXPECT_GT(WalkDiskErrors("transfer bill save", walk), 0) << "no error made the save fail";
}

// Adds a request from 东区 with 4 and 1 of the same product. As the request came from there, the
// answer has to go back to 东区.
class ReqStoreRequestTest : public ReqStoreBillTest {
protected:
    void SetUp() override
    {
        ReqStoreBillTest::SetUp();
        // A request of 东区 received here: two lines of one product.
        Exec(L"INSERT INTO T_ReqStore(Type,DataType,FileKey,BillCode,SendShopName,RecShopName,SendDate,SendProdCount,"
             L"Status) VALUES(2,2,'REQ1','DBD001','东区','总店','2026-12-01 09:00:00',4,1)");
        // The lines carry product id X1, while the local towel is P1; both have the code 6901. The
        // stock expected on P1 later shows that the id of the other shop is not taken as it
        // stands.
        Exec(L"INSERT INTO T_ReqStoreItem(FileKey,BillCode,ProdID,ProdItemID,ProdCode,ProdName,ProdItemCode,SKUVal,"
             L"UnitName,Price,SendProdCount,Status) VALUES('REQ1','DBD001','X1','','6901','毛巾','','','条',5,4,1),"
             L"('REQ1','DBD001','X1','','6901','毛巾','','','条',5,1,1)");
    }
};

TEST_F(ReqStoreRequestTest, AnsweringARequestTakesItsLinesAndMarksItAfterSending)
{
    Open(0, L"REQ1", 1);
    // The two lines stay apart although they name one product; lines taken from a request are not
    // merged.
    ASSERT_EQ(2, m_bill->RowCount());
    EXPECT_EQ(L"4.00", m_bill->CellText(0, CProdReqStoreBillDlg::COL_COUNT).str());
    EXPECT_EQ(L"条", m_bill->CellText(0, CProdReqStoreBillDlg::COL_UNIT).str());
    EXPECT_EQ(L"东区", m_bill->ShopText().str());
    // The receiver is fixed to the shop that asked, so the selector is disabled and PickShops is
    // not used.
    EXPECT_FALSE(m_bill->Shops().IsWindowEnabled());
    EXPECT_EQ(L"调往[东区]的单据已经调出成功！", Press(CProdReqStoreBillDlg::IDC_SEND).str());
    EXPECT_EQ(L"2", Col(L"SELECT Status FROM T_ReqStore WHERE FileKey='REQ1'").str());
    // The answer refers to the request through ReqFileKey, which is how the two bills belong
    // together.
    EXPECT_EQ(L"REQ1", Col(L"SELECT ReqFileKey FROM T_ReqStore WHERE FileKey<>'REQ1'").str());
    // Both lines leave the stock: 10 - (4 + 1) = 5.
    EXPECT_DOUBLE_EQ(5, ProdStock(L"P1"));
    const std::vector<StandInTransferFile> files = ServerFiles();
    // One send makes two uploads, the answer and then the request. Marking the request first could
    // leave it answered on the server without any bill having arrived.
    ASSERT_EQ(2u, files.size());
    // The answer first, the request's new status after it.
    EXPECT_EQ("1", files[0].fileStatus);
    EXPECT_EQ("REQ1", files[1].fileKey);
    EXPECT_EQ("2", files[1].fileStatus);
    EXPECT_TRUE(CProductBLL::PendingReqStatusKeys().empty());
}

TEST_F(ReqStoreRequestTest, ARefusedRequestStatusIsKeptToldAndUploadedAgain)
{
    Open(0, L"REQ1", 1);
    // The first planted answer accepts the bill, the second refuses the request's status that
    // follows it.
    m_server->SetAnswerOnce(kUpload, Body("000"));
    m_server->SetAnswerOnce(kUpload, Body("-3"));
    // A second box reports the refused status. Press queues an answer for the summary only, so one
    // more is added here.
    m_answers.ShowMessageBox(1);
    EXPECT_EQ(L"调往[东区]的单据已经调出成功！", Press(CProdReqStoreBillDlg::IDC_SEND).str());
    ASSERT_EQ(2u, m_answers.MessageTexts().size());
    EXPECT_NE(-1, m_answers.MessageTexts()[1].Find(L"调拨单已被修改"));
    // The answer stays sent and committed; the request keeps its status.
    EXPECT_EQ(L"1", Col(L"SELECT Status FROM T_ReqStore WHERE FileKey<>'REQ1'").str());
    // The request is marked as answered locally even though the server refused it, so it cannot be
    // answered twice while the upload is pending.
    EXPECT_EQ(L"2", Col(L"SELECT Status FROM T_ReqStore WHERE FileKey='REQ1'").str());
    EXPECT_DOUBLE_EQ(5, ProdStock(L"P1"));
    // The key of the request is remembered, which is all the later upload needs to find its status
    // again.
    ASSERT_EQ(1u, CProductBLL::PendingReqStatusKeys().size());
    EXPECT_EQ(L"REQ1", CProductBLL::PendingReqStatusKeys()[0].str());
    // Before the list reads the latest bills the status goes up again.
    CProductBLL bll;
    // The result is the number of keys still waiting: 0 here after a success, 1 below after
    // another refusal.
    EXPECT_EQ(0, bll.UploadPendingReqStatuses(L"boss", L"pw"));
    EXPECT_TRUE(CProductBLL::PendingReqStatusKeys().empty());
    bool sent = false;
    for (const auto& f : ServerFiles()) sent = sent || (f.fileKey == "REQ1" && f.fileStatus == "2");
    EXPECT_TRUE(sent);
    // A server that still refuses keeps it.
    m_db->SaveSysSetting(L"REQSTOREPENDINGSTATUS", L"REQ1|");
    m_server->SetAnswerOnce(kUpload, Body("-3"));
    EXPECT_EQ(1, bll.UploadPendingReqStatuses(L"boss", L"pw"));
}

TEST_F(ReqStoreBillTest, RecordsWithoutACountAreRefused)
{
    Open(0);
    // The row counts add up over the cases, since the bill is not cleared between them: three
    // refused records leave 0, then 1, then 2.
    struct Case {
        const wchar_t* text;
        int rowsAfter;
    } cases[] = {
        {L"6901|毛巾|6901|条|5|||  |P1|日用|6901|8|6~", 0},                   // 13 fields
        {L"6901|毛巾~", 0},                                                    // short
        {L"短~", 0},                                                            // below 8 characters
        {L"6901|毛巾|6901|条|5|||  |P1|日用|6901|8|6|2~", 1},                  // 14 fields
        {L"6902|牙刷|6902|支|0|||  |P2|日用|6902|3|0|0|1|20.00~", 2},          // 16 fields, count 0 reads 1
    };
    for (const Case& c : cases) {
        Send9030(c.text);
        EXPECT_EQ(c.rowsAfter, m_bill->RowCount()) << CString(c.text).str();
    }
    // In the 14-field record the last field is the count, 2. The 16-field record has 0 in that
    // same place, which is read as 1.
    EXPECT_EQ(L"2.00", m_bill->CellText(0, CProdReqStoreBillDlg::COL_COUNT).str());
    EXPECT_EQ(L"1.00", m_bill->CellText(1, CProdReqStoreBillDlg::COL_COUNT).str());
}

// A product that is already there gets no second line in any of the cases. What differs is the
// count: scanning 3 onto 2 gives 5 on stock and request bills, and 0 on a price bill. The same 3
// sent by message leaves the 2 as it was.
TEST_F(ReqStoreBillTest, AProductAlreadyOnTheBillAddsOnlyWhenScannedIntoAStockOrRequestBill)
{
    struct Case {
        int kind;
        bool scanned;
        const wchar_t* count;
    } cases[] = {{0, true, L"5.00"}, {2, true, L"5.00"}, {1, true, L"0"}, {0, false, L"2.00"}, {2, false, L"2.00"}};
    for (const Case& c : cases) {
        Open(c.kind);
        m_bill->OnHostCommand(101, 0, 0, c.kind, 0);
        // Starts each case with an empty bill, as the one dialog is used for all five.
        m_bill->SendMessage(CVelToolBar::MSG_COMMAND, CProdReqStoreBillDlg::TOOL_NEW, 0);
        Send9030(Record(L"P1", L"毛巾", L"5", L"6", L"8", L"2"));
        if (c.scanned) {
            m_answers.Dialog([&](CDialog* d) {
                Pump();
                Type(d->GetDlgItem(CSelProdByCodeDlg::IDC_COUNT), L"3");
                Type(d->GetDlgItem(CSelProdByCodeDlg::IDC_CODE), L"6901");
                KeyPress(d->GetDlgItem(CSelProdByCodeDlg::IDC_CODE)->m_hWnd, VK_RETURN);
                PumpUntil([d] { return Closing(d); });
                if (!Closing(d)) d->EndDialog(IDCANCEL);
            });
            KeyPress(m_bill->List().m_hWnd, VK_F6);
        } else {
            Send9030(Record(L"P1", L"毛巾", L"5", L"6", L"8", L"3"));
        }
        // Kind and source are streamed into the failure text, because the cases share these lines.
        ASSERT_EQ(1, m_bill->RowCount()) << c.kind << c.scanned;
        EXPECT_EQ(c.count, m_bill->CellText(0, CProdReqStoreBillDlg::COL_COUNT).str()) << c.kind << c.scanned;
    }
    // Two records of one product in one message make two lines.
    m_bill->SendMessage(CVelToolBar::MSG_COMMAND, CProdReqStoreBillDlg::TOOL_NEW, 0);
    // The check for a known product looks at the lines present before the message, so two equal
    // records within one message both come in.
    Send9030(Record(L"P1", L"毛巾", L"5", L"6", L"8", L"1") + Record(L"P1", L"毛巾", L"5", L"6", L"8", L"1"));
    EXPECT_EQ(2, m_bill->RowCount());
}

// Setting 0 falls through: purchase 5, without it wholesale 6, without both retail 8. Settings 1,
// 2 and 3 name one price each, and 5 gives 0.00.
TEST_F(ReqStoreBillTest, TheLinePriceFollowsTheReqStorePriceSetting)
{
    struct Case {
        const wchar_t *setting, *in, *whole, *sale, *price;
    } cases[] = {
        {L"0", L"5", L"6", L"8", L"5.00"}, {L"0", L"0", L"6", L"8", L"6.00"}, {L"0", L"0", L"0", L"8", L"8.00"},
        {L"1", L"5", L"6", L"8", L"5.00"}, {L"2", L"5", L"6", L"8", L"6.00"}, {L"3", L"5", L"6", L"8", L"8.00"},
        {L"5", L"5", L"6", L"8", L"0.00"},
    };
    Open(0);
    for (const Case& c : cases) {
        // Changed while the editor is open, so the setting must be read when a line is added and
        // not once when the window is created.
        m_db->SaveSysSetting(L"ReqStorePrice", c.setting);
        m_bill->SendMessage(CVelToolBar::MSG_COMMAND, CProdReqStoreBillDlg::TOOL_NEW, 0);
        Send9030(Record(L"P1", L"毛巾", c.in, c.whole, c.sale, L"1"));
        ASSERT_EQ(1, m_bill->RowCount());
        EXPECT_EQ(c.price, m_bill->CellText(0, CProdReqStoreBillDlg::COL_PRICE).str()) << CString(c.setting).str();
    }
}

TEST_F(ReqStoreBillTest, APriceBillSavesEveryCountAsZeroAndMovesNoStock)
{
    Open(1);
    EXPECT_EQ(L"【价格调拨单】", [&] { CString t; m_bill->GetDlgItem(CProdReqStoreBillDlg::IDC_KIND)->GetWindowText(t); return t; }().str());
    Send9030(Record(L"P1", L"毛巾", L"5", L"6", L"8", L"4") + Record(L"P2", L"牙刷", L"0", L"0", L"3", L"2"));
    // The record brought a count of 4, but on a price bill the cell shows 0 from the start.
    EXPECT_EQ(L"0", m_bill->CellText(0, CProdReqStoreBillDlg::COL_COUNT).str());
    // The price may not be edited, the count may.
    ClickCell(m_bill->List(), 0, CProdReqStoreBillDlg::COL_PRICE);
    EXPECT_FALSE(m_bill->PriceEdit().IsWindowVisible());
    ClickCell(m_bill->List(), 0, CProdReqStoreBillDlg::COL_COUNT);
    ASSERT_TRUE(m_bill->CountEdit().IsWindowVisible());
    // Typing 7 is possible, and the save must still store 0. The reset therefore belongs to the
    // save and not only to the edit box.
    Type(&m_bill->CountEdit(), L"7");
    KeyPress(m_bill->CountEdit().m_hWnd, VK_RETURN);
    PickShops({L"东区"});
    EXPECT_EQ(L"调往[东区]的单据已经保存成功！", Press(CProdReqStoreBillDlg::IDC_SAVE).str());
    EXPECT_EQ(L"0", m_bill->CellText(0, CProdReqStoreBillDlg::COL_COUNT).str());
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_ReqStoreItem WHERE SendProdCount<>0"));
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_ReqStoreItem"));
    // Kept to show that the second save rewrites the same bill instead of making another with a
    // new number.
    const CString key = m_bill->FileKey(), code = m_bill->BillCode();
    // Saved again: the same bill. Sent: no stock moves.
    EXPECT_EQ(L"调往[东区]的单据已经保存成功！", Press(CProdReqStoreBillDlg::IDC_SAVE).str());
    EXPECT_EQ(key, m_bill->FileKey());
    EXPECT_EQ(code, m_bill->BillCode());
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_ReqStore"));
    EXPECT_EQ(L"调往[东区]的单据已经调出成功！", Press(CProdReqStoreBillDlg::IDC_SEND).str());
    EXPECT_DOUBLE_EQ(10, ProdStock(L"P1"));
    // Not even a ledger row with count 0 may be written, and no stock packet either; the bill
    // itself is uploaded all the same.
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_ProdStock"));
    EXPECT_TRUE(Packets("STOCKCHANGE").empty());
    ASSERT_EQ(1u, ServerFiles().size());
}

// A request only asks for goods, so the stock stays at 10 after sending. The button has another
// caption, but the summary text is the same as for the other kinds.
TEST_F(ReqStoreBillTest, ARequestBillIsSentWithConfirmApplyAndMovesNoStock)
{
    Open(2);
    CString caption;
    m_bill->GetDlgItem(CProdReqStoreBillDlg::IDC_SEND)->GetWindowText(caption);
    EXPECT_EQ(L"确认申请", caption.str());
    Send9030(Record(L"P1", L"毛巾", L"5", L"6", L"8", L"4"));
    PickShops({L"西区"});
    EXPECT_EQ(L"调往[西区]的单据已经调出成功！", Press(CProdReqStoreBillDlg::IDC_SEND).str());
    EXPECT_EQ(L"2", Col(L"SELECT DataType FROM T_ReqStore").str());
    EXPECT_DOUBLE_EQ(10, ProdStock(L"P1"));
    ASSERT_EQ(1u, ServerFiles().size());
    EXPECT_EQ("西区", ServerFiles()[0].toShopName);
}

// Each step leaves exactly one thing missing, first the shop, then the alias, then the lines, so
// each message can be tied to its own check.
TEST_F(ReqStoreBillTest, NothingIsSavedWithoutAliasShopOrLines)
{
    Open(0);
    Send9030(Record(L"P1", L"毛巾", L"5", L"6", L"8", L"4"));
    // No receiving shop.
    Click(m_bill->GetDlgItem(CProdReqStoreBillDlg::IDC_SAVE)->m_hWnd);
    EXPECT_EQ(L"请选择调入的分店名称！", LastNotice());
    PickShops({L"东区"});
    // The empty alias: the question, Yes opens the alias setting.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"");
    // The alias question is answered with 1, which must lead to the host command that opens the
    // setting instead of to a save.
    m_answers.ShowMessageBox(1);
    Click(m_bill->GetDlgItem(CProdReqStoreBillDlg::IDC_SAVE)->m_hWnd);
    ASSERT_FALSE(m_answers.MessageTexts().empty());
    EXPECT_EQ(L"您还没有设置店铺别名，无法使用分店调拨功能，是否现在设置？", m_answers.MessageTexts().back().str());
    ASSERT_FALSE(m_main->m_commands.empty());
    EXPECT_EQ(100, m_main->m_commands.back().nCmd);
    EXPECT_EQ(L"mob", m_main->m_commands.back().text1.str());
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_ReqStore"));
    // No line.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"总店");
    ClickCell(m_bill->List(), 0, CProdReqStoreBillDlg::COL_DELETE);
    EXPECT_EQ(0, m_bill->RowCount());
    // With the last line deleted the bill is empty again, and the add button must come back.
    EXPECT_TRUE(m_bill->AddButton()->IsWindowVisible());
    EXPECT_DOUBLE_EQ(0, m_bill->TotalAmount());
    Click(m_bill->GetDlgItem(CProdReqStoreBillDlg::IDC_SAVE)->m_hWnd);
    EXPECT_EQ(L"请添加货品明细！", LastNotice());
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_ReqStore"));
}

TEST_F(ReqStoreBillTest, RefreshingTheShopsOffersEveryOtherShopInLowerCase)
{
    // The server spells the own shop NorthShop while the alias is northshop. It must still be left
    // out of the offer, so the names are compared without regard to case.
    m_server->SetTransferAccount("boss", "pw", {"总店", "NorthShop", "东区"});
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"northshop");
    Open(0);
    Click(m_bill->GetDlgItem(CProdReqStoreBillDlg::IDC_REFRESH)->m_hWnd);
    EXPECT_EQ(L"店铺列表刷新成功！", LastNotice());
    std::set<std::wstring> offered;
    for (int i = 0; i < m_bill->Shops().GetItemCount(); ++i) offered.insert(m_bill->Shops().GetItemByIndex(i).GetString());
    // Compared as a set because the order of the offer is not part of the rule; the bars belong to
    // the selector's item format.
    EXPECT_EQ((std::set<std::wstring>{L"总店|||", L"东区|||"}), offered);
    // The stored list keeps all names as the server spells them, the own shop included; only the
    // offer leaves it out.
    EXPECT_EQ(L"总店|NorthShop|东区|", m_db->GetSysSetting(L"SHOPLIST", L"").str());
    // Only the own shop left: nothing to offer.
    m_server->SetTransferAccount("boss", "pw", {"NorthShop"});
    Click(m_bill->GetDlgItem(CProdReqStoreBillDlg::IDC_REFRESH)->m_hWnd);
    EXPECT_EQ(L"没有可以调拨的其他分店！", LastNotice());
    // The shops offered before must be removed, or a bill could still be addressed to one that the
    // account no longer has.
    EXPECT_EQ(0, m_bill->Shops().GetItemCount());
}

TEST_F(ReqStoreBillTest, CountsAreEditedInPlaceAndUpAndDownMoveTheEditor)
{
    Open(0);
    Send9030(Record(L"P1", L"毛巾", L"5", L"6", L"8", L"1") + Record(L"P2", L"牙刷", L"0", L"0", L"3", L"1"));
    ClickCell(m_bill->List(), 0, CProdReqStoreBillDlg::COL_COUNT);
    ASSERT_TRUE(m_bill->CountEdit().IsWindowVisible());
    Type(&m_bill->CountEdit(), L"4");
    // Down stores the 4 in the first row and opens the edit box on the second, so counts can be
    // typed one after another without the mouse.
    KeyPress(m_bill->CountEdit().m_hWnd, VK_DOWN);
    EXPECT_EQ(1, m_bill->EditRow());
    EXPECT_TRUE(m_bill->CountEdit().IsWindowVisible());
    EXPECT_EQ(L"4.00", m_bill->CellText(0, CProdReqStoreBillDlg::COL_COUNT).str());
    Type(&m_bill->CountEdit(), L"2");
    // Down on the last row closes the editor.
    KeyPress(m_bill->CountEdit().m_hWnd, VK_DOWN);
    EXPECT_FALSE(m_bill->CountEdit().IsWindowVisible());
    EXPECT_DOUBLE_EQ(6, m_bill->TotalCount());
    // 4 x 5.00 + 2 x 3.00 = 26, which also shows that the 2 was stored when the editor closed on
    // the last row.
    EXPECT_DOUBLE_EQ(26, m_bill->TotalAmount());
    ClickCell(m_bill->List(), 0, CProdReqStoreBillDlg::COL_COUNT);
    // Up on the first row has nowhere to go and closes the edit box, just like Down on the last.
    KeyPress(m_bill->CountEdit().m_hWnd, VK_UP);
    EXPECT_FALSE(m_bill->CountEdit().IsWindowVisible());
    // The price of a stock bill is edited the same way.
    ClickCell(m_bill->List(), 1, CProdReqStoreBillDlg::COL_PRICE);
    ASSERT_TRUE(m_bill->PriceEdit().IsWindowVisible());
    Type(&m_bill->PriceEdit(), L"2.5");
    // A click on another cell ends the edit and keeps the typed price, with no Return needed: 4 x
    // 5.00 + 2 x 2.50 = 25.
    ClickCell(m_bill->List(), 1, CProdReqStoreBillDlg::COL_TYPE);
    EXPECT_FALSE(m_bill->PriceEdit().IsWindowVisible());
    EXPECT_DOUBLE_EQ(25, m_bill->TotalAmount());
}

TEST_F(ReqStoreBillTest, PrintingNeedsASavedBillAndPrintsItsNumberAndProducts)
{
    // The report templates come from the build's output folder, which this environment variable
    // must name; without it the test stops here.
    const char* bin = std::getenv("VEL_BIN_DIR");
    ASSERT_NE(nullptr, bin);
    std::filesystem::copy(std::string(bin) + "/Report", Path("Report"), std::filesystem::copy_options::recursive);
    // The rows to print go into a database of their own, made fresh in the test's folder.
    CPrintDBAdapter::RecreatePrintDB(Folder() + L"/PrintDB.db");
    Open(0);
    Send9030(Record(L"P1", L"毛巾", L"5", L"6", L"8", L"4"));
    m_bill->SendMessage(CVelToolBar::MSG_COMMAND, CProdReqStoreBillDlg::TOOL_PRINT, 0);
    EXPECT_EQ(L"请先保存调拨单后再打印", LastNotice());
    PickShops({L"东区"});
    Press(CProdReqStoreBillDlg::IDC_SAVE);
    const size_t before = m_main->m_commands.size();
    m_bill->SendMessage(CVelToolBar::MSG_COMMAND, CProdReqStoreBillDlg::TOOL_PREVIEW, 0);
    // The editor does not print by itself: it fills the print table and sends the host one
    // command, which is only recorded here.
    ASSERT_EQ(before + 1, m_main->m_commands.size());
    EXPECT_EQ(115, m_main->m_commands.back().nCmd);
    CppSQLite3Query q = CPrintDBAdapter::GetInstance()->ExecQuery(L"SELECT BillCode,ProdName FROM R_REQSTOREBILL");
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(m_bill->BillCode(), CString(q.getStringField(0)));
    // Ends the query before the report engine and the later CloseDB work on the same database.
    q.finalize();
    // The report engine prints the filled rows into a PDF, as the main window does.
    CUtil::SetVelClientINIVal(L"PRINTER", L"调拨单", vel::report::kPdfPrinterName);
    CUtil::SetVelClientINIVal(L"PRINTER", L"调拨单_PaperName", L"A4");
    CUtil::SetVelClientINIVal(L"PRINTER", L"调拨单_Orientation", L"1");
    // The list of reports has to be loaded before one can be printed by its name.
    ASSERT_TRUE(CPrintHost::GetInstance()->LoadRptList());
    CPrintHost::GetInstance()->ShowPrintDlg(0, L"调拨单", 1);
    const QStringList pdfs = QDir(QString::fromStdString(Path("Print"))).entryList({QStringLiteral("调拨单_*.pdf")}, QDir::Files);
    ASSERT_EQ(1, pdfs.size());
    const std::string text = PdfText(Path("Print/" + pdfs[0].toStdString()));
    // The PDF text is UTF-8, so the bill number is converted before the search.
    EXPECT_NE(std::string::npos, text.find(m_bill->BillCode().ToUtf8())) << text;
    EXPECT_NE(std::string::npos, text.find("毛巾")) << text;
    // The print host goes before the print database it reads from, and the database is closed
    // before its instance is destroyed.
    CPrintHost::DestroyInstance();
    CPrintDBAdapter::GetInstance()->CloseDB();
    CPrintDBAdapter::DestroyInstance();
    // "新建" after a save clears the lines; printing then needs a save again.
    m_bill->SendMessage(CVelToolBar::MSG_COMMAND, CProdReqStoreBillDlg::TOOL_NEW, 0);
    EXPECT_EQ(0, m_bill->RowCount());
    // The new bill has not been saved, so printing must be refused again even though the bill
    // before it was saved.
    m_bill->SendMessage(CVelToolBar::MSG_COMMAND, CProdReqStoreBillDlg::TOOL_PRINT, 0);
    EXPECT_EQ(L"请先保存调拨单后再打印", LastNotice());
    // "调拨单列表" opens the list through the host.
    m_bill->SendMessage(CVelToolBar::MSG_COMMAND, CProdReqStoreBillDlg::TOOL_LIST, 0);
    // The list is another page, so the editor asks the host to open it, with command 101 and the
    // function code FDBDLB.
    EXPECT_EQ(101, m_main->m_commands.back().nCmd);
    EXPECT_EQ(L"FDBDLB", m_main->m_commands.back().text1.str());
}

} // namespace
} // namespace vel::testing
