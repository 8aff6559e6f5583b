// The report chart: bars for customers, a line for dates, at most 31 rows
// with the title saying so, the value axis's top, and the labels it shows.
#include "RptTestFixture.h"

#include "RptCenterChartDlg.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFontMetrics>
#include <QGraphicsSimpleTextItem>
#include <QLineSeries>
#include <QValueAxis>

namespace vel::testing {
namespace {

// Draws rows in a real chart dialog and reads the result back from the Qt chart: its axes, series,
// title, visible texts and scene items. The fixture puts the dialog in a popup of 700 by 420, a
// size the label tests depend on. A drawing test sets the titles, draws bars or lines, and then
// pumps messages before it looks at the chart. Helpers build the rows from plain numbers and fetch
// the axis values to compare.
class ChartViewTest : public RptWindowTest {
protected:
    // The base fixture comes first, then the parent, since the chart is created as its child. If
    // the creation fails, the fatal assertion keeps the test body from running.
    void SetUp() override
    {
        RptWindowTest::SetUp();
        m_parent.CreateEx(0, nullptr, L"charts", WS_POPUP | WS_VISIBLE, 0, 0, 700, 420, nullptr, nullptr);
        ASSERT_TRUE(m_chart.Create(CRptCenterChartDlg::IDD, &m_parent));
        m_chart.MoveWindow(0, 0, 700, 420);
        m_chart.ShowWindow(SW_SHOW);
        Pump();
    }
    // This also runs after SetUp stopped at its assertion, so each window is tested for a handle
    // before it is destroyed. The child goes before its parent, and the base fixture last.
    void TearDown() override
    {
        if (m_chart.GetSafeHwnd()) m_chart.DestroyWindow();
        if (m_parent.GetSafeHwnd()) m_parent.DestroyWindow();
        RptWindowTest::TearDown();
    }
    // Labels count from 1 and amounts become text with two decimals: {30, 20} gives 客户1 with
    // "30.00" and 客户2 with "20.00". The format must take exactly one int.
    static CRptCenterChartDlg::Rows Rows(const std::vector<double>& values, const wchar_t* labelFormat = L"客户%d")
    {
        CRptCenterChartDlg::Rows rows;
        for (size_t i = 0; i < values.size(); ++i) {
            CString label, value;
            label.Format(labelFormat, static_cast<int>(i) + 1);
            value.Format(L"%.2f", values[i]);
            rows.emplace_back(label, value);
        }
        return rows;
    }
    // Without a value axis this gives -1, which matches no expected top, so a missing axis fails
    // the comparison.
    static double AxisTop(QChart* chart)
    {
        for (QAbstractAxis* a : chart->axes(Qt::Vertical))
            if (auto* v = qobject_cast<QValueAxis*>(a)) return v->max();
        return -1;
    }
    static QStringList Categories(QChart* chart)
    {
        for (QAbstractAxis* a : chart->axes(Qt::Horizontal))
            if (auto* c = qobject_cast<QBarCategoryAxis*>(a)) return c->categories();
        return {};
    }

    CWnd m_parent;
    CRptCenterChartDlg m_chart;
};

// The expected tops fit one rule: take the largest value, but at least 100, add 10 and subtract
// the last digit of its whole part. 123.4 gives 123.4 + 10 - 3 = 130.4, 250 gives 260, and 80
// counts as 100 and gives 110.
TEST_F(ChartViewTest, TheLineAxisEndsAboveTheLargestValue)
{
    struct Case {
        std::vector<double> values;
        double top;
    } cases[] = {
        {{80, 20}, 110}, {{250, 10}, 260}, {{5, 123.4}, 130.4}, {{0}, 110}, {{100}, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        m_chart.SetTitles(L"按日期统计-每天", L"日期", L"金额/元");
        m_chart.DrawLines(Rows(c.values, L"2024-05-%02d"), static_cast<int>(c.values.size()));
        Pump();
        EXPECT_NEAR(c.top, AxisTop(m_chart.CurrentChart()), 1e-9);
    }
}

// The first five characters go, unless nothing would remain: "2024年" is exactly five long and
// stays whole.
TEST_F(ChartViewTest, DateLabelsLoseTheirYear)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"2024-05-13", L"05-13"}, {L"2024年05周", L"05周"}, {L"2024年", L"2024年"}, {L"", L""}};
    for (const auto& [in, out] : cases) EXPECT_EQ(CString(out), CRptCenterChartDlg::LineLabel(in)) << CString(in).ToUtf8();
}

