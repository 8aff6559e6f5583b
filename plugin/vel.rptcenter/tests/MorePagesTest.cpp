// The commission, aging and extended profit pages as a user works them in
// the report centre: dates, employee or customer picked, the statistics
// button pressed, rows and totals read off the list, exports read back.
#include "EmpPerformRptDlg.h"
#include "EmpPerformRptProdDlg.h"
#include "ExportCapture.h"
#include "PaymentListDlg.h"
#include "ProfitRows.h"
#include "RptTestFixture.h"
#include "SaleProfitExDlg.h"
#include "SpreadsheetFile.h"

#include <algorithm>

namespace vel::testing {
namespace {

// Drives report pages through the report centre window and checks the list cells, the column
// totals, the exported workbook or staged table, and the commands sent to the host. The base
// fixture fills in products and employees, captures exports and opens the centre. Its derived
// fixtures add commission or debt data. A test calls Show to open a page with May 2024 as its
// range, then Query to press the button, then Rows to read the cells as text. Data goes into the
// database before the query that should see it, and an export comes after the query whose rows it
// writes.
class PagesTest : public RptWindowTest {
protected:
    void SetUp() override
    {
        // The base SetUp comes first because the rows below go into its database. The centre is
        // opened last, when the products, the employees and the export capture are in place.
        RptWindowTest::SetUp();
        AddType(db(), L"T1", L"饮料", L"食品->饮料");
        AddProduct(db(), L"P1", L"A01", L"绿茶");
        AddProduct(db(), L"P2", L"B01", L"衬衫");
        db().ExecDML(L"INSERT INTO T_User(ID,UserName) VALUES(11,'小王'),(12,'小李')");
        m_exports = std::make_unique<CExportCapture>(Path("export"));
        m_plugMain->m_textCommands.push_back(123);
        m_centre = OpenCentre();
        ASSERT_NE(nullptr, m_centre);
    }
    // As a user types a name that is in no row of the drop-down.
    void TypeEmployee(CVelSelectWnd& sel, const wchar_t* name)
    {
        // The old text is cleared first, as typing would add to it. The drop-down is closed
        // afterwards so that it does not stay open over the page when the next click comes.
        sel.SetWindowTextW(L"");
        Click(sel.GetEdit().m_hWnd);
        TypeText(sel.GetEdit().m_hWnd, name);
        sel.HideDropWnd(1);
        Pump();
    }
    // Counts the 106 commands whose text is this function code, so a test can tell one record from
    // several.
    size_t Usages(const wchar_t* code) const
    {
        const auto all = Commands(106);
        return static_cast<size_t>(
            std::count_if(all.begin(), all.end(), [code](const HostCommandRecord& r) { return r.text1 == code; }));
    }
    void TearDown() override
    {
        // The capture was made after the base SetUp, so it is released before the base TearDown.
        m_exports.reset();
        RptWindowTest::TearDown();
    }
    // Returns null, with a failure recorded, when the code opens a page of another class, so
    // callers assert on the result before using it. The range set here is why rows dated in June
    // stay out of a report that goes by date.
    template <class Page> Page* Show(const wchar_t* code)
    {
        m_centre->ShowReport(code);
        auto* page = dynamic_cast<Page*>(m_centre->CurrentPage());
        // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that
        // returns void.
        EXPECT_NE(nullptr, page);
        if (page) {
            page->FromDate().SetTime(COleDateTime(2024, 5, 1, 0, 0, 0));
            page->ToDate().SetTime(COleDateTime(2024, 5, 31, 0, 0, 0));
            Pump();
        }
        return page;
    }
    void Query(CRptRangePage* page)
    {
        MouseAway();
        Click(page->QueryButton().m_hWnd);
        Pump();
    }
    // Joins the chosen cells of each row with bars, in the order of cols, so a whole list compares
    // as one vector. The bar is added only once the row has text, so an empty first cell leaves no
    // bar: cells "" and "x" give "x".
    static std::vector<CString> Rows(CRptRangePage* page, std::initializer_list<int> cols)
    {
        std::vector<CString> out;
        for (int r = 0; r < page->List().GetItemCount(); ++r) {
            CString row;
            for (int c : cols) row += (row.IsEmpty() ? L"" : L"|") + page->List().Text(r, c);
            out.push_back(row);
        }
        return out;
    }
    // Every text of the first sheet's first rows.
    std::vector<std::wstring> SheetTexts(const std::string& path, int rows, int cols)
    {
        std::vector<std::wstring> out;
        vel::office::Book book;
        EXPECT_TRUE(vel::office::ReadBook(path, book));
        if (book.sheets.empty()) return out;
        // Sheet rows and columns count from 1, and cells that are absent are skipped, so the
        // result holds no positions, only the texts found.
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c)
                if (const auto* cell = book.sheets[0].At(r, c)) {
                    // A cell without text is given as its number with two decimals, so 30 is
                    // looked up as "30.00", as the list shows it.
                    CString number;
                    number.Format(L"%.2f", cell->number);
                    out.push_back(cell->text.empty() ? std::wstring(number.GetString()) : cell->text);
                }
        return out;
    }
    // Matches a whole cell, not a part of one.
    static bool Has(const std::vector<std::wstring>& texts, const wchar_t* want)
    {
        return std::find(texts.begin(), texts.end(), std::wstring(want)) != texts.end();
    }
    CRptCenterMainDlg* m_centre = nullptr;
    std::unique_ptr<CExportCapture> m_exports;
    const std::vector<std::string>& Saved() const { return m_exports->Saved(); }
};

class CommissionPageTest : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        // The last value is the seller's ID: 11 has W1 and W3, 100 + 200 = 300, and 12 has W2, 50.
        AddSale(db(), {L"W1", L"2024-05-03", L"顾客甲", L"P1", L"", 1, 100, 100, 1, 1, 0, 0, 11});
        AddSale(db(), {L"W2", L"2024-05-04", L"顾客甲", L"P2", L"", 1, 50, 50, 1, 1, 0, 0, 12});
        AddSale(db(), {L"W3", L"2024-05-05", L"顾客乙", L"P2", L"", 2, 100, 200, 1, 1, 0, 0, 11});
        // Each bill gets one receipt for its full amount on its own date, so no bill is left
        // partly paid.
        for (const wchar_t* bill : {L"W1", L"W2", L"W3"})
            db().ExecBound(L"INSERT INTO T_Receipts(RecCode,BillID,BillCode,BillType,RecAmount,RecDate,ProjectID) "
                           L"SELECT 'R'||BillCode,0,BillCode,1,BillAmount,BillDate,1 FROM T_Sale WHERE BillCode=?",
                           {CString(bill)});
        // Three card openings by 小王, one outside the range.
        for (const wchar_t* date : {L"2024-05-06", L"2024-05-07", L"2024-05-08", L"2024-06-08"})
            db().ExecBound(L"INSERT INTO T_CustSerCard(CSCID,CustID,BillCode,ProdID,StartDate,AdviserID) "
                           L"VALUES('K'||?,'1','KK'||?,'SV1',?,11)",
                           {CString(date), CString(date), CString(date)});
        // The one care record, 40 done by 12, is where the care row of 小李 comes from.
        Exec(L"INSERT INTO T_CSRecords(CSRecordID,BillCode,CustID,CSCID,BonusPrice,DoneDate,AdviserID,DoUserID) "
             L"VALUES('C1','FW1','1','K1',40,'2024-05-09',12,12)");
        // Type 1 pays 5 percent, so 300 gives 15.00. Type 2 pays 10 for each opening, so three
        // give 30.00. Type 4 has a single step, and an amount of 40 gets its rate of 2 percent,
        // 0.80.
        Exec(L"INSERT INTO T_BonusSetting(TypeID,BonusType,BonusVal) VALUES(1,'固定比例','5'),(2,'固定金额','10'),"
             L"(4,'阶梯比例','[{\"rowno\":\"1\",\"RefAmt\":\"1000\",\"BonusRate\":\"2\"}]')");
    }
};

