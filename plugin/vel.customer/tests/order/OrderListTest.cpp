// The sale-order list driven as a clerk drives it: the period and the
// filters, both views remembered, ticks over an order's lines, closing and
// deleting with their questions and packets (applied on a second shop), a
// quick shipment of what is left with the delivery note, ticked lines handed
// to a new sale bill that is then saved there, and the note printed into a
// PDF through the report engine.
#include "../salebill/SaleEntryFixture.h"

#include "order/OrderListDlg.h"
#include "saleeditor/SaleBillDlg.h"

#include "CustomerBLL.h"
#include "PrintDBAdapter.h"
#include "PrintHost.h"
#include "VelMainBLL.h"
#include "VelReport.h"

#include <QDir>

#include <cstdio>
#include <filesystem>

namespace vel::testing {
namespace {

// One line of a test order. Count and price are in the unit the line is ordered in, and the
// coefficient is how many base units that unit holds: {2, 1000, 箱, 12} is two boxes at 1000 each,
// 24 pieces in all.
struct OrderLineSpec {
    const wchar_t* name;
    const wchar_t* prodID;
    double count;
    double price;
    const wchar_t* unit = L"个";
    double coefficient = 1;
};

// The date a number of days before now, as text; 0 is today. Orders and expectations both count
// from the current day, so the week the list shows first keeps holding the same orders whenever
// the tests run.
CString DayText(int daysBack)
{
    return CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime() - COleDateTimeSpan(daysBack, 0, 0, 0), 0);
}

// Writes a number without trailing zeros, for bill fields and for SQL. %g keeps six significant
// digits: 30 becomes "30", while 1000 / 12 becomes "83.3333".
CString N(double v)
{
    CString s;
    s.Format(L"%g", v);
    return s;
}

// A shop with six saved orders and the helpers that work the list page with the mouse. OpenPage
// sets m_page, which the helpers for the list and the tool bar read, so a test calls it before any
// of them. The database helpers, such as Code and Status, need no page. For a second shop,
// CopyShop comes before the action under test and OnSecondShop after it.
class OrderListTest : public SaleEntryTest {
protected:
    void SetUp() override
    {
        SaleEntryTest::SetUp();
        SetValue(L"_CLIENT_UPDATE", L"0");
        SetValue(L"_CURUSERNAME", L"老板");
        // The page stores these two choices when a check is clicked and reads them when it opens.
        // Putting both back to 0 starts each test in the order view with closed orders hidden,
        // whatever the test before it left.
        CUtil::SetVelClientINIVal(L"BILLSETTING", L"SaleORDERLIST", L"0");
        CUtil::SetVelClientINIVal(L"BILLSETTING", L"SaleORDERHIDE", L"0");
        AddCustomer(L"C9", L"张三");
        AddCustomer(L"C8", L"O'Brien");
        // A purchase price far from the sale price shows up if the sale bill's standard price is
        // ever made from it: the box would come to 60 × 12 = 720 and not the expected 1100.
        Exec(L"UPDATE T_Prod SET InPrice=60 WHERE ProdID='P1'");
        // o1: two lines and a deposit of 50; o2 a draft; o3 O'Brien's, urgent;
        // o4 closed; o5 green tea by the box; o6 outside the first week.
        m_o1 = SaveOrder(L"张三", DayText(1), {{L"绿茶", L"P1", 10, 30}, {L"红茶", L"P2", 5, 40}}, 3, 50);
        m_o2 = SaveOrder(L"张三", DayText(2), {{L"绿茶", L"P1", 3, 30}}, 0);
        m_o3 = SaveOrder(L"O'Brien", DayText(0), {{L"红茶", L"P2", 2, 40}}, 3, 0, L"加急");
        m_o4 = SaveOrder(L"张三", DayText(3), {{L"绿茶", L"P1", 1, 30}}, 5);
        m_o5 = SaveOrder(L"张三", DayText(4), {{L"绿茶", L"P1", 2, 1000, L"箱", 12}}, 3);
        m_o6 = SaveOrder(L"张三", DayText(10), {{L"红茶", L"P2", 1, 40}}, 3);
        // SaveOrder leaves o4 at status 3; plain SQL then closes the order and its lines. The
        // closing code under test is not used to prepare its own test data.
        Exec(L"UPDATE T_SaleOrderMain SET OrderStatus=5 WHERE OrderID=" + m_o4 +
             L"; UPDATE T_SaleOrderItem SET OrderStatus=5 WHERE OrderID=" + m_o4);
        // The upload folder is emptied after the orders are saved, so the tests that count or look
        // for packets see just those made by their own actions.
        std::filesystem::remove_all(UpFolder());
        CVelGetSelData::ClearCustList();
    }
    // m_second is filled by CopyShop alone, so a test without a second shop has no folder to
    // remove here.
    void TearDown() override
    {
        if (!m_second.empty()) std::filesystem::remove_all(m_second);
        SaleEntryTest::TearDown();
    }
    // Saves an order through the business layer, as the editor's save would hand it over, and
    // returns its id as text. A failed save is reported with its error text, and the test goes on
    // with the id it got.
    CString SaveOrder(const wchar_t* cust, const CString& date, std::vector<OrderLineSpec> specs, int status,
                      double deposit = 0, const wchar_t* remark = L"")
    {
        std::vector<std::vector<CString>> lines;
        double amount = 0;
        for (const OrderLineSpec& l : specs) {
            // The line amount is taken in the ordered unit: o1 gives 10 × 30 + 5 × 40 = 500, and
            // o5 gives 2 × 1000 = 2000.
            const double a = l.count * l.price;
            amount += a;
            // The 17 fields go by position, so a value added or moved shifts the meaning of those
            // behind it. For o5 the fields from the coefficient on are 12, 24 pieces, 2 boxes,
            // 83.3333 a piece and 1000 a box. Field 9 is the rate as a fraction, and the last is
            // the row key, left empty because the save makes it.
            lines.push_back({l.name, L"", L"个", l.unit, N(l.coefficient), N(l.count * l.coefficient), N(l.count),
                             N(l.price / l.coefficient), N(l.price), L"1", N(l.price), N(a), L"", L"", L"", l.prodID,
                             L""});
        }
        CString id, error;
        // An id of "0" stands for a failed save, so the lambda answers false for it and
        // InTransaction hands that result on to the check below.
        const bool ok = InTransaction([&] {
            id = CCustomerBLL().SaveSaleOrderBill({L"0", L"", cust, date, remark, L"东街1号", L"老板", N(amount), L"1",
                                                   N(amount), N(deposit), L"", L"现金", L"0"},
                                                  lines, Json::Value(), {}, error, L"");
            return id != L"0";
        });
        EXPECT_TRUE(ok) << error.ToUtf8();
        // Status 0 makes no call and leaves the order the draft it was saved as. A wanted 5 is set
        // to 3 here, since SetUp does the closing itself.
        if (status > 0) CCustomerBLL().SetSaleOrderStatus(id, status == 5 ? 3 : status);
        return id;
    }
    // Opens the page by its code and remembers it in m_page. A second call after DestroyWindow
    // replaces the pointer; a reference from the first call must not be used after that.
    COrderListDlg& OpenPage()
    {
        m_page = OpenSettled<COrderListDlg>(L"FKHDDLB01");
        EXPECT_NE(nullptr, m_page);
        // The offscreen screen takes clicks up to about 800 pixels.
        m_page->MoveWindow(0, 0, 830, 600);
        Pump();
        return *m_page;
    }
    // The list does not follow changes made straight in the database. A test that edits rows with
    // Exec while the page is open presses this button, or switches the view, before it reads the
    // list again.
    void Query()
    {
        Click(m_page->GetDlgItem(COrderListDlg::IDC_QUERY)->GetSafeHwnd());
        Pump();
    }
    // Toggles the view: the first click goes from orders to lines and the next one goes back.
    // After a run that remembered the line view, a click leads to the order view.
    void SwitchToLines()
    {
        Click(m_page->DetailCheck().GetSafeHwnd());
        Pump();
    }
    CString Code(const CString& id) { return Scalar(L"SELECT BillCode FROM T_SaleOrderMain WHERE OrderID=" + id); }
    std::vector<CString> Column(int col)
    {
        std::vector<CString> out;
        for (int i = 0; i < m_page->List().GetItemCount(); ++i) out.push_back(m_page->List().Cell(i, col));
        return out;
    }
    // The first row of an order at or after the given row. In the line view this is the order's
    // first line, and its other lines follow directly, so r + 1 is o1's second line. A missing
    // order records a failure and returns 0, so use it just for orders that must be listed.
    int Row(const CString& id, int from = 0)
    {
        for (int i = from; i < m_page->List().GetItemCount(); ++i)
            if (m_page->List().Cell(i, COrderListDlg::COL_ID) == id) return i;
        ADD_FAILURE() << "no row of order " << id.ToUtf8();
        return 0;
    }
    // A cell clicked with the mouse, as a user does; lower: in the lower half
    // of a two-line cell, where its second column is drawn.
    void ClickCell(int row, int col, bool dbl = false, bool lower = false)
    {
        COrderListCtrl& list = m_page->List();
        // The row is scrolled into view and painted before its rectangle is asked for; a position
        // taken earlier would point at another row once the list has scrolled.
        list.EnsureVisible(row, FALSE);
        list.UpdateWindow();
        Pump();
        CRect cell;
        // A fatal check leaves this helper but not the test that called it, so the test goes on
        // without the click.
        ASSERT_TRUE(list.GetSubItemRect(row, col, LVIR_BOUNDS, cell)) << row << "/" << col;
        // Eight pixels above the bottom edge falls on the second text of a two-line cell, and
        // twenty from the left falls on its first characters. Without the flag the click goes to
        // the middle of the cell.
        const CPoint at = lower ? CPoint(cell.left + 20, cell.bottom - 8) : cell.CenterPoint();
        // The pointer leaves the list and comes back, so a click is preceded by a move onto its
        // cell even when the last click was on the same one.
        MouseAway();
        Pump();
        MouseMove(list.GetSafeHwnd(), at);
        Pump();
        if (dbl) DoubleClick(list.GetSafeHwnd(), at);
        else Click(list.GetSafeHwnd(), at);
        Pump();
    }
    // A click on the check cell flips it. The tests therefore call this a second time on the same
    // row to take a tick off again.
    void Tick(int row) { ClickCell(row, COrderListDlg::COL_CHECK); }
    bool Ticked(int row) { return m_page->List().GetCheckbox(row, COrderListDlg::COL_CHECK) == 1; }
    // A tool-bar button pressed with the mouse.
    void ClickTool(int id) { ClickToolButton(m_page->ToolBar(), id); }
    bool HasTool(int id)
    {
        for (int i = 0; i < m_page->ToolBar().GetItemCount(); ++i)
            if (m_page->ToolBar().GetItem(i).nID == id) return true;
        return false;
    }
    // Reads the status from the database and not from the list, so it also works for an order the
    // list has hidden.
    int Status(const CString& id) { return Count(L"SELECT OrderStatus FROM T_SaleOrderMain WHERE OrderID=" + id); }
    // Each account's balance is its opening 100 plus its money lines: what
    // they received and the deposits they took in (a negative balance
    // amount). A deposit used up by a bill (a positive balance amount) moves
    // no money again.
    void ExpectAccountsMatchTheirLines()
    {
        // MIN(BalanceAmount,0) keeps negative balance amounts alone. A line that received 0 with a
        // balance amount of -50 counts 0 - (-50) = 50; with +50 it counts 0. An account without
        // lines sums to NULL, which IFNULL turns into 0, and the difference must come out as zero.
        for (int acc : {1, 2}) {
            CString sql;
            sql.Format(L"SELECT (SELECT CurAmount FROM T_Account WHERE AccID=%d) - 100 - "
                       L"(SELECT IFNULL(SUM(RecAmount-MIN(BalanceAmount,0)),0) FROM T_Receipts WHERE AccountID=%d)",
                       acc, acc);
            EXPECT_NEAR(0, Num(sql), 1e-9) << acc;
        }
    }
    // The one packet of a kind as its file name and text.
    std::pair<std::string, std::string> TakePacket(const std::string& prefix)
    {
        std::string name;
        Packet(prefix, &name);
        // Both parts are kept because ApplySyncFile takes the file's name as well as its text.
        // They are read while the first shop is still open, as Path follows the program folder of
        // that moment.
        return {name, ReadFileBytes(Path("CSDataUp/" + name))};
    }
    // A copy of this shop as another machine has it, made now.
    void CopyShop()
    {
        m_second = MakeTempFolder("velsecond");
        // The database is closed for the copy so that the file holds all that was written, and
        // opened again for the test to go on. Call this before the action under test: the other
        // shop must still have the orders as they were.
        db().CloseDB();
        std::filesystem::copy_file(Path("VelDB.db"), m_second + "/VelDB.db");
        db().OpenDB(Folder() + L"/VelDB.db");
    }
    // Runs the check against the second machine after applying the packet.
    void OnSecondShop(const std::pair<std::string, std::string>& packet, const std::function<void()>& check)
    {
        const CString here = Folder();
        // There is one database adapter for the process, so a change of shop is a change of the
        // open file. Inside the check, Scalar and Count read the second shop; what the check needs
        // from the first, such as a bill code, must be fetched beforehand.
        db().CloseDB();
        vel::SetProgramFolder(CString(m_second.c_str()));
        db().OpenDB(CString(m_second.c_str()) + L"/VelDB.db");
        // The receiving side gets its own machine number and the client role, so the packet named
        // M01_ comes from another machine.
        SetValue(L"MACHNO", L"M02");
        SetValue(L"_ISCLIENT", L"1");
        SetValue(L"_DATAKEY_", L"CLIENTKEY");
        EXPECT_EQ(1, CVelMainBLL::ApplySyncFile(CString(packet.second.c_str()), CString(packet.first.c_str())));
        check();
        db().CloseDB();
        // The folder, the database and the three settings go back to the first shop, so the rest
        // of the test runs there. A fatal failure inside the check leaves just the check, and this
        // part still runs.
        vel::SetProgramFolder(here);
        db().OpenDB(here + L"/VelDB.db");
        SetValue(L"MACHNO", L"M01");
        SetValue(L"_ISCLIENT", L"0");
        SetValue(L"_DATAKEY_", L"HOSTKEY");
    }
    CDBAdapter& db() { return *CDBAdapter::GetInstance(); }

