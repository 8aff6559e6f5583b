// The member card list (FHYKKJL) and the card operation records (FHYXFJL)
// as a clerk uses them: searching, one tick at a time, the member edited,
// the card window opened, exports, the card import, totals and the day
// business report.
#include "CustTestFixture.h"

#include "vipcard/CustCardListDlg.h"
#include "vipcard/CustCardUsedListDlg.h"
#include "vipcard/VipCardNewDlg.h"

#include <filesystem>

namespace vel::testing {
namespace {

// Drives the member card list page and the card operation records page through the messages,
// clicks and keys they get from a clerk, against a freshly seeded database. SetUp gives two
// members four cards and five operations, plus receipts and a sale for the day report, and the
// expected texts are worked out from those rows. The small helpers search, tick and read the lists
// back as comma-joined strings, so one comparison checks both content and order. Within a test the
// steps build on each other: filters, ticks and member changes left by one step are the starting
// state of the next.
CString CardListsToday() { return CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime(), 0); }
CString Yesterday() { return CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime() - COleDateTimeSpan(1, 0, 0, 0), 0); }

// Fixture for both pages. The lists are read by column number, so a column added or moved in a
// page changes what these tests compare.
class CardListsTest : public CustWindowTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first because the lines below already use the settings and the
        // database.
        CustWindowTest::SetUp();
        // Linked only when the source exists and the link does not, because
        // create_directory_symlink throws if the target is already there. Without VEL_BIN_DIR the
        // tests run with no link.
        if (const char* bin = std::getenv("VEL_BIN_DIR"))
            if (std::filesystem::exists(std::string(bin) + "/mainframe") && !std::filesystem::exists(Path("mainframe")))
                std::filesystem::create_directory_symlink(std::string(bin) + "/mainframe", Path("mainframe"));
        // The operator's name and the shop name on the next line are the same texts the first day
        // report is expected to carry in its rows.
        SetValue(L"_CURUSERNAME", L"老板");
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"总店");
        // Leaves C1 and C2 as the whole member table, which the later count of 2 members depends
        // on.
        Exec(L"DELETE FROM T_Customer");
        AddCustomer(L"C1", L"张三", 0, 0, 0, L"", L"13811112222");
        AddCustomer(L"C2", L"李四", 0, 0, 0, L"", L"13922223333");
        // Read once, so that cards, operations, receipts and the sale all carry the same date.
        const CString today = CardListsToday(), yesterday = Yesterday();
        CString sql;
        // One card per situation: K1 is in force with 10 - 3 = 7 uses left, K2 ends today and must
        // still count as in force with 100 - 12.5 = 87.5 left, K3 ended yesterday, and K4 has a
        // far end date but Status 2, a returned card. The two %s are filled in order, today for K2
        // and yesterday for K3.
        sql.Format(L"INSERT INTO T_VipCard(CardID,CustCode,CustName,CardNo,CardName,CardType,ShopName,PassWord,InitPassWord,"
                   L"AddAmount,UsedAmount,LeaveAmount,Status,StartDate,EndDate) VALUES "
                   L"('K1','C1','张三','8001','十次卡',256,'总店','','13811112222',10,3,7,1,'2024-01-01','2099-01-01'),"
                   L"('K2','C2','李四','8002','储值卡',1024,'分店','','13922223333',100,12.5,87.5,1,'2024-01-01','%s'),"
                   L"('K3','C2','李四','8003','月卡',512,'总店','','13922223333',0,0,0,1,'2024-01-01','%s'),"
                   L"('K4','C1','张三','8004','储值卡',1024,'总店','','13811112222',0,0,0,2,'2024-01-01','2099-01-01')",
                   today.GetString(), yesterday.GetString());
        Seed({sql.GetString()});
        // O1 and O2 are uses of the ten-use card, O2 with IsTongji 0 so that it is listed but left
        // out of the amounts. O3 spends 12.5 and O4 is the top-up of 100. O5 lies in January 2024
        // and must stay out of results for the current period. Rows O1 to O4 take two dates each,
        // hence eight arguments; the creation times differ so that the newest-first order is
        // fixed.
        sql.Format(L"INSERT INTO T_VipCardOptList(OptID,CustCode,CustName,CardID,CardNo,CardType,OptType,OptDate,ShopName,"
                   L"AddAmount,GetAmount,UserName,Remark,IsTongji,IsDelete,CreateDate) VALUES "
                   L"('O1','C1','张三','K1','8001',256,1,'%s','总店',2,0,'老板','',1,0,'%s 10:00:00'),"
                   L"('O2','C1','张三','K1','8001',256,1,'%s','总店',1,0,'老板','生日',0,0,'%s 10:05:00'),"
                   L"('O3','C2','李四','K2','8002',1024,1,'%s','总店',12.5,0,'老板','',1,0,'%s 11:00:00'),"
                   L"('O4','C2','李四','K2','8002',1024,2,'%s','总店',100,100,'老板','',1,0,'%s 12:00:00'),"
                   L"('O5','C2','李四','K2','8002',1024,1,'2024-01-05','总店',5,0,'老板','',1,0,'2024-01-05 12:00:00')",
                   today.GetString(), today.GetString(), today.GetString(), today.GetString(), today.GetString(),
                   today.GetString(), today.GetString(), today.GetString());
        Seed({sql.GetString()});
        // The top-up's money in cash, and a product sale paid by card terminal.
        sql.Format(L"INSERT INTO T_Receipts(RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,RecAmount,RecDate,AccountID,"
                   L"AccountName) VALUES ('SKD1','O4','O4',5,'C2','李四',100,'%s',1,'现金'),('SKD2','1','XS1',1,'C1','张三',50,'%s',2,'银行')",
                   today.GetString(), today.GetString());
        Seed({sql.GetString()});
        // The product, the sale and its line belong together through P1, SaleID 1 and bill XS1,
        // which the second receipt also names. They give the day report its 50.00 of sales.
        Seed({L"INSERT INTO T_Prod(ProdID,ProdName,UnitID,TypeFlag,SalePrice,Status,TypeID) VALUES ('P1','洗发水','',1,50,'1','121')"});
        sql.Format(L"INSERT INTO T_Sale(SaleID,BillCode,BillDate,CompanyCode,CompanyName,DiscountRate,GetAmount,IsSystem) VALUES "
                   L"(1,'XS1','%s','C1','张三',1,50,0)",
                   today.GetString());
        Seed({sql.GetString()});
        Seed({L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleItemID,SaleContent,ProdSNOFlag,"
             L"SaleCount,SaleAmount,SaleDiscountRate,IsSystem) VALUES (1,'XS1','C1','张三','P1','','洗发水',0,1,50,1,0)"});
    }
    // Typed into the field and run with Enter, as a clerk searches.
    void Search(CVelEdit& key, const wchar_t* text)
    {
        key.SetFocus();
        key.SendMessage(EM_SETSEL, 0, -1);
        // Typing an empty text would leave the selected old keyword in place, so it is deleted
        // instead.
        if (*text) TypeText(key.GetSafeHwnd(), text);
        else KeyPress(key.GetSafeHwnd(), VK_DELETE);
        KeyPress(key.GetSafeHwnd(), VK_RETURN);
        Pump();
    }
    static CString Column(vel::vipcard::CCardRowList& list, int col)
    {
        CString s;
        // The comma depends on the row number and not on the text so far, so empty cells keep
        // their place: three empty rows give ",,".
        for (int r = 0; r < list.GetItemCount(); ++r) s += (r ? L"," : L"") + list.Cell(r, col);
        return s;
    }
    // A click on the tick box of a row, as the list reports it.
    static void Tick(CWnd& page, vel::vipcard::CCardRowList& list, int row)
    {
        // The box is flipped before the click is sent, so the page's handler sees the new state
        // and can clear the other ticks.
        list.SetCheckbox(row, 1, list.GetCheckbox(row, 1) == 1 ? 0 : 1);
        page.SendMessage(CVelListCtrlBase::MSG_CLICK, row, 1);
    }
    CString Ticks(vel::vipcard::CCardRowList& list)
    {
        CString s;
        for (int r = 0; r < list.GetItemCount(); ++r) s += list.GetCheckbox(r, 1) == 1 ? L"x" : L"-";
        return s;
    }
    // The rows the published quick export would give, one column.
    CString ExportColumn(const char* col)
    {
        // The page publishes its export as an SQL text in the memory values. Running that text
        // here checks that it is a valid statement as well as what it returns.
        const CString sql = CUtil::GetMemoryValue(L"QUICKEMPORT_SQL");
        CString s;
        CppSQLite3Query q = db().ExecQuery(sql);
        // A NULL field comes out as "?", which keeps it apart from an empty text.
        for (; !q.eof(); q.nextRow()) s += (s.IsEmpty() ? L"" : L",") + CString(q.getStringField(CString(col), L"?"));
        return s;
    }
};