using E = CEmpPerformRptDlg;
using EP = CEmpPerformRptProdDlg;

TEST_F(CommissionPageTest, EachKindPerEmployeeWithItsCommissionAndMoneyTotals)
{
    auto* page = Show<E>(L"FYGYJTJBB01");
    ASSERT_NE(nullptr, page);
    // Nobody is picked yet and the box shows its prompt, which the query takes as all employees.
    EXPECT_EQ(CString(L"请选择"), [&] {
        CString s;
        page->Employee().GetWindowTextW(s);
        return s;
    }());
    Query(page);
    EXPECT_EQ((std::vector<CString>{L"1|小王|产品|300.00|5.00|15.00|固定比例", L"2|小李|产品|50.00|5.00|2.50|固定比例",
                                    L"3|小王|开卡|3.00|10.00|30.00|固定金额", L"4|小李|护理业绩|40.00|2.00|0.80|阶梯比例"}),
              Rows(page, {E::COL_NO, E::COL_USER, E::COL_TYPE, E::COL_AMOUNT, E::COL_RATE, E::COL_BONUS, E::COL_REMARK}));
    // Three openings are no money: the amount total is of the money alone.
    EXPECT_EQ(CString(L"390.00"), page->List().GetSumText(E::COL_AMOUNT));
    // The commission on openings is money, so it does count here: 15.00 + 2.50 + 30.00 + 0.80.
    EXPECT_EQ(CString(L"48.30"), page->List().GetSumText(E::COL_BONUS));
    Picture(m_centre->m_hWnd, "commission_by_employee.png");

    // One employee, and a name that is nobody's.
    page->Employee().SetSelItemWithSelOK(L"小王", 0);
    // The pick has to be settled before the query reads the box.
    EXPECT_TRUE(PumpUntilSettled(page->Employee().GetSafeHwnd()));
    Query(page);
    EXPECT_EQ((std::vector<CString>{L"小王|产品", L"小王|开卡"}), Rows(page, {E::COL_USER, E::COL_TYPE}));
    TypeEmployee(page->Employee(), L"无此人");
    Query(page);
    // An unknown name must give no rows, not fall back to everybody's.
    EXPECT_EQ(0, page->List().GetItemCount());

    // The export is of the rows on screen.
    page->Employee().SetWindowTextW(L"请选择");
    // With the prompt back in the box the query covers everyone again. The sheet check below needs
    // that, since the care row is 小李's.
    Query(page);
    ClickButton(m_centre, CRptCenterMainDlg::IDC_EXPORT);
    // Fatal, because the lines below index the first saved file.
    ASSERT_EQ(1u, Saved().size());
    EXPECT_NE(std::string::npos, Saved()[0].find("员工业绩提成"));
    const auto texts = SheetTexts(Saved()[0], 6, 6);
    for (const wchar_t* want : {L"员工姓名", L"金额/次数", L"提成比率%", L"小王", L"护理业绩", L"固定金额", L"30.00"})
        EXPECT_TRUE(Has(texts, want)) << CString(want).ToUtf8();
    // One record for the whole test, although the page was queried four times.
    EXPECT_EQ(1u, Usages(L"050302"));
}

