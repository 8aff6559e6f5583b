// The customer sales report driven as a user drives it: dates, the
// grouping, "统计(&Q)"; its list, totals and chart against the shop's
// tables, its spreadsheets, and the rows its print and preview stage.
#include "SalesRptFixture.h"

#include "RptCenterMainDlg.h"
#include "RptCustSaleDlg.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QChart>
#include <QLineSeries>
#include <QValueAxis>

namespace vel::testing {
namespace {

// Drives the customer sales page through its real windows and compares what it shows, exports and
// stages for print with the shop's tables. SetUp opens the page and keeps it in m_page. A test
// then picks a grouping if it needs another than the date one, and Run sets the dates and presses
// the query button. After that the list, chart and totals hold the result, and Column reads the
// list back as text. Commands for export, print and preview go to the page as messages, as the
// last tests do.
class CustSaleRptTest : public SalesRptTest {
protected:
    // OpenReport's result is cast to the page's own type, so another page or none gives null. The
    // ASSERT then fails in SetUp, and gtest skips the test body, which is why the tests use m_page
    // without checking it.
    void SetUp() override
    {
        SalesRptTest::SetUp();
        m_page = dynamic_cast<CRptCustSaleDlg*>(OpenReport(L"FKHGL01", L"FKHXSBB01"));
        ASSERT_NE(nullptr, m_page);
    }
    // The dates go straight into the pickers; the click is what starts the statistics. The tests
    // read the list right after Run without pumping, so they count on the rows being in place when
    // ClickButton returns.
    void Run(const wchar_t* from, const wchar_t* to)
    {
        SetDate(m_page->From(), from);
        SetDate(m_page->To(), to);
        MouseAway();
        ClickButton(m_page, CRptCustSaleDlg::IDC_QUERY);
    }
    // As a user does: the selector's arrow, then the grouping's row.
    void PickGroup(const wchar_t* name)
    {
        // An ASSERT in this helper leaves only the helper, not the test that called it. A failed
        // pick therefore shows up first here and then again in the caller's own checks.
        CVelSelectWnd& sel = m_page->GroupSelector();
        MouseAway();
        Click(sel.GetSafeHwnd(), sel.GetDropBtnRect().CenterPoint());
        // The drop list must be on screen before its rows are read and clicked. The ASSERT repeats
        // the condition, so a wait that ended without the window fails here and not at the click.
        PumpUntil([&] { return sel.GetDropWnd().IsWindowVisible() != FALSE; });
        ASSERT_TRUE(sel.GetDropWnd().IsWindowVisible());
        CVelListCtrl& grid = sel.GetDropWnd().Grid();
        int line = -1;
        // The grouping's name is matched in column 1 and the loop stops at the first match.
        // Without a match line stays -1, which the ASSERT below catches.
        for (int i = 0; i < grid.GetItemCount() && line < 0; ++i)
            if (grid.GetItemText(i, 1) == name) line = i;
        ASSERT_GE(line, 0);
        CRect cell;
        ASSERT_TRUE(grid.GetSubItemRect(line, 1, LVIR_BOUNDS, cell));
        Click(grid.m_hWnd, cell.CenterPoint());
        Pump();
    }
    // Reads the data rows only. The totals row is not one of them and is read with GetSumText, so
    // 31 days give 31 entries here and ColumnSum does not count the total twice.
    std::vector<CString> Column(int col)
    {
        std::vector<CString> out;
        for (int i = 0; i < m_page->List().GetItemCount(); ++i) out.push_back(m_page->List().GetItemText(i, col));
        return out;
    }
    // Adds the amounts as shown, after parsing their text, so callers compare with a small
    // tolerance instead of exactly.
    double ColumnSum(int col)
    {
        double sum = 0;
        for (const CString& t : Column(col)) sum += Num(t);
        return sum;
    }
    // Line and bar charts both carry their labels on a bar category axis, so one lookup serves
    // both. A chart without such an axis gives an empty list.
    static QStringList Categories(QChart* chart)
    {
        for (QAbstractAxis* a : chart->axes(Qt::Horizontal))
            if (auto* c = qobject_cast<QBarCategoryAxis*>(a)) return c->categories();
        return {};
    }
    // Returns -1 when the chart has no value axis, which cannot be mistaken for the expected top.
    static double AxisTop(QChart* chart)
    {
        for (QAbstractAxis* a : chart->axes(Qt::Vertical))
            if (auto* v = qobject_cast<QValueAxis*>(a)) return v->max();
        return -1;
    }

