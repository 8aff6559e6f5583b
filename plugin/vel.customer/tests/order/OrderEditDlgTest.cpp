// The sale-order editor page driven as a clerk drives it: a customer picked,
// lines from the line editor, a quantity typed in place, the date moved
// across a month, saved as a draft, opened again by the host, changed and
// submitted, shipped and handed to a purchase order; the refusals of the
// save, the close question and the print through the report engine.
#include "../salebill/SaleEntryFixture.h"

#include "order/OrderCloudSeam.h"
#include "MobServiceStandIn.h"
#include "VelDataCommon.h"
#include "order/OrderEditDlg.h"
#include "order/SaleOrderSaveConfimDlg.h"

#include "PrintDBAdapter.h"
#include "PrintHost.h"
#include "VelReport.h"

#include <QDir>
#include <QTest>

#include <cstdio>

namespace vel::testing {
namespace {

using namespace vel::order;

// Opens the order page, remembers it in m_page and drives it through window messages. OpenPage
// must run first, because the other page helpers use m_page without a check. A test picks the
// customer, sends lines, then saves with the key that answers the confirmation, and reads the
// result from the page, the database, the packet files and the recorded host commands.
class OrderEditDlgTest : public SaleEntryTest {
protected:
    void SetUp() override
    {
        SaleEntryTest::SetUp();
        SetValue(L"_CLIENT_UPDATE", L"0");
        // The two figures add up to the debt the page shows for this customer: 30 + 20 = 50.00.
        AddCustomer(L"C9", L"张三", 30, 20);
        Exec(L"UPDATE T_Customer SET Addr='东街1号' WHERE CustCode='C9'");
        // Comes after both writes to the customer, so that a list built before them is not used
        // for the pick.
        CVelGetSelData::ClearCustList();
        // Tests put their own functions into this shared store, and some of these capture locals
        // by reference. The copy lets TearDown put the former functions back before they could be
        // called with those locals gone.
        m_cloud = CloudOrders();
    }
    void TearDown() override
    {
        CloudOrders() = m_cloud;
        SaleEntryTest::TearDown();
    }
    COrderEditDlg& OpenPage()
    {
        m_page = OpenSettled<COrderEditDlg>(L"FKHDD01");
        EXPECT_NE(nullptr, m_page);
        return *m_page;
    }
    void ChooseCustomer(const wchar_t* name)
    {
        // The text alone picks nobody; the pick message makes the page load the customer's address
        // and debt. SendMessage returns after the page has handled it, so the name pointer stays
        // valid long enough.
        m_page->Customer().SetWindowTextW(name);
        m_page->SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(name), COrderEditDlg::IDC_CUST);
    }
    // A line as the line editor hands it over.
    void SendLine(const wchar_t* name, const wchar_t* prodID, const wchar_t* count, const wchar_t* price)
    {
        // Coffient is 1, so the base count and price equal the shown ones and the same arguments
        // fill both. SaleAmount is count times price, such as 2 x 30 = 60.00. The texts go into
        // the JSON unescaped, so a name must not hold quotes or backslashes.
        CString line;
        line.Format(L"[{\"SaleContent\":\"%s\",\"ProdID\":\"%s\",\"ProdItemID\":\"\",\"SaleCount\":\"%s\","
                    L"\"SaleShowCount\":\"%s\",\"SaleUnit\":\"个\",\"SaleShowUnit\":\"个\",\"Coffient\":\"1\","
                    L"\"SalePrice\":\"%s\",\"SaleShowPrice\":\"%s\",\"SaleDiscountPrice\":\"%s\","
                    L"\"SaleDiscountRate\":\"100\",\"SaleAmount\":\"%.2f\",\"SKUVal0\":\"%s\"}]",
                    name, prodID, count, count, price, price, price,
                    std::wcstod(count, nullptr) * std::wcstod(price, nullptr), name);
        // The index -1 stands for a new line: the page appends it after the rows it has.
        m_page->SendMessage(COrderEditDlg::MSG_LINE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(line.GetString()));
    }
    // The save button; the confirmation answered by its keys.
    void SaveAnswering(int key)
    {
        // Queued before the save, which waits in the modal confirmation. Alt+S stores a draft with
        // status 0, Alt+C submits the order with status 3.
        m_answers->Dialog([key](CDialog* d) {
            CString caption;
            d->GetWindowText(caption);
            EXPECT_EQ(CString(L"订单保存确认"), caption);
            QTest::keyClick(KeyboardFocus(), static_cast<Qt::Key>(key), Qt::AltModifier);
        });
        m_page->SendMessage(CVelToolBar::MSG_COMMAND, CVelToolBar::ID_SAVE, 0);
    }
    // Queues no answer: for a save that is refused before the confirmation, or one whose answer
    // the test has queued itself.
    void Save() { m_page->SendMessage(CVelToolBar::MSG_COMMAND, CVelToolBar::ID_SAVE, 0); }
    int FilesLike(const char* kind)
    {
        // Counts by a part of the file name, so the packet kind is enough and the rest of the name
        // does not matter.
        int n = 0;
        for (const std::string& f : Files())
            if (f.find(kind) != std::string::npos) ++n;
        return n;
    }
    CString Order(const wchar_t* expr)
    {
        // Takes a column or an SQL expression and reads it for the order the page shows now. After
        // the page has moved to another order the same call reads that one.
        return Scalar(CString(L"SELECT ") + expr + L" FROM T_SaleOrderMain WHERE OrderID=" + m_page->OrderID());
    }
    void ExpectAccountsMatchTheirLines()
    {
        // Both accounts start at 100, so what they hold above it must equal the sum of their
        // receipts. After a deposit of 60 on account 1 that is 160 - 100 - 60 = 0. IFNULL gives an
        // account without receipts a sum of 0 instead of NULL.
        for (int acc : {1, 2}) {
            CString sql;
            sql.Format(L"SELECT (SELECT CurAmount FROM T_Account WHERE AccID=%d) - 100 - "
                       L"(SELECT IFNULL(SUM(RecAmount-BalanceAmount),0) FROM T_Receipts WHERE AccountID=%d)",
                       acc, acc);
            EXPECT_NEAR(0, Num(sql), 1e-9) << acc;
        }
    }
    COrderEditDlg* m_page = nullptr;
    CloudOrderStore m_cloud;
};

TEST_F(OrderEditDlgTest, AnOrderGoesFromDraftToSubmittedToShippingAndPurchase)
{
    COrderEditDlg& page = OpenPage();
    // "0" is the id of an order that is not stored yet; the first successful save replaces it.
    EXPECT_EQ(CString(L"0"), page.OrderID());
    EXPECT_TRUE(page.AddLineButton().IsWindowVisible());
    const CString startCode = page.BillCode();
    EXPECT_EQ(CString(L"XSDD"), startCode.Left(4));
    ChooseCustomer(L"张三");
    EXPECT_EQ(CString(L"东街1号"), page.Address().GetWindowStr());
    EXPECT_EQ(CString(L"50.00"), page.LabelText(COrderEditDlg::IDC_DEBT));
    EXPECT_EQ(CString(L"现金"), [&] {
        CString s;
        page.Account().GetWindowTextW(s);
        return s;
    }());

    SendLine(L"绿茶", L"P1", L"2", L"30");
    // The button is there for an empty order and goes with the first line.
    EXPECT_FALSE(page.AddLineButton().IsWindowVisible());
    SendLine(L"红茶", L"P2", L"1", L"40");
    ASSERT_EQ(2, page.Lines().RowCount());
    // 2 x 30 + 1 x 40.
    EXPECT_EQ(CString(L"100.00"), page.TotalAmount());
    // A quantity typed in place: a click on the cell, the figure, Enter.
    CRect cell;
    // Read before the click, since the list cell is emptied while the field stands over it.
    const CString shown = page.Lines().Cell(1, OC_SHOWCOUNT);
    page.List().GetSubItemRect(1, OC_SHOWCOUNT, LVIR_LABEL, cell);
    Click(page.List().m_hWnd, POINT{cell.CenterPoint().x, cell.CenterPoint().y});
    // Should the click not have brought up the field, the page gets the cell message directly, so
    // the typing below is tested either way.
    if (!page.CellEditor().IsWindowVisible()) page.SendMessage(COrderEditDlg::MSG_CELL_CLICK, 1, OC_SHOWCOUNT);
    ASSERT_TRUE(page.CellEditor().IsWindowVisible());
    // The field alone shows the quantity while it is typed.
    EXPECT_EQ(shown, page.CellEditor().GetWindowStr());
    EXPECT_EQ(CString(), page.List().GetItemText(1, OC_SHOWCOUNT));
    GrabToPng(page.m_hWnd, OutputFolder() + "/order_quantity_in_place.png");
    ::SendMessage(page.CellEditor().m_hWnd, EM_SETSEL, 0, -1);
    // The whole text was selected just before, so the 3 replaces the old quantity instead of being
    // added to it.
    TypeText(page.CellEditor().m_hWnd, L"3");
    KeyPress(page.CellEditor().m_hWnd, VK_RETURN);
    Pump();
    EXPECT_FALSE(page.CellEditor().IsWindowVisible());
    EXPECT_EQ(CString(L"3.00"), page.Lines().Cell(1, OC_SHOWCOUNT));
    EXPECT_EQ(CString(L"3.00"), page.List().GetItemText(1, OC_SHOWCOUNT));
    // 3 x 40 = 120, with the first line's 60 a total of 180, and 2 + 3 = 5 pieces.
    EXPECT_EQ(CString(L"120.00"), page.Lines().Cell(1, OC_AMOUNT));
    EXPECT_EQ(CString(L"180.00"), page.TotalAmount());
    EXPECT_EQ(CString(L"5.00"), page.TotalCount());
    EXPECT_EQ(CString(L"180.00"), page.Amount(COrderEditDlg::IDC_AMOUNT).GetWindowStr());

    // The date into another month takes that month's number; back again,
    // the number it started with.
    COleDateTime start;
    page.Date().GetTime(start);
    COleDateTime other = start;
    // The first day of the month before; in January that is 1 December of the year before. Day 1
    // exists in every month, while keeping the day could give a date such as 31 February.
    other.SetDate(start.GetMonth() == 1 ? start.GetYear() - 1 : start.GetYear(), start.GetMonth() == 1 ? 12 : start.GetMonth() - 1, 1);
    page.Date().SetTime(other);
    // Setting the date is followed by the change message, which makes the page look up the number
    // of the new month.
    page.SendMessage(CVelDateTime::MSG_CHANGED, 0, 0);
    const CString otherCode = page.BillCode();
    EXPECT_NE(startCode, otherCode);
    EXPECT_EQ(CString(L"No：") + otherCode, page.LabelText(COrderEditDlg::IDC_BILLNO));
    page.Date().SetTime(start);
    page.SendMessage(CVelDateTime::MSG_CHANGED, 0, 0);
    EXPECT_EQ(startCode, page.BillCode());

    // The deposit typed; a draft writes the order, no packet.
    ::SetFocus(page.Amount(COrderEditDlg::IDC_DEPOSIT).m_hWnd);
    ::SendMessage(page.Amount(COrderEditDlg::IDC_DEPOSIT).m_hWnd, EM_SETSEL, 0, -1);
    TypeText(page.Amount(COrderEditDlg::IDC_DEPOSIT).m_hWnd, L"60");
    Picture(page.m_hWnd, "sale_order_editor_lines.png");
    SaveAnswering(Qt::Key_S);
    // A stored draft has an id of its own; the rest of the test follows the order by it.
    ASSERT_NE(CString(L"0"), page.OrderID());
    const CString firstID = page.OrderID();
    EXPECT_EQ(startCode, Order(L"BillCode"));
    EXPECT_EQ(L"0", Order(L"OrderStatus"));
    // The total of 180 less the deposit of 60.
    EXPECT_DOUBLE_EQ(120, std::wcstod(Order(L"OweAmount"), nullptr));
    EXPECT_EQ(L"2", Scalar(L"SELECT COUNT(*) FROM T_SaleOrderItem WHERE OrderID=" + firstID));
    EXPECT_EQ(0, FilesLike("SALEORDER"));
    EXPECT_EQ(0, FilesLike("RECBILL"));
    // A draft books its deposit at once: 60 for the customer, and 100 + 60 = 160 in account 1.
    EXPECT_DOUBLE_EQ(60, Num(L"SELECT BalanceAmount FROM T_Customer WHERE CustCode='C9'"));
    EXPECT_DOUBLE_EQ(160, Num(L"SELECT CurAmount FROM T_Account WHERE AccID=1"));
    ExpectAccountsMatchTheirLines();
    EXPECT_EQ(L"1", Scalar(L"SELECT COUNT(*) FROM T_Log WHERE OperateType='新增' AND OperateRemark LIKE '单号" + startCode + L"%'"));

    // Opened again by the host with its id, changed and submitted.
    page.OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(L"0"), 0, 0);
    // The id "0" empties the page first, so the rows found after the next command must come from
    // the database and not from what the page still held.
    EXPECT_EQ(0, page.Lines().RowCount());
    // The command takes a bare pointer to the text, so the string has to live in a variable until
    // the call is over.
    const CString idText = firstID;
    page.OnHostCommand(101, reinterpret_cast<INT_PTR>(L"FKHDD01"), reinterpret_cast<INT_PTR>(idText.GetString()), 0, 0);
    ASSERT_EQ(2, page.Lines().RowCount());
    EXPECT_EQ(CString(L"3.00"), page.Lines().Cell(1, OC_SHOWCOUNT));
    EXPECT_EQ(CString(L"60.00"), page.Amount(COrderEditDlg::IDC_DEPOSIT).GetWindowStr());
    // The same product as the first line under another name and price: it stays a line of its own
    // and brings the total to 200.
    SendLine(L"白茶", L"P1", L"1", L"20");
    ::SetFocus(page.Amount(COrderEditDlg::IDC_DEPOSIT).m_hWnd);
    ::SendMessage(page.Amount(COrderEditDlg::IDC_DEPOSIT).m_hWnd, EM_SETSEL, 0, -1);
    TypeText(page.Amount(COrderEditDlg::IDC_DEPOSIT).m_hWnd, L"80");
    SaveAnswering(Qt::Key_C);
    // The submit updates the stored draft; it does not add a second order.
    EXPECT_EQ(firstID, page.OrderID());
    EXPECT_EQ(L"3", Order(L"OrderStatus"));
    // One "3" means that no line kept another status; a line left as a draft would add its 0 to
    // the list.
    EXPECT_EQ(L"3", Scalar(L"SELECT group_concat(DISTINCT OrderStatus) FROM T_SaleOrderItem WHERE OrderID=" + firstID));
    EXPECT_EQ(CString(L"订单已保存！"), ToolTipText());
    // A submitted order shows no save.
    bool saveHidden = false;
    // saveHidden starts as false, so a toolbar without a save button fails the check as well.
    for (int i = 0; i < page.ToolBar().GetItemCount(); ++i)
        if (page.ToolBar().GetItem(i).nID == CVelToolBar::ID_SAVE) saveHidden = page.ToolBar().GetItem(i).bHidden != 0;
    EXPECT_TRUE(saveHidden);
    EXPECT_EQ(1, FilesLike("SALEORDER"));
    EXPECT_EQ(1, FilesLike("RECBILL"));
    // The replaced deposit counts once.
    EXPECT_DOUBLE_EQ(80, Num(L"SELECT BalanceAmount FROM T_Customer WHERE CustCode='C9'"));
    // 100 + 80: the 60 of the draft was taken back before the 80 was booked, or the account would
    // hold 240.
    EXPECT_DOUBLE_EQ(180, Num(L"SELECT CurAmount FROM T_Account WHERE AccID=1"));
    EXPECT_EQ(L"1", Scalar(L"SELECT COUNT(*) FROM T_ReceiptsMain WHERE BillCode='" + startCode + L"'"));
    ExpectAccountsMatchTheirLines();
    // The log row of a change names the figures before it, 180.00 and 60.00, not the new 200 and
    // 80.
    EXPECT_EQ(L"1", Scalar(L"SELECT COUNT(*) FROM T_Log WHERE OperateType='修改' AND OperateRemark LIKE '%原金额:180.00 折后:180.00 "
                           L"付:60.00%'"));

