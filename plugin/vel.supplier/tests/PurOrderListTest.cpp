// The purchase order list driven as a user: both views, closed orders shown
// or not, ticking an order by its first line, closing, deleting and
// receiving the ticked orders into a new purchase bill.
#include "PurWindowFixture.h"

#include "PluginTestHost.h"
#include "PurBillLine.h"
#include "purchase/SPOrderBillListDlg.h"

namespace vel::testing {
namespace {

// Four orders dated March 2024 and an open list page over them. The tests reach orders by database
// id through Row and tick them with real clicks, so they do not depend on fixed row numbers.
class PurOrderListTest : public PurWindowTest {
protected:
    void SetUp() override
    {
        PurWindowTest::SetUp();
        // Both switches are kept between starts and the tests flip them, so each test begins in
        // the bill view with closed orders hidden.
        CUtil::SetVelClientINIVal(L"BILLSETTING", L"PURORDERLIST", L"0");
        CUtil::SetVelClientINIVal(L"BILLSETTING", L"PURORDERHIDE", L"0");
        // OK1: two lines of 甲供应商, 4 of the green tea already received;
        // OK2: a draft; OK3: O'Brien's; OK4: closed.
        m_o1 = SaveOrder(L"甲供应商", L"2024-03-05", {{L"P1", L"绿茶", 10, 9}, {L"P2", L"红茶", 5, 4}}, 1, 20, L"加急");
        // The 0 at the end saves it as a draft; the other three are saved with status 1 or the
        // default.
        m_o2 = SaveOrder(L"甲供应商", L"2024-03-06", {{L"P1", L"绿茶", 3, 10}}, 0);
        m_o3 = SaveOrder(L"O'Brien", L"2024-03-07", {{L"P2", L"红茶", 2, 5}});
        m_o4 = SaveOrder(L"甲供应商", L"2024-03-04", {{L"P1", L"绿茶", 1, 10}});
        // Status and received counts are written directly, on the order and on its lines alike,
        // because the list, the closing and the receiving look at both levels.
        Exec(L"UPDATE T_PurOrderMain SET ClientBillCode=BillCode; UPDATE T_PurOrderMain SET OrderStatus=5 WHERE PurID=" +
             m_o4 + L"; UPDATE T_PurOrderItem SET OrderStatus=5 WHERE PurID=" + m_o4 +
             L"; UPDATE T_PurOrderItem SET RecCount=4 WHERE ProdCode='P1' AND PurID=" + m_o1 +
             L"; UPDATE T_PurOrderMain SET RecCount=4 WHERE PurID=" + m_o1);
        // The page opens last, so that its query finds the orders in their final state.
        m_page = OpenPage();
    }
    // Returns null when the page could not be made, so a test should check m_page before using it.
    CSPOrderBillListDlg* OpenPage()
    {
        auto* page = Open<CSPOrderBillListDlg>(L"FCGDDLB01");
        EXPECT_NE(nullptr, page);
        if (!page) return nullptr;
        // The orders carry fixed dates, so the range is set to their month rather than left to
        // depend on the day the test runs.
        page->StartDate().SetTime(COleDateTime(2024, 3, 1, 0, 0, 0));
        page->EndDate().SetTime(COleDateTime(2024, 3, 31, 0, 0, 0));
        EXPECT_TRUE(PumpUntilSettled(page->m_hWnd));
        Click(page->GetDlgItem(CSPOrderBillListDlg::IDC_QUERY)->GetSafeHwnd());
        Pump();
        return page;
    }
    CString Code(const CString& purID) { return Scalar(L"SELECT BillCode FROM T_PurOrderMain WHERE PurID=" + purID); }
    // Gives the codes in displayed order, one for each row, so in the detail view an order with
    // two lines appears twice.
    std::vector<CString> Codes() { return Column(m_page->List(), CSPOrderBillListDlg::COL_CODE); }
    // A click toggles the box. Ticking a row that is already ticked clears it.
    void Tick(int row) { ClickCell(m_page->List(), row, CSPOrderBillListDlg::COL_CHECK); }
    // Finds the first row of the order at or after the given one. In the detail view that is the
    // order's first line, the one that ticks the whole order. When nothing matches it records a
    // failure and returns row 0, so the caller goes on with an index.
    int Row(const CString& purID, int from = 0)
    {
        for (int i = from; i < m_page->List().GetItemCount(); ++i)
            if (m_page->List().Cell(i, CSPOrderBillListDlg::COL_ID) == purID) return i;
        ADD_FAILURE() << "no row of order " << purID.ToUtf8();
        return 0;
    }
    void SwitchToDetail()
    {
        Click(m_page->DetailCheck().GetSafeHwnd());
        Pump();
    }
    int Status(const CString& purID)
    {
        return Count(L"SELECT OrderStatus FROM T_PurOrderMain WHERE PurID=" + purID);
    }

