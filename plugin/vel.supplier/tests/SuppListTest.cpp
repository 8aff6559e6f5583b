// The supplier list driven as a user: categories, search, a card's summary
// panel with its links, ticking, deleting, exporting and the privileges of
// its actions.
#include "SuppTestFixture.h"

#include "ExportUi.h"
#include "FileSystem.h"
#include "SpreadsheetFile.h"
#include "SuppListDlg.h"

#include <algorithm>

namespace vel::testing {
namespace {

// Runs the supplier list against a small set of suppliers and reads the outcome from its cards,
// totals and summary panel, and from the database, exported files and host commands. SetUp seeds
// the suppliers before any list is opened and replaces the export's dialogs with recorders, and
// TearDown puts those back. The helpers act through the mouse and keyboard: a card is scrolled
// into view first, then clicked at a rectangle taken from its own record. The expected totals and
// orders follow from the seeded amounts and search codes, so changing a seed row affects many
// tests at once.
class SuppListTest : public SuppWindowTest {
protected:
    void SetUp() override
    {
        // The base comes first, because the statements below need the database it prepares.
        SuppWindowTest::SetUp();
        Exec(L"DELETE FROM T_Customer WHERE CustType=2");
        // The amounts are current debt, opening debt, current prepaid and opening prepaid. Over
        // the four suppliers 15 + 20 + 0 + 1 = 36 is owed and 4 + 0 + 7 + 0 = 11 is prepaid, which
        // are the totals the tests expect.
        AddSupplier(L"S1", L"甲供应商", L"jgys", 10, 5, 3, 1, L"原料", L"13800000001");
        AddSupplier(L"S2", L"乙供应商", L"ygys", 20, 0, 0, 0, L"包装", L"13800000002");
        // The quote in the name tests every statement and packet that is built from it. This
        // supplier also has no telephone and owes nothing.
        AddSupplier(L"S3", L"O'Brien", L"ob", 0, 0, 7, 0, L"原料");
        AddSupplier(L"S4", L"丙供应商", L"bgys", 1, 0, 0, 0, L"设备", L"13800000004");
        Exec(L"UPDATE T_Customer SET ContactList='王经理',QQ='55667788',Remark='月结',Email='13900000001',Fax='020-1' "
             L"WHERE CustCode='S1'");
        // Neither a customer, nor a deleted or disabled supplier is listed.
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurAmount) VALUES (1,'C1','甲客户','jkh',50)");
        // The debts of 99 here and 50 above would show in the total of 36.00 if one of these rows
        // slipped through.
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,IsDelete,CurAmount) VALUES (2,'S8','旧供应商','jgys8',1,99)");
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,IsDisable,CurAmount) VALUES (2,'S9','停供应商','tgys',1,99)");
        Exec(L"DELETE FROM T_VipLevelSet WHERE LevelType IN (1,2)");
        // Four supplier categories, one of them with a quote in its name, and one customer
        // category.
        Exec(L"INSERT INTO T_VipLevelSet(LevelName,LevelType,SearchCode) VALUES ('原料',2,'yl'),('包装',2,'bz'),"
             L"('设备',2,'sb'),('a''b',2,'ab'),('批发',1,'pf')");
        // Accepts the suggested file name inside the test's folder, and the 1 reports that the
        // user confirmed.
        CExportUi::saveDialog = [this](const CString& def, const CString&, const CString&, CString& path) {
            path = Folder() + L"/" + def;
            return 1;
        };
        // Notes the file instead of opening it. As with ShellExecute, a result above 32 means
        // success.
        CExportUi::shellOpen = [this](const CString& path) -> INT_PTR {
            m_opened.push_back(path);
            return 42;
        };
    }
    void TearDown() override
    {
        // The replaced functions hold this fixture's pointer, so they are taken out before the
        // fixture goes away.
        CExportUi::Reset();
        SuppWindowTest::TearDown();
    }
    CSuppListDlg* OpenList() { return Open<CSuppListDlg>(L"FGYSLB01"); }
    // The names in the order of the cards, so comparing the result checks the sorting too.
    std::vector<CString> Names(CSuppListDlg* list)
    {
        std::vector<CString> names;
        for (int i = 0; i < list->List().GetRecordCount(); ++i) names.push_back(list->List().GetRecord(i)->strCustName);
        return names;
    }
    // Finds a card by its name, because row numbers change with each search and deletion. An
    // unknown name fails the test and gives -1, which callers must not use as a row.
    int Row(CSuppListDlg* list, const wchar_t* name)
    {
        for (int i = 0; i < list->List().GetRecordCount(); ++i)
            if (list->List().GetRecord(i)->strCustName == name) return i;
        ADD_FAILURE() << "no card " << CString(name).ToUtf8();
        return -1;
    }
    // Types the text into the search box and presses Enter, as a user does.
    void Search(CSuppListDlg* list, const wchar_t* text)
    {
        CWnd* edit = list->GetDlgItem(CSuppListDlg::IDC_SEARCH);
        edit->SetWindowText(L"");
        edit->SetFocus();
        // An empty text sends no keys at all; the Enter below then searches with the box left
        // blank.
        if (*text) TypeText(edit->GetSafeHwnd(), text);
        KeyPress(edit->GetSafeHwnd(), VK_RETURN);
        Pump();
    }
    // Opens the category list, ticks the named rows (none: "全选") and confirms.
    void PickCategories(CSuppListDlg* list, std::initializer_list<const wchar_t*> names)
    {
        CVelSelectWndEx& drop = list->Category().GetDropWnd();
        // Takes away any filter left in the drop-down, so that every category has a line to be
        // found.
        drop.Filter(L"");
        list->Category().ShowListCtrl(CVelSelectWnd::SHOW_LIST);
        Pump();
        ASSERT_TRUE(drop.IsWindowVisible());
        if (names.size() == 0) {
            Click(drop.SelectAllBox().GetSafeHwnd());
        } else {
            for (const wchar_t* name : names) {
                int line = -1;
                // The name may stand in either of two columns. If several lines match, the last
                // one wins.
                for (int i = 0; i < drop.Grid().GetItemCount(); ++i)
                    if (drop.Grid().GetItemText(i, 1) == name || drop.Grid().GetItemText(i, 2) == name) line = i;
                ASSERT_GE(line, 0) << CString(name).ToUtf8();
                // Only sets ticks and never removes one, so a choice made earlier has to be gone
                // when the list opens again.
                drop.Grid().SetCheckbox(line, 0, 1);
            }
        }
        // The ticks become the selector's choice only when they are confirmed.
        Click(drop.OkButton().GetSafeHwnd());
        Pump();
    }
    // Clicks a point of a card given in the card's own co-ordinates.
    void ClickInCard(CSuppListDlg* list, int row, CRect local)
    {
        // An empty rectangle means that the card offers no such link, and its centre would be an
        // arbitrary point.
        ASSERT_FALSE(local.IsRectEmpty());
        list->List().GetScreenPos(row, local);
        MouseAway();
        Pump();
        // A hovered link holds the pointer until it sees it move off, as
        // the first of a user's moves does.
        for (int dx : {-3, 0}) {
            MouseMove(list->List().GetSafeHwnd(), local.CenterPoint() + CPoint(dx, 0));
            Pump();
        }
        Click(list->List().GetSafeHwnd(), local.CenterPoint());
        Pump();
    }
    void ShowCard(CSuppListDlg* list, int row)
    {
        // The card has to be in view and painted before the mouse can hit anything on it.
        list->List().EnsureVisible(row, FALSE);
        list->List().UpdateWindow();
        Pump();
    }
    // Presses the box as a user does, so it toggles: a second call on the same card removes the
    // tick.
    void Tick(CSuppListDlg* list, int row)
    {
        ShowCard(list, row);
        ClickInCard(list, row, list->List().GetRecord(row)->rcCheck);
    }
    // Presses a card on its text, away from its box and links.
    void PressCard(CSuppListDlg* list, const wchar_t* name)
    {
        const int row = Row(list, name);
        ASSERT_GE(row, 0);
        ShowCard(list, row);
        // A spot of 4 by 4 pixels whose centre, the point really pressed, is (202, 12) within the
        // card.
        ClickInCard(list, row, CRect(200, 10, 204, 14));
    }
    // Looks the tool up by its command number, so tests do not depend on its position. The pointer
    // leaves the bar and comes back before the press, as it does for cards.
    void ClickTool(CSuppListDlg* list, int id)
    {
        for (int i = 0; i < list->ToolBar().GetItemCount(); ++i) {
            const tagToolBarItem& item = list->ToolBar().GetItem(i);
            if (item.nID != id) continue;
            ASSERT_FALSE(item.rcItem.IsRectEmpty()) << id;
            MouseAway();
            Pump();
            MouseMove(list->ToolBar().GetSafeHwnd(), item.rcItem.CenterPoint());
            Pump();
            Click(list->ToolBar().GetSafeHwnd(), item.rcItem.CenterPoint());
            Pump();
            return;
        }
        ADD_FAILURE() << "no tool " << id;
    }
    std::vector<CString> m_opened;
};

