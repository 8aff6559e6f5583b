// Other income and expense through their windows: the record window (amounts
// refused, continuous entry, new partners, the account picked by id, items
// edited beside it), the records list (filters, totals, view, deletion,
// export) and the account card's buttons for them.
#include "AccTestFixture.h"

#include "AccountEditDlg.h"
#include "ExportUi.h"
#include "ProjectEditDlg.h"
#include "RecPayEditDlg.h"
#include "RecPayListDlg.h"
#include "SpreadsheetFile.h"
#include "VelCheckBox.h"

namespace vel::testing {
namespace {

// Drives the record window against a small fixed set of accounts and partners. Results are read
// back from the tables, balances and packets, so a window that only looks right on screen still
// fails.
class RecordsTest : public AccWindowTest {
protected:
    void SetUp() override
    {
        AccWindowTest::SetUp();
        Exec(L"DELETE FROM T_Account");
        // Accounts 2 and 3 share the name 银行 and differ by id and bank number, so code that found
        // an account by its name could book on the wrong one. Account 1 is the default. Each
        // starts at 1000, the base of the balances expected below.
        Exec(L"INSERT INTO T_Account(AccID,AccName,AccBankNo,CurAmount,InitAmount,IsDefault,Status) VALUES "
             L"(1,'现金','',1000,1000,1,0),(2,'银行','A-1',1000,1000,0,0),(3,'银行','B-2',1000,1000,0,0)");
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode) VALUES (1,'K1','张三','zs'),"
             L"(2,'G1','供货商','ghs')");
        // OFFSET 1 takes the second enabled item of its side, so a window that merely keeps its
        // first item can't pass a test that picks this one. A side with fewer than two such items
        // gives no row, which the emptiness check below is there to catch.
        m_income = Scalar(L"SELECT ProjectName FROM T_Project WHERE ProjectType=3 AND AccountType='收入' AND "
                          L"IsDisable=0 AND IsDelete=0 ORDER BY ID LIMIT 1 OFFSET 1");
        m_expense = Scalar(L"SELECT ProjectName FROM T_Project WHERE ProjectType=3 AND AccountType='支出' AND "
                           L"IsDisable=0 AND IsDelete=0 ORDER BY ID LIMIT 1 OFFSET 1");
        ASSERT_FALSE(m_income.IsEmpty());
        ASSERT_FALSE(m_expense.IsEmpty());
        CatchExports();
    }
    // Runs a record window; the action drives it while it is open.
    int Record(CRecPayEditDlg& dlg, const std::function<void(CRecPayEditDlg&)>& action)
    {
        // The answer is registered before DoModal because DoModal blocks until the window closes,
        // so the action runs inside the modal loop. An ASSERT that fails in the action leaves only
        // that lambda, and control still comes back here to close the window.
        m_answers->Dialog([&](CDialog* d) {
            Pump();
            action(dlg);
            // A save may have closed the window already, hence the check of its handle. A window
            // still open after a refusal or in continuous entry is ended here, or DoModal would
            // not return.
            if (::IsWindow(d->GetSafeHwnd())) d->EndDialog(IDCANCEL);
        });
        dlg.DoModal();
        // Saved() is returned rather than the modal result because a window ended with IDCANCEL
        // above may still have stored records.
        return dlg.Saved();
    }
    // This hides the fixture's Row that searches a list, so the list tests have to write
    // AccWindowTest::Row to reach that one.
    CString Row(const wchar_t* sql) { return Scalar(sql); }
    CString m_income, m_expense;
};