    CString m_o1, m_o2, m_o3, m_o4;
    CSPOrderBillListDlg* m_page = nullptr;
};

// Checks figures row by row and in the sum line, then both switches. The switches are clicked in
// sequence and build on each other.
TEST_F(PurOrderListTest, BothViewsTotalsAndClosedOrders)
{
    ASSERT_NE(nullptr, m_page);
    // Newest order first: 7, 6 and 5 March.
    EXPECT_EQ((std::vector<CString>{Code(m_o3), Code(m_o2), Code(m_o1)}), Codes()) << "the closed order left out";
    EXPECT_EQ((std::vector<CString>{L"签收中", L"草案", L"签收中"}), Column(m_page->List(), CSPOrderBillListDlg::COL_STATUS));
    // An order's count is the sum of its lines, so the first order shows 10 + 5 = 15.
    EXPECT_EQ((std::vector<CString>{L"2.00", L"3.00", L"15.00"}), Column(m_page->List(), CSPOrderBillListDlg::COL_ORDERCOUNT));
    EXPECT_EQ((std::vector<CString>{L"0.00", L"0.00", L"4.00"}), Column(m_page->List(), 8));
    // Amounts are count times price over the lines: 2 × 5 = 10, 3 × 10 = 30, and 10 × 9 + 5 × 4 =
    // 110. They add up to the 150 in the sum line.
    EXPECT_EQ((std::vector<CString>{L"10.00", L"30.00", L"110.00"}), Column(m_page->List(), 10));
    EXPECT_EQ((std::vector<CString>{L"0.00", L"0.00", L"20.00"}), Column(m_page->List(), 11));
    EXPECT_EQ(CString(L"合计"), m_page->List().GetSumText(0));
    EXPECT_EQ(CString(L"20.00"), m_page->List().GetSumText(7));
    EXPECT_EQ(CString(L"4.00"), m_page->List().GetSumText(8));
    EXPECT_EQ(CString(L"150.00"), m_page->List().GetSumText(10));
    EXPECT_EQ(CString(L"20.00"), m_page->List().GetSumText(11));
    Picture(m_page->GetSafeHwnd(), "pur_order_list.png");
    EXPECT_TRUE(OverlappingControls(m_page->GetSafeHwnd()).empty());

    // Shown with "显示已关闭订单", kept for the next start.
    Click(m_page->ClosedCheck().GetSafeHwnd());
    Pump();
    EXPECT_EQ(CString(L"1"), CUtil::GetVelClientINIVal(L"BILLSETTING", L"PURORDERHIDE", L"0"));
    EXPECT_EQ(4u, Codes().size());
    EXPECT_EQ(CString(L"已关闭"), m_page->List().Cell(Row(m_o4), CSPOrderBillListDlg::COL_STATUS));

    // The detail view: a row per line, hidden closed orders stay hidden with a keyword.
    Click(m_page->ClosedCheck().GetSafeHwnd());
    SwitchToDetail();
    EXPECT_EQ(CString(L"1"), CUtil::GetVelClientINIVal(L"BILLSETTING", L"PURORDERLIST", L"0"));
    EXPECT_EQ((std::vector<CString>{Code(m_o3), Code(m_o2), Code(m_o1), Code(m_o1)}), Codes());
    // The two lines of one order may come in either order, so the green tea's row is looked up by
    // name.
    const int green = m_page->List().Cell(2, 5) == L"绿茶" ? 2 : 3;
    EXPECT_EQ(CString(L"10.00 个"), m_page->List().Cell(green, CSPOrderBillListDlg::COL_ORDERCOUNT));
    // Still to come: 10 ordered less 4 received.
    EXPECT_EQ(CString(L"6.00"), m_page->List().Cell(green, CSPOrderBillListDlg::COL_LEFT));
    EXPECT_EQ(CString(L"LC01"), m_page->List().Cell(green, 6));
    EXPECT_EQ(CString(L"0.00"), m_page->List().GetSumText(11));
    m_page->Keyword().SetWindowText(L"加急");
    m_page->Keyword().SetFocus();
    Click(m_page->GetDlgItem(CSPOrderBillListDlg::IDC_QUERY)->GetSafeHwnd());
    Pump();
    // Only the first order has the keyword in its remark, and both its lines are listed.
    EXPECT_EQ((std::vector<CString>{Code(m_o1), Code(m_o1)}), Codes());
    // The closed order is given the same remark, so that the switch alone, and not the keyword,
    // can be what keeps it out.
    Exec(L"UPDATE T_PurOrderMain SET Remark='加急' WHERE PurID=" + m_o4);
    Click(m_page->GetDlgItem(CSPOrderBillListDlg::IDC_QUERY)->GetSafeHwnd());
    Pump();
    EXPECT_EQ(2u, Codes().size()) << "closed, though it matches";
    Picture(m_page->GetSafeHwnd(), "pur_order_list_detail.png");
}

// Each case leaves the user one right and tries both ways of filling the list, the refresh command
// and the search button.
TEST_F(PurOrderListTest, TheListFillsOnlyWithItsOwnRight)
{
    // Counted while the user is still an administrator, as the measure of a full list.
    const size_t shown = Codes().size();
    ASSERT_GT(shown, 0u);
    SetValue(L"_ISADMIN", L"0");
    struct Case {
        const wchar_t* held;
        bool refused;
    } cases[] = {{L"020401", true}, {L"0208", false}}; // the purchase list's view code is not this list's
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.held).ToUtf8());
        // Earlier rights are removed, so each case holds exactly one code.
        Exec(L"DELETE FROM T_User_Privilege");
        Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) SELECT ID,'" + CString(c.held) + L"' FROM T_User");
        // A refresh sent by another page fills only with the right.
        m_page->OnHostCommand(105, 0, 0, 0, 0);
        Pump();
        EXPECT_EQ(c.refused ? 0u : shown, Codes().size());
        // So does the search button, which says why.
        CVelToolTips::DestroyInstance();
        Click(m_page->GetDlgItem(CSPOrderBillListDlg::IDC_QUERY)->GetSafeHwnd());
        Pump();
        EXPECT_EQ(c.refused ? 0u : shown, Codes().size());
        // Compares two truth values, so it also fails when the refusal is shown to a user who has
        // the right.
        EXPECT_EQ(c.refused, ToolTipText() == L"您没有权限，请联系管理员！");
    }
}

