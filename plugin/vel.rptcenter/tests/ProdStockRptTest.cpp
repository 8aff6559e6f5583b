// The stock statistics report: movements of the range by kind, the closing
// stock, cost price and stock amount, the filters, the cost-price privilege
// and the export.
#include "StockPageTest.h"

#include "RptCenterBLL.h"
#include "RptProdStockDlg.h"

#include <set>

namespace vel::testing {
namespace {

using PS = CRptProdStockDlg;

// Works the stock statistics page through its window and checks the figures it lists. SetUp opens
// the page and fixes the range to May 2024; a test then sets filters or rights and calls Run,
// which presses the query button and copies the list into m_rows by product name. Row and m_rows
// therefore show the state of the last Run, not of the filters as they stand now. Tests that need
// the row order, rows of the same name or the totals read the list itself, and the export tests
// read back the saved sheet.
class ProdStockRptTest : public StockPageTest {
protected:
    void SetUp() override
    {
        StockPageTest::SetUp();
        m_page = Show<PS>(L"FCCTJBJ01");
        // A null page ends SetUp before SetRange uses it, and googletest then skips the test body,
        // so the tests may use m_page unchecked.
        ASSERT_NE(nullptr, m_page);
        SetRange(*m_page, 2024, 5, 1, 2024, 5, 31);
    }
    // Replaces m_rows as a whole, so a reference got from Row before must not be used after
    // another Run.
    void Run()
    {
        ClickButton(m_page, PS::IDC_QUERY);
        m_rows = RowsByName(m_page->List(), PS::COL_NAME, PS::COL_COUNT);
    }
    // A missing product counts as a failure but still gives a row of COL_COUNT empty texts, so the
    // caller can index any column and the remaining checks are reported too.
    const std::vector<CString>& Row(const wchar_t* name)
    {
        static const std::vector<CString> none(PS::COL_COUNT);
        const auto it = m_rows.find(name);
        EXPECT_NE(m_rows.end(), it) << CString(name).ToUtf8();
        return it == m_rows.end() ? none : it->second;
    }
    PS* m_page = nullptr;
    // Holds one entry per name: SKU items of one product fall together here, so count gives 0 or 1
    // and the number of rows has to come from the list.
    std::map<CString, std::vector<CString>> m_rows;
};

TEST_F(ProdStockRptTest, EachChangeTypeFallsInItsColumnAndTheClosingStockCountsEveryRow)
{
    Run();
    // Product, the column its movement shows in (quantity, then amount) and
    // the closing stock at the end of May.
    const struct {
        const wchar_t* name;
        // With -1 no movement column matches, so the null count and amount beside it are never
        // read.
        int col;
        const wchar_t *count, *amount, *stock;
    } cases[] = {
        {L"库存01", PS::COL_OUT, L"3.00", L"27.00", L"97.00 个"},   // 3 x 10 at the bill's 0.9; June not yet
        {L"库存02", PS::COL_IN, L"4.00", L"10.00", L"4.00 个"},     // 4 x 5 at 0.5
        {L"库存03", PS::COL_RIN, L"2.00", L"6.00", L"2.00 个"},
        {L"库存04", PS::COL_RIN, L"5.00", L"10.00", L"5.00 个"},    // a transfer by its sign: in
        {L"库存05", PS::COL_ROUT, L"6.00", L"12.00", L"-6.00 个"},  // and out
        {L"库存06", PS::COL_ROUT, L"1.00", L"4.00", L"-1.00 个"},
        {L"库存07", PS::COL_SOUT, L"2.00", L"2.00", L"-2.00 个"},
        {L"库存08", PS::COL_SOUT, L"3.00", L"6.00", L"-3.00 个"},
        {L"库存09", PS::COL_SOUT, L"1.00", L"5.00", L"-1.00 个"},
        {L"库存10", PS::COL_SOUT, L"4.00", L"4.00", L"-4.00 个"},
        {L"库存11", PS::COL_SIN, L"3.00", L"3.00", L"3.00 个"},
        {L"库存12", PS::COL_SIN, L"2.00", L"4.00", L"2.00 个"},
        {L"库存13", PS::COL_SIN, L"6.00", L"6.00", L"6.00 个"},
        {L"库存14", -1, nullptr, nullptr, L"7.00 个"},              // manual: stock only
        {L"库存15", -1, nullptr, nullptr, L"8.00 个"},              // opening stock: stock only
        {L"库存16", -1, nullptr, nullptr, L"1.00 个"},
        {L"库存17", PS::COL_OUT, L"2.00", L"0.00", L"-2.00 个"},    // its sale bill is missing
        {L"库存18", -1, nullptr, nullptr, L"0.00 个"},              // only after the end
        {L"库存19", -1, nullptr, nullptr, L"9.00 个"},              // only before the start
        {L"库存20", -1, nullptr, nullptr, L"0.00 个"},
    };
    // These are the quantity columns; the check relies on each amount column following directly
    // after its quantity.
    const int movementCols[] = {PS::COL_OUT, PS::COL_IN, PS::COL_RIN, PS::COL_ROUT, PS::COL_SOUT, PS::COL_SIN};
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.name).ToUtf8());
        const std::vector<CString>& row = Row(c.name);
        for (int col : movementCols) {
            // All six pairs are checked for every product, so a movement that also lands in a
            // second column fails. 库存04 must show 5.00 and 10.00 under COL_RIN and 0.00 in the
            // other five pairs.
            EXPECT_EQ(CString(col == c.col ? c.count : L"0.00"), row[col]) << col;
            EXPECT_EQ(CString(col == c.col ? c.amount : L"0.00"), row[col + 1]) << col + 1;
        }
        EXPECT_EQ(CString(c.stock), row[PS::COL_STOCK]);
    }
    // The latest cost row up to the end (3 of 20 May, not 9 of June); none: 0.
    EXPECT_EQ(CString(L"3.00"), Row(L"库存01")[PS::COL_COST]);
    // The closing stock times the cost price: 97 x 3.00 = 291.00.
    EXPECT_EQ(CString(L"291.00"), Row(L"库存01")[PS::COL_AMOUNT]);
    EXPECT_EQ(CString(L"0.00"), Row(L"库存02")[PS::COL_COST]);
    EXPECT_EQ(CString(L"0.00"), Row(L"库存02")[PS::COL_AMOUNT]);
    // Left out: no stock kept, switched off.
    EXPECT_EQ(0u, m_rows.count(L"不计库存"));
    EXPECT_EQ(0u, m_rows.count(L"停用货品"));
}

