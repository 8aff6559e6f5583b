// A saved purchase order in the editor: its states and the audit lock, the
// hand-over of its lines to a new purchase bill, the orders filled from low
// stock or from a customer's sale order, the date's number, the close
// question and the tool bar's other commands.
#include "PurOrderEditorFixture.h"

#include "CustomerBLL.h"
#include "DBTransaction.h"

namespace vel::testing {
namespace {

using namespace vel::purorder;

// Drives one purchase order through the editor's own entry points (tool bar commands, host
// commands, the line message and the date handler) and checks the result on the page, in the
// database and in the commands recorded by the test host. OpenOrder gives the page, SaveDraft
// writes an order, and Reopen loads it again after a test has changed its rows with SQL, since the
// page shows such a change only once reloaded. Answers to message boxes and dialogs are queued in
// m_answers before the action that opens them. Several statements update or read the order table
// without a WHERE, so those tests rely on it holding a single order.
class PurOrderStatesTest : public PurOrderEditorTest {
protected:
    // Searches the tool bar by command id, as the item's position is not fixed here. A bar without
    // a save item gives false, the same as a visible one.
    bool SaveItemHidden()
    {
        for (int i = 0; i < m_order->ToolBar().GetItemCount(); ++i)
            if (m_order->ToolBar().GetItem(i).nID == CVelToolBar::ID_SAVE) return m_order->ToolBar().GetItem(i).bHidden != 0;
        return false;
    }
    CString SupplierText()
    {
        CString s;
        m_order->Supplier().GetWindowTextW(s);
        return s;
    }
};

// One saved draft is put into each state by SQL and reopened. Locking depends on the audit setting
// together with both status columns, while the save item and the delete links follow the order
// status alone.
TEST_F(PurOrderStatesTest, TheStateDecidesTheLockTheLinksAndTheSaveRefusal)
{
    struct Case {
        const wchar_t* audit;
        int orderStatus, auditStatus;
        bool locked;
        const wchar_t* tip; // of a save of the locked order
    };
    // The rows differ in few values on purpose. Statuses 0/3 are editable with auditing off and
    // locked with it on. They also fix which refusal wins: with auditing on, 1/3 reports the
    // passed audit rather than the received goods, but 5/2 reports the closed order rather than
    // the running audit.
    const Case cases[] = {
        {L"0", 0, 3, false, L""},
        {L"0", 3, 3, false, L""},
        {L"0", 1, 3, true, L"该订单已经签收过货品，不能修改！"},
        {L"0", 5, 3, true, L"该订单已经关闭，不能修改！"},
        {L"1", 0, 0, false, L""},
        {L"1", 0, 2, true, L"该订单正在审核中，不能修改！"},
        {L"1", 0, 3, true, L"该订单已经审核通过，不能修改！"},
        {L"1", 0, 4, true, L"该订单已经被驳回，不能修改！"},
        {L"1", 1, 3, true, L"该订单已经审核通过，不能修改！"},
        {L"1", 5, 2, true, L"该订单已经关闭，不能修改！"},
    };
    Dlg& page = OpenOrder();
    const CString id = SaveDraft();
    // Kept from the draft, because the reopened order must show the same number in every case,
    // followed by the lock mark when it is locked.
    const CString number = L"No：" + page.BillCode();
    for (const Case& c : cases) {
        // Names the setting and the two statuses in any failure, since the checks below are shared
        // by all the rows.
        SCOPED_TRACE(::testing::Message() << CString(c.audit).ToUtf8() << "/" << c.orderStatus << "/" << c.auditStatus);
        SetValue(L"PurOrderAudit", c.audit);
        CString sql;
        // Header and lines get the same order status, so the page never loads a closed order with
        // open lines.
        sql.Format(L"UPDATE T_PurOrderMain SET OrderStatus=%d,AuditStatus=%d; UPDATE T_PurOrderItem SET OrderStatus=%d",
                   c.orderStatus, c.auditStatus, c.orderStatus);
        Exec(sql);
        Reopen(id);
        EXPECT_EQ(c.locked, page.Locked());
        EXPECT_EQ(c.locked ? number + L"(锁定)" : number, page.LabelText(Dlg::IDC_BILLNO));
        // The casts give the list one element type; the controls are of different classes and the
        // loop needs only CWnd.
        for (CWnd* w : {static_cast<CWnd*>(&page.Amount(Dlg::IDC_DEPOSIT)), static_cast<CWnd*>(&page.Remark()),
                        static_cast<CWnd*>(&page.Grid()), static_cast<CWnd*>(&page.Supplier()),
                        static_cast<CWnd*>(&page.Date()), static_cast<CWnd*>(&page.Account())})
            EXPECT_EQ(!c.locked, w->IsWindowEnabled() != 0) << w->GetDlgCtrlID();
        EXPECT_TRUE(page.ToolBar().IsWindowEnabled()) << "the tool bar stays usable";
        // Not the same as the lock: 0/3 without auditing is editable yet hides the item, and 0/2
        // with auditing is locked yet shows it.
        EXPECT_EQ(c.orderStatus > 0, SaveItemHidden());
        EXPECT_EQ(c.orderStatus == 0 ? CString(L"删除") : CString(), page.Grid().Cell(0, OC_DELETE));
        if (c.locked) {
            // Drops the tip of the previous case, so the text read below can only come from this
            // save.
            CVelToolTips::DestroyInstance();
            EXPECT_EQ(0, page.SaveOrder());
            EXPECT_EQ(CString(c.tip), ToolTipText());
        }
        if (c.orderStatus > 0) {
            // The tool bar command refuses with a message box, where SaveOrder above uses a tip.
            // Its answer must be queued first, because SendMessage returns only after the box is
            // closed. This also covers status 3 without auditing, which is not locked.
            m_answers->ShowMessageBox(1);
            page.SendMessage(CVelToolBar::MSG_COMMAND, CVelToolBar::ID_SAVE, 0);
            ASSERT_FALSE(m_answers->MessageTexts().empty());
            EXPECT_EQ(CString(L"该订单已经进入签收状态，不允许修改！"), m_answers->MessageTexts().back());
        }
        if (c.orderStatus == 1 && c.audit == CString(L"0")) Picture(page.m_hWnd, "pur_order_locked.png");
    }
    EXPECT_EQ(id, Scalar(L"SELECT PurID FROM T_PurOrderMain")) << "nothing was saved";
}

// Host command 118 asks the page whether its tab may close: 0 lets it close, 1 keeps it open. The
// same changed order is asked repeatedly, since neither No nor a cancelled confirmation clears the
// change.
TEST_F(PurOrderStatesTest, ClosingTheTabAsksOnlyAboutChangesAndSavesOrStays)
{
    Dlg& page = OpenOrder();
    EXPECT_EQ(0, page.OnHostCommand(118, 0, 0, 0, 0)) << "an empty order asks nothing";
    page.SendMessage(Dlg::MSG_LINE, 0, reinterpret_cast<LPARAM>(L"[{\"SaleContent\":\"\"}]"));
    EXPECT_EQ(0, page.OnHostCommand(118, 0, 0, 0, 0)) << "a row without a product is no change";
    Choose(L"甲供应商");
    RelayLine(-1, Line(L"茶", L"P1", 2, 10));
    // No: the tab closes, nothing saved.
    m_answers->ShowMessageBox(2);
    EXPECT_EQ(0, page.OnHostCommand(118, 0, 0, 0, 0));
    EXPECT_EQ(CString(L"单据是否保存？"), m_answers->MessageTexts().back());
    // Yes, then the confirmation closed: the tab stays.
    m_answers->ShowMessageBox(1);
    // Answers the second window of the same close request: first the question whether to save,
    // then the save confirmation. The queue has to follow that order.
    m_answers->Dialog(IDCANCEL);
    EXPECT_EQ(1, page.OnHostCommand(118, 0, 0, 0, 0));
    // Yes and a draft: saved, and the tab may close.
    m_answers->ShowMessageBox(1);
    // Runs while the confirmation is open and presses Alt+S in it, the key that saves a draft.
    m_answers->Dialog([](CDialog*) { QTest::keyClick(KeyboardFocus(), Qt::Key_S, Qt::AltModifier); });
    EXPECT_EQ(0, page.OnHostCommand(118, 0, 0, 0, 0));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_PurOrderMain"));
    EXPECT_EQ(0, page.OnHostCommand(118, 0, 0, 0, 0)) << "saved: nothing to ask";
    // A submitted order changed: the refusal, and the tab closes unsaved.
    Exec(L"UPDATE T_PurOrderMain SET OrderStatus=3");
    // The page must load the new status before the remark is changed; reloading afterwards would
    // discard the edit.
    Reopen(page.PurID());
    TypeInto(page.Remark(), L"改");
    // Two boxes come up here: Yes to saving, then the refusal. The tab may close although nothing
    // was written, which the empty remark in the database confirms.
    m_answers->ShowMessageBox(1).ShowMessageBox(1);
    EXPECT_EQ(0, page.OnHostCommand(118, 0, 0, 0, 0));
    EXPECT_EQ(CString(L"该订单已经进入签收状态，不允许修改！"), m_answers->MessageTexts().back());
    EXPECT_EQ(Scalar(L"SELECT Remark FROM T_PurOrderMain"), L"");
}

// Tool command 102 sends host command 122 with the lines as text. Quantities come from the saved
// rows less what was received, not from the grid.
TEST_F(PurOrderStatesTest, SigningInHandsTheSavedLinesStillToComeToANewPurchaseBill)
{
    Dlg& page = OpenOrder();
    page.ToolCommand(102);
    EXPECT_EQ(CString(L"请先保存订单！"), ToolTipText());
    // The draft holds the fixture's own line of 4 pieces first and this line of 2 boxes second.
    // Their row keys are the file key with -0 and -1, which the update below uses to set the
    // received counts.
    const CString id = SaveDraft({Line(L"茶", L"P1", 2, 120, 110, L"", L"箱", 12)});
    // 1 of 4 received; 3 boxes of 2: nothing more to come, and no return.
    Exec(L"UPDATE T_PurOrderItem SET RecCount=1 WHERE RowID='" + page.FileKey() + L"-0';"
         L"UPDATE T_PurOrderItem SET RecCount=3 WHERE RowID='" + page.FileKey() + L"-1'");
    // A change on screen that was not saved is not handed over.
    const CString unsaved = vel::purline::WriteAddLineText(Line(L"茶", L"P1", 9, 10));
    // Puts a count of 9 on row 0. Had the grid been used, the first line handed over would not be
    // 3 pieces.
    page.SendMessage(Dlg::MSG_LINE, 0, reinterpret_cast<LPARAM>(unsaved.GetString()));
    // Forgets what was recorded so far, so the count of 122 below belongs to this one click.
    m_host->m_commands.clear();
    EXPECT_EQ(1, page.ToolCommand(102));
    ASSERT_EQ(1u, Commands(122).size());
    const HostCommandRecord c = Commands(122)[0];
    EXPECT_EQ(CString(L"FGYSJHD01"), c.text1);
    EXPECT_EQ(5, c.kind);
    std::vector<vel::purline::PurBillLine> lines;
    ASSERT_TRUE(vel::purline::ReadLinesText(c.text4, lines)) << c.text4.ToUtf8();
    ASSERT_EQ(2u, lines.size());
    CString got;
    for (const auto& l : lines)
        got += l.showUnit + L"|" + l.showCount + L"|" + l.amount + L"|" + l.rowID + L"|" + l.orderID + L"|" + l.custName + L";";
    // The first line is 4 - 1 = 3 pieces at 10, so 30.00. The second would be 2 - 3 = -1 boxes and
    // is held at 0.00, but is still sent. Row key and order id travel along so that the bill can
    // be booked against the order.
    EXPECT_EQ(got, L"个|3.00|30.00|" + page.FileKey() + L"-0|" + id + L"|甲供应商;箱|0.00|0.00|" + page.FileKey() + L"-1|" +
                       id + L"|甲供应商;");
    EXPECT_EQ(OfOrder(id, L"printf('%d',OrderStatus)"), L"0") << "the order itself is not changed here";
    // An order whose grid was emptied has nothing to hand over.
    page.Grid().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    page.OnLineCommand(Dlg::ID_DELETE_ROW);
    page.Grid().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    page.OnLineCommand(Dlg::ID_DELETE_ROW);
    ASSERT_EQ(0, page.Lines().RowCount());
    page.ToolCommand(102);
    EXPECT_EQ(CString(L"请添加订单明细货品！"), ToolTipText());
    EXPECT_EQ(1u, Commands(122).size());
}

// Takes the text one editor sent and feeds it unchanged to the other, so both must agree on its
// format.
TEST_F(PurOrderStatesTest, TheHandedOverLinesSavedAsABillReceiveTheOrder)
{
    Dlg& page = OpenOrder();
    const CString id = SaveDraft();
    page.ToolCommand(102);
    ASSERT_EQ(1u, Commands(122).size());
    // Kept in a variable because the bill is given only a pointer to this text.
    const CString lines = Commands(122)[0].text4;
    // The purchase bill editor, opened as the host opens it, saves them.
    CSuppInStockDlg* bill = Open<CSuppInStockDlg>(L"FGYSJHD01");
    ASSERT_NE(nullptr, bill);
    m_page = bill;
    bill->OnHostCommand(122, reinterpret_cast<INT_PTR>(L"FGYSJHD01"), 0, 5, reinterpret_cast<INT_PTR>(lines.GetString()));
    ASSERT_EQ(1, bill->Lines().RowCount());
    EXPECT_EQ(CString(L"甲供应商"), [&] {
        CString s;
        bill->Supplier().GetWindowTextW(s);
        return s;
    }());
    bill->SendMessage(CVelToolBar::MSG_COMMAND, CVelToolBar::ID_SAVE, 0);
    ASSERT_NE(CString(L"0"), bill->PurID()) << ToolTipText().ToUtf8();
    // The draft's single line of 4 is received in full by the bill, which moves the order to
    // status 5, one of the locked states.
    EXPECT_EQ(Scalar(L"SELECT printf('%g',RecCount) FROM T_PurOrderItem WHERE PurID=" + id), L"4");
    EXPECT_EQ(OfOrder(id, L"OrderStatus"), L"5");
    Reopen(id);
    EXPECT_TRUE(page.Locked());
}

TEST_F(PurOrderStatesTest, LowStockFillsAnOrderThatCountsAsUnchangedAndRemembersItsSource)
{
    // Stock 2 against a low stock of 10 asks for 8, and 8 x 2.50 gives 20.00. The other products
    // get a low stock of 0 so that only this one is picked up.
    Exec(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,UnitID,SKUID,TypeFlag,InPrice,CurStock,LowStock,Status) "
         L"VALUES ('P7','G07','糖','t','111','',1,2.5,2,10,'1');"
         L"UPDATE T_Prod SET LowStock=0 WHERE ProdID<>'P7'");
    Dlg& page = OpenOrder();
    const CString fileKey = page.FileKey();
    page.OnHostCommand(122, reinterpret_cast<INT_PTR>(L"FCGDD01"), 0, 10, 0);
    EXPECT_EQ(Dlg::SOURCE_LOW_STOCK, page.SourceKind());
    ASSERT_EQ(1, page.Lines().RowCount());
    CString row;
    for (int c : {OC_NAME, OC_PROP, OC_COUNT, OC_SHOWCOUNT, OC_COEF, OC_PRICE, OC_DISCPRICE, OC_DISCRATE, OC_AMOUNT, OC_PRODID})
        row += page.Lines().Cell(0, c) + L"|";
    EXPECT_EQ(row, L"糖| G07|8.00|8.00|1.0|2.50|2.50|100.00%|20.00|P7|");
    EXPECT_EQ(CString(L"20.00"), page.TotalAmount());
    EXPECT_EQ(CString(), SupplierText()) << "the supplier is left to the user";
    EXPECT_FALSE(page.AddLineButton().IsWindowVisible());
    EXPECT_EQ(CString(L"糖"), m_editor->name) << "row 0 is in the line editor";
    EXPECT_EQ(0, page.OnHostCommand(118, 0, 0, 0, 0)) << "a filled order is unchanged until edited";
    EXPECT_TRUE(m_answers->MessageTexts().empty());
    Choose(L"甲供应商");
    SaveAnswering(Qt::Key_S);
    ASSERT_NE(CString(L"0"), page.PurID());
    // The log row is written with the save. Its source number is empty, as low stock has no bill
    // behind it, and its type 10 is the kind passed in the host command.
    EXPECT_EQ(Scalar(L"SELECT FromID||'|'||ToID||'|'||ExBillType FROM S_Bill2BillLog"), L"|" + page.BillCode() + L"|10");
    (void)fileKey;
}

// Host command 122 with kind 4 carries a sale order's number. Lines and header are taken over from
// it, but prices are replaced by purchase prices and the supplier stays empty.
TEST_F(PurOrderStatesTest, ASaleOrderFillsTheLinesAtPurchasePricesAndItsHeader)
{
    SetValue(L"_CLIENT_UPDATE", L"0");
    Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode) VALUES (1,'C1','张三','zs');"
         L"UPDATE T_Prod SET InPrice=9 WHERE ProdID='P1';"
         // The box's price row under the unit id a saved line names.
         L"UPDATE T_MultiUnit SET MuUnitID=(SELECT UnitID FROM T_Unit WHERE UnitName='箱' LIMIT 1)");
    CCustomerBLL bll;
    CString error, code;
    const bool ok = vel::db::InTransaction([&] {
        // The sale side adds up to 3 x 20 + 2 x 170 = 400, and 360 after the 0.9 discount. None of
        // these amounts may turn up in the purchase order.
        return bll.SaveSaleOrderBill({L"0", L"", L"张三", L"2023-11-20 10:00:00", L"加急", L"东街1号", L"老板", L"400",
                                      L"0.9", L"360", L"50", L"SK9", L"", L"0"},
                                     {{L"茶", L"", L"个", L"个", L"1", L"3", L"3", L"20", L"20", L"1", L"20", L"60", L"散装",
                                       L"", L"", L"P1", L""},
                                      {L"茶", L"", L"个", L"箱", L"12", L"24", L"2", L"170", L"170", L"1", L"170", L"340",
                                       L"", L"", L"", L"P1", L""},
                                      {L"手机", L"", L"个", L"个", L"1", L"1", L"1", L"0", L"0", L"1", L"0", L"0", L"",
                                       L"", L"", L"P3", L""}},
                                     Json::Value(Json::objectValue), {}, error, L"", &code) != L"0";
    });
    ASSERT_TRUE(ok) << error.ToUtf8();
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CLOUDORDER_ADDRESS", L"仓库北门");
    Dlg& page = OpenOrder();
    page.OnHostCommand(122, reinterpret_cast<INT_PTR>(L"FCGDD01"), 0, 4, reinterpret_cast<INT_PTR>(code.GetString()));
    ASSERT_EQ(3, page.Lines().RowCount());
    CString rows;
    for (int r = 0; r < 3; ++r)
        rows += page.Lines().Cell(r, OC_SHOWUNIT) + L":" + page.Lines().Cell(r, OC_SHOWCOUNT) + L":" +
                page.Lines().Cell(r, OC_DISCPRICE) + L":" + page.Lines().Cell(r, OC_AMOUNT) + L":" +
                page.Lines().Cell(r, OC_REMARK) + L";";
    // Pieces cost 9.00 instead of 20. A box costs 120.00 from its own unit price row, not 12 x 9 =
    // 108.
    EXPECT_EQ(rows, L"个:3.00:9.00:27.00:散装;箱:2.00:120.00:240.00:;个:1.00:0.00:0.00:;");
    EXPECT_EQ(CString(), SupplierText());
    EXPECT_EQ(CString(L"加急"), page.Remark().GetWindowStr());
    // The address is the client setting written above, not the customer's address in the sale
    // order.
    EXPECT_EQ(CString(L"仓库北门"), page.Address().GetWindowStr());
    EXPECT_EQ(CString(L"老板"), [&] {
        CString s;
        page.Salesman().GetWindowTextW(s);
        return s;
    }());
    COleDateTime d;
    page.Date().GetTime(d);
    EXPECT_EQ(CString(L"2023-11"), CUtil::COleDateTime2CString(d, 0).Left(7));
    // The number follows the date taken from the sale order, not the day the test runs.
    EXPECT_EQ(CString(L"2023"), page.BillCode().Mid(page.BillCode().Find(L"2023"), 4));
    EXPECT_EQ(CString(L"0.00"), page.Amount(Dlg::IDC_DEPOSIT).GetWindowStr()) << "the customer's deposit is not the supplier's";
    EXPECT_EQ(CString(L"267.00"), page.TotalAmount());
    // 267.00 x 0.9 = 240.30: the discount rate is carried over and applied to the purchase total.
    EXPECT_EQ(CString(L"240.30"), page.Amount(Dlg::IDC_ORDERAMT).GetWindowStr()) << "the sale order's discount";
    EXPECT_EQ(0, page.OnHostCommand(118, 0, 0, 0, 0));
    Choose(L"甲供应商");
    SaveAnswering(Qt::Key_S);
    ASSERT_NE(CString(L"0"), page.PurID());
    EXPECT_EQ(Scalar(L"SELECT FromID||'|'||ToID||'|'||ExBillType FROM S_Bill2BillLog"), code + L"|" + page.BillCode() + L"|4");
    // An unknown number leaves a new, empty order remembering its source.
    page.OnHostCommand(122, reinterpret_cast<INT_PTR>(L"FCGDD01"), 0, 4, reinterpret_cast<INT_PTR>(L"NONE'1"));
    // The number asked for contains a quote, so the lookup must treat it as plain text to end here
    // with no lines.
    EXPECT_EQ(0, page.Lines().RowCount());
    EXPECT_EQ(Dlg::SOURCE_SALE_ORDER, page.SourceKind());
    EXPECT_TRUE(page.AddLineButton().IsWindowVisible());
}