TEST_F(PurOrderListTest, TheFirstLineTicksTheWholeOrder)
{
    ASSERT_NE(nullptr, m_page);
    SwitchToDetail();
    // The order's two lines stand next to each other, so first + 1 is its other line.
    const int first = Row(m_o1);
    Tick(first);
    EXPECT_EQ(1, m_page->List().GetCheckbox(first, 1));
    EXPECT_EQ(1, m_page->List().GetCheckbox(first + 1, 1)) << "the order's other line";
    EXPECT_EQ(0, m_page->List().GetCheckbox(Row(m_o3), 1));
    // A later line changes only itself.
    Tick(first + 1);
    EXPECT_EQ(1, m_page->List().GetCheckbox(first, 1));
    EXPECT_EQ(0, m_page->List().GetCheckbox(first + 1, 1));
    // The second line is already off at this point. It must stay off, which shows that the first
    // line hands on its own new state and does not flip the others.
    Tick(first);
    EXPECT_EQ(0, m_page->List().GetCheckbox(first, 1));
    EXPECT_EQ(0, m_page->List().GetCheckbox(first + 1, 1));
}

TEST_F(PurOrderListTest, ClosingAsksOnceSkipsDraftsAndSendsTheFileKey)
{
    ASSERT_NE(nullptr, m_page);
    SwitchToDetail();
    // The packets sent while the orders were set up are removed, so that the file count below
    // covers only the closing.
    std::filesystem::remove_all(UpFolder());
    // Nothing suitable ticked: the draft alone.
    Tick(Row(m_o2));
    ClickTool(m_page->ToolBar(), 103);
    EXPECT_EQ(CString(L"请勾选需要关闭的订单！"), ToolTipText());
    // With nothing to close, the page must not reach its question.
    EXPECT_TRUE(m_answers->MessageTexts().empty());
    // Declined: nothing closes.
    Tick(Row(m_o1));
    m_answers->ShowMessageBox(2);
    ClickTool(m_page->ToolBar(), 103);
    EXPECT_EQ(1, Status(m_o1));
    // Both lines of OK1 and the draft ticked: one question, OK1 closed once.
    m_answers->ShowMessageBox(1);
    ClickTool(m_page->ToolBar(), 103);
    // The recorded texts add up over the test: one question from the declined attempt and one from
    // this. A question for each ticked line would make more.
    ASSERT_EQ(2u, m_answers->MessageTexts().size());
    EXPECT_EQ(CString(L"您确认要关闭选中的订单吗？"), m_answers->MessageTexts()[1]);
    EXPECT_EQ(5, Status(m_o1));
    // The lines must be closed along with their order.
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_PurOrderItem WHERE OrderStatus<>5 AND PurID=" + m_o1));
    EXPECT_EQ(0, Status(m_o2)) << "a draft stays";
    const Json::Value packet = Packet("M01_PURORDERCLOSED_");
    EXPECT_EQ(std::string("OK1"), packet["Data"]["FileKey"].asString()) << "the order's file key";
    // Two ticked lines of one order still make one packet.
    EXPECT_EQ(1u, Files().size());
    // Four detail rows less two leave one for O'Brien's order and one for the draft.
    EXPECT_EQ(2u, Codes().size()) << "reloaded, the closed order's two lines gone";
    // Each press of the button was counted with the host.
    int counted = 0;
    for (const HostCommandRecord& c : Commands(106)) counted += c.text1 == L"020802" ? 1 : 0;
    // The three presses are the one with only a draft ticked, the declined one and the confirmed
    // one. Being refused or declined does not stop the counting.
    EXPECT_EQ(3, counted);
}

