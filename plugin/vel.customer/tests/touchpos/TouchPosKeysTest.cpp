// The touch cashier worked from the keyboard and a scanner: codes typed or
// scanned into its search edit with Enter, the function keys, and the
// payment typed into its dialog. Every key is pressed on the focused native
// widget. Cash above the amount due shows the change in a dialog of its own,
// which Enter closes (or which closes itself after a while).
#include "TouchPosFixture.h"

#include "pos/SalePosBillDialogs.h"
#include "touchpos/SaleTouchPosCharge.h"
#include "touchpos/SaleTouchSCPosRec.h"
#include "UiQt.h"

namespace vel::testing {
namespace {

using P = CSaleTouchSCPosRec;

class TouchPosKeysTest : public TouchPosTest {
protected:
    void SetUp() override
    {
        TouchPosTest::SetUp();
        CComHelper::DestroyInstance();
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"WIPETOZERO", L"0");
    }
    static CString Text(CWnd* w)
    {
        CString s;
        w->GetWindowText(s);
        return s;
    }
    CSaleTouchScPosBill* Open()
    {
        CSaleTouchScPosBill* pos = OpenTouch();
        if (!pos) return nullptr;
        pos->CodeEdit().SetFocus();
        EXPECT_TRUE(PumpUntil([&] { return ::GetFocus() == pos->CodeEdit().GetSafeHwnd(); }));
        return pos;
    }
};

TEST_F(TouchPosKeysTest, ScansAndTheSearchEditMakeTheLinesThenF9AndTheAmountCheckOut)
{
    CSaleTouchScPosBill* pos = Open();
    ASSERT_NE(nullptr, pos);
    const CString code = pos->BillCode();
    // A code scanned twice is one line of two; a product typed by its code joins it; the edit is ready again each time.
    ScanKeys("6901001");
    ScanKeys("6901001");
    ASSERT_EQ(1, pos->RowCount());
    EXPECT_EQ(CString(L""), pos->CodeEdit().GetWindowStr());
    ScanKeys("6901002");
    ASSERT_EQ(2, pos->RowCount());
    EXPECT_EQ(CString(L"26.00"), pos->TotalAmount());
    // A code nothing has adds nothing.
    ScanKeys("12399");
    EXPECT_EQ(2, pos->RowCount());
    // Escape keeps the cashier open.
    PressKey(Qt::Key_Escape);
    EXPECT_TRUE(pos->IsWindowVisible());

    // F9: 30 typed as cash, F5 accepts; the change shows in its own dialog, which Enter closes.
    CString received, change;
    TypeIntoDialog<P>("30", {Qt::Key_F5}, [&](P& pay) {
        EXPECT_EQ(CString(L"26.00"), Text(pay.GetDlgItem(P::IDC_TOTAL)));
        received = Text(pay.GetDlgItem(P::IDC_RECVSUM));
    });
    m_answers->Dialog([&](CDialog* d) {
        auto* charge = dynamic_cast<CSaleTouchPosCharge*>(d);
        ASSERT_NE(nullptr, charge);
        change = Text(charge->GetDlgItem(CSaleTouchPosCharge::IDC_CHANGE));
        Pump();
        const HWND h = d->m_hWnd;
        ASSERT_TRUE(vel::ui::TimerRunning(h, CSaleTouchPosCharge::TIMER_CLOSE));
        QTest::keyClick(KeyboardFocus(), Qt::Key_Return);
        // Enter ends it at once: it no longer waits to close itself.
        EXPECT_FALSE(::IsWindow(h) && vel::ui::TimerRunning(h, CSaleTouchPosCharge::TIMER_CLOSE)) << "Enter left the change open";
    });
    pos->CodeEdit().SetFocus();
    PressKey(Qt::Key_F9);
    EXPECT_EQ(CString(L"30.00"), received);
    EXPECT_NE(-1, change.Find(L"4.00")) << change.ToUtf8();

    CString sql;
    sql.Format(L"SELECT BillAmount||'/'||GetAmount FROM T_Sale WHERE BillCode='%s'", code.GetString());
    EXPECT_EQ(CString(L"26/26"), Scalar(sql));
    EXPECT_DOUBLE_EQ(2, Num(L"SELECT SaleCount FROM T_SaleList WHERE SaleContent='可乐'"));
    EXPECT_DOUBLE_EQ(1, Num(L"SELECT SaleCount FROM T_SaleList WHERE SaleContent='面包'"));
    sql.Format(L"SELECT group_concat(AccountID||':'||RecAmount) FROM T_Receipts WHERE BillCode='%s' AND BillType=1",
               code.GetString());
    EXPECT_EQ(CString(L"1:26"), Scalar(sql));
    // A new bill waits, its search edit ready for the next scan.
    EXPECT_EQ(0, pos->RowCount());
    EXPECT_NE(code, pos->BillCode());
    EXPECT_TRUE(PumpUntil([&] { return ::GetFocus() == pos->CodeEdit().GetSafeHwnd(); }));
}

// In the payment dialog Escape and Enter outside the card number keep it
// open; an amount short of the due one is refused at F5; Delete and F12 on
// the cashier take lines off.
TEST_F(TouchPosKeysTest, PaymentKeysRefuseAShortAmountAndLineKeysClear)
{
    CSaleTouchScPosBill* pos = Open();
    ASSERT_NE(nullptr, pos);
    ScanKeys("6901001");
    ScanKeys("6901002");
    ASSERT_EQ(2, pos->RowCount());
    bool stayed = false;
    m_answers->Dialog([&](CDialog* d) {
        auto* pay = dynamic_cast<P*>(d);
        ASSERT_NE(nullptr, pay);
        // A number edit selects its text a moment after it has the focus.
        ASSERT_TRUE(PumpUntilTimersFired(::GetFocus(), {CVelNumberEdit::TIMER_SELECT}));
        QTest::keyClicks(KeyboardFocus(), "10");
        for (Qt::Key k : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_F5}) {
            QTest::keyClick(KeyboardFocus(), k);
            Pump();
        }
        stayed = ::IsWindow(d->m_hWnd) && d->IsWindowVisible();
        EXPECT_EQ(CString(L"收款金额小于折后金额！"), PopupText());
        d->EndDialog(IDCANCEL);
    });
    PressKey(Qt::Key_F9);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(0, Num(L"SELECT count(*) FROM T_Sale"));
    ASSERT_EQ(2, pos->RowCount());