TEST_F(SuppListTest, SearchesAndCategoriesReachTheQueryAsValues)
{
    CSuppListDlg* list = OpenList();
    ASSERT_NE(nullptr, list);
    // The order follows the search codes: bgys, jgys, ob, ygys.
    EXPECT_EQ((std::vector<CString>{L"丙供应商", L"甲供应商", L"O'Brien", L"乙供应商"}), Names(list));
    EXPECT_EQ(CString(L"总共欠供应商：36.00元，预付供应商定金：11.00元"), list->TotalsText());
    // Owed and balance of a card: opening plus current.
    const tagCustListItemInfo* first = list->List().GetRecord(Row(list, L"甲供应商"));
    EXPECT_EQ(CString(L"15.00"), first->strDebt);
    EXPECT_EQ(CString(L"4.00"), first->strBalance);

    struct Case {
        const wchar_t* text;
        std::vector<CString> names;
    };
    // The six searched columns: name, search code, contacts, telephone, QQ,
    // remark; the category is not one of them. A quote is a character.
    const Case cases[] = {
        {L"乙", {L"乙供应商"}},        {L"bgys", {L"丙供应商"}},     {L"王经理", {L"甲供应商"}},
        {L"13800000002", {L"乙供应商"}}, {L"556677", {L"甲供应商"}}, {L"月结", {L"甲供应商"}},
        {L"原料", {}},                 {L"'", {L"O'Brien"}},         {L"x' OR '1'='1", {}},
        {L"", {L"丙供应商", L"甲供应商", L"O'Brien", L"乙供应商"}},
    };
    // The text with OR is meant to match nothing. If its quotes ended the literal in the query,
    // the condition would hold for every row and all four suppliers would appear.
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        Search(list, c.text);
        EXPECT_EQ(c.names, Names(list));
    }

    // Picked categories apply at the next search, not before.
    PickCategories(list, {L"原料", L"设备"});
    CString picked;
    list->Category().GetWindowTextW(picked);
    EXPECT_EQ(CString(L"原料,设备"), picked);
    // Still all four, because confirming the choice does not run a query.
    EXPECT_EQ(4, list->List().GetRecordCount());
    Search(list, L"");
    EXPECT_EQ((std::vector<CString>{L"丙供应商", L"甲供应商", L"O'Brien"}), Names(list));
    // Without 乙供应商 the sums are 15 + 0 + 1 = 16 owed and 4 + 7 = 11 prepaid. The totals follow the
    // chosen categories, not the whole table.
    EXPECT_EQ(CString(L"总共欠供应商：16.00元，预付供应商定金：11.00元"), list->TotalsText());
    // A search text looks through every category; cleared, the categories apply again.
    Search(list, L"乙");
    EXPECT_EQ(std::vector<CString>{L"乙供应商"}, Names(list));
    Search(list, L"");
    EXPECT_EQ(3, list->List().GetRecordCount());
    // A category name with a quote.
    Exec(L"UPDATE T_Customer SET VipTypeName='a''b' WHERE CustCode='S2'");
    PickCategories(list, {L"a'b"});
    Search(list, L"");
    // Only the supplier just moved to this category is left, so the earlier choice of 原料 and 设备 no
    // longer applies.
    EXPECT_EQ(std::vector<CString>{L"乙供应商"}, Names(list));
    EXPECT_EQ(CString(L"总共欠供应商：20.00元，预付供应商定金：0.00元"), list->TotalsText());
    // Every row chosen: no category condition at all.
    PickCategories(list, {});
    Search(list, L"");
    EXPECT_EQ(4, list->List().GetRecordCount());

    // The partner list changed: 105 reloads without the search text.
    AddSupplier(L"S5", L"丁供应商", L"dgys", 2);
    // Sets the text without pressing Enter. Applied as a search it would leave one card, so the
    // five cards below show that the reload ignores it.
    list->GetDlgItem(CSuppListDlg::IDC_SEARCH)->SetWindowText(L"甲");
    EXPECT_EQ(0, list->OnHostCommand(105, 0, 0, 0, 0));
    EXPECT_EQ(5, list->List().GetRecordCount());
    // The new supplier owes 2, which takes the total from 36 to 38.
    EXPECT_EQ(CString(L"总共欠供应商：38.00元，预付供应商定金：11.00元"), list->TotalsText());
    EXPECT_EQ(0, list->OnHostCommand(118, 0, 0, 0, 0));
}

