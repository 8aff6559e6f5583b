// The stock amount report: sales, purchases and the closing stock valued at
// today's cost price, the keyword as typed, the cost-price privilege.
#include "StockPageTest.h"

#include "StockCostDlg.h"

namespace vel::testing {
namespace {

using CS = CStockCostDlg;

// Checks the stock amount report against figures worked out by hand, with cost prices that SetUp
// writes over the shop's stock fixture before the page opens on May 2024. Run presses the
// statistics button and returns the cells by product code, and the tests compare them with the
// expected texts. The result is a copy, so after a change in the database Run has to be called
// again. The export tests use the base fixture's m_saved, which stays empty while no file name has
// been asked for.
class StockCostTest : public StockPageTest {
protected:
    void SetUp() override
    {
        StockPageTest::SetUp();
        // Today's cost prices: 库存01 4, 库存02 none, the blue item 8.
        Exec(L"UPDATE T_Prod SET CostPrice=4 WHERE ProdID='KT01'; UPDATE T_Prod SET CostPrice=NULL WHERE ProdID='KT02';"
             L"UPDATE T_ProdItem SET CostPrice=8 WHERE ProdItemID='KS2'");
        m_page = Show<CS>(L"FCCJE01");
        ASSERT_NE(nullptr, m_page);
        SetRange(*m_page, 2024, 5, 1, 2024, 5, 31);
    }
    std::map<CString, std::vector<CString>> Run()
    {
        ClickButton(m_page, CS::IDC_QUERY);
        // The map sorts by code and keeps one row per code, so it suits looking up a product but
        // says nothing about the order of the list.
        return RowsByName(m_page->List(), CS::COL_CODE, CS::COL_COUNT);
    }
    CS* m_page = nullptr;
};

TEST_F(StockCostTest, EverythingIsValuedAtTodaysCostPrice)
{
    PickByMouse(m_page->Types(), L"T31");
    auto rows = Run();
    const struct {
        const wchar_t* code;
        const wchar_t *out, *outCost, *in, *inCost, *stock, *cost, *amount;
    } cases[] = {
        {L"K01", L"3.00", L"12.00", L"0.00", L"0.00", L"97.00", L"4.00", L"388.00"},
        {L"K02", L"0.00", L"0.00", L"4.00", L"0.00", L"4.00", L"0.00", L"0.00"}, // no cost price
        {L"KS0-2", L"0.00", L"0.00", L"2.00", L"16.00", L"2.00", L"8.00", L"16.00"},
        {L"K19", L"0.00", L"0.00", L"0.00", L"0.00", L"9.00", L"0.00", L"0.00"}, // bought before May
        {L"K18", L"0.00", L"0.00", L"0.00", L"0.00", L"0.00", L"0.00", L"0.00"}, // sold after May
        {L"K03", L"0.00", L"0.00", L"0.00", L"0.00", L"2.00", L"0.00", L"0.00"}, // transfers: stock only
    };
    // For K01 the sales are 3 x 4 = 12 and the stock is 97 x 4 = 388; for the blue item the
    // purchase and the stock are both 2 x 8 = 16. A missing cost price counts as 0, and products
    // without a sale or purchase in May are still listed.
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.code).ToUtf8());
        const auto it = rows.find(c.code);
        ASSERT_NE(rows.end(), it);
        const std::vector<CString>& r = it->second;
        EXPECT_EQ(CString(c.out), r[CS::COL_OUT]);
        EXPECT_EQ(CString(c.outCost), r[CS::COL_OUT_AMT]);
        EXPECT_EQ(CString(c.in), r[CS::COL_IN]);
        EXPECT_EQ(CString(c.inCost), r[CS::COL_IN_AMT]);
        EXPECT_EQ(CString(c.stock), r[CS::COL_STOCK]);
        EXPECT_EQ(CString(L"个"), r[CS::COL_UNIT]);
        EXPECT_EQ(CString(c.cost), r[CS::COL_COST]);
        EXPECT_EQ(CString(c.amount), r[CS::COL_AMOUNT]);
    }
    CVelListCtrlNew& list = m_page->List();
    // The totals cover the whole category, not just the rows above: 3 of the 6 sold are K01, and
    // the others add nothing to the cost of 12. The stock amount is 388 + 16 = 404.
    EXPECT_EQ(CString(L"6.00"), list.GetSumText(CS::COL_OUT));
    EXPECT_EQ(CString(L"12.00"), list.GetSumText(CS::COL_OUT_AMT));
    EXPECT_EQ(CString(L"6.00"), list.GetSumText(CS::COL_IN));
    EXPECT_EQ(CString(L"16.00"), list.GetSumText(CS::COL_IN_AMT));
    EXPECT_EQ(CString(L"138.00"), list.GetSumText(CS::COL_STOCK));
    EXPECT_EQ(CString(L"404.00"), list.GetSumText(CS::COL_AMOUNT));

    // A new cost price changes the figures of a past period too.
    Exec(L"UPDATE T_Prod SET CostPrice=5 WHERE ProdID='KT01'");
    // The quantities stay the same and only the price moves: 3 x 5 = 15 and 97 x 5 = 485.
    rows = Run();
    EXPECT_EQ(CString(L"15.00"), rows[L"K01"][CS::COL_OUT_AMT]);
    EXPECT_EQ(CString(L"485.00"), rows[L"K01"][CS::COL_AMOUNT]);
}

