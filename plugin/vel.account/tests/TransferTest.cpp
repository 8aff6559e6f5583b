// Transfers between accounts through their dialog: both ways of expressing
// a rate, the refusals, the accounts picked by id, a failure part-way, and a
// stored transfer opened from the card's movements, edited and deleted.
#include "AccTestFixture.h"

#include "AccExchangeDlg.h"
#include "AccRPListDlg.h"
#include "UiQt.h"
#include "AccountEditDlg.h"

#include <QTest>

namespace vel::testing {
namespace {

class TransferTest : public AccWindowTest {
protected:
    void SetUp() override
    {
        AccWindowTest::SetUp();
        SetValue(L"_EXRATE", L"5"); // the shop's decimal places of rates
        // ExRate is what one unit is worth in the base currency: one 港币 is 0.5 人民币 and one 美元 is
        // 6.5. The conversions below follow from these two figures.
        Exec(L"DELETE FROM T_Currency");
        Exec(L"INSERT INTO T_Currency(CurID,CurCode,CurName,IsBase,ExRate,Decimal) VALUES "
             L"('c1','CNY','人民币',1,1,5),('c2','HKD','港币',0,0.5,5),('c3','USD','美元',0,6.5,5)");
        Exec(L"DELETE FROM T_Account");
        // Accounts 4 and 5 share a name and a currency, so only the id tells them apart. Each
        // account starts at 1000 in its own currency.
        Exec(L"INSERT INTO T_Account(AccID,AccName,AccBankNo,CurID,CurName,CurAmount,InitAmount,IsDefault,Status) VALUES "
             L"(1,'现金','','c1','人民币',1000,1000,1,0),(2,'港币户','','c2','港币',1000,1000,0,0),"
             L"(3,'美元户','','c3','美元',1000,1000,0,0),(4,'同名','A','c1','人民币',1000,1000,0,0),"
             L"(5,'同名','B','c1','人民币',1000,1000,0,0)");
    }
    // Runs the dialog; the action drives it; the modal result is returned.
    int Run(CAccExchangeDlg& dlg, const std::function<void(CAccExchangeDlg&)>& action, int waitMs = kEventBoundMs)
    {
        m_answers->Dialog([&](CDialog* d) {
            Pump();
            // The action gets the typed dialog, which is the same window as d. It runs inside
            // DoModal, so what it clicks is handled before DoModal returns.
            action(dlg);
            // A save closes the window a moment later.
            if (waitMs > 0) PumpUntil([&] { return dlg.Done(); }, waitMs);
            // Ends a dialog that was refused or did not finish in time, so that DoModal returns.
            // The caller then sees IDCANCEL, where a completed save gives IDOK.
            if (!dlg.Done()) d->EndDialog(IDCANCEL);
        });
        return static_cast<int>(dlg.DoModal());
    }
    // Types into an amount box and leaves it, as a user tabbing on.
    void TypeAmount(CAccExchangeDlg& d, CWnd& box, const wchar_t* text)
    {
        Type(&box, text);
        // Moving the focus to the remark makes the amount box lose it, and the tests read the
        // converted amount only after that. Typing alone would not act like a user who has
        // finished the figure.
        Click(d.Remark().GetSafeHwnd());
        Pump();
    }
    CString Balances()
    {
        // The %g format keeps six significant digits, enough for 1237.42 but not for cents on
        // 10000 and above. It also hides small fractions of a cent, so exact amounts need a check
        // of their own.
        return Scalar(L"SELECT group_concat(AccID||'='||printf('%g',CurAmount),' ') FROM T_Account ORDER BY AccID");
    }
};

TEST_F(TransferTest, BothRateModesConvertTheOutAmount)
{
    struct Case {
        const char* what;
        const wchar_t *out, *in;
        int mode;
        const wchar_t *rate, *inAmount, *balances;
        double factor;
    };
    // In mode 2 the rate shown divides: 100 / 0.5 = 200. In mode 1 it multiplies: 100 × 6.5 = 650.
    // The cases share one database, so the second set of balances builds on the first: account 1
    // goes from 900 to 1550.
    const Case cases[] = {
        {"base to a currency worth 0.5", L"1", L"2", 2, L"0.50000", L"200.00", L"1=900 2=1200 3=1000 4=1000 5=1000", 2},
        {"a currency worth 6.5 to base", L"3", L"1", 1, L"6.50000", L"650.00", L"1=1550 2=1200 3=900 4=1000 5=1000",
         6.5},
    };
    // This setting makes the rate visible. It is written before any dialog is built, so that the
    // dialog finds it when it opens.
    WritePrivateProfileString(L"SYSCONFIG", L"MULTICURRENCY", L"1", (Folder() + L"/VelClient.ini").GetString());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAccExchangeDlg dlg(CString(), &m_host);
        const int result = Run(dlg, [&](CAccExchangeDlg& d) {
            EXPECT_TRUE(d.GetDlgItem(CAccExchangeDlg::IDC_RATE)->IsWindowVisible());
            Pick(d.OutAccount(), c.out, 1);
            Pick(d.InAccount(), c.in, 1);
            EXPECT_EQ(c.mode, d.RateMode());
            EXPECT_EQ(CString(c.rate), d.Rate().GetWindowStr());
            TypeAmount(d, d.OutAmount(), L"100");
            EXPECT_EQ(CString(c.inAmount), d.InAmount().GetWindowStr());
            Type(&d.Remark(), L"换汇");
            if (c.mode == 2) Picture(d.GetSafeHwnd(), "funds_transfer.png");
            ClickButton(&d, CAccExchangeDlg::IDC_OK);
            EXPECT_EQ(CString(L"保存成功！"), ToolTipText());
        });
        EXPECT_EQ(IDOK, result);
        EXPECT_EQ(CString(c.balances), Balances());
        // The in record holds the out amount times the factor.
        CString sql;
        sql.Format(L"SELECT COUNT(*) FROM T_Receipts WHERE BillType=13 AND ABS(RecAmount-%f)<0.001", 100 * c.factor);
        // Both transfers stay in the table, but their in amounts, 200 and 650, differ, so the
        // count finds the one record of the current case.
        EXPECT_EQ(1, Count(sql.GetString()));
    }
    EXPECT_EQ(4u, Packets("ZRECBILL").size());
}

// The accounts' lists take a single click as the pick, and Escape closes
// an open list only; the dialog goes with the next Escape.
TEST_F(TransferTest, AClickPicksAnAccountAndEscapeClosesOnlyTheOpenList)
{
    CAccExchangeDlg dlg(CString(), &m_host);
    // The results are gathered in variables and checked after DoModal, since the last Escape ends
    // the dialog.
    bool openAfterFirstEscape = false, listClosed = false;
    CString picked;
    m_answers->Dialog([&](CDialog* d) {
        Pump();
        // The list opens from the selector's arrow.
        auto openList = [](CVelSelectWnd& sel) {
            const CPoint arrow = sel.GetDropBtnRect().CenterPoint();
            MouseMove(sel.GetSafeHwnd(), arrow);
            Click(sel.GetSafeHwnd(), arrow);
        };
        for (CVelSelectWnd* sel : {&dlg.OutAccount(), &dlg.InAccount()}) {
            openList(*sel);
            // Both the selector's own state and the real window are waited for, as the grid can be
            // clicked only once it is on screen.
            ASSERT_TRUE(PumpUntil([&] { return sel->IsListShown() != 0 && sel->GetDropWnd().IsWindowVisible(); }))
                << "no list on the click";
            CVelListCtrl& grid = sel->GetDropWnd().Grid();
            int row = -1;
            for (int i = 0; i < grid.GetItemCount(); ++i)
                if (grid.GetItemText(i, 1) == (sel == &dlg.OutAccount() ? L"现金" : L"港币户")) row = i;
            ASSERT_GE(row, 0);
            CRect name;
            // The row's place is asked from the grid and the click goes to the middle of the name
            // cell, so the test doesn't depend on row height or column width.
            ASSERT_TRUE(grid.GetSubItemRect(row, 1, LVIR_BOUNDS, name));
            const CPoint at = name.CenterPoint();
            MouseMove(grid.m_hWnd, at);
            Click(grid.m_hWnd, at);
            // The list closing is the sign that one click made the choice; a click that only
            // marked the row would leave it open.
            ASSERT_TRUE(PumpUntil([&] { return !sel->GetDropWnd().IsWindowVisible(); })) << "the click only highlighted";
            picked += sel->GetEdit().GetWindowStr() + L";";
        }
        // Escape in an open list closes the list, not the dialog.
        CVelSelectWnd& in = dlg.InAccount();
        openList(in);
        ASSERT_TRUE(PumpUntil([&] { return in.IsListShown() != 0 && in.GetDropWnd().IsWindowVisible(); }));
        Picture(dlg.GetSafeHwnd(), "funds_transfer_list_open.png");
        QTest::keyClick(KeyboardFocus(), Qt::Key_Escape);
        // Waits for the dialog to settle before its state is read, so a close that follows a
        // little after the key is noticed too.
        EXPECT_TRUE(PumpUntilSettled(d->m_hWnd));
        listClosed = !in.GetDropWnd().IsWindowVisible();
        openAfterFirstEscape = d->IsWindowVisible() != FALSE;
        // The second Escape ends the dialog (its window goes once this
        // answer returns); one left open fails at the answers' open bound.
        QTest::keyClick(KeyboardFocus(), Qt::Key_Escape);
    });
    dlg.DoModal();
    EXPECT_EQ(CString(L"现金;港币户;"), picked);
    EXPECT_TRUE(listClosed);
    EXPECT_TRUE(openAfterFirstEscape) << "Escape closed the dialog with its list open";
    // Leaving by Escape must not count as a completed transfer, and the two accounts picked must
    // stay as they were.
    EXPECT_FALSE(dlg.Done());
    EXPECT_EQ(CString(L"1=1000 2=1000 3=1000 4=1000 5=1000"), Balances());
}

TEST_F(TransferTest, TheHiddenRateStillConvertsAndTheAccountsArePickedById)
{
    CAccExchangeDlg dlg(CString(), &m_host);
    // MULTICURRENCY is not set in this test, so the rate stays hidden, yet it has to go on
    // converting.
    Run(dlg, [&](CAccExchangeDlg& d) {
        EXPECT_FALSE(d.GetDlgItem(CAccExchangeDlg::IDC_RATE)->IsWindowVisible());
        Pick(d.OutAccount(), L"3", 1);
        Pick(d.InAccount(), L"5", 1); // the second of two accounts named 同名
        TypeAmount(d, d.OutAmount(), L"10");
        EXPECT_EQ(CString(L"65.00"), d.InAmount().GetWindowStr());
        // The in amount typed gives the out amount back.
        TypeAmount(d, d.InAmount(), L"130");
        // 130 / 6.5 = 20: the rate works backwards from the in amount, and this replaces the 10
        // typed before.
        EXPECT_EQ(CString(L"20.00"), d.OutAmount().GetWindowStr());
        ClickButton(&d, CAccExchangeDlg::IDC_OK);
    });
    // The last pair of amounts is booked: 1000 - 20 = 980 and 1000 + 130 = 1130. Account 4, the
    // namesake of account 5, keeps its 1000.
    EXPECT_EQ(CString(L"1=1000 2=1000 3=980 4=1000 5=1130"), Balances());
}

TEST_F(TransferTest, BothSidesAreBookedInWholeCentsAndATypedInAmountAsTyped)
{
    WritePrivateProfileString(L"SYSCONFIG", L"MULTICURRENCY", L"1", (Folder() + L"/VelClient.ini").GetString());
    Exec(L"INSERT INTO T_Currency(CurID,CurCode,CurName,IsBase,ExRate,Decimal) VALUES ('c4','EUR','欧元',0,7.1234,5)");
    Exec(L"INSERT INTO T_Account(AccID,AccName,AccBankNo,CurID,CurName,CurAmount,InitAmount,IsDefault,Status) VALUES "
         L"(6,'欧元户','','c4','欧元',1000,1000,0,0)");
    struct Case {
        const char* what;
        bool typeIn; // the in amount typed, else the out amount
        const wchar_t *typed, *out, *in, *balances;
    };
    // The amount typed is the one that must hold, and the other is rounded to cents from it.
    // Working the first case out again from the rounded 14.04 would book 100.01 instead of the 100
    // typed.
    const Case cases[] = {
        // 100 / 7.1234 shows 14.04 out; 14.04 × 7.1234 would be 100.012536.
        {"the in amount typed", true, L"100", L"14.04", L"100.00", L"1=1100 2=1000 3=1000 4=1000 5=1000 6=985.96"},
        // 33.33 × 7.1234 is 237.422922.
        {"the out amount typed", false, L"33.33", L"33.33", L"237.42", L"1=1237.42 2=1000 3=1000 4=1000 5=1000 6=966.67"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Exec(L"DELETE FROM T_Receipts");
        Exec(L"DELETE FROM T_ReceiptsMain");
        // Each case starts from 1000 and from empty record tables, so the queries below by
        // BillType can find only the records of that case.
        Exec(L"UPDATE T_Account SET CurAmount=1000");
        CAccExchangeDlg dlg(CString(), &m_host);
        const int result = Run(dlg, [&](CAccExchangeDlg& d) {
            Pick(d.OutAccount(), L"6", 1);
            Pick(d.InAccount(), L"1", 1);
            EXPECT_EQ(CString(L"7.12340"), d.Rate().GetWindowStr());
            TypeAmount(d, c.typeIn ? d.InAmount() : d.OutAmount(), c.typed);
            EXPECT_EQ(CString(c.out), d.OutAmount().GetWindowStr());
            EXPECT_EQ(CString(c.in), d.InAmount().GetWindowStr());
            if (c.typeIn) Picture(d.GetSafeHwnd(), "funds_transfer_in_typed.png");
            ClickButton(&d, CAccExchangeDlg::IDC_OK);
            EXPECT_EQ(CString(L"保存成功！"), ToolTipText());
        });
        EXPECT_EQ(IDOK, result);
        // What the window showed is what the records and balances hold, to
        // the last digit.
        EXPECT_EQ(CString(c.out) + L"000000", Scalar(L"SELECT printf('%.8f',RecAmount) FROM T_Receipts WHERE BillType=14"));
        // The six zeros make up eight decimals: an in amount shown as 237.42 must be stored as
        // 237.42000000. An unrounded 237.42292200 would fail here.
        EXPECT_EQ(CString(c.in) + L"000000", Scalar(L"SELECT printf('%.8f',RecAmount) FROM T_Receipts WHERE BillType=13"));
        EXPECT_EQ(CString(c.out) + L"000000", Scalar(L"SELECT printf('%.8f',RecAmount) FROM T_ReceiptsMain WHERE BillType=14"));
        EXPECT_EQ(CString(c.balances), Balances());
        // Needed beside Balances(), which would print 1237.422922 as 1237.42 and so miss a balance
        // with stray digits.
        EXPECT_EQ(CString(L"0"), Scalar(L"SELECT COUNT(*) FROM T_Account WHERE ROUND(CurAmount,2)<>CurAmount"));
    }
}

TEST_F(TransferTest, RefusalsAndAFailureLeaveEveryBalance)
{
    WritePrivateProfileString(L"SYSCONFIG", L"MULTICURRENCY", L"1", (Folder() + L"/VelClient.ini").GetString());
    struct Case {
        const char* what;
        const wchar_t *out, *in, *amount, *rate, *tip;
    };
    // A null account leaves that selector untouched, and a null rate keeps the one the dialog
    // offers. The case that fails must stay last, because its trigger remains in place once made.
    const Case cases[] = {
        {"no out account", nullptr, L"2", L"5", nullptr, L"请选择转出账户！"},
        {"no in account", L"1", nullptr, L"5", nullptr, L"请选择转入账户！"},
        {"one account twice", L"4", L"4", L"5", nullptr, L"转出账户和转入账户不能一样，请重新选择！"},
        {"no amount", L"1", L"4", L"0", nullptr, L"金额应该大于0元，请输入正确的金额！"},
        {"a negative amount", L"1", L"4", L"-3", nullptr, L"金额应该大于0元，请输入正确的金额！"},
        {"no rate", L"1", L"4", L"5", L"0", L"汇率不能为零，请输入正确的汇率！"},
        {"a step fails", L"1", L"4", L"5", nullptr, L"保存失败！"},
    };
    const CString before = Balances();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The trigger stops only the in record, type 13. Anything booked for the out side by then
        // must be undone, or the balances and the record count below would show it.
        if (std::string(c.what) == "a step fails")
            Exec(L"CREATE TEMP TRIGGER fail_in BEFORE INSERT ON T_Receipts WHEN NEW.BillType=13 BEGIN "
                 L"SELECT RAISE(ABORT,'disk'); END;");
        // The two amount cases expect the same tip, so one left from the first could pass for the
        // second.
        CVelToolTips::DestroyInstance();
        CAccExchangeDlg dlg(CString(), &m_host);
        const int result = Run(dlg, [&](CAccExchangeDlg& d) {
            if (c.out) Pick(d.OutAccount(), c.out, 1);
            if (c.in) Pick(d.InAccount(), c.in, 1);
            TypeAmount(d, d.OutAmount(), c.amount);
            // The rate is typed after the amount, so the 0 is what the dialog holds when OK is
            // clicked.
            if (c.rate) TypeAmount(d, d.Rate(), c.rate);
            ClickButton(&d, CAccExchangeDlg::IDC_OK);
            EXPECT_EQ(CString(c.tip), ToolTipText());
            // Still open with its input: nothing is to close it.
            EXPECT_FALSE(vel::ui::TimerRunning(d.m_hWnd, CAccExchangeDlg::TIMER_CLOSE));
            EXPECT_TRUE(PumpUntilSettled(d.m_hWnd));
            EXPECT_FALSE(d.Done());
        }, 0);
        EXPECT_EQ(IDCANCEL, result);
        EXPECT_EQ(before, Balances());
    }
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Receipts"));
    // A refused or failed transfer must not write a packet either, since that would announce a
    // booking that doesn't exist.
    EXPECT_TRUE(Files().empty());
}

TEST_F(TransferTest, AStoredTransferOpensFromEitherRecordAndIsEditedOrDeletedWhole)
{
    AccExchangeInfo t;
    t.RecDate = CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime());
    t.Remark = L"存银行";
    t.OutAccID = 1;
    t.InAccID = 2;
    // Here the rate is the factor from out to in, so 100 out gives 200 in. The dialog later shows
    // the same transfer in mode 2.
    t.ExRate = 2;
    t.Amount = 100;
    // SaveTransfer must put the new record's code into t, because the check after the edit
    // compares against t.RecCode.
    ASSERT_TRUE(CAccountBLL().SaveTransfer(t));
    CAccountEditDlg* card = Open<CAccountEditDlg>(L"FXJZH01");
    ASSERT_NE(nullptr, card);
    card->MoveWindow(0, 0, 830, 600);
    // Loads account 2, the receiving side, so the single movement listed is the in record of 200.
    card->OnHostCommand(101, CAccPluginDlg::Arg(CString(L"FXJZH01")), 0, 0, CAccPluginDlg::Arg(CString(L"2")));
    Pump();
    CVelListCtrl& moves = card->Movements().List();
    ASSERT_EQ(1, moves.GetItemCount());
    EXPECT_EQ(CString(L"账户转入"), moves.GetCellText(0, CAccRPListDlg::COL_KIND));
    EXPECT_EQ(CString(L"200.00"), moves.GetCellText(0, CAccRPListDlg::COL_AMOUNT));
    Picture(card->GetSafeHwnd(), "funds_card_movements.png");

