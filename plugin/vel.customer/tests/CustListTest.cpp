// The customer list driven as a user: search, categories, a row's detail,
// ticking, deleting, exporting, text messages, waybills and its links.
#include "CustTestFixture.h"

#include "CustListDlg.h"
#include "CustRecPayDlg.h"
#include "ExportUi.h"
#include "FileSystem.h"
#include "SpreadsheetFile.h"

namespace vel::testing {
namespace {

// Opens the real customer list window on a small seeded database and drives it with mouse, key and
// window messages, then checks rows, texts, tables and recorded host commands. SetUp seeds four
// visible customers and replaces the export dialogs with hooks, which TearDown removes again. The
// helpers search, tick and click as a user would and pump messages so that the window has reacted
// before a check. Answers for modal boxes are queued before the message that opens them, because
// that message does not return until the box closes.
class CustListTest : public CustWindowTest {
protected:
    void SetUp() override
    {
        CustWindowTest::SetUp();
        // Clears the table first, so the row counts in the tests depend on the customers below and
        // nothing else.
        Exec(L"DELETE FROM T_Customer");
        // The first two amounts make up the debt and the third is the deposit. The debts are 15,
        // 20, 0 and 1, which add up to 36, and the deposits 3 and 7 add up to 10.
        AddCustomer(L"C1", L"张三", 10, 5, 3, L"批发", L"13800000001", L"zs");
        AddCustomer(L"C2", L"李四", 20, 0, 0, L"零售", L"13800000002", L"ls");
        AddCustomer(L"C3", L"O'Brien", 0, 0, 7, L"批发", L"", L"ob");
        AddCustomer(L"C4", L"王五", 1, 0, 0, L"会员", L"13800000004", L"ww");
        // Neither a deleted nor a disabled customer (the default one) is listed.
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,IsDisable,CurAmount) VALUES (1,'C0','默认客户','mr',1,99)");
        // This row and the one before carry 99 each, so listing either by mistake would lift the
        // debt total of 36.00 as well as the row count.
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,IsDelete,CurAmount) VALUES (1,'C9','旧客户','jk',1,99)");
        Exec(L"DELETE FROM T_VipLevelSet WHERE LevelType=1");
        Exec(L"INSERT INTO T_VipLevelSet(LevelName,LevelType,SearchCode) VALUES ('批发',1,'pf'),('零售',1,'ls'),('会员',1,'hy')");
        // Returns 1 as an accepted dialog and puts the suggested file name into the test's folder,
        // so no window waits for input.
        CExportUi::saveDialog = [this](const CString& def, const CString&, const CString&, CString& path) {
            path = Folder() + L"/" + def;
            return 1;
        };
        CExportUi::shellOpen = [this](const CString& path) -> INT_PTR {
            m_opened.push_back(path);
            // ShellExecute reports success with a value above 32, so 42 counts as opened.
            return 42;
        };
    }
    void TearDown() override
    {
        // The hooks are static and capture this fixture, so they must go before it is destroyed.
        CExportUi::Reset();
        CustWindowTest::TearDown();
    }
    CCustListDlg* OpenList()
    {
        CCustListDlg* list = Open<CCustListDlg>(L"FKHGLLB01");
        return list;
    }
    // Names in list order, so comparing the result checks order and content together.
    std::vector<CString> Names(CCustListDlg* list)
    {
        std::vector<CString> names;
        for (int i = 0; i < list->List().GetRecordCount(); ++i) {
            CRect r;
            names.push_back(list->List().GetRecord(i)->strCustName);
        }
        return names;
    }
    void Search(CCustListDlg* list, const wchar_t* text)
    {
        CWnd* edit = list->GetDlgItem(CCustListDlg::IDC_SEARCH);
        edit->SetWindowText(text);
        // Setting the text does not search by itself; the Enter key sent to the edit starts it.
        KeyPress(edit->GetSafeHwnd(), VK_RETURN);
        Pump();
    }
    // Clicks the check box of a row as a user does (the box is where painting put it).
    void Tick(CCustListDlg* list, int row)
    {
        // The check box rectangle is filled in by painting, so the row is scrolled into view and
        // painted before rcCheck is read.
        list->List().EnsureVisible(row, FALSE);
        list->List().UpdateWindow();
        Pump();
        CRect box(list->List().GetRecord(row)->rcCheck);
        // A fatal assertion leaves this helper and not the test, so the test goes on and its own
        // checks fail as well.
        ASSERT_FALSE(box.IsRectEmpty());
        list->List().GetScreenPos(row, box);
        // Moves the pointer off first, so that the move onto the box is a real change of position.
        MouseAway();
        Pump();
        MouseMove(list->List().GetSafeHwnd(), box.CenterPoint());
        Pump();
        Click(list->List().GetSafeHwnd(), box.CenterPoint());
        Pump();
    }
    // Clicks a row's card.
    void ClickRow(CCustListDlg* list, const wchar_t* name)
    {
        // -1 marks a name that was not found. If two rows shared a name the last would be taken;
        // the seeded names differ.
        int row = -1;
        for (int i = 0; i < list->List().GetRecordCount(); ++i)
            if (list->List().GetRecord(i)->strCustName == name) row = i;
        ASSERT_GE(row, 0) << CString(name).ToUtf8();
        list->List().EnsureVisible(row, FALSE);
        Pump();
        CRect card;
        list->List().GetItemRect(row, &card, LVIR_BOUNDS);
        // The click goes to a point 200 right and 12 below the card's corner, and the pointer is
        // moved there first as a hand would do.
        MouseMove(list->List().GetSafeHwnd(), CPoint(card.left + 200, card.top + 12));
        Pump();
        Click(list->List().GetSafeHwnd(), CPoint(card.left + 200, card.top + 12));
        Pump();
    }
    std::vector<CString> m_opened;
};