TEST_F(StockCostTest, RowsComeByNameThenSkuAndTheKeywordIsTakenAsTyped)
{
    const struct {
        const char* what;
        std::wstring keyword;
        // The full list is compared, so a row too many fails as well: 库存0 must not bring in 库存10
        // and those after it.
        std::vector<const wchar_t*> codes; // in list order
    } cases[] = {
        {"names in order", L"库存0", {L"K01", L"K02", L"K03", L"K04", L"K05", L"K06", L"K07", L"K08", L"K09"}},
        // The red item's text sorts before the blue one's (红 before 蓝).
        {"two SKU items by their text", L"库存规格", {L"KS0-1", L"KS0-2"}},
        {"a quote in the keyword", L"O'Ne", {L"KQ1"}},
        {"blanks around the keyword are kept", L" 库存01", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TypeKeyword(m_page->Keyword(), c.keyword);
        ClickButton(m_page, CS::IDC_QUERY);
        std::vector<CString> codes;
        // Read straight from the list and not through Run, whose map would put the codes in its
        // own order.
        for (int r = 0; r < m_page->List().GetItemCount(); ++r) codes.push_back(m_page->List().GetItemText(r, CS::COL_CODE));
        EXPECT_EQ(std::vector<CString>(c.codes.begin(), c.codes.end()), codes);
    }
}

TEST_F(StockCostTest, WithoutTheCostPrivilegeTheCostsAreStarsAndTheExportIsRefused)
{
    AsClerk({L"030601", L"030602"});
    TypeKeyword(m_page->Keyword(), L"库存01");
    auto rows = Run();
    ASSERT_EQ(1u, rows.count(L"K01"));
    for (int col : {CS::COL_OUT_AMT, CS::COL_IN_AMT, CS::COL_COST, CS::COL_AMOUNT}) {
        EXPECT_EQ(CString(L"*"), rows[L"K01"][col]) << col;
        // The cost price has no total.
        EXPECT_EQ(CString(col == CS::COL_COST ? L"" : L"*"), m_page->List().GetSumText(col)) << col;
    }
    EXPECT_EQ(CString(L"3.00"), rows[L"K01"][CS::COL_OUT]);
    m_dlg->SendMessage(WM_COMMAND, CRptCenterMainDlg::IDC_EXPORT, 0);
    Pump();
    // The refusal must come before the save dialog, otherwise the hook would have noted a path.
    EXPECT_TRUE(m_saved.empty());
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());

    // The privilege is granted while the page is open, and the exports below must go through
    // without a new centre or a new query.
    Exec(L"INSERT INTO T_User_Privilege(UserID,PrivCode) VALUES(5,'9902')");
    const struct {
        const wchar_t* skuCaptions;
        std::vector<std::wstring> head;
    } cases[] = {
        {L"", {L"货品条码", L"货品名称", L"销售数量", L"销售成本", L"进货数量", L"进货成本", L"库存数量", L"单位",
               L"成本价", L"库存金额"}},
        {L"颜色", {L"货品条码", L"货品名称", L"颜色", L"销售数量", L"销售成本", L"进货数量", L"进货成本", L"库存数量",
                   L"单位", L"成本价", L"库存金额"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.skuCaptions).ToUtf8());
        // The caption is changed between two exports of the same open page, so the header has to
        // follow the setting at the time of the export.
        SetValue(L"SKUVAL", c.skuCaptions);
        // Cleared so that a path from the round before cannot pass for a new file.
        m_saved.clear();
        m_dlg->SendMessage(WM_COMMAND, CRptCenterMainDlg::IDC_EXPORT, 0);
        Pump();
        ASSERT_FALSE(m_saved.empty());
        EXPECT_NE(std::string::npos, m_saved.find("货品库存金额统计报表【2024-05-01-2024-05-31】"));
        const int n = static_cast<int>(c.head.size());
        const vel::office::Sheet s = SavedSheet();
        EXPECT_EQ(c.head, RowTexts(s, 1, n));
        ASSERT_NE(nullptr, s.At(2, n));
        // The stock amount is the last column, the 10th without a SKU caption and the 11th with
        // one. It must be the real number 97 x 4, although the list was filled with stars.
        EXPECT_DOUBLE_EQ(388, s.At(2, n)->number);
        // The keyword leaves a single product, so the first column is empty below row 2.
        EXPECT_EQ(nullptr, s.At(3, 1));
    }
}

} // namespace
} // namespace vel::testing