// Two orders are ticked and one is made to fail, to show that each deletion stands alone: the
// first is removed completely and the other keeps everything.
TEST_F(PurOrderListTest, DeletingRemovesEachTickedOrderOnce)
{
    ASSERT_NE(nullptr, m_page);
    // OK1 has received nothing here: an order that received goods is kept.
    Exec(L"UPDATE T_PurOrderItem SET RecCount=0 WHERE PurID=" + m_o1 + L"; UPDATE T_PurOrderMain SET RecCount=0 WHERE PurID=" +
         m_o1);
    SwitchToDetail();
    ClickTool(m_page->ToolBar(), 105);
    EXPECT_EQ(CString(L"请勾选需要删除的订单！"), ToolTipText());
    std::filesystem::remove_all(UpFolder());
    // The code is read now because the order's row will be gone when the log is checked.
    const CString code1 = Code(m_o1);
    const CString bankBefore = Scalar(L"SELECT printf('%g',CurAmount) FROM T_Account WHERE AccID=2");
    Tick(Row(m_o1)); // both lines
    Tick(Row(m_o3));
    // OK3 cannot go: its own transaction rolls back, the walk goes on.
    Exec(L"CREATE TRIGGER keep_ok3 BEFORE DELETE ON T_PurOrderItem WHEN OLD.PurID=" + m_o3 +
         L" BEGIN SELECT RAISE(ABORT,'kept'); END");
    // Two answers are queued, one for the question and one for the message listing what was not
    // deleted.
    m_answers->ShowMessageBox(1).ShowMessageBox(1);
    ClickTool(m_page->ToolBar(), 105);
    ASSERT_EQ(2u, m_answers->MessageTexts().size());
    EXPECT_EQ(CString(L"您确认要删除选中的订单吗？（这些订单已经完成关闭，不需要再处理了）"), m_answers->MessageTexts()[0]);
    // The order that could not go is named.
    EXPECT_EQ(L"以下订单没有删除：\r\n" + Code(m_o3) + L"（删除失败）\r\n", m_answers->MessageTexts()[1]);
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_PurOrderMain WHERE PurID=" + m_o1));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_PurOrderItem WHERE PurID=" + m_o1));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_PurOrderMain WHERE PurID=" + m_o3));
    // The order that failed keeps its line as well as its head, so nothing of its deletion was
    // left half done.
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_PurOrderItem WHERE PurID=" + m_o3));
    // The deposit of 20 went back to the bank, once.
    EXPECT_EQ(CString(Num(std::wcstod(bankBefore, nullptr) + 20)),
              Scalar(L"SELECT printf('%g',CurAmount) FROM T_Account WHERE AccID=2"));
    // One log row and one delete packet, for OK1 alone.
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='采购订单列表' AND OperateType='删除'"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='采购订单列表' AND OperateRemark LIKE '删除订单[" +
                       code1 + L"],订购数量[%'"));
    EXPECT_EQ(std::string("OK1"), Packet("M01_PURORDER_OK1_")["Data"]["BillCode"].asString());
    // The order that rolled back must not be announced as deleted, so none of the packet names may
    // contain its code.
    for (const std::string& f : Files()) EXPECT_EQ(std::string::npos, f.find("OK3")) << f;
    EXPECT_EQ((std::vector<CString>{Code(m_o3), Code(m_o2)}), Codes());
}