// Follows one window through text searches, picked categories and a reload asked for by the host.
// The steps build on each other: the picked category stays in force until another pick, so their
// order matters.
TEST_F(CustListTest, ListsSearchesAndFiltersQuoted)
{
    CCustListDlg* list = OpenList();
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(4, list->List().GetRecordCount());
    EXPECT_EQ(CString(L"客户总欠款：36.00元，预收客户定金：10.00元"), list->TotalsText());

    struct Case {
        const wchar_t* text;
        int rows;
    };
    // Name, initials, telephone, category; a quote is text, not SQL.
    for (const Case& c : {Case{L"张", 1}, Case{L"ls", 1}, Case{L"13800000004", 1}, Case{L"批发", 2}, Case{L"O'Brien", 1},
                          Case{L"x' OR '1'='1", 0}, Case{L"", 4}}) {
        // Adds the search text to a failure message, since the cases share one check.
        SCOPED_TRACE(CString(c.text).ToUtf8());
        Search(list, c.text);
        EXPECT_EQ(c.rows, list->List().GetRecordCount());
    }

    // Categories picked in the selector filter the next search...
    list->SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(L"1|批发|pf|1~3|会员 |hy|3"), CCustListDlg::IDC_CATEGORY);
    // A pick joins its rows with "~" and their fields with "|", the name being the second field.
    // The blank after 会员 must be gone from the text shown.
    CString picked;
    list->Category().GetWindowTextW(picked);
    EXPECT_EQ(CString(L"批发,会员"), picked);
    EXPECT_EQ(4, list->List().GetRecordCount()) << "a pick alone does not reload";
    // An empty text leaves the two categories as the filter: 张三, O'Brien and 王五, with debts of 15,
    // 0 and 1 and deposits of 3 and 7.
    Search(list, L"");
    EXPECT_EQ(3, list->List().GetRecordCount());
    EXPECT_EQ(CString(L"客户总欠款：16.00元，预收客户定金：10.00元"), list->TotalsText());
    // ...but a search text replaces them.
    Search(list, L"李");
    // 李四 belongs to 零售, which was not picked, so finding the row shows that the categories were
    // set aside.
    EXPECT_EQ(1, list->List().GetRecordCount());
    // A category name with a quote does not break the query.
    list->SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(L"1|a'b|ab|1"), CCustListDlg::IDC_CATEGORY);
    Search(list, L"");
    // No customer has this category yet, so an empty list is right here; the update below gives it
    // one.
    EXPECT_EQ(0, list->List().GetRecordCount());
    EXPECT_EQ(CString(L"客户总欠款：0.00元，预收客户定金：0.00元"), list->TotalsText());
    // The partner list changed: 105 reloads without the search text.
    Exec(L"UPDATE T_Customer SET VipTypeName='a''b' WHERE CustCode='C2'");
    EXPECT_EQ(0, list->OnHostCommand(105, 0, 0, 0, 0));
    // The category a'b is still picked and now matches 李四 alone.
    EXPECT_EQ(1, list->List().GetRecordCount());
    EXPECT_EQ(0, list->OnHostCommand(118, 0, 0, 0, 0));
}

