// The touch cashier worked as a cashier would through two checkouts: taps,
// options, plus and minus, a scan, a member; then the payment dialog with a
// coupon, points, wipe-zero, a card read and change kept on the card; then a
// split cash and bank-card payment printed. And what a failed save leaves.
#include "TouchPosFixture.h"

#include "JsonHelper.h"
#include "pos/SalePosBillDialogs.h"
#include "salebill/CustSalePBTempListDlg.h"
#include "touchpos/SaleTouchPosCharge.h"
#include "touchpos/SaleTouchSCCoupon.h"
#include "touchpos/SaleTouchSCPosRec.h"
#include "VelPopupTips.h"

#include <QTimer>

#include <functional>

namespace vel::testing {
namespace {

using T = CSaleTouchScPosBill;
using P = CSaleTouchSCPosRec;

// Adds to the touch fixture the data and helpers the checkout tests share: one cheap product, a
// card with 100 on it, a member with 300 points and two unused coupons. Each test queues an answer
// for a modal dialog first and only then presses the key that opens it. The handler runs while
// that key press is still being processed, so the results can be read as soon as Key returns.
// Later checks go to the database, the host's record of calls and the screen.
class TouchCheckoutTest : public TouchPosTest {
protected:
    void SetUp() override
    {
        TouchPosTest::SetUp();
        CComHelper::DestroyInstance();
        // The odd price makes the total end in 5 hundredths, which gives the wipe-zero step
        // something to round.
        AddProd(L"PC", L"口香糖", L"6901040", 1.35);
        AddCard(L"C100", L"8801", 100, L"");
        // With no WHERE clause this applies to every card present, not just C100.
        Exec(L"UPDATE T_VipCard SET AddAmount=100");
        Exec(L"UPDATE T_Customer SET CurScore=300 WHERE CustCode='M1'");
        Exec(L"UPDATE T_Account SET IsPOS=1 WHERE AccID=2");
        // Status 0 means unused. A1 is the one the tests spend; B2 is a control that must stay
        // untouched.
        Exec(L"INSERT INTO T_Coupons(FileKey,CouponNo,Amount,Status) VALUES ('K1','A1',10,0),('K2','B2',5,0)");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"USESECONDSCREEN", L"1");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"WIPETOZERO", L"0");
        // 100 points are worth 1.00, so using 100 of them takes 1.00 off the bill.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBSCORESET", L"100");
        // One point is earned per unit of money received; the expected balances of 237 and 219
        // depend on it.
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"AMOUNTTOSCORE", L"1");
    }
    // Takes the focus before emptying the edit, so the typed keys replace the old text instead of
    // joining it. The edit must exist, as it is not checked for null. Pumping at the end lets the
    // dialog recompute its amounts before the caller reads them.
    void Type(CWnd* edit, const wchar_t* text)
    {
        edit->SetFocus();
        edit->SetWindowText(L"");
        TypeText(edit->GetSafeHwnd(), text);
        Pump();
    }
    CString Text(CWnd* w)
    {
        CString s;
        w->GetWindowText(s);
        return s;
    }
    // The ticket printer on a pseudo-terminal, so that a print needs no dialog.
    void UseTicketPrinter(PtyPeer& printer)
    {
        // The port must match the one stored for the ticket printer below. The peer has to outlive
        // the prints, which is why the tests create it before the cashier window.
        vel::SetSerialPortDevice(L"COM3", CString(printer.SlavePath().c_str()));
        CUtil::SetVelClientINIVal(L"PRINTER", L"触屏销售小票58", L"COM3");
        CUtil::SetVelClientINIVal(L"PRINTER", L"触屏销售小票58_PaperName", L"58mm");
        CUtil::SetVelClientINIVal(L"PRINTER", L"触屏销售小票58_Orientation", L"1");
    }
    // Reads column Num<num> of a bill's extension row with two decimals, so a stored 37.4 compares
    // equal to "37.40". The doubled percent sign survives Format as a single one for SQLite's
    // printf.
    CString Extension(const CString& code, int num)
    {
        CString sql;
        sql.Format(L"SELECT printf('%%.2f',Num%d) FROM T_BillExtend WHERE BillID='%s'", num, code.GetString());
        return Scalar(sql);
    }
};