TEST_F(CardListsTest, TheCardListFindsTicksEditsAndExports)
{
    auto* page = Open<CCustCardListDlg>(L"FHYKKJL");
    ASSERT_NE(nullptr, page);
    // Opening the page runs no query; the list stays empty until a search or an export.
    EXPECT_EQ(page->List().GetItemCount(), 0);
    // Export before any query loads the list first.
    page->ToolBar().SendMessage(0, 0, 0);
    page->SendMessage(CVelToolBar::MSG_COMMAND, 103, 0);
    ASSERT_EQ(m_mainRec.messages.size(), 1u);
    EXPECT_EQ(m_mainRec.messages[0].message, 5037u);
    EXPECT_EQ(page->List().GetItemCount(), 2);
    EXPECT_EQ(CUtil::GetMemoryValue(L"QUICKEMPORT_CLODBNAME"),
              L"CardName|CardNo|C_CustName|Tel|ShopName|StartDate|EndDate|UsedAmountTxt|LeaveAmountTxt");
    // The unit follows the kind of card: uses for K1, money for K2.
    EXPECT_EQ(ExportColumn("LeaveAmountTxt"), L"7次,87.5元");

    // The cases run in order on one page. "1392222" is part of the telephone behind both K2 and
    // K3, but K3 has ended, so only 8002 remains. The single quote must be taken as plain text: it
    // matches nothing, and the query still runs.
    const struct {
        const wchar_t* key;
        bool all;
        const wchar_t* cards;
    } cases[] = {
        {L"", false, L"8001,8002"},        // ended yesterday or returned: not in force
        {L"", true, L"8001,8004,8002,8003"}, // by end date, then state
        {L"1392222", false, L"8002"},       // only the telephone matches
        {L"张三", true, L"8001,8004"},
        {L"十次", false, L"8001"},
        {L"'", true, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.key).ToUtf8());
        // A click toggles the box, so it is clicked only when its state differs from what the case
        // wants.
        if ((page->AllCheck().GetCheck() != 0) != c.all) Click(page->AllCheck().GetSafeHwnd());
        Search(page->Keyword(), c.key);
        EXPECT_EQ(Column(page->List(), CCustCardListDlg::COL_CARDNO), c.cards);
    }
    // The last case left the box for all cards ticked, so the empty keyword now lists four rows.
    // The row numbers used below rest on this order: 0 is 8001, 1 is 8004, 2 is 8002 and 3 is
    // 8003.
    Search(page->Keyword(), L"");
    ASSERT_EQ(Column(page->List(), 3), L"8001,8004,8002,8003");
    EXPECT_EQ(page->List().Cell(0, 4) + L"|" + page->List().Cell(0, 5) + L"|" + page->List().Cell(0, 9) + L"|" +
                  page->List().Cell(0, 10) + L"|" + page->List().Cell(0, 11),
              L"张三|13811112222|3次|7次|正常");
    EXPECT_EQ(page->List().Cell(1, 11), L"退卡");
    Picture(page->GetSafeHwnd(), "card_list.png");

    // No tick: the member edit asks for one.
    page->SendMessage(CVelToolBar::MSG_COMMAND, 101, 0);
    EXPECT_EQ(ToolTipText(), L"请先选择一个会员！");
    // One tick at a time.
    Tick(*page, page->List(), 1);
    // Ticking row 2 must clear row 1, and ticking row 1 again must clear row 2. The test ends on
    // row 1, card 8004, whose member is C1.
    Tick(*page, page->List(), 2);
    EXPECT_EQ(Ticks(page->List()), L"--x-");
    Tick(*page, page->List(), 1);
    EXPECT_EQ(Ticks(page->List()), L"-x--");

    // The member of the ticked card, edited: a new telephone kept on the member.
    m_answers->Dialog([this](CDialog* dlg) {
        // The handler is registered before the command is sent, because the modal dialog runs
        // inside that SendMessage. It is a member edit, so the fields come filled in and the name
        // selector stays hidden.
        auto* d = dynamic_cast<CVipCardNewDlg*>(dlg);
        ASSERT_NE(nullptr, d);
        Pump();
        EXPECT_EQ(d->Mode(), CVipCardNewDlg::MODE_MEMBER);
        EXPECT_EQ(d->Edit(CVipCardNewDlg::IDC_NAME).GetWindowStr(), L"张三");
        EXPECT_FALSE(d->NameSelector().IsWindowVisible());
        Picture(d->GetSafeHwnd(), "card_member.png");
        CVelEdit& tel = d->Edit(CVipCardNewDlg::IDC_TEL);
        tel.SetFocus();
        tel.SendMessage(EM_SETSEL, 0, -1);
        TypeText(tel.GetSafeHwnd(), L"13800000000");
        CVelEdit& addr = d->Edit(CVipCardNewDlg::IDC_ADDR);
        addr.SetFocus();
        TypeText(addr.GetSafeHwnd(), L"东街1号");
        // F5 saves. As the telephone differs from the stored one, the save first asks whether to
        // add a new member.
        KeyPress(addr.GetSafeHwnd(), VK_F5);
    });
    // Answer 2 is the "no" of the question: change the existing member. The checks after the
    // command confirm it, with the new telephone and address on C1, still two members, and the old
    // telephone kept in the log.
    m_answers->ShowMessageBox(2);
    page->SendMessage(CVelToolBar::MSG_COMMAND, 101, 0);
    ASSERT_EQ(m_answers->MessageTexts().size(), 1u);
    EXPECT_EQ(m_answers->MessageTexts()[0],
              L"该会员原电话为[13811112222],现电话已改为[13800000000]，您是否要新增会员？\r\n\r\n[新增]请点“是”，[修改]请点“否”");
    EXPECT_EQ(Scalar(L"SELECT Tel||'|'||Addr FROM T_Customer WHERE CustCode='C1'"), L"13800000000|东街1号");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer"), 2);
    EXPECT_EQ(Scalar(L"SELECT OperateRemark FROM T_Log WHERE OperateType='修改会员电话前电话'"), L"张三_13811112222");
    // Reloaded after the edit: the ticks are gone.
    EXPECT_EQ(Ticks(page->List()), L"----");

    // The card window on a card; the card import through the main window.
    page->SendMessage(CVelToolBar::MSG_COMMAND, 102, 0);
    // Row 2 is card 8002. The command before it ran with no tick and opened the window with an
    // empty card number; the double click passes the number of its own row and needs no tick.
    page->SendMessage(CVelListCtrlBase::MSG_DBLCLK, 2, 6);
    ASSERT_EQ(m_host.Of(101).size(), 2u);
    EXPECT_EQ(m_host.Of(101)[0].texts[3], L"");
    EXPECT_EQ(m_host.Of(101)[1].texts[0], L"FHYK01");
    EXPECT_EQ(m_host.Of(101)[1].texts[3], L"8002");
    page->SendMessage(CVelToolBar::MSG_COMMAND, 104, 0);
    // The recorder keeps earlier messages, so the export from the start of the test is still entry
    // 0 and the import is entry 1.
    ASSERT_EQ(m_mainRec.messages.size(), 2u);
    EXPECT_EQ(m_mainRec.messages[1].message, 5030u);
    EXPECT_EQ(m_mainRec.messages[1].wParam, 101u);
    EXPECT_EQ(m_mainRec.messages[1].lParam, 12);
    page->DestroyWindow();
}