    // The centre hands back this same page when its report is picked again, as the first test
    // checks, so the pointer stays good across a change of report.
    CRptCustSaleDlg* m_page = nullptr;
};

// A page that keeps nothing but its list: beyond the centre's budget its
// rows go when another report replaces it, and its face says so, on the
// totals row when the list shows one (list mode) and across the empty list
// when not (chart mode); statistics bring them back.
TEST_F(CustSaleRptTest, BeyondTheBudgetItsRowsGoAndItsFaceSaysSo)
{
    for (const bool listMode : {true, false}) {
        SCOPED_TRACE(listMode ? "list" : "chart");
        // Clicks only when the page is not yet in the wanted mode. With listMode true and the
        // chart showing, !ChartMode() is false, the two differ and the list button is clicked;
        // when they agree the click is skipped.
        if (listMode != !m_page->ChartMode()) {
            Click(m_page->GetDlgItem(listMode ? CRptCustSaleDlg::IDC_LIST_MODE : CRptCustSaleDlg::IDC_CHART)->m_hWnd);
            Pump();
        }
        ASSERT_EQ(listMode, !m_page->ChartMode());
        // The second pass would otherwise start with the budget of 0 that the first pass left
        // behind.
        m_dlg->SetKeptCellBudget(CRptCenterMainDlg::kKeptCells);
        Run(L"2024-05-01", L"2024-05-31");
        const int rows = m_page->List().GetItemCount();
        ASSERT_GT(rows, 0);
        const CString total = m_page->List().GetSumText(CRptCustSaleDlg::COL_AMOUNT);
        // With a budget of 0 any page that holds cells is over it. Nothing is released yet at this
        // point: the rows go when the next line replaces the report.
        m_dlg->SetKeptCellBudget(0);
        Pick(m_dlg->Reports(), L"FHPXSBB01");
        ASSERT_NE(m_page, m_dlg->CurrentPage());
        EXPECT_EQ(0, m_page->List().GetItemCount());
        // The centre's own count must agree with the empty list, since the budget is measured in
        // these cells.
        EXPECT_EQ(0u, CRptCenterMainDlg::PageCells(m_page));
        if (listMode)
            EXPECT_EQ(CString(L"请重新统计"), m_page->List().GetSumText(0));
        else
            EXPECT_EQ(CString(L"请重新统计"), m_page->List().GetEmptyNote());
        Pick(m_dlg->Reports(), L"FKHXSBB01");
        ASSERT_EQ(m_page, m_dlg->CurrentPage());
        EXPECT_EQ(0, m_page->List().GetItemCount()) << "nothing run when picked again";
        if (listMode) Picture(m_dlg->GetSafeHwnd(), "cust_sale_released.png");
        // The same range again must bring back the row count and total noted before the release,
        // and the totals row must read 合计 instead of the note.
        Run(L"2024-05-01", L"2024-05-31");
        EXPECT_EQ(rows, m_page->List().GetItemCount());
        EXPECT_EQ(CString(L"合计"), m_page->List().GetSumText(0));
        EXPECT_EQ(total, m_page->List().GetSumText(CRptCustSaleDlg::COL_AMOUNT));
    }
}

TEST_F(CustSaleRptTest, TheDateGroupingFollowsTheLengthOfTheRange)
{
    // The cases sit on both sides of each limit, counting both end days. 1 to 31 May is 31 days
    // and stays daily; one day more goes by week, 18 to 22, so 5 rows. 1 January to 4 August is
    // 217 days, exactly 31 weeks; 5 August makes 218 and the list turns to years, with one row.
    struct Case {
        const wchar_t* from;
        const wchar_t* to;
        const wchar_t* title; // of the chart
        const wchar_t* axis;
        int rows;
        const wchar_t* first;
        const wchar_t* last;
    } cases[] = {
        {L"2024-05-01", L"2024-05-31", L"按日期统计-每天", L"日期", 31, L"2024-05-01", L"2024-05-31"},
        {L"2024-05-01", L"2024-06-01", L"按日期统计-每周", L"周期", 5, L"2024年18周", L"2024年22周"},
        {L"2024-01-01", L"2024-08-04", L"按日期统计-每周", L"周期", 31, L"2024年01周", L"2024年31周"},
        {L"2024-01-01", L"2024-08-05", L"按日期统计-每年", L"年份", 1, L"2024年", L"2024年"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.to).ToUtf8());
        Run(c.from, c.to);
        const std::vector<CString> labels = Column(CRptCustSaleDlg::COL_DATE);
        ASSERT_EQ(static_cast<size_t>(c.rows), labels.size());
        EXPECT_EQ(CString(c.first), labels.front());
        EXPECT_EQ(CString(c.last), labels.back());
        // One figure from the shop checks two things: the rows add up to it, so no day is lost or
        // counted twice where weeks are cut, and the totals row shows it with two decimals.
        const double sold = SoldBetween(c.from, c.to);
        EXPECT_NEAR(sold, ColumnSum(CRptCustSaleDlg::COL_AMOUNT), 0.001);
        CString total;
        total.Format(L"%.02lf", sold);
        EXPECT_EQ(total, m_page->List().GetSumText(CRptCustSaleDlg::COL_AMOUNT));
        EXPECT_EQ(CString(L"合计"), m_page->List().GetSumText(0));
        // The chart: a line of the same rows, dates without their year.
        CRptCenterChartDlg& chart = m_page->Chart();
        EXPECT_EQ(CRptCenterChartDlg::KIND_LINES, chart.Kind());
        QChart* q = chart.CurrentChart();
        ASSERT_NE(nullptr, q);
        EXPECT_EQ(QString::fromWCharArray(c.title), q->title());
        ASSERT_EQ(1, q->series().size());
        auto* line = qobject_cast<QLineSeries*>(q->series().first());
        ASSERT_NE(nullptr, line);
        EXPECT_EQ(c.rows, line->count());
        const QStringList cats = Categories(q);
        ASSERT_EQ(c.rows, cats.size());
        // This expectation uses the chart's own LineLabel, so it only proves that the axis goes
        // through it. The literal form, 05-03, is checked in the next test.
        EXPECT_EQ(QString::fromWCharArray(CRptCenterChartDlg::LineLabel(c.first).GetString()), cats.first());
    }
}

TEST_F(CustSaleRptTest, DaysWithoutSalesShowZeroAndTheChartKeepsEveryDay)
{
    Run(L"2024-05-01", L"2024-05-31");
    const std::vector<CString> days = Column(CRptCustSaleDlg::COL_DATE), amounts = Column(CRptCustSaleDlg::COL_AMOUNT);
    ASSERT_EQ(31u, days.size());
    for (size_t i = 0; i < days.size(); ++i) {
        SCOPED_TRACE(days[i].ToUtf8());
        // The same day is passed as both ends, so SoldBetween must include both. A day without
        // sales gives 0 and must still have its row.
        EXPECT_NEAR(SoldBetween(days[i], days[i]), Num(amounts[i]), 0.001);
    }
    QChart* q = m_page->Chart().CurrentChart();
    ASSERT_NE(nullptr, q);
    // The list starts on 1 May, so index 2 is the third. The point labels below use the same
    // index: 3 May sold 100.00, and 2 May, which sold nothing, keeps its point with 0.00.
    EXPECT_EQ(QStringLiteral("05-03"), Categories(q).at(2));
    // The largest day is 100: the axis ends at 110.
    EXPECT_DOUBLE_EQ(110, AxisTop(q));
    EXPECT_EQ(QStringLiteral("100.00"), m_page->Chart().PointLabels().at(2));
    EXPECT_EQ(QStringLiteral("0.00"), m_page->Chart().PointLabels().at(1));
    Picture(m_dlg->GetSafeHwnd(), "rpt_custsale_month.png");
}

TEST_F(CustSaleRptTest, ByCustomerBillDiscountAndCopiesCountAndSystemBillsDoNot)
{
    PickGroup(L"按客户统计");
    // Confirms that the click in PickGroup reached the page before the statistics are run with
    // that grouping.
    EXPECT_EQ(CRptCenterBLL::CUST_BY_CUSTOMER, m_page->Group());
    Run(L"2024-05-01", L"2024-06-30");
    const std::vector<CString> names = Column(CRptCustSaleDlg::COL_CUST), amounts = Column(CRptCustSaleDlg::COL_AMOUNT);
    ASSERT_EQ(3u, names.size());
    // Largest first.
    const std::vector<CString> order = {L"顾客丙", L"顾客乙", L"顾客甲"};
    EXPECT_EQ(order, names);
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_NEAR(SoldBetween(L"2024-05-01", L"2024-06-30", names[i]), Num(amounts[i]), 0.001) << names[i].ToUtf8();
    CRptCenterChartDlg& chart = m_page->Chart();
    EXPECT_EQ(CRptCenterChartDlg::KIND_BARS, chart.Kind());
    QChart* q = chart.CurrentChart();
    ASSERT_NE(nullptr, q);
    EXPECT_EQ(QStringLiteral("按客户统计"), q->title());
    ASSERT_NE(nullptr, qobject_cast<QBarSeries*>(q->series().value(0)));
    EXPECT_EQ((QStringList{QStringLiteral("顾客丙"), QStringLiteral("顾客乙"), QStringLiteral("顾客甲")}), Categories(q));
    // The chart's first label is the text of the list's first row, so bars and rows run in the
    // same order, largest first.
    EXPECT_EQ(QString::fromWCharArray(amounts[0].GetString()), chart.PointLabels().at(0));

    // The list instead of the chart, with its totals.
    Click(m_page->GetDlgItem(CRptCustSaleDlg::IDC_LIST_MODE)->m_hWnd);
    Pump();
    EXPECT_FALSE(m_page->ChartMode());
    CRect list, page;
    m_page->List().GetWindowRect(&list);
    m_page->GetWindowRect(&page);
    // Both rectangles are in screen coordinates, so the difference is the list's offset inside the
    // page: in list mode it starts 70 pixels below the top.
    EXPECT_EQ(page.top + 70, list.top);
    Picture(m_dlg->GetSafeHwnd(), "rpt_custsale_list.png");
    Click(m_page->GetDlgItem(CRptCustSaleDlg::IDC_CHART)->m_hWnd);
    ASSERT_TRUE(PumpUntilSettled(m_dlg->GetSafeHwnd()));
    EXPECT_TRUE(m_page->ChartMode());
    Picture(m_dlg->GetSafeHwnd(), "rpt_custsale_chart.png");
}

TEST_F(CustSaleRptTest, TheRangeIsRepairedAndThePickersShowIt)
{
    // An end before the start is moved up to the start, which leaves a single day. A start before
    // 2010-01-01 is moved up to that day while the end stays.
    struct Case {
        const wchar_t* from;
        const wchar_t* to;
        const wchar_t* shownFrom;
        const wchar_t* shownTo;
    } cases[] = {
        {L"2024-05-20", L"2024-05-10", L"2024-05-20", L"2024-05-20"},
        {L"2009-12-31", L"2010-01-05", L"2010-01-01", L"2010-01-05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.from).ToUtf8());
        Run(c.from, c.to);
        EXPECT_EQ(CString(c.shownFrom), DateOf(m_page->From()));
        EXPECT_EQ(CString(c.shownTo), DateOf(m_page->To()));
        // The pickers could show the repaired dates while the query used the typed ones, so the
        // rows are checked too. Both repaired ranges are short enough for daily rows, whose first
        // and last labels are the dates themselves.
        const std::vector<CString> days = Column(CRptCustSaleDlg::COL_DATE);
        ASSERT_FALSE(days.empty());
        EXPECT_EQ(CString(c.shownFrom), days.front());
        EXPECT_EQ(CString(c.shownTo), days.back());
    }
}

TEST_F(CustSaleRptTest, ADatabaseErrorInTheDateGroupingRollsBackAndShowsNoRows)
{
    Run(L"2024-05-01", L"2024-05-31");
    ASSERT_EQ(31, m_page->List().GetItemCount());
    // The first run leaves its rows in the work table. This count is what a rollback has to
    // restore.
    const int before = Count(L"SELECT COUNT(*) FROM tmp_CustSaleRpt");
    // The relabelling of a week grouping fails half-way through the work table.
    Exec(L"CREATE TRIGGER X_Fail BEFORE UPDATE ON tmp_CustSaleRpt BEGIN SELECT RAISE(ABORT,'disk full'); END");
    // 62 days, so the list goes by week. The trigger lets the inserts through and aborts the first
    // update, after the table has already been changed.
    Run(L"2024-05-01", L"2024-07-01");
    EXPECT_EQ(0, m_page->List().GetItemCount());
    // The total must be empty as well, not the one left from the first run.
    EXPECT_EQ(CString(), m_page->List().GetSumText(CRptCustSaleDlg::COL_AMOUNT));
    // Rolled back: the work table as it was, and no transaction left open.
    EXPECT_EQ(before, Count(L"SELECT COUNT(*) FROM tmp_CustSaleRpt"));
    // SQLite refuses a BEGIN inside an open transaction, so this throws if the failed statistics
    // left one behind.
    EXPECT_NO_THROW(db().m_db.execDML(L"BEGIN; COMMIT;"));
    Exec(L"DROP TRIGGER X_Fail");
    // The same range works once the trigger is gone, so the page recovers without being opened
    // again.
    Run(L"2024-05-01", L"2024-07-01");
    EXPECT_GT(m_page->List().GetItemCount(), 0);
}

TEST_F(CustSaleRptTest, PrintAndPreviewStageTheListsRowsUnderTheCatalogueName)
{
    CopyReport("日期销售额统计");
    CopyReport("客户销售额统计");
    // Between them the two cases cover both groupings and both commands. The staging table has a
    // column for each label, so field names the one that the grouping fills and labelCol the list
    // column it must match.
    struct Case {
        const wchar_t* group;
        WPARAM cmd;
        int host; // 114 print, 115 preview
        const char* field; // of R_CUSTSALELIST that holds the list's label
        int labelCol;
        const wchar_t* report;
    } cases[] = {
        {L"按客户统计", CRptCenterMainDlg::CMD_PRINT, 114, "CompanyName", CRptCustSaleDlg::COL_CUST, L"客户销售额统计"},
        {L"按日期统计", CRptCenterMainDlg::CMD_PREVIEW, 115, "SaleDate", CRptCustSaleDlg::COL_DATE, L"日期销售额统计"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.report).ToUtf8());
        PickGroup(c.group);
        // 32 days: the list goes by week, and so does the paper.
        Run(L"2024-05-15", L"2024-06-16");
        // Drops what was recorded earlier, so the single command counted below is the one this
        // case sent.
        m_plugMain->m_commands.clear();
        m_page->SendMessage(CRptCenterMainDlg::MSG_PAGE_COMMAND, c.cmd, 0);
        Pump();
        const auto sent = Commands(c.host);
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ(CString(c.report), sent[0].text1);
        // Ordering by rowid gives the rows in the order they were staged, which lets paper and
        // screen be compared by position.
        CppSQLite3Query q = CPrintDBAdapter::GetInstance()->ExecQuery(
            (std::wstring(L"SELECT ") + CString(c.field).GetString() + L",SaleAmount FROM R_CUSTSALELIST ORDER BY rowid").c_str());
        std::vector<std::pair<CString, double>> paper, screen;
        for (; !q.eof(); q.nextRow()) paper.emplace_back(q.getStringField(0, L""), q.getFloatField(1, 0.0));
        for (int i = 0; i < m_page->List().GetItemCount(); ++i)
            screen.emplace_back(m_page->List().GetItemText(i, c.labelCol),
                                Num(m_page->List().GetItemText(i, CRptCustSaleDlg::COL_AMOUNT)));
        ASSERT_EQ(screen.size(), paper.size());
        for (size_t i = 0; i < screen.size(); ++i) {
            EXPECT_EQ(screen[i].first, paper[i].first);
            // Half a cent of tolerance, because the screen amount is parsed from its shown text
            // while the staged one is read as a number.
            EXPECT_NEAR(screen[i].second, paper[i].second, 0.005);
        }
    }
}

TEST_F(CustSaleRptTest, TheExportWritesTheGroupingsColumns)
{
    struct Case {
        const wchar_t* group;
        std::vector<std::wstring> head;
        std::wstring firstLabel;
    } cases[] = {
        {L"按客户统计", {L"客户名称", L"数量", L"金额"}, L"顾客丙"},
        {L"按日期统计", {L"业务日期", L"数量", L"金额"}, L"2024-06-01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.group).ToUtf8());
        PickGroup(c.group);
        Run(L"2024-06-01", L"2024-06-30");
        m_saved.clear();
        m_page->SendMessage(CRptCenterMainDlg::MSG_PAGE_COMMAND, CRptCenterMainDlg::CMD_EXPORT, 0);
        const auto rows = SheetRows(3);
        // The captions, then the rows.
        size_t head = 0;
        while (head < rows.size() && rows[head] != c.head) ++head;
        // Fails both when the captions were not found, as head then equals the number of rows, and
        // when no row follows them.
        ASSERT_LT(head + 1, rows.size());
        EXPECT_EQ(c.firstLabel, rows[head + 1][0]);
        double sum = 0;
        // Adds every row below the captions down to the end of the sheet, so a totals row there
        // would double the sum.
        for (size_t r = head + 1; r < rows.size(); ++r) sum += std::wcstod(rows[r][2].c_str(), nullptr);
        EXPECT_NEAR(SoldBetween(L"2024-06-01", L"2024-06-30"), sum, 0.01);
    }
    // No sales by customer in the range: nothing is written.
    PickGroup(L"按客户统计");
    // The customer grouping matters here: by date, days without sales still get rows with zero,
    // and there would be something to export.
    Run(L"2023-01-01", L"2023-01-31");
    m_saved.clear();
    m_page->SendMessage(CRptCenterMainDlg::MSG_PAGE_COMMAND, CRptCenterMainDlg::CMD_EXPORT, 0);
    EXPECT_TRUE(m_saved.empty());
    EXPECT_EQ(CString(L"没有可导出的数据，请先选择条件统计数据！"), ToolTipText());
}

TEST_F(CustSaleRptTest, EachCommandNeedsItsOwnRight)
{
    // With this one right the statistics still run and fill the list, while export and print are
    // both refused.
    AsClerk({L"010701"});
    Run(L"2024-05-01", L"2024-05-31");
    EXPECT_EQ(31, m_page->List().GetItemCount());
    for (WPARAM cmd : {CRptCenterMainDlg::CMD_EXPORT, CRptCenterMainDlg::CMD_PRINT}) {
        // The refusal has the same text for both commands, so the tip of the previous pass is
        // removed first; otherwise it could pass for this one's.
        CVelToolTips::DestroyInstance();
        m_saved.clear();
        m_plugMain->m_commands.clear();
        m_page->SendMessage(CRptCenterMainDlg::MSG_PAGE_COMMAND, cmd, 0);
        EXPECT_EQ(CString(L"您没有权限，请联系管理员！"), ToolTipText()) << cmd;
        EXPECT_TRUE(m_saved.empty());
        EXPECT_TRUE(Commands(114).empty());
    }
}

} // namespace
} // namespace vel::testing