// Runs two checkouts in one window, so the second also shows that the first left nothing behind.
// The first uses F9 with every kind of deduction and change kept on the card; the second uses F5
// with two means of payment and a print. Amounts are followed from the screen into the sale,
// extension, receipt, coupon, points and card tables.
TEST_F(TouchCheckoutTest, TwoCheckoutsAsACashierWorksThem)
{
    PtyPeer printer;
    UseTicketPrinter(printer);
    CSaleTouchScPosBill* pos = OpenTouch();
    ASSERT_NE(nullptr, pos);
    const CString code1 = pos->BillCode();
    ASSERT_TRUE(Tap(pos->Categories(), L"全部类别"));
    ASSERT_TRUE(Tap(pos->Tiles(), L"可乐"));
    ASSERT_TRUE(Tap(pos->Tiles(), L"可乐"));
    ASSERT_TRUE(Tap(pos->Tiles(), L"奶茶"));
    // Tapped right after 奶茶 so that it belongs to that line; the database checks below expect it
    // there and on no other line.
    ASSERT_TRUE(Tap(pos->Options(0), L"少糖"));
    ClickCell(*pos, 1, T::TCOL_ADD);
    ClickCell(*pos, 0, T::TCOL_DEC);
    Scan(*pos, L"6901002");
    Scan(*pos, L"6901040");
    ASSERT_EQ(4, pos->RowCount());
    // 面包 costs 20.00 and 口香糖 1.35, so the first two lines must come to 27.00 after the plus and
    // the minus.
    EXPECT_EQ(CString(L"48.35"), pos->TotalAmount());
    PickMember(L"张三");
    Key(*pos, VK_F4);
    CString cust;
    pos->GetDlgItem(T::IDC_CUST)->GetWindowText(cust);
    ASSERT_EQ(CString(L"张三"), cust);

    // F9: a coupon, 100 points, wipe-zero, the card read and put back to 0, cash above the amount due.
    CString due, received;
    // Two dialogs follow one F9, so two answers are queued in the order they open: payment, then
    // change. The amounts are copied into outer variables because the dialog's controls are gone
    // once it closes.
    m_answers->Dialog([&](CDialog* d) {
        auto* pay = dynamic_cast<P*>(d);
        ASSERT_NE(nullptr, pay);
        EXPECT_EQ(CString(L"48.35"), Text(pay->GetDlgItem(P::IDC_TOTAL)));
        pay->OnClickedCoupon();
        CSaleTouchSCCoupon* coupons = pay->GetCouponDlg();
        ASSERT_NE(nullptr, coupons);
        EXPECT_TRUE(coupons->IsWindowVisible());
        Type(coupons->GetDlgItem(CSaleTouchSCCoupon::IDC_COUPONNO), L"A1");
        coupons->OnAdd();
        Pump();
        coupons->OnClose();
        Pump();
        // Ticking this brings up the points field; without it the number typed next would not
        // arrive.
        Click(pay->GetDlgItem(P::IDC_USESCORE)->GetSafeHwnd());
        Pump();
        Type(pay->GetDlgItem(P::IDC_SCORE), L"100");
        EXPECT_EQ(CString(L"1.00"), Text(pay->GetDlgItem(P::IDC_SCOREMONEY)));
        pay->OnBnClickedButtonWipezero();
        Pump();
        due = Text(pay->GetDlgItem(P::IDC_DISC));
        // The member's card number is filled in already.
        EXPECT_EQ(CString(L"8801"), Text(pay->GetDlgItem(P::IDC_CARDNO)));
        pay->OnReadCard();
        Pump();
        // Reading the card offers the whole amount due as card payment, which its balance of 100
        // covers.
        EXPECT_EQ(due, Text(pay->GetDlgItem(P::IDC_CARDPAY))) << PopupText().ToUtf8();
        // Set back to 0 so that cash alone pays the bill and the card only receives the change.
        Type(pay->GetDlgItem(P::IDC_CARDPAY), L"0");
        Type(pay->GetDlgItem(P::IDC_CASH), L"50");
        received = Text(pay->GetDlgItem(P::IDC_RECVSUM));
        Picture(pay->GetSafeHwnd(), "touchpos_payment.png");
        KeyPress(pay->GetDlgItem(P::IDC_CASH)->GetSafeHwnd(), VK_F5);
        Pump();
    });
    CString change;
    m_answers->Dialog([&](CDialog* d) {
        auto* charge = dynamic_cast<CSaleTouchPosCharge*>(d);
        ASSERT_NE(nullptr, charge);
        change = Text(charge->GetDlgItem(CSaleTouchPosCharge::IDC_CHANGE));
        // F6 puts the change on the member's card instead of handing it out; the card balance
        // below proves it.
        KeyPress(charge->GetSafeHwnd(), VK_F6);
        Pump();
    });
    Key(*pos, VK_F9);
    // 48.35 less 10.00 and 1.00 rounded half up to tenths.
    EXPECT_EQ(CString(L"37.40"), due);
    EXPECT_EQ(CString(L"50.00"), received);
    EXPECT_NE(-1, change.Find(L"12.60")) << change.ToUtf8();
    EXPECT_EQ(0, pos->RowCount());
    EXPECT_NE(code1, pos->BillCode());

    // The first bill.
    CString sql;
    // SQLite joins the stored numbers without padding, hence 37.4 here and not 37.40.
    // DiscountAmount holds what is left after the deductions, not the sum taken off.
    sql.Format(L"SELECT BillAmount||'/'||DiscountAmount||'/'||GetAmount||'/'||Remark||'/'||CompanyName FROM T_Sale "
               L"WHERE BillCode='%s'",
               code1.GetString());
    EXPECT_EQ(CString(L"48.35/37.4/37.4/A1优惠10.00;/张三"), Scalar(sql));
    // Num14 is cash net of change: 50.00 handed over less 12.60 is 37.40. Then come bank card,
    // card payment, points used, their value, coupon and change.
    const struct {
        int num;
        const wchar_t* value;
    } nums[] = {{14, L"37.40"}, {15, L"0.00"}, {16, L"0.00"}, {17, L"100.00"}, {18, L"1.00"}, {19, L"10.00"}, {20, L"12.60"}};
    for (const auto& n : nums) EXPECT_EQ(CString(n.value), Extension(code1, n.num)) << n.num;
    // One receipt only, on account 1, for the net 37.4: neither the 50 tendered nor the deductions
    // are booked as money.
    sql.Format(L"SELECT group_concat(AccountID||':'||RecAmount) FROM T_Receipts WHERE BillCode='%s' AND BillType=1",
               code1.GetString());
    EXPECT_EQ(CString(L"1:37.4"), Scalar(sql));
    // The option went with its line.
    sql.Format(L"SELECT group_concat(SKUVal0,'|') FROM T_BillListExtend WHERE BillID='%s' AND SKUVal0<>''",
               code1.GetString());
    EXPECT_EQ(CString(L"少糖"), Scalar(sql));
    sql.Format(L"SELECT SaleProperty FROM T_SaleList WHERE SaleBillCode='%s' AND SaleContent='奶茶'", code1.GetString());
    EXPECT_EQ(CString(L"少糖;"), Scalar(sql));
    // The coupon is spent on this bill, the other one is not.
    sql.Format(L"SELECT BillCode||'/'||Status FROM T_Coupons WHERE CouponNo='A1'");
    EXPECT_EQ(code1 + L"/1", Scalar(sql));
    EXPECT_EQ(CString(L"/0"), Scalar(L"SELECT IFNULL(BillCode,'')||'/'||Status FROM T_Coupons WHERE CouponNo='B2'"));
    // 100 points spent; the change kept on the card.
    sql = L"SELECT Score||'/'||Remark FROM T_VipMemberScore WHERE ScoreType=1";
    EXPECT_EQ(L"-100/抵扣[" + code1 + L"]单据1.00元", Scalar(sql));
    // 300 less the 100 spent, and one point per unit of money received.
    EXPECT_DOUBLE_EQ(237, Num(L"SELECT CurScore FROM T_Customer WHERE CustCode='M1'"));
    // 100 plus the 12.60 change; the card payment put back to 0 took nothing off.
    EXPECT_DOUBLE_EQ(112.6, Num(L"SELECT LeaveAmount FROM T_VipCard WHERE CardID='C100'"));
    sql.Format(L"SELECT OperateRemark FROM T_Log WHERE FuncName='收银台'");
    EXPECT_EQ(L"单据号：" + code1 + L"，单据金额37.40/48.35", Scalar(sql));
    // Goes up by one with each checkout: 1 here, 2 after the second.
    EXPECT_EQ(1, m_posHost->Count(105));

    // F5: 面包 split between cash and bank card, printed.
    const CString code2 = pos->BillCode();
    Scan(*pos, L"6901002");
    m_answers->Dialog([&](CDialog* d) {
        auto* pay = dynamic_cast<P*>(d);
        ASSERT_NE(nullptr, pay);
        // No customer is handed over: no points to use.
        EXPECT_DOUBLE_EQ(0, pay->GetAvailScore());
        // 5 and 15 meet the price of 20.00 exactly, so no change dialog opens and no answer is
        // queued for one.
        Type(pay->GetDlgItem(P::IDC_CASH), L"5");
        Type(pay->GetDlgItem(P::IDC_BANK), L"15");
        KeyPress(pay->GetDlgItem(P::IDC_CASH)->GetSafeHwnd(), VK_F5);
        Pump();
    });
    Key(*pos, VK_F5);
    // The inner query sorts by account so that the joined text comes out in a fixed order.
    sql.Format(L"SELECT group_concat(AccountID||':'||RecAmount) FROM (SELECT AccountID,RecAmount FROM T_Receipts "
               L"WHERE BillCode='%s' AND BillType=1 ORDER BY AccountID)",
               code2.GetString());
    EXPECT_EQ(CString(L"1:5,2:15"), Scalar(sql));
    EXPECT_EQ(CString(L"5.00"), Extension(code2, 14));
    EXPECT_EQ(CString(L"15.00"), Extension(code2, 15));
    EXPECT_EQ(CString(L"0.00"), Extension(code2, 20));
    // One print after two checkouts: F9 saved without printing, F5 printed.
    ASSERT_EQ(1u, m_posHost->prints.size());
    EXPECT_EQ(CString(L"触屏销售小票58"), m_posHost->prints[0].name);
    EXPECT_EQ(2, m_posHost->prints[0].copies);
    // The bytes reach the terminal some time after the save, so the test waits for them within a
    // bound.
    EXPECT_TRUE(PumpUntil([&] { return !printer.Received().empty(); }, kEventBoundMs));
    EXPECT_EQ(2, m_posHost->Count(105));

    // The second screen saw the lines with their options, and the clearing after each bill.
    bool sawOption = false;
    int clears = 0;
    // Clearing messages are counted and skipped, as they carry no lines. Of the rest, text that is
    // not a JSON array is passed over, and one line with the option is enough.
    for (const TouchMainWnd::Message& m : m_touchMain.Of(T::kSecondScreenMessage)) {
        clears += m.cleared;
        if (m.cleared) continue;
        Json::Value lines;
        if (!CJsonHelper::ParseJsonData(m.text, lines) || !lines.isArray()) continue;
        for (const Json::Value& l : lines) sawOption = sawOption || l["SaleProperty"].asString() == "少糖;";
    }
    EXPECT_TRUE(sawOption);
    EXPECT_GE(clears, 3);
    EXPECT_TRUE(m_touchMain.Of(T::kSecondScreenMessage).back().cleared);
}