    // Order ids as text, ready to be joined into SQL as numbers without quotes.
    CString m_o1, m_o2, m_o3, m_o4, m_o5, m_o6;
    COrderListDlg* m_page = nullptr;
    // The folder of the second shop, empty until CopyShop makes one.
    std::string m_second;
};

TEST_F(OrderListTest, TheFirstWeekBothViewsRememberedAndTheTotals)
{
    COrderListDlg& page = OpenPage();
    // The first query covers the last seven days: o6 is older; o4 is closed.
    EXPECT_EQ((std::vector<CString>{Code(m_o3), Code(m_o1), Code(m_o2), Code(m_o5)}), Column(COrderListDlg::COL_CODE));
    // The rows run from the newest date back: o3 of today, o1 of yesterday, o2 two days old and o5
    // four days old. All columns below are in that order.
    EXPECT_EQ((std::vector<CString>{L"发货中", L"发货中", L"草案", L"发货中"}), Column(COrderListDlg::COL_STATUS));
    // Counts are in the ordered unit: o1 has 10 + 5 = 15, and o5 shows 2 boxes, not 24 pieces. The
    // sum row adds these up to 2 + 15 + 3 + 2 = 22.
    EXPECT_EQ((std::vector<CString>{L"2.00", L"15.00", L"3.00", L"2.00"}), Column(COrderListDlg::COL_ORDERCOUNT));
    EXPECT_EQ((std::vector<CString>{L"80.00", L"500.00", L"90.00", L"2000.00"}), Column(COrderListDlg::COL_AMOUNT));
    EXPECT_EQ((std::vector<CString>{L"0.00", L"50.00", L"0.00", L"0.00"}), Column(COrderListDlg::COL_DEPOSIT));
    EXPECT_EQ(CString(L"合计"), page.List().GetSumText(0));
    EXPECT_EQ(CString(L"22.00"), page.List().GetSumText(7));
    // 80 + 500 + 90 + 2000 = 2670; the closed o4 and the older o6 are not in it.
    EXPECT_EQ(CString(L"2670.00"), page.List().GetSumText(10));
    EXPECT_EQ(CString(L"50.00"), page.List().GetSumText(11));

    // Closed orders shown: the choice is kept for the next time.
    Click(page.ClosedCheck().GetSafeHwnd());
    Pump();
    EXPECT_EQ(CString(L"1"), CUtil::GetVelClientINIVal(L"BILLSETTING", L"SaleORDERHIDE", L"0"));
    EXPECT_EQ(L"已关闭", page.List().Cell(Row(m_o4), COrderListDlg::COL_STATUS));
    // The second click hides o4 again, which the count of five rows further down relies on.
    Click(page.ClosedCheck().GetSafeHwnd());
    Pump();

    // One row per line, in the order's line order, with what is left.
    Exec(L"UPDATE T_SaleOrderItem SET RecCount=4 WHERE ProdID='P1' AND OrderID=" + m_o1);
    SwitchToLines();
    EXPECT_EQ(CString(L"1"), CUtil::GetVelClientINIVal(L"BILLSETTING", L"SaleORDERLIST", L"0"));
    const int r = Row(m_o1);
    EXPECT_EQ((std::vector<CString>{L"绿茶", L"红茶"}),
              (std::vector<CString>{page.List().Cell(r, 5), page.List().Cell(r + 1, 5)}));
    // The line shows its count with the unit, then 4 received, the price 30 and the amount 10 × 30
    // = 300. What is left is 10 - 4 = 6; the red tea, with nothing received, keeps its whole 5.
    EXPECT_EQ(L"10.00 个", page.List().Cell(r, 7));
    EXPECT_EQ(L"4.00", page.List().Cell(r, 8));
    EXPECT_EQ(L"30.00", page.List().Cell(r, 9));
    EXPECT_EQ(L"300.00", page.List().Cell(r, 10));
    EXPECT_EQ(L"6.00", page.List().Cell(r, COrderListDlg::COL_LEFT));
    EXPECT_EQ(L"5.00", page.List().Cell(r + 1, COrderListDlg::COL_LEFT));
    EXPECT_EQ(Scalar(L"SELECT RowID FROM T_SaleOrderItem WHERE ProdID='P1' AND OrderID=" + m_o1),
              page.List().Cell(r, COrderListDlg::COL_ROWID));
    EXPECT_EQ(L"箱", page.List().Cell(Row(m_o5), COrderListDlg::COL_UNIT));
    // Two lines of o1 and one each of o3, o2 and o5.
    EXPECT_EQ(5, page.List().GetItemCount());

    // The next opening comes back in line view.
    page.DestroyWindow();
    Pump();
    COrderListDlg& again = OpenPage();
    // The check and the rows come from the stored choice alone, as nothing has been clicked on the
    // new page.
    EXPECT_EQ(1, again.DetailCheck().GetCheck());
    EXPECT_EQ(5, again.List().GetItemCount());
    Picture(again.m_hWnd, "order_list_lines.png");
}

TEST_F(OrderListTest, FiltersAreValuesNeverStatementText)
{
    COrderListDlg& page = OpenPage();
    struct Case {
        const wchar_t* cust;
        const wchar_t* prod;
        const wchar_t* key;
        std::vector<CString> ids;
    };
    // Filters go in as plain values: the apostrophe in O'Brien finds his order, while a quote with
    // OR, or a lone percent sign, finds nothing. The keyword is looked up in the remark (加急) and
    // in the address (东街), which SaveOrder gives to each order. 红茶 leaves out o6, which has it but
    // is older than a week.
    const Case cases[] = {
        {L"O'Brien", L"", L"", {m_o3}},
        {L"", L"红茶", L"", {m_o3, m_o1}},
        {L"", L"", L"加急", {m_o3}},
        {L"", L"", L"东街", {m_o3, m_o1, m_o2, m_o5}},
        {L"", L"", L"' OR '1'='1", {}},
        {L"张三' OR '1'='1", L"", L"", {}},
        {L"", L"", L"%", {}},
    };
    for (const Case& c : cases) {
        // All three fields are written in each round, so a filter from the round before cannot
        // narrow the next one.
        page.Customer().SetWindowTextW(c.cust);
        page.Product().SetWindowTextW(c.prod);
        page.Keyword().SetWindowTextW(c.key);
        Query();
        EXPECT_EQ(c.ids, Column(COrderListDlg::COL_ID)) << CString(c.cust).ToUtf8() << "|" << CString(c.prod).ToUtf8()
                                                        << "|" << CString(c.key).ToUtf8();
    }
    // The closed-order filter holds with a keyword too.
    page.Customer().SetWindowTextW(L"");
    page.Product().SetWindowTextW(L"");
    // o4 is inside the week and its code is typed in full, so its being closed is what keeps the
    // list empty.
    page.Keyword().SetWindowTextW(Code(m_o4));
    Query();
    EXPECT_EQ(0, page.List().GetItemCount());
    // The keyword typed as a user does, Enter on the query button.
    page.Keyword().SetWindowTextW(L"");
    ::SetFocus(page.Keyword().m_hWnd);
    TypeText(page.Keyword().m_hWnd, L"加急");
    ::SetFocus(page.GetDlgItem(COrderListDlg::IDC_QUERY)->m_hWnd);
    KeyPress(page.GetDlgItem(COrderListDlg::IDC_QUERY)->m_hWnd, VK_RETURN);
    Pump();
    EXPECT_EQ((std::vector<CString>{m_o3}), Column(COrderListDlg::COL_ID));
}

TEST_F(OrderListTest, WithoutPricePrivilegeStarsAndNoOrderButtons)
{
    SetValue(L"_ISADMIN", L"0");
    Exec(L"DELETE FROM T_User_Privilege");
    // The one right left to the user shows the list, but neither prices nor the making of orders.
    Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (1,'011801')");
    COrderListDlg& page = OpenPage();
    EXPECT_FALSE(HasTool(101));
    EXPECT_FALSE(HasTool(102));
    EXPECT_FALSE(HasTool(103));
    EXPECT_TRUE(HasTool(107));
    ASSERT_EQ(4, page.List().GetItemCount());
    // Amounts are starred in the rows and in the sum, while the count column still adds up to
    // 22.00: a starred amount must not be readable from its total.
    EXPECT_EQ((std::vector<CString>{L"*", L"*", L"*", L"*"}), Column(COrderListDlg::COL_AMOUNT));
    EXPECT_EQ(CString(L"*"), page.List().GetSumText(10));
    EXPECT_EQ(CString(L"22.00"), page.List().GetSumText(7));
    // Deleting needs its own privilege.
    Tick(0);
    ClickTool(105);
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
    // All six orders of SetUp are still there after the refusal.
    EXPECT_EQ(6, Count(L"SELECT COUNT(*) FROM T_SaleOrderMain"));
}

TEST_F(OrderListTest, TheListFillsAndQueriesOnlyWithItsOwnViewRight)
{
    // The purchase list's view code is not the order list's.
    SetValue(L"_ISADMIN", L"0");
    Exec(L"DELETE FROM T_User_Privilege");
    // A right that exists but belongs to another list. With an empty table the test could not tell
    // a wrong code from a missing one.
    Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES (1,'020401')");
    COrderListDlg& page = OpenPage();
    EXPECT_EQ(0, page.List().GetItemCount()) << "at the opening";
    Query();
    EXPECT_EQ(0, page.List().GetItemCount()) << "after the query";
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
    // The right is given while the page is open, and the next query fills the list: it is looked
    // up at each query and not just at the opening.
    Exec(L"UPDATE T_User_Privilege SET PrivCode='011801'");
    Query();
    EXPECT_EQ(4, page.List().GetItemCount());
}

TEST_F(OrderListTest, TheFirstLineTicksTheOrderAndADoubleClickOpensIt)
{
    // An extra field for sale orders is set up before the page opens, so the ticks, the link and
    // the double click are tried with such a field present.
    Exec(L"INSERT INTO T_BillExtendSet(ExtendID,BillType,PageType,Caption,FieldKey,IsShow) VALUES "
         L"('E11','销售订单',0,'交期','Text11',1)");
    COrderListDlg& page = OpenPage();
    SwitchToLines();
    const int r = Row(m_o1);
    Tick(r);
    EXPECT_TRUE(Ticked(r));
    EXPECT_TRUE(Ticked(r + 1)) << "the order's other line";
    EXPECT_FALSE(Ticked(Row(m_o2)));
    // Taking the tick off the first line takes it off the other line too. The first line leads the
    // whole order in both directions; the second speaks for itself alone.
    Tick(r);
    EXPECT_FALSE(Ticked(r + 1));
    Tick(r + 1);
    EXPECT_TRUE(Ticked(r + 1));
    EXPECT_FALSE(Ticked(r)) << "a second line ticks itself only";
    // "全选" ticks every row.
    page.AllCheck().SetCheck(1);
    // SetCheck changes the box without telling its parent, so the click notice is sent by hand;
    // without it the page would not act on the new state.
    page.SendMessage(WM_COMMAND, MAKEWPARAM(COrderListDlg::IDC_ALL, BN_CLICKED), 0);
    for (int i = 0; i < page.List().GetItemCount(); ++i) EXPECT_TRUE(Ticked(i)) << i;

    ClickCell(Row(m_o3), 2, true);
    // Host commands pile up over the test, so the counts grow from one to three and each step
    // looks at the newest entry. Text 0 is the page to open and text 3 the order's id.
    ASSERT_EQ(1u, m_host.Of(101).size());
    EXPECT_EQ(L"FKHDD01", m_host.Of(101)[0].texts[0]);
    EXPECT_EQ(std::wstring(m_o3.GetString()), m_host.Of(101)[0].texts[3]);
    // Button and command numbers are separate: the tool button 101 sends host command 100 for a
    // new order, whereas the double click above sent 101 with an id.
    ClickTool(101);
    ASSERT_EQ(1u, m_host.Of(100).size());
    EXPECT_EQ(L"FKHDD01", m_host.Of(100)[0].texts[0]);

    // The order number, a link under the date, opens the order in its editor
    // as the double click does.
    ClickCell(Row(m_o2), 2, false, true);
    ASSERT_EQ(2u, m_host.Of(101).size());
    EXPECT_EQ(L"FKHDD01", m_host.Of(101)[1].texts[0]);
    EXPECT_EQ(std::wstring(m_o2.GetString()), m_host.Of(101)[1].texts[3]);
    // The upper half of the cell is the date: a single click there opens nothing.
    ClickCell(Row(m_o1), 2, false, false);
    EXPECT_EQ(2u, m_host.Of(101).size());
    // In the order view too (the check again).
    SwitchToLines();
    ClickCell(Row(m_o1), 2, false, true);
    ASSERT_EQ(3u, m_host.Of(101).size());
    EXPECT_EQ(std::wstring(m_o1.GetString()), m_host.Of(101)[2].texts[3]);
}

TEST_F(OrderListTest, ClosingAsksOnceAndTheClosedPacketClosesTheOrderOnAnotherShop)
{
    CopyShop();
    COrderListDlg& page = OpenPage();
    SwitchToLines();
    // A draft alone: nothing to close.
    Tick(Row(m_o2));
    ClickTool(103);
    EXPECT_EQ(CString(L"请勾选需要关闭的订单！"), ToolTipText());
    EXPECT_TRUE(m_answers->MessageTexts().empty());
    // Both lines of o1 ticked with the draft; declined first.
    Tick(Row(m_o1));
    // 2 declines the question and 1 accepts it. After the refusal the order keeps status 3 and no
    // packet is written, and the ticks stay on for the second try.
    m_answers->ShowMessageBox(2);
    ClickTool(103);
    EXPECT_EQ(3, Status(m_o1));
    EXPECT_TRUE(Files().empty());
    m_answers->ShowMessageBox(1);
    ClickTool(103);
    // One question from each press, though two lines of the same order and a draft are ticked: the
    // question is asked once, not once for each line.
    ASSERT_EQ(2u, m_answers->MessageTexts().size());
    EXPECT_EQ(CString(L"您确认要关闭选中的订单吗？"), m_answers->MessageTexts()[1]);
    EXPECT_EQ(5, Status(m_o1));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_SaleOrderItem WHERE OrderStatus<>5 AND OrderID=" + m_o1));
    EXPECT_EQ(0, Status(m_o2)) << "a draft stays";
    const std::string fileKey = Scalar(L"SELECT FileKey FROM T_SaleOrderMain WHERE OrderID=" + m_o1).ToUtf8();
    // The packet names the order by its file key, not by its id.
    EXPECT_EQ(fileKey, Packet("M01_SALEORDERCLOSED_")["Data"]["FileKey"].asString());
    EXPECT_EQ(1u, Files().size());
    // The rows are searched by hand because Row would record a failure for a missing order, and
    // here missing is the wanted result.
    EXPECT_EQ(-1, [&] {
        for (int i = 0; i < page.List().GetItemCount(); ++i)
            if (page.List().Cell(i, COrderListDlg::COL_ID) == m_o1) return i;
        return -1;
    }()) << "reloaded without the closed order";
    const auto packet = TakePacket("M01_SALEORDERCLOSED_");
    const CString code = Code(m_o1);
    OnSecondShop(packet, [&] {
        EXPECT_EQ(L"5", Scalar(L"SELECT OrderStatus FROM T_SaleOrderMain WHERE BillCode='" + code + L"'"));
        // DISTINCT gives a plain 5 when the lines of the order are all closed; one open line would
        // add its own status to the text.
        EXPECT_EQ(L"5", Scalar(L"SELECT group_concat(DISTINCT OrderStatus) FROM T_SaleOrderItem WHERE BillCode='" +
                               code + L"'"));
    });
}

TEST_F(OrderListTest, DeletingTakesEachOrderWholeOrNotAtAll)
{
    CopyShop();
    COrderListDlg& page = OpenPage();
    SwitchToLines();
    ClickTool(105);
    EXPECT_EQ(CString(L"请勾选需要删除的订单！"), ToolTipText());
    const double balance = Num(L"SELECT BalanceAmount FROM T_Customer WHERE CustCode='C9'");
    EXPECT_EQ(50, balance) << "the deposit";
    ExpectAccountsMatchTheirLines();
    // o3 gets a deposit too, and cannot lose its lines: its delete must
    // leave it whole, deposit and all.
    {
        CString bank = L"银行";
        EXPECT_EQ(1, CCustomerBLL().ReceiveDeposit(L"O'Brien", L"", m_o3, Code(m_o3), bank, L"", DayText(0), L"老板", 0,
                                                   20, 0));
    }
    // Receiving the deposit fills the receipt and the balance; the order's own heading is brought
    // into line with it by hand.
    Exec(L"UPDATE T_SaleOrderMain SET GetAmount=20 WHERE OrderID=" + m_o3);
    // The trigger refuses the delete of o3's lines, so whatever the deletion did for o3 before or
    // after that step must be undone. o1 is ticked along with it to show that one order's failure
    // does not stop or undo another's deletion.
    Exec(L"CREATE TRIGGER keep_o3 BEFORE DELETE ON T_SaleOrderItem WHEN OLD.OrderID=" + m_o3 +
         L" BEGIN SELECT RAISE(ABORT,'kept'); END");
    // The codes and the file key are read now because o1's row is gone after the deletion, and the
    // log, the receipts and the packet are looked up by them.
    const CString code1 = Code(m_o1), code3 = Code(m_o3);
    const std::string key1 = Scalar(L"SELECT FileKey FROM T_SaleOrderMain WHERE OrderID=" + m_o1).ToUtf8();
    Tick(Row(m_o1)); // both lines
    Tick(Row(m_o3));
    // Two answers are queued: one for the question and one for the message naming what was kept.
    // The messages are read from the end of the list for the same reason, the question being last
    // but one.
    m_answers->ShowMessageBox(1).ShowMessageBox(1);
    ClickTool(105);
    ASSERT_GE(m_answers->MessageTexts().size(), 2u);
    EXPECT_EQ(CString(L"您确认要删除选中的订单吗？（这些订单已经完成关闭，不再处理了）"),
              m_answers->MessageTexts()[m_answers->MessageTexts().size() - 2]);
    // The order that could not be deleted is named.
    EXPECT_EQ(L"以下订单没有删除：\r\n" + code3 + L"（删除失败）\r\n", m_answers->MessageTexts().back());
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_SaleOrderMain WHERE OrderID=" + m_o1));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_SaleOrderItem WHERE OrderID=" + m_o1));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Receipts WHERE BillCode='" + code1 + L"'"));
    EXPECT_EQ(0, Num(L"SELECT BalanceAmount FROM T_Customer WHERE CustCode='C9'")) << "the deposit given back";
    // o3 whole: its lines, its deposit receipt and the customer's balance.
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_SaleOrderMain WHERE OrderID=" + m_o3));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_SaleOrderItem WHERE OrderID=" + m_o3));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Receipts WHERE BillCode='" + code3 + L"'"));
    EXPECT_EQ(20, Num(L"SELECT BalanceAmount FROM T_Customer WHERE CustCode='C8'"));
    ExpectAccountsMatchTheirLines();
    // One log row and one delete packet, for o1 alone.
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='销售订单列表' AND OperateType='删除'"));
    // The log gives the quantity of one line, the 10.00 个 of the green tea, and not the order's
    // total of 15.
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE OperateRemark='删除订单[" + code1 +
                       L"],订购数量[10.00 个],发货数量[0.00]'"));
    const auto packet = TakePacket("M01_SALEORDER_");
    const std::string key3 = Scalar(L"SELECT FileKey FROM T_SaleOrderMain WHERE OrderID=" + m_o3).ToUtf8();
    // Packets carry the file key in their names, so no name with o3's key means that no delete was
    // sent out for the order that stayed.
    for (const std::string& f : Files()) EXPECT_EQ(std::string::npos, f.find(key3)) << f;
    // The field is called BillCode but holds the order's file key.
    EXPECT_EQ(key1, Parse(packet.second)["Data"]["BillCode"].asString()) << "the order's file key";
    EXPECT_EQ(3, page.List().GetItemCount()) << "reloaded: o3, o2 and o5";
    OnSecondShop(packet, [&] {
        EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_SaleOrderMain WHERE BillCode='" + code1 + L"'"));
        EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_SaleOrderItem WHERE BillCode='" + code1 + L"'"));
        EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_SaleOrderMain WHERE BillCode='" + code3 + L"'"));
    });
}