    // Saving a submitted order is refused, and nothing changes.
    m_answers->ShowMessageBox(1);
    Save();
    ASSERT_FALSE(m_answers->MessageTexts().empty());
    EXPECT_EQ(CString(L"该订单已经进入发货状态，不允许修改！"), m_answers->MessageTexts().back());
    // Still the one row of the submit: the refused save wrote no log of a change.
    EXPECT_EQ(L"1", Scalar(L"SELECT COUNT(*) FROM T_Log WHERE OperateType='修改'"));

    // Shipping hands the sale bill every line with its row key.
    page.SendMessage(CVelToolBar::MSG_COMMAND, 107, 0);
    ASSERT_EQ(1u, m_host.Of(122).size());
    const HostCommand ship = m_host.Of(122)[0];
    EXPECT_EQ(L"FKHXSD02", ship.texts[0]);
    EXPECT_EQ(1, ship.p3);
    const Json::Value doc = Parse(CString(ship.texts[3].c_str()).ToUtf8());
    // The lines arrive in the order they were entered, the one added to the reopened draft last.
    ASSERT_EQ(3u, doc.size());
    EXPECT_EQ("白茶", doc[2]["SaleContent"].asString());
    EXPECT_EQ("3.00", doc[1]["SaleShowCount"].asString());
    // The row key is the order's FileKey and the line's index counted from 0, so the second line
    // ends in -1.
    EXPECT_EQ(CString(Order(L"FileKey") + L"-1").ToUtf8(), doc[1]["RowID"].asString());
    // And the purchase order gets its number.
    page.SendMessage(CVelToolBar::MSG_COMMAND, 109, 0);
    // The list now holds both commands, the purchase order at index 1.
    ASSERT_EQ(2u, m_host.Of(122).size());
    EXPECT_EQ(L"FCGDD01", m_host.Of(122)[1].texts[0]);
    EXPECT_EQ(4, m_host.Of(122)[1].p3);
    // Where the sale bill got a JSON document of lines, the purchase order gets the bare bill
    // number.
    EXPECT_EQ(std::wstring(startCode.GetString()), m_host.Of(122)[1].texts[3]);
    // And the cloud order its message.
    page.SendMessage(CVelToolBar::MSG_COMMAND, 108, 0);
    // Unlike the two commands before, this one is a message to the main window and does not show
    // among the host commands.
    ASSERT_FALSE(m_mainRec.messages.empty());
    EXPECT_EQ(5035u, m_mainRec.messages.back().message);
    EXPECT_EQ(7u, m_mainRec.messages.back().wParam);
    EXPECT_EQ(std::wstring(startCode.GetString()), m_mainRec.messages.back().text);
}