// Makes four different steps of the save fail in turn on the same bill, then lets it through. The
// bill is first parked with F10 and fetched back with F11, so that the save also has a parked row
// to delete; without one, the delete trigger would have nothing to fire on.
TEST_F(TouchCheckoutTest, AFailedSaveSpendsNothingAndPrintsNothing)
{
    PtyPeer printer;
    UseTicketPrinter(printer);
    CSaleTouchScPosBill* pos = OpenTouch();
    ASSERT_NE(nullptr, pos);
    PickMember(L"张三");
    Key(*pos, VK_F4);
    Scan(*pos, L"6901002");
    Key(*pos, VK_F10);
    ASSERT_EQ(1, Num(L"SELECT count(*) FROM T_TempPosBill"));
    m_answers->Dialog([this](CDialog* d) {
        auto* list = dynamic_cast<CCustSalePBTempListDlg*>(d);
        ASSERT_NE(nullptr, list);
        list->Selector().SetWindowTextW(Scalar(L"SELECT BillCode FROM T_TempPosBill"));
        list->OnChoose();
    });
    Key(*pos, VK_F11);
    ASSERT_EQ(1, pos->RowCount());
    // Taken after the recall, so it is the code that must survive every failed attempt.
    const CString code = pos->BillCode();
    // Only queues the answer; the F5 that follows opens the dialog. It is called again before each
    // attempt because every opening needs its own answer. The coupon takes 10 off 20.00, so 10 in
    // cash is exact and no change dialog appears.
    auto payWithCoupon = [&] {
        m_answers->Dialog([&](CDialog* d) {
            auto* pay = dynamic_cast<P*>(d);
            ASSERT_NE(nullptr, pay);
            pay->OnClickedCoupon();
            Type(pay->GetCouponDlg()->GetDlgItem(CSaleTouchSCCoupon::IDC_COUPONNO), L"A1");
            pay->GetCouponDlg()->OnAdd();
            pay->GetCouponDlg()->OnClose();
            Pump();
            Type(pay->GetDlgItem(P::IDC_CASH), L"10");
            KeyPress(pay->GetDlgItem(P::IDC_CASH)->GetSafeHwnd(), VK_F5);
            Pump();
            // A dialog that refused its OK would wait for ever: fail instead.
            const HWND h = pay->GetSafeHwnd();
            // Holds the window handle, not the pointer, since the dialog has normally been
            // destroyed by the time the timer fires. The handle is checked and looked up again
            // before use, and a dialog already closed or hidden ends the callback quietly.
            QTimer::singleShot(20000, [h] {
                if (!::IsWindow(h)) return;
                auto* still = dynamic_cast<P*>(CWnd::FromHandlePermanent(h));
                if (!still || !still->IsWindowVisible()) return;
                CString cash;
                still->GetDlgItem(P::IDC_CASH)->GetWindowText(cash);
                ADD_FAILURE() << "the payment dialog stayed open; cash " << cash.ToUtf8() << ", tip "
                              << CVelPopupTips::GetInstance()->GetText().ToUtf8();
                still->EndDialog(IDCANCEL);
            });
        });
    };
    // Each step inside the save fails once: nothing of the bill stays, the coupon stays unused.
    const wchar_t* const triggers[] = {
        L"CREATE TRIGGER t_fail BEFORE INSERT ON T_SaleList BEGIN SELECT RAISE(ABORT,'x'); END",
        L"CREATE TRIGGER t_fail BEFORE UPDATE ON T_Coupons BEGIN SELECT RAISE(ABORT,'x'); END",
        L"CREATE TRIGGER t_fail BEFORE INSERT ON T_Log BEGIN SELECT RAISE(ABORT,'x'); END",
        L"CREATE TRIGGER t_fail BEFORE DELETE ON T_TempPosBill BEGIN SELECT RAISE(ABORT,'x'); END",
    };
    // All triggers share one name, so each must be dropped before the next is created. The drop
    // also comes before the checks, which then see what the failed save alone left.
    for (const wchar_t* trigger : triggers) {
        SCOPED_TRACE(CString(trigger).ToUtf8());
        Exec(trigger);
        payWithCoupon();
        Key(*pos, VK_F5);
        Exec(L"DROP TRIGGER t_fail");
        EXPECT_EQ(0, Num(L"SELECT count(*) FROM T_Sale"));
        // Only the checkout's own log entries count; other functions may have logged.
        EXPECT_EQ(0, Num(L"SELECT count(*) FROM T_Log WHERE FuncName='收银台'"));
        EXPECT_EQ(CString(L"0"), Scalar(L"SELECT Status FROM T_Coupons WHERE CouponNo='A1'"));
        EXPECT_EQ(1, Num(L"SELECT count(*) FROM T_TempPosBill"));
        EXPECT_EQ(0u, m_posHost->prints.size());
        // The bill stays on screen to be checked out again.
        EXPECT_EQ(1, pos->RowCount());
        EXPECT_EQ(code, pos->BillCode());
    }
    // With no trigger left the same bill goes through, which shows the failures did it no harm:
    // one sale, one print, the parked row gone.
    payWithCoupon();
    Key(*pos, VK_F5);
    EXPECT_EQ(1, Num(L"SELECT count(*) FROM T_Sale"));
    EXPECT_EQ(code + L"/1", Scalar(L"SELECT BillCode||'/'||Status FROM T_Coupons WHERE CouponNo='A1'"));
    EXPECT_EQ(0, Num(L"SELECT count(*) FROM T_TempPosBill"));
    EXPECT_EQ(1u, m_posHost->prints.size());
    EXPECT_EQ(0, pos->RowCount());
}