// Shown again by its tab, the list and its totals read the debts that a sale
// and a receipt changed meanwhile, keeping the search typed.
TEST_F(CustListTest, ShownAgainTheListAndTotalsShowDebtsChangedMeanwhile)
{
    CCustListDlg* list = OpenList();
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(CString(L"客户总欠款：36.00元，预收客户定金：10.00元"), list->TotalsText());
    Search(list, L"李四");
    ASSERT_EQ((std::vector<CString>{L"李四"}), Names(list));
    // Looks the record up anew at each call, because a reload may replace it.
    auto debtOf = [&] { return list->List().GetRecord(0)->strDebt; };
    // The lambda returns a copy, so the old text survives the reload for the comparison.
    const CString before = debtOf();

    list->ShowWindow(SW_HIDE);
    // Hiding the window is not enough: the page is also sent the hidden message, and the shown
    // message further down.
    list->SendMessage(WM_PLUGINPAGE_HIDDEN, 0, 0);
    // A sale leaving 15 owing, then 5 of it paid back, as their saves book them.
    Exec(L"UPDATE T_Customer SET CurAmount=CurAmount+15 WHERE CustCode='C2'");
    // 20 plus 15 less 5 leaves 30.
    Exec(L"UPDATE T_Customer SET CurAmount=CurAmount-5 WHERE CustCode='C2'");
    list->ShowWindow(SW_SHOW);
    list->SendMessage(WM_PLUGINPAGE_SHOWN, 0, 0);
    Pump();

    ASSERT_EQ((std::vector<CString>{L"李四"}), Names(list));
    EXPECT_NE(before, debtOf());
    EXPECT_NE(-1, debtOf().Find(L"30.00")) << debtOf().ToUtf8();
    // The totals follow the search. Over all four customers they would read 15 + 30 + 1 = 46.00
    // instead.
    EXPECT_NE(-1, list->TotalsText().Find(L"30.00")) << list->TotalsText().ToUtf8();
}