// 31 and 32 rows sit on either side of the limit, so the suffix must appear with the first row too
// many and not before.
TEST_F(ChartViewTest, AtMost31RowsAreDrawnAndTheTitleSaysSo)
{
    struct Case {
        int kind;
        int rows;
        const wchar_t* title;
    } cases[] = {
        {CRptCenterChartDlg::KIND_BARS, 31, L"按客户统计"},
        {CRptCenterChartDlg::KIND_BARS, 32, L"按客户统计[显示前31条数据]"},
        {CRptCenterChartDlg::KIND_LINES, 31, L"按日期统计-每天"},
        {CRptCenterChartDlg::KIND_LINES, 32, L"按日期统计-每天[显示前31条数据]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.title).ToUtf8());
        std::vector<double> values;
        // Amounts run 10, 20, 30 and so on, so the 31st is 310 and a 32nd would be 320. The last
        // label checked below thus proves that the first 31 rows are kept, not the last.
        for (int i = 0; i < c.rows; ++i) values.push_back(10.0 * (i + 1));
        const bool bars = c.kind == CRptCenterChartDlg::KIND_BARS;
        m_chart.SetTitles(bars ? L"按客户统计" : L"按日期统计-每天", bars ? L"客户" : L"日期", L"金额/元");
        if (bars) m_chart.DrawBars(Rows(values), c.rows);
        else m_chart.DrawLines(Rows(values, L"2024-05-%02d"), c.rows);
        Pump();
        EXPECT_EQ(c.kind, m_chart.Kind());
        QChart* q = m_chart.CurrentChart();
        ASSERT_NE(nullptr, q);
        EXPECT_EQ(QString::fromWCharArray(c.title), q->title());
        // One dialog serves all four cases, so a series left from the draw before would make this
        // two.
        ASSERT_EQ(1, q->series().size());
        if (bars) {
            // A bar series keeps its values in a bar set, while a line series counts its own
            // points.
            auto* series = qobject_cast<QBarSeries*>(q->series().first());
            ASSERT_NE(nullptr, series);
            EXPECT_EQ(31, series->barSets().first()->count());
        } else {
            auto* series = qobject_cast<QLineSeries*>(q->series().first());
            ASSERT_NE(nullptr, series);
            EXPECT_EQ(31, series->count());
        }
        EXPECT_EQ(31, Categories(q).size());
        EXPECT_EQ(31, m_chart.ShownRows());
        const QStringList labels = m_chart.PointLabels();
        ASSERT_EQ(31, labels.size());
        EXPECT_EQ(QStringLiteral("10.00"), labels.first());
        EXPECT_EQ(QStringLiteral("310.00"), labels.last());
        // Only the chart of the kind shows.
        EXPECT_TRUE(m_chart.CurrentView()->isVisible());
    }
    Picture(m_parent.GetSafeHwnd(), "rpt_chart_32_lines.png");
}

// A month of dates or 31 customers: no axis label is cut to "...", and the
// amounts shown over the points never run into each other.
TEST_F(ChartViewTest, ThirtyOnePointsStayReadable)
{
    // Row i has the amount first + step * i, so the first case runs from 1000 to 2125. fewestShown
    // is a lower bound: without it, hiding every amount would pass the overlap check.
    struct Case {
        int kind;
        const wchar_t* labels;
        int rows;
        double first, step;
        int fewestShown;
    } cases[] = {
        {CRptCenterChartDlg::KIND_LINES, L"2024-05-%02d", 31, 1000, 37.5, 8},
        {CRptCenterChartDlg::KIND_LINES, L"2024-05-%02d", 31, 5000, 0, 8}, // a flat line
        {CRptCenterChartDlg::KIND_BARS, L"%d号客户名称很长", 31, 12000, -300, 8},
        {CRptCenterChartDlg::KIND_LINES, L"2024-05-%02d", 5, 1000, 37.5, 5}, // few points: every amount
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.kind << " " << c.rows << " " << c.step);
        std::vector<double> values;
        for (int i = 0; i < c.rows; ++i) values.push_back(c.first + c.step * i);
        CRptCenterChartDlg::Rows rows = Rows(values, c.labels);
        // Names are shortened before drawing, as in "1号客户名称...". The leading number keeps them
        // distinct, which matters because a bar category axis does not take the same category
        // twice.
        if (c.kind == CRptCenterChartDlg::KIND_BARS)
            for (auto& row : rows) row.first = row.first.Left(6) + L"...";
        m_chart.SetTitles(L"按日期统计-每天", L"日期", L"金额/元");
        if (c.kind == CRptCenterChartDlg::KIND_BARS) m_chart.DrawBars(rows, c.rows);
        else m_chart.DrawLines(rows, c.rows);
        Pump();
        QChart* q = m_chart.CurrentChart();
        ASSERT_NE(nullptr, q);

        QBarCategoryAxis* x = nullptr;
        for (QAbstractAxis* a : q->axes(Qt::Horizontal))
            if ((x = qobject_cast<QBarCategoryAxis*>(a))) break;
        ASSERT_NE(nullptr, x);
        ASSERT_EQ(c.rows, x->count());
        const QFontMetrics fm(x->labelsFont());
        // Each label has an equal share of the plot's width. With 31 rows in a window 700 wide
        // that is less than 22.6 pixels.
        const qreal slot = q->plotArea().width() / c.rows;
        // Text turned by 90 degrees either way takes up its height along the axis, not its length.
        // At other angles the full length is measured.
        const bool upright = std::abs(std::abs(x->labelsAngle()) - 90) < 1;
        for (const QString& label : x->categories()) {
            const qreal across = upright ? fm.height() : fm.horizontalAdvance(label);
            EXPECT_LE(across, slot) << label.toStdString() << " angle " << x->labelsAngle();
        }

        std::vector<QRectF> shown;
        QStringList texts;
        // Amounts are recognised as visible simple text items directly under the chart, so drawing
        // them as another kind of item would leave this list empty.
        for (QGraphicsItem* item : q->childItems())
            if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item); text && text->isVisible()) {
                shown.push_back(text->sceneBoundingRect());
                texts << text->text();
            }
        EXPECT_GE(static_cast<int>(shown.size()), c.fewestShown);
        // Off the value axis's numbers.
        for (const QRectF& r : shown) {
            EXPECT_GE(r.left(), q->plotArea().left() - 0.5);
            EXPECT_LE(r.right(), q->plotArea().right() + 0.5);
        }
        // The first amount has to be among those shown, written with two decimals as in the rows.
        EXPECT_TRUE(texts.contains(QString::number(values.front(), 'f', 2)));
        // Starting j after i compares each pair once and no rectangle with itself. On the flat
        // line the points share one height, so a sideways gap has to keep the amounts apart.
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i].intersects(shown[j])) << texts[static_cast<int>(i)].toStdString() << " / "
                                                            << texts[static_cast<int>(j)].toStdString();
        // Every amount is still known to the chart, shown or not.
        EXPECT_EQ(c.rows, m_chart.PointLabels().size());
        // The index comes from the address of c, so the loop must take its cases by reference; a
        // copy would not lie in the array.
        Picture(m_parent.GetSafeHwnd(), "rpt_chart_31_" + std::to_string(&c - cases) + ".png");
    }
}

