// The card window's history tab: its filters and cells, records deleted and
// undone (the issue record with the sale bill that sold the card), tickets
// previewed and printed, and the list exported.
#include "VipCardFixture.h"

#include "ExportUi.h"
#include "MobServiceStandIn.h"
#include "PrintHost.h"
#include "SpreadsheetFile.h"
#include "VelReport.h"

#include <QDir>

namespace vel::testing {
namespace {

class VipCardHisTest : public VipCardWindowTest {
protected:
    void SetUp() override
    {
        VipCardWindowTest::SetUp();
        StartServer();
    }
    // The export hooks are static and the lambdas put there capture the test object and a local
    // vector, so they are dropped before the base class takes the rest down.
    void TearDown() override
    {
        CExportUi::Reset();
        VipCardWindowTest::TearDown();
    }
    // An operation stored as the operations tab stores it.
    CString Opt(const CString& cardID, int type, const char* add, const char* free, const wchar_t* shop,
                const wchar_t* date, double bill = 0, double discount = 1, double get = 0, int counted = 1)
    {
        Json::Value o(Json::objectValue);
        o["AddAmount"] = add;
        o["FreeAmount"] = free;
        o["StartDate"] = "2026-01-01";
        o["EndDate"] = "2026-12-31";
        // The counter is static and runs on across the tests of one process, so no two stored
        // operations share an ID: OPT00001, OPT00002 and so on.
        static int serial = 0;
        CString id;
        id.Format(L"OPT%05d", ++serial);
        // EXPECT is used because ASSERT needs a void function. The ID is returned even when the
        // store failed, and the failure is still reported. Operator and remark are fixed texts
        // that the cell and export checks look for.
        EXPECT_TRUE(CVelDataCommon::SaveVipCardOpt(id, L"M1", cardID, L"老板", shop, type, date, L"备注文字", counted, 1, 0,
                                                   o, bill, discount, get));
        return id;
    }
    // Searches from the top and returns the first match, so of two records of one kind it finds
    // the upper one. Returns -1 when there is none; callers that pass the row on to cell access
    // assert on that first.
    int RowOf(CVipCardHisDlg& his, const wchar_t* optName)
    {
        for (int r = 0; r < his.List().GetItemCount(); ++r)
            if (his.List().GetCellText(r, CVipCardHisDlg::COL_NAME) == optName) return r;
        return -1;
    }
    // Sends the list's own click message with row and column instead of a mouse position, so the
    // row need not be scrolled into view. SendMessage returns after the handler has run; Pump then
    // deals with what the handler posted.
    void ClickLink(CVipCardHisDlg& his, int row, int col)
    {
        his.SendMessage(CVelListCtrlBase::MSG_CLICK_ACTIVE, static_cast<WPARAM>(row), col);
        Pump();
    }};

// Stores one record of each of five kinds for a single card, checks the cells by kind, then sets
// the filters one after the other, and at last exports the list while the date filter is still on.
TEST_F(VipCardHisTest, FiltersAndTheCellsOfEachKindOfRecord)
{
    const CString id = Issue(L"8801", 1024, 100, 20, L"2026-01-01", L"2026-12-31", 100, 0, L"2026-01-01");
    // Has no WHERE, so it must run before the other operations are stored: it gives the shop to
    // the issue record alone. 总店 then has two records and 分店 three.
    Exec(L"UPDATE T_VipCardOptList SET ShopName='总店'");
    // The amount has a fraction on purpose: a top-up cell drops it (充:100), while the use stored
    // next with the same 100.5 shows 100.50. The money fits the discount: 100 * 0.9 = 90.
    Opt(id, 2, "100.5", "10", L"总店", L"2026-02-01", 100, 0.9, 90);
    Opt(id, 1, "100.5", "0", L"分店", L"2026-03-01");
    Opt(id, 6, "0", "0", L"分店", L"2026-04-01");
    CVipCardDlg& w = OpenCard();
    Read(w, L"8801");
    CVipCardHisDlg& his = w.History();
    w.Tabs().SetCurrentItem(1);
    Pump();
    // The return renames the card's number, so it comes after the card was read.
    Opt(id, 3, "50", "0", L"分店", L"2026-05-01", 50, 1, -50);
    his.LoadHistory();
    // The issue record and the four operations stored here.
    ASSERT_EQ(his.List().GetItemCount(), 5);
    // Newest first.
    EXPECT_EQ(his.List().GetCellText(0, CVipCardHisDlg::COL_NAME), L"退卡");
    // Column 10 is the stored discount as a percentage, 11 the bill and 12 the money received. The
    // top-up's 0.9 reads 90.00; the return's 1, 50 and -50 read 100.00, 原:50.00 and 折:-50.00. Uses
    // and stops leave columns 7 to 12 empty.
    struct Cells {
        const wchar_t* name;
        std::vector<const wchar_t*> cells; // columns 6 to 12
    } const rows[] = {
        {L"开卡", {L"充:100", L"赠:20", L"起:2026-01-01", L"止:2026-12-31", L"100.00", L"原:100.00", L"折:100.00"}},
        {L"充值", {L"充:100", L"赠:10", L"起:2026-01-01", L"止:2026-12-31", L"90.00", L"原:100.00", L"折:90.00"}},
        {L"消费", {L"100.50", L"", L"", L"", L"", L"", L""}},
        {L"停用", {L"0.00", L"", L"", L"", L"", L"", L""}},
        {L"退卡", {L"退:50", L"", L"", L"", L"100.00", L"原:50.00", L"折:-50.00"}},
    };
    for (const Cells& r : rows) {
        SCOPED_TRACE(CString(r.name).ToUtf8());
        const int row = RowOf(his, r.name);
        ASSERT_GE(row, 0);
        for (size_t c = 0; c < r.cells.size(); ++c)
            EXPECT_EQ(his.List().GetCellText(row, 6 + static_cast<int>(c)), r.cells[c]) << 6 + c;
        // Records stored before the return show the new number too. The expected text is 7
        // characters long, and whatever follows it in the cell is not compared.
        EXPECT_EQ(his.List().GetCellText(row, 1).Left(7), L"8801-退卡");
        EXPECT_EQ(his.List().GetCellText(row, 14), L"老板");
        EXPECT_EQ(his.List().GetCellText(row, CVipCardHisDlg::COL_DELETE), L"删除");
        EXPECT_EQ(his.List().GetCellText(row, CVipCardHisDlg::COL_TYPE), L"1024");
    }
    // Date and the time of its storing.
    EXPECT_EQ(his.List().GetCellText(RowOf(his, L"消费"), 5).Left(10), L"2026-03-01");
    // 10 characters of date, a blank and 8 of time make 19.
    EXPECT_EQ(his.List().GetCellText(RowOf(his, L"消费"), 5).GetLength(), 19);
    // Uses of a count card, or of a card with more bits than one, by type.
    for (const auto& [type, text] : std::vector<std::pair<int, const wchar_t*>>{{256, L"100"}, {768, L"100.50"}}) {
        // Changes the type kept in the record, not the card. 256 alone shows whole uses, so 100.5
        // reads 100; 768 is 256 + 512, and with both bits set the cell keeps its two decimals.
        Exec(L"UPDATE T_VipCardOptList SET CardType=" + CString(std::to_wstring(type).c_str()) + L" WHERE OptType=1");
        his.LoadHistory();
        EXPECT_EQ(his.List().GetCellText(RowOf(his, L"消费"), 6), text) << type;
    }
    // The shops of the rows feed the shop filter.
    ASSERT_EQ(his.ShopFilter().GetItemCount(), 3);
    // Setting a filter's text changes nothing in the list until the query button is clicked.
    his.TypeFilter().SetWindowTextW(L"停用");
    ClickCtl(his, CVipCardHisDlg::IDC_QUERY);
    ASSERT_EQ(his.List().GetItemCount(), 1);
    EXPECT_EQ(his.List().GetCellText(0, CVipCardHisDlg::COL_NAME), L"停用");
    his.TypeFilter().SetWindowTextW(L"");
    his.ShopFilter().SetWindowTextW(L"总店");
    ClickCtl(his, CVipCardHisDlg::IDC_QUERY);
    // The issue and the top-up.
    EXPECT_EQ(his.List().GetItemCount(), 2);
    // The query fills the shop filter again from the rows it found, so 分店 is gone and the entries
    // fall from three to two. Index 0 is not a shop, which is why 总店 is looked for at index 1.
    EXPECT_EQ(his.ShopFilter().GetItemCount(), 2);
    EXPECT_EQ(his.ShopFilter().GetItemByIndex(1).Left(2), L"总店");
    his.ShopFilter().SetWindowTextW(L"");
    // The shop filter had to be cleared first, as both records in this range belong to 分店: the use
    // of 1 March and the stop of 1 April. The issue, the top-up of 1 February and the return of 1
    // May fall outside.
    his.FromPicker().SetTime(COleDateTime(2026, 2, 15, 0, 0, 0));
    his.ToPicker().SetTime(COleDateTime(2026, 4, 15, 0, 0, 0));
    ClickCtl(his, CVipCardHisDlg::IDC_QUERY);
    EXPECT_EQ(his.List().GetItemCount(), 2);
    Picture(w.GetSafeHwnd(), "vipcard_history_filtered.png");

    // The export: the fourteen columns, operator and remark last.
    std::vector<CString> opened;
    // Takes the place of the save dialog: keeps the proposed file name, which is checked below,
    // and puts it into the test's folder.
    CExportUi::saveDialog = [this](const CString& def, const CString&, const CString&, CString& path) {
        path = Folder() + L"/" + def;
        return 1;
    };
    // Records the path instead of opening the file. ShellExecute reports success with values above
    // 32, so 42 counts as opened.
    CExportUi::shellOpen = [&](const CString& path) -> INT_PTR {
        opened.push_back(path);
        return 42;
    };
    ClickCtl(his, CVipCardHisDlg::IDC_EXPORT);
    ASSERT_EQ(1u, opened.size());
    // Named after the card's number (renamed by its return).
    EXPECT_GE(opened[0].Find(L"8801-退卡"), 0) << opened[0].ToUtf8();
    EXPECT_GE(opened[0].Find(L"的消费记录"), 0) << opened[0].ToUtf8();
    vel::office::Book book;
    // The written file is read back, so the checks below cover what was really saved and not what
    // the list holds.
    ASSERT_TRUE(vel::office::ReadBook(vel::NativePath(opened[0]), book));
    ASSERT_FALSE(book.sheets.empty());
    const vel::office::Sheet& s = book.sheets[0];
    const wchar_t* const captions[] = {L"卡号", L"类型", L"免单", L"店铺", L"日期", L"充值/消费", L"赠送",
                                       L"开始日期", L"结束日期", L"金额", L"折扣(%)", L"收款", L"操作员", L"备注"};
    // Sheet cells count from 1 and row 1 holds the captions. An empty cell comes back as a null
    // pointer, hence the check before the text is read.
    for (int i = 0; i < 14; ++i) {
        ASSERT_NE(nullptr, s.At(1, i + 1)) << i;
        EXPECT_EQ(s.At(1, i + 1)->text, captions[i]) << i;
    }
    // Nothing follows the remark: the list's delete, preview and print links are not exported.
    EXPECT_EQ(nullptr, s.At(1, 15));
    ASSERT_NE(nullptr, s.At(2, 13));
    EXPECT_EQ(s.At(2, 13)->text, L"老板");
    EXPECT_EQ(s.At(2, 14)->text, L"备注文字");
}

// Makes a top-up the way a clerk does, so that it has a receipt, then tries to delete it without
// the privilege, from another shop, with the question declined and with it confirmed. The first
// three attempts must change nothing.
TEST_F(VipCardHisTest, DeletingARecordUndoesItAndKeepsTheMoneyInStep)
{
    const CString id = Issue(L"8801", 1024, 100, 0, Today(), Today(30));
    CVipCardDlg& w = OpenCard();
    Read(w, L"8801");
    // A top-up through the operations tab, with its receipt.
    CVipCardOptDlg& page = w.Operations();
    ClickCtl(page, CVipCardOptDlg::IDC_TOPUP);
    // Queued before the click, because the question comes up while the click is being handled.
    m_answers->ShowMessageBox(1);
    ClickCtl(page, CVipCardOptDlg::IDC_SETTLE);
    // 100 from the issue and 200 from the top-up.
    ASSERT_EQ(Card(L"LeaveAmount", id), L"300");
    ExpectAccountsInStep();
    CVipCardHisDlg& his = w.History();
    ASSERT_EQ(his.List().GetItemCount(), 2);
    const int row = RowOf(his, L"充值");
    // Drops what the top-up sent, so the counts at the end belong to the deletion alone.
    ClearPackets();
    m_mainRec.messages.clear();

    // Refused without the privilege, and for a record of another shop.
    SetValue(L"_ISADMIN", L"0");
    ClickLink(his, row, CVipCardHisDlg::COL_DELETE);
    EXPECT_EQ(his.LastMessage(), L"您没有权限，请联系管理员！");
    // The privilege comes back first, so that the refusal that follows is due to the shop.
    SetValue(L"_ISADMIN", L"1");
    // Set after the top-up was stored, so the record does not carry this shop's name.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"总店");
    ClickLink(his, row, CVipCardHisDlg::COL_DELETE);
    EXPECT_EQ(his.LastMessage(), L"该条记录不是在本店发生，不能删除！");
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"");
    // Declined, then confirmed.
    m_answers->ShowMessageBox(2);
    ClickLink(his, row, CVipCardHisDlg::COL_DELETE);
    EXPECT_EQ(m_answers->MessageTexts().back(), L"您正在删除卡号[8801] \r\n的充值记录，确定吗？");
    EXPECT_EQ(Card(L"LeaveAmount", id), L"300");
    m_answers->ShowMessageBox(1);
    ClickLink(his, row, CVipCardHisDlg::COL_DELETE);
    EXPECT_EQ(ToolTipText(), L"删除会员卡记录成功!");
    // The 200 of the top-up are taken off again: 300 - 200 = 100.
    EXPECT_EQ(Card(L"LeaveAmount", id), L"100");
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Receipts WHERE BillType=5"));
    ExpectAccountsInStep();
    // Exactly one entry, so the refused and declined attempts logged no deletion. The packet count
    // below shows the same for what is sent.
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='会员卡记录' AND OperateRemark='删除卡号[8801]的充值记录!'"));
    EXPECT_EQ(OptPackets(), 1);
    EXPECT_EQ(UploadRequests(), 1);
    // The window shows the card again and the tab lost the row.
    EXPECT_EQ(w.Text(CVipCardDlg::IDC_LEAVE), L"100.00");
    EXPECT_EQ(his.List().GetItemCount(), 1);
    // Nothing asked of the mobile service for an ordinary record.
    w.Server().WaitForThreads();
    // The requests run on threads of their own. Without waiting for them first, a count of zero
    // would prove nothing.
    EXPECT_EQ(server->Count("/velhubMob/intf_updateVipcard"), 0);
}

// Deletes the issue records of three cards. The sale bill goes along when it sold nothing but the
// card and its period is open; otherwise card, bill and accounts must stay as they were.
TEST_F(VipCardHisTest, DeletingTheIssueRecordTakesTheCardsOwnSaleBill)
{
    // An earlier bill sold goods whose serial number reads like the card's.
    {
        std::vector<std::vector<CString>> lines = {
            MakeLine({.name = L"洗发水", .prod = L"G1", .showPrice = 20, .sno = L"8801"})};
        CString error;
        // The bill is saved inside a transaction that the caller opens and commits. SaveSaleBill
        // reports a failure by returning "0", with the reason in error.
        db().BeginTransaction();
        const CString other = CCustomerBLL().SaveSaleBill(error, MakeHead({.cust = L"张三", .date = L"2026-01-02", .get = 20}, 20),
                                                          lines, {{L"现金", L"20.00", L"1"}}, Json::Value(), {});
        db().CommitTransaction();
        ASSERT_NE(other, L"0") << error.ToUtf8();
    }
    const CString alone = Issue(L"8801", 1024, 100, 0, Today(), Today(30));
    // The last argument makes the bill sell goods besides the card.
    const CString mixed = Issue(L"8802", 1024, 100, 0, Today(), Today(30), 100, 1);
    const CString locked = Issue(L"8803", 1024, 100, 0, L"2026-01-05", Today(30), 100, 0, L"2026-01-05");
    // Closes the period up to 31 January, which covers the bill of 5 January for card 8803.
    Exec(L"INSERT INTO T_MonthBalance(BillType,BalDate) VALUES (1,'2026-01-31 10:00:00')");
    // The bill with the goods and one bill for each of the three cards.
    ASSERT_EQ(4, Count(L"SELECT COUNT(*) FROM T_Sale"));
    CVipCardDlg& w = OpenCard();
    CVipCardHisDlg& his = w.History();
    // The tip is compared as a beginning, because the message about a mixed bill goes on with the
    // bill's number. The two refusals come before the deletion that succeeds.
    struct Case {
        const char* name;
        const wchar_t* no;
        const CString* card;
        const wchar_t* tip;     // the message shown
        bool gone;              // card and its bill deleted
        int serverDeletions;    // mobile-service deletions asked for afterwards
    } const cases[] = {
        {"a bill that also sold goods", L"8802", &mixed, L"销售单[", false, 0},
        {"a bill in a locked period", L"8803", &locked, L"删除会员卡记录失败!", false, 0},
        {"the card's own bill", L"8801", &alone, L"删除会员卡记录成功!", true, 1},
    };
    // A running total, as the server's count is not set back between the cases.
    int deletions = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Read(w, c.no);
        ASSERT_EQ(w.CardID(), *c.card);
        // Looked up before the deletion, while the link from the card to its bill is sure to
        // exist.
        const CString bill = Scalar(L"SELECT BillID FROM T_BillListExtend WHERE BillListExID='" + *c.card + L"'");
        // One text made of the number of bills, the number of bill lines and the account balances.
        // A refused deletion that had already changed one of them would show in the comparison
        // below.
        const CString before = Scalar(L"SELECT COUNT(*)||'/'||(SELECT COUNT(*) FROM T_SaleList)||'/'||(SELECT "
                                      L"group_concat(CurAmount) FROM T_Account) FROM T_Sale");
        const int row = RowOf(his, L"开卡");
        ASSERT_GE(row, 0);
        m_answers->ShowMessageBox(1);
        ClickLink(his, row, CVipCardHisDlg::COL_DELETE);
        EXPECT_EQ(m_answers->MessageTexts().back(),
                  L"删除开卡记录，将删除卡的消费充值等所有记录。卡片需要重新开卡后才能使用！是否继续删除？");
        EXPECT_EQ(his.LastMessage().Find(c.tip), 0) << his.LastMessage().ToUtf8();
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipCard WHERE CardID='" + *c.card + L"'"), c.gone ? 0 : 1);
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Sale WHERE BillCode='" + bill + L"'"), c.gone ? 0 : 1);
        // Counts records not marked as deleted, so it gives 0 whether the rows were removed or
        // marked. A card that stays has its issue record, hence 1.
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_VipCardOptList WHERE CardID='" + *c.card + L"' AND IsDelete=0"),
                  c.gone ? 0 : 1);
        if (!c.gone)
            EXPECT_EQ(before, Scalar(L"SELECT COUNT(*)||'/'||(SELECT COUNT(*) FROM T_SaleList)||'/'||(SELECT "
                                     L"group_concat(CurAmount) FROM T_Account) FROM T_Sale"));
        deletions += c.serverDeletions;
        w.Server().WaitForThreads();
        EXPECT_EQ(server->Count("/velhubMob/intf_updateVipcard"), deletions);
    }
    // The other bill with the look-alike serial number stays.
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_SaleList WHERE ProdSNO='8801'"));
    // Four bills less the one of card 8801.
    EXPECT_EQ(3, Count(L"SELECT COUNT(*) FROM T_Sale"));
    ExpectAccountsInStep();
}