TEST_F(CustListTest, ARowClickFillsTheDetailPanel)
{
    // Five records have status 0 and one has status 1, which must stay out of the panel. The sale
    // rows count once per copy: 2×1 + 1×2 = 4 pieces and 50×1 + 25.5×2 = 101. The points are 12.4
    // + 30 = 42.4, shown as 42.
    Seed({L"INSERT INTO T_Communicate(CompanyName,ContactID,ContactName,ContactTel,ComDate,ComContent,Status) VALUES "
          L"('张三',0,'','','2024-05-01','回访1',0),('张三',0,'','','2024-05-02','回访2',0),"
          L"('张三',0,'','','2024-05-03','回访3',0),('张三',0,'','','2024-05-04','回访4',0),"
          L"('张三',0,'','','2024-05-05','回访5',0),('张三',0,'','','2024-04-01','已办',1)",
          L"UPDATE T_Customer SET InitScore=12.4,CurScore=30 WHERE CustCode='C1'",
          L"INSERT INTO T_SaleList(SaleID,CompanyCode,CompanyName,SaleCode,SaleShowCount,SaleAmount,Copies,IsSystem) VALUES "
          L"(1,'C1','张三','P1',2,50,1,0),(2,'C1','张三','P1',1,25.5,2,0)"});
    CCustListDlg* list = OpenList();
    ASSERT_NE(nullptr, list);
    // Checked before a row is clicked, so the visibility tested later is known to come from the
    // click.
    EXPECT_FALSE(list->GetDlgItem(CCustListDlg::IDC_LINK_SALE)->IsWindowVisible());
    ClickRow(list, L"张三");
    ASSERT_NE(nullptr, list->Detail());
    EXPECT_EQ(CString(L"张三"), list->Detail()->strCustName);
    // Pending records only, newest first, date and text run together.
    ASSERT_EQ(5u, list->PendingComms().size());
    EXPECT_EQ(CString(L"2024-05-05回访5"), list->PendingComms()[0]);
    EXPECT_EQ(CString(L"销售总数量：4.00"), list->SaleCountText());
    EXPECT_EQ(CString(L"销售总金额：101.00"), list->SaleAmountText());
    EXPECT_EQ(CString(L"总欠款：15.00"), list->OweText());
    EXPECT_EQ(CString(L"42"), list->PointsText());
    for (int id : {CCustListDlg::IDC_LINK_COMM, CCustListDlg::IDC_LINK_SCORE, CCustListDlg::IDC_LINK_SALE,
                   CCustListDlg::IDC_LINK_SALES, CCustListDlg::IDC_LINK_DEBT})
        EXPECT_TRUE(list->GetDlgItem(id)->IsWindowVisible()) << id;
    Picture(list->GetSafeHwnd(), "customer_list_detail.png");

    // The panel's links open the customer's functions through the host.
    m_host.commands.clear();
    // The links are sent as WM_COMMAND with their control id. The host records in order, so the
    // index below matches the order of sending.
    list->SendMessage(WM_COMMAND, CCustListDlg::IDC_LINK_COMM, 0);
    list->SendMessage(WM_COMMAND, CCustListDlg::IDC_LINK_SCORE, 0);
    list->SendMessage(WM_COMMAND, CCustListDlg::IDC_LINK_SALE, 0);
    list->SendMessage(WM_COMMAND, CCustListDlg::IDC_LINK_SALES, 0);
    // Four links are followed; the debt link is checked for being visible but is not opened.
    ASSERT_EQ(4u, m_host.commands.size());
    EXPECT_EQ((std::vector<std::wstring>{L"FKHGLXZ01", L"SetSSTab", L"张三", L"记沟通"}), m_host.commands[0].texts);
    EXPECT_EQ((std::vector<std::wstring>{L"FKHGLXZ01", L"SetSSTab", L"张三", L"会员积分"}), m_host.commands[1].texts);
    EXPECT_EQ(101, m_host.commands[2].cmd);
    EXPECT_EQ(L"FKHXSD02", m_host.commands[2].texts[0]);
    EXPECT_EQ(L"张三", m_host.commands[2].texts[2]);
    EXPECT_EQ(100, m_host.commands[3].cmd);
    EXPECT_EQ(L"FKHXSL01", m_host.commands[3].texts[0]);

    // A customer without points hides the points link.
    ClickRow(list, L"李四");
    // A second row in the same window: what the panel showed for 张三 must not linger for a customer
    // without records or points.
    EXPECT_EQ(CString(L"李四"), list->Detail()->strCustName);
    EXPECT_TRUE(list->PendingComms().empty());
    EXPECT_FALSE(list->GetDlgItem(CCustListDlg::IDC_LINK_SCORE)->IsWindowVisible());
    EXPECT_FALSE(list->GetDlgItem(CCustListDlg::IDC_LINK_COMM)->IsWindowVisible());
}

TEST_F(CustListTest, TickingRowsAndTheToolbarBoxFollowEachOther)
{
    CCustListDlg* list = OpenList();
    ASSERT_NE(nullptr, list);
    const int n = list->List().GetRecordCount();
    for (int i = 0; i < n; ++i) {
        // Runs before each tick, so it also covers three ticked rows out of four: the tool bar box
        // stays clear until the last one.
        EXPECT_EQ(0, list->ToolBar().GetCheckBox());
        Tick(list, i);
        EXPECT_EQ(1, list->List().GetCheckbox(i)) << i;
    }
    EXPECT_EQ(n, list->List().CountCheckedItems());
    EXPECT_EQ(1, list->ToolBar().GetCheckBox());
    // Ticking a row that is already ticked clears it, and one clear row is enough to clear the
    // tool bar box.
    Tick(list, 1);
    EXPECT_EQ(0, list->ToolBar().GetCheckBox());
    // The toolbar box sets every row.
    list->SendMessage(CVelToolBar::MSG_CHECK, 1, 0);
    EXPECT_EQ(n, list->List().CountCheckedItems());
    list->SendMessage(CVelToolBar::MSG_CHECK, 0, 0);
    EXPECT_EQ(0, list->List().CountCheckedItems());
}