// An order that received anything is kept, deposit and all, and named: a
// received count, or a purchase bill line pointing at one of its lines.
// Closing one that fails names it as well.
TEST_F(PurOrderListTest, AnOrderThatReceivedAnythingIsKeptAndNamed)
{
    ASSERT_NE(nullptr, m_page);
    // OK3 received nothing by count, but a purchase bill line points at it.
    Exec(L"INSERT INTO T_PurchaseList(PurBillCode,CompanyCode,ProdCode,PurOrderID,RowID) SELECT 'JHD9','S9',ProdCode,"
         L"PurID,RowID FROM T_PurOrderItem WHERE PurID=" + m_o3);
    SwitchToDetail();
    // The first order carries the deposit of 20, so an unchanged balance shows that it was not
    // refunded.
    const CString bankBefore = Scalar(L"SELECT printf('%g',CurAmount) FROM T_Account WHERE AccID=2");
    Tick(Row(m_o1));
    Tick(Row(m_o3));
    Tick(Row(m_o2));
    m_answers->ShowMessageBox(1).ShowMessageBox(1);
    ClickTool(m_page->ToolBar(), 105);
    ASSERT_EQ(2u, m_answers->MessageTexts().size());
    const CString told = m_answers->MessageTexts()[1];
    EXPECT_EQ(0, told.Find(L"以下订单没有删除：")) << told.ToUtf8();
    // Each code is searched for with its reason, since the two may be listed in either order.
    EXPECT_NE(-1, told.Find(Code(m_o1) + L"（已经签收，不能删除）")) << told.ToUtf8();
    EXPECT_NE(-1, told.Find(Code(m_o3) + L"（已经签收，不能删除）")) << told.ToUtf8();
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_PurOrderMain WHERE PurID=" + m_o1));
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_PurOrderItem WHERE PurID=" + m_o1));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_PurOrderMain WHERE PurID=" + m_o3));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_PurOrderMain WHERE PurID=" + m_o2)) << "the draft goes";
    EXPECT_EQ(bankBefore, Scalar(L"SELECT printf('%g',CurAmount) FROM T_Account WHERE AccID=2")) << "OK1's deposit stays";
    // A close that fails is named too.
    Exec(L"CREATE TRIGGER keep_open BEFORE UPDATE OF OrderStatus ON T_PurOrderMain WHEN OLD.PurID=" + m_o3 +
         L" BEGIN SELECT RAISE(ABORT,'kept'); END");
    // A click toggles, so this relies on the row standing unticked after the deletion.
    Tick(Row(m_o3));
    m_answers->ShowMessageBox(1).ShowMessageBox(1);
    ClickTool(m_page->ToolBar(), 103);
    // Two texts from the deletion and two from the closing: its question and the message naming
    // the failure, which is the last.
    ASSERT_EQ(4u, m_answers->MessageTexts().size());
    EXPECT_EQ(L"以下订单关闭失败，没有关闭：\r\n" + Code(m_o3) + L"\r\n", m_answers->MessageTexts()[3]);
    EXPECT_EQ(1, Status(m_o3));
}

