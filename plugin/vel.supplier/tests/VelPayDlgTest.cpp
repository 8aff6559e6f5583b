// Paying a supplier against one purchase bill in the dialog, typed and
// clicked as a user does: from the account, from the prepaid balance, over
// several accounts; the refusals and a booking that fails.
#include "PurWindowFixture.h"

#include "purchase/VelPayDlg.h"

namespace vel::testing {
namespace {

// Works the payment dialog through its own controls and compares the database before and after.
// SetUp leaves a bill owing 100 and a supplier balance of 50. Run opens the modal dialog and hands
// it to the test's action, which fills the edits, presses OK and reads the message while the
// window still exists. State then sums up bill, accounts, supplier and payment records in one line
// of text, so a refusal must leave that text unchanged and a booking must move each figure by the
// right amount.
class VelPayDlgTest : public PurWindowTest {
protected:
    void SetUp() override
    {
        PurWindowTest::SetUp();
        // A bill owing 100; a deposit of 50 paid from the bank beforehand.
        m_bill = SaveBill(L"甲供应商", L"2024-03-05", {{L"P1", L"绿茶", 10, 10}});
        // The deposit gives the supplier the balance of 50 that the tests spend, and it explains
        // why the bank account starts at 950 while cash starts at 1000.
        EXPECT_EQ(1, CSupplierBll().PayDeposit(L"甲供应商", L"", L"0", L"", L"银行", L"", L"2024-03-01", L"老板", 1, 50));
    }
    // Runs the dialog for the bill as the bill list opens it; the action
    // drives it. The dialog's result.
    INT_PTR Run(const std::function<void(CVelPayDlg&)>& action, const wchar_t* owe = L"100.00")
    {
        // The action has to be registered before DoModal, which does not return until the dialog
        // has ended.
        m_answers->Dialog([&](CDialog* d) {
            auto* pay = dynamic_cast<CVelPayDlg*>(d);
            ASSERT_NE(nullptr, pay);
            action(*pay);
            // A refused payment leaves the dialog open, and DoModal would then never return.
            // Closing it here gives the IDCANCEL that the refusal cases expect. A failed ASSERT
            // inside the action returns only from the action, so this line still runs.
            if (!pay->Done()) pay->EndDialog(IDCANCEL);
        });
        CVelPayDlg dlg(&m_content);
        dlg.SetPayInfo(L"甲供应商", m_bill, owe, L"0.00");
        dlg.m_nSupplierMode = 0;
        return dlg.DoModal();
    }
    // Replaces the whole content of an edit by way of the keyboard, so the control's own key
    // handling and change notifications take part.
    static void Type(CWnd& edit, const wchar_t* text)
    {
        edit.SetFocus();
        // Selects everything. Without it Delete would remove at most one character at the caret
        // and the new text would mix with the old.
        edit.SendMessage(EM_SETSEL, 0, -1);
        KeyPress(edit.GetSafeHwnd(), VK_DELETE);
        TypeText(edit.GetSafeHwnd(), text);
        Pump();
    }
    static void PressOK(CVelPayDlg& pay)
    {
        Click(pay.GetDlgItem(IDOK)->GetSafeHwnd());
        Pump();
    }
    // The bill's owed amount, the cash and bank accounts, the supplier's owed
    // amount and balance, the payments of the bill and their balance lines.
    CString State()
    {
        // %g drops trailing zeros, so 59.50 reads 59.5 in the expected texts. SUM over no rows is
        // NULL, which IFNULL turns into 0. A missing supplier row would make the whole
        // concatenation NULL, not just its part.
        return Scalar(L"SELECT printf('owe:%g cash:%g bank:%g',(SELECT OweAmount FROM T_Purchase WHERE PurID=" + m_bill +
                      L"),(SELECT CurAmount FROM T_Account WHERE AccID=1),(SELECT CurAmount FROM T_Account WHERE AccID=2))||"
                      L"(SELECT printf(' S:%g/%g',CurAmount,BalanceAmount) FROM T_Customer WHERE CustCode='S1')||"
                      L"(SELECT printf(' pay:%d',COUNT(*)) FROM T_ReceiptsMain WHERE BillType=4)||"
                      L"(SELECT printf(' balance:%g',IFNULL(SUM(RecAmount),0)) FROM T_Receipts WHERE BillType=19)");
    }
    CString m_bill;
};

TEST_F(VelPayDlgTest, CasesOfOneBill)
{
    const CString before = State();
    // Every expected text below is reckoned from these figures, so the test stops here if the
    // set-up differs.
    ASSERT_EQ(CString(L"owe:100 cash:1000 bank:950 S:100/50 pay:0 balance:0"), before);
    struct Case {
        const char* name;
        const wchar_t *amount, *used;
        bool useBalance;
        INT_PTR result;
        const wchar_t* message; // the refusal, or empty
        // The refusals point into the buffer of before, which therefore has to outlive the table
        // and stay unchanged.
        const wchar_t* after;
    } cases[] = {
        {"60 from the account, 40 from the balance", L"60", L"40", true, IDOK, L"",
         L"owe:0 cash:940 bank:950 S:0/10 pay:1 balance:40"},
        {"more than owed", L"70", L"40", true, IDCANCEL, L"付款金额不能大于欠款金额！", before},
        {"more balance than held", L"10", L"60", true, IDCANCEL, L"本次使用的用户余额不能超过用户现有余额50.00元！", before},
        {"nothing", L"0", L"0", true, IDCANCEL, L"付款金额不能为零！", before},
        {"the balance edit ignored when unticked", L"60", L"40", false, IDOK, L"",
         L"owe:40 cash:940 bank:950 S:40/50 pay:1 balance:0"},
    };
    // The first case pays 60 + 40 = 100: cash falls to 940, the balance to 10 and the debt to 0.
    // The second comes to 110, above the 100 owed. The third totals only 70 but wants 60 from a
    // balance of 50. In the last the 40 does not count, so 100 - 60 leaves 40 owed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CString message, shownOwe, shownBalance, label;
        const INT_PTR result = Run([&](CVelPayDlg& pay) {
            shownOwe = pay.Text(CVelPayDlg::IDC_OWE);
            shownBalance = pay.Text(CVelPayDlg::IDC_BALANCE);
            label = pay.Text(CVelPayDlg::IDC_AMOUNT_LABEL);
            // The box starts ticked when there is both a balance and a debt, so the single click
            // further down unticks it.
            EXPECT_EQ(1, pay.UseBalance().GetCheck()) << "a balance and an owed amount";
            EXPECT_TRUE(pay.Used().IsWindowVisible());
            Type(pay.Used(), c.used);
            // The balance amount is typed before the box is unticked, because unticking hides its
            // edit. The number left in the hidden edit must then not be booked.
            if (!c.useBalance) {
                Click(pay.UseBalance().GetSafeHwnd());
                Pump();
                EXPECT_FALSE(pay.Used().IsWindowVisible());
            }
            Type(pay.Amount(), c.amount);
            PressOK(pay);
            message = pay.LastMessage();
        });
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(CString(c.message), message);
        EXPECT_EQ(CString(L"100.00"), shownOwe);
        EXPECT_EQ(CString(L"50.00"), shownBalance);
        EXPECT_EQ(CString(L"本次付款(现金)："), label);
        EXPECT_EQ(CString(c.after), State());
        EXPECT_EQ(c.result == IDOK ? 1 : 0,
                  Count(L"SELECT COUNT(*) FROM T_Log WHERE OperateType='付款' AND OperateRemark LIKE '进货单据号：%'"));
        // Each case starts from the bill as saved.
        if (c.result == IDOK) {
            // Undoes the booking by hand: payment and balance lines, header, log row and the
            // stored amounts. The deposit line goes back to -50, its unused amount held negated,
            // or the next case would find less deposit to draw on. State reads neither that line
            // nor the log.
            Exec(L"DELETE FROM T_Receipts WHERE BillType IN (4,19); DELETE FROM T_ReceiptsMain WHERE BillType=4;"
                 L"DELETE FROM T_Log WHERE OperateType='付款';"
                 L"UPDATE T_Account SET CurAmount=CASE AccID WHEN 1 THEN 1000 ELSE 950 END;"
                 L"UPDATE T_Purchase SET OweAmount=100,PayBillGetAmount=0; UPDATE T_Customer SET CurAmount=100,"
                 L"BalanceAmount=50 WHERE CustCode='S1'; UPDATE T_Receipts SET BalanceAmount=-50 WHERE BillType=18");
            ASSERT_EQ(before, State());
        }
    }
}

TEST_F(VelPayDlgTest, SeveralAccountsKeepTheSumAndLogThePayment)
{
    std::vector<CString> amounts;
    CString total;
    const INT_PTR result = Run([&](CVelPayDlg& pay) {
        Click(pay.UseBalance().GetSafeHwnd());
        Click(pay.GetDlgItem(CVelPayDlg::IDC_MULTI)->GetSafeHwnd());
        Pump();
        ASSERT_TRUE(pay.IsMultiAccount());
        ASSERT_TRUE(pay.Accounts().IsWindowVisible());
        // With several accounts the total is the sum of the rows, so its edit is closed to typing.
        EXPECT_FALSE(pay.Amount().IsWindowEnabled());
        ASSERT_EQ(2, pay.Accounts().GetItemCount());
        EXPECT_EQ(CString(L"现金"), pay.Accounts().GetItemText(0, 1)) << "the default account first";
        // Each amount cell takes what is typed in its in-place editor.
        for (auto [row, text] : {std::pair{0, L"25"}, std::pair{1, L"15.5"}}) {
            // Column 2 holds the amounts. A click in the middle of the cell opens the in-place
            // editor over it.
            CRect cell;
            ASSERT_TRUE(pay.Accounts().GetSubItemRect(row, 2, LVIR_BOUNDS, cell));
            Click(pay.Accounts().GetSafeHwnd(), cell.CenterPoint());
            Pump();
            ASSERT_TRUE(pay.CellEditor().IsWindowVisible());
            Type(pay.CellEditor(), text);
        }
        // Type sends no Enter after the last amount, so cell and total are read while that editor
        // may still be open.
        total = pay.Amount().GetWindowStr();
        for (int i = 0; i < 2; ++i) amounts.push_back(pay.Accounts().GetItemText(i, 2));
        Picture(pay.GetSafeHwnd(), "pur_pay_dialog_accounts.png");
        PressOK(pay);
    });
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ((std::vector<CString>{L"25.00", L"15.50"}), amounts);
    EXPECT_EQ(CString(L"40.50"), total);
    // 25 + 15.5 = 40.5 is paid: the debt falls to 59.5, cash to 975 and the bank to 934.5. The
    // unticked balance stays at 50.
    EXPECT_EQ(CString(L"owe:59.5 cash:975 bank:934.5 S:59.5/50 pay:1 balance:0"), State());
    // One payment of the kind-6 series, and one log row naming it.
    const CString code = Scalar(L"SELECT RecCode FROM T_ReceiptsMain WHERE BillType=4");
    EXPECT_EQ(CString(L"FKD"), code.Left(3));
    // One header carries one line for each account that paid.
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_Receipts WHERE BillType=4 AND RecCode='" + code + L"'"));
    // The payment's packet went out with the commit.
    EXPECT_EQ(std::string("U"), Packet("M01_ZRECBILL_" + std::string(code.ToUtf8()) + "_")["AUD"].asString());
    const CString billCode = Scalar(L"SELECT BillCode FROM T_Purchase WHERE PurID=" + m_bill);
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='进货列表' AND OperateType='付款' AND OperateRemark='"
                       L"进货单据号：" + billCode + L"，供应商：甲供应商，付款单号:" + code + L"，金额40.50'"));
}