// An order that shipped anything is kept with its deposit and named: a
// shipped count on a line, or a sale bill line pointing at one of its lines.
TEST_F(OrderListTest, AnOrderThatShippedAnythingIsKeptAndNamed)
{
    // First sign of shipping: a received count on one line of o1. Its second line has none, and
    // the order must still be kept.
    Exec(L"UPDATE T_SaleOrderItem SET RecCount=2 WHERE ID=(SELECT MIN(ID) FROM T_SaleOrderItem WHERE OrderID=" + m_o1 +
         L")");
    // Second sign: a sale bill line carries the row key of o5's line while the received count
    // stays at 0. A check of the counts alone would let this order be deleted.
    Exec(L"INSERT INTO T_SaleList(SaleID,SaleBillCode,CompanyCode,CompanyName,SaleCode,SaleCount,RowID) SELECT 99,"
         L"'XSD99','C9','张三','P1',1,RowID FROM T_SaleOrderItem WHERE OrderID=" + m_o5);
    // Makes sure the inserted line took over a row key. With an empty one, o5 would not be the
    // case this test is about.
    ASSERT_EQ(1, Count(L"SELECT COUNT(*) FROM T_SaleList WHERE RowID<>''"));
    OpenPage();
    SwitchToLines();
    const CString code1 = Code(m_o1), code5 = Code(m_o5);
    Tick(Row(m_o1));
    Tick(Row(m_o5));
    Tick(Row(m_o2));
    m_answers->ShowMessageBox(1).ShowMessageBox(1);
    ClickTool(105);
    ASSERT_FALSE(m_answers->MessageTexts().empty());
    const CString told = m_answers->MessageTexts().back();
    // Find gives the position, so 0 means the message begins with this heading. The two codes
    // below are just searched for, which leaves their order open.
    EXPECT_EQ(0, told.Find(L"以下订单没有删除：")) << told.ToUtf8();
    EXPECT_NE(-1, told.Find(code1 + L"（已经发货，不能删除）")) << told.ToUtf8();
    EXPECT_NE(-1, told.Find(code5 + L"（已经发货，不能删除）")) << told.ToUtf8();
    for (const CString& kept : {m_o1, m_o5}) {
        EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_SaleOrderMain WHERE OrderID=" + kept));
        EXPECT_LT(0, Count(L"SELECT COUNT(*) FROM T_SaleOrderItem WHERE OrderID=" + kept));
    }
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Receipts WHERE BillCode='" + code1 + L"'")) << "o1's deposit stays";
    EXPECT_EQ(50, Num(L"SELECT BalanceAmount FROM T_Customer WHERE CustCode='C9'"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_SaleOrderMain WHERE OrderID=" + m_o2)) << "the draft goes";
    // One log row, for the draft o2; the two orders that were kept leave none.
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='销售订单列表' AND OperateType='删除'"));
}

// A close that the database refuses leaves the order open and names it.
TEST_F(OrderListTest, AnOrderThatCannotBeClosedIsNamed)
{
    // The trigger fires when o3's status is updated and leaves other orders alone. o3 stands above
    // o1 in the list, so o1's closing also shows that the failure before it did not end the run.
    Exec(L"CREATE TRIGGER keep_open BEFORE UPDATE OF OrderStatus ON T_SaleOrderMain WHEN OLD.OrderID=" + m_o3 +
         L" BEGIN SELECT RAISE(ABORT,'kept'); END");
    OpenPage();
    SwitchToLines();
    Tick(Row(m_o3));
    Tick(Row(m_o1));
    // The first answer is for the question, the second for the message that names the order left
    // open.
    m_answers->ShowMessageBox(1).ShowMessageBox(1);
    ClickTool(103);
    ASSERT_EQ(2u, m_answers->MessageTexts().size());
    EXPECT_EQ(L"以下订单关闭失败，没有关闭：\r\n" + Code(m_o3) + L"\r\n", m_answers->MessageTexts()[1]);
    EXPECT_EQ(3, Status(m_o3));
    EXPECT_EQ(5, Status(m_o1));
}

TEST_F(OrderListTest, QuickShippingDeliversWhatIsLeftAndOffersTheNote)
{
    // The note's template is put in place first, since the shipment ends with an offer to print
    // it.
    CopyReport("发货单");
    COrderListDlg& page = OpenPage();
    // Refusals by the first ticked order: a draft, then a closed one.
    Tick(Row(m_o2));
    ClickTool(107);
    EXPECT_EQ(CString(L"您选择的订单有草案状态的，需要先提交为发货状态才能进行发货！"), ToolTipText());
    // Takes the tick off the draft again, so the next press finds no order ticked.
    Tick(Row(m_o2));
    ClickTool(107);
    EXPECT_EQ(CString(L"您选择的需要发货的订单！"), ToolTipText());
    Click(page.ClosedCheck().GetSafeHwnd());
    Pump();
    Tick(Row(m_o4));
    ClickTool(107);
    EXPECT_EQ(CString(L"您选择的订单有已关闭状态的，不允许再次发货！"), ToolTipText());
    Tick(Row(m_o4));
    // None of the three refusals has saved a sale bill.
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Sale"));

    // 4 of the green tea went before: 6 and 5 go now.
    Exec(L"UPDATE T_SaleOrderItem SET RecCount=4 WHERE ProdID='P1' AND OrderID=" + m_o1 +
         L"; UPDATE T_SaleOrderMain SET RecCount=4 WHERE OrderID=" + m_o1);
    // What the customer owes before the shipment, to be compared with the same figure afterwards.
    const double owedBefore = Num(L"SELECT CurAmount FROM T_Customer WHERE CustCode='C9'");
    Tick(Row(m_o1));
    Tick(Row(m_o5)); // only the first ticked order goes
    m_answers->ShowMessageBox(1);
    ClickTool(107);
    ASSERT_EQ(1u, m_answers->MessageTexts().size());
    EXPECT_EQ(CString(L"订单发货成功！\r\n\r\n是否立即打印发货单？\r\n\r\n点【是】立即打印！"), m_answers->MessageTexts()[0]);
    ASSERT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Sale"));
    const CString code = Code(m_o1);
    const CString sale = Scalar(L"SELECT BillCode FROM T_Sale");
    EXPECT_EQ(L"订单号：" + code, Scalar(L"SELECT Remark FROM T_Sale"));
    EXPECT_EQ(DayText(0), Scalar(L"SELECT BillDate FROM T_Sale"));
    EXPECT_EQ(L"绿茶 6|红茶 5", Scalar(L"SELECT group_concat(SaleContent||' '||printf('%g',SaleShowCount),'|') FROM "
                                       L"(SELECT * FROM T_SaleList ORDER BY ID)"));
    // 6 × 30 + 5 × 40 = 380: what is left is billed, not the full order of 500.
    EXPECT_EQ(380, Num(L"SELECT BillAmount FROM T_Sale"));
    EXPECT_EQ(0, Num(L"SELECT GetAmount FROM T_Sale"));
    // The received counts grow by what was shipped: 4 + 6 = 10 and 0 + 5 = 5. Both now equal the
    // ordered counts, which closes the order.
    EXPECT_EQ(L"10|5", Scalar(L"SELECT group_concat(printf('%g',RecCount),'|') FROM (SELECT * FROM T_SaleOrderItem "
                               L"WHERE OrderID=" + m_o1 + L" ORDER BY ID)"));
    EXPECT_EQ(5, Status(m_o1)) << "every line received";
    EXPECT_EQ(0, Num(L"SELECT RecCount FROM T_SaleOrderItem WHERE OrderID=" + m_o5)) << "o5 stays";
    // The whole 380 is added to the debt, as nothing is received with a quick shipment; the
    // deposit of 50 is not set against it here.
    EXPECT_EQ(owedBefore + 380, Num(L"SELECT CurAmount FROM T_Customer WHERE CustCode='C9'"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_VipMemberScore")) << "nothing received, no points";
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_ProdIMEI")) << "an order ships no serial numbers";
    ExpectAccountsMatchTheirLines();
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='记销售' AND OperateType='新增' AND OperateRemark="
                       L"'订单转销售发货  销售单号" + sale + L" 订单号" + code + L" 金额380.00  折后:0.00 收:0.00'"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM S_Bill2BillLog WHERE FromID='" + code + L"' AND ToID='" + sale +
                       L"' AND ExBillType=1"));
    bool salePacket = false;
    // The packet is recognised by the sale bill's code in its file name.
    for (const std::string& f : Files()) salePacket = salePacket || f.find(sale.ToUtf8()) != std::string::npos;
    EXPECT_TRUE(salePacket) << "the sale bill's packet";
    // Printed: the note of the shipped order.
    ASSERT_EQ(1u, m_host.Of(114).size());
    EXPECT_EQ(L"发货单", m_host.Of(114)[0].texts[0]);
    EXPECT_EQ(1, m_host.Of(114)[0].p2);
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE OperateType='打印' AND OperateRemark='单据号：" + code + L"'"));
    EXPECT_EQ(L"已关闭", page.List().Cell(Row(m_o1), COrderListDlg::COL_STATUS)) << "reloaded";

    // Nothing left of it: refused, nothing saved.
    Tick(Row(m_o1));
    ClickTool(107);
    EXPECT_EQ(CString(L"您选择的订单有已关闭状态的，不允许再次发货！"), ToolTipText());
    // Setting the status back by hand gets past the refusal for closed orders, so the press
    // reaches the next check: an open order whose lines have nothing left.
    Exec(L"UPDATE T_SaleOrderMain SET OrderStatus=1 WHERE OrderID=" + m_o1);
    Query();
    Tick(Row(m_o1));
    // The last hint is removed first, so the text read below must come from this press.
    CVelToolTips::DestroyInstance();
    ClickTool(107);
    EXPECT_EQ(CString(L"该订单的货品已经全部发货，没有需要发货的货品！"), ToolTipText());
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Sale"));
}

TEST_F(OrderListTest, AFailingShipmentLeavesNoBillAndNoTrace)
{
    COrderListDlg& page = OpenPage();
    // Refusing the sale bill's line makes the shipment fail partway. Bill, received counts, log,
    // link to the order, packet and status must then all be as before; a single leftover would
    // mean that a step was done outside the transaction.
    Exec(L"CREATE TRIGGER no_sale BEFORE INSERT ON T_SaleList BEGIN SELECT RAISE(ABORT,'disk full'); END");
    Tick(Row(m_o1));
    ClickTool(107);
    EXPECT_FALSE(ToolTipText().IsEmpty());
    EXPECT_TRUE(m_answers->MessageTexts().empty()) << "no print question";
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Sale"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_SaleOrderItem WHERE RecCount<>0"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Log WHERE FuncName='记销售'"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM S_Bill2BillLog"));
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(3, Status(m_o1));
    (void)page;
}