// Points spent discounted the bill: when they can no longer be taken off the
// member the checkout is not saved, and the bill stays on screen.
TEST_F(TouchCheckoutTest, PointsSpentLeaveWithTheBillOrNothingIsSaved)
{
    CSaleTouchScPosBill* pos = OpenTouch();
    ASSERT_NE(nullptr, pos);
    PickMember(L"张三");
    Key(*pos, VK_F4);
    Scan(*pos, L"6901002");
    const CString code = pos->BillCode();
    // F9: 100 points (1.00) and the rest in cash; `meanwhile` runs after the
    // dialog has read the member's points.
    auto checkOut = [&](const std::function<void()>& meanwhile) {
        m_answers->Dialog([&](CDialog* d) {
            auto* pay = dynamic_cast<P*>(d);
            ASSERT_NE(nullptr, pay);
            const HWND useScore = pay->GetDlgItem(P::IDC_USESCORE)->GetSafeHwnd();
            Click(useScore);
            Pump();
            // Unticked, the points field stays hidden, the keys meant for it
            // miss it and the cash falls short: F5 is refused and the dialog
            // stays open. Say so rather than wait on it.
            ASSERT_EQ(BST_CHECKED, ::SendMessage(useScore, BM_GETCHECK, 0, 0)) << "the click did not tick the points";
            Type(pay->GetDlgItem(P::IDC_SCORE), L"100");
            // 20.00 less 1.00 for the points leaves 19.00, paid exactly, so no change dialog needs
            // an answer.
            Type(pay->GetDlgItem(P::IDC_CASH), L"19");
            ASSERT_EQ(CString(L"19.00"), Text(pay->GetDlgItem(P::IDC_DISC))) << "the points did not lower the amount due";
            meanwhile();
            KeyPress(pay->GetDlgItem(P::IDC_CASH)->GetSafeHwnd(), VK_F5);
            Pump();
        });
        Key(*pos, VK_F9);
    };
    // The first case is caught by the balance, 60 being less than 100. The second passes that
    // check and fails on writing the points record; 300 left shows that the deduction was undone
    // with it. Its trigger fires for ScoreType 1 only, the type used for points spent.
    const struct {
        const char* what;
        const wchar_t* sql;
        double pointsLeft;
        const wchar_t* tip;
    } cases[] = {
        {"another cashier spent them meanwhile", L"UPDATE T_Customer SET CurScore=60 WHERE CustCode='M1'", 60,
         L"客户积分不足，不能抵扣100积分（当前积分60），单据未保存！"},
        {"the booking fails",
         L"CREATE TRIGGER t_fail BEFORE INSERT ON T_VipMemberScore WHEN NEW.ScoreType=1 BEGIN SELECT RAISE(ABORT,'x'); "
         L"END",
         300, L"积分抵扣失败，单据未保存！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        checkOut([&] { Exec(c.sql); });
        EXPECT_EQ(0, Num(L"SELECT count(*) FROM T_Sale"));
        // No record at all: neither points spent nor points earned for a sale that was not saved.
        EXPECT_EQ(0, Num(L"SELECT count(*) FROM T_VipMemberScore"));
        EXPECT_EQ(0, Num(L"SELECT count(*) FROM T_Log WHERE FuncName='收银台'"));
        EXPECT_DOUBLE_EQ(c.pointsLeft, Num(L"SELECT CurScore FROM T_Customer WHERE CustCode='M1'"));
        EXPECT_EQ(CString(c.tip), ToolTipText());
        EXPECT_EQ(1, pos->RowCount());
        EXPECT_EQ(code, pos->BillCode());
        // The first case creates no trigger, hence IF EXISTS. The points then go back to 300,
        // which the next case and the final checkout both start from.
        Exec(L"DROP TRIGGER IF EXISTS t_fail");
        Exec(L"UPDATE T_Customer SET CurScore=300 WHERE CustCode='M1'");
    }
    checkOut([] {});
    EXPECT_EQ(1, Num(L"SELECT count(*) FROM T_Sale"));
    EXPECT_EQ(L"-100/抵扣[" + code + L"]单据1.00元", Scalar(L"SELECT Score||'/'||Remark FROM T_VipMemberScore WHERE ScoreType=1"));
    // 300 less the 100 spent, and one point per unit of money received.
    EXPECT_DOUBLE_EQ(219, Num(L"SELECT CurScore FROM T_Customer WHERE CustCode='M1'"));
}

// Checks the two value builders directly, without window or database. The field order matters: it
// decides which NumN column each amount lands in, the same columns the checkout test reads back.
TEST(TouchBillValuesTest, ExtensionAndCouponRemark)
{
    vel::touchpos::TouchPayment pay;
    pay.cash = L"60.00";
    pay.bankCard = L"0.00";
    pay.cardPay = L"40.00";
    pay.useScore = L"300";
    pay.scoreAmount = L"3.00";
    pay.couponAmount = L"15.00";
    pay.change = L"0.00";
    const Json::Value ext = vel::touchpos::TouchBillExtension(pay);
    EXPECT_TRUE(ext["Text"].isNull());
    EXPECT_TRUE(ext["Date"].isNull());
    ASSERT_EQ(7u, ext["Fee"].size());
    const char* const values[] = {"60.00", "0.00", "40.00", "300", "3.00", "15.00", "0.00"};
    for (Json::ArrayIndex i = 0; i < 7; ++i) {
        const Json::Value& f = ext["Fee"][i];
        // The position gives the column: i = 3 is Num17, the points used, and the last, i = 6, is
        // Num20, the change.
        EXPECT_EQ("Num" + std::to_string(14 + i), f["FieldKey"].asString());
        EXPECT_EQ(values[i], f["Value"].asString());
        EXPECT_EQ("小数", f["DataType"].asString());
        EXPECT_EQ("0", f["IsFee"].asString());
    }
    // The entry without a number in the middle adds nothing to the remark, not even a separator.
    EXPECT_EQ(CString(L"A1优惠10.00;B2优惠5.00;"),
              vel::touchpos::TouchCouponRemark({{L"A1", L"10.00", L""}, {L"", L"", L""}, {L"B2", L"5.00", L""}}));
    EXPECT_EQ(CString(), vel::touchpos::TouchCouponRemark({}));
}

} // namespace
} // namespace vel::testing
