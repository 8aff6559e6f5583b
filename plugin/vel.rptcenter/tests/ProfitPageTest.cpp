// The sales profit report page as a user works it in the report centre:
// dates and mode picked, a keyword typed, "统计" pressed, the rows and
// totals read off the list, the export read back.
#include "ExportCapture.h"
#include "ProfitRows.h"
#include "RptTestFixture.h"
#include "SaleProfitDlg.h"
#include "SpreadsheetFile.h"

namespace vel::testing {
namespace {

// Runs the sales profit page inside the report centre over a tiny shop whose figures can be worked
// out by hand. SetUp writes two products, their costs and four bills, then opens the page with the
// range set to May 2024. Query presses the statistics button and Rows turns the list into
// comparable text, while the export tests press the centre's button and read back what m_exports
// caught. Changing the mode empties the list, so Query has to follow it before rows are read.
class ProfitPageTest : public RptWindowTest {
protected:
    void SetUp() override
    {
        RptWindowTest::SetUp();
        // The products go in before the sales, because AddSale copies the product's name into the
        // line with a subquery, which would give NULL for an unknown product.
        AddTeaAndShirt(db());
        // Costs of 6 and 30 that start before every sale; the expected costs below are these times
        // the quantities.
        AddCost(db(), L"P1", L"", L"2024-01-01", 6);
        AddCost(db(), L"P2", L"", L"2024-01-01", 30);
        AddSale(db(), {L"K1", L"2024-05-03", L"顾客甲", L"P1", L"", 3, 10, 30});
        // The second call for K1 only adds a line: the bill's own amount stays at the 30 of the
        // first call, so the 80.00 expected later is the sum of the lines.
        AddSale(db(), {L"K1", L"2024-05-03", L"顾客甲", L"P2", L"", 1, 50, 50});
        AddSale(db(), {L"K2", L"2024-05-04", L"顾客乙", L"P1", L"", 5, 10, 50});
        // A gift: nothing is earned, but the shirt's cost of 30 still counts and gives the loss of
        // 30.00.
        AddSale(db(), {L"K3", L"2024-05-05", L"赠送户", L"P2", L"", 1, 0, 0});
        AddSale(db(), {L"K4", L"2024-06-05", L"顾客乙", L"P2", L"", 9, 50, 450}); // after the range
        m_exports = std::make_unique<CExportCapture>(Path("export"));
        m_centre = OpenCentre();
        ASSERT_NE(nullptr, m_centre);
        m_centre->ShowReport(L"FLRBB01");
        m_page = dynamic_cast<CSaleProfitDlg*>(m_centre->CurrentPage());
        // The cast gives null if the centre shows another page, and the test then stops before the
        // dates are set.
        ASSERT_NE(nullptr, m_page);
        m_page->FromDate().SetTime(COleDateTime(2024, 5, 1, 0, 0, 0));
        m_page->ToDate().SetTime(COleDateTime(2024, 5, 31, 0, 0, 0));
        Pump();
    }
    void TearDown() override
    {
        // Released before the base class tears down; left to the member's destructor, it would
        // outlive that step.
        m_exports.reset();
        RptWindowTest::TearDown();
    }
    // Pumps messages after the click, so that callers can read the list at once.
    void Query()
    {
        MouseAway();
        Click(m_page->QueryButton().m_hWnd);
        Pump();
    }
    // The cells named of every row, joined by "|".
    std::vector<CString> Rows(std::initializer_list<int> cols)
    {
        std::vector<CString> out;
        for (int r = 0; r < m_page->List().GetItemCount(); ++r) {
            CString row;
            // The bar is added only once the row has text, so an empty first cell leaves no
            // leading bar, while a later empty cell still gets one.
            for (int c : cols) row += (row.IsEmpty() ? L"" : L"|") + m_page->List().Text(r, c);
            out.push_back(row);
        }
        return out;
    }
    CRptCenterMainDlg* m_centre = nullptr;
    CSaleProfitDlg* m_page = nullptr;
    std::unique_ptr<CExportCapture> m_exports;
    const std::vector<std::string>& Saved() const { return m_exports->Saved(); }
};

using P = CSaleProfitDlg;

TEST_F(ProfitPageTest, EachModeListsItsGroupsWithTotals)
{
    // Opening runs nothing and shows this month.
    EXPECT_EQ(0, m_page->List().GetItemCount());
    EXPECT_EQ(CString(L"CUST"), m_page->Mode());

    Query();
    // 顾客甲 bought 3 teas and 1 shirt: the cost is 3 x 6 + 1 x 30 = 48, the profit 80 - 48 = 32 and
    // the margin 32 / 80 = 40%. 顾客乙 shows 5 pieces, without the 9 of June.
    EXPECT_EQ((std::vector<CString>{L"1|顾客甲|4.00|80.00|48.00|32.00|40.00%", L"2|顾客乙|5.00|50.00|30.00|20.00|40.00%",
                                    L"3|赠送户|1.00|0.00|30.00|-30.00|0.00%"}),
              Rows({P::COL_NO, P::COL_CUST, P::COL_COUNT, P::COL_SALE, P::COL_COST, P::COL_PROFIT, P::COL_MARGIN}));
    EXPECT_EQ(CString(L"合计"), m_page->List().GetSumText(P::COL_NO));
    EXPECT_EQ(CString(L"130.00"), m_page->List().GetSumText(P::COL_SALE));
    // 48 + 30 + 30, with the gift's cost included, which brings the total profit down to 130 - 108
    // = 22.
    EXPECT_EQ(CString(L"108.00"), m_page->List().GetSumText(P::COL_COST));
    EXPECT_EQ(CString(L"22.00"), m_page->List().GetSumText(P::COL_PROFIT));

    // Another mode empties the list until the next run, and shows its own columns.
    PickByMouse(m_page->ModeSelector(), L"PROD");
    EXPECT_EQ(CString(L"PROD"), m_page->Mode());
    EXPECT_EQ(0, m_page->List().GetItemCount());
    // Before the next run the total is blank, not "0.00".
    EXPECT_EQ(CString(), m_page->List().GetSumText(P::COL_SALE));
    // A column the mode doesn't use stays in the list with width 0, so the column numbers mean the
    // same in every mode.
    EXPECT_EQ(0, m_page->List().GetColumnWidth(P::COL_CUST));
    EXPECT_LT(0, m_page->List().GetColumnWidth(P::COL_NAME));
    Query();
    // Tea: 3 + 5 = 8 pieces at a cost of 6 make 48. Shirts: one sold and one given away cost 60
    // against 50 earned, hence -10.00.
    EXPECT_EQ((std::vector<CString>{L"绿茶|A01|8.00|个|80.00|48.00|32.00", L"衬衫|B01|2.00|个|50.00|60.00|-10.00"}),
              Rows({P::COL_NAME, P::COL_PROP, P::COL_COUNT, P::COL_UNIT, P::COL_SALE, P::COL_COST, P::COL_PROFIT}));
    Picture(m_centre->m_hWnd, "profit_by_product.png");

    // A keyword typed by the user, and Enter runs the statistics.
    Click(m_page->Keyword().m_hWnd);
    TypeText(m_page->Keyword().m_hWnd, L"衬");
    KeyPress(m_page->Keyword().m_hWnd, VK_RETURN);
    Pump();
    EXPECT_EQ((std::vector<CString>{L"衬衫|50.00"}), Rows({P::COL_NAME, P::COL_SALE}));

    PickByMouse(m_page->ModeSelector(), L"PRODTYPE");
    // The change of mode also clears the keyword; if "衬" stayed, the next query would be narrowed
    // by it.
    EXPECT_EQ(CString(), m_page->Keyword().GetWindowStr());
    Query();
    // Categories appear with their full path, which AddType stores in Remark, not with the short
    // name 饮料.
    EXPECT_EQ((std::vector<CString>{L"食品->饮料|80.00", L"服装|50.00"}), Rows({P::COL_TYPE, P::COL_SALE}));
    PickByMouse(m_page->ModeSelector(), L"BILL");
    Query();
    EXPECT_EQ((std::vector<CString>{L"K1|顾客甲|80.00", L"K2|顾客乙|50.00", L"K3|赠送户|0.00"}),
              Rows({P::COL_BILL, P::COL_CUST, P::COL_SALE}));
}

TEST_F(ProfitPageTest, TheMarginOfEachCase)
{
    // The margin is the profit as a percentage of the sale. A sale of 0 gives 0.00% instead of a
    // division by zero, and a negative sale turns the sign: 5 / -20 = -25%.
    const struct {
        double profit, sale;
        const wchar_t* text;
    } cases[] = {{32, 80, L"40.00%"}, {-30, 0, L"0.00%"}, {50, 50, L"100.00%"}, {-10, 50, L"-20.00%"}, {5, -20, L"-25.00%"}};
    for (const auto& c : cases) EXPECT_EQ(CString(c.text), CSaleProfitDlg::Margin(c.profit, c.sale)) << c.profit;
}

TEST_F(ProfitPageTest, TheExportWritesTheModesColumnsOrSaysThereIsNothing)
{
    PickByMouse(m_page->ModeSelector(), L"PROD");
    // The list is still empty after the change of mode, so the export can't be taking its rows
    // from there.
    ClickButton(m_centre, CRptCenterMainDlg::IDC_EXPORT);
    ASSERT_EQ(1u, Saved().size());
    vel::office::Book book;
    ASSERT_TRUE(vel::office::ReadBook(Saved()[0], book));
    ASSERT_FALSE(book.sheets.empty());
    const vel::office::Sheet& s = book.sheets[0];
    std::vector<std::wstring> cells;
    // Gathers the cells of the top left corner, so the checks don't depend on where exactly a
    // heading or value stands. A number without text is cut to a whole number, and cells that
    // don't exist are skipped.
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 8; ++c)
            if (const auto* cell = s.At(r, c)) cells.push_back(cell->text.empty() && cell->number != 0
                                                                   ? std::to_wstring(static_cast<int>(cell->number))
                                                                   : cell->text);
    for (const wchar_t* want : {L"货品条码", L"货品名称", L"销售数量", L"单位", L"毛利", L"A01", L"衬衫"})
        EXPECT_NE(cells.end(), std::find(cells.begin(), cells.end(), std::wstring(want))) << CString(want).ToUtf8();
    // Whole cells are compared, so the heading 毛利 found above doesn't count as 毛利率.
    EXPECT_EQ(cells.end(), std::find(cells.begin(), cells.end(), std::wstring(L"毛利率")));