TEST_F(OrderListTest, TickedLinesOfOneCustomerBecomeOneSaleBill)
{
    COrderListDlg& page = OpenPage();
    SwitchToLines();
    Exec(L"UPDATE T_SaleOrderItem SET RecCount=4 WHERE ProdID='P1' AND OrderID=" + m_o1);
    Query();
    // Two customers: refused whatever their order.
    Tick(Row(m_o3));
    Tick(Row(m_o1));
    ClickTool(102);
    EXPECT_EQ(CString(L"系统不允许同时签收不同供应商的订单，请选择同一个供应商的订单签收！"), ToolTipText());
    EXPECT_TRUE(m_host.Of(122).empty());
    Tick(Row(m_o3));
    Tick(Row(m_o5));
    ClickTool(102);
    ASSERT_EQ(1u, m_host.Of(122).size());
    // Text 0 is the sale bill's page and text 3 the ticked lines as a JSON array, the same text
    // that is given to the bill further down.
    const HostCommand c = m_host.Of(122)[0];
    EXPECT_EQ(L"FKHXSD02", c.texts[0]);
    EXPECT_EQ(0, c.p2);
    EXPECT_EQ(1, c.p3);
    const Json::Value doc = CJsonHelper::ParseJsonData(CString(c.texts[3].c_str()));
    ASSERT_TRUE(doc.isArray());
    // Two lines of o1 and one of o5, in the order of the list.
    ASSERT_EQ(3u, doc.size());
    // The row key ties a sale line to the order line it came from. Comparing it for each line
    // shows that the later save can count the delivery on the right one.
    auto rowID = [&](const CString& id, const wchar_t* prod) {
        return Scalar(L"SELECT RowID FROM T_SaleOrderItem WHERE ProdID='" + CString(prod) + L"' AND OrderID=" + id)
            .ToUtf8();
    };
    EXPECT_EQ("绿茶", doc[0]["SaleContent"].asString());
    // What is left is handed over: 10 - 4 = 6, not the ordered 10.
    EXPECT_EQ("6.00", doc[0]["SaleShowCount"].asString());
    EXPECT_EQ(rowID(m_o1, L"P1"), doc[0]["RowID"].asString());
    EXPECT_EQ("红茶", doc[1]["SaleContent"].asString());
    EXPECT_EQ("5.00", doc[1]["SaleShowCount"].asString());
    EXPECT_EQ(rowID(m_o1, L"P2"), doc[1]["RowID"].asString());
    EXPECT_EQ("张三", doc[1]["CustName"].asString());
    // The box line: its own rate, count and the box's sale price as the
    // standard price (never one made from the purchase price).
    const Json::Value& box = doc[2];
    EXPECT_EQ("箱", box["SaleShowUnit"].asString());
    EXPECT_EQ("个", box["SaleUnit"].asString());
    EXPECT_EQ("12.000", box["Coffient"].asString());
    // 2 boxes × 12 = 24 pieces. The box sells for 1100 and was ordered at 1000, so the rate is
    // 1000 / 1100 = 0.909, shown as 0.91.
    EXPECT_EQ("24.00", box["SaleCount"].asString());
    EXPECT_EQ("1100.00", box["SalePrice"].asString());
    // The first four characters are compared, so the number of decimals in this field is left
    // open.
    EXPECT_EQ("1100", CString(box["SaleShowPrice"].asString().c_str()).Left(4).ToUtf8());
    EXPECT_EQ("1000.00", box["SaleDiscountPrice"].asString());
    EXPECT_EQ("0.91", box["SaleDiscountRate"].asString());
    EXPECT_EQ(rowID(m_o5, L"P1"), box["RowID"].asString());

    // The sale bill takes the lines and, saved there, delivers exactly them.
    auto* bill = OpenSettled<CSaleBillDlg>(L"FKHXSD02");
    ASSERT_NE(nullptr, bill);
    // The handler is called directly with the recorded text, in place of the main window passing
    // the command on.
    bill->OnHostCommand(122, 0, 0, 1, CCustPluginDlg::Arg(CString(c.texts[3].c_str())));
    ASSERT_EQ(3, bill->Lines().RowCount());
    // The first order's deposit of 50 is offered from the customer's balance.
    EXPECT_EQ(CString(L"50.00"), bill->Extension(CSaleBillDlg::IDC_BALBTN).GetItemValue(L"BalAmount", false));
    bill->SendMessage(CVelToolBar::MSG_COMMAND, CVelToolBar::ID_SAVE, 0);
    EXPECT_EQ(CString(L"单据保存成功！"), ToolTipText());
    EXPECT_EQ(CString(L"50.00"), Scalar(L"SELECT printf('%.2f',BalAmount) FROM T_Sale"));
    // Saving the bill adds its counts to the order lines: 4 + 6 = 10 for the green tea and 0 + 5 =
    // 5 for the red.
    EXPECT_EQ(L"10|5", Scalar(L"SELECT group_concat(printf('%g',RecCount),'|') FROM (SELECT * FROM T_SaleOrderItem "
                               L"WHERE OrderID=" + m_o1 + L" ORDER BY ID)"));
    // The received count is kept in the ordered unit: 2 boxes, not the 24 pieces.
    EXPECT_EQ(L"2", Scalar(L"SELECT printf('%g',RecCount) FROM T_SaleOrderItem WHERE OrderID=" + m_o5));
    // The orders that were not handed over have nothing received.
    EXPECT_EQ(0, Num(L"SELECT SUM(RecCount) FROM T_SaleOrderItem WHERE OrderID IN (" + m_o2 + L"," + m_o3 + L"," +
                     m_o6 + L")"));
    ExpectAccountsMatchTheirLines();
    (void)page;
}