TEST_F(OrderEditDlgTest, TheSaveRefusesWhatItCannotStore)
{
    // One order is put right step by step: each save gets past the lack mended before it and stops
    // at the next. An earlier check that let the order through would show up here as the wrong
    // text.
    COrderEditDlg& page = OpenPage();
    // No customer.
    Save();
    EXPECT_EQ(CString(L"请输入客户名称！"), PopupText());
    ChooseCustomer(L"张三");
    // No line.
    Save();
    EXPECT_EQ(CString(L"请先点“添加行”来增加一行货品进货明细！"), ToolTipText());
    SendLine(L"绿茶", L"P1", L"2", L"30");
    // A deposit above the order amount.
    page.Amount(COrderEditDlg::IDC_DEPOSIT).SetWindowTextW(L"60.01");
    Save();
    // The order amounts to 2 x 30 = 60, so 60.01 is the smallest sum in cents that is too much.
    EXPECT_EQ(CString(L"预收定金不能大于订单金额！"), PopupText());
    page.Amount(COrderEditDlg::IDC_DEPOSIT).SetWindowTextW(L"0");
    // A zero discount, answered No.
    page.Amount(COrderEditDlg::IDC_RATE).SetWindowTextW(L"0");
    // The answer 2 is No, and it has to wait before the save raises its question.
    m_answers->ShowMessageBox(2);
    Save();
    EXPECT_EQ(CString(L"单据折扣率为零,是否要继续保存？"), m_answers->MessageTexts().back());
    page.Amount(COrderEditDlg::IDC_RATE).SetWindowTextW(L"100");
    // The confirmation closed: nothing stored.
    m_answers->Dialog(IDCANCEL);
    Save();
    EXPECT_EQ(CString(L"0"), page.OrderID());
    EXPECT_EQ(L"0", Scalar(L"SELECT COUNT(*) FROM T_SaleOrderMain"));
    // The refused and cancelled saves must not leave a log row either.
    EXPECT_EQ(L"0", Scalar(L"SELECT COUNT(*) FROM T_Log WHERE OperateRemark LIKE '单号%'"));
}