TEST_F(SuppListTest, PressingACardShowsItsSummaryAndLinks)
{
    // Seven talks, six open with Status 0 and one done. Of the three purchase rows the one with
    // IsSystem 1 must not count, so the panel shows 2 + 1 = 3 pieces and 50 + 25.5 = 75.50.
    Seed({L"INSERT INTO T_Communicate(CompanyCode,CompanyName,ContactID,ContactName,ContactTel,ComDate,ComContent,Status) VALUES "
          L"('S1','甲供应商',0,'','','2024-05-01','催货1',0),('S1','甲供应商',0,'','','2024-05-02','催货2',0),"
          L"('S1','甲供应商',0,'','','2024-05-03','催货3',0),('S1','甲供应商',0,'','','2024-05-04','催货4',0),"
          L"('S1','甲供应商',0,'','','2024-05-05','催货5',0),('S1','甲供应商',0,'','','2024-05-06','催货6',0),"
          L"('S1','甲供应商',0,'','','2024-04-01','已办',1)",
          L"INSERT INTO T_PurchaseList(PurID,ProdCode,CompanyCode,CompanyName,ProdShowCount,ProdAmount,IsSystem) VALUES "
          L"(1,'P1','S1','甲供应商',2,50,0),(2,'P1','S1','甲供应商',1,25.5,0),(3,'P1','S1','甲供应商',9,900,1)"});
    CSuppListDlg* list = OpenList();
    ASSERT_NE(nullptr, list);
    // Before any click: the first supplier shown is told about, with its
    // purchases, not a panel that says there are none.
    ASSERT_GE(list->List().GetRecordCount(), 1);
    const CString first = list->List().GetRecord(0)->strCustName;
    ASSERT_NE(nullptr, list->Summary());
    EXPECT_EQ(first, list->Summary()->strCustName);
    // Forces a fresh painting of the panel before its texts are read.
    list->Invalidate(FALSE);
    list->UpdateWindow();
    Pump();
    const std::vector<CString> opened = list->PanelTexts();
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(first, opened.front());
    EXPECT_EQ(opened.end(), std::find(opened.begin(), opened.end(), CString(L"进货记录（无）")));
    // The seeded purchases belong to 甲供应商 alone, so the expected count depends on who comes first.
    // With search codes deciding the order that is 丙供应商, with 0.00.
    const CString count = first == L"甲供应商" ? L"进货总数量：3.00" : L"进货总数量：0.00";
    EXPECT_NE(opened.end(), std::find(opened.begin(), opened.end(), count));
    for (int id : {CSuppListDlg::IDC_LINK_PURS, CSuppListDlg::IDC_LINK_PUR})
        EXPECT_TRUE(list->GetDlgItem(id)->IsWindowVisible()) << id;

    PressCard(list, L"甲供应商");
    ASSERT_NE(nullptr, list->Summary());
    EXPECT_EQ(CString(L"S1"), list->Summary()->strCustCode);
    // Open records only, newest first, date and text run together; four
    // shown and "& & " in the fifth place.
    ASSERT_EQ(6u, list->PendingComms().size());
    EXPECT_EQ(CString(L"2024-05-06催货6"), list->PendingComms()[0]);
    EXPECT_EQ((std::vector<CString>{L"甲供应商", L"待处理的沟通记录6条", L"2024-05-06催货6", L"2024-05-05催货5",
                                    L"2024-05-04催货4", L"2024-05-03催货3", L"& & ", L"进货总数量：3.00",
                                    L"进货总金额：75.50"}),
              list->PanelTexts());
    for (int id : {CSuppListDlg::IDC_LINK_COMM, CSuppListDlg::IDC_LINK_PURS, CSuppListDlg::IDC_LINK_PUR})
        EXPECT_TRUE(list->GetDlgItem(id)->IsWindowVisible()) << id;
    // The links sit on the panel, below the records.
    CRect comm, pur;
    list->GetDlgItem(CSuppListDlg::IDC_LINK_COMM)->GetWindowRect(&comm);
    list->GetDlgItem(CSuppListDlg::IDC_LINK_PUR)->GetWindowRect(&pur);
    // GetWindowRect gives screen co-ordinates, so both rectangles are brought into the list's own
    // before they are compared with positions in it.
    list->ScreenToClient(&comm);
    list->ScreenToClient(&pur);
    EXPECT_EQ(1100 - 50, comm.left);
    EXPECT_EQ(1100 - 120, pur.left);
    EXPECT_GT(pur.top, comm.bottom);
    Picture(list->GetSafeHwnd(), "supplier_list_summary.png");

    // Each link counts its use, then opens its function through the host.
    m_host->m_commands.clear();
    for (int id : {CSuppListDlg::IDC_LINK_COMM, CSuppListDlg::IDC_LINK_PURS, CSuppListDlg::IDC_LINK_PUR})
        Click(list->GetDlgItem(id)->GetSafeHwnd());
    Pump();
    const auto& got = m_host->m_commands;
    // Two commands for each link: 106 with the code of the use, followed by the one that opens the
    // function.
    ASSERT_EQ(6u, got.size());
    struct Want {
        int cmd;
        const wchar_t *t1, *t2, *t3, *t4;
    };
    const Want want[] = {
        {106, L"020210", L"", L"", L""}, {101, L"FXJGYS01", L"SetSSTab", L"甲供应商", L"记沟通"},
        {106, L"020209", L"", L"", L""}, {100, L"FGYSJHL01", L"", L"", L""},
        {106, L"020207", L"", L"", L""}, {101, L"FGYSJHD01", L"", L"", L"甲供应商"},
    };
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(want[i].cmd, got[i].nCmd);
        EXPECT_EQ((std::vector<CString>{want[i].t1, want[i].t2, want[i].t3, want[i].t4}),
                  (std::vector<CString>{got[i].text1, got[i].text2, got[i].text3, got[i].text4}));
    }

    // A supplier without records or purchases: the records' link goes.
    PressCard(list, L"乙供应商");
    EXPECT_EQ(CString(L"乙供应商"), list->Summary()->strCustName);
    EXPECT_TRUE(list->PendingComms().empty());
    // With no open talks there is nothing to follow, so the link disappears while the panel still
    // states a count of 0.
    EXPECT_FALSE(list->GetDlgItem(CSuppListDlg::IDC_LINK_COMM)->IsWindowVisible());
    EXPECT_EQ((std::vector<CString>{L"乙供应商", L"待处理的沟通记录0条", L"进货总数量：0.00", L"进货总金额：0.00"}),
              list->PanelTexts());
}