// Each case sets its own ticks and expects one refusal. No case may send lines to the host.
TEST_F(PurOrderListTest, ReceivingRefusesMixedDraftAndClosedOrders)
{
    ASSERT_NE(nullptr, m_page);
    // The closed order has to be on show before it can be ticked.
    Click(m_page->ClosedCheck().GetSafeHwnd());
    Pump();
    struct Case {
        const char* name;
        std::vector<CString> ticked;
        const wchar_t* message;
    } cases[] = {
        {"nothing", {}, L"请勾选需要签收的订单货品！"},
        {"two suppliers", {m_o1, m_o3}, L"系统不允许同时签收不同供应商的订单，请选择同一个供应商的订单签收！"},
        {"a draft", {m_o1, m_o2}, L"您选择的订单有草案状态的，需要先提交为签收状态才能进行进货入库！"},
        {"a closed order", {m_o4}, L"您选择的订单有【已关闭】状态的，需要先提交为发货状态才能进行发货！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Boxes are cleared directly and not by clicks, because a click would tick the rows that
        // are already clear.
        for (int i = 0; i < m_page->List().GetItemCount(); ++i) m_page->List().SetCheckbox(i, 1, 0);
        for (const CString& id : c.ticked) Tick(Row(id));
        // The tip of the previous case must go, or its text could stand in for a refusal that was
        // not shown.
        CVelToolTips::DestroyInstance();
        ClickTool(m_page->ToolBar(), 102);
        EXPECT_EQ(CString(c.message), ToolTipText());
    }
    // Checked once after the loop, since the records would hold a command sent by any of the
    // cases.
    EXPECT_TRUE(Commands(122).empty());
}

// Receives from the bill view, from one ticked detail line, and with lines whose unit cannot be
// used. Each part changes the data or the ticks the next one starts from.
TEST_F(PurOrderListTest, ReceivingSendsTheLinesStillToCome)
{
    ASSERT_NE(nullptr, m_page);
    // Reads the newest receiving command the host was sent. With none it returns an empty list, so
    // the size checks below stop the test before an element is used.
    auto lines = [&]() {
        std::vector<vel::purline::PurBillLine> out;
        const std::vector<HostCommandRecord> sent = Commands(122);
        EXPECT_FALSE(sent.empty());
        if (sent.empty()) return out;
        EXPECT_EQ(CString(L"FGYSJHD01"), sent.back().text1);
        EXPECT_EQ(5, sent.back().kind);
        EXPECT_TRUE(vel::purline::ReadLinesText(sent.back().text4, out));
        return out;
    };
    // The bill view: the whole order, 6 of the green tea still to come, at
    // the line's price; each line names its order and order line.
    Tick(Row(m_o1));
    ClickTool(m_page->ToolBar(), 102);
    std::vector<vel::purline::PurBillLine> got = lines();
    ASSERT_EQ(2u, got.size());
    // Either tea may come first, so g is the green tea's index and 1 - g the red's.
    const int g = got[0].content == L"绿茶" ? 0 : 1;
    // 10 ordered less 4 received leaves 6, and at the order's price of 9 that makes the amount of
    // 54.
    EXPECT_EQ(CString(L"6.00"), got[g].showCount);
    EXPECT_EQ(CString(L"9.00"), got[g].discountPrice);
    // Shown beside the order's price of 9, so the line carries both prices and the lower one sets
    // the amount.
    EXPECT_EQ(CString(L"10.00"), got[g].showPrice) << "the product's purchase price";
    EXPECT_EQ(CString(L"54.00"), got[g].amount);
    EXPECT_EQ(m_o1, got[g].orderID);
    EXPECT_EQ(CString(L"OK1-0"), got[g].rowID);
    EXPECT_EQ(CString(L"甲供应商"), got[g].custName);
    EXPECT_EQ(CString(L"5.00"), got[1 - g].showCount);

    // The detail view: only the ticked line.
    SwitchToDetail();
    const int first = Row(m_o1);
    // One particular line is needed here. If it happens to be the first, its click ticks the other
    // line as well.
    const int red = m_page->List().Cell(first, 5) == L"红茶" ? first : first + 1;
    Tick(red);
    ClickTool(m_page->ToolBar(), 102);
    got = lines();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(CString(L"红茶"), got[0].content);
    EXPECT_EQ(CString(L"5.00"), got[0].showCount);

    // A line in a unit the product no longer has is logged and left out;
    // with no usable line nothing opens.
    Exec(L"UPDATE T_PurOrderItem SET ProdShowUnitCode='113' WHERE ProdCode='P2' AND PurID=" + m_o1);
    // Without this the helper could return the lines of an earlier receiving.
    m_host->m_commands.clear();
    Tick(red); // untick
    ClickCell(m_page->List(), 0, 2); // away
    // The list is loaded again so that its rows carry the changed unit.
    Click(m_page->GetDlgItem(CSPOrderBillListDlg::IDC_QUERY)->GetSafeHwnd());
    Pump();
    // The log's length is noted so that only what this receiving adds is searched.
    const std::wstring logBefore = LogText();
    Tick(Row(m_o1));
    ClickTool(m_page->ToolBar(), 102);
    // The usable line still goes through; a bad line does not stop the whole order.
    got = lines();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(CString(L"绿茶"), got[0].content);
    const std::wstring added = LogText().substr(logBefore.size());
    EXPECT_NE(std::wstring::npos, added.find(L"订单签收错误：货品[红茶]的单位[件]不存在！"));
    // This order has a single line, so with a bad unit nothing is left to receive.
    Exec(L"UPDATE T_PurOrderItem SET ProdShowUnitCode='113' WHERE PurID=" + m_o3);
    Click(m_page->GetDlgItem(CSPOrderBillListDlg::IDC_QUERY)->GetSafeHwnd());
    Pump();
    // The records are emptied, so the check at the end can tell that this attempt sent nothing.
    m_host->m_commands.clear();
    for (int i = 0; i < m_page->List().GetItemCount(); ++i) m_page->List().SetCheckbox(i, 1, 0);
    Tick(Row(m_o3));
    ClickTool(m_page->ToolBar(), 102);
    EXPECT_EQ(CString(L"请选择有效的订单签收！"), ToolTipText());
    EXPECT_TRUE(Commands(122).empty());
}

// A double click on a row opens the order in the order editor, counted with
// the host, and only with the editor's right.
TEST_F(PurOrderListTest, ADoubleClickOpensTheOrderWithTheEditorsRight)
{
    ASSERT_GT(m_page->List().GetItemCount(), 0);
    // Read before the double click, so that the id sent to the host can be compared with what the
    // row held.
    const CString id = m_page->List().Cell(0, CSPOrderBillListDlg::COL_ID);
    // Below the 24-pixel header, on the supplier's name.
    const CPoint firstRow(330, 24 + 20);
    DoubleClick(m_page->List().GetSafeHwnd(), firstRow);
    Pump();
    std::vector<HostCommandRecord> opens = Commands(101);
    ASSERT_EQ(1u, opens.size());
    EXPECT_EQ(CString(L"FCGDD01"), opens[0].text1);
    EXPECT_EQ(id, opens[0].text4);
    const std::vector<HostCommandRecord> counted = Commands(106);
    // Other uses may be counted with the host too, so it is enough that the editor's code is among
    // them.
    EXPECT_TRUE(std::any_of(counted.begin(), counted.end(), [](const HostCommandRecord& c) { return c.text1 == L"020701"; }))
        << "the editor's use is counted with the host";

    SetValue(L"_ISADMIN", L"0");
    Exec(L"DELETE FROM T_User_Privilege");
    // The user keeps the right to the list but not the one to the editor, so the refusal can come
    // only from the double click.
    Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) SELECT ID,'0208' FROM T_User");
    CVelToolTips::DestroyInstance();
    DoubleClick(m_page->List().GetSafeHwnd(), firstRow);
    Pump();
    // The one record is the opening made above, as the host's list is not emptied in between.
    EXPECT_EQ(1u, Commands(101).size()) << "nothing opened without 020701";
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
}