TEST_F(OrderEditDlgTest, ALockedOrderIsRefusedWithItsReason)
{
    struct Case {
        const wchar_t* audit;
        int orderStatus, auditStatus;
        const wchar_t* tip;
    };
    // With the audit setting at 0 the order status decides, with 1 the audit status. The first and
    // the last row have the same statuses, 1 and 3, and differ in the setting alone: one reads as
    // received, the other as approved.
    const Case cases[] = {
        {L"0", 1, 3, L"该订单已经签收过货品，不能修改！"}, {L"0", 5, 3, L"该订单已经关闭，不能修改！"},
        {L"1", 0, 2, L"该订单正在审核中，不能修改！"},      {L"1", 0, 4, L"该订单已经被驳回，不能修改！"},
        {L"1", 1, 3, L"该订单已经审核通过，不能修改！"},
    };
    COrderEditDlg& page = OpenPage();
    CCustomerBLL bll;
    CString error;
    // The order is stored through the business class without the page, so the test opens and
    // commits the transaction around it.
    CDBAdapter::GetInstance()->BeginTransaction();
    const CString id = bll.SaveSaleOrderBill({L"0", L"", L"张三", L"2024-03-15", L"", L"", L"", L"60", L"1", L"60", L"0",
                                              L"K5", L"", L"0"},
                                             {{L"绿茶", L"", L"", L"", L"1", L"2", L"2", L"30", L"30", L"1", L"30", L"60",
                                               L"", L"", L"", L"P1", L""}},
                                             Json::Value(), {}, error, L"");
    CDBAdapter::GetInstance()->CommitTransaction();
    ASSERT_NE(CString(L"0"), id) << error.ToUtf8();
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.tip).ToUtf8());
        SetValue(L"PurOrderAudit", c.audit);
        CString sql;
        // No WHERE is needed, as the table holds this one order.
        sql.Format(L"UPDATE T_SaleOrderMain SET OrderStatus=%d,AuditStatus=%d", c.orderStatus, c.auditStatus);
        Exec(sql);
        // Opening the order again makes the page read the new setting and statuses; the lock from
        // the round before is judged afresh.
        page.OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(id.GetString()), 0, 0);
        EXPECT_TRUE(page.Locked());
        EXPECT_FALSE(page.Amount(COrderEditDlg::IDC_DEPOSIT).IsWindowEnabled());
        EXPECT_NE(-1, page.LabelText(COrderEditDlg::IDC_BILLNO).Find(L"(锁定)"));
        // No answer is queued here: a locked order is refused before the confirmation opens.
        EXPECT_EQ(0, page.SaveOrder());
        EXPECT_EQ(CString(c.tip), ToolTipText());
    }
    // Audited orders with audit status 0 stay open even when shipped.
    SetValue(L"PurOrderAudit", L"1");
    Exec(L"UPDATE T_SaleOrderMain SET OrderStatus=1,AuditStatus=0");
    page.OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(id.GetString()), 0, 0);
    // The order status 1 locked the order in the first row, where audit was off; with audit on it
    // has no say.
    EXPECT_FALSE(page.Locked());
}