// The top-up earns points for M1, and then the card goes to M2. Deleting the top-up, or the issue
// record with it, must take the points from M1 and leave M2 alone.
TEST_F(VipCardHisTest, ADeletedRecordTakesItsReceiptsPointsBackFromWhoeverHoldsThem)
{
    AddCustomer(L"M2", L"李四", 0, 0, 0, L"", L"13800000002");
    // The text of a query, run before and after. It puts both members into one string, so points
    // taken from the wrong one show up too.
    const CString score = L"SELECT group_concat(CustCode||'='||printf('%.2f',CurScore),' ') FROM T_Customer "
                          L"WHERE CustCode IN('M1','M2') ORDER BY CustCode";
    struct Case {
        const char* name;
        const wchar_t *no, *record; // the record deleted
    } const cases[] = {
        {"the top-up itself", L"8801", L"充值"},
        {"the issue, with every top-up of the card", L"8802", L"开卡"},
    };
    CVipCardDlg& w = OpenCard();
    w.Tabs().SetCurrentItem(1);
    Pump();
    CVipCardHisDlg& his = w.History();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CString card = Issue(c.no, 1024, 100, 0, Today(), Today(30));
        Read(w, c.no);
        // Taken after the issue, so the difference measured is that of the top-up.
        const CString before = Scalar(score);
        // A top-up with its receipt, which earns the holder points.
        w.Tabs().SetCurrentItem(0);
        Pump();
        ClickCtl(w.Operations(), CVipCardOptDlg::IDC_TOPUP);
        m_answers->ShowMessageBox(1);
        ClickCtl(w.Operations(), CVipCardOptDlg::IDC_SETTLE);
        // The receipt points to the operation through BillCode. Its code is fetched now because
        // the deletion removes the receipt.
        const CString receipt =
            Scalar(L"SELECT b.RecCode FROM T_VipCardOptList a JOIN T_ReceiptsMain b ON b.BillCode=a.OptID WHERE "
                   L"a.CardID='" + card + L"' AND a.OptType=2");
        // With an empty code the counts of zero at the end would hold without any deletion.
        ASSERT_FALSE(receipt.IsEmpty());
        ASSERT_EQ(1, Count(L"SELECT COUNT(*) FROM T_VipMemberScore WHERE ScoreType=4 AND Score>0 AND CompanyCode='M1' "
                           L"AND ScoreBillCode='" + receipt + L"'"));
        // The score must have moved, or finding the old score again would say nothing.
        ASSERT_NE(before, Scalar(score));
        // The card changes hands; the points stay with the member who paid.
        ASSERT_TRUE(CCustomerBLL().UpdateVipCardCust(c.no, L"M2", L"李四", L"13800000002"));
        // The holder was changed past the window, so the card is read again.
        Read(w, c.no);
        w.Tabs().SetCurrentItem(1);
        Pump();
        const int row = RowOf(his, c.record);
        ASSERT_GE(row, 0);
        // This test clicks with the mouse, so the row has to be in view, and the cell's rectangle
        // is taken after the scrolling.
        his.List().EnsureVisible(row, FALSE);
        Pump();
        CRect cell;
        ASSERT_TRUE(his.List().GetSubItemRect(row, CVipCardHisDlg::COL_DELETE, LVIR_BOUNDS, cell));
        m_answers->ShowMessageBox(1);
        Click(his.List().GetSafeHwnd(), cell.CenterPoint());
        Pump();
        EXPECT_EQ(his.LastMessage(), L"删除会员卡记录成功!");
        EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_ReceiptsMain WHERE RecCode='" + receipt + L"'"));
        EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_VipMemberScore WHERE ScoreBillCode='" + receipt + L"'"));
        EXPECT_EQ(before, Scalar(score));
        ExpectAccountsInStep();
    }
}