TEST_F(CommissionPageTest, TheEmployeeListDropsToItsOwnHeightOnEachPage)
{
    // Takes the base class of both pages, so one routine measures either. It waits until the list
    // is visible before reading its height, and hides it again so that it is not left open when
    // the next page is shown.
    auto heightOf = [&](CEmpPerformPage* page) {
        CVelSelectWnd& sel = page->Employee();
        MouseAway();
        Click(sel.GetSafeHwnd(), sel.GetDropBtnRect().CenterPoint());
        EXPECT_TRUE(PumpUntil([&] { return sel.GetDropWnd().IsWindowVisible() != FALSE; }));
        CRect rc;
        sel.GetDropWnd().GetWindowRect(&rc);
        Picture(m_centre->m_hWnd, "commission_employee_list.png");
        sel.ShowListCtrl(CVelSelectWnd::HIDE_LIST);
        return rc.Height();
    };
    auto* perform = Show<E>(L"FYGYJTJBB01");
    ASSERT_NE(nullptr, perform);
    EXPECT_EQ(100, heightOf(perform));
    auto* prod = Show<EP>(L"FYGYJTJPROD01");
    ASSERT_NE(nullptr, prod);
    EXPECT_EQ(300, heightOf(prod));
}

TEST_F(CommissionPageTest, ProductRowsPerEmployeeAndTheirExport)
{
    auto* page = Show<EP>(L"FYGYJTJPROD01");
    ASSERT_NE(nullptr, page);
    page->Employee().SetSelItemWithSelOK(L"小王", 0);
    EXPECT_TRUE(PumpUntilSettled(page->Employee().GetSafeHwnd()));
    Query(page);
    std::vector<CString> rows = Rows(page, {EP::COL_USER, EP::COL_NAME, EP::COL_AMOUNT, EP::COL_RATE, EP::COL_BONUS});
    // Sorted because the order of the rows is not what is checked here.
    std::sort(rows.begin(), rows.end());
    // The same 300 as on the employee page, split by product: 5 percent of 100 and of 200 again
    // add up to 15.00.
    EXPECT_EQ((std::vector<CString>{L"小王|绿茶|100.00|5.00|5.00", L"小王|衬衫|200.00|5.00|10.00"}), rows);
    EXPECT_EQ(CString(L"300.00"), page->List().GetSumText(EP::COL_AMOUNT));
    EXPECT_EQ(CString(L"15.00"), page->List().GetSumText(EP::COL_BONUS));

    // Profit as the base: the work table of that employee's lines.
    Exec(L"INSERT OR REPLACE INTO S_SysSetting(SetType,SetVal) VALUES('PerformBase','2')");
    // W3 sold two of P2, so its profit is 200 - 2 * 60 = 80. P1 has no cost entered and keeps its
    // full 100.
    AddCost(db(), L"P2", L"", L"2024-01-01", 60);
    Query(page);
    rows = Rows(page, {EP::COL_USER, EP::COL_NAME, EP::COL_AMOUNT});
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ((std::vector<CString>{L"小王|绿茶|100.00", L"小王|衬衫|80.00"}), rows);

    TypeEmployee(page->Employee(), L"无此人");
    Query(page);
    EXPECT_EQ(0, page->List().GetItemCount());
    // An empty list still exports: the workbook is written with its headings and no employee rows.
    ClickButton(m_centre, CRptCenterMainDlg::IDC_EXPORT);
    ASSERT_EQ(1u, Saved().size());
    const auto texts = SheetTexts(Saved()[0], 2, 8);
    EXPECT_TRUE(Has(texts, L"货品条码"));
    EXPECT_FALSE(Has(texts, L"小王"));
}