    // Nothing in another range: the tip, and no file.
    m_page->FromDate().SetTime(COleDateTime(2023, 1, 1, 0, 0, 0));
    m_page->ToDate().SetTime(COleDateTime(2023, 1, 31, 0, 0, 0));
    ClickButton(m_centre, CRptCenterMainDlg::IDC_EXPORT);
    // Still the one file from the first export, so the second wrote none.
    EXPECT_EQ(1u, Saved().size());
    EXPECT_EQ(CString(L"没有需要导出的数据！"), ToolTipText());
}

TEST_F(ProfitPageTest, TheProductExportSpreadsTheShopsSkuFields)
{
    // Two field captions parted by a bar; they have to be set before the exports, which should
    // show each as a column of its own.
    SetValue(L"SKUVAL", L"颜色|尺码");
    // The order matters: Saved()[0] is the product export and Saved()[1] the customer export.
    for (const wchar_t* mode : {L"PROD", L"CUST"}) {
        PickByMouse(m_page->ModeSelector(), mode);
        ClickButton(m_centre, CRptCenterMainDlg::IDC_EXPORT);
    }
    ASSERT_EQ(2u, Saved().size());
    std::vector<std::wstring> heads[2];
    for (int k = 0; k < 2; ++k) {
        vel::office::Book book;
        ASSERT_TRUE(vel::office::ReadBook(Saved()[k], book));
        ASSERT_FALSE(book.sheets.empty());
        // The first two rows are read, enough to take in a title row above the headings.
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 10; ++c)
                if (const auto* cell = book.sheets[0].At(r, c)) heads[k].push_back(cell->text);
    }
    // Only the product export has SKU columns.
    for (const wchar_t* want : {L"颜色", L"尺码", L"货品条码"})
        EXPECT_NE(heads[0].end(), std::find(heads[0].begin(), heads[0].end(), std::wstring(want))) << CString(want).ToUtf8();
    EXPECT_EQ(heads[1].end(), std::find(heads[1].begin(), heads[1].end(), std::wstring(L"颜色")));
    EXPECT_EQ(heads[0].end(), std::find(heads[0].begin(), heads[0].end(), std::wstring(L"[SKU]")));
}