TEST_F(RecordsTest, ARecordMovesTheAccountPickedByIdAndCreatesANewPartner)
{
    // The first argument chooses the side, 1 for income and 0 for expense. The third is the id of
    // the account to open on; left empty, the window starts on the default account.
    CRecPayEditDlg dlg(1, CString(), CString(), &m_host);
    const int saved = Record(dlg, [&](CRecPayEditDlg& d) {
        CString title;
        d.GetWindowText(title);
        EXPECT_EQ(CString(L"新增其他收入记录"), title);
        EXPECT_EQ(CString(L"1"), d.AccountID()); // the default account first
        // The second of two accounts named 银行.
        Pick(d.Account(), L"3", 1);
        EXPECT_EQ(CString(L"3"), d.AccountID());
        Pick(d.Item(), m_income);
        // The apostrophe would end a SQL string early if the name went into a statement unescaped,
        // so this name tests the saving of the record and of the new customer at once.
        Type(&d.Partner().GetEdit(), L"O'Brien 商行");
        Type(&d.Amount(), L"120");
        Type(&d.Remark(), L"退货款");
        Picture(d.GetSafeHwnd(), "funds_record_new.png");
        // The button beside the item opens the items; its face says there is more.
        CString face;
        d.GetDlgItem(CRecPayEditDlg::IDC_EDIT_ITEMS)->GetWindowText(face);
        EXPECT_EQ(CString(L"…"), face);
        ClickButton(&d, CRecPayEditDlg::IDC_SAVE);
        EXPECT_EQ(CString(L"保存成功！"), ToolTipText());
    });
    EXPECT_EQ(1, saved);
    // Account 2 is checked too because it bears the same name as the one picked. Only account 3
    // may move, by 1000 + 120 = 1120.
    EXPECT_DOUBLE_EQ(1000, Balance(2));
    EXPECT_DOUBLE_EQ(1120, Balance(3));
    // Type, account and amount come from T_Receipts, remark and partner from T_ReceiptsMain,
    // joined by RecCode. One comparison thus covers both tables and shows that their rows belong
    // together.
    EXPECT_EQ(CString(L"5|3|120|") + m_income + L"|退货款|O'Brien 商行",
              Row(L"SELECT B.BillType||'|'||B.AccountID||'|'||B.RecAmount||'|'||P.ProjectName||'|'||A.Remark||'|'||"
                  L"A.CompanyName FROM T_Receipts B JOIN T_ReceiptsMain A ON A.RecCode=B.RecCode "
                  L"JOIN T_Project P ON P.ID=B.ProjectID"));
    // The partner typed is a new customer.
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Customer WHERE CustName='O''Brien 商行' AND CustType=1"));
    EXPECT_EQ(1u, Packets("ZRECBILL").size());
}

TEST_F(RecordsTest, AmountsUnderACentAreRefusedAndNegativeOnesMoveTheOtherWay)
{
    struct Case {
        const wchar_t* amount;
        bool saved;
    };
    // The limit is on the size, not the sign: 0.004 and -0.009 are both smaller than a cent, while
    // -5 goes through. Since -0.009 would round to -0.01, a check made after rounding would accept
    // it.
    const Case cases[] = {{L"0.004", false}, {L"-0.009", false}, {L"", false}, {L"-5", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.amount).ToUtf8());
        // The refused cases expect the same text, so a popup left from one case could pass for the
        // message of the next.
        CVelPopupTips::DestroyInstance();
        CRecPayEditDlg dlg(0, CString(), CString(L"2"), &m_host);
        const double before = Balance(2);
        Record(dlg, [&](CRecPayEditDlg& d) {
            EXPECT_EQ(CString(L"2"), d.AccountID());
            Type(&d.Amount(), c.amount);
            ClickButton(&d, CRecPayEditDlg::IDC_SAVE);
            if (!c.saved) {
                EXPECT_EQ(CString(L"请填写金额！"), PopupText());
                EXPECT_TRUE(::IsWindow(d.GetSafeHwnd()));
            }
        });
        EXPECT_EQ(c.saved ? 1 : 0, dlg.Saved());
        // An expense of -5 gives the account 5.
        EXPECT_DOUBLE_EQ(before + (c.saved ? 5 : 0), Balance(2));
    }
    // The record keeps its side and its sign: it is stored as an expense of -5, not turned into an
    // income of 5.
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Receipts WHERE BillType=6 AND RecAmount=-5"));
}