    // The in record's link opens the transfer by its out record; edited there.
    m_answers->Dialog([&](CDialog* d) {
        Pump();
        auto* x = dynamic_cast<CAccExchangeDlg*>(d);
        ASSERT_NE(nullptr, x);
        EXPECT_EQ(CString(L"100.00"), x->OutAmount().GetWindowStr());
        EXPECT_EQ(CString(L"200.00"), x->InAmount().GetWindowStr());
        EXPECT_EQ(CString(L"1"), x->OutAccID());
        EXPECT_EQ(CString(L"2"), x->InAccID());
        EXPECT_EQ(2, x->RateMode());
        EXPECT_TRUE(x->GetDlgItem(CAccExchangeDlg::IDC_DELETE)->IsWindowVisible());
        Type(&x->OutAmount(), L"40");
        Click(x->Remark().GetSafeHwnd());
        Pump();
        ClickButton(x, CAccExchangeDlg::IDC_OK);
        PumpUntil([&] { return x->Done(); });
    });
    ClickCell(moves, 0, CAccRPListDlg::COL_LINK);
    // The edit replaces the old amounts rather than adding to them: 1000 - 40 = 960 and 1000 + 40
    // × 2 = 1080.
    EXPECT_EQ(CString(L"1=960 2=1080 3=1000 4=1000 5=1000"), Balances());
    EXPECT_EQ(CString(L"80.00"), moves.GetCellText(0, CAccRPListDlg::COL_AMOUNT)); // reloaded
    // An edited transfer keeps its code, so whatever refers to it by that code still finds it.
    EXPECT_EQ(t.RecCode, Scalar(L"SELECT RecCode FROM T_Receipts WHERE BillType=14"));

