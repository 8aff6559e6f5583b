// A submitted sale order shipped into a sale bill, part of it taken off the
// bill with the mouse before the save: the bill keeps its order, and what is
// not shipped stays in the product pickers' order counts.
#include "../salebill/SaleEntryFixture.h"

#include "order/OrderEditDlg.h"
#include "order/SaleOrderSaveConfimDlg.h"
#include "saleeditor/SaleBillDlg.h"

#include <QTest>

#include <map>

namespace vel::testing {
namespace {

class OrderShipTest : public SaleEntryTest {
protected:
    void SetUp() override
    {
        SaleEntryTest::SetUp();
        SetValue(L"_CLIENT_UPDATE", L"0");
        SetValue(L"_PRODLIST_ORDER", L"1");
        AddCustomer(L"C9", L"张三");
        CVelGetSelData::ClearCustList();
    }
    void SendOrderLine(COrderEditDlg& page, const wchar_t* name, const wchar_t* prodID, const wchar_t* count,
                       const wchar_t* price)
    {
        CString line;
        line.Format(L"[{\"SaleContent\":\"%s\",\"ProdID\":\"%s\",\"ProdItemID\":\"\",\"SaleCount\":\"%s\","
                    L"\"SaleShowCount\":\"%s\",\"SaleUnit\":\"个\",\"SaleShowUnit\":\"个\",\"Coffient\":\"1\","
                    L"\"SalePrice\":\"%s\",\"SaleShowPrice\":\"%s\",\"SaleDiscountPrice\":\"%s\","
                    L"\"SaleDiscountRate\":\"100\",\"SaleAmount\":\"%.2f\",\"SKUVal0\":\"%s\"}]",
                    name, prodID, count, count, price, price, price,
                    std::wcstod(count, nullptr) * std::wcstod(price, nullptr), name);
        page.SendMessage(COrderEditDlg::MSG_LINE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(line.GetString()));
    }
    // 订单发货: the order asks the host for a sale bill, which gets the lines
    // on its own tab as the host hands them on.
    void Ship(COrderEditDlg& order, CSaleBillDlg*& bill)
    {
        order.SendMessage(CVelToolBar::MSG_COMMAND, 107, 0);
        ASSERT_EQ(1u, m_host.Of(122).size());
        order.ShowWindow(SW_HIDE);
        bill = OpenSettled<CSaleBillDlg>(L"FKHXSD02");
        ASSERT_NE(nullptr, bill);
        const CString lines = m_host.Of(122)[0].texts[3].c_str();
        bill->OnHostCommand(122, 0, 0, 1, CCustPluginDlg::Arg(lines));
    }
    // The order count the product pickers show beside each product.
    std::map<CString, CString> OrderCounts()
    {
        CVelGetSelData::ClearProdList();
        CStringArray rows;
        CVelGetSelData::GetProdList(&CDBAdapter::GetInstance()->m_db, rows, nullptr, 0);
        std::map<CString, CString> out;
        for (INT_PTR i = 0; i < rows.GetSize(); ++i) {
            std::vector<CString> f;
            CString row = rows.GetAt(i);
            for (int at; (at = row.Find(L'|')) >= 0; row = row.Mid(at + 1)) f.push_back(row.Left(at));
            f.push_back(row);
            if (f.size() > 6) out[f[0]] = f[6];
        }
        return out;
    }
};

TEST_F(OrderShipTest, ABillShippedFromAnOrderKeepsItAndTheRestStaysOnOrder)
{
    auto* order = OpenSettled<COrderEditDlg>(L"FKHDD01");
    ASSERT_NE(nullptr, order);
    order->Customer().SetWindowTextW(L"张三");
    order->SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(L"张三"), COrderEditDlg::IDC_CUST);
    SendOrderLine(*order, L"绿茶", L"P1", L"4", L"100");
    SendOrderLine(*order, L"红茶", L"P2", L"2", L"50");
    // Saved as submitted with the confirmation's key.
    m_answers->Dialog([](CDialog*) { QTest::keyClick(KeyboardFocus(), Qt::Key_C, Qt::AltModifier); });
    order->SendMessage(CVelToolBar::MSG_COMMAND, CVelToolBar::ID_SAVE, 0);
    const CString orderCode = Scalar(L"SELECT BillCode FROM T_SaleOrderMain");
    ASSERT_EQ(CString(L"3"), Scalar(L"SELECT OrderStatus FROM T_SaleOrderMain"));
    EXPECT_EQ((std::map<CString, CString>{{L"红茶", L"- 2.00"}, {L"绿茶", L"- 4.00"}}), OrderCounts());

