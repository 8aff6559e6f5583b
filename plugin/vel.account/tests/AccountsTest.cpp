// The accounts list and the account card driven as a user does: accounts
// created and corrected in the card, its navigator, the currency controls,
// the list's totals, summary, deletions, tool bar and export.
#include "AccTestFixture.h"

#include "AccountEditDlg.h"
#include "AccountMgrDlg.h"
#include "ExportUi.h"
#include "SpreadsheetFile.h"

namespace vel::testing {
namespace {

// Drives the account card and the accounts list with simulated clicks and typing, then checks what
// each action left behind: tool tips, database rows, packet files and recorded host commands. The
// tests start from the same two seeded accounts, cash with id 1 and the bank with id 2, so
// expected ids and totals are worked out from these. Pages are opened through the plug-in's entry,
// and messages are pumped before results are read. The card and the list are linked by host
// commands: 101 opens an account in the card, and 105 makes the list refill.
CString AccountsDay() { return CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime()); }

class AccountsTest : public AccWindowTest {
protected:
    // The base set-up comes first because it prepares the windows and the database the statements
    // below write to. Cash starts at 1000 without the default flag and the bank at 500 with it.
    void SetUp() override
    {
        AccWindowTest::SetUp();
        Exec(L"DELETE FROM T_Account");
        Exec(L"INSERT INTO T_Account(AccID,AccName,AccBankName,AccBankNo,CurID,CurName,CurAmount,InitAmount,IsDefault,"
             L"Status) VALUES (1,'现金','','','d6e0b5daab6546948ef7019caa4109ee','人民币',1000,1000,0,0),"
             L"(2,'银行','工行','A-1','d6e0b5daab6546948ef7019caa4109ee','人民币',500,500,1,0)");
        // Replaces the save dialog and the opening of the saved file, so an export runs without a
        // user; the base TearDown resets both.
        CatchExports();
    }
    // Returns null when the page does not open, so callers assert before using it. The fixed size
    // keeps the layout the same for mouse clicks and pictures.
    CAccountEditDlg* OpenCard()
    {
        CAccountEditDlg* card = Open<CAccountEditDlg>(L"FXJZH01");
        if (card) card->MoveWindow(0, 0, 830, 600);
        Pump();
        return card;
    }
    CAccountMgrDlg* OpenList()
    {
        CAccountMgrDlg* list = Open<CAccountMgrDlg>(L"FZHGL01");
        if (list) list->MoveWindow(0, 0, 830, 600);
        Pump();
        return list;
    }
    // Packs an account into one string to compare: id, bank, number, opening amount, current
    // amount, default flag, as in "3|农业银行|6228-01|500|500|0". When two accounts share a name, the
    // one with the highest id is read.
    CString Account(const wchar_t* name)
    {
        // IFNULL is needed because one NULL would turn the whole concatenation into NULL; %g drops
        // trailing zeros, so 500.0 reads as 500. The name is pasted in as it stands and must not
        // contain a quote.
        return Scalar((CString(L"SELECT AccID||'|'||IFNULL(AccBankName,'')||'|'||IFNULL(AccBankNo,'')||'|'||printf('%g',"
                               L"InitAmount)||'|'||printf('%g',CurAmount)||'|'||IsDefault FROM T_Account WHERE AccName='") +
                       name + L"' ORDER BY AccID DESC LIMIT 1")
                          .GetString());
    }
    // Lists the account's money lines as kind:amount pairs, such as "8:500 7:-50". The id goes
    // into the statement unquoted, so it must be a number and not empty.
    CString Adjustments(const CString& id)
    {
        return Scalar((L"SELECT group_concat(BillType||':'||printf('%g',RecAmount),' ') FROM T_Receipts WHERE AccountID=" + id)
                          .GetString());
    }
    void Save(CAccountEditDlg& card)
    {
        // Removes the tip of an earlier step, so the text read afterwards can come only from this
        // save.
        CVelToolTips::DestroyInstance();
        ClickTool(card.ToolBar(), CVelToolBar::ID_SAVE);
    }
};

TEST_F(AccountsTest, TheCardCreatesAndCorrectsAccounts)
{
    CAccountEditDlg* card = OpenCard();
    ASSERT_NE(nullptr, card);
    // Button 101 starts a new account: it has no id until it is saved, and its current amount
    // cannot be typed.
    ClickTool(card->ToolBar(), 101);
    EXPECT_TRUE(card->AccID().IsEmpty());
    EXPECT_FALSE(card->CurAmount().IsWindowEnabled());
    Type(&card->Name(), L"农行卡");
    Type(&card->Bank(), L"农业银行");
    Type(&card->BankNo(), L"6228-01");
    Type(&card->InitAmount(), L"500");
    // A new account's current amount follows its opening amount as typed.
    EXPECT_EQ(CString(L"500"), card->CurAmount().GetWindowStr());
    Picture(card->GetSafeHwnd(), "funds_card_new.png");
    Save(*card);
    EXPECT_EQ(CString(L"账户数据保存成功！"), ToolTipText());
    EXPECT_EQ(CString(L"3"), card->AccID());
    EXPECT_EQ(CString(L"3|农业银行|6228-01|500|500|0"), Account(L"农行卡"));
    // The opening amount is also booked as a line of kind 8, which keeps the balance equal to the
    // sum of the account's lines.
    EXPECT_EQ(CString(L"8:500"), Adjustments(L"3"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_AccInit WHERE AccID=3"));
    EXPECT_EQ(1u, Packets("ACCOUNT").size());
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='新增账户' AND OperateType='新增' AND "
                       L"OperateRemark='账户名：农行卡'"));
    // The save announces itself to the host with the list's code.
    ASSERT_FALSE(Commands(105).empty());
    EXPECT_EQ(CString(L"FZHGL01"), Commands(105).back().text1);

    // Refused before anything is written: a name that exists without a
    // number, a missing name.
    struct Case {
        const wchar_t *name, *bankNo, *tip;
    };
    // The bank is seeded with number A-1, so the first case shows that a known name with an empty
    // number is refused, and the second that the exact pair is. The last name is blanks, which
    // count as missing.
    const Case refusals[] = {{L"银行", L"", L"该账户名称或账号已经存在，请确认！"},
                             {L"银行", L"A-1", L"该账户名称或账号已经存在，请确认！"},
                             {L"  ", L"", L"请输入账户名称！"}};
    for (const Case& c : refusals) {
        SCOPED_TRACE(CString(c.name).ToUtf8());
        // Each case begins with a fresh account; otherwise values typed for the previous one would
        // remain.
        ClickTool(card->ToolBar(), 101);
        Type(&card->Name(), c.name);
        Type(&card->BankNo(), c.bankNo);
        Save(*card);
        EXPECT_EQ(CString(c.tip), ToolTipText());
        // Still the two seeded accounts and the one created above.
        EXPECT_EQ(3, Count(L"SELECT COUNT(*) FROM T_Account"));
    }
    // The same name with another number is another account.
    Type(&card->Name(), L"银行");
    // The refused blank name left the card on an unsaved new account, so typing goes on there
    // without button 101.
    Type(&card->BankNo(), L"B-2");
    Save(*card);
    // No bank or opening amount was typed, hence the empty field and the zeros. The helper finds
    // id 4 rather than the seeded bank because it takes the highest id.
    EXPECT_EQ(CString(L"4||B-2|0|0|0"), Account(L"银行"));

    // Corrected: the current amount typed becomes an adjustment; the default
    // flag moves here from the other account.
    card->OnHostCommand(101, CAccPluginDlg::Arg(CString(L"FXJZH01")), 0, 0, CAccPluginDlg::Arg(CString(L"3")));
    Pump();
    EXPECT_EQ(CString(L"农行卡"), card->Name().GetWindowStr());
    EXPECT_TRUE(card->CurAmount().IsWindowEnabled());
    Type(&card->CurAmount(), L"450");
    card->Default().SetCheck(1);
    Save(*card);
    EXPECT_EQ(CString(L"3|农业银行|6228-01|500|450|1"), Account(L"农行卡"));
    // Going from 500 to 450 adds a line of kind 7 with the difference, -50; the opening line stays
    // as it was.
    EXPECT_EQ(CString(L"8:500 7:-50"), Adjustments(L"3"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Account WHERE IsDefault=1"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='新增账户' AND OperateType='修改'"));
    // One packet for each successful save: account 3 created, account 4 created, account 3
    // corrected. The refusals sent none.
    EXPECT_EQ(3u, Packets("ACCOUNT").size());
}

TEST_F(AccountsTest, AFailedSaveLeavesTheAccountAndSendsNothing)
{
    CAccountEditDlg* card = OpenCard();
    ASSERT_NE(nullptr, card);
    card->OnHostCommand(101, CAccPluginDlg::Arg(CString(L"FXJZH01")), 0, 0, CAccPluginDlg::Arg(CString(L"2")));
    Pump();
    // Makes each insert of a money line fail. A temporary trigger belongs to the connection that
    // created it and leaves the stored schema alone.
    Exec(L"CREATE TEMP TRIGGER fail_adjust AFTER INSERT ON T_Receipts BEGIN SELECT RAISE(ABORT,'disk'); END;");
    // The changed amount is what makes the save write an adjustment line and so reach the trigger;
    // a new name alone would not show the failure.
    Type(&card->CurAmount(), L"700");
    Type(&card->Name(), L"银行存款");
    Save(*card);
    EXPECT_EQ(CString(L"保存失败！"), ToolTipText());
    // Looked up by the old name, so this also proves that the rename did not survive the failed
    // adjustment.
    EXPECT_EQ(CString(L"2|工行|A-1|500|500|1"), Account(L"银行"));
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Log"));
    EXPECT_TRUE(Commands(105).empty());
}

TEST_F(AccountsTest, TheNavigatorStepsAndTheCurrencyShowsOnlyWithManyCurrencies)
{
    for (const wchar_t* multi : {L"0", L"1"}) {
        SCOPED_TRACE(CString(multi).ToUtf8());
        // Written before the card is opened, so that the new card is built under this setting.
        WritePrivateProfileString(L"SYSCONFIG", L"MULTICURRENCY", multi, (Folder() + L"/VelClient.ini").GetString());
        CAccountEditDlg* card = OpenCard();
        ASSERT_NE(nullptr, card);
        const bool shown = CString(multi) == L"1";
        // IsWindowVisible returns a BOOL, which is turned into a bool before it is compared.
        EXPECT_EQ(shown, card->Currency().IsWindowVisible() != FALSE);
        EXPECT_EQ(shown, card->GetDlgItem(CAccountEditDlg::IDC_CURRENCY_BTN)->IsWindowVisible() != FALSE);
        if (shown) {
            // The pointer resting on the currency button names what it opens.
            auto* curBtn = dynamic_cast<CVelBtn*>(card->GetDlgItem(CAccountEditDlg::IDC_CURRENCY_BTN));
            ASSERT_NE(nullptr, curBtn);
            EXPECT_EQ(CString(L"币别资料维护"), curBtn->GetButtonTip());
            // Its face carries the dots of a button that opens more, as the other such buttons do.
            CString face;
            curBtn->GetWindowText(face);
            EXPECT_EQ(CString(L"…"), face);
            Picture(card->GetSafeHwnd(), "account_card_currency.png");
            CRect br;
            curBtn->GetClientRect(&br);
            MouseMove(curBtn->m_hWnd, br.CenterPoint());
            // A tip appears after a delay, so messages are pumped until it is there.
            EXPECT_TRUE(PumpUntil([&] { return curBtn->HasToolTip(); }));
            MouseAway();
        }
        // Collapsed and expanded again: still only with many currencies.
        card->SendMessage(CVelSSTab::MSG_EXPAND, 0, 0);
        // The name stands for the collapsed part. Expanding must bring it back without also
        // showing currency controls that the setting hides.
        EXPECT_FALSE(card->Name().IsWindowVisible());
        card->SendMessage(CVelSSTab::MSG_EXPAND, 1, 0);
        EXPECT_TRUE(card->Name().IsWindowVisible());
        EXPECT_EQ(shown, card->Currency().IsWindowVisible() != FALSE);
        if (shown) Picture(card->GetSafeHwnd(), "funds_card_currency.png");

        // Starts from account 1, so that one step forward must land on account 2.
        card->OnHostCommand(101, CAccPluginDlg::Arg(CString(L"FXJZH01")), 0, 0, CAccPluginDlg::Arg(CString(L"1")));
        Pump();
        // The next account, with the mouse on the right-hand strip.
        CVelPreviousNextBtn& next = card->Navigator().NextButton();
        CRect rc;
        next.GetClientRect(&rc);
        Click(next.GetSafeHwnd(), rc.CenterPoint());
        Pump();
        EXPECT_EQ(CString(L"2"), card->AccID());
        EXPECT_EQ(CString(L"银行"), card->Name().GetWindowStr());
        EXPECT_EQ(CString(L"500.00"), card->CurAmount().GetWindowStr());
        EXPECT_EQ(CString(L"040109"), Commands(106).back().text1);
        // Closes the card, so the next round opens a new one under the other setting.
        card->DestroyWindow();
        Pump();
    }
}

TEST_F(AccountsTest, TheListTotalsTheAccountsAndShowsTheClickedOnesSummary)
{
    // Kind 5 is income and kind 6 expense, both booked on account 2 today so that they count in
    // today's figures.
    ASSERT_TRUE(CVelDataCommon::SaveBillReceipt(5, L"", L"", L"", L"", AccountsDay(), L"", L"", 120, 2));
    ASSERT_TRUE(CVelDataCommon::SaveBillReceipt(6, L"", L"", L"", L"", AccountsDay(), L"", L"", 20.5, 2));
    Exec(L"INSERT INTO T_RptList(FuncName,RptName,RptTName) VALUES ('FZHGL01','账户清单','R_ACC'),"
         L"('FZHGL01','账户清单2','R_ACC')");
    CAccountMgrDlg* list = OpenList();
    ASSERT_NE(nullptr, list);
    CVelListCtrl& l = list->List();
    ASSERT_EQ(2, l.GetItemCount());
    EXPECT_EQ(CString(L"合计"), l.GetSumText(CAccountMgrDlg::COL_NO));
    // Both seeded balances and the two bookings: 1000 + 500 + 120 - 20.50 = 1599.50.
    EXPECT_EQ(CString(L"1599.50"), l.GetSumText(CAccountMgrDlg::COL_CUR));
    // The default account offers no deletion; its cell shows the mark instead.
    EXPECT_EQ(CString(L"[默认]"), l.GetCellText(1, CAccountMgrDlg::COL_DELETE));
    EXPECT_EQ(CString(L"删除"), l.GetCellText(0, CAccountMgrDlg::COL_DELETE));
    EXPECT_EQ(CString(L"现金"), list->SummaryName()); // the first row's summary at load
    ClickCell(l, 1, CAccountMgrDlg::COL_NAME);
    EXPECT_EQ(CString(L"2"), list->SummaryAccID());
    EXPECT_EQ(CString(L"120.00 元"), list->Summary().in1);
    EXPECT_EQ(CString(L"20.50 元"), list->Summary().out7);
    Picture(list->GetSafeHwnd(), "funds_accounts_list.png");
    // The window's templates as drop-down entries; the first became the default.
    EXPECT_EQ(CString(L"账户清单"), CDBAdapter::GetInstance()->GetDefaultReport(L"FZHGL01"));
    EXPECT_NE(nullptr, list->ToolBar().GetDropDown(1000));
    EXPECT_NE(nullptr, list->ToolBar().GetDropDown(1001));

    // Details, a new account, the report: host commands.
    ClickCell(l, 1, CAccountMgrDlg::COL_DETAIL);
    ClickTool(list->ToolBar(), 1);
    ClickTool(list->ToolBar(), 5);
    // Two openings of the card are expected: the detail cell passes id 2, and the new-account
    // button passes an empty id.
    const auto opens = Commands(101);
    ASSERT_EQ(2u, opens.size());
    EXPECT_EQ(CString(L"FXJZH01"), opens[0].text1);
    EXPECT_EQ(CString(L"2"), opens[0].text4);
    EXPECT_EQ(CString(), opens[1].text4);
    ASSERT_EQ(1u, Commands(112).size());
    EXPECT_EQ(CString(L"FZJTJBB01"), Commands(112)[0].text1);

    // Another window's change reaches the list through command 105.
    Exec(L"UPDATE T_Account SET CurAmount=0 WHERE AccID=1");
    // The update above went straight to the database, so the list still holds old figures until
    // this command refills it. Without the 1000 of cash, 1599.50 becomes 599.50.
    EXPECT_EQ(0, list->OnHostCommand(105, 0, 0, 0, 0));
    EXPECT_EQ(CString(L"599.50"), l.GetSumText(CAccountMgrDlg::COL_CUR));
}

TEST_F(AccountsTest, TheListFillsAndOpensItsReportOnlyWithTheirOwnRights)
{
    struct Case {
        std::vector<const wchar_t*> rights;
        int rows;      // filled
        size_t report; // report links sent by the report button
    } cases[] = {
        {{L"0305"}, 0, 0}, // the stock report's code opens neither
        {{L"040201"}, 2, 0},
        {{L"040201", L"040401"}, 2, 1},
    };
    // Opened once, before the rights are cut down; the same window is then refilled under each set
    // of rights.
    CAccountMgrDlg* list = OpenList();
    ASSERT_NE(nullptr, list);
    for (const Case& c : cases) {
        // Clears the rights of the previous case, so that they do not add up from one case to the
        // next.
        Exec(L"DELETE FROM T_User_Privilege");
        AsClerk(c.rights);
        // Refilled as another window's change refills it.
        list->OnHostCommand(105, 0, 0, 0, 0);
        EXPECT_EQ(c.rows, list->List().GetItemCount()) << CString(c.rights.back()).ToUtf8();
        // The recorded commands pile up over the cases, so only the growth since this point is
        // compared.
        const size_t before = Commands(112).size();
        ClickTool(list->ToolBar(), 5);
        EXPECT_EQ(c.report, Commands(112).size() - before) << CString(c.rights.back()).ToUtf8();
    }
}

TEST_F(AccountsTest, DeletionsAreRefusedForCashAndAccountsInUse)
{
    // Account 3 will have nothing but its own opening line, while account 4 has a balance of 0 but
    // a line of kind 1, which counts as use.
    Exec(L"INSERT INTO T_Account(AccID,AccName,CurAmount,InitAmount,IsDefault,Status) VALUES (3,'备用金',30,30,0,0),"
         L"(4,'旧账户',0,0,0,0)");
    Exec(L"INSERT INTO T_ReceiptsMain(BillID,BillType,RecCode,RecAmount,RecDate) VALUES (0,8,'SDTZ1',30,'2024-01-01')");
    Exec(L"INSERT INTO T_Receipts(BillID,BillType,RecCode,RecAmount,RecDate,AccountID) VALUES "
         L"(0,8,'SDTZ1',30,'2024-01-01',3),(0,1,'XS1',10,'2024-01-01',4)");
    CAccountMgrDlg* list = OpenList();
    ASSERT_NE(nullptr, list);
    CVelListCtrl& l = list->List();
    struct Case {
        const wchar_t* name;
        int answer; // 0: no question expected
        const wchar_t* tip;
        bool gone;
    };
    // The order matters: account 3 is first kept by answer 2 and then deleted by answer 1. Cash is
    // seeded without the default flag, so its refusal does not rest on that flag.
    const Case cases[] = {
        {L"现金", 0, L"默认账户，不允许删除！", false},
        {L"旧账户", 0, L"该账户已经发生收付款业务，不允许删除！", false},
        {L"备用金", 2, L"", false},
        {L"备用金", 1, L"", true}, // only its adjustment records: they go with it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.name).ToUtf8());
        CVelToolTips::DestroyInstance();
        // An answer is scripted just for the cases that ask, so none is left waiting for a later
        // question.
        if (c.answer) m_answers->ShowMessageBox(c.answer);
        // Searched anew for each case, since a deletion moves the rows below it.
        const int row = AccWindowTest::Row(l, CAccountMgrDlg::COL_NAME, c.name);
        ASSERT_GE(row, 0);
        ClickCell(l, row, CAccountMgrDlg::COL_DELETE);
        EXPECT_EQ(CString(c.tip), ToolTipText());
        EXPECT_EQ(c.gone ? 0 : 1, Count((CString(L"SELECT COUNT(*) FROM T_Account WHERE AccName='") + c.name + L"'").GetString()));
    }
    EXPECT_EQ(-1, AccWindowTest::Row(l, CAccountMgrDlg::COL_NAME, L"备用金"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Receipts WHERE AccountID=3"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_ReceiptsMain WHERE RecCode='SDTZ1'"));
    // The refused and the declined deletions sent nothing; the one packet is from the deletion
    // that went through.
    EXPECT_EQ(1u, Packets("ACCOUNT").size());
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='账户列表' AND OperateRemark='账户名：备用金'"));

    // A clerk without the right is refused before any question.
    AsClerk({});
    CVelToolTips::DestroyInstance();
    // This account would otherwise be refused for being in use, so the tip about rights shows that
    // the right is checked first.
    ClickCell(l, AccWindowTest::Row(l, CAccountMgrDlg::COL_NAME, L"旧账户"), CAccountMgrDlg::COL_DELETE);
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
}

TEST_F(AccountsTest, TheExportWritesEveryActiveAccount)
{
    // Status 1 marks the account inactive. Were it exported, it would follow the two active ones.
    Exec(L"INSERT INTO T_Account(AccID,AccName,CurAmount,InitAmount,Status) VALUES (9,'停用',5,5,1)");
    CAccountMgrDlg* list = OpenList();
    ASSERT_NE(nullptr, list);
    ClickTool(list->ToolBar(), 3);
    ASSERT_EQ(1u, m_opened.size());
    EXPECT_EQ(CString(L"账户列表.xls"), m_proposed[0]);
    vel::office::Book book;
    ASSERT_TRUE(vel::office::ReadBook(vel::NativePath(m_opened[0]), book));
    ASSERT_FALSE(book.sheets.empty());
    const vel::office::Sheet& s = book.sheets[0];
    const wchar_t* titles[] = {L"账户名称", L"银行名称", L"帐号", L"初始金额", L"当前余额"};
    // Cells are counted from 1: row 1 holds the titles, row 2 cash and row 3 the bank, whose
    // number and balance are checked below.
    for (int c = 0; c < 5; ++c) {
        ASSERT_NE(nullptr, s.At(1, c + 1));
        EXPECT_EQ(std::wstring(titles[c]), s.At(1, c + 1)->text);
    }
    ASSERT_NE(nullptr, s.At(3, 3));
    EXPECT_EQ(std::wstring(L"A-1"), s.At(3, 3)->text);
    ASSERT_NE(nullptr, s.At(3, 5));
    // The balance is read from the cell's number, so it must have been written as a figure and not
    // as text.
    EXPECT_DOUBLE_EQ(500, s.At(3, 5)->number);
    // A cell that was never written comes back null, so both a missing and an empty cell pass.
    EXPECT_TRUE(!s.At(4, 1) || s.At(4, 1)->text.empty()); // the inactive account is not listed
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='账户列表' AND OperateType='导出'"));
}

} // namespace
} // namespace vel::testing