TEST_F(OrderEditDlgTest, TheCloseQuestionNeverSavesASubmittedOrder)
{
    COrderEditDlg& page = OpenPage();
    ChooseCustomer(L"张三");
    SendLine(L"绿茶", L"P1", L"2", L"30");
    SaveAnswering(Qt::Key_C);
    ASSERT_EQ(L"3", Order(L"OrderStatus"));
    const CString id = page.OrderID();
    // Changed after the submit, then the tab is closed: no question, no save.
    SendLine(L"红茶", L"P2", L"1", L"40");
    EXPECT_TRUE(page.IsBillChanged());
    // No answer is queued, so the close must get by without a question; the empty list of message
    // texts below confirms it.
    EXPECT_EQ(0, page.OnHostCommand(118, 0, 0, 0, 0));
    // The page shows two lines, the table still has the one that was submitted.
    EXPECT_EQ(L"1", Scalar(L"SELECT COUNT(*) FROM T_SaleOrderItem WHERE OrderID=" + id));
    EXPECT_TRUE(m_answers->MessageTexts().empty());
    // A changed draft asks, and No closes without a save.
    page.SendMessage(CVelToolBar::MSG_COMMAND, 101, 0);
    ChooseCustomer(L"张三");
    SendLine(L"绿茶", L"P1", L"1", L"30");
    // Answers No, queued before the close command that asks.
    m_answers->ShowMessageBox(2);
    EXPECT_EQ(0, page.OnHostCommand(118, 0, 0, 0, 0));
    EXPECT_EQ(CString(L"单据是否保存？"), m_answers->MessageTexts().back());
    // The one row is the submitted order; the new one was never stored.
    EXPECT_EQ(L"1", Scalar(L"SELECT COUNT(*) FROM T_SaleOrderMain"));
}