// Two customers can go and two cannot, for different reasons, so the test shows that a refusal in
// the middle does not undo or stop the other deletions.
TEST_F(CustListTest, DeletesTickedCustomersEachOnItsOwn)
{
    // The bill names C2, and a customer with a sale must be kept.
    Exec(L"INSERT INTO T_Sale(BillCode,CompanyCode,CompanyName,IsSystem,OweAmount) VALUES ('XS1','C2','李四',0,20)");
    // The database refuses to delete 王五.
    Exec(L"CREATE TRIGGER keep_c4 BEFORE DELETE ON T_Customer WHEN old.CustCode='C4' BEGIN SELECT RAISE(ABORT,'kept'); END");
    CCustListDlg* list = OpenList();
    ASSERT_NE(nullptr, list);
    // wParam is the new state of the tool bar box, so this ticks all rows.
    list->SendMessage(CVelToolBar::MSG_CHECK, 1, 0);
    // 1 confirms the deletion. It is queued ahead, because the command below waits inside the
    // message box.
    m_answers->ShowMessageBox(1);
    list->SendMessage(CVelToolBar::MSG_COMMAND, 106, 0);
    ASSERT_EQ(1u, m_answers->MessageTexts().size());
    EXPECT_EQ(CString(L"确认要删除选中的客户吗？"), m_answers->MessageTexts()[0]);
    // 张三 and O'Brien are gone; 李四 has a sale bill; 王五's deletion failed.
    EXPECT_EQ((std::vector<CString>{L"李四", L"王五"}), Names(list));
    EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_Customer WHERE CustCode IN ('C1','C3')"));
    EXPECT_EQ(2, Count(L"SELECT COUNT(1) FROM T_Customer WHERE CustCode IN ('C2','C4')"));
    // Two log rows for four ticked customers: the refused deletions leave no entry.
    EXPECT_EQ(2, Count(L"SELECT COUNT(1) FROM T_Log WHERE OperateType='删除' AND FuncName='客户列表'"));
    // The doubled quote is SQL writing for one quote, so the log must hold the name as O'Brien.
    EXPECT_EQ(1, Count(L"SELECT COUNT(1) FROM T_Log WHERE OperateRemark='删除客户[O''Brien]！'"));
    // Packets only for what was deleted.
    int c1 = 0, c4 = 0;
    for (const std::string& f : Files()) {
        const std::string text = ReadFileBytes(Path("CSDataUp/" + f));
        // The quotes are part of the search, so a longer code such as C10 would not count as C1.
        c1 += text.find("\"C1\"") != std::string::npos;
        c4 += text.find("\"C4\"") != std::string::npos;
    }
    EXPECT_GE(c1, 1);
    EXPECT_EQ(0, c4);
    // The popup may show up after the command has returned, so messages are pumped until it has
    // text.
    EXPECT_TRUE(PumpUntil([&] { return !PopupText().IsEmpty(); }));
    // The second number covers both customers that were kept, 李四 and 王五.
    EXPECT_EQ(CString(L"共删除了2个客户。2个客户已发生销售业务，请先删除该客户销售单。"), PopupText());

    // Saying no deletes nothing.
    list->SendMessage(CVelToolBar::MSG_CHECK, 1, 0);
    // 2 is the refusing answer, and the rows left from the first round must still be there.
    m_answers->ShowMessageBox(2);
    list->SendMessage(CVelToolBar::MSG_COMMAND, 106, 0);
    EXPECT_EQ(2, list->List().GetRecordCount());
}