// Statistics run again on other rows: the chart shows only the new axes, as
// a chart drawn once with them does.
TEST_F(ChartViewTest, ARedrawLeavesNothingOfTheLastChart)
{
    // The second dialog has the same parent, size and titles but skips the month of 31 points, so
    // a difference in scene items can come only from that earlier draw.
    CRptCenterChartDlg fresh;
    ASSERT_TRUE(fresh.Create(CRptCenterChartDlg::IDD, &m_parent));
    fresh.MoveWindow(0, 0, 700, 420);
    std::vector<double> month;
    for (int i = 0; i < 31; ++i) month.push_back(1000 + 40.0 * i);
    m_chart.SetTitles(L"按日期统计-每天", L"日期", L"金额/元");
    fresh.SetTitles(L"按日期统计-每天", L"日期", L"金额/元");
    m_chart.DrawLines(Rows(month, L"2024-05-%02d"), 31);
    Pump();
    m_chart.DrawLines(Rows({5000, 20, 300}, L"2024-06-%02d"), 3);
    fresh.DrawLines(Rows({5000, 20, 300}, L"2024-06-%02d"), 3);
    Pump();
    ASSERT_NE(nullptr, m_chart.CurrentView()->scene());
    EXPECT_EQ(fresh.CurrentView()->scene()->items().size(), m_chart.CurrentView()->scene()->items().size());
    // TearDown knows only m_chart, so this dialog is destroyed here.
    fresh.DestroyWindow();
    Picture(m_parent.GetSafeHwnd(), "rpt_chart_redrawn.png");
}

TEST_F(ChartViewTest, ANewDrawReplacesTheRowsAndNoRowsHideTheChart)
{
    m_chart.SetTitles(L"按客户统计", L"客户", L"金额/元");
    m_chart.DrawBars(Rows({30, 20}), 2);
    Pump();
    ASSERT_EQ(2u, m_chart.Data().size());
    // Fewer rows than before, so that a row or category kept from the first draw would show.
    m_chart.DrawBars(Rows({5}), 1);
    Pump();
    ASSERT_EQ(1u, m_chart.Data().size());
    EXPECT_EQ(CString(L"5.00"), m_chart.Data()[0].second);
    EXPECT_EQ(QStringList{QStringLiteral("客户1")}, Categories(m_chart.CurrentChart()));
    EXPECT_EQ(QColor(248, 249, 250), m_chart.CurrentChart()->backgroundBrush().color());
    EXPECT_TRUE(m_chart.CurrentView()->isVisible());
    // An empty draw hides the view but must leave CurrentView valid, as it is used right after.
    m_chart.DrawBars({}, 0);
    Pump();
    EXPECT_FALSE(m_chart.CurrentView()->isVisible());
}

} // namespace
} // namespace vel::testing