TEST_F(RecordsTest, ContinuousEntryStartsAgainOnTheFirstAccountAndItem)
{
    // Opens on account 3 because the window must go back to account 1 after a save; starting on 1
    // would hide a reset that doesn't happen.
    CRecPayEditDlg dlg(0, CString(), CString(L"3"), &m_host);
    Record(dlg, [&](CRecPayEditDlg& d) {
        d.Continuous().SetCheck(1);
        Pick(d.Item(), m_expense);
        Pick(d.Partner(), L"供货商");
        Type(&d.Amount(), L"30");
        Type(&d.Remark(), L"运费");
        ClickButton(&d, CRecPayEditDlg::IDC_SAVE);
        ASSERT_TRUE(::IsWindow(d.GetSafeHwnd()));
        EXPECT_EQ(1, d.Saved());
        EXPECT_EQ(CString(L"0.00"), d.Amount().GetWindowStr());
        EXPECT_EQ(CString(), d.Remark().GetWindowStr());
        EXPECT_EQ(CString(), vel::account::SelectorText(d.Partner()));
        EXPECT_EQ(CString(L"现金"), vel::account::SelectorText(d.Account()));
        EXPECT_EQ(CString(L"1"), d.AccountID());
        // The next record goes where the window now shows: the first account.
        Type(&d.Amount(), L"7");
        // Enter in the amount box saves as the button does. No item, partner or account is picked
        // this time, so the second record rests on what the reset left in the window.
        KeyPress(d.Amount().GetSafeHwnd(), VK_RETURN);
        Pump();
    });
    // 1000 - 30 = 970 and 1000 - 7 = 993. Had the window shown account 1 but kept 3 inside,
    // account 3 would stand at 963.
    EXPECT_DOUBLE_EQ(970, Balance(3));
    EXPECT_DOUBLE_EQ(993, Balance(1));
    // The second record has no partner. Joining a NULL with || gives NULL, and group_concat skips
    // NULLs, so without IFNULL that record could drop out of the text.
    EXPECT_EQ(CString(L"3:30:运费:供货商/1:7::"),
              Row(L"SELECT group_concat(B.AccountID||':'||B.RecAmount||':'||A.Remark||':'||IFNULL(A.CompanyName,''),'/') "
                  L"FROM T_Receipts B JOIN T_ReceiptsMain A ON A.RecCode=B.RecCode ORDER BY B.ID"));
}

TEST_F(RecordsTest, APartnerPickedIsNeverTakenForTheItem)
{
    CRecPayEditDlg dlg(1, CString(), CString(), &m_host);
    Record(dlg, [&](CRecPayEditDlg& d) {
        Pick(d.Item(), m_income);
        const CString item = d.ItemID();
        Pick(d.Partner(), L"张三");
        EXPECT_EQ(item, d.ItemID());
        // The items window changes the items; the picked one stays chosen.
        m_answers->Dialog([&](CDialog* items) {
            // This answer is for the items window, which the click below opens on top of the
            // record window. It stores a new item and closes, so the record window meets a changed
            // item list while m_income is chosen.
            Pump();
            Type(items->GetDlgItem(CProjectEditDlg::IDC_NAME), L"利息收入");
            ClickButton(items, CProjectEditDlg::IDC_SAVE);
            items->EndDialog(IDCANCEL);
        });
        ClickButton(&d, CRecPayEditDlg::IDC_EDIT_ITEMS);
        EXPECT_EQ(m_income, vel::account::SelectorText(d.Item()));
        Type(&d.Amount(), L"10");
        ClickButton(&d, CRecPayEditDlg::IDC_SAVE);
    });
    // The stored names are checked because a selector can show the right text and still hold a
    // wrong id.
    EXPECT_EQ(m_income + L"|张三", Row(L"SELECT P.ProjectName||'|'||A.CompanyName FROM T_Receipts B JOIN T_ReceiptsMain A "
                                       L"ON A.RecCode=B.RecCode JOIN T_Project P ON P.ID=B.ProjectID"));
}

TEST_F(RecordsTest, AFailedSaveStaysOpenAndLeavesNothing)
{
    // The trigger fires after the line has gone in, so the save fails with work already done. A
    // TEMP trigger exists only for the connection that made it, so the window must save on that
    // same connection to meet it.
    Exec(L"CREATE TEMP TRIGGER fail_line AFTER INSERT ON T_Receipts BEGIN SELECT RAISE(ABORT,'disk'); END;");
    CRecPayEditDlg dlg(1, CString(), CString(L"2"), &m_host);
    Record(dlg, [&](CRecPayEditDlg& d) {
        Type(&d.Amount(), L"50");
        ClickButton(&d, CRecPayEditDlg::IDC_SAVE);
        EXPECT_EQ(CString(L"保存失败！"), ToolTipText());
        EXPECT_TRUE(::IsWindow(d.GetSafeHwnd()));
    });
    EXPECT_EQ(0, dlg.Saved());
    // Balance, main record and packet are checked separately, as a half-done save could leave any
    // one of them behind.
    EXPECT_DOUBLE_EQ(1000, Balance(2));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_ReceiptsMain"));
    EXPECT_TRUE(Packets("ZRECBILL").empty());
}