// On profit the pages price the lines themselves: what the profit work
// table holds is neither read nor replaced.
TEST_F(CommissionPageTest, OnProfitThePagesLeaveTheWorkTableAlone)
{
    Exec(L"INSERT OR REPLACE INTO S_SysSetting(SetType,SetVal) VALUES('PerformBase','2')");
    AddCost(db(), L"P2", L"", L"2024-01-01", 60);
    // A leftover row for W1 with a sale of 1000 and no cost. If the pages read this table, the
    // figures for 小王 would not come out as below.
    Exec(L"INSERT INTO T_SaleProfitData(BillCode,ProdName,ProdCount,SalePrice,CostPrice) VALUES('W1','旧的',1,1000,0)");
    auto* page = Show<E>(L"FYGYJTJBB01");
    ASSERT_NE(nullptr, page);
    Query(page);
    // 小王 has 100 + 80 = 180. 小李 sold for 50 what cost 60, and the loss stays negative. Openings
    // and care are not priced by profit and keep their figures.
    EXPECT_EQ((std::vector<CString>{L"小王|产品|180.00", L"小李|产品|-10.00", L"小王|开卡|3.00", L"小李|护理业绩|40.00"}),
              Rows(page, {E::COL_USER, E::COL_TYPE, E::COL_AMOUNT}));
    auto* products = Show<EP>(L"FYGYJTJPROD01");
    ASSERT_NE(nullptr, products);
    Query(products);
    // Not sorted, so the order of the rows is checked too.
    EXPECT_EQ((std::vector<CString>{L"小李|衬衫|-10.00", L"小王|绿茶|100.00", L"小王|衬衫|80.00"}),
              Rows(products, {EP::COL_USER, EP::COL_NAME, EP::COL_AMOUNT}));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_SaleProfitData WHERE ProdName='旧的'"));
}