TEST_F(PurOrderStatesTest, TheDateKeepsItsRangeAndEachMonthItsNumber)
{
    Dlg& page = OpenOrder();
    const CString first = page.BillCode();
    COleDateTime now;
    page.Date().GetTime(now);
    // Sets the control and calls the change handler directly. The result is 1 when the order gets
    // another number and 0 when the month is the same.
    auto setDate = [&](const COleDateTime& t) {
        page.Date().SetTime(t);
        return page.OnOrderDateChanged();
    };
    COleDateTime other = now;
    // Goes to the previous month, from January to December of the year before. Day 1 exists in
    // every month, so the date is valid whenever the test runs.
    other.SetDate(now.GetMonth() == 1 ? now.GetYear() - 1 : now.GetYear(), now.GetMonth() == 1 ? 12 : now.GetMonth() - 1, 1);
    EXPECT_EQ(1, setDate(other));
    EXPECT_NE(first, page.BillCode());
    EXPECT_EQ(L"No：" + page.BillCode(), page.LabelText(Dlg::IDC_BILLNO));
    EXPECT_EQ(1, setDate(now));
    EXPECT_EQ(first, page.BillCode()) << "back in its month, the order's first number";
    EXPECT_EQ(0, setDate(now)) << "the same month changes nothing";
    struct Case {
        COleDateTime in;
        const wchar_t* out;
    } cases[] = {
        {COleDateTime(2101, 5, 3, 0, 0, 0), L"2099-12-31"},
        {COleDateTime(2100, 6, 1, 0, 0, 0), L"2100-06-01"},
        {COleDateTime(1999, 12, 31, 0, 0, 0), L"2000-01-01"},
    };
    // The date is read back from the control, so a value out of range has to be corrected on the
    // page itself: 1999-12-31 becomes 2000-01-01.
    for (const Case& c : cases) {
        setDate(c.in);
        COleDateTime got;
        page.Date().GetTime(got);
        EXPECT_EQ(CString(c.out), CUtil::COleDateTime2CString(got, 0).Left(10));
    }
}