TEST_F(SuppListTest, TickingCardsOneByOneSwitchesTheToolbarBox)
{
    CSuppListDlg* list = OpenList();
    ASSERT_NE(nullptr, list);
    const int n = list->List().GetRecordCount();
    ASSERT_EQ(4, n);
    // The toolbar's box must stay clear after one, two and three ticks and be set only by the
    // fourth.
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(0, list->ToolBar().GetCheckBox()) << i;
        Tick(list, i);
        EXPECT_EQ(1, list->List().GetCheckbox(i)) << i;
    }
    EXPECT_EQ(1, list->ToolBar().GetCheckBox());
    Tick(list, 2);
    // Removing a single tick is enough to clear the toolbar's box, since it stands for all cards.
    EXPECT_EQ(0, list->List().GetCheckbox(2));
    EXPECT_EQ(0, list->ToolBar().GetCheckBox());
    // The toolbar's box ticks and unticks every card.
    Click(list->ToolBar().GetSafeHwnd(), list->ToolBar().GetCheckRect().CenterPoint());
    Pump();
    EXPECT_EQ(n, list->List().CountCheckedItems());
    Click(list->ToolBar().GetSafeHwnd(), list->ToolBar().GetCheckRect().CenterPoint());
    Pump();
    EXPECT_EQ(0, list->List().CountCheckedItems());
}