TEST_F(CommissionPageTest, PrintIsNotReadyAndAClerkNeedsTheRight)
{
    auto* page = Show<E>(L"FYGYJTJBB01");
    ASSERT_NE(nullptr, page);
    // Sent straight to the page, without going through a button of the centre.
    page->SendMessage(CRptCenterMainDlg::MSG_PAGE_COMMAND, CRptCenterMainDlg::CMD_PRINT, 0);
    EXPECT_EQ(CString(L"该功能正在开发中..."), ToolTipText());
    // The clerk holds a different right from the one this page asks for. The same query lists four
    // rows in the first test, so the empty list comes from the refusal.
    AsClerk({L"050303"});
    Query(page);
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
    EXPECT_EQ(0, page->List().GetItemCount());
}

class AgingPageTest : public PagesTest {
protected:
    // Makes a bill that is nothing but a debt, with no product, count or price. The sale is added
    // with the customer's name only, so the code that links it to T_Customer is set afterwards.
    void Bill(const wchar_t* bill, const wchar_t* code, const wchar_t* cust, const wchar_t* date, double owe)
    {
        ProfitSale s{bill, date, cust, nullptr, L"", 0, 0, owe};
        s.owe = owe;
        AddSale(db(), s);
        db().ExecBound(L"UPDATE T_Sale SET CompanyCode=? WHERE BillCode=?", {CString(code), CString(bill)});
    }
};

using A = CPaymentListDlg;

TEST_F(AgingPageTest, TheCutOffDatePickedCountsTheAges)
{
    Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode) VALUES(1,'C1','顾客甲','gkj'),"
         L"(1,'C2','顾客乙','gky')");
    // The debts are powers of two, so a sum tells which bills are in it: 3 is A1 and A2, 11 adds
    // A3, and 64 would show at once.
    Bill(L"A1", L"C1", L"顾客甲", L"2024-06-02", 1);  // 29 days at the cut-off
    Bill(L"A2", L"C1", L"顾客甲", L"2024-06-01", 2);  // 30
    Bill(L"A3", L"C2", L"顾客乙", L"2024-01-03", 8);  // 180
    Bill(L"A4", L"C2", L"顾客乙", L"2024-07-05", 64); // after it
    // Not opened through Show, which would set a May range; this page gets a cut-off date instead.
    m_centre->ShowReport(L"FZLFXBJ");
    auto* page = dynamic_cast<A*>(m_centre->CurrentPage());
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(0, page->List().GetItemCount());
    // Ages count up to this date and not to today, so the expected columns hold on whatever day
    // the test runs.
    page->CutOff().SetTime(COleDateTime(2024, 7, 1, 0, 0, 0));
    Query(page);
    // An age equal to a bound goes to the later column: 29 days is in the first, 30 in the second
    // and 180 in the last.
    EXPECT_EQ((std::vector<CString>{L"1|顾客甲|3.00|1.00|2.00|0.00|0.00|0.00", L"2|顾客乙|8.00|0.00|0.00|0.00|0.00|8.00"}),
              Rows(page, {A::COL_NO, A::COL_NAME, A::COL_OWE, A::COL_F1, A::COL_F2, A::COL_F3, A::COL_F4, A::COL_F5}));
    EXPECT_EQ(CString(L"11.00"), page->List().GetSumText(A::COL_OWE));
    EXPECT_EQ(CString(L"8.00"), page->List().GetSumText(A::COL_F5));
    // Twice gives the same rows once.
    Query(page);
    EXPECT_EQ(2, page->List().GetItemCount());
    Picture(m_centre->m_hWnd, "aging.png");

    page->Customer().SetSelItemWithSelOK(L"顾客乙", 0);
    EXPECT_TRUE(PumpUntilSettled(page->Customer().GetSafeHwnd()));
    Query(page);
    EXPECT_EQ((std::vector<CString>{L"顾客乙|8.00"}), Rows(page, {A::COL_NAME, A::COL_OWE}));

    ClickButton(m_centre, CRptCenterMainDlg::IDC_EXPORT);
    ASSERT_EQ(1u, Saved().size());
    EXPECT_NE(std::string::npos, Saved()[0].find("应收账款账龄分析表"));
    const auto texts = SheetTexts(Saved()[0], 4, 7);
    for (const wchar_t* want : {L"客户名称", L"金额", L"1至30天", L"31至60天", L"91至180天", L"181天以上", L"顾客乙"})
        EXPECT_TRUE(Has(texts, want)) << CString(want).ToUtf8();
    // The export follows the customer picked for the last query.
    EXPECT_FALSE(Has(texts, L"顾客甲"));
}