TEST_F(CustListTest, ExportsTheNamedCustomerOrAll)
{
    CCustListDlg* list = OpenList();
    ASSERT_NE(nullptr, list);
    // Reads the first sheet of an exported file. The checks inside are EXPECT, as Google Test's
    // fatal assertions cannot be used in a function that returns a value.
    auto rows = [&](const CString& path) {
        vel::office::Book book;
        std::string error;
        EXPECT_TRUE(vel::office::ReadBook(vel::NativePath(path), book, &error)) << error;
        return book.sheets.empty() ? vel::office::Sheet() : book.sheets[0];
    };
    // No Enter is sent, so the list still shows all four rows while the export goes by the text in
    // the box.
    list->GetDlgItem(CCustListDlg::IDC_SEARCH)->SetWindowText(L"张");
    list->SendMessage(CVelToolBar::MSG_COMMAND, 103, 0);
    ASSERT_EQ(1u, m_opened.size());
    // A partial name is no exact name: the header only.
    const vel::office::Sheet partial = rows(m_opened[0]);
    // Cells count from 1 and row 1 holds the captions. The message after << is evaluated on
    // failure alone, when the cell is known to exist.
    EXPECT_TRUE(!partial.At(2, 1) || std::wstring(partial.At(2, 1)->text).empty())
        << CString(partial.At(2, 1)->text.c_str()).ToUtf8();
    list->GetDlgItem(CCustListDlg::IDC_SEARCH)->SetWindowText(L"张三");
    list->SendMessage(CVelToolBar::MSG_COMMAND, 103, 0);
    ASSERT_EQ(2u, m_opened.size());
    const vel::office::Sheet exact = rows(m_opened[1]);
    ASSERT_NE(nullptr, exact.At(1, 13));
    EXPECT_EQ(L"当前欠款", std::wstring(exact.At(1, 13)->text));
    ASSERT_NE(nullptr, exact.At(2, 1));
    EXPECT_EQ(L"张三", std::wstring(exact.At(2, 1)->text));
    // 10 + 5, stored as a number and not as text.
    EXPECT_EQ(15.0, exact.At(2, 13)->number);
    // An empty third row shows that nobody but 张三 was exported.
    EXPECT_EQ(nullptr, exact.At(3, 1));
}

TEST_F(CustListTest, TextMessageGoesToTheTickedTelephones)
{
    CCustListDlg* list = OpenList();
    ASSERT_NE(nullptr, list);
    for (int i = 0; i < list->List().GetRecordCount(); ++i) {
        const CString name = list->List().GetRecord(i)->strCustName;
        // O'Brien is ticked on purpose: without a telephone he must add neither a number nor a
        // stray comma.
        if (name == L"张三" || name == L"O'Brien" || name == L"王五") list->List().SetCheckbox(i, 1);
    }
    list->SendMessage(CVelToolBar::MSG_COMMAND, 104, 0);
    ASSERT_EQ(1u, m_host.commands.size());
    EXPECT_EQ(101, m_host.commands[0].cmd);
    EXPECT_EQ(L"FKFFDX01", m_host.commands[0].texts[0]);
    const std::wstring phones = m_host.commands[0].texts[1];
    // The order follows the list, so both orders pass. Each number ends with a comma, the last one
    // included.
    EXPECT_TRUE(phones == L"13800000001,13800000004," || phones == L"13800000004,13800000001,") << CString(phones.c_str()).ToUtf8();
    // Nobody ticked: the centre opens all the same, with no numbers.
    list->SendMessage(CVelToolBar::MSG_CHECK, 0, 0);
    list->SendMessage(CVelToolBar::MSG_COMMAND, 104, 0);
    ASSERT_EQ(2u, m_host.commands.size());
    EXPECT_EQ(L"", m_host.commands[1].texts[1]);
}