// Puts records in place before the list opens. Account 1 then holds 1000 + 300 = 1300 and account
// 3 holds 1000 - 80.5 - 9 = 910.5, the figures the tests below start from.
class RecordsListTest : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        // Two days of records on two accounts, a sale receipt and a transfer.
        ASSERT_TRUE(CVelDataCommon::SaveBillReceipt(5, L"", L"", L"", m_income, Today(), L"房租", L"", 300, 1));
        ASSERT_TRUE(CVelDataCommon::SaveBillReceipt(6, L"", L"", L"", m_expense, Today(), L"水电", L"", 80.5, 3));
        // This date lies outside the period the list queries by default, so the record must stay
        // out of rows and totals, though its 9 is booked on account 3.
        ASSERT_TRUE(CVelDataCommon::SaveBillReceipt(6, L"", L"", L"", m_expense, L"2020-01-01", L"旧", L"", 9, 3));
        // Written straight into T_Receipts, so it moves no balance and has no row in
        // T_ReceiptsMain. It carries the id of m_income, which brings it into the list when that
        // item is the filter.
        Exec(CString(L"INSERT INTO T_Receipts(BillID,BillType,RecCode,RecAmount,RecDate,AccountID,ProjectID) VALUES "
                     L"(0,1,'XS1',55,'") + Today() + L"',1,(SELECT ID FROM T_Project WHERE ProjectName='" + m_income +
             L"'))");
    }
    static CString Today() { return CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime()); }
    CRecPayListDlg* OpenList()
    {
        CRecPayListDlg* list = Open<CRecPayListDlg>(L"FSZJL01");
        if (list) list->MoveWindow(0, 0, 830, 600);
        Pump();
        return list;
    }
    std::vector<CString> Column(CVelListCtrl& l, int col)
    {
        std::vector<CString> out;
        for (int i = 0; i < l.GetItemCount(); ++i) out.push_back(l.GetCellText(i, col));
        return out;
    }
};