TEST_F(OrderEditDlgTest, AFailedCloudStatusKeepsNothingAndTheWindowItsOrder)
{
    // One line as the cloud store hands it over: 2 pieces at 30, which the page must turn into a
    // total of 60.00.
    Json::Value items(Json::arrayValue);
    Json::Value l;
    l["LProdName"] = "绿茶";
    l["LProdID"] = "P1";
    l["LProdCode"] = "LC";
    l["LUnitName"] = "个";
    l["LSalePrice"] = "30";
    l["ProdCount"] = "2";
    l["TypeFlag"] = "0";
    items.append(l);
    bool sent = false;
    CloudOrders().main = [](const CString& key) {
        Json::Value h;
        // Only the key CK1 has a header; any other key gets an empty value.
        if (key == L"CK1") h["CompanyName"] = "张三";
        return h;
    };
    CloudOrders().items = [items](const CString&) { return items; };
    // The local status change succeeds, so a failure can come from sending to the server alone.
    CloudOrders().setStatus = [](const CString&, int) { return true; };
    // sent is captured by reference: turning it to true later changes the answer of this same
    // function, without installing another.
    CloudOrders().sendStatus = [&sent](const CString&, int) { return sent; };

    COrderEditDlg& page = OpenPage();
    // The host hands over the cloud order's key, and the page fetches header and lines through the
    // functions set above.
    page.OnHostCommand(122, reinterpret_cast<INT_PTR>(L"FKHDD01"), 0, 9, reinterpret_cast<INT_PTR>(L"CK1"));
    ASSERT_EQ(1, page.Lines().RowCount());
    EXPECT_EQ(CString(L"LC"), page.Lines().Cell(0, OC_PROP));
    EXPECT_EQ(CString(L"60.00"), page.TotalAmount());
    m_answers->Dialog([](CDialog* d) { QTest::keyClick(KeyboardFocus(), Qt::Key_C, Qt::AltModifier); (void)d; });
    EXPECT_EQ(0, page.SaveOrder());
    EXPECT_EQ(CString(L"更新来源云订单状态失败，请确认网络畅通后重试！"), ToolTipText());
    // The id stays "0" although the save had already begun to store the order. If the page kept
    // the id of the order that was undone, the next save would try to change a row that does not
    // exist.
    EXPECT_EQ(CString(L"0"), page.OrderID());
    EXPECT_EQ(0, page.OrderStatus());
    EXPECT_EQ(L"0", Scalar(L"SELECT COUNT(*) FROM T_SaleOrderMain"));
    // Once the server answers, the same window stores it.
    sent = true;
    // An answer serves one dialog, and the second save asks for its confirmation again.
    m_answers->Dialog([](CDialog* d) { QTest::keyClick(KeyboardFocus(), Qt::Key_C, Qt::AltModifier); (void)d; });
    EXPECT_EQ(1, page.SaveOrder());
    // One row: the failed attempt left nothing that the second could have doubled.
    EXPECT_EQ(L"1", Scalar(L"SELECT COUNT(*) FROM T_SaleOrderMain"));
}

TEST_F(OrderEditDlgTest, ACloudOrderFromTheShopsStoreIsKeptAcceptedAndTheServerTold)
{
    // The editor's own store: the received order as the shop stored it, its
    // line mapped to a local product, and the server a stand-in.
    StandInServer server;
    // From here on the requests of the mobile service go to the local server, which can then be
    // asked what it received.
    UseMobServer(server);
    const std::string path = "/velhubMob/intf_updateFeid";
    server.SetAnswer(path, MobReply("000"));
    // Maps the remote ids RP and RI to the local product P1. The saved line must carry P1, as RP
    // means nothing to the shop's own stock.
    Exec(L"INSERT INTO T_CloudProd(ProdID,ProdItemID,CloudProdID,CloudProdItemID) VALUES ('P1','','RP','RI')");
    Json::Value file;
    file["OrderKey"] = "CK1";
    file["CompanyName"] = "张三";
    file["Remark"] = "云单";
    Json::Value line;
    line["ProdID"] = "RP";
    line["ProdItemID"] = "RI";
    line["ProdName"] = "远端绿茶";
    line["ProdCount"] = "2";
    line["ProdPrice"] = "1";
    file["BillItem"].append(line);
    // Has to be stored before the page is told the key, because the page reads the order from the
    // shop's store this time.
    ASSERT_TRUE(CVelDataCommon::SaveCloudOrder(2, file));

    COrderEditDlg& page = OpenPage();
    page.OnHostCommand(122, reinterpret_cast<INT_PTR>(L"FKHDD01"), 0, 9, reinterpret_cast<INT_PTR>(L"CK1"));
    ASSERT_EQ(1, page.Lines().RowCount());
    m_answers->Dialog([](CDialog* d) { QTest::keyClick(KeyboardFocus(), Qt::Key_C, Qt::AltModifier); (void)d; });
    EXPECT_EQ(1, page.SaveOrder());
    EXPECT_EQ(L"1", Scalar(L"SELECT COUNT(*) FROM T_SaleOrderMain"));
    // The local product and the ordered count, in one comparison.
    EXPECT_EQ(L"P1|2", Scalar(L"SELECT ProdID||'|'||ProdShowCount FROM T_SaleOrderItem"));
    // Accepting the order sets status 3 in the shop's store, and the server is told the same 3 for
    // the same key, in a single request.
    EXPECT_EQ(3, CVelDataCommon::GetCloudOrderStatus(L"CK1"));
    ASSERT_EQ(1, server.Count(path));
    EXPECT_EQ("CK1", server.Last(path).Field("fileKey"));
    EXPECT_EQ("3", server.Last(path).Field("fileStatus"));
    EXPECT_TRUE(server.Problems().empty());
}