TEST_F(CustListTest, WaybillsNeedTwoTemplatesAndATickedCustomer)
{
    // Looks for tool 200 among the tool bar's items, which is how the test knows whether waybills
    // are offered.
    auto hasWaybill = [](CCustListDlg* l) {
        for (int i = 0; i < l->ToolBar().GetItemCount(); ++i)
            if (l->ToolBar().GetItem(i).nID == 200) return true;
        return false;
    };
    // Leaves EMS as the single template, which is too few for the tool to appear.
    Exec(L"DELETE FROM T_RptList WHERE FuncName='FKDDMB' AND RptName<>'EMS'");
    CCustListDlg* one = OpenList();
    ASSERT_NE(nullptr, one);
    EXPECT_FALSE(hasWaybill(one));
    // The second list is opened as a new window, so that its tool bar is built with the added
    // template in place.
    one->DestroyWindow();

    Exec(L"INSERT INTO T_RptList(FuncName,RptName,RptTName,RptSetVal) VALUES ('FKDDMB','顺丰快递','R_EXPRESSBILL','')");
    CCustListDlg* list = OpenList();
    ASSERT_NE(nullptr, list);
    EXPECT_TRUE(hasWaybill(list));
    ASSERT_NE(nullptr, list->ToolBar().GetDropDown(1501));
    EXPECT_EQ(CString(L"顺丰快递"), list->ToolBar().GetDropDown(1501)->strText);
    // No template chosen yet.
    list->SendMessage(CVelToolBar::MSG_COMMAND, 200, 0);
    EXPECT_EQ(CString(L"请选择快递单模板！"), ToolTipText());
    // Picking a template whose file is missing.
    list->SendMessage(CVelToolBar::MSG_COMMAND, 0, reinterpret_cast<LPARAM>(list->ToolBar().GetDropDown(1501)));
    EXPECT_TRUE(PumpUntil([&] { return PopupText() == L"请先到应用超市中下载[顺丰快递]快递单打印模板！"; }));
    // A refused choice must not stick, or a later print would use a template without a file.
    EXPECT_TRUE(list->CurrentTemplate().IsEmpty());
    // With the file, the choice is kept; without a ticked customer nothing prints.
    WriteFileBytes(Path("Report/顺丰快递.grf"), "{}");
    list->SendMessage(CVelToolBar::MSG_COMMAND, 0, reinterpret_cast<LPARAM>(list->ToolBar().GetDropDown(1501)));
    EXPECT_EQ(CString(L"顺丰快递"), list->CurrentTemplate());
    // The choice is also stored as the default report, not just held by the window.
    EXPECT_EQ(CString(L"顺丰快递"), CDBAdapter::GetInstance()->GetDefaultReport(L"FKDDMB"));
    // Picking goes straight on to printing, which is why the message about ticked customers
    // appears without a further command.
    EXPECT_TRUE(PumpUntil([&] { return PopupText() == L"请勾选需要打印快递单的客户！"; }));
    // A ticked customer opens the waybill for the first one only.
    list->List().SetCheckbox(0, 1);
    list->List().SetCheckbox(1, 1);
    CString title;
    // Queued before the command: it notes the title and ends the modal dialog, which lets
    // SendMessage return.
    m_answers->Dialog([&](CDialog* d) {
        d->GetWindowText(title);
        d->EndDialog(IDCANCEL);
    });
    list->SendMessage(CVelToolBar::MSG_COMMAND, 200, 0);
    EXPECT_EQ(CString(L"快递打印 顺丰快递"), title);
}