TEST_F(AgingPageTest, TheBucketCaptions)
{
    // Each bucket starts the day after its bound, so 0 and 30 give 1 to 30, and the last one is
    // open: 180 gives 181 and over.
    EXPECT_EQ((std::vector<CString>{L"1至30天", L"31至60天", L"61至90天", L"91至180天", L"181天以上"}),
              CPaymentListDlg::Captions(L"0|30|60|90|180"));
    EXPECT_EQ((std::vector<CString>{L"1至7天", L"8至14天", L"15至30天", L"31至60天", L"61天以上"}),
              CPaymentListDlg::Captions(L"0|7|14|30|60"));
    // A setting with too few bounds gives the same captions as 0|30|60|90|180.
    EXPECT_EQ(CPaymentListDlg::Captions(L"0|30|60|90|180"), CPaymentListDlg::Captions(L"5|10"));
}

using X = CSaleProfitExDlg;

TEST_F(PagesTest, TheExtendedReportListsPurchaseBillsAndHandsItsRowsToTheHost)
{
    // Names the fee column: the caption 入场费 is tied to the field Num1, and the receipt below
    // reaches that column by carrying the caption as its project name.
    Exec(L"INSERT INTO T_BillExtendSet(ExtendID,BillType,PageType,Caption,FieldKey) VALUES('e1','进货单',1,'入场费','Num1')");
    // Sold in June, outside the range shown, yet it counts: the range selects the purchase bill,
    // and the sales are those of its product.
    AddSale(db(), {L"X1", L"2024-06-01", L"顾客乙", L"P1", L"", 2, 100, 200});
    Exec(L"INSERT INTO T_Purchase(BillCode,CompanyCode,CompanyName,DiscountRate,BillDate) VALUES('J1','S1','供应商甲',1,'2024-05-02')");
    Exec(L"INSERT INTO T_PurchaseList(PurBillCode,CompanyCode,CompanyName,ProdCode,ProdItemID,BillDate,ProdCount,ProdAmount,"
         L"IsSystem) VALUES('J1','S1','供应商甲','P1','','2024-05-02',10,60,0)");
    // The doubled quote is stored as B'7, so the batch also checks that a quote survives the list
    // and the staging.
    Exec(L"INSERT INTO T_BillExtend(BillID,Text1,Text2,Text11) VALUES('J1','B''7','中国','2024-05-20')");
    Exec(L"INSERT INTO T_Receipts(RecCode,BillID,BillCode,BillType,RecAmount,AccountID,ProjectName) "
         L"VALUES('F',0,'J1',6,15,1,'入场费')");
    auto* page = Show<X>(L"FLRBB02");
    ASSERT_NE(nullptr, page);
    Query(page);
    // Profit is sales less cost less fees: 200 - 60 - 15 = 125.
    EXPECT_EQ((std::vector<CString>{L"2024-05-20|B'7|供应商甲|中国|10.00|60.00|200.00|15|15.00|125.00"}),
              Rows(page, {X::COL_ARRIVAL, X::COL_BATCH, X::COL_SUPPLIER, X::COL_COUNTRY, X::COL_COUNT, X::COL_COST,
                          X::COL_SALES, X::COL_FEE1, X::COL_FEES, X::COL_PROFIT}));
    // The number column is there but hidden by a width of zero.
    EXPECT_EQ(0, page->List().GetColumnWidth(X::COL_NO));

    ClickButton(m_centre, CRptCenterMainDlg::IDC_EXPORT);
    // This page's export goes to the host as command 123 with the report's name, and the rows are
    // staged in the print database.
    const auto asked = Commands(123);
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ(CString(L"销售利润统计报表EX"), asked[0].text1);
    CppSQLite3Query q = CPrintDBAdapter::GetInstance()->ExecQuery(
        L"SELECT BillCode,Text1,Text11,ProdCount,CostPrice,SaleAmount,Num1 FROM R_SaleProfitData");
    EXPECT_EQ((std::vector<std::wstring>{L"BillCode=J1|Text1=B'7|Text11=2024-05-20|ProdCount=10|CostPrice=60|"
                                         L"SaleAmount=200|Num1=15|"}),
              AllRowsAsText(q));
}

} // namespace
} // namespace vel::testing