TEST_F(VelPayDlgTest, AZeroAccountRowGoesToTheBookingToo)
{
    // The bank row stays at 0.00: the booking still takes it (and books
    // nothing on it), the cash row pays.
    const INT_PTR result = Run([&](CVelPayDlg& pay) {
        Click(pay.UseBalance().GetSafeHwnd());
        Click(pay.GetDlgItem(CVelPayDlg::IDC_MULTI)->GetSafeHwnd());
        Pump();
        CRect cell;
        ASSERT_TRUE(pay.Accounts().GetSubItemRect(0, 2, LVIR_BOUNDS, cell));
        Click(pay.Accounts().GetSafeHwnd(), cell.CenterPoint());
        Type(pay.CellEditor(), L"30");
        EXPECT_EQ(CString(L"0.00"), pay.Accounts().GetItemText(1, 2));
        PressOK(pay);
    });
    EXPECT_EQ(IDOK, result);
    // Only the 30 from cash moves anything: 100 - 30 = 70 owed, and the bank keeps its 950.
    EXPECT_EQ(CString(L"owe:70 cash:970 bank:950 S:70/50 pay:1 balance:0"), State());
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Receipts WHERE BillType=4"));
}

TEST_F(VelPayDlgTest, AFailedBookingIsRolledBackAndSaysWhy)
{
    // The supplier row says 50 of balance, but its deposits hold none.
    Exec(L"UPDATE T_Receipts SET BalanceAmount=0 WHERE BillType=18");
    const CString before = State();
    CString message;
    bool open = false;
    const INT_PTR result = Run([&](CVelPayDlg& pay) {
        // 40 is within the 50 on the supplier row and 40 + 10 is below the debt, so the input
        // passes the dialog's checks and the failure comes from the booking itself.
        Type(pay.Used(), L"40");
        Type(pay.Amount(), L"10");
        PressOK(pay);
        message = pay.LastMessage();
        // Has to be read inside the action, since Run closes the dialog right after it. The
        // IDCANCEL below comes from that closing.
        open = pay.IsWindowVisible() != FALSE;
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_TRUE(open) << "the dialog stays open with its input";
    EXPECT_EQ(CString(L"付款失败"), message);
    EXPECT_EQ(before, State());
    // Only the deposit's packet of the set-up: none of a payment rolled back.
    int payments = 0;
    // rfind with position 0 matches only at the start of the name, so this is a prefix test that
    // adds 1 for each match.
    for (const std::string& f : Files()) payments += f.rfind("M01_ZRECBILL_", 0) == 0;
    EXPECT_EQ(1, payments);
}

TEST_F(VelPayDlgTest, NoBalanceOrNothingOwedDisablesTheBalance)
{
    struct Case {
        const char* name;
        const wchar_t* update;
    } cases[] = {
        {"no balance", L"UPDATE T_Customer SET BalanceAmount=0,InitBalAmount=0 WHERE CustCode='S1'"},
        {"nothing owed", L"UPDATE T_Customer SET BalanceAmount=50,CurAmount=0 WHERE CustCode='S1'"},
    };
    // The cases share one database: the second puts back the balance the first cleared, so only
    // the missing debt is left to disable the box. Run still passes 100.00 as the owed text, so
    // the supplier's stored amount decides.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exec(c.update);
        Run([&](CVelPayDlg& pay) {
            EXPECT_EQ(0, pay.UseBalance().GetCheck());
            EXPECT_FALSE(pay.UseBalance().IsWindowEnabled());
            EXPECT_FALSE(pay.Used().IsWindowVisible());
        });
    }
}

TEST_F(VelPayDlgTest, Picture)
{
    Run([&](CVelPayDlg& pay) {
        Type(pay.Used(), L"20");
        Picture(pay.GetSafeHwnd(), "pur_pay_dialog.png");
        EXPECT_TRUE(OverlappingControls(pay.GetSafeHwnd()).empty());
    });
}

TEST_F(VelPayDlgTest, OnlyAPositiveAmountByAnOperatorWithThePaymentRightIsBooked)
{
    const CString before = State();
    struct Case {
        const char* name;
        const wchar_t* user; // logged in; "1" is the administrator
        // Some pairs would pass a check of the sum alone: 110 and -10 give exactly the 100 owed,
        // and -10 and 40 give 30. NaN compares false with everything, so a plain "less than zero"
        // test would not refuse it.
        const wchar_t *amount, *used;
        const wchar_t* message; // the refusal, or empty when booked
    } cases[] = {
        {"clerk without 020117", L"7", L"60", L"0", L"您没有权限，请联系管理员！"},
        {"a negative amount", L"1", L"-10", L"0", L"付款金额不能小于零！"},
        {"a negative amount beside the balance", L"1", L"-10", L"40", L"付款金额不能小于零！"},
        {"a negative balance use", L"1", L"110", L"-10", L"本次使用的用户余额不能小于零！"},
        {"not a number", L"1", L"nan", L"0", L"付款金额不能小于零！"},
        {"infinite", L"1", L"inf", L"0", L"付款金额不能小于零！"},
        {"clerk with 020117", L"8", L"60", L"0", L""}, // last: it books
    };
    // User 7 does hold a right, just not the one for payments, so the refusal must depend on the
    // exact code.
    Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (7,'020118'),(8,'020117')");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetValue(L"_CURLOGIN", c.user);
        SetValue(L"_ISADMIN", CString(c.user) == L"1" ? L"1" : L"0");
        CString message;
        const INT_PTR result = Run([&](CVelPayDlg& pay) {
            // Set, not typed: the edits' own key filters are not what is tested.
            pay.Used().SetWindowText(c.used);
            pay.Amount().SetWindowText(c.amount);
            PressOK(pay);
            message = pay.LastMessage();
        });
        // The administrator is put back before the checks, so a clerk's login does not outlast his
        // case.
        SetValue(L"_CURLOGIN", L"1");
        SetValue(L"_ISADMIN", L"1");
        EXPECT_EQ(CString(c.message), message);
        // An empty message marks the case that books. Nothing is restored after it, which is why
        // it must stay last: the refusals compare with the untouched state.
        if (*c.message) {
            EXPECT_EQ(IDCANCEL, result);
            EXPECT_EQ(before, State());
        } else {
            EXPECT_EQ(IDOK, result);
            EXPECT_EQ(CString(L"owe:40 cash:940 bank:950 S:40/50 pay:1 balance:0"), State());
        }
    }
}

} // namespace
} // namespace vel::testing