TEST_F(SuppListTest, DeletesEachTickedSupplierInItsOwnTransaction)
{
    // Prepares one supplier for each outcome. S1 and S3 can go, S2 is held by a purchase and by
    // its debt of 20, and S4 passes the checks but its row is refused by the trigger.
    Seed({// Only a supplier that owes and is owed nothing may go.
          L"UPDATE T_Customer SET CurAmount=0,InitAmount=0,BalanceAmount=0,InitBalAmount=0 WHERE CustCode IN "
          L"('S1','S3','S4')",
          L"INSERT INTO T_Purchase(PurID,BillCode,CompanyCode,CompanyName,IsSystem) VALUES (1,'JH1','S2','乙供应商',0)",
          L"INSERT INTO T_Contact(ContactName,CompanyCode,CompanyName) VALUES ('甲联系人','S1','甲供应商'),"
          L"('欧联系人','S3','O''Brien'),('丙联系人','S4','丙供应商')",
          L"INSERT INTO T_Communicate(CompanyCode,CompanyName,ContactID,ContactName,ContactTel,ComContent) VALUES "
          L"('S1','甲供应商',0,'','','a'),('S3','O''Brien',0,'','','b'),('S4','丙供应商',0,'','','c')",
          L"INSERT INTO T_CustomerPriceSet(CompanyType,CompanyCode,CompanyName) VALUES (2,'S1','甲供应商'),"
          L"(2,'S3','O''Brien'),(2,'S4','丙供应商')",
          // The database refuses to remove 丙供应商's row, after its contacts went.
          L"CREATE TRIGGER keep_s4 BEFORE DELETE ON T_Customer WHEN old.CustCode='S4' BEGIN SELECT RAISE(ABORT,'kept'); END"});
    CSuppListDlg* list = OpenList();
    ASSERT_NE(nullptr, list);
    for (int i = 0; i < list->List().GetRecordCount(); ++i) Tick(list, i);
    // One answer is queued for four ticked suppliers, because the question is asked once for the
    // whole selection.
    m_answers->ShowMessageBox(1);
    ClickTool(list, 106);
    ASSERT_EQ(1u, m_answers->MessageTexts().size());
    EXPECT_EQ(CString(L"确认要删除选中的供应商吗？"), m_answers->MessageTexts()[0]);

    // 甲 and O'Brien are gone; 乙 has a purchase bill; 丙's deletion failed
    // and left everything of it, its card too.
    EXPECT_EQ((std::vector<CString>{L"丙供应商", L"乙供应商"}), Names(list));
    // The related tables expect only S4, as S2 was given no rows in them. That S4's rows are still
    // there shows that its failed deletion was rolled back as a whole.
    for (const wchar_t* table : {L"T_Customer", L"T_Contact", L"T_Communicate", L"T_CustomerPriceSet"}) {
        SCOPED_TRACE(CString(table).ToUtf8());
        CString sql;
        // The key column is CustCode in T_Customer and CompanyCode elsewhere. The inner query
        // sorts the codes, so the joined text has a fixed order.
        sql.Format(L"SELECT group_concat(%s,',') FROM (SELECT %s FROM %s WHERE %s IN ('S1','S2','S3','S4') ORDER BY 1)",
                   table == CString(L"T_Customer") ? L"CustCode" : L"CompanyCode",
                   table == CString(L"T_Customer") ? L"CustCode" : L"CompanyCode", table,
                   table == CString(L"T_Customer") ? L"CustCode" : L"CompanyCode");
        EXPECT_EQ(CString(table == CString(L"T_Customer") ? L"S2,S4" : L"S4"), Scalar(sql));
    }
    // One log row per deleted supplier, in list order.
    EXPECT_EQ(CString(L"删除供应商[甲供应商]！|删除供应商[O'Brien]！"),
              Scalar(L"SELECT group_concat(OperateRemark,'|') FROM (SELECT OperateRemark FROM T_Log WHERE "
                     L"ModelName='供应商' AND FuncName='供应商列表' AND OperateType='删除' ORDER BY ID)"));
    // Delete packets and mobile records only for what was deleted.
    std::map<std::string, int> packets;
    for (const std::string& f : Files()) {
        const std::string text = ReadFileBytes(Path("CSDataUp/" + f));
        // The code is searched with its quotes around it, so that only a complete value counts.
        // Each file adds at most one per code.
        for (const char* code : {"S1", "S2", "S3", "S4"})
            packets[code] += text.find(std::string("\"") + code + "\"") != std::string::npos;
    }
    EXPECT_EQ(1, packets["S1"]);
    EXPECT_EQ(1, packets["S3"]);
    EXPECT_EQ(0, packets["S2"]);
    EXPECT_EQ(0, packets["S4"]);
    EXPECT_EQ((std::vector<std::string>{"CUST_S1.json", "CUST_S3.json"}), Files("MobData"));
    const Json::Value mob = Parse(ReadFileBytes(Path("MobData/CUST_S3.json")));
    EXPECT_EQ("客户", mob["datatype"].asString());
    // The mobile record of a deletion is marked D; O'Brien's file is used so that the quoted name
    // passes through it as well.
    EXPECT_EQ("D", mob["contents"][0u]["OperateType"].asString()) << mob.toStyledString();
    // The second number takes in both suppliers that stayed: the one with a purchase bill and the
    // one whose deletion failed in the database.
    EXPECT_EQ(CString(L"共删除了2个供应商。2个供应商已发生进货业务，请选删除进货单！"), ToolTipText());
    // Nothing is reloaded: the totals stay.
    EXPECT_EQ(CString(L"总共欠供应商：20.00元，预付供应商定金：0.00元"), list->TotalsText());

    // Saying no deletes nothing; all ticked ones deleted say so.
    Exec(L"DROP TRIGGER keep_s4");
    // Both remaining cards are still ticked from before, so this press unticks 乙供应商 and leaves
    // only 丙供应商 selected.
    Tick(list, Row(list, L"乙供应商"));
    ASSERT_EQ(1, list->List().CountCheckedItems());
    // Answer 2 declines. The tick stays, so the same selection can be confirmed right afterwards.
    m_answers->ShowMessageBox(2);
    ClickTool(list, 106);
    EXPECT_EQ(2, list->List().GetRecordCount());
    m_answers->ShowMessageBox(1);
    ClickTool(list, 106);
    EXPECT_EQ(std::vector<CString>{L"乙供应商"}, Names(list));
    EXPECT_EQ(CString(L"共删除了1个供应商！"), ToolTipText());
    // With the trigger gone the contact that was restored earlier now goes together with its
    // supplier.
    EXPECT_EQ(0, Count(L"SELECT COUNT(1) FROM T_Contact WHERE CompanyCode='S4'"));
}