    // Deleted from the out record's side, after the question.
    card->OnHostCommand(101, CAccPluginDlg::Arg(CString(L"FXJZH01")), 0, 0, CAccPluginDlg::Arg(CString(L"1")));
    Pump();
    // The same list now serves account 1, so the reference taken earlier is still good after the
    // card has changed accounts.
    ASSERT_EQ(1, moves.GetItemCount());
    EXPECT_EQ(CString(L"账户转出"), moves.GetCellText(0, CAccRPListDlg::COL_KIND));
    m_answers->Dialog([&](CDialog* d) {
        Pump();
        // The answer to the question is set before the delete button is clicked, as the question
        // holds the click until it is answered.
        m_answers->ShowMessageBox(1);
        ClickButton(d, CAccExchangeDlg::IDC_DELETE);
        EXPECT_EQ(CString(L"删除成功！"), ToolTipText());
        auto* x = dynamic_cast<CAccExchangeDlg*>(d);
        ASSERT_NE(nullptr, x);
        PumpUntil([&] { return x->Done(); });
    });
    ClickCell(moves, 0, CAccRPListDlg::COL_LINK);
    // Deleting from one side puts back both: 960 + 40 and 1080 - 80 each give 1000.
    EXPECT_EQ(CString(L"1=1000 2=1000 3=1000 4=1000 5=1000"), Balances());
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Receipts"));
    EXPECT_EQ(0, moves.GetItemCount());
    // One deletion makes one log entry, although the transfer had two records.
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='账户转账' AND OperateType='删除'"));
    EXPECT_EQ(2u, Packets("REC").size());
}

} // namespace
} // namespace vel::testing