TEST_F(RecordsListTest, TheFiltersChooseTheRowsAndTheTotalsCountIncomeAndExpense)
{
    CRecPayListDlg* list = OpenList();
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(0, list->List().GetItemCount()); // nothing until the first query
    ClickButton(list, CRecPayListDlg::IDC_QUERY);
    // The 80.50 was saved after the 300.00 and comes first. The sale receipt is absent because no
    // item is chosen.
    EXPECT_EQ((std::vector<CString>{L"80.50", L"300.00"}), Column(list->List(), CRecPayListDlg::COL_AMOUNT));
    EXPECT_EQ(CString(L"收入：300.00"), list->List().GetSumText(CRecPayListDlg::COL_ITEM));
    EXPECT_EQ(CString(L"支出：80.50"), list->List().GetSumText(CRecPayListDlg::COL_DATE));
    // The balance is income less expense, 300.00 - 80.50, and not the balance of an account.
    EXPECT_EQ(CString(L"余额：219.50"), list->List().GetSumText(CRecPayListDlg::COL_REMARK));
    EXPECT_EQ(CString(L"删除"), list->List().GetCellText(0, CRecPayListDlg::COL_DELETE));
    Picture(list->GetSafeHwnd(), "funds_records_list.png");

    struct Case {
        const char* what;
        const wchar_t* kind;
        const wchar_t* account; // value
        const wchar_t* item;
        std::vector<CString> amounts;
        const wchar_t* balance;
    };
    const Case cases[] = {
        {"income only", L"收入记录", L"", nullptr, {L"300.00"}, L"余额：300.00"},
        {"the second 银行 only", L"所有收支", L"3", nullptr, {L"80.50"}, L"余额：-80.50"},
        // An item shows every movement of it; the totals count records only.
        {"by item", L"所有收支", L"", m_income.GetString(), {L"300.00", L"55.00"}, L"余额：300.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The kind is picked first because it refills the item list, as the counts further down
        // show; an item picked before it could be lost.
        Pick(list->Kind(), c.kind);
        Pick(list->Account(), c.account, 1);
        if (c.item) Pick(list->Item(), c.item);
        ClickButton(list, CRecPayListDlg::IDC_QUERY);
        std::vector<CString> got = Column(list->List(), CRecPayListDlg::COL_AMOUNT);
        // The amounts sort as text, so "300.00" comes before "55.00". A new case has to list its
        // amounts in that order.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(c.amounts, got);
        EXPECT_EQ(CString(c.balance), list->List().GetSumText(CRecPayListDlg::COL_REMARK));
    }
    // Each category offers a blank row and its own side's items only.
    const int income = Count(L"SELECT COUNT(*) FROM T_Project WHERE ProjectType=3 AND AccountType='收入' AND "
                             L"IsDisable=0 AND IsDelete=0"),
              expense = Count(L"SELECT COUNT(*) FROM T_Project WHERE ProjectType=3 AND AccountType='支出' AND "
                              L"IsDisable=0 AND IsDelete=0");
    for (auto [kind, rows] : {std::pair{L"支出记录", expense}, std::pair{L"收入记录", income},
                              std::pair{L"所有收支", income + expense}}) {
        Pick(list->Kind(), kind);
        EXPECT_EQ(1 + rows, list->Item().GetItemCount()) << CString(kind).ToUtf8();
        EXPECT_EQ(CString(), vel::account::RowValue(list->Item(), 0));
    }
    // A sale receipt is shown, yet can be deleted only in its own window.
    const int sale = AccWindowTest::Row(list->List(), CRecPayListDlg::COL_CODE, L"XS1");
    // Nothing has been queried since the last case, so the rows are still those of the item
    // filter, the one that shows the sale receipt.
    ASSERT_GE(sale, 0);
    EXPECT_EQ(CString(), list->List().GetCellText(sale, CRecPayListDlg::COL_DELETE));
    ASSERT_FALSE(Commands(106).empty());
    EXPECT_EQ(CString(L"040301"), Commands(106).back().text1); // each query's usage event
}

TEST_F(RecordsListTest, DeletingNeedsItsRightAndTakesTheMoneyBack)
{
    CRecPayListDlg* list = OpenList();
    ASSERT_NE(nullptr, list);
    ClickButton(list, CRecPayListDlg::IDC_QUERY);
    const int row = AccWindowTest::Row(list->List(), CRecPayListDlg::COL_AMOUNT, L"80.50");
    ASSERT_GE(row, 0);
    const CString code = list->List().GetCellText(row, CRecPayListDlg::COL_CODE);

    AsClerk({L"040301"});
    ClickCell(list->List(), row, CRecPayListDlg::COL_DELETE);
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
    EXPECT_DOUBLE_EQ(910.5, Balance(3));

    // The right is granted while the list is open and must count at the next click, so a list that
    // kept the rights it opened with would fail.
    Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES(5,'040308')");
    // The answer must be waiting before the click, since the question is modal and holds the click
    // until it is answered.
    m_answers->ShowMessageBox(2); // no
    ClickCell(list->List(), row, CRecPayListDlg::COL_DELETE);
    EXPECT_DOUBLE_EQ(910.5, Balance(3));
    const size_t files = Files().size();
    m_answers->ShowMessageBox(1);
    ClickCell(list->List(), row, CRecPayListDlg::COL_DELETE);
    // Taking back an expense adds it to the account: 910.5 + 80.5 = 991.
    EXPECT_DOUBLE_EQ(991, Balance(3));
    EXPECT_EQ(0, Count((L"SELECT COUNT(*) FROM T_Receipts WHERE RecCode='" + code + L"'").GetString()));
    EXPECT_EQ(-1, AccWindowTest::Row(list->List(), CRecPayListDlg::COL_CODE, code));
    // The delete packet for the peers and the mobile report's change.
    EXPECT_EQ(files + 1, Files().size());
    EXPECT_EQ(1u, Packets("REC").size());

    // A delete that fails part-way leaves the record and its money.
    const int other = AccWindowTest::Row(list->List(), CRecPayListDlg::COL_AMOUNT, L"300.00");
    ASSERT_GE(other, 0);
    // The failure comes at the main record, so whatever the deletion has already done to the line
    // or the balance must be undone.
    Exec(L"CREATE TEMP TRIGGER keep_main BEFORE DELETE ON T_ReceiptsMain BEGIN SELECT RAISE(ABORT,'disk'); END;");
    m_answers->ShowMessageBox(1);
    ClickCell(list->List(), other, CRecPayListDlg::COL_DELETE);
    EXPECT_DOUBLE_EQ(1300, Balance(1));
    EXPECT_EQ(1, list->List().GetItemCount());
    EXPECT_EQ(files + 1, Files().size());
}

TEST_F(RecordsListTest, ADocumentsRecordIsDeletedOnlyInTheWindowThatOwnsIt)
{
    // Income and expense booked for documents, as their windows book them:
    // a card's top-up, a purchase bill's fee, a sale order's fee and one
    // whose document is gone.
    Exec(L"INSERT INTO T_VipCardOptList(OptID,CardID,CardNo,OptType,ShopName) VALUES ('OPT1','C1','K0001',2,'')");
    Exec(L"INSERT INTO T_Purchase(BillCode,BillDate) VALUES ('JH0001','2024-05-01')");
    Exec(L"INSERT INTO T_SaleOrderMain(BillCode) VALUES ('XSDD0001')");
    struct Case {
        const wchar_t *bill, *amount, *message;
        int income;
    };
    // OPT1 is found in the card's log and shown by its card number, the next two by their own
    // codes. GONE1 is in none of the three tables, so it gets the general wording.
    const Case cases[] = {
        {L"OPT1", L"200.00", L"该收支记录是会员卡[K0001]的充值或退卡收支，请在会员卡记录中删除！", 1},
        {L"JH0001", L"15.00", L"该收支记录属于进货单[JH0001]，请在进货单中修改或删除！", 0},
        {L"XSDD0001", L"7.00", L"该收支记录属于销售订单[XSDD0001]，请在销售订单中修改或删除！", 0},
        {L"GONE1", L"3.00", L"该收支记录由单据[GONE1]生成，请在原单据中修改或删除！", 1},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(CVelDataCommon::SaveBillReceipt(c.income ? 5 : 6, L"", c.bill, L"", c.income ? m_income : m_expense,
                                                    Today(), L"", L"", std::wcstod(c.amount, nullptr), 1));
    CRecPayListDlg* list = OpenList();
    ASSERT_NE(nullptr, list);
    ClickButton(list, CRecPayListDlg::IDC_QUERY);
    // Taken after the four bookings: 1300 + 200 - 15 - 7 + 3 = 1481. No refusal may change
    // anything, so one snapshot of cash, rows and files serves the whole loop.
    const double cash = Balance(1);
    const int rows = list->List().GetItemCount();
    const size_t files = Files().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.bill).ToUtf8());
        const int row = AccWindowTest::Row(list->List(), CRecPayListDlg::COL_AMOUNT, c.amount);
        ASSERT_GE(row, 0);
        // Unlike the sale receipt, these rows do offer deletion; the refusal comes after the
        // click.
        EXPECT_EQ(CString(L"删除"), list->List().GetCellText(row, CRecPayListDlg::COL_DELETE));
        const CString code = list->List().GetCellText(row, CRecPayListDlg::COL_CODE);
        // The one answer goes to whatever box comes: the owner's name, or
        // the question of a deletion.
        m_answers->ShowMessageBox(1);
        ClickCell(list->List(), row, CRecPayListDlg::COL_DELETE);
        ASSERT_FALSE(m_answers->MessageTexts().empty());
        EXPECT_EQ(CString(c.message), m_answers->MessageTexts().back());
        EXPECT_EQ(1, Count((L"SELECT COUNT(*) FROM T_Receipts WHERE RecCode='" + code + L"'").GetString()));
    }
    EXPECT_DOUBLE_EQ(cash, Balance(1));
    EXPECT_EQ(rows, list->List().GetItemCount());
    EXPECT_EQ(files, Files().size());
}