TEST_F(CustListTest, RowLinksAndRefusedRights)
{
    CCustListDlg* list = OpenList();
    ASSERT_NE(nullptr, list);
    // The message carries a pointer to a row record. Code and name are enough for the three links
    // tested here.
    tagCustListItemInfo row;
    row.strCustCode = L"C1";
    row.strCustName = L"张三";
    // "修改" opens the card on the customer.
    list->SendMessage(CCustListDlg::MSG_ROW_LINK, 1, reinterpret_cast<LPARAM>(&row));
    ASSERT_EQ(1u, m_host.commands.size());
    EXPECT_EQ((std::vector<std::wstring>{L"FKHGLXZ01", L"Modify", L"张三", L"C1"}), m_host.commands[0].texts);
    // "收欠款" and "收定金" run the money dialog in their kinds.
    std::vector<CString> titles;
    // One answer for each of the two money dialogs, which run one after the other.
    for (int i = 0; i < 2; ++i)
        m_answers->Dialog([&](CDialog* d) {
            CString t;
            d->GetWindowText(t);
            titles.push_back(t);
            d->EndDialog(IDCANCEL);
        });
    list->SendMessage(CCustListDlg::MSG_ROW_LINK, 0, reinterpret_cast<LPARAM>(&row));
    list->SendMessage(CCustListDlg::MSG_ROW_LINK, 2, reinterpret_cast<LPARAM>(&row));
    // The title shows which kind was opened and for whom, and the order shows that the links were
    // not mixed up.
    EXPECT_EQ((std::vector<CString>{L"客户还款-张三", L"收定金-张三"}), titles);

    // Without rights: tips, no dialog, no deletion, no reload.
    SetValue(L"_ISADMIN", L"0");
    list->SendMessage(CCustListDlg::MSG_ROW_LINK, 0, reinterpret_cast<LPARAM>(&row));
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
    list->SendMessage(CVelToolBar::MSG_CHECK, 1, 0);
    list->SendMessage(CVelToolBar::MSG_COMMAND, 106, 0);
    // All rows are ticked and no message box answer is queued: the refusal has to come before the
    // question.
    EXPECT_EQ(4, Count(L"SELECT COUNT(1) FROM T_Customer WHERE CustCode IN ('C1','C2','C3','C4')"));
    Search(list, L"张");
    // 张 matches one customer, so four rows show that the search did not run.
    EXPECT_EQ(4, list->List().GetRecordCount());
    EXPECT_TRUE(PumpUntil([&] { return PopupText() == L"您没有权限，请联系管理员！"; }));
    // Import needs its right too; with it, the host's import is asked for.
    SetValue(L"_ISADMIN", L"1");
    list->SendMessage(CVelToolBar::MSG_COMMAND, 102, 0);
    // The import is a message to the main window and not a host command, so it is found in the
    // other recorder.
    ASSERT_EQ(1u, m_mainRec.messages.size());
    EXPECT_EQ(5030u, m_mainRec.messages[0].message);
    EXPECT_EQ(101u, m_mainRec.messages[0].wParam);
    // The statement report and the communication log.
    m_host.commands.clear();
    list->SendMessage(CVelToolBar::MSG_COMMAND, 105, 0);
    list->SendMessage(CVelToolBar::MSG_COMMAND, 108, 0);
    ASSERT_EQ(2u, m_host.commands.size());
    EXPECT_EQ(112, m_host.commands[0].cmd);
    EXPECT_EQ(L"FHKDZD01", m_host.commands[0].texts[0]);
    EXPECT_EQ(L"FKHGTGL", m_host.commands[1].texts[0]);
}

// Tries the tool twice, with a login that brings no account and with one that does, and so covers
// both outcomes of the same command.
TEST_F(CustListTest, TheDebtToolAsksForACloudAccountFirst)
{
    CCustListDlg* list = OpenList();
    ASSERT_NE(nullptr, list);
    SetValue(L"APPACCOUNT", L"");
    // The login does not give an account: no tool.
    list->SendMessage(CVelToolBar::MSG_COMMAND, 107, 0);
    EXPECT_EQ(CString(L"请先免费注册或登录Brenmora云帐号！"), ToolTipText());
    // The login was asked for once, and as the account stayed empty the command ended with the
    // tip.
    ASSERT_EQ(1u, m_mainRec.messages.size());
    EXPECT_EQ(102u, m_mainRec.messages[0].wParam);
    // The login gives one: the tool opens.
    m_mainRec.onMessage = [this](UINT, WPARAM w) {
        if (w == 102) SetValue(L"APPACCOUNT", L"shop1");
    };
    // Set inside the queued answer, so it turns true only if a dialog really ran.
    bool opened = false;
    m_answers->Dialog([&](CDialog* d) {
        opened = true;
        d->EndDialog(IDCANCEL);
    });
    list->SendMessage(CVelToolBar::MSG_COMMAND, 107, 0);
    EXPECT_TRUE(opened);
}

} // namespace
} // namespace vel::testing