TEST_F(PurOrderStatesTest, TheToolBarsOtherCommands)
{
    // Listed before anything is sent, so that the recorder keeps the text of message 5035, which
    // is compared with the order number below.
    m_mainRec.m_textMessages.push_back(5035);
    Dlg& page = OpenOrder();
    // The order list.
    page.ToolCommand(106);
    // Guards the next line, as back() on an empty list is undefined.
    ASSERT_FALSE(Commands(100).empty());
    EXPECT_EQ(CString(L"FCGDDLB01"), Commands(100).back().text1);
    EXPECT_EQ(CString(L"020307"), Commands(106).back().text1);
    // The cloud order: refused unsaved and as a draft, sent when submitted.
    EXPECT_EQ(0, page.ToolCommand(103));
    EXPECT_EQ(CString(L"请先保存订单！"), ToolTipText());
    SaveDraft();
    EXPECT_EQ(0, page.ToolCommand(103));
    EXPECT_EQ(CString(L"请先提交订单后，才能转为云订单！"), ToolTipText());
    // Sets the submitted state directly in the table; the page has to be reopened before command
    // 103 accepts it.
    Exec(L"UPDATE T_PurOrderMain SET OrderStatus=3");
    Reopen(page.PurID());
    EXPECT_EQ(1, page.ToolCommand(103));
    ASSERT_FALSE(m_mainRec.m_messages.empty());
    EXPECT_EQ(5035u, m_mainRec.m_messages.back().message);
    EXPECT_EQ(8u, m_mainRec.m_messages.back().wParam);
    EXPECT_EQ(page.BillCode(), m_mainRec.m_messages.back().text);
    // A new order: empty, its own number and file key, no question asked.
    const CString key = page.FileKey(), code = page.BillCode();
    // Leaves an unsaved change on the page, so the missing question below shows that a new order
    // discards it, unlike closing the tab.
    TypeInto(page.Remark(), L"未保存");
    page.ToolCommand(101);
    EXPECT_TRUE(m_answers->MessageTexts().empty());
    EXPECT_EQ(CString(L"0"), page.PurID());
    EXPECT_EQ(0, page.Lines().RowCount());
    EXPECT_NE(key, page.FileKey());
    EXPECT_NE(code, page.BillCode());
    EXPECT_EQ(CString(L"0.00"), page.Amount(Dlg::IDC_DEPOSIT).GetWindowStr());
    EXPECT_EQ(CString(), page.Remark().GetWindowStr());
    EXPECT_EQ(CString(L"020303"), Commands(106).back().text1);
    // The owed link opens the supplier card.
    Choose(L"甲供应商");
    // Imitates a click on the label the way Windows reports it to the parent: control id in the
    // low word, notification code in the high word.
    page.SendMessage(WM_COMMAND, MAKEWPARAM(Dlg::IDC_OWED, STN_CLICKED),
                     reinterpret_cast<LPARAM>(page.GetDlgItem(Dlg::IDC_OWED)->m_hWnd));
    ASSERT_FALSE(Commands(101).empty());
    EXPECT_EQ(CString(L"FXJGYS01"), Commands(101).back().text1);
    EXPECT_EQ(CString(L"Modify"), Commands(101).back().text2);
    EXPECT_EQ(CString(L"甲供应商"), Commands(101).back().text3);
    // Host 101 with a name starts a new order for that supplier.
    page.OnHostCommand(101, 0, 0, 0, reinterpret_cast<INT_PTR>(L"乙'供应商"));
    // The quote in the name must survive both the display and the lookup of the amount owed.
    EXPECT_EQ(CString(L"乙'供应商"), SupplierText());
    EXPECT_EQ(CString(L"7.00"), page.LabelText(Dlg::IDC_OWED));
}

} // namespace
} // namespace vel::testing