// A supplier with any money document, an order, or an amount owed or
// prepaid is kept, and so is one whose check cannot be made; only a
// supplier with none of these goes.
TEST_F(SuppListTest, ASupplierWithMoneyDocumentsOrAmountsIsKept)
{
    // The seed gives the supplier just one reason to be kept. The deposit has an amount of 0 and
    // the opening debt is negative, so the existence of a document and any amount other than zero
    // must count.
    const struct Case {
        const char* what;
        const wchar_t* seed;
        bool kept;
    } cases[] = {
        {"nothing", L"", false},
        {"a deposit", L"INSERT INTO T_ReceiptsMain(ID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,RecAmount,RecDate) "
                      L"VALUES (7,'FKDJ7',0,'',20,'S2','乙供应商',0,'2024-02-01');"
                      L"INSERT INTO T_Receipts(ID,MainBillID,RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,"
                      L"AmountType,AccountID,AccountName,RecAmount,BalanceAmount,RecDate) VALUES "
                      L"(71,7,'FKDJ7',0,'',20,'S2','乙供应商',2,1,'现金',0,0,'2024-02-01')",
         true},
        {"an opening bill", L"INSERT INTO T_Purchase(PurID,BillCode,CompanyCode,CompanyName,IsSystem) VALUES "
                            L"(9,'QC9','S2','乙供应商',1)",
         true},
        {"an open order", L"INSERT INTO T_PurOrderMain(PurID,FileKey,BillCode,CompanyCode,CompanyName,OrderStatus) VALUES "
                          L"(3,'K3','CGD3','S2','乙供应商',0)",
         true},
        {"an amount owed", L"UPDATE T_Customer SET CurAmount=0.5 WHERE CustCode='S2'", true},
        {"an opening debt", L"UPDATE T_Customer SET InitAmount=-8 WHERE CustCode='S2'", true},
        {"a prepaid amount", L"UPDATE T_Customer SET BalanceAmount=4 WHERE CustCode='S2'", true},
        {"a check that fails", L"DROP TABLE T_PurOrderMain", true},
    };
    // The case that drops T_PurOrderMain has to stay last, because the clean-up at the start of
    // each round deletes from that table.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Exec(L"DELETE FROM T_ReceiptsMain; DELETE FROM T_Receipts; DELETE FROM T_Purchase; DELETE FROM T_PurOrderMain");
        Exec(L"DELETE FROM T_Customer WHERE CustCode='S2'");
        // Put back without amounts, so that the seed of the round is the only thing that can hold
        // the supplier.
        AddSupplier(L"S2", L"乙供应商", L"ygys");
        if (*c.seed) Exec(c.seed);
        CSuppListDlg* list = OpenList();
        ASSERT_NE(nullptr, list);
        Tick(list, Row(list, L"乙供应商"));
        m_answers->ShowMessageBox(1);
        ClickTool(list, 106);
        EXPECT_EQ(c.kept ? 1 : 0, Count(L"SELECT COUNT(1) FROM T_Customer WHERE CustCode='S2'"));
        // A check that fails is reported like business already done: the supplier is kept and
        // counted in the second number.
        EXPECT_EQ(CString(c.kept ? L"共删除了0个供应商。1个供应商已发生进货业务，请选删除进货单！" : L"共删除了1个供应商！"),
                  ToolTipText());
        list->DestroyWindow();
        Pump();
    }
}