TEST_F(OrderListTest, OrderViewTakesEveryLineOfEachTickedOrder)
{
    COrderListDlg& page = OpenPage();
    // Removing the product while the order still has a line for it gives the hand-over a line
    // without a product record.
    Exec(L"DELETE FROM T_Prod WHERE ProdID='P2'");
    Tick(Row(m_o1));
    ClickTool(102);
    ASSERT_EQ(1u, m_host.Of(122).size());
    const Json::Value doc = CJsonHelper::ParseJsonData(CString(m_host.Of(122)[0].texts[3].c_str()));
    ASSERT_EQ(1u, doc.size()) << "the removed product's line is left out";
    EXPECT_EQ("绿茶", doc[0]["SaleContent"].asString());
    // In the order view the lines carry an empty OrderID.
    EXPECT_EQ("", doc[0]["OrderID"].asString());
    EXPECT_EQ("10.00", doc[0]["SaleShowCount"].asString());
    // Only the removed product's order: nothing valid.
    Tick(Row(m_o1));
    // o1 has just been unticked, and o3 has the removed red tea as its one line, so nothing is
    // left to hand over and no second command goes out.
    Tick(Row(m_o3));
    ClickTool(102);
    EXPECT_EQ(CString(L"请选择有效的订单签收！"), ToolTipText());
    EXPECT_EQ(1u, m_host.Of(122).size());
    (void)page;
}