TEST_F(OrderEditDlgTest, TheConfirmationLooksFinished)
{
    CSaleOrderSaveConfimDlg dlg(&m_content);
    // DoModal does not return until the dialog ends, so its handler must be in place before.
    m_answers->Dialog([&](CDialog* d) {
        Picture(d->m_hWnd, "sale_order_save_confirm.png");
        d->EndDialog(IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    // Closing the window must not count as a choice, neither as a draft nor as a submit.
    EXPECT_EQ(CSaleOrderSaveConfimDlg::CHOICE_NONE, dlg.m_nChoice);
}

TEST_F(OrderEditDlgTest, TheOrderPrintsThroughTheReportEngine)
{
    COrderEditDlg& page = OpenPage();
    ChooseCustomer(L"张三");
    SendLine(L"绿茶", L"P1", L"2", L"30");
    SendLine(L"红茶", L"P2", L"1", L"40");
    // Printing a new order asks for its save first.
    page.SendMessage(CVelToolBar::MSG_COMMAND, 200, 0);
    EXPECT_EQ(CString(L"请先保存单据！"), ToolTipText());
    SaveAnswering(Qt::Key_S);
    ASSERT_NE(CString(L"0"), page.OrderID());
    // The report file is put in place before the second print command, which needs a template to
    // hand to the host.
    CopyReport("销售订单");
    page.SendMessage(CVelToolBar::MSG_COMMAND, 200, 0);
    // The page prints nothing itself: it makes the print rows and sends the host command 114 with
    // the template's name. The rest of the test plays the host's part.
    ASSERT_EQ(1u, m_host.Of(114).size());
    EXPECT_EQ(L"销售订单", m_host.Of(114)[0].texts[0]);
    // The printer settings are kept under the template's name; sending them to the PDF printer
    // gives a file whose text can be read.
    CUtil::SetVelClientINIVal(L"PRINTER", L"销售订单", vel::report::kPdfPrinterName);
    CUtil::SetVelClientINIVal(L"PRINTER", L"销售订单_PaperName", L"A4");
    CUtil::SetVelClientINIVal(L"PRINTER", L"销售订单_Orientation", L"1");
    // The template list is loaded after the settings are written and before the print that looks
    // the template up.
    ASSERT_TRUE(CPrintHost::GetInstance()->LoadRptList());
    CPrintHost::GetInstance()->ShowPrintDlg(0, L"销售订单", 1);
    const QStringList pdfs = QDir(QString::fromStdString(Path("Print"))).entryList({QStringLiteral("销售订单_*.pdf")}, QDir::Files);
    // Exactly one file, so the text below is that of this print.
    ASSERT_EQ(1, pdfs.size());
    const std::string text = PdfText("Print/" + pdfs[0].toStdString());
    EXPECT_NE(std::string::npos, text.find(page.BillCode().ToUtf8())) << text;
    EXPECT_NE(std::string::npos, text.find("绿茶")) << text;
    EXPECT_NE(std::string::npos, text.find("红茶")) << text;
    EXPECT_EQ(L"1", Scalar(L"SELECT COUNT(*) FROM T_Log WHERE OperateType='打印' AND OperateRemark='单据号：" + page.BillCode() + L"'"));
    // The print host is one shared instance; dropping it keeps its loaded templates from reaching
    // the next test.
    CPrintHost::DestroyInstance();
}

// Print rows that cannot be made print nothing: not the order printed before
// (its lines gone), not an order the print database refused.
TEST_F(OrderEditDlgTest, AnOrderWhosePrintRowsCannotBeMadePrintsNothing)
{
    COrderEditDlg& page = OpenPage();
    ChooseCustomer(L"张三");
    SendLine(L"绿茶", L"P1", L"2", L"30");
    SaveAnswering(Qt::Key_S);
    ASSERT_NE(CString(L"0"), page.OrderID());
    CopyReport("销售订单");
    // A first print that works leaves rows in the print database, which the next attempt must not
    // send out again.
    page.SendMessage(CVelToolBar::MSG_COMMAND, 200, 0);
    ASSERT_EQ(1u, m_host.Of(114).size());
    // The order itself stays and loses its lines, so there is nothing to make print rows from.
    Exec(L"DELETE FROM T_SaleOrderItem WHERE OrderID=" + page.OrderID());
    // Clears the tip, so that the text read next comes from this attempt.
    CVelToolTips::DestroyInstance();
    page.SendMessage(CVelToolBar::MSG_COMMAND, 200, 0);
    EXPECT_EQ(CString(L"生产打印数据失败，请联系客服！"), ToolTipText());
    // Still the one command of the first print.
    EXPECT_EQ(1u, m_host.Of(114).size());
    // A second order with its lines, refused by the print database.
    page.SendMessage(CVelToolBar::MSG_COMMAND, 101, 0);
    ChooseCustomer(L"张三");
    SendLine(L"红茶", L"P2", L"1", L"40");
    SaveAnswering(Qt::Key_S);
    ASSERT_NE(CString(L"0"), page.OrderID());
    // The shop's database and the order are sound this time; what fails is writing into the print
    // database.
    CPrintDBAdapter::GetInstance()->ExecDML(L"DROP TABLE B_SALEBILL");
    CVelToolTips::DestroyInstance();
    page.SendMessage(CVelToolBar::MSG_COMMAND, 201, 0);
    EXPECT_EQ(CString(L"生产打印数据失败，请联系客服！"), ToolTipText());
    // The preview goes out as 115, and none was sent earlier in this test, so the list must be
    // empty.
    EXPECT_TRUE(m_host.Of(115).empty());
}

// Each command asks for its privilege and an order to work on.
TEST_F(OrderEditDlgTest, CommandsAskForTheirPrivilegeAndASavedOrder)
{
    COrderEditDlg& page = OpenPage();
    // On a new order: nothing to print, ship or hand on yet.
    struct Unsaved {
        int cmd;
        const wchar_t* tip;
    };
    // The preview asks for a saved bill, the other three for a saved order, hence the two texts.
    for (const Unsaved& u : {Unsaved{107, L"请先保存订单！"}, Unsaved{109, L"请先保存订单！"}, Unsaved{108, L"请先保存订单！"},
                             Unsaved{201, L"请先保存单据！"}}) {
        page.SendMessage(CVelToolBar::MSG_COMMAND, u.cmd, 0);
        EXPECT_EQ(CString(u.tip), ToolTipText()) << u.cmd;
    }
    EXPECT_TRUE(m_host.Of(122).empty());
    EXPECT_TRUE(m_host.Of(115).empty());
    // The preview counted its use before it was refused.
    ASSERT_FALSE(m_host.Of(106).empty());
    // So a refused preview is still found among the usage records, here as the last one.
    EXPECT_EQ(L"020305", m_host.Of(106).back().texts[0]);

    ChooseCustomer(L"张三");
    SendLine(L"绿茶", L"P1", L"2", L"30");
    SaveAnswering(Qt::Key_S);
    ASSERT_NE(CString(L"0"), page.OrderID());
    // A draft is no cloud order yet.
    page.SendMessage(CVelToolBar::MSG_COMMAND, 108, 0);
    // The order is saved, yet its status is 0; command 108 wants a submitted one.
    EXPECT_EQ(CString(L"请先提交订单后，才能转为云订单！"), ToolTipText());
    EXPECT_TRUE(m_mainRec.messages.empty());

    // A clerk without the privileges.
    SetValue(L"_ISADMIN", L"0");
    Exec(L"DELETE FROM T_User_Privilege");
    struct Guarded {
        int cmd;
        const wchar_t* priv;
        int hostCmd; // what the command sends when allowed
    };
    // Print and preview share one privilege, and the sale and purchase orders share one host
    // command.
    const Guarded guarded[] = {{200, L"020703", 114}, {201, L"020703", 115}, {107, L"011703", 122}, {109, L"011704", 122}};
    CopyReport("销售订单");
    for (const Guarded& g : guarded) {
        SCOPED_TRACE(g.cmd);
        // Earlier rounds may have sent the same host command, as 109 does after 107, so the count
        // is compared with the one before.
        const size_t before = m_host.Of(g.hostCmd).size();
        page.SendMessage(CVelToolBar::MSG_COMMAND, g.cmd, 0);
        EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
        EXPECT_EQ(before, m_host.Of(g.hostCmd).size());
        CString sql;
        sql.Format(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (1,'%s')", g.priv);
        Exec(sql);
        page.SendMessage(CVelToolBar::MSG_COMMAND, g.cmd, 0);
        EXPECT_EQ(before + 1, m_host.Of(g.hostCmd).size());
        // Taken away again after the round: 201 needs the same privilege as 200 and would
        // otherwise pass its refusal check wrongly.
        Exec(L"DELETE FROM T_User_Privilege");
    }
    // Saving a stored order takes its own privilege; without it no question is asked.
    page.SendMessage(CVelToolBar::MSG_COMMAND, CVelToolBar::ID_SAVE, 0);
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
    Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (1,'011802')");
    // With the privilege the save gets to its confirmation, which is cancelled so that the stored
    // order stays as it is.
    m_answers->Dialog(IDCANCEL);
    page.SendMessage(CVelToolBar::MSG_COMMAND, CVelToolBar::ID_SAVE, 0);

    // The order list.
    page.SendMessage(CVelToolBar::MSG_COMMAND, 106, 0);
    ASSERT_FALSE(m_host.Of(100).empty());
    EXPECT_EQ(L"FKHDDLB01", m_host.Of(100).back().texts[0]);
    EXPECT_EQ(L"020307", m_host.Of(106).back().texts[0]);
    // A template chosen from the drop-down becomes the default and is previewed.
    Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (1,'020703')");
    // A choice in the drop-down comes as command 0 with a pointer to the item; nItemID 200 names
    // the print button it hangs from.
    tagToolBarDropDown choice;
    choice.nItemID = 200;
    choice.strText = L"销售订单";
    const size_t previews = m_host.Of(115).size();
    page.SendMessage(CVelToolBar::MSG_COMMAND, 0, reinterpret_cast<LPARAM>(&choice));
    EXPECT_EQ(previews + 1, m_host.Of(115).size());
    EXPECT_EQ(CString(L"销售订单"), CDBAdapter::GetInstance()->GetDefaultReport(L"FKHDD01"));
    choice.strText = L"没有的模板";
    page.SendMessage(CVelToolBar::MSG_COMMAND, 0, reinterpret_cast<LPARAM>(&choice));
    // An unknown template is named in the tip, and the preview count stays where it was.
    EXPECT_EQ(CString(L"您选择的默认打印模板[没有的模板]不存在，请重新选择打印模板！"), ToolTipText());
    EXPECT_EQ(previews + 1, m_host.Of(115).size());
}

TEST_F(OrderEditDlgTest, AnOrderReceivedInFullStillShipsWithNothingLeft)
{
    COrderEditDlg& page = OpenPage();
    ChooseCustomer(L"张三");
    SendLine(L"绿茶", L"P1", L"2", L"30");
    SaveAnswering(Qt::Key_C);
    // Marks the line as received in full: 2 ordered, 2 received.
    Exec(L"UPDATE T_SaleOrderItem SET RecCount=OrderCount");
    page.SendMessage(CVelToolBar::MSG_COMMAND, 107, 0);
    ASSERT_EQ(1u, m_host.Of(122).size());
    const Json::Value doc = Parse(CString(m_host.Of(122)[0].texts[3].c_str()).ToUtf8());
    // What is left is 2 - 2 = 0.00. The line is still handed over with that count instead of being
    // dropped, and it brings the customer's name to the sale bill.
    ASSERT_EQ(1u, doc.size());
    EXPECT_EQ("0.00", doc[0]["SaleShowCount"].asString());
    EXPECT_EQ("张三", doc[0]["CustName"].asString());
}

} // namespace
} // namespace vel::testing
