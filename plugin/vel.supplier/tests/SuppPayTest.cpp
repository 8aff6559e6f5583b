// The supplier payment dialog: an amount spread over the ticked owed bills
// in list order with the rest onto the prepaid balance, deposits, refusals,
// the accounts offered, and payments that fail leaving nothing behind.
#include "SuppMoneyFixture.h"

#include "SuppPayDlg.h"
#include "SupplierInitModify.h"

namespace vel::testing {
namespace {

// Drives the supplier payment dialog through simulated typing and clicks, then compares its
// message, list and total with the database rows and the written files. A test hands Run a mode
// and an action; Run shows the dialog modally, the action works on it while it is open, and Pay
// enters an amount and presses the button. Mode 0 pays owed bills, with any rest going onto the
// balance, and mode 1 takes a deposit. Cases in a loop share one database, so each must either
// reset the books first or leave them as SetUp made them, which ExpectNothingBooked checks.
class SuppPayTest : public SuppMoneyTest {
protected:
    // Runs the dialog for a supplier; the action drives it while it is shown.
    void Run(int mode, const wchar_t* name, const wchar_t* code, const std::function<void(CSuppPayDlg&)>& action)
    {
        CSuppPayDlg dlg(&m_content);
        dlg.m_nMode = mode;
        dlg.m_strSupplierName = name;
        dlg.m_strSupplierCode = code;
        // The action has to be queued before DoModal, which does not return until the dialog ends.
        // A failed ASSERT inside the action leaves only the action, so EndDialog still runs and
        // the test cannot hang on an open window.
        m_answers->Dialog([&](CDialog*) {
            action(dlg);
            dlg.EndDialog(IDCANCEL);
        });
        dlg.DoModal();
    }
    // Types the amount and presses "付款".
    void Pay(CSuppPayDlg& d, const wchar_t* amount)
    {
        // Type empties the edit first, so several payments in one dialog do not append to each
        // other.
        Type(d.Amount(), amount);
        Click(d.GetDlgItem(CSuppPayDlg::IDC_PAY)->GetSafeHwnd());
        Pump();
    }
    // What nothing booked looks like: the books as SetUp left them.
    void ExpectNothingBooked()
    {
        // Holds only while the books carry SetUp's figures, so a caller that booked something
        // earlier must reset them first. Both receipt tables, the accounts, the bills, the
        // supplier amounts and both output folders are checked, because a payment touches all of
        // them and a half-undone one could show in any.
        EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_ReceiptsMain"));
        EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_Receipts"));
        EXPECT_DOUBLE_EQ(1000, Account(1));
        EXPECT_DOUBLE_EQ(1000, Account(2));
        EXPECT_DOUBLE_EQ(30, Bill(L"OweAmount", 1));
        EXPECT_DOUBLE_EQ(50, Bill(L"OweAmount", 2));
        EXPECT_DOUBLE_EQ(40, Bill(L"OweAmount", 3));
        EXPECT_DOUBLE_EQ(90, Supplier(L"CurAmount"));
        EXPECT_DOUBLE_EQ(0, Supplier(L"BalanceAmount"));
        EXPECT_DOUBLE_EQ(0, Supplier(L"BalanceAmount", L"S2"));
        EXPECT_TRUE(Files().empty());
        EXPECT_TRUE(Files("MobData").empty());
    }
};

TEST_F(SuppPayTest, AnAmountPaysTheTickedBillsInListOrderAndTheRestGoesOntoTheBalance)
{
    struct Case {
        const char* name;
        const wchar_t* typed;
        const wchar_t* untick; // a bill the user unticks first
        // Indexed like the bills: entry i belongs to PurID i + 1. With 100 typed, 30 and 50 are
        // paid in full and the last 20 goes to the third bill, leaving 40 - 20 = 20. With JHD0002
        // unticked only 30 + 40 = 70 can be placed, so 30 goes onto the balance.
        double owe[3];          // QCJHD0001, JHD0002, JHD0003 afterwards
        double balance;         // put onto the prepaid balance
        const wchar_t* message;
    };
    const Case cases[] = {
        {"100 pays 30 and 50 and 20 of 40", L"100", nullptr, {0, 0, 20}, 0, L""},
        {"150 pays all and 30 goes onto the balance", L"150", nullptr, {0, 0, 0}, 30, L"付款金额部分付到预付款余额中！"},
        {"an unticked bill stays unpaid", L"100", L"JHD0002", {0, 50, 0}, 30, L"付款金额部分付到预付款余额中！"},
        {"a cent: the opening bill first", L"0.01", nullptr, {29.99, 50, 40}, 0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exec(L"DELETE FROM T_Receipts");
        Exec(L"DELETE FROM T_ReceiptsMain");
        // AddBill stores the full amount in DiscountAmount as well, so copying it back restores
        // 30, 50 and 40 whatever the previous case paid.
        Exec(L"UPDATE T_Purchase SET OweAmount=DiscountAmount,PayBillGetAmount=0");
        Exec(L"UPDATE T_Customer SET CurAmount=90,BalanceAmount=0 WHERE CustCode='S1'");
        Exec(L"UPDATE T_Account SET CurAmount=1000");
        // Leftover packets and mobile records would spoil the file checks at the end of the case,
        // which expect exactly one match for this payment.
        ClearFiles();
        CString message, totalAfter, date;
        std::vector<CString> codes;
        Run(0, L"甲供应商", L"S1", [&](CSuppPayDlg& d) {
            // The total is the sum of the three bills, 30 + 50 + 40, and not the supplier's
            // CurAmount of 90.
            EXPECT_EQ(CString(L"120.00"), d.TotalText());
            ASSERT_EQ(3, d.List().GetItemCount());
            for (int i = 0; i < 3; ++i) {
                codes.push_back(d.List().GetItemText(i, CSuppPayDlg::COL_CODE));
                EXPECT_EQ(1, d.List().GetCheckbox(i, CSuppPayDlg::COL_TICK));
            }
            if (c.untick) {
                const int row = Row(d.List(), CSuppPayDlg::COL_CODE, c.untick);
                ASSERT_GE(row, 0);
                ClickCell(d.List(), row, CSuppPayDlg::COL_TICK);
                ASSERT_EQ(0, d.List().GetCheckbox(row, CSuppPayDlg::COL_TICK)) << "the click unticks it";
            }
            COleDateTime when;
            d.Date().GetTime(when);
            // Taken from the dialog before paying, because the remark of the deposit record is
            // expected to start with this date.
            date = CUtil::COleDateTime2CString(when, 0);
            Pay(d, c.typed);
            // Copied out here because the dialog is a local of Run and no longer exists once Run
            // returns.
            message = d.LastMessage();
            totalAfter = d.TotalText();
            // Reloaded: the amount is empty again and the paid bills are gone.
            EXPECT_EQ(CString(L"0.00"), d.Amount().GetWindowStr());
            for (int i = 0; i < 3; ++i) {
                // Looked up by code and not by index, since paid bills drop out on reload and the
                // rows below them move up.
                const int row = Row(d.List(), CSuppPayDlg::COL_CODE, codes[i]);
                EXPECT_EQ(c.owe[i] != 0, row >= 0) << codes[i].ToUtf8();
            }
        });
        // The opening bill comes first, then the bills by number.
        EXPECT_EQ((std::vector<CString>{L"QCJHD0001", L"JHD0002", L"JHD0003"}), codes);
        const double amounts[3] = {30, 50, 40};
        double paidBills = 0;
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(c.owe[i], Bill(L"OweAmount", i + 1), 1e-9) << i;
            EXPECT_NEAR(amounts[i] - c.owe[i], Bill(L"PayBillGetAmount", i + 1), 1e-9) << i;
            CString sql;
            // SUM over no rows gives NULL, as for an unticked bill; IFNULL turns that into the
            // expected 0.
            sql.Format(L"SELECT IFNULL(SUM(RecAmount),0) FROM T_Receipts WHERE BillType=4 AND BillID=%d AND AccountID=1", i + 1);
            EXPECT_NEAR(amounts[i] - c.owe[i], Num(sql), 1e-9) << i;
            paidBills += amounts[i] - c.owe[i];
        }
        const double typed = std::wcstod(c.typed, nullptr);
        // Checks the case table itself: what the bills lose plus what the balance gains must equal
        // the amount typed, for example 70 + 30 = 100.
        EXPECT_NEAR(paidBills + c.balance, typed, 1e-9);
        EXPECT_NEAR(1000 - typed, Account(1), 1e-9);
        EXPECT_DOUBLE_EQ(1000, Account(2));
        // CurAmount starts at 90 and falls by everything paid, the opening bill included. After
        // 150 it is 90 - 120 = -30, while the dialog's total, counted from 120, reads 0.00.
        EXPECT_NEAR(90 - paidBills, Supplier(L"CurAmount"), 1e-9);
        EXPECT_NEAR(c.balance, Supplier(L"BalanceAmount"), 1e-9);
        CString total;
        total.Format(L"%.02lf", 120 - paidBills);
        EXPECT_EQ(total, totalAfter);
        // One payment record for the bills, one deposit for the rest.
        EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_ReceiptsMain WHERE BillType=4"));
        EXPECT_NEAR(paidBills, Num(L"SELECT RecAmount FROM T_ReceiptsMain WHERE BillType=4"), 1e-9);
        CString depositRemark = date + L"付款金额部分收到预付款余额中！";
        CString sql;
        // A deposit is stored with a negative BalanceAmount, so 30 put onto the balance is looked
        // up as -30.00. The join ties the remark on the main record to the account on its detail
        // row.
        sql.Format(L"SELECT COUNT(1) FROM T_ReceiptsMain m JOIN T_Receipts r ON r.RecCode=m.RecCode WHERE m.BillType=18 "
                   L"AND m.Remark='%s' AND r.BalanceAmount=%.2f AND r.AccountID=1",
                   depositRemark.GetString(), -c.balance);
        EXPECT_EQ(c.balance > 0 ? 1 : 0, Count(sql));
        EXPECT_EQ(c.balance > 0 ? 2 : 1, Count(L"SELECT COUNT(1) FROM T_ReceiptsMain"));
        EXPECT_EQ(CString(c.message), message);
        // Every record went out as a packet and as a mobile record, and the
        // supplier's mobile record follows its amounts.
        CppSQLite3Query q = m_db->m_db.execQuery(L"SELECT RecCode FROM T_ReceiptsMain");
        for (; !q.eof(); q.nextRow()) {
            const CString code = q.getStringField(0);
            EXPECT_TRUE(UpCarries(code)) << code.ToUtf8();
        }
        const CString payCode = Scalar(L"SELECT RecCode FROM T_ReceiptsMain WHERE BillType=4");
        EXPECT_EQ(1, FilesLike("REC_" + std::string(payCode.ToUtf8()), "MobData"));
        // One file is expected even when the payment books two records, as with 150.
        EXPECT_EQ(1, FilesLike("CUST_S1", "MobData"));
    }
}

TEST_F(SuppPayTest, WithNothingOwedTheAmountBecomesADepositAndRefusalsBookNothing)
{
    CString message;
    Run(0, L"乙供应商", L"S2", [&](CSuppPayDlg& d) {
        CString title;
        d.GetWindowText(title);
        EXPECT_EQ(CString(L"供应商付款-乙供应商"), title);
        EXPECT_EQ(CString(L"总欠款："), CString([&] { CString t; d.GetDlgItem(CSuppPayDlg::IDC_TOTAL_LABEL)->GetWindowText(t); return t; }()));
        EXPECT_EQ(0, d.List().GetItemCount());
        // In this mode the edit accepts the minus sign, so the refusal comes from the check behind
        // the button. Deposit mode drops the sign while typing.
        Pay(d, L"-80");
        EXPECT_EQ(CString(L"供应商的欠款为零，付款金额不能为负！"), d.LastMessage());
        Pay(d, L"0");
        EXPECT_EQ(CString(L"付款金额不能等于零！"), d.LastMessage());
        // Must stand before the 80 is paid, because from then on the books differ from SetUp's.
        ExpectNothingBooked();
        Pay(d, L"80");
        message = d.LastMessage();
        EXPECT_EQ(CString(L"0.00"), d.TotalText());
    });
    EXPECT_EQ(CString(L"供应商的欠款为零，付款金额全部付到预付款余额中！"), message);
    EXPECT_DOUBLE_EQ(80, Supplier(L"BalanceAmount", L"S2"));
    EXPECT_DOUBLE_EQ(920, Account(1));
    EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_ReceiptsMain WHERE BillType=4"));
    // With no bill to pay, the whole 80 is a single deposit record of type 18, negative like other
    // deposits, and no record of type 4 appears.
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Receipts WHERE BillType=18 AND BalanceAmount=-80 AND CompanyCode='S2'"));
}

TEST_F(SuppPayTest, DepositModeRefusesZeroAndNegativeAndPutsTheDepositOnTheBalance)
{
    Run(1, L"乙供应商", L"S2", [&](CSuppPayDlg& d) {
        CString title;
        d.GetWindowText(title);
        EXPECT_EQ(CString(L"付定金-乙供应商"), title);
        // The amount edit takes no minus sign; what is typed stays positive.
        Type(d.Amount(), L"-5");
        EXPECT_EQ(CString(L"5"), d.Amount().GetWindowStr());
        for (const wchar_t* bad : {L"0", L"-5"}) {
            // Setting the text directly gets "-5" past the key filter, so the check behind the
            // button is reached. Pay would not do here, as it types the amount and would turn it
            // into 5.
            d.Amount().SetWindowText(bad);
            Click(d.GetDlgItem(CSuppPayDlg::IDC_PAY)->GetSafeHwnd());
            Pump();
            EXPECT_EQ(CString(L"付定金不能小于等于零！"), d.LastMessage()) << CString(bad).ToUtf8();
        }
        ExpectNothingBooked();
        Type(d.Remark(), L"预付货款");
        Pay(d, L"60");
        // In deposit mode the total shows the prepaid balance, and the list shows the deposits
        // instead of owed bills.
        EXPECT_EQ(CString(L"60.00"), d.TotalText());
        ASSERT_EQ(1, d.List().GetItemCount());
        EXPECT_EQ(CString(L"收"), d.List().GetItemText(0, CSuppPayDlg::COL_TYPE));
        EXPECT_EQ(CString(L"60.00"), d.List().GetItemText(0, CSuppPayDlg::COL_AMOUNT));
        EXPECT_EQ(CString(L"预付货款"), d.List().GetItemText(0, CSuppPayDlg::COL_REMARK));
        Picture(d.GetSafeHwnd(), "supplier_pay_deposit.png");
    });
    EXPECT_DOUBLE_EQ(60, Supplier(L"BalanceAmount", L"S2"));
    EXPECT_DOUBLE_EQ(940, Account(1));
    // The table keeps the deposit as -60, though the list shows it as 60.00.
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_ReceiptsMain WHERE BillType=18 AND RecAmount=-60 AND Remark='预付货款'"));
    const CString code = Scalar(L"SELECT RecCode FROM T_ReceiptsMain");
    EXPECT_TRUE(UpCarries(code));
    EXPECT_EQ(1, FilesLike("CUST_S2", "MobData"));
}

TEST_F(SuppPayTest, TheAccountsOfferedAreTheActiveOnesOfTheSuppliersCurrency)
{
    Exec(L"UPDATE T_Account SET CurID='RMB'");
    // Account 4 shares the currency but has Status 1, so only account 3 may be offered to S2.
    Exec(L"INSERT INTO T_Account(AccID,AccName,CurAmount,IsDefault,Status,CurID) VALUES (3,'美元户',500,0,0,'USD'),"
         L"(4,'旧美元户',500,0,1,'USD')");
    Exec(L"UPDATE T_Customer SET CurID='USD' WHERE CustCode='S2'");
    Exec(L"UPDATE T_Customer SET CurID='RMB' WHERE CustCode='S1'");
    std::vector<CString> usd, rmb;
    auto offered = [](CSuppPayDlg& d) {
        std::vector<CString> names;
        for (int i = 0; i < d.Account().GetItemCount(); ++i) {
            CString name, id;
            d.Account().GetItemByIndex(i, name, id);
            names.push_back(name);
        }
        return names;
    };
    Run(1, L"乙供应商", L"S2", [&](CSuppPayDlg& d) {
        usd = offered(d);
        CString chosen;
        d.Account().GetWindowTextW(chosen);
        // Account 3 is chosen on opening although its IsDefault is 0, since it is the only one
        // offered.
        EXPECT_EQ(CString(L"美元户"), chosen);
        Pay(d, L"25");
    });
    EXPECT_EQ((std::vector<CString>{L"美元户"}), usd);
    EXPECT_DOUBLE_EQ(475, Account(3));
    EXPECT_DOUBLE_EQ(1000, Account(1));
    // The default account first; the user picks the other one from the list.
    Run(0, L"甲供应商", L"S1", [&](CSuppPayDlg& d) {
        rmb = offered(d);
        CVelSelectWndEx& drop = d.Account().GetDropWnd();
        Click(d.Account().GetSafeHwnd(), d.Account().GetDropBtnRect().CenterPoint());
        Pump();
        ASSERT_TRUE(drop.IsWindowVisible());
        int line = -1;
        // Searches the first three columns for the name, so the test does not depend on which of
        // them shows it.
        for (int i = 0; i < drop.Grid().GetItemCount(); ++i)
            for (int col = 0; col < 3; ++col)
                if (drop.Grid().GetItemText(i, col) == L"银行") line = i;
        ASSERT_GE(line, 0);
        ClickCell(drop.Grid(), line, 1);
        CString chosen;
        d.Account().GetWindowTextW(chosen);
        EXPECT_EQ(CString(L"银行"), chosen);
        // Exactly the opening bill: it ends at 0, and the 30 leaves account 2, giving 970, while
        // account 1 keeps its 1000.
        Pay(d, L"30");
    });
    EXPECT_EQ((std::vector<CString>{L"现金", L"银行"}), rmb);
    EXPECT_DOUBLE_EQ(970, Account(2));
    EXPECT_DOUBLE_EQ(1000, Account(1));
    EXPECT_DOUBLE_EQ(0, Bill(L"OweAmount", 1));
}

TEST_F(SuppPayTest, AFailingPartLeavesNothingBookedAndSaysSo)
{
    struct Case {
        const char* name;
        int mode;
        const wchar_t* supplier;
        const wchar_t* code;
        const wchar_t* setup; // runs while the dialog is open, before paying
        const wchar_t* typed;
        const wchar_t* message;
    };
    // RAISE(IGNORE) skips the row without an SQL error, so the update succeeds but changes
    // nothing. In the first case the bills bring the account to 1000 - 120 = 880, which passes the
    // limit of 870; the remaining 30 would make it 850 and is skipped. The bills already paid must
    // then be undone too.
    const Case cases[] = {
        // The bills take 120 of the cash account; the 30 of the deposit
        // moves no account row.
        {"the deposit of the rest fails", 0, L"甲供应商", L"S1",
         L"CREATE TRIGGER t_fail BEFORE UPDATE ON T_Account WHEN NEW.CurAmount<870 BEGIN SELECT RAISE(IGNORE); END",
         L"150", L"付款金额部分付到预付款余额失败！"},
        {"a deposit whose account does not move", 1, L"乙供应商", L"S2",
         L"CREATE TRIGGER t_fail BEFORE UPDATE ON T_Account BEGIN SELECT RAISE(IGNORE); END", L"60", L"付定金失败！"},
        // The account chosen was renamed in the funds module meanwhile.
        {"bills paid from an account that is gone", 0, L"甲供应商", L"S1",
         L"UPDATE T_Account SET AccName='现金账户' WHERE AccID=1", L"100", L"付款失败"},
        {"a deposit from an account that is gone", 1, L"乙供应商", L"S2",
         L"UPDATE T_Account SET AccName='现金账户' WHERE AccID=1", L"60", L"付定金失败！"},
        {"the rest onto the balance from an account that is gone", 0, L"乙供应商", L"S2",
         L"UPDATE T_Account SET AccName='现金账户' WHERE AccID=1", L"60", L"付款金额部分付到预付款余额失败！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CString message, listed;
        Run(c.mode, c.supplier, c.code, [&](CSuppPayDlg& d) {
            // Run only once the dialog is open, so that it still holds the account name it loaded
            // before the rename.
            Exec(c.setup);
            Pay(d, c.typed);
            message = d.LastMessage();
            listed = d.Amount().GetWindowStr();
            // Compared as numbers, so the edit may format the amount differently from what was
            // typed.
            EXPECT_DOUBLE_EQ(std::wcstod(c.typed, nullptr), std::wcstod(listed, nullptr)) << "the amount stays for another try";
        });
        Exec(L"DROP TRIGGER IF EXISTS t_fail");
        // The trigger and the new name must be gone before the next case. The books are not reset
        // here: each case relies on the one before having left nothing booked.
        Exec(L"UPDATE T_Account SET AccName='现金' WHERE AccID=1");
        EXPECT_EQ(CString(c.message), message);
        ExpectNothingBooked();
    }
}

TEST_F(SuppPayTest, ThePlugInsSeamsOpenThePaymentDialogAndTheDetailInTheirModes)
{
    vel::supplier::InstallSupplierSeams();
    std::vector<CString> titles;
    // One queued answer for each of the four calls below; the titles are collected in the order
    // the dialogs open.
    for (int i = 0; i < 4; ++i)
        m_answers->Dialog([&](CDialog* d) {
            CString t;
            d->GetWindowText(t);
            titles.push_back(t);
            d->EndDialog(IDCANCEL);
        });
    vel::supplier::Seams().payDialog(&m_content, L"甲供应商", L"S1", 0);
    vel::supplier::Seams().payDialog(&m_content, L"甲供应商", L"S1", 1);
    vel::supplier::Seams().initAmounts(&m_content, L"甲供应商", L"S1", 0);
    vel::supplier::Seams().initAmounts(&m_content, L"甲供应商", L"S1", 1);
    EXPECT_EQ((std::vector<CString>{L"供应商付款-甲供应商", L"付定金-甲供应商", L"供应商欠款", L"预付款余额"}), titles);
}

TEST_F(SuppPayTest, TheBillModeDialogLooksFinished)
{
    Run(0, L"甲供应商", L"S1", [&](CSuppPayDlg& d) {
        // Typed but not paid, so the picture shows all three bills together with an amount.
        Type(d.Amount(), L"100");
        Picture(d.GetSafeHwnd(), "supplier_pay_bills.png");
        EXPECT_TRUE(OverlappingControls(d.GetSafeHwnd()).empty());
    });
}

TEST_F(SuppPayTest, AnOperatorWithoutThePaymentRightBooksNothing)
{
    // Clerk 7 reaches the dialog through any window; it asks itself.
    struct Case {
        int mode;
        const wchar_t* held; // the code the clerk holds, or empty
        bool booked;
    } cases[] = {
        {0, L"", false},       {0, L"020118", false}, {0, L"020117", true},
        {1, L"", false},       {1, L"020117", false}, {1, L"020118", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " holds " << CString(c.held).ToUtf8());
        // Needed in every round, because a booked case leaves account 1 at 980 and
        // ExpectNothingBooked would fail in the next refused one.
        Exec(L"DELETE FROM T_Receipts; DELETE FROM T_ReceiptsMain; UPDATE T_Account SET CurAmount=1000;"
             L"UPDATE T_Purchase SET OweAmount=DiscountAmount,PayBillGetAmount=0;"
             L"UPDATE T_Customer SET CurAmount=90,BalanceAmount=0 WHERE CustCode='S1';"
             L"DELETE FROM T_User_Privilege WHERE UserID=7");
        if (*c.held) Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (7,'" + CString(c.held) + L"')");
        ClearFiles();
        // The login and the admin flag must be set before the dialog runs, and are put back to
        // user 1 as admin afterwards.
        SetValue(L"_CURLOGIN", L"7");
        SetValue(L"_ISADMIN", L"0");
        CString message;
        Run(c.mode, L"甲供应商", L"S1", [&](CSuppPayDlg& d) {
            Pay(d, L"20");
            message = d.LastMessage();
        });
        SetValue(L"_CURLOGIN", L"1");
        SetValue(L"_ISADMIN", L"1");
        if (c.booked) {
            EXPECT_NE(CString(L"您没有权限，请联系管理员！"), message);
            // Either mode takes the 20 from account 1, so the same 980 serves for a bill payment
            // and for a deposit.
            EXPECT_NEAR(980, Account(1), 1e-9);
        } else {
            EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), message);
            ExpectNothingBooked();
        }
    }
}

} // namespace
} // namespace vel::testing