TEST_F(SuppListTest, ExportsTheExactlyNamedSupplierOrAll)
{
    CSuppListDlg* list = OpenList();
    ASSERT_NE(nullptr, list);
    // Reads the book of the i-th export. It yields an empty sheet when that file was not opened,
    // and uses EXPECT because ASSERT cannot be used in a function that returns a value.
    auto sheet = [&](size_t i) {
        vel::office::Book book;
        std::string error;
        EXPECT_LT(i, m_opened.size());
        if (i >= m_opened.size()) return vel::office::Sheet();
        EXPECT_TRUE(vel::office::ReadBook(vel::NativePath(m_opened[i]), book, &error)) << error;
        return book.sheets.empty() ? vel::office::Sheet() : book.sheets[0];
    };
    auto text = [](const vel::office::Sheet& s, long row, long col) {
        const vel::office::Cell* c = s.At(row, col);
        return c ? CString(c->text.c_str()) : CString();
    };
    // Row 1 holds the captions, so names start in row 2 and end at the first empty cell.
    auto rows = [&](const vel::office::Sheet& s) {
        std::vector<CString> names;
        for (long r = 2; !text(s, r, 1).IsEmpty(); ++r) names.push_back(text(s, r, 1));
        return names;
    };
    // Categories chosen do not narrow the export.
    PickCategories(list, {L"设备"});
    struct Case {
        const wchar_t* typed;
        std::vector<CString> names;
    };
    // The export compares the typed text with the whole name: 甲 alone finds nobody, although a
    // search for it would. Each case still opens a book, which lets the case number serve as the
    // index of the file.
    const Case cases[] = {
        {L"甲", {}}, {L"甲供应商", {L"甲供应商"}}, {L"O'Brien", {L"O'Brien"}},
        {L"", {L"丙供应商", L"甲供应商", L"O'Brien", L"乙供应商"}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(CString(cases[i].typed).ToUtf8());
        // The text is only placed in the box and no search is run, so the export has to read the
        // box itself.
        list->GetDlgItem(CSuppListDlg::IDC_SEARCH)->SetWindowText(cases[i].typed);
        ClickTool(list, 103);
        EXPECT_EQ(cases[i].names, rows(sheet(i)));
    }
    // The fourth case left the search box empty, so this book contains all suppliers.
    const vel::office::Sheet all = sheet(3);
    const wchar_t* captions[] = {L"供应商名称", L"供应商类别", L"联系人", L"联系电话", L"手机", L"传真号码", L"QQ号码",
                                 L"联系地址", L"邮政编码", L"备注", L"初始欠款", L"当前欠款", L"预付款"};
    for (long c = 0; c < 13; ++c) EXPECT_EQ(CString(captions[c]), text(all, 1, c + 1)) << c;
    // 甲供应商: the name again under the contact, the mobile number from Email, amounts as numbers.
    const std::vector<CString> jia{L"甲供应商", L"原料", L"甲供应商", L"13800000001", L"13900000001", L"020-1",
                                   L"55667788"};
    // Row 3, because 丙供应商 sorts first and takes row 2 below the captions.
    for (long c = 0; c < 7; ++c) EXPECT_EQ(jia[c], text(all, 3, c + 1)) << c;
    EXPECT_EQ(CString(L"月结"), text(all, 3, 10));
    // Stops here if a cell is absent, since the lines below read through these pointers.
    ASSERT_TRUE(all.At(3, 11) && all.At(3, 12) && all.At(3, 13));
    // The opening debt of 5 has a column of its own, while the next one shows 10 + 5 = 15 and the
    // last 3 + 1 = 4.
    EXPECT_EQ(5.0, all.At(3, 11)->number);
    EXPECT_EQ(15.0, all.At(3, 12)->number);
    EXPECT_EQ(4.0, all.At(3, 13)->number);
}

TEST_F(SuppListTest, ActionsCountTheirUseThenTestTheirPrivilege)
{
    std::vector<std::pair<CString, int>> payments;
    vel::supplier::Seams().payDialog = [&](CWnd* parent, const CString& name, const CString& code, int mode) {
        EXPECT_NE(nullptr, parent);
        payments.emplace_back(name + L"/" + code, mode);
    };
    CSuppListDlg* list = OpenList();
    ASSERT_NE(nullptr, list);
    // Done after the list has opened and filled; from here on the rows of T_User_Privilege decide
    // what the operator may do.
    SetValue(L"_ISADMIN", L"0");
    const int jia = Row(list, L"甲供应商");
    ShowCard(list, jia);
    const tagCustListItemInfo* card = list->List().GetRecord(jia);
    // Copies, because each round reloads the list and a pointer into its records must not be used
    // beyond that.
    const CRect debtLink = card->rcDebt, depositLink = card->rcDeposit;

    struct Case {
        const char* action;
        const wchar_t* right;
        const wchar_t* event; // counted before the test; null: none
        std::function<void()> act;
        std::function<bool()> happened;
    };
    const Case cases[] = {
        {"search", L"020201", L"020201", [&] { Search(list, L"乙"); }, [&] { return list->List().GetRecordCount() == 1; }},
        {"import", L"020102", L"020102", [&] { ClickTool(list, 102); },
         [&] {
             for (const HostMessage& m : m_mainRec.m_messages)
                 if (m.message == 5030 && m.wParam == 101 && m.lParam == 2) return true;
             return false;
         }},
        {"export", L"020202", L"020202", [&] { ClickTool(list, 103); }, [&] { return !m_opened.empty(); }},
        {"delete", L"020203", L"020203",
         [&] {
             list->SendMessage(CVelToolBar::MSG_CHECK, 1, 0);
             // Without the right no question is asked, so an answer is queued only when one will
             // be needed. It is a no, which keeps the suppliers for the rounds that follow.
             if (CDBAdapter::GetInstance()->CheckPrivilege(L"020203")) m_answers->ShowMessageBox(2);
             ClickTool(list, 106);
         },
         [&] { return !m_answers->MessageTexts().empty(); }},
        {"pay owed", L"020117", nullptr, [&] { ClickInCard(list, jia, debtLink); },
         [&] { return payments == std::vector<std::pair<CString, int>>{{L"甲供应商/S1", 0}}; }},
        {"pay deposit", L"020118", nullptr, [&] { ClickInCard(list, jia, depositLink); },
         [&] { return payments == std::vector<std::pair<CString, int>>{{L"甲供应商/S1", 1}}; }},
    };
    for (const Case& c : cases) {
        // Refused comes before granted. The delete case looks at the message texts, which are not
        // cleared between rounds, so a question asked earlier would be mistaken for one asked now.
        for (bool granted : {false, true}) {
            SCOPED_TRACE(std::string(c.action) + (granted ? " granted" : " refused"));
            Exec(L"DELETE FROM T_User_Privilege");
            if (granted) {
                CString sql;
                sql.Format(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (1,'%s')", c.right);
                Exec(sql);
            }
            // The list fills only for an operator who may view it.
            if (CString(c.right) != L"020201") Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (1,'020201')");
            // Brings back the full list after the search case has narrowed it, so that the row
            // kept in jia points to 甲供应商 again.
            list->OnHostCommand(105, 0, 0, 0, 0);
            // Row -1 stands for all cards; ticks set by the delete case are removed this way.
            list->List().SetCheckbox(-1, 0);
            ShowCard(list, jia);
            // Cleared only after the reload above, so that what is recorded belongs to the action
            // alone.
            m_host->m_commands.clear();
            m_mainRec.m_messages.clear();
            m_opened.clear();
            payments.clear();
            CVelToolTips::DestroyInstance();
            c.act();
            EXPECT_EQ(granted, c.happened());
            const auto events = Commands(106);
            if (c.event) {
                ASSERT_FALSE(events.empty());
                EXPECT_EQ(CString(c.event), events[0].text1);
                // Checks the first of all recorded commands, not just the first 106, so nothing
                // may be sent ahead of the count.
                EXPECT_EQ(106, m_host->m_commands[0].nCmd) << "the use is counted first";
            } else if (!granted) {
                // Only a refused payment can expect no count at all. A granted one reloads the
                // list afterwards, and that reload counts a use of the search right.
                EXPECT_TRUE(events.empty());
            }
            if (!granted) EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
        }
    }
}

TEST_F(SuppListTest, AfterAPaymentTheListReloadsOnlyWithTheSearchRight)
{
    int paid = 0;
    vel::supplier::Seams().payDialog = [&](CWnd*, const CString&, const CString&, int) { ++paid; };
    CSuppListDlg* list = OpenList();
    ASSERT_NE(nullptr, list);
    SetValue(L"_ISADMIN", L"0");
    Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (1,'020117')");
    // Added behind the open list's back, so a reload shows itself by a fifth card.
    AddSupplier(L"S5", L"丁供应商", L"dgys", 2);
    const int jia = Row(list, L"甲供应商");
    ShowCard(list, jia);
    const CRect debtLink = list->List().GetRecord(jia)->rcDebt;
    ClickInCard(list, jia, debtLink);
    EXPECT_EQ(1, paid);
    // The payment went through, but the operator lacks 020201, so the old four cards stay and the
    // refusal is shown.
    EXPECT_EQ(4, list->List().GetRecordCount());
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
    // The single count comes from the attempted reload; the payment link itself counts nothing.
    ASSERT_EQ(1u, Commands(106).size());
    EXPECT_EQ(CString(L"020201"), Commands(106)[0].text1);

    Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (1,'020201')");
    ShowCard(list, jia);
    // The first attempt changed no card, so the row and the link's rectangle are still valid.
    ClickInCard(list, jia, debtLink);
    EXPECT_EQ(2, paid);
    // Five cards now, as the right to search lets the same payment link bring in the new supplier.
    EXPECT_EQ(5, list->List().GetRecordCount());
}

TEST_F(SuppListTest, ToolbarAndCardLinksOpenTheHostsFunctions)
{
    CSuppListDlg* list = OpenList();
    ASSERT_NE(nullptr, list);
    // The tools are pressed in the order of the expected table below: the first gives one command,
    // the other two a count followed by their function.
    ClickTool(list, 101);
    ClickTool(list, 104);
    ClickTool(list, 105);
    const int yi = Row(list, L"乙供应商");
    ShowCard(list, yi);
    // The modify link passes the verb, name and code with which the supplier card opens an
    // existing supplier.
    ClickInCard(list, yi, list->List().GetRecord(yi)->rcModify);
    struct Want {
        int cmd;
        const wchar_t *t1, *t2, *t3, *t4;
    };
    const Want want[] = {
        {100, L"FXJGYS01", L"", L"", L""}, {106, L"020205", L"", L"", L""},  {100, L"FKFFDX01", L"", L"", L""},
        {106, L"020201", L"", L"", L""},   {112, L"FGYSDZD01", L"", L"", L""}, {101, L"FXJGYS01", L"Modify", L"乙供应商", L"S2"},
    };
    const auto& got = m_host->m_commands;
    // The recorder is not cleared beforehand, so opening the list must not send any command
    // itself.
    ASSERT_EQ(std::size(want), got.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(want[i].cmd, got[i].nCmd);
        EXPECT_EQ((std::vector<CString>{want[i].t1, want[i].t2, want[i].t3, want[i].t4}),
                  (std::vector<CString>{got[i].text1, got[i].text2, got[i].text3, got[i].text4}));
    }
}

} // namespace
} // namespace vel::testing