    // 订单发货: the host opens the sale bill on its own tab with the lines.
    m_host.commands.clear();
    CSaleBillDlg* bill = nullptr;
    ASSERT_NO_FATAL_FAILURE(Ship(*order, bill));
    ASSERT_EQ(2, bill->Lines().RowCount());
    // The red tea taken off with the row's 删除 link: only the green ships.
    const int red = bill->Lines().Cell(0, vel::saleeditor::COL_NAME) == L"红茶" ? 0 : 1;
    CRect cell;
    bill->List().EnsureVisible(red, FALSE);
    bill->List().UpdateWindow();
    Pump();
    ASSERT_TRUE(bill->List().GetSubItemRect(red, vel::saleeditor::COL_DELETE, LVIR_BOUNDS, cell));
    MouseMove(bill->List().GetSafeHwnd(), cell.CenterPoint());
    Click(bill->List().GetSafeHwnd(), cell.CenterPoint());
    Pump();
    ASSERT_EQ(1, bill->Lines().RowCount());
    Picture(bill->GetSafeHwnd(), "sale_bill_shipped_from_order.png");
    bill->SendMessage(CVelToolBar::MSG_COMMAND, CVelToolBar::ID_SAVE, 0);
    ASSERT_NE(CString(L"0"), bill->SaleID()) << ToolTipText().ToUtf8();

    EXPECT_EQ(orderCode + L"|" + bill->BillCode() + L"|1",
              Scalar(L"SELECT GROUP_CONCAT(FromID||'|'||ToID||'|'||ExBillType,';') FROM S_Bill2BillLog"));
    EXPECT_EQ(CString(L"1"), Scalar(L"SELECT OrderStatus FROM T_SaleOrderMain"));
    EXPECT_EQ((std::map<CString, CString>{{L"红茶", L"- 2.00"}, {L"绿茶", L""}}), OrderCounts());
}

} // namespace
} // namespace vel::testing