    pos->SelectRow(0);
    pos->CodeEdit().SetFocus();
    PressKey(Qt::Key_Delete);
    ASSERT_EQ(1, pos->RowCount());
    EXPECT_EQ(CString(L"20.00"), pos->TotalAmount());
    PressKey(Qt::Key_F12);
    EXPECT_EQ(0, pos->RowCount());
    EXPECT_EQ(CString(L"0.00"), pos->TotalAmount());
}

// A line's total gives the search edit the keyboard back a moment later
// (for the next scan); a cashier still in the member dialog then keeps it
// there: the number typed goes into the dialog, Enter picks the member.
TEST_F(TouchPosKeysTest, TheMemberDialogKeepsTheKeyboardWhenTheSearchEditsTimerFires)
{
    CSaleTouchScPosBill* pos = Open();
    ASSERT_NE(nullptr, pos);
    ScanKeys("6901001");
    ASSERT_EQ(1, pos->RowCount());
    ASSERT_TRUE(vel::ui::TimerRunning(pos->m_hWnd, CSaleTouchScPosBill::TIMER_FOCUS));
    CString typed;
    m_answers->Dialog([&](CDialog* d) {
        auto* member = dynamic_cast<CSalePosBillVipCard*>(d);
        ASSERT_NE(nullptr, member);
        // The cashier takes longer than the timer over the dialog.
        ASSERT_TRUE(PumpUntilTimersFired(pos->m_hWnd, {CSaleTouchScPosBill::TIMER_FOCUS}));
        Pump();
        EXPECT_EQ(member->Selector().GetEdit().m_hWnd, ::GetFocus());
        QTest::keyClicks(KeyboardFocus(), "13900001111");
        Pump();
        typed = member->Selector().GetEdit().GetWindowStr();
        // The member the number found is picked from the list, and Enter takes it.
        ASSERT_TRUE(PumpUntil([&] { return member->Selector().IsListShown() != 0; }, kEventBoundMs));
        QTest::keyClick(KeyboardFocus(), Qt::Key_Down);
        QTest::keyClick(KeyboardFocus(), Qt::Key_Return);
        Pump();
        ASSERT_TRUE(PumpUntilTimersFired(member->Selector().m_hWnd, {CVelSelectWnd::TIMER_FOCUS}));
        QTest::keyClick(KeyboardFocus(), Qt::Key_Return);
        Pump();
    });
    PressKey(Qt::Key_F4);
    EXPECT_EQ(CString(L"13900001111"), typed);
    EXPECT_EQ(CString(), pos->CodeEdit().GetWindowStr());
    EXPECT_EQ(CString(L"张三"), pos->CustomerName());
}

} // namespace
} // namespace vel::testing