TEST_F(OrderListTest, TheDeliveryNotePrintsThroughTheReportEngine)
{
    COrderListDlg& page = OpenPage();
    // Without the template nothing goes to the host.
    Tick(Row(m_o1));
    // Button 200 prints and sends host command 114; button 201 previews and sends 115. Each writes
    // its own log row, checked below as 打印 and 预览.
    ClickTool(200);
    EXPECT_EQ(CString(L"您选择的默认打印模板[发货单]不存在，请重新选择打印模板！"), ToolTipText());
    EXPECT_TRUE(m_host.Of(114).empty());
    CopyReport("发货单");
    // A ticked draft above another order stops it.
    Tick(Row(m_o1));
    // o1 has been unticked, which leaves the draft o2 above o5. The draft comes first and stops
    // the print, although o5 could be printed.
    Tick(Row(m_o2));
    Tick(Row(m_o5));
    ClickTool(200);
    EXPECT_EQ(CString(L"您选择的订单有草案状态的，需要先提交为发货状态才能进行打印发货单！"), ToolTipText());
    EXPECT_TRUE(m_host.Of(114).empty());
    Tick(Row(m_o2));
    Tick(Row(m_o5));
    Tick(Row(m_o1));
    ClickTool(201);
    ASSERT_EQ(1u, m_host.Of(115).size());
    ClickTool(200);
    ASSERT_EQ(1u, m_host.Of(114).size());
    const CString code = Code(m_o1);
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE OperateType='预览' AND OperateRemark='单据号：" + code + L"'"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE OperateType='打印' AND OperateRemark='单据号：" + code + L"'"));
    // The printer settings are stored under the template's name and set before the host loads its
    // report list. The PDF printer turns the note into a file whose text can be read back.
    CUtil::SetVelClientINIVal(L"PRINTER", L"发货单", vel::report::kPdfPrinterName);
    CUtil::SetVelClientINIVal(L"PRINTER", L"发货单_PaperName", L"A4");
    CUtil::SetVelClientINIVal(L"PRINTER", L"发货单_Orientation", L"1");
    ASSERT_TRUE(CPrintHost::GetInstance()->LoadRptList());
    // The test host just records command 114, so the printing is started here by hand. It uses the
    // rows that the presses above put into the print database.
    CPrintHost::GetInstance()->ShowPrintDlg(0, L"发货单", 1);
    const QStringList pdfs = QDir(QString::fromStdString(Path("Print"))).entryList({QStringLiteral("发货单_*.pdf")}, QDir::Files);
    ASSERT_EQ(1, pdfs.size());
    const std::string text = PdfText("Print/" + pdfs[0].toStdString());
    EXPECT_NE(std::string::npos, text.find(code.ToUtf8())) << text;
    EXPECT_NE(std::string::npos, text.find("绿茶")) << text;
    EXPECT_NE(std::string::npos, text.find("红茶")) << text;
    // The print host is one shared object; it is removed so that its loaded reports do not reach
    // into the next test.
    CPrintHost::DestroyInstance();
    (void)page;
}