TEST_F(CardListsTest, TheRecordsListTotalExportAndPrintTheDayReport)
{
    auto* page = Open<CCustCardUsedListDlg>(L"FHYXFJL");
    ASSERT_NE(nullptr, page);
    CString kind;
    page->Kind().GetWindowTextW(kind);
    // The page opens on uses only, which is why the top-up O4 is absent from the first query.
    EXPECT_EQ(kind, L"消费");
    // Nothing to export before a query.
    page->SendMessage(CVelToolBar::MSG_COMMAND, 103, 0);
    // Unlike the card list, this page does not load itself on export; without a query no message
    // goes out.
    EXPECT_TRUE(m_mainRec.messages.empty());
    Click(page->GetDlgItem(CCustCardUsedListDlg::IDC_QUERY)->GetSafeHwnd());
    Pump();
    // Today's uses, free ones listed but not counted; two cards.
    EXPECT_EQ(Column(page->List(), 16), L"O3,O2,O1");
    // Same order as the line above, newest first: O3 in money, then O2 and O1 in uses.
    EXPECT_EQ(Column(page->List(), 10), L"12.5 元,1 次,2 次");
    // The count of 3 includes the free use O2, while the uses total below is 2, from O1 alone. The
    // two people are C1 and C2.
    EXPECT_EQ(page->List().GetSumText(2), L"共计 3 笔");
    EXPECT_EQ(page->List().GetSumText(4), L"共计 2 人");
    EXPECT_EQ(page->List().GetSumText(6), L"充值卡消费：12.50 元");
    EXPECT_EQ(page->List().GetSumText(9), L"次卡消费：2 次");
    Picture(page->GetSafeHwnd(), "card_records.png");

    // The member of a listed card renamed to a name nobody has: made a new
    // member, and the card with its operations moves to it.
    Tick(*page, page->List(), 0);
    // Row 0 is O3, so the member edited is the holder of card 8002.
    m_answers->Dialog([](CDialog* dlg) {
        auto* d = dynamic_cast<CVipCardNewDlg*>(dlg);
        ASSERT_NE(nullptr, d);
        Pump();
        CVelEdit& name = d->Edit(CVipCardNewDlg::IDC_NAME);
        name.SetFocus();
        name.SendMessage(EM_SETSEL, 0, -1);
        TypeText(name.GetSafeHwnd(), L"李小四");
        KeyPress(name.GetSafeHwnd(), VK_F5);
    });
    // Answer 1 is the "yes" of the question: add a new member and leave the old one as it was.
    m_answers->ShowMessageBox(1);
    page->SendMessage(CVelToolBar::MSG_COMMAND, 101, 0);
    ASSERT_EQ(m_answers->MessageTexts().size(), 1u);
    EXPECT_EQ(m_answers->MessageTexts()[0],
              L"该会员原姓名为[李四],现姓名已改为[李小四]，您是否要新增会员？\r\n\r\n[新增]请点“是”，[修改]请点“否”");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Customer WHERE CustName='李四'"), 1);
    // Comparing the codes gives 1 only if the card really points to the new member and did not
    // just take over the name. The card's initial password must survive the move.
    EXPECT_EQ(Scalar(L"SELECT v.CustName||'|'||(v.CustCode=c.CustCode)||'|'||v.InitPassWord FROM T_VipCard v, T_Customer c "
                     L"WHERE v.CardNo='8002' AND c.CustName='李小四'"),
              L"李小四|1|13922223333");
    // A single distinct name shows that O3, O4 and also O5 from 2024 moved, not just the
    // operations in the period on screen.
    EXPECT_EQ(Scalar(L"SELECT group_concat(DISTINCT CustName) FROM T_VipCardOptList WHERE CardNo='8002'"), L"李小四");
    // Reloaded: the row shows the new member.
    EXPECT_EQ(page->List().Cell(0, 4), L"李小四");

    // The detail export names texts with their units.
    page->SendMessage(CVelToolBar::MSG_COMMAND, 103, 0);
    ASSERT_EQ(m_mainRec.messages.size(), 1u);
    EXPECT_EQ(m_mainRec.messages[0].message, 5037u);
    EXPECT_EQ(ExportColumn("AddAmountTxt"), L"12.5 元,1 次,2 次");
    EXPECT_EQ(ExportColumn("RelGetAmountTxt"), L"0 元,0 元,0 元");

    // Every kind: the empty first row of the selector.
    page->Kind().SetWindowTextW(L"");
    // The telephone still finds the card after the move. With no kind set the top-up O4 joins O3,
    // while O5 stays out by its date.
    Search(page->Keyword(), L"13922223333");
    EXPECT_EQ(Column(page->List(), 16), L"O4,O3");
    EXPECT_EQ(Column(page->List(), 11), L"100 元,0 元");

    // Totals per card kind and operation; switching empties the list at once.
    Click(page->SumCheck().GetSafeHwnd());
    Pump();
    EXPECT_EQ(page->List().GetItemCount(), 0);
    // The kind is still empty, so the totals cover top-ups and uses of O1 to O4. The ten-use card
    // counts 2 operations, because the free one is an operation too.
    Search(page->Keyword(), L"");
    EXPECT_EQ(Column(page->List(), 2) + L"|" + Column(page->List(), 9) + L"|" + Column(page->List(), 10) + L"|" +
                  Column(page->List(), 11),
              L"储值卡,十次卡,储值卡|充值,消费,消费|1,2,1|100,0,0");
    EXPECT_EQ(Column(page->List(), 0), L",,");
    EXPECT_EQ(page->List().GetSumText(10), L"共：4 笔");
    EXPECT_EQ(page->List().GetSumText(11), L"共：100 元");

    // The day report of the pickers' period, printed and previewed.
    page->SendMessage(CVelToolBar::MSG_COMMAND, 200, 0);
    // Printing and previewing reach the host as different messages, 114 and 115, one each.
    page->SendMessage(CVelToolBar::MSG_COMMAND, 201, 0);
    ASSERT_EQ(m_host.Of(114).size(), 1u);
    ASSERT_EQ(m_host.Of(115).size(), 1u);
    EXPECT_EQ(m_host.Of(114)[0].texts[0], L"日营业报表");
    CString rows;
    {
        // Joining with || gives NULL as soon as one field is NULL, and the whole row would then
        // read as empty. The blanks expected below are therefore empty texts in the table.
        CppSQLite3Query q = CPrintDBAdapter::GetInstance()->ExecQuery(
            L"SELECT TypeName||'|'||CashAmount||'|'||POSAmount||'|'||TotalAmount||'|'||ShopName||'|'||UserName||'|'||CashTotal||'|'||"
            L"POSTotal FROM R_DAYSALERPT ORDER BY rowid");
        for (; !q.eof(); q.nextRow()) rows += CString(q.getStringField(0, L"")) + L"\n";
    }
    // The sale of 50 came by terminal and the top-up of 100 in cash, so every row repeats the
    // totals 100.00 and 50.00. The card uses show 12.50 from O3 and 2.00 from O1, without the free
    // O2. Two runs went before this read, yet there is one set of rows: the table is filled anew
    // each time.
    EXPECT_EQ(rows, L"项目收入|0.00|50.00|50.00|总店|老板|100.00|50.00\n"
                    L" *默认类别|||50.00|总店|老板|100.00|50.00\n"
                    L"会员办卡|100.00|0.00|100.00|总店|老板|100.00|50.00\n"
                    L" *储值卡|100.00|0.00|100.00|总店|老板|100.00|50.00\n"
                    L"划卡合计||||总店|老板|100.00|50.00\n"
                    L" *金额|12.50|||总店|老板|100.00|50.00\n"
                    L" *次数|2.00|||总店|老板|100.00|50.00\n");

    // A period without business still prints, every amount 0.00.
    page->From().SetTime(COleDateTime(2001, 1, 1, 0, 0, 0));
    page->To().SetTime(COleDateTime(2001, 1, 31, 0, 0, 0));
    page->SendMessage(CVelToolBar::MSG_COMMAND, 200, 0);
    EXPECT_EQ(m_host.Of(114).size(), 2u);
    // The loop below appends, so the rows of the first report must go first.
    rows.Empty();
    {
        CppSQLite3Query q = CPrintDBAdapter::GetInstance()->ExecQuery(
            L"SELECT TypeName||'|'||CashAmount||'|'||POSAmount||'|'||TotalAmount||'|'||RptDateStart||'|'||RptDate||'|'||"
            L"CashTotal||'|'||POSTotal FROM R_DAYSALERPT ORDER BY rowid");
        for (; !q.eof(); q.nextRow()) rows += CString(q.getStringField(0, L"")) + L"\n";
    }
    // Only the two headings remain. The detail lines and the card use block appear only when there
    // is something to show, and the rows of the earlier report are gone.
    EXPECT_EQ(rows, L"项目收入|0.00|0.00|0.00|2001-01-01|2001-01-31|0.00|0.00\n"
                    L"会员办卡|0.00|0.00|0.00|2001-01-01|2001-01-31|0.00|0.00\n");
    page->DestroyWindow();
}

} // namespace
} // namespace vel::testing