namespace vel::testing {
namespace {

// The deposit taken with an order is offered when the order ships: the bill
// knows the customer's balance, a deduction lowers what is received now,
// and the order shows again the deposit it stored.
TEST_F(OrderShipTest, AShippedOrdersDepositIsOfferedAndTakenFromTheBalance)
{
    auto* order = OpenSettled<COrderEditDlg>(L"FKHDD01");
    ASSERT_NE(nullptr, order);
    order->Customer().SetWindowTextW(L"张三");
    order->SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(L"张三"), COrderEditDlg::IDC_CUST);
    SendOrderLine(*order, L"红茶", L"P2", L"2", L"21");
    // The deposit typed in its box.
    CVelNumberEdit& deposit = order->Amount(COrderEditDlg::IDC_DEPOSIT);
    ::SetFocus(deposit.GetSafeHwnd());
    Pump();
    deposit.SendMessage(EM_SETSEL, 0, -1);
    TypeText(deposit.GetSafeHwnd(), L"10");
    Pump();
    m_answers->Dialog([](CDialog*) { QTest::keyClick(KeyboardFocus(), Qt::Key_C, Qt::AltModifier); });
    order->SendMessage(CVelToolBar::MSG_COMMAND, CVelToolBar::ID_SAVE, 0);
    const CString orderID = order->OrderID();
    ASSERT_NE(CString(L"0"), orderID);
    ASSERT_EQ(CString(L"10.00"), Scalar(L"SELECT printf('%.2f',GetAmount) FROM T_SaleOrderMain"));
    ASSERT_EQ(CString(L"10.00"), Scalar(L"SELECT printf('%.2f',BalanceAmount) FROM T_Customer WHERE CustCode='C9'"));
    // Shown again, the order shows the deposit it stored.
    order->OnHostCommand(101, 0, CCustPluginDlg::Arg(orderID), 0, 0);
    // The save gives the keyboard to the customer a moment after it; the
    // keys and clicks below come after that.
    ASSERT_TRUE(PumpUntilTimersFired(order->m_hWnd, {COrderEditDlg::TIMER_FOCUS}));
    EXPECT_EQ(CString(L"10.00"), deposit.GetWindowStr());
    // Passing through the discount and the order amount by keys and clicks
    // changes nothing of it.
    for (UINT id : {COrderEditDlg::IDC_RATE, COrderEditDlg::IDC_AMOUNT}) {
        Click(order->Amount(id).GetSafeHwnd());
        Pump();
        KeyPress(order->Amount(id).GetSafeHwnd(), VK_RETURN);
        Click(order->Remark().GetSafeHwnd());
        Pump();
    }
    EXPECT_EQ(CString(L"10.00"), deposit.GetWindowStr());
    Picture(order->GetSafeHwnd(), "sale_order_with_deposit.png");

    m_host.commands.clear();
    CSaleBillDlg* bill = nullptr;
    ASSERT_NO_FATAL_FAILURE(Ship(*order, bill));
    ASSERT_TRUE(PumpUntilTimersFired(bill->m_hWnd, {CSaleBillDlg::TIMER_FOCUS}));
    // The balance window knows the customer's balance, and the shipped bill
    // offers the order's deposit from it: 10 of 42 from the balance, 32
    // received now, and the account button says so.
    CBillExtendWnd& bal = bill->Extension(CSaleBillDlg::IDC_BALBTN);
    EXPECT_EQ(CString(L"10.00"), bal.GetItemValue(L"StaticAmount", false));
    EXPECT_EQ(CString(L"10.00"), bal.GetItemValue(L"BalAmount", false));
    CVelNumberEdit& received = bill->Amount(CSaleBillDlg::IDC_RECEIVED);
    EXPECT_EQ(CString(L"32.00"), received.GetWindowStr());
    auto accounts = [bill] {
        CString text;
        bill->GetDlgItem(CSaleBillDlg::IDC_ACCBTN)->GetWindowText(text);
        return text;
    };
    EXPECT_GE(accounts().Find(L":32.00"), 0) << accounts().ToUtf8();
    Picture(bill->GetSafeHwnd(), "sale_bill_deposit_taken.png");
    // The account button follows what is typed as received.
    for (const wchar_t* typed : {L"20", L"32"}) {
        Click(received.GetSafeHwnd());
        Pump();
        received.SendMessage(EM_SETSEL, 0, -1);
        TypeText(received.GetSafeHwnd(), typed);
        Pump();
        EXPECT_GE(accounts().Find(CString(L":") + typed + L".00"), 0) << accounts().ToUtf8();
    }
    bill->SendMessage(CVelToolBar::MSG_COMMAND, CVelToolBar::ID_SAVE, 0);
    ASSERT_NE(CString(L"0"), bill->SaleID()) << ToolTipText().ToUtf8();
    EXPECT_EQ(CString(L"42.00|10.00"),
              Scalar(L"SELECT printf('%.2f|%.2f',GetAmount,BalAmount) FROM T_Sale WHERE SaleID=" + bill->SaleID()));
    EXPECT_EQ(CString(L"0.00"), Scalar(L"SELECT printf('%.2f',BalanceAmount) FROM T_Customer WHERE CustCode='C9'"));
}

} // namespace
} // namespace vel::testing