// A note whose rows cannot be made (its lines gone, or the print database
// refusing them) prints nothing: the table would print the note filled before.
TEST_F(OrderListTest, ADeliveryNoteWhosePrintRowsCannotBeMadePrintsNothing)
{
    COrderListDlg& page = OpenPage();
    CopyReport("发货单");
    Tick(Row(m_o1));
    ClickTool(200);
    // This print succeeds and leaves o1's rows in the print table. They are what a failing note
    // would wrongly print, so the cases below must not send any further command.
    ASSERT_EQ(1u, m_host.Of(114).size());
    Tick(Row(m_o1));
    struct Spoilt {
        const CString* order;
        std::function<void()> spoil;
        int cmd;
    };
    // The first case deletes the order's lines and then prints; the second drops the print table
    // and then previews. Each has its own button, so both ways out are tried. The dropped table
    // comes last because no note can be made after it.
    const Spoilt cases[] = {
        {&m_o3, [&] { Exec(L"DELETE FROM T_SaleOrderItem WHERE OrderID=" + m_o3); }, 200},
        {&m_o1, [] { CPrintDBAdapter::GetInstance()->ExecDML(L"DROP TABLE B_SALEBILL"); }, 201},
    };
    for (const Spoilt& c : cases) {
        c.spoil();
        Tick(Row(*c.order));
        // Makes sure the order is ticked; otherwise the refusal could come from an empty choice
        // and not from the missing rows.
        ASSERT_TRUE(Ticked(Row(*c.order)));
        CVelToolTips::DestroyInstance();
        ClickTool(c.cmd);
        EXPECT_EQ(CString(L"生产打印数据失败，请联系客服！"), ToolTipText()) << c.cmd;
        EXPECT_EQ(1u, m_host.Of(114).size()) << c.cmd;
        EXPECT_TRUE(m_host.Of(115).empty()) << c.cmd;
        // Only the first note's print is logged.
        EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_Log WHERE OperateType IN ('预览','打印')")) << c.cmd;
        Tick(Row(*c.order));
    }
    (void)page;
}