// A member card is sold as a line but is no goods: it keeps no stock, so
// neither the statistics, the change and amount reports nor the warnings
// list it, even where an earlier sale left it at -1.
TEST_F(ProdStockRptTest, MemberCardsAreNoStock)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    // The stock of -1 lies below the LowStock of 0, so a plain comparison of the two would list
    // the cards as running short.
    db.ExecDML(L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,TypeID,UnitID,SKUID,TypeFlag,Status,CurStock,"
               L"LowStock) VALUES ('KC1','KC1','会员次卡','hyck','T31','111','',256,'1',-1,0),"
               L"('KC2','KC2','会员期限卡','hyqx','T31','111','',512,'1',-1,0),"
               L"('KC3','KC3','会员储值卡','hycz','T31','111','',1024,'1',-1,0)");
    // Each card also gets a movement of -1 inside the queried range, so it can't be absent just
    // for want of movements.
    for (const wchar_t* id : {L"KC1", L"KC2", L"KC3"})
        ASSERT_TRUE(db.InsertProdStock(id, L"", L"销售出货", L"KX1", L"2024-05-12", L"", -1, 100));
    Run();
    // Shows that the statistics did return goods; on an empty list the card checks below would
    // pass without testing anything.
    EXPECT_EQ(1u, m_rows.count(L"库存01"));
    CRptCenterBLL bll;
    // Reads the query to its end and keeps each name once, however many lines a product has.
    const auto names = [](CppSQLite3Query q) {
        std::set<CString> out;
        for (; !q.eof(); q.nextRow()) out.insert(q.getStringField(L"ProdName", L""));
        return out;
    };
    const struct {
        const char* report;
        std::set<CString> rows;
        const wchar_t* goods; // a product the report does list
    } cases[] = {
        {"statistics", names(bll.GetProdStockRpt(L"", L"", L"2024-05-01", L"2024-05-31", L"")), L"库存01"},
        {"amounts", names(bll.GetStockCostRpt(L"", L"", L"2024-05-01", L"2024-05-31", L"")), L"库存01"},
        {"changes", names(bll.GetStockChangeRpt(L"", L"", L"2024-05-01", L"2024-05-31", 0)), L"库存01"},
        {"change lines", names(bll.GetStockChangeRpt(L"", L"", L"2024-05-01", L"2024-05-31", 1)),
         L"库存01"},
        {"warnings", names(bll.GetStockWarningList(L"")), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        // Guards against an empty result: a named product must be there, or, for the warnings, at
        // least some row.
        if (c.goods) EXPECT_EQ(1u, c.rows.count(c.goods));
        else EXPECT_FALSE(c.rows.empty());
        for (const wchar_t* card : {L"会员次卡", L"会员期限卡", L"会员储值卡"}) {
            EXPECT_EQ(0u, c.rows.count(card)) << CString(card).ToUtf8();
            // m_rows is what the page itself showed after Run, so the cards are checked on the
            // screen as well as in the queries.
            EXPECT_EQ(0u, m_rows.count(card)) << CString(card).ToUtf8();
        }
    }
}