// The page as the main program gets it from the loaded library: an order
// of today ticked with the mouse and received.
class PurOrderListLoadedTest : public PurWindowTest {
protected:
    // The window goes first and its last messages are handled, and only then is the library
    // unloaded, because the window's code lives in it. A test that failed before the page was made
    // leaves m_item null, which the check allows for.
    void TearDown() override
    {
        if (m_item && ::IsWindow(m_item->m_hPluginWnd)) ::DestroyWindow(m_item->m_hPluginWnd);
        Pump();
        m_lib.Unload();
        PurWindowTest::TearDown();
    }
    CLoadedPlugin m_lib;
    // The page made by the library; it must not be used once the library is unloaded.
    CPluginItem* m_item = nullptr;
};

TEST_F(PurOrderListLoadedTest, TicksAndReceivesTodaysOrder)
{
    CUtil::SetVelClientINIVal(L"BILLSETTING", L"PURORDERLIST", L"0");
    // Dated today because this test leaves the page's date range as it opens. The first ten
    // characters of the time text are the date.
    const CString id = SaveOrder(L"甲供应商", CUtil::GetCurDateTimeString().Left(10), {{L"P1", L"绿茶", 7, 9}});
    ASSERT_TRUE(m_lib.Load("Plugin/Vel.Supplier/VelSupplier.so"));
    m_item = m_lib.LoadItem(m_host.get(), L"FCGDDLB01");
    ASSERT_NE(nullptr, m_item);
    ::MoveWindow(m_item->m_hPluginWnd, 0, 0, 1100, 700, TRUE);
    ::ShowWindow(m_item->m_hPluginWnd, SW_SHOW);
    ASSERT_TRUE(PumpUntilSettled(m_item->m_hPluginWnd));
    CWnd* page = CWnd::FromHandle(m_item->m_hPluginWnd);
    // The permanent map gives the object the library created for the window, not a temporary
    // wrapper, so the cast can reach its real class.
    auto* list = dynamic_cast<CVelListCtrlBase*>(CWnd::FromHandlePermanent(page->GetDlgItem(CSPOrderBillListDlg::IDC_LIST)->GetSafeHwnd()));
    auto* bar = dynamic_cast<CVelToolBar*>(CWnd::FromHandlePermanent(page->GetDlgItem(CSPOrderBillListDlg::IDC_TOOLBAR)->GetSafeHwnd()));
    // Both casts are checked together, since the lines below use the two controls directly.
    ASSERT_TRUE(list && bar);
    ASSERT_EQ(1, list->GetItemCount());
    CRect cell;
    // The cell's place is asked of the list, so the click still lands if columns change width.
    ASSERT_TRUE(list->GetSubItemRect(0, CSPOrderBillListDlg::COL_CHECK, LVIR_BOUNDS, cell));
    // The pointer is moved over the cell before the click, as a real mouse would be.
    MouseMove(list->GetSafeHwnd(), cell.CenterPoint());
    Click(list->GetSafeHwnd(), cell.CenterPoint());
    Pump();
    EXPECT_EQ(1, list->GetCheckbox(0, CSPOrderBillListDlg::COL_CHECK));
    ClickTool(*bar, 102);
    const std::vector<HostCommandRecord> sent = Commands(122);
    // Exactly one command: the press must not hand the order over twice.
    ASSERT_EQ(1u, sent.size());
    std::vector<vel::purline::PurBillLine> lines;
    ASSERT_TRUE(vel::purline::ReadLinesText(sent[0].text4, lines));
    ASSERT_EQ(1u, lines.size());
    // Nothing has been received yet, so the full 7 are still to come.
    EXPECT_EQ(CString(L"7.00"), lines[0].showCount);
    EXPECT_EQ(id, lines[0].orderID);
}

} // namespace
} // namespace vel::testing
