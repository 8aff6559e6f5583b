// The transfer bill list, the receiving and confirming dialog and the other
// branches' stock, driven as a user of shop 总店 against a stand-in of the
// mobile service. Bills of other shops reach the service as uploads made
// in their name, and come back through "读取最新调拨单".
#include "ProdTestFixture.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "PrintDBAdapter.h"
#include "PrintHost.h"
#include "ProdOhterShopStockDlg.h"
#include "ProdReqStoreBillDlg.h"
#include "ProdReqStoreConfrimDlg.h"
#include "ProdReqStoreListDlg.h"
#include "StandInServer.h"
#include "Util.h"
#include "VelReport.h"
#include "VelServerUrlEx.h"
#include "VelSubClassWnd.h"

#include <QDir>

#include <filesystem>

namespace vel::testing {
namespace {

StandInAnswer ListBody(std::string body)
{
    StandInAnswer a;
    a.body = std::move(body);
    return a;
}

const char kListUpload[] = "/velhubMob/pcUpload";
const char kListCheck[] = "/velhubMob/intf_dbdCheckUpdate";

struct ListLine {
    const wchar_t *prod, *name, *code;
    double count, price;
    int status;
    const wchar_t* sendRemark;
};

class ReqStoreListTest : public ProdPictureTest {
protected:
    void SetUp() override
    {
        ProdPictureTest::SetUp();
        m_server = std::make_unique<StandInServer>();
        m_server->SetTransferAccount("boss", "pw", {"总店", "东区", "西区"});
        CString port;
        port.Format(L"%d", m_server->Port());
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerHost", L"127.0.0.1");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MobServerPort", port);
        CVelServerUrlEx::LoadSettings();
        Shop(L"总店");
        m_main->m_strCloudUser = L"boss";
        m_main->m_strCloudPsw = L"pw";
        m_db->SaveSysSetting(L"SHOPLIST", L"总店|东区|西区|");
        AddTransferCatalogue();
    }
    void TearDown() override
    {
        if (m_list && m_list->IsWindow()) m_list->DestroyWindow();
        m_list.reset();
        ProdPictureTest::TearDown();
        m_server.reset();
    }
    static void Shop(const wchar_t* name) { CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", name); }
    static CString Today() { return CUtil::GetCurDateTimeString(); }

    // A bill as it lies in this shop's tables.
    void AddBill(const wchar_t* key, const wchar_t* code, int type, int status, int dataType, const wchar_t* from,
                 const wchar_t* to, std::initializer_list<ListLine> lines, const wchar_t* sendRemark = L"",
                 const wchar_t* recRemark = L"", const wchar_t* reqKey = L"")
    {
        const CString now = Today();
        CString n;
        CStringArray head;
        n.Format(L"%d", type);
        head.Add(n);
        double count = 0, amount = 0;
        for (const ListLine& l : lines) {
            count += l.count;
            amount += l.count * l.price;
        }
        for (const CString& s : {CString(key), CString(code), CString(from), CString(to), now, CString(),
                                 CString(sendRemark), CString(recRemark)})
            head.Add(s);
        n.Format(L"%.2f", count);
        head.Add(n);
        n.Format(L"%.2f", amount);
        head.Add(n);
        head.Add(L"0");
        n.Format(L"%d", status);
        head.Add(n);
        head.Add(now);
        head.Add(now);
        head.Add(L"");
        n.Format(L"%d", dataType);
        head.Add(n);
        head.Add(reqKey);
        std::vector<CStringArray> rows;
        for (const ListLine& l : lines) {
            CStringArray r;
            CString c, a, p, st;
            c.Format(L"%.2f", l.count);
            a.Format(L"%.2f", l.count * l.price);
            p.Format(L"%.2f", l.price);
            st.Format(L"%d", l.status);
            for (const CString& s : {CString(code), now, CString(), CString(l.prod), CString(), CString(l.code),
                                     CString(l.name), CString(), CString(), CString(L"日用"), CString(L"个"), p,
                                     CString(L"8"), CString(L"6"), CString(L"5"), c, a, CString(L"0"),
                                     CString(l.sendRemark ? l.sendRemark : L""), CString(), st, now, now,
                                     CString(L"1"), CString(), CString()})
                r.Add(s);
            rows.push_back(r);
        }
        CProductBLL bll;
        ASSERT_TRUE(vel::db::InTransaction([&] { return bll.SaveReqStoreBillData(head, rows) != FALSE; }));
    }
    // A bill another shop sent to this one, waiting on the service: made in
    // its name here, uploaded, and forgotten again.
    void ArriveFrom(const wchar_t* key, const wchar_t* code, const wchar_t* from, int dataType,
                    std::initializer_list<ListLine> lines, const wchar_t* sendRemark = L"")
    {
        AddBill(key, code, 1, 1, dataType, from, L"总店", lines, sendRemark);
        CProductBLL bll;
        CString message;
        ASSERT_TRUE(bll.UploadReqStoreBill(message, key, L"boss", L"pw", L"1")) << message.str();
        ASSERT_TRUE(bll.DeleteReqStoreBill(key));
    }
    CProdReqStoreListDlg* OpenList()
    {
        m_list = std::make_unique<CProdReqStoreListDlg>(&m_host);
        m_list->m_pPluginMain = m_main.get();
        m_list->m_strFuncCode = L"FDBDLB";
        EXPECT_TRUE(m_list->Create(CProdReqStoreListDlg::IDD, &m_host));
        m_list->MoveWindow(0, 0, 1150, 700);
        m_list->ShowWindow(SW_SHOW);
        // The first load comes from its timer.
        EXPECT_TRUE(PumpUntilSettled(m_list->m_hWnd));
        return m_list.get();
    }
    static POINT CellPoint(CVelListCtrlBase& list, int row, int col)
    {
        CRect rc;
        list.GetSubItemRect(row, col, LVIR_BOUNDS, rc);
        return POINT{rc.left + std::min(12, rc.Width() / 2), rc.CenterPoint().y};
    }
    void ClickCell(CVelListCtrlBase& list, int row, int col) { Click(list.m_hWnd, CellPoint(list, row, col)); }
    // "读取最新调拨单", agreeing to apply what it found.
    void ReadLatest(bool expectQuestion = true)
    {
        if (expectQuestion) m_answers.ShowMessageBox(1);
        m_list->SendMessage(CVelToolBar::MSG_COMMAND, CProdReqStoreListDlg::TOOL_CHECK, 0);
        Pump();
    }
    // Opens the row's first link; the action drives the dialog.
    void OpenRow(const wchar_t* key, const std::function<void(CProdReqStoreConfrimDlg&)>& action)
    {
        const int row = m_list->RowOf(key);
        ASSERT_GE(row, 0) << CString(key).str();
        bool ran = false;
        m_answers.Dialog([&](CDialog* d) {
            auto* dlg = dynamic_cast<CProdReqStoreConfrimDlg*>(d);
            ASSERT_NE(dlg, nullptr);
            // The lines come from its timer.
            ASSERT_TRUE(PumpUntilSettled(d->m_hWnd));
            ran = true;
            action(*dlg);
            if (!Closing(dlg)) dlg->Close(IDCANCEL);
        });
        ClickCell(m_list->List(), row, CProdReqStoreListDlg::COL_OPEN);
        Pump();
        EXPECT_TRUE(ran);
    }
    void TypeCell(CProdReqStoreConfrimDlg& d, int row, int col, const std::wstring& text)
    {
        ClickCell(d.List(), row, col);
        CWnd* edit = col == CProdReqStoreConfrimDlg::COL_REC ? static_cast<CWnd*>(&d.CountEdit())
                                                              : static_cast<CWnd*>(&d.RemarkEdit());
        ASSERT_TRUE(edit->IsWindowVisible());
        Type(edit, text);
    }
    std::vector<StandInTransferFile> ServerFiles() const { return m_server->TransferFiles("boss"); }
    std::string LastStatusOnServer(const char* key) const
    {
        std::string status;
        for (const auto& f : ServerFiles())
            if (f.fileKey == key) status = f.fileStatus;
        return status;
    }
    int Uploads() const { return m_server->Count(kListUpload); }
    CString Col(const wchar_t* sql) { return Scalar(sql); }

    std::unique_ptr<StandInServer> m_server;
    std::unique_ptr<CProdReqStoreListDlg> m_list;
    ScriptedAnswers m_answers;
};

// ---- the list -----------------------------------------------------------------

TEST_F(ReqStoreListTest, RowsShowTheBillsKindsLinksAndStatesAndTheFiltersChooseThem)
{
    AddBill(L"K1", L"DB001", 1, 0, 0, L"总店", L"东区", {{L"P1", L"毛巾", L"6901", 2, 5, 0, L""}});
    AddBill(L"K2", L"DB002", 1, 1, 0, L"总店", L"东区", {{L"P1", L"毛巾", L"6901", 3, 5, 1, L""}});
    AddBill(L"K3", L"DB003", 2, 1, 2, L"西区", L"总店", {{L"P2", L"牙刷", L"6902", 4, 3, 1, L""}});
    AddBill(L"K4", L"DB004", 1, 4, 0, L"总店", L"西区", {{L"P2", L"牙刷", L"6902", 1, 3, 4, L""}});
    AddBill(L"K5", L"DB005", 2, 1, 1, L"东区", L"总店", {{L"P1", L"毛巾", L"6901", 1, 8, 1, L""}});
    AddBill(L"K6", L"DB006", 1, 5, 0, L"总店", L"东区", {{L"P1", L"毛巾", L"6901", 1, 5, 5, L""}});
    AddBill(L"K7", L"DB007", 1, -1, 0, L"总店", L"西区", {{L"P1", L"毛巾", L"6901", 1, 5, -1, L""}});
    OpenList();
    using L = CProdReqStoreListDlg;
    struct Case {
        const wchar_t *key, *kind, *open, *remove, *state;
        bool shaded;
    } cases[] = {
        {L"K1", L"库存单", L"调出", L"删除", L"等待调出", false},
        {L"K2", L"库存单", L"详情", L"撤回", L"等待签收", false},
        {L"K3", L"申请单", L"审核", L"删除", L"等待接收", false},
        {L"K4", L"库存单", L"确认", L"删除", L"分店拒签或部分签收", true},
        {L"K5", L"价格单", L"签收", L"删除", L"等待接收", false},
    };
    // Only unfinished bills (0, 1, 4) while the box is ticked.
    ASSERT_EQ(5, m_list->List().GetItemCount());
    for (const Case& c : cases) {
        const int r = m_list->RowOf(c.key);
        ASSERT_GE(r, 0) << CString(c.key).str();
        EXPECT_EQ(c.kind, m_list->CellText(r, L::COL_KIND).str());
        EXPECT_EQ(c.open, m_list->CellText(r, L::COL_OPEN).str()) << CString(c.key).str();
        EXPECT_EQ(c.remove, m_list->CellText(r, L::COL_REMOVE).str()) << CString(c.key).str();
        EXPECT_EQ(c.state, m_list->CellText(r, L::COL_STATE).str()) << CString(c.key).str();
        EXPECT_EQ(L"->", m_list->CellText(r, L::COL_ARROW).str());
    }
    // Newest number first.
    EXPECT_EQ(L"DB005", m_list->CellText(0, L::COL_CODE).str());
    EXPECT_EQ(L"出：2.00", m_list->CellText(m_list->RowOf(L"K1"), L::COL_SEND_COUNT).str());
    // The totals row adds the rows' counts and amounts.
    EXPECT_EQ(L"出货：11.00", m_list->List().GetSumText(L::COL_KIND).str());
    EXPECT_EQ(L"金额：48.00", m_list->List().GetSumText(L::COL_AMOUNT).str());
    GrabToPng(m_list->m_hWnd, OutputFolder() + "/transfer_bill_list.png");

    // Unticked: every bill, the withdrawn and finished ones too.
    Click(m_list->GetDlgItem(L::IDC_PENDING)->m_hWnd);
    Pump();
    EXPECT_EQ(7, m_list->List().GetItemCount());
    EXPECT_EQ(L"删除", m_list->CellText(m_list->RowOf(L"K7"), L::COL_REMOVE).str());
    // The shop filter keeps the bills that name the shop.
    m_list->Shops().SetWindowTextW(L"西区");
    Click(m_list->GetDlgItem(L::IDC_QUERY)->m_hWnd);
    Pump();
    EXPECT_EQ(3, m_list->List().GetItemCount());
    EXPECT_GE(m_list->RowOf(L"K7"), 0);
    // A date range before the bills lists none, and the totals say so.
    m_list->FromDate().SetTime(COleDateTime(2020, 1, 1, 0, 0, 0));
    CWnd* to = m_list->GetDlgItem(L::IDC_TO);
    static_cast<CVelDateTime*>(to)->SetTime(COleDateTime(2020, 1, 2, 0, 0, 0));
    Click(m_list->GetDlgItem(L::IDC_QUERY)->m_hWnd);
    Pump();
    EXPECT_EQ(0, m_list->List().GetItemCount());
    EXPECT_EQ(L"出货：0.00", m_list->List().GetSumText(L::COL_KIND).str());
}

TEST_F(ReqStoreListTest, NewBillsOpenTheEditorThroughTheHostAndNeedTheirRights)
{
    OpenList();
    struct {
        int tool;
        const wchar_t* kind;
    } tools[] = {{CProdReqStoreListDlg::TOOL_STOCK, L"0"}, {CProdReqStoreListDlg::TOOL_PRICE, L"1"},
                 {CProdReqStoreListDlg::TOOL_REQUEST, L"2"}};
    for (const auto& t : tools) {
        m_main->m_commands.clear();
        m_list->SendMessage(CVelToolBar::MSG_COMMAND, t.tool, 0);
        ASSERT_EQ(1u, m_main->m_commands.size());
        const HostCommandRecord& c = m_main->m_commands[0];
        EXPECT_EQ(101, c.nCmd);
        EXPECT_EQ(L"FDBDMX", c.text1.str());
        EXPECT_EQ(L"", c.text2.str());
        EXPECT_EQ(t.kind, c.text3.str());
        EXPECT_EQ(L"0", c.text4.str());
    }
    // A clerk with the stock right only.
    AsClerk({L"030701"});
    m_main->m_commands.clear();
    m_list->SendMessage(CVelToolBar::MSG_COMMAND, CProdReqStoreListDlg::TOOL_PRICE, 0);
    EXPECT_TRUE(m_main->m_commands.empty());
    EXPECT_EQ(L"您没有权限，请联系管理员！", LastNotice());
    m_list->SendMessage(CVelToolBar::MSG_COMMAND, CProdReqStoreListDlg::TOOL_STOCK, 0);
    EXPECT_EQ(1u, m_main->m_commands.size());
    // Opening an unsent bill of this shop goes to the editor with its key.
    AddBill(L"K1", L"DB001", 1, 0, 0, L"总店", L"东区", {{L"P1", L"毛巾", L"6901", 2, 5, 0, L""}});
    AsClerk({L"030702"});
    Click(m_list->GetDlgItem(CProdReqStoreListDlg::IDC_QUERY)->m_hWnd);
    Pump();
    m_main->m_commands.clear();
    ClickCell(m_list->List(), m_list->RowOf(L"K1"), CProdReqStoreListDlg::COL_OPEN);
    ASSERT_EQ(1u, m_main->m_commands.size());
    EXPECT_EQ(L"K1", m_main->m_commands[0].text2.str());
    EXPECT_EQ(L"0", m_main->m_commands[0].text3.str());
}

// ---- receiving and confirming ---------------------------------------------------

// The whole round: 东区 sends two products; this shop reads, signs one with
// another count, refuses the other, confirms; 东区 confirms the refusal.
TEST_F(ReqStoreListTest, AStockBillIsReadSignedAndRefusedHereThenTheRefusalIsConfirmedBySender)
{
    using C = CProdReqStoreConfrimDlg;
    ArriveFrom(L"E1", L"DB101", L"东区", 0,
               {{L"P1", L"毛巾", L"6901", 4, 5, 1, L"易碎"}, {L"P2", L"牙刷", L"6902", 2, 3, 1, L""}}, L"随车发出");
    OpenList();
    ReadLatest();
    ASSERT_GE(m_answers.MessageTexts().size(), 1u);
    EXPECT_EQ(L"调拨单有更新，是否立刻更新？", m_answers.MessageTexts().back().str());
    EXPECT_EQ(L"调拨单更新成功,请及时处理相关状态的单据！", LastNotice());
    const int row = m_list->RowOf(L"E1");
    ASSERT_GE(row, 0);
    EXPECT_EQ(L"签收", m_list->CellText(row, CProdReqStoreListDlg::COL_OPEN).str());
    EXPECT_EQ(L"2", Col(L"SELECT Type FROM T_ReqStore WHERE FileKey='E1'").str());

    OpenRow(L"E1", [&](C& d) {
        ASSERT_EQ(2, d.List().GetItemCount());
        EXPECT_EQ(L"库存调拨单", [&] { CString t; d.GetWindowText(t); return t; }().str());
        EXPECT_EQ(L"处理完每一行需要签收的数据后，点击右边【确认完成】按钮", d.HintText().str());
        // Sign the towels with three instead of four, refuse the brushes.
        ClickCell(d.List(), 0, C::COL_SIGN);
        EXPECT_EQ(L"4.00", d.List().GetItemText(0, C::COL_REC).str());
        TypeCell(d, 0, C::COL_REC, L"3");
        EXPECT_EQ(L"3.00", d.List().GetItemText(0, C::COL_REC).str());
        ClickCell(d.List(), 1, C::COL_REFUSE);
        EXPECT_EQ(L"已拒签 等待完成", d.List().GetItemText(1, C::COL_STATE).str());
        EXPECT_EQ(L"", d.List().GetItemText(1, C::COL_REC).str());
        GrabToPng(d.m_hWnd, OutputFolder() + "/transfer_bill_receiving.png");
        // A different count needs a remark.
        const int uploads = Uploads();
        Click(d.GetDlgItem(C::IDC_DONE)->m_hWnd);
        EXPECT_EQ(L"第1行出库数量和签收数量不一致，请填写签收备注说明！", LastNotice());
        EXPECT_EQ(uploads, Uploads());
        EXPECT_EQ(L"1", Col(L"SELECT Status FROM T_ReqStore WHERE FileKey='E1'").str());
        TypeCell(d, 0, C::COL_REMARK, L"少一条");
        m_answers.ShowMessageBox(1);
        Click(d.GetDlgItem(C::IDC_DONE)->m_hWnd);
        EXPECT_EQ(L"调拨单处理成功！", m_answers.MessageTexts().back().str());
        EXPECT_TRUE(Closing(&d));
        EXPECT_EQ(1, d.Changed());
    });
    // The bill: refused in part; the signed line in stock, the refused not.
    EXPECT_EQ(L"4", Col(L"SELECT Status FROM T_ReqStore WHERE FileKey='E1'").str());
    EXPECT_EQ(L"2|4", Joined(L"SELECT Status FROM T_ReqStoreItem WHERE FileKey='E1' ORDER BY ProdID"));
    EXPECT_DOUBLE_EQ(13, ProdStock(L"P1"));
    EXPECT_DOUBLE_EQ(20, ProdStock(L"P2"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_ProdStock WHERE ChangeType='调拨入库' AND ProdID='P1' AND Count=3"));
    EXPECT_EQ("4", LastStatusOnServer("E1"));
    EXPECT_FALSE(Packets("STOCKCHANGE").empty());
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='调拨单' AND OperateType='处理'"));
    // The sender's remarks stay as they came.
    EXPECT_EQ(L"随车发出", Col(L"SELECT SendRemark FROM T_ReqStore WHERE FileKey='E1'").str());
    EXPECT_EQ(L"易碎", Col(L"SELECT SendRemark FROM T_ReqStoreItem WHERE FileKey='E1' AND ProdID='P1'").str());
    EXPECT_EQ(L"少一条", Col(L"SELECT RecRemark FROM T_ReqStoreItem WHERE FileKey='E1' AND ProdID='P1'").str());
    // The list shows the new state, shaded.
    EXPECT_EQ(L"分店拒签或部分签收", m_list->CellText(m_list->RowOf(L"E1"), CProdReqStoreListDlg::COL_STATE).str());

    // Now as 东区: its own copy of the bill, sent, comes back refused.
    ASSERT_TRUE(CProductBLL().DeleteReqStoreBill(L"E1"));
    AddBill(L"E1", L"DB101", 1, 1, 0, L"东区", L"总店",
            {{L"P1", L"毛巾", L"6901", 4, 5, 1, L"易碎"}, {L"P2", L"牙刷", L"6902", 2, 3, 1, L""}}, L"随车发出");
    Shop(L"东区");
    m_db->SaveSysSetting(L"LASTRSUPDATETIME", L"");
    ReadLatest();
    EXPECT_EQ(L"调拨单更新成功,请及时处理相关状态的单据！", LastNotice());
    EXPECT_EQ(L"4", Col(L"SELECT Status FROM T_ReqStore WHERE FileKey='E1'").str());
    EXPECT_EQ(L"1", Col(L"SELECT Type FROM T_ReqStore WHERE FileKey='E1'").str());
    EXPECT_EQ(L"确认", m_list->CellText(m_list->RowOf(L"E1"), CProdReqStoreListDlg::COL_OPEN).str());
    const double brushes = ProdStock(L"P2");
    OpenRow(L"E1", [&](C& d) {
        ASSERT_EQ(2, d.List().GetItemCount());
        const int refused = d.List().GetItemText(0, C::COL_SIGN) == L"确认" ? 0 : 1;
        EXPECT_EQ(L"确认", d.List().GetItemText(refused, C::COL_SIGN).str());
        EXPECT_EQ(L"", d.List().GetItemText(1 - refused, C::COL_SIGN).str());
        ClickCell(d.List(), refused, C::COL_SIGN);
        m_answers.ShowMessageBox(1);
        Click(d.GetDlgItem(C::IDC_DONE)->m_hWnd);
        EXPECT_EQ(L"调拨单处理成功！", m_answers.MessageTexts().back().str());
    });
    EXPECT_EQ(L"5", Col(L"SELECT Status FROM T_ReqStore WHERE FileKey='E1'").str());
    EXPECT_EQ("5", LastStatusOnServer("E1"));
    // The refused brushes are back in 东区's stock.
    EXPECT_DOUBLE_EQ(brushes + 2, ProdStock(L"P2"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_ProdStock WHERE ProdID='P2' AND Remark LIKE '调拨单拒签确认回库%'"));
}

TEST_F(ReqStoreListTest, AnUndecidedLineOrARefusedUploadWritesNothing)
{
    using C = CProdReqStoreConfrimDlg;
    AddBill(L"R1", L"DB201", 2, 1, 0, L"西区", L"总店",
            {{L"P1", L"毛巾", L"6901", 2, 5, 1, L""}, {L"P2", L"牙刷", L"6902", 1, 3, 1, L""}});
    OpenList();
    OpenRow(L"R1", [&](C& d) {
        ClickCell(d.List(), 0, C::COL_SIGN);
        Click(d.GetDlgItem(C::IDC_DONE)->m_hWnd);
        EXPECT_EQ(L"第2行数据未处理 ，请先处理该行数据后再确认保存！", LastNotice());
        // Both signed; the service refuses the new status.
        ClickCell(d.List(), 1, C::COL_SIGN);
        m_server->SetAnswerOnce(kListUpload, ListBody("-3"));
        m_answers.ShowMessageBox(1);
        Click(d.GetDlgItem(C::IDC_DONE)->m_hWnd);
        EXPECT_EQ(L"调拨单处理失败,原因：调拨单已被修改，请更新调拨单最新状态后再处理！", m_answers.MessageTexts().back().str());
        EXPECT_FALSE(Closing(&d));
        // The rows stay as the user left them; closing asks first.
        EXPECT_EQ(L"已签收 等待完成", d.List().GetItemText(1, C::COL_STATE).str());
        m_answers.ShowMessageBox(2);
        d.SendMessage(CVelSubClassWnd::MSG_CLOSE, 0, 0);
        EXPECT_EQ(L"调拨单已经处理，是否确认完成处理？", m_answers.MessageTexts().back().str());
        EXPECT_FALSE(Closing(&d));
        m_answers.ShowMessageBox(1);
        d.SendMessage(CVelSubClassWnd::MSG_CLOSE, 0, 0);
        EXPECT_TRUE(Closing(&d));
    });
    EXPECT_EQ(L"1", Col(L"SELECT Status FROM T_ReqStore WHERE FileKey='R1'").str());
    EXPECT_EQ(L"1|1", Joined(L"SELECT Status FROM T_ReqStoreItem WHERE FileKey='R1'"));
    EXPECT_DOUBLE_EQ(10, ProdStock(L"P1"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_ProdStock WHERE ChangeType='调拨入库'"));
    EXPECT_TRUE(Packets("STOCKCHANGE").empty());
}

TEST_F(ReqStoreListTest, BatchActionsTakeTheTickedRowsAndAskForATick)
{
    using C = CProdReqStoreConfrimDlg;
    AddBill(L"B1", L"DB301", 2, 1, 0, L"西区", L"总店",
            {{L"P1", L"毛巾", L"6901", 2, 5, 1, L""}, {L"P2", L"牙刷", L"6902", 1, 3, 1, L""}});
    OpenList();
    OpenRow(L"B1", [&](C& d) {
        d.SendMessage(CVelToolBar::MSG_COMMAND, C::TOOL_FIRST, 0);
        EXPECT_EQ(L"请勾选需要批量处理的行！", LastNotice());
        // The select-all box ticks every row that can be signed.
        d.SendMessage(CVelToolBar::MSG_CHECK, 1, 0);
        EXPECT_EQ(1, d.List().GetCheckbox(0, C::COL_CHECK));
        EXPECT_EQ(1, d.List().GetCheckbox(1, C::COL_CHECK));
        d.SendMessage(CVelToolBar::MSG_COMMAND, C::TOOL_SECOND, 0);
        EXPECT_EQ(L"4|4", d.List().GetItemText(0, C::COL_DO_STATUS) + L"|" + d.List().GetItemText(1, C::COL_DO_STATUS));
        // The ticks are cleared after a batch.
        EXPECT_EQ(0, d.List().GetCheckbox(0, C::COL_CHECK));
        EXPECT_EQ(0, d.ToolBar().GetCheckBox());
        ClickCell(d.List(), 1, C::COL_CHECK);
        d.SendMessage(CVelToolBar::MSG_COMMAND, C::TOOL_FIRST, 0);
        EXPECT_EQ(L"4|2", d.List().GetItemText(0, C::COL_DO_STATUS) + L"|" + d.List().GetItemText(1, C::COL_DO_STATUS));
        m_answers.ShowMessageBox(1);
        Click(d.GetDlgItem(C::IDC_DONE)->m_hWnd);
    });
    EXPECT_EQ(L"4", Col(L"SELECT Status FROM T_ReqStore WHERE FileKey='B1'").str());
    EXPECT_DOUBLE_EQ(21, ProdStock(L"P2"));
    EXPECT_DOUBLE_EQ(10, ProdStock(L"P1"));
}

TEST_F(ReqStoreListTest, APriceBillSignedHereReplacesThePricesAndMovesNoStock)
{
    using C = CProdReqStoreConfrimDlg;
    ArriveFrom(L"PR1", L"DB401", L"东区", 1, {{L"P1", L"毛巾", L"6901", 0, 9, 1, L""}});
    OpenList();
    ReadLatest();
    OpenRow(L"PR1", [&](C& d) {
        EXPECT_EQ(L"价格调拨单", [&] { CString t; d.GetWindowText(t); return t; }().str());
        EXPECT_FALSE(d.GetDlgItem(C::IDC_DONE)->IsWindowVisible());
        EXPECT_EQ(L"2", d.List().GetItemText(0, C::COL_DO_STATUS).str());
        m_answers.ShowMessageBox(1);
        m_answers.ShowMessageBox(1);
        d.SendMessage(CVelToolBar::MSG_COMMAND, C::TOOL_FIRST, 0);
        EXPECT_EQ(L"调拨单处理成功！", m_answers.MessageTexts().back().str());
    });
    EXPECT_EQ(L"2", Col(L"SELECT Status FROM T_ReqStore WHERE FileKey='PR1'").str());
    EXPECT_EQ("2", LastStatusOnServer("PR1"));
    // The record's prices (retail 8, wholesale 6, purchase 5) replace 毛巾's; no stock moves.
    EXPECT_EQ(L"8|6|5", Joined(L"SELECT SalePrice||'|'||WholeSalePrice||'|'||InPrice FROM T_Prod WHERE ProdID='P1'"));
    EXPECT_DOUBLE_EQ(10, ProdStock(L"P1"));
}

TEST_F(ReqStoreListTest, ARequestIsAnsweredInTheEditorOrRejected)
{
    using C = CProdReqStoreConfrimDlg;
    AddBill(L"Q1", L"DB501", 2, 1, 2, L"西区", L"总店", {{L"P1", L"毛巾", L"6901", 2, 5, 1, L""}});
    AddBill(L"Q2", L"DB502", 2, 1, 2, L"东区", L"总店", {{L"P2", L"牙刷", L"6902", 1, 3, 1, L""}});
    OpenList();
    m_main->m_commands.clear();
    OpenRow(L"Q1", [&](C& d) {
        EXPECT_EQ(L"点击上面的【同意申请】按钮生成调拨单，或【驳回申请】按钮", d.HintText().str());
        m_answers.ShowMessageBox(1);
        d.SendMessage(CVelToolBar::MSG_COMMAND, C::TOOL_FIRST, 0);
        EXPECT_TRUE(Closing(&d));
    });
    ASSERT_EQ(1u, m_main->m_commands.size());
    EXPECT_EQ(101, m_main->m_commands[0].nCmd);
    EXPECT_EQ(L"FDBDMX|Q1|0|1", m_main->m_commands[0].text1 + L"|" + m_main->m_commands[0].text2 + L"|" +
                                    m_main->m_commands[0].text3 + L"|" + m_main->m_commands[0].text4);
    // Agreeing writes nothing here.
    EXPECT_EQ(L"1", Col(L"SELECT Status FROM T_ReqStore WHERE FileKey='Q1'").str());

    // Rejecting: the service refuses once, then takes it.
    OpenRow(L"Q2", [&](C& d) {
        m_server->SetAnswerOnce(kListUpload, ListBody("-3"));
        m_answers.ShowMessageBox(1);
        d.SendMessage(CVelToolBar::MSG_COMMAND, C::TOOL_SECOND, 0);
        EXPECT_EQ(L"调拨单已被修改，请更新调拨单最新状态后再处理！", LastNotice());
        EXPECT_EQ(L"1", Col(L"SELECT Status FROM T_ReqStore WHERE FileKey='Q2'").str());
        m_answers.ShowMessageBox(1);
        d.SendMessage(CVelToolBar::MSG_COMMAND, C::TOOL_SECOND, 0);
        EXPECT_TRUE(Closing(&d));
    });
    EXPECT_EQ(L"5", Col(L"SELECT Status FROM T_ReqStore WHERE FileKey='Q2'").str());
    EXPECT_EQ("5", LastStatusOnServer("Q2"));
    // A rejected request is finished: it leaves the unfinished list.
    EXPECT_LT(m_list->RowOf(L"Q2"), 0);
    EXPECT_GE(m_list->RowOf(L"Q1"), 0);
}

TEST_F(ReqStoreListTest, TheReceivingDialogPrintsTheBill)
{
    const char* bin = std::getenv("VEL_BIN_DIR");
    ASSERT_NE(nullptr, bin);
    std::filesystem::copy(std::string(bin) + "/Report", Path("Report"), std::filesystem::copy_options::recursive);
    CPrintDBAdapter::RecreatePrintDB(Folder() + L"/PrintDB.db");
    AddBill(L"P9", L"DB901", 2, 1, 0, L"西区", L"总店", {{L"P1", L"毛巾", L"6901", 2, 5, 1, L""}});
    OpenList();
    m_main->m_commands.clear();
    OpenRow(L"P9", [&](CProdReqStoreConfrimDlg& d) {
        d.SendMessage(CVelToolBar::MSG_COMMAND, CProdReqStoreConfrimDlg::TOOL_PRINT, 0);
    });
    ASSERT_FALSE(m_main->m_commands.empty());
    EXPECT_EQ(114, m_main->m_commands.back().nCmd);
    CUtil::SetVelClientINIVal(L"PRINTER", L"调拨单", vel::report::kPdfPrinterName);
    CUtil::SetVelClientINIVal(L"PRINTER", L"调拨单_PaperName", L"A4");
    CUtil::SetVelClientINIVal(L"PRINTER", L"调拨单_Orientation", L"1");
    ASSERT_TRUE(CPrintHost::GetInstance()->LoadRptList());
    CPrintHost::GetInstance()->ShowPrintDlg(0, L"调拨单", 1);
    const QStringList pdfs = QDir(QString::fromStdString(Path("Print"))).entryList({QStringLiteral("调拨单_*.pdf")}, QDir::Files);
    ASSERT_EQ(1, pdfs.size());
    const std::string text = PdfText(Path("Print/" + pdfs[0].toStdString()));
    EXPECT_NE(std::string::npos, text.find("DB901")) << text;
    CPrintHost::DestroyInstance();
    CPrintDBAdapter::GetInstance()->CloseDB();
    CPrintDBAdapter::DestroyInstance();
}

// ---- withdrawing, deleting and reading ------------------------------------------------

TEST_F(ReqStoreListTest, AWithdrawalPutsTheStockBackBeforeItsUploadInOneTransaction)
{
    // A stock bill sent from here: its stock went out.
    AddBill(L"W1", L"DB601", 1, 0, 0, L"总店", L"东区", {{L"P1", L"毛巾", L"6901", 4, 5, 1, L""}});
    CProductBLL bll;
    CString message;
    ASSERT_EQ(CProductBLL::REQSEND_OK, bll.SendReqStoreBill(L"W1", L"DB601", L"东区", 0, L"", L"boss", L"pw", message));
    ASSERT_DOUBLE_EQ(6, ProdStock(L"P1"));
    OpenList();
    const int row = m_list->RowOf(L"W1");
    ASSERT_GE(row, 0);
    ASSERT_EQ(L"撤回", m_list->CellText(row, CProdReqStoreListDlg::COL_REMOVE).str());
    // The stock cannot come back: the service must not hear of a withdrawal.
    Exec(L"CREATE TRIGGER NoReturn BEFORE UPDATE ON T_Prod BEGIN SELECT RAISE(ABORT,'disk full'); END");
    const int uploads = Uploads();
    m_answers.ShowMessageBox(1);
    ClickCell(m_list->List(), row, CProdReqStoreListDlg::COL_REMOVE);
    Pump();
    EXPECT_EQ(uploads, Uploads());
    EXPECT_EQ("1", LastStatusOnServer("W1"));
    EXPECT_EQ(L"1", Col(L"SELECT Status FROM T_ReqStore WHERE FileKey='W1'").str());
    EXPECT_DOUBLE_EQ(6, ProdStock(L"P1"));
    Exec(L"DROP TRIGGER NoReturn");
    // A refused upload leaves the stock out and the bill sent.
    m_server->SetAnswerOnce(kListUpload, ListBody("-3"));
    m_answers.ShowMessageBox(1);
    m_answers.ShowMessageBox(1);
    ClickCell(m_list->List(), m_list->RowOf(L"W1"), CProdReqStoreListDlg::COL_REMOVE);
    Pump();
    EXPECT_EQ(L"调拨单处理失败,原因：调拨单已被修改，请更新调拨单最新状态后再处理！", m_answers.MessageTexts().back().str());
    EXPECT_DOUBLE_EQ(6, ProdStock(L"P1"));
    EXPECT_EQ(L"1", Col(L"SELECT Status FROM T_ReqStore WHERE FileKey='W1'").str());
    // Taken: withdrawn, the stock back, the service told.
    m_answers.ShowMessageBox(1);
    ClickCell(m_list->List(), m_list->RowOf(L"W1"), CProdReqStoreListDlg::COL_REMOVE);
    Pump();
    EXPECT_EQ(L"调拨单成功撤回，调出货品库存已经恢复！", LastNotice());
    EXPECT_EQ(L"-1", Col(L"SELECT Status FROM T_ReqStore WHERE FileKey='W1'").str());
    EXPECT_DOUBLE_EQ(10, ProdStock(L"P1"));
    EXPECT_EQ("-1", LastStatusOnServer("W1"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='调拨单' AND OperateType='撤回'"));
    // Withdrawn bills leave the unfinished list.
    EXPECT_LT(m_list->RowOf(L"W1"), 0);
}

TEST_F(ReqStoreListTest, OnlyFinishedOrUnsentBillsCanBeDeleted)
{
    struct Case {
        const wchar_t* key;
        int type, status;
        bool deleted;
    } cases[] = {{L"D0", 1, 0, true}, {L"D2", 1, 2, true}, {L"D5", 1, 5, true}, {L"DW", 1, -1, true},
                 {L"D3", 1, 3, false}, {L"D4", 1, 4, false}, {L"D1", 2, 1, false}};
    int n = 0;
    for (const Case& c : cases) {
        CString code;
        code.Format(L"DB7%02d", ++n);
        AddBill(c.key, code, c.type, c.status, 0, c.type == 1 ? L"总店" : L"西区", c.type == 1 ? L"东区" : L"总店",
                {{L"P1", L"毛巾", L"6901", 1, 5, c.status, L""}});
    }
    OpenList();
    Click(m_list->GetDlgItem(CProdReqStoreListDlg::IDC_PENDING)->m_hWnd);
    Pump();
    for (const Case& c : cases) {
        const int row = m_list->RowOf(c.key);
        ASSERT_GE(row, 0) << CString(c.key).str();
        if (c.deleted) m_answers.ShowMessageBox(1);
        ClickCell(m_list->List(), row, CProdReqStoreListDlg::COL_REMOVE);
        Pump();
        CString sql;
        sql.Format(L"SELECT COUNT(*) FROM T_ReqStore WHERE FileKey='%s'", c.key);
        EXPECT_EQ(c.deleted ? 0 : 1, Count(sql)) << CString(c.key).str();
        EXPECT_EQ(c.deleted ? L"该调拨单删除成功！" : L"该调拨单还没有处理完成，不允许删除！", LastNotice())
            << CString(c.key).str();
    }
    // Without the right nothing is asked.
    AsClerk({L"030702"});
    ClickCell(m_list->List(), m_list->RowOf(L"D3"), CProdReqStoreListDlg::COL_REMOVE);
    EXPECT_EQ(L"您没有删除或撤回调拨单权限，请联系管理员！", LastNotice());
}

TEST_F(ReqStoreListTest, ReadingTheLatestBillsUploadsAPendingRequestStatusFirst)
{
    // An answered request whose status 2 did not reach the service.
    AddBill(L"REQ7", L"DB801", 2, 2, 2, L"西区", L"总店", {{L"P1", L"毛巾", L"6901", 1, 5, 2, L""}});
    m_db->SaveSysSetting(L"REQSTOREPENDINGSTATUS", L"REQ7|");
    OpenList();
    ReadLatest(false);
    EXPECT_EQ("2", LastStatusOnServer("REQ7"));
    EXPECT_TRUE(CProductBLL::PendingReqStatusKeys().empty());
    // It went up before the check, so the check saw it.
    const std::vector<StandInRequest> requests = m_server->Requests();
    int upload = -1, check = -1;
    for (int i = 0; i < static_cast<int>(requests.size()); ++i) {
        if (requests[i].path == kListUpload && upload < 0) upload = i;
        if (requests[i].path == kListCheck) check = i;
    }
    ASSERT_GE(upload, 0);
    ASSERT_GE(check, 0);
    EXPECT_LT(upload, check);
    EXPECT_EQ(L"没有调拨单需要更新！", LastNotice());
    // A wrong password is told.
    m_main->m_strCloudPsw = L"wrong";
    m_list->DestroyWindow();
    OpenList();
    ReadLatest(false);
    EXPECT_EQ(L"云账号密码错误，请重新登录云账号！", LastNotice());
}

// ---- other branches' stock --------------------------------------------------------------

TEST_F(ReqStoreListTest, TheSeamArgumentIsSplitAfterThePrefixsOwnProductName)
{
    struct {
        const wchar_t *args, *prefix, *name;
    } cases[] = {
        {L"userName=a|password=p#1|shopName=s|productName=#毛巾", L"userName=a|password=p#1|shopName=s|productName=",
         L"毛巾"},
        {L"userName=a|password=p|productName=#A#B", L"userName=a|password=p|productName=", L"A#B"},
        {L"userName=a|password=p|productName=#", L"userName=a|password=p|productName=", L""},
    };
    for (const auto& c : cases) {
        CString prefix, name;
        ASSERT_TRUE(CProdOhterShopStockDlg::SplitArgs(c.args, prefix, name)) << CString(c.args).str();
        EXPECT_EQ(c.prefix, prefix.str());
        EXPECT_EQ(c.name, name.str());
    }
    CString prefix, name;
    EXPECT_FALSE(CProdOhterShopStockDlg::SplitArgs(L"userName=a#毛巾", prefix, name));
}

TEST_F(ReqStoreListTest, OtherBranchesStockIsAskedHalfASecondAfterOpeningAndOnEachQuery)
{
    m_server->SetOtherShopStock({{"东区", "毛巾", "红", "12", "条"}, {"西区", "毛巾", "", "3", "条"}});
    const CString prefix = L"userName=boss|password=pw|shopName=总店|userType=local|queryType=|productName=";
    bool ran = false;
    m_answers.Dialog([&](CDialog* d) {
        auto* dlg = dynamic_cast<CProdOhterShopStockDlg*>(d);
        ASSERT_NE(dlg, nullptr);
        ran = true;
        // Not asked yet when it shows; asked without a click.
        EXPECT_EQ(0, m_server->Count("/velhubMob/intf_queryOtherShopStock"));
        ASSERT_TRUE(PumpUntil([&] { return dlg->List().GetItemCount() == 2; }));
        EXPECT_EQ(L"东区", dlg->List().GetItemText(0, CProdOhterShopStockDlg::COL_SHOP).str());
        EXPECT_EQ(L"12 条", dlg->List().GetItemText(0, CProdOhterShopStockDlg::COL_COUNT).str());
        EXPECT_EQ(L"红", dlg->List().GetItemText(0, CProdOhterShopStockDlg::COL_PROP).str());
        EXPECT_FALSE(dlg->HintShown());
        const StandInRequest asked = m_server->Last("/velhubMob/intf_queryOtherShopStock");
        EXPECT_EQ("毛巾", asked.Field("productName"));
        EXPECT_EQ("总店", asked.Field("shopName"));
        GrabToPng(dlg->m_hWnd, OutputFolder() + "/other_branch_stock.png");
        // The three hints: no data, a refused password, no connection.
        struct {
            std::string body;
            int status;
            const wchar_t* hint;
        } replies[] = {{"000", 200, L"没有找到该货品其他分店的库存数据！"},
                       {"-1", 200, L"当前云账号密码验证失败，请重新登录云账号！"},
                       {"", 500, L"无法连接到服务器，请确认网络畅通！"},
                       {"{\"contents\":[]}", 200, L"没有找到该货品其他分店的库存数据！"}};
        for (const auto& r : replies) {
            StandInAnswer a = ListBody(r.body);
            a.status = r.status;
            m_server->SetAnswerOnce("/velhubMob/intf_queryOtherShopStock", a);
            const int before = m_server->Count("/velhubMob/intf_queryOtherShopStock");
            Type(dlg->GetDlgItem(CProdOhterShopStockDlg::IDC_NAME), L"牙刷");
            KeyPress(dlg->GetDlgItem(CProdOhterShopStockDlg::IDC_NAME)->m_hWnd, VK_RETURN);
            // The answer is shown by the time the request is counted and the timer's handler returned.
            EXPECT_TRUE(PumpUntil([&] { return m_server->Count("/velhubMob/intf_queryOtherShopStock") > before; }));
            Pump();
            EXPECT_TRUE(dlg->HintShown()) << r.body;
            EXPECT_EQ(r.hint, dlg->HintText().str()) << r.body;
            EXPECT_EQ(0, dlg->List().GetItemCount());
        }
        // A blank name is not asked for.
        const int asks = m_server->Count("/velhubMob/intf_queryOtherShopStock");
        Type(dlg->GetDlgItem(CProdOhterShopStockDlg::IDC_NAME), L"  ");
        Click(dlg->GetDlgItem(CProdOhterShopStockDlg::IDC_QUERY)->m_hWnd);
        ASSERT_TRUE(PumpUntilSettled(dlg->m_hWnd));
        EXPECT_EQ(L"请输入货品名称！", LastNotice());
        EXPECT_EQ(asks, m_server->Count("/velhubMob/intf_queryOtherShopStock"));
        dlg->Close(IDCANCEL);
    });
    // The product list's seam runs the dialog.
    vel::product::ResetSides();
    vel::product::Sides().modal(L"othershopstock", prefix + L"#毛巾");
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace vel::testing