// A line view longer than the rows the list keeps made: every row, as the
// list makes it when shown, is the line view statement's row in its order;
// ticks made with the mouse, a header sort and a double click work on rows
// made again.
TEST_F(OrderListTest, ALongLineViewShowsTheStatementsRowsMadeWhenShown)
{
    // 260 × 5 = 1300 lines, and with the five lines of SetUp's orders 1305, which is more than the
    // list keeps.
    constexpr int kBulk = 260; // of 5 lines each: beyond the 1024 rows kept made
    // The bulk orders are dated five days back, inside the first week and older than o5, and have
    // status 3, so they are listed as open orders.
    Exec(L"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" + N(kBulk) +
         L") INSERT INTO T_SaleOrderMain(BillCode,ClientBillCode,BillDate,CompanyCode,CompanyName,FileKey,BillAmount,"
         L"DiscountRate,GetAmount,OrderStatus,AuditStatus,UserName,Remark,SendAddr) SELECT printf('BULK%04d',i),"
         L"printf('PD%04d',i),'" + DayText(5) + L"','C9','张三',printf('FK%04d',i),100,1,0,3,3,'老板','','' FROM n");
    // Count, received count and amount vary with the line number, and the count also with the
    // order, so a row made from the wrong record shows. Where the order id is a multiple of 7, the
    // first line has 1 ordered and 1 received and so nothing left. The row key is the order's file
    // key with the line number.
    Exec(L"INSERT INTO T_SaleOrderItem(OrderID,BillCode,CompanyCode,CompanyName,ProdID,ProdItemID,ProdName,"
         L"ProdShowUnitCode,OrderCount,RecCount,ProdAmount,ProdDiscountPrice,BillDate,RowID,OrderStatus,Remark) "
         L"SELECT M.OrderID,M.BillCode,'C9','张三',CASE k%2 WHEN 0 THEN 'P1' ELSE 'P2' END,'',"
         L"CASE k%2 WHEN 0 THEN '绿茶' ELSE '红茶' END,'111',k+M.OrderID%7,k%3,10*k,10,M.BillDate,M.FileKey||'-'||k,3,'' "
         L"FROM T_SaleOrderMain M,(SELECT 1 k UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 UNION ALL "
         L"SELECT 5) WHERE M.BillCode LIKE 'BULK%' ORDER BY M.OrderID,k");
    COrderListDlg& page = OpenPage();
    SwitchToLines();
    COrderListCtrl& list = page.List();
    // What the line view statement gives for the first week, open orders.
    struct Expected {
        CString id, rowID, ordered, left;
    };
    std::vector<Expected> rows;
    double ordered = 0, amount = 0;
    {
        // The query lives in its own block, so it is finished before the page works on the same
        // database.
        CppSQLite3Query q =
            CCustomerBLL().GetSaleOrderItemListQ(DayText(7), DayText(0), L"", L"", L"", L"1");
        for (; !q.eof(); q.nextRow()) {
            const double o = q.getFloatField(L"OrderCount"), r = q.getFloatField(L"RecCount");
            // The expected texts are built as the list shows them: count with unit, and a plain 0
            // without decimals when less than 0.000001 is left, which also catches rounding
            // remainders.
            rows.push_back({q.getStringField(L"OrderID"), q.getStringField(L"RowID"),
                            CUtil::GetFormatString(o, 2) + L" " + q.getStringField(L"ShowUnitName"),
                            o - r < 0.000001 ? CString(L"0") : CUtil::GetFormatString(o - r, 2)});
            ordered += o;
            amount += q.getFloatField(L"ProdAmount");
        }
    }
    ASSERT_EQ(static_cast<int>(rows.size()), kBulk * 5 + 5);
    ASSERT_EQ(list.GetItemCount(), static_cast<int>(rows.size()));
    EXPECT_EQ(CUtil::GetFormatString(ordered, 2), list.GetSumText(7));
    EXPECT_EQ(CUtil::GetFormatString(amount, 2), list.GetSumText(10));

    // The first line of an order far down ticks its lines, by the mouse.
    const int far = list.GetItemCount() - 10;
    // Steps back to the first line of the order found there, because ticking a later line would
    // tick that line alone.
    int first = far;
    while (list.Cell(first - 1, COrderListDlg::COL_ID) == list.Cell(far, COrderListDlg::COL_ID)) --first;
    Tick(first);
    ASSERT_TRUE(Ticked(first));
    EXPECT_TRUE(Ticked(first + 1));
    // Kept as an id, since the row number no longer fits once the list is sorted.
    const CString tickedOrder = list.Cell(first, COrderListDlg::COL_ID);

    // Every row read as the list shows it, made afresh past the rows kept.
    const auto expectRows = [&](bool reversed) {
        const int n = static_cast<int>(rows.size());
        for (int i = 0; i < n; ++i) {
            // The sorted list is expected to be the statement's order turned round exactly, so one
            // set of rows serves both directions.
            const Expected& e = rows[static_cast<size_t>(reversed ? n - 1 - i : i)];
            ASSERT_EQ(e.rowID, list.GetItemText(i, COrderListDlg::COL_ROWID)) << i;
            ASSERT_EQ(e.id, list.GetItemText(i, COrderListDlg::COL_ID)) << i;
            ASSERT_EQ(e.ordered, list.GetItemText(i, COrderListDlg::COL_ORDERCOUNT)) << i;
            ASSERT_EQ(e.left, list.GetItemText(i, COrderListDlg::COL_LEFT)) << i;
            ASSERT_EQ(list.GetItemText(i, COrderListDlg::COL_CODE), list.Cell(i, COrderListDlg::COL_CODE)) << i;
            // Ticks are checked on each row in both ways: the chosen order's lines have one and no
            // other row has. A tick kept by position would land on other orders after the sort.
            ASSERT_EQ(e.id == tickedOrder, Ticked(i)) << i;
        }
    };
    // Reading all 1305 rows from the top goes past the number kept, so rows have to be made again,
    // and the ticks must come through that.
    expectRows(false);
    // Its tick survived the row made again: a click takes it off.
    Tick(first);
    EXPECT_FALSE(Ticked(first));
    EXPECT_FALSE(Ticked(first + 1));
    Tick(first);

    // Two clicks on the number's header: up, then down.
    CRect head;
    for (int i = 0; i < 2; ++i) {
        // The header's rectangle is fetched for each click, as the first sort may have changed the
        // layout.
        list.GetHeaderCtrl()->GetItemRect(0, &head);
        Click(list.GetHeaderCtrl()->m_hWnd, head.CenterPoint());
        Pump();
    }
    expectRows(true);
    Picture(page.m_hWnd, "order_list_long_lines.png");

    // A double click on a row made after the sort opens its order.
    const int last = list.GetItemCount() - 1;
    ClickCell(last, 2, true);
    ASSERT_EQ(1u, m_host.Of(101).size());
    // With the order turned round, the last row is the statement's first.
    EXPECT_EQ(std::wstring(rows.front().id.GetString()), m_host.Of(101)[0].texts[3]);

    // Closing takes the ticked order alone.
    m_answers->ShowMessageBox(1);
    ClickTool(103);
    EXPECT_EQ(5, Status(tickedOrder));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_SaleOrderMain WHERE OrderStatus=5 AND BillCode LIKE 'BULK%'"));
    // One order of five lines has gone: 1305 - 5 = 1300.
    EXPECT_EQ(static_cast<int>(rows.size()) - 5, list.GetItemCount()) << "reloaded without it";

    // "全选" ticks every row, also rows not made yet.
    page.AllCheck().SetCheck(1);
    page.SendMessage(WM_COMMAND, MAKEWPARAM(COrderListDlg::IDC_ALL, BN_CLICKED), 0);
    // Every 97th row and then the last one are looked at, a sample that reaches far past the rows
    // on the screen.
    for (int i = 0; i < list.GetItemCount(); i += 97) EXPECT_TRUE(Ticked(i)) << i;
    EXPECT_TRUE(Ticked(list.GetItemCount() - 1));
    // The row after the last one gives an empty text and no error.
    EXPECT_EQ(CString(), list.GetItemText(list.GetItemCount(), COrderListDlg::COL_ID));
}

TEST_F(OrderListTest, OnlyWholeNumbersCloseOrders)
{
    // Joins the statuses of all orders and all lines into one text, sorted by id, so a single
    // comparison shows a change to any of them.
    const CString statuses = L"SELECT (SELECT group_concat(OrderStatus) FROM (SELECT OrderStatus FROM T_SaleOrderMain "
                             L"ORDER BY OrderID))||'/'||(SELECT group_concat(OrderStatus) FROM (SELECT OrderStatus FROM "
                             L"T_SaleOrderItem ORDER BY ID))";
    const CString before = Scalar(statuses);
    const CString o1 = m_o1;
    // Each of these must be refused as a whole: an empty text, letters, SQL behind a number, and a
    // list with empty places. Some begin with o1's real id, so o1 staying open shows that the good
    // part was not used.
    const CString bad[] = {L"", L"abc", o1 + L") OR (1=1", o1 + L",2 OR 1=1", o1 + L";DELETE FROM T_Sale", o1 + L",,"};
    for (const CString& ids : bad) {
        EXPECT_EQ(0, CCustomerBLL().SetSaleOrderListStatus(ids)) << ids.ToUtf8();
        EXPECT_EQ(before, Scalar(statuses)) << ids.ToUtf8();
    }
    // Blanks after the comma are accepted. Both orders close together with their lines, and o5,
    // which is not in the list, stays open.
    EXPECT_EQ(1, CCustomerBLL().SetSaleOrderListStatus(m_o1 + L", " + m_o3));
    for (const CString& id : {m_o1, m_o3}) {
        EXPECT_EQ(5, Status(id));
        EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_SaleOrderItem WHERE OrderStatus<>5 AND OrderID=" + id));
    }
    EXPECT_EQ(3, Status(m_o5));
}

} // namespace
} // namespace vel::testing