TEST_F(RecordsListTest, NewRecordsFromTheToolBarAndTheExportWithoutTheItemFilter)
{
    CRecPayListDlg* list = OpenList();
    ASSERT_NE(nullptr, list);
    m_answers->Dialog([&](CDialog* d) {
        Pump();
        auto* rec = dynamic_cast<CRecPayEditDlg*>(d);
        ASSERT_NE(nullptr, rec);
        EXPECT_EQ(0, rec->Income());
        Type(&rec->Amount(), L"12");
        ClickButton(rec, CRecPayEditDlg::IDC_SAVE);
    });
    ClickTool(list->ToolBar(), 102);
    // Saved: the list is queried again at once.
    EXPECT_EQ(3, list->List().GetItemCount());
    EXPECT_DOUBLE_EQ(1288, Balance(1));

    // Picked without a query. An export that used this filter would hold 300.00 and 55.00, two
    // rows; the three expected are 300.00, 80.50 and 12.00.
    Pick(list->Item(), m_income);

    ClickTool(list->ToolBar(), 103);
    ASSERT_EQ(1u, m_opened.size());
    EXPECT_EQ(CString(L"账户资金明细报表.xls"), m_proposed[0]);
    vel::office::Book book;
    ASSERT_TRUE(vel::office::ReadBook(vel::NativePath(m_opened[0]), book));
    ASSERT_FALSE(book.sheets.empty());
    const vel::office::Sheet& s = book.sheets[0];
    ASSERT_NE(nullptr, s.At(1, 6));
    EXPECT_EQ(std::wstring(L"金额"), s.At(1, 6)->text);
    // Every record of the period, not only the item's.
    int rows = 0;
    // Row 1 holds the headings. The loop tests for a missing cell before it reads the text, and an
    // empty cell ends the count as well.
    for (long r = 2; s.At(r, 3) && !s.At(r, 3)->text.empty(); ++r) ++rows;
    EXPECT_EQ(3, rows);
}