// Reads the list by row number because both items carry the same product name, and m_rows would
// keep only one of them.
TEST_F(ProdStockRptTest, SkuItemsHaveRowsOfTheirOwnWithTheirPropertiesUnderTheName)
{
    TypeKeyword(m_page->Keyword(), L"库存规格");
    Run();
    // Stops here unless both rows exist, since the steps below read rows 0 and 1.
    ASSERT_EQ(2, m_page->List().GetItemCount());
    // Sorted by name, then SKU text: 蓝 (KS2) and 红 (KS1) in that text's order.
    std::vector<CString> second;
    for (int r = 0; r < 2; ++r) second.push_back(m_page->List().GetItemText(r, PS::COL_SKU));
    EXPECT_NE(second[0], second[1]);
    // Find gives 0 for a match at the very start and -1 for none, so "> 0" asks for the code to be
    // there with some text before it.
    for (const CString& s : second) EXPECT_TRUE(s.Find(L"KS0-") > 0) << s.ToUtf8();
    // The red item is found by its text, so the test doesn't depend on which item sorts first; 1 -
    // red is then the other row.
    const int red = second[0].Find(L"红") >= 0 ? 0 : 1;
    // If neither text held 红, red would have fallen to 1 unnoticed; this line catches that.
    EXPECT_TRUE(second[red].Find(L"红") >= 0);
    EXPECT_EQ(CString(L"1.00"), m_page->List().GetItemText(red, PS::COL_OUT));
    EXPECT_EQ(CString(L"18.00"), m_page->List().GetItemText(red, PS::COL_OUT_AMT));
    EXPECT_EQ(CString(L"2.00"), m_page->List().GetItemText(1 - red, PS::COL_IN));
    EXPECT_EQ(CString(L"8.00"), m_page->List().GetItemText(1 - red, PS::COL_IN_AMT));
    EXPECT_EQ(CString(L"16.00"), m_page->List().GetItemText(1 - red, PS::COL_AMOUNT));
}