TEST_F(ProfitPageTest, PrintAndPreviewOnlySayTheyAreNotReady)
{
    for (int button : {CRptCenterMainDlg::IDC_PRINT, CRptCenterMainDlg::IDC_PREVIEW}) {
        // Removes the tip of the button before, so that each command has to raise its own.
        CVelToolTips::DestroyInstance();
        // Sent straight to the page instead of pressing the centre's button; SendMessage returns
        // after the page has handled it, so the tip can be read at once.
        m_page->SendMessage(CRptCenterMainDlg::MSG_PAGE_COMMAND,
                            button == CRptCenterMainDlg::IDC_PRINT ? CRptCenterMainDlg::CMD_PRINT
                                                                   : CRptCenterMainDlg::CMD_PREVIEW,
                            0);
        EXPECT_EQ(CString(L"该功能正在开发中..."), ToolTipText());
    }
    EXPECT_TRUE(Commands(114).empty());
    EXPECT_TRUE(Commands(115).empty());
    // A clerk without the statistics right gets the refusal and no rows.
    AsClerk({L"010002"});
    Query();
    EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText());
    // Nothing was queried earlier in this test, so a list with no rows means that the refused
    // query filled in nothing.
    EXPECT_EQ(0, m_page->List().GetItemCount());
}

} // namespace
} // namespace vel::testing