TEST_F(RecordsListTest, ARecordOpenedFromTheListIsShownOnly)
{
    CRecPayListDlg* list = OpenList();
    ASSERT_NE(nullptr, list);
    ClickButton(list, CRecPayListDlg::IDC_QUERY);
    const int row = AccWindowTest::Row(list->List(), CRecPayListDlg::COL_AMOUNT, L"80.50");
    ASSERT_GE(row, 0);
    m_answers->Dialog([&](CDialog* d) {
        Pump();
        auto* rec = dynamic_cast<CRecPayEditDlg*>(d);
        ASSERT_NE(nullptr, rec);
        CString title;
        rec->GetWindowText(title);
        EXPECT_EQ(CString(L"修改其他支出记录"), title);
        EXPECT_FALSE(rec->GetDlgItem(CRecPayEditDlg::IDC_SAVE)->IsWindowVisible());
        EXPECT_TRUE(rec->GetDlgItem(CRecPayEditDlg::IDC_NOTE)->IsWindowVisible());
        EXPECT_EQ(CString(L"80.50"), rec->Amount().GetWindowStr());
        EXPECT_EQ(CString(L"3"), rec->AccountID());
        Picture(rec->GetSafeHwnd(), "funds_record_view.png");
        // Enter saves in an editable window, so hiding the save button is not enough; the key must
        // do nothing here either.
        KeyPress(rec->Amount().GetSafeHwnd(), VK_RETURN);
        Pump();
        d->EndDialog(IDCANCEL);
    });
    ClickCell(list->List(), row, CRecPayListDlg::COL_VIEW);
    // The set-up made three main records, and a save by the key would have added a fourth.
    EXPECT_EQ(3, Count(L"SELECT COUNT(*) FROM T_ReceiptsMain"));
    EXPECT_EQ(CString(L"040307"), Commands(106).back().text1);
}

TEST_F(RecordsListTest, TheCardBooksOnItsOwnAccountAndTellsTheRecordsList)
{
    CAccountEditDlg* card = Open<CAccountEditDlg>(L"FXJZH01");
    ASSERT_NE(nullptr, card);
    card->MoveWindow(0, 0, 830, 600);
    card->OnHostCommand(101, CAccPluginDlg::Arg(CString(L"FXJZH01")), 0, 0, CAccPluginDlg::Arg(CString(L"3")));
    Pump();
    m_answers->Dialog([&](CDialog* d) {
        Pump();
        auto* rec = dynamic_cast<CRecPayEditDlg*>(d);
        ASSERT_NE(nullptr, rec);
        EXPECT_EQ(CString(L"3"), rec->AccountID());
        Type(&rec->Amount(), L"20");
        ClickButton(rec, CRecPayEditDlg::IDC_SAVE);
    });
    // On the card this tool books income, while the same number on the list's tool bar books an
    // expense: 910.5 + 20 = 930.5.
    ClickTool(card->ToolBar(), 102);
    EXPECT_DOUBLE_EQ(930.5, Balance(3));
    EXPECT_EQ(CString(L"930.50"), card->CurAmount().GetWindowStr());
    ASSERT_FALSE(Commands(105).empty());
    EXPECT_EQ(CString(L"FSZJL01"), Commands(105).back().text1);
}

} // namespace
} // namespace vel::testing