TEST_F(ProdStockRptTest, CategoryAndKeywordNarrowTheProducts)
{
    const struct {
        const char* what;
        const wchar_t* category; // picked in the selector; null keeps "所有类别"
        std::wstring keyword;
        std::vector<const wchar_t*> in, out;
        // Counted on the list, not in m_rows: the keyword "kcgg" finds one name but two rows. The
        // parent category gives 20 + 2 + 1 + 1 = 24, and its sub-category loses the parent's own
        // product, which leaves 23.
        size_t rows; // list rows
    } cases[] = {
        // 20 products, the two SKU items, the quoted name, and the parent's own product.
        {"the parent category takes its sub-category", L"T3", L"", {L"父类货品", L"库存01", L"库存规格"}, {L"绿茶"}, 24},
        {"the sub-category alone", L"T31", L"", {L"库存01"}, {L"父类货品"}, 23},
        {"a keyword in the remark", nullptr, L"备注07", {L"库存07"}, {L"库存01"}, 1},
        {"a keyword in the search code", nullptr, L"kcgg", {L"库存规格"}, {L"库存01"}, 2},
        {"a keyword in the SKU text", nullptr, L"蓝", {L"库存规格", L"衬衫"}, {L"库存01"}, 2}, // and the shirt's blue
        {"a keyword in the code", nullptr, L"KP1", {L"父类货品"}, {L"库存01"}, 1},
        {"a keyword with a quote", nullptr, L"O'Neil", {L"O'Neil茶"}, {L"库存01"}, 1},
        {"a keyword of a product that keeps no stock", nullptr, L"不计", {}, {L"不计库存"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one page, so each sets both the category and the keyword, even to empty;
        // otherwise the filter of the case before would still apply.
        if (c.category) PickByMouse(m_page->Types(), c.category);
        else Pick(m_page->Types(), L"");
        // Checks the picked category before the query, so a wrong pick isn't mistaken for a wrong
        // filter.
        EXPECT_EQ(CString(c.category ? c.category : L""), m_page->TypeID());
        TypeKeyword(m_page->Keyword(), c.keyword);
        Run();
        for (const wchar_t* n : c.in) EXPECT_EQ(1u, m_rows.count(n)) << CString(n).ToUtf8();
        for (const wchar_t* n : c.out) EXPECT_EQ(0u, m_rows.count(n)) << CString(n).ToUtf8();
        EXPECT_EQ(c.rows, static_cast<size_t>(m_page->List().GetItemCount())) << m_page->Keyword().GetWindowStr().ToUtf8();
    }
}

TEST_F(ProdStockRptTest, TheTotalsRowSumsTheShownRows)
{
    PickByMouse(m_page->Types(), L"T31");
    Run();
    CVelListCtrlNew& list = m_page->List();
    EXPECT_EQ(CString(L"合计"), list.GetSumText(PS::COL_NO));
    // Sales of 库存01 (3), 库存17 (2) and the red item (1).
    EXPECT_EQ(CString(L"6.00"), list.GetSumText(PS::COL_OUT));
    // 27 for 库存01, 0 for 库存17, whose bill is missing, and 18 for the red item.
    EXPECT_EQ(CString(L"45.00"), list.GetSumText(PS::COL_OUT_AMT));
    // 库存02 brings 4 and the other SKU item 2; their amounts below are 10 + 8.
    EXPECT_EQ(CString(L"6.00"), list.GetSumText(PS::COL_IN));
    EXPECT_EQ(CString(L"18.00"), list.GetSumText(PS::COL_IN_AMT));
    EXPECT_EQ(CString(L"7.00"), list.GetSumText(PS::COL_RIN));
    EXPECT_EQ(CString(L"7.00"), list.GetSumText(PS::COL_ROUT));
    // The four products under COL_SOUT: 2 + 3 + 1 + 4. COL_SIN below sums 3 + 2 + 6.
    EXPECT_EQ(CString(L"10.00"), list.GetSumText(PS::COL_SOUT));
    EXPECT_EQ(CString(L"11.00"), list.GetSumText(PS::COL_SIN));
    // The transfer and other amounts have no total.
    EXPECT_EQ(CString(), list.GetSumText(PS::COL_RIN_AMT));
    EXPECT_EQ(CString(), list.GetSumText(PS::COL_SOUT_AMT));
    // 97 + 4 + 2 + 5 - 6 - 1 - 2 - 3 - 1 - 4 + 3 + 2 + 6 + 7 + 8 + 1 - 2 + 0 + 9 + 0, the items -1 + 2, and 12
    EXPECT_EQ(CString(L"138.00"), list.GetSumText(PS::COL_STOCK));
    EXPECT_EQ(CString(L"307.00"), list.GetSumText(PS::COL_AMOUNT)); // 291 + 16

    // Nothing found: the totals row keeps "合计" and zeros.
    TypeKeyword(m_page->Keyword(), L"没有这个货品");
    Run();
    EXPECT_EQ(0, list.GetItemCount());
    EXPECT_EQ(CString(L"合计"), list.GetSumText(PS::COL_NO));
    // The total was 138.00 before this query, so it must be worked out afresh even when no row
    // comes back.
    EXPECT_EQ(CString(L"0.00"), list.GetSumText(PS::COL_STOCK));
}

TEST_F(ProdStockRptTest, WithoutTheCostPrivilegeCostsShowAsStarsAndTheExportIsRefused)
{
    const struct {
        const char* who;
        std::vector<const wchar_t*> rights;
        bool cost;
    } cases[] = {
        {"clerk with statistics and cost price", {L"030501", L"030502", L"9902"}, true},
        {"clerk without the cost price", {L"030501", L"030502"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        // Removes the rights of the clerk before, so that 9902 from the first case can't carry
        // over into the second.
        Exec(L"DELETE FROM T_User_Privilege");
        AsClerk(c.rights);
        // The saved file and the tip outlive a round; both are cleared so that the checks below
        // see only what this round's export left.
        m_saved.clear();
        CVelToolTips::DestroyInstance();
        Run();
        const std::vector<CString>& row = Row(L"库存01");
        EXPECT_EQ(CString(c.cost ? L"3.00" : L"*"), row[PS::COL_COST]);
        EXPECT_EQ(CString(c.cost ? L"291.00" : L"*"), row[PS::COL_AMOUNT]);
        // The purchase amount is hidden along with the cost and stock amounts, while the sale
        // amount below stays readable for both clerks.
        EXPECT_EQ(CString(c.cost ? L"0.00" : L"*"), row[PS::COL_IN_AMT]);
        EXPECT_EQ(CString(L"27.00"), row[PS::COL_OUT_AMT]);
        EXPECT_EQ(c.cost, m_page->List().GetSumText(PS::COL_AMOUNT) != L"*");
        EXPECT_EQ(c.cost, m_page->List().GetSumText(PS::COL_IN_AMT) != L"*");
        m_dlg->SendMessage(WM_COMMAND, CRptCenterMainDlg::IDC_EXPORT, 0);
        Pump();
        // Both clerks hold 030502, yet without the cost price the whole export is refused instead
        // of being written with stars.
        EXPECT_EQ(c.cost, !m_saved.empty());
        EXPECT_EQ(c.cost ? CString() : CString(L"您没有权限，请联系管理员！"), ToolTipText());
    }
    // Statistics refused without their privilege: the list stays.
    Exec(L"DELETE FROM T_User_Privilege");
    AsClerk({});
    const int before = m_page->List().GetItemCount();
    // Clicks the button directly instead of calling Run, as only the list's row count is compared
    // and m_rows isn't needed.
    ClickButton(m_page, PS::IDC_QUERY);
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
    EXPECT_EQ(before, m_page->List().GetItemCount());
}

TEST_F(ProdStockRptTest, TheExportWritesTheQuerysColumnsAndPrintingIsNotThere)
{
    TypeKeyword(m_page->Keyword(), L"库存0");
    // The query button isn't pressed first: with just the keyword typed, the export must still
    // produce its file.
    m_dlg->SendMessage(WM_COMMAND, CRptCenterMainDlg::IDC_EXPORT, 0);
    Pump();
    ASSERT_FALSE(m_saved.empty());
    EXPECT_NE(std::string::npos, m_saved.find("货品库存统计报表【2024-05-01-2024-05-31】"));
    // Exactly one usage event is expected, and the assertion makes the index 0 on the next line
    // valid.
    ASSERT_EQ(1u, Commands(106).size());
    EXPECT_EQ(CString(L"030502"), Commands(106)[0].text1);
    const vel::office::Sheet s = SavedSheet();
    // Without SKU captions: the plain columns.
    const std::vector<std::wstring> head = RowTexts(s, 1, 20);
    EXPECT_EQ(L"货品条码", head[0]);
    EXPECT_EQ(L"销售金额", head[4]);
    EXPECT_EQ(L"调出数量", head[7]);
    EXPECT_EQ(L"库存金额", head[18]);
    int found = 0;
    // Starts below the headings and ends at the first row without a cell in column 1.
    for (long r = 2; s.At(r, 1); ++r)
        if (s.At(r, 1)->text == L"K01") {
            ++found;
            EXPECT_EQ(L"库存01", s.At(r, 2)->text);
            EXPECT_DOUBLE_EQ(27, s.At(r, 5)->number);
            // The sheet holds the stock as a plain number, where the list shows "97.00 个".
            EXPECT_DOUBLE_EQ(97, s.At(r, 16)->number);
            EXPECT_DOUBLE_EQ(291, s.At(r, 19)->number);
        }
    // Without this count a missing K01 would pass, because the checks inside the loop would never
    // run.
    EXPECT_EQ(1, found);

    // Print and preview: the usage event, then only the tip.
    for (int id : {CRptCenterMainDlg::IDC_PRINT, CRptCenterMainDlg::IDC_PREVIEW}) {
        // Emptied for each button, so that the single usage event expected below belongs to this
        // one.
        m_plugMain->m_commands.clear();
        CVelToolTips::DestroyInstance();
        m_dlg->SendMessage(WM_COMMAND, id, 0);
        Pump();
        ASSERT_EQ(1u, Commands(106).size());
        EXPECT_EQ(CString(L"030503"), Commands(106)[0].text1);
        EXPECT_TRUE(Commands(114).empty() && Commands(115).empty());
        EXPECT_EQ(CString(L"该功能正在开发中..."), ToolTipText());
    }
}

TEST_F(ProdStockRptTest, EnterRunsTheStatisticsAndJoinedCellsAreDrawnOneAboveTheOther)
{
    PickByMouse(m_page->Types(), L"T31");
    TypeKeyword(m_page->Keyword(), L"库存");
    // Enter goes to the keyword box and the query button isn't touched, so rows in the list prove
    // that the key started the statistics.
    KeyPress(m_page->Keyword().GetSafeHwnd(), VK_RETURN);
    Pump();
    EXPECT_GT(m_page->List().GetItemCount(), 10);
    // A fixed window size, and a wait until it has settled, come before the picture is taken.
    m_dlg->MoveWindow(0, 0, 820, 560);
    ASSERT_TRUE(PumpUntilSettled(m_dlg->GetSafeHwnd()));
    Picture(m_dlg->GetSafeHwnd(), "rpt_stock_statistics.png");
}

} // namespace
} // namespace vel::testing