// The links ask the main window for a ticket by message: 5032 for a preview, 5031 for a print. The
// last part runs the report engine itself and reads the resulting PDF.
TEST_F(VipCardHisTest, TicketsPreviewedAndPrinted)
{
    const CString period = Issue(L"8801", 512, 30, 0, Today(), Today(30));
    Opt(period, 2, "30", "0", L"", Today().GetString(), 300, 1, 300);
    CVipCardDlg& w = OpenCard();
    Read(w, L"8801");
    CVipCardHisDlg& his = w.History();
    m_mainRec.messages.clear();
    ClickLink(his, RowOf(his, L"充值"), CVipCardHisDlg::COL_PREVIEW);
    ClickLink(his, RowOf(his, L"开卡"), CVipCardHisDlg::COL_PRINT);
    // For a card of type 512 the top-up ticket has a name of its own, ending in 2.
    EXPECT_EQ(Printed(5032), std::vector<std::wstring>{L"会员卡充值2"});
    EXPECT_EQ(Printed(5031), std::vector<std::wstring>{L"会员卡开卡"});
    // A period card with another bit set prints the common top-up ticket.
    Exec(L"UPDATE T_VipCardOptList SET CardType=1536");
    // The type was changed in the database, so the list must be loaded again. 1536 is 1024 + 512.
    his.LoadHistory();
    ClickLink(his, RowOf(his, L"充值"), CVipCardHisDlg::COL_PRINT);
    EXPECT_EQ(Printed(5031).back(), L"会员卡充值");

    // The ticket through the report engine, as the main window prints it, into a PDF.
    Exec(L"UPDATE T_VipCardOptList SET CardType=512");
    his.LoadHistory();
    ClickLink(his, RowOf(his, L"充值"), CVipCardHisDlg::COL_PRINT);
    CopyReport("会员卡充值2");
    // Printer, paper and orientation are settings kept under the report's name. The PDF printer
    // makes the ticket a file that can be read.
    CUtil::SetVelClientINIVal(L"PRINTER", L"会员卡充值2", vel::report::kPdfPrinterName);
    CUtil::SetVelClientINIVal(L"PRINTER", L"会员卡充值2_PaperName", L"A4");
    CUtil::SetVelClientINIVal(L"PRINTER", L"会员卡充值2_Orientation", L"1");
    // Loaded after the report was copied into place, so that the list can contain it.
    ASSERT_TRUE(CPrintHost::GetInstance()->LoadRptList());
    CPrintHost::GetInstance()->ShowPrintDlg(0, L"会员卡充值2", 1);
    // The rest of the file name varies, hence the pattern. Exactly one match means the ticket was
    // printed once.
    const QStringList pdfs = QDir(QString::fromStdString(Path("Print"))).entryList({QStringLiteral("会员卡充值2_*.pdf")}, QDir::Files);
    ASSERT_EQ(1, pdfs.size());
    const std::string text = PdfText("Print/" + pdfs[0].toStdString());
    // The card's number in the text shows that the ticket was filled with data and not just laid
    // out.
    EXPECT_NE(std::string::npos, text.find("8801")) << text;
    CPrintHost::DestroyInstance();
}

} // namespace
} // namespace vel::testing
