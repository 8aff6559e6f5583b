// The report chart: bars for customers, a line for dates, at most 31 rows
// with the title saying so, the value axis's top, and the labels it shows.
#include "RptTestFixture.h"

#include "RptCenterChartDlg.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QValueAxis>

namespace vel::testing {
namespace {

class ChartViewTest : public RptWindowTest {
protected:
    void SetUp() override
    {
        RptWindowTest::SetUp();
        m_parent.CreateEx(0, nullptr, L"charts", WS_POPUP | WS_VISIBLE, 0, 0, 700, 420, nullptr, nullptr);
        ASSERT_TRUE(m_chart.Create(CRptCenterChartDlg::IDD, &m_parent));
        m_chart.MoveWindow(0, 0, 700, 420);
        m_chart.ShowWindow(SW_SHOW);
        Pump();
    }
    void TearDown() override
    {
        if (m_chart.GetSafeHwnd()) m_chart.DestroyWindow();
        if (m_parent.GetSafeHwnd()) m_parent.DestroyWindow();
        RptWindowTest::TearDown();
    }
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

TEST_F(ChartViewTest, DateLabelsLoseTheirYear)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"2024-05-13", L"05-13"}, {L"2024年05周", L"05周"}, {L"2024年", L"2024年"}, {L"", L""}};
    for (const auto& [in, out] : cases) EXPECT_EQ(CString(out), CRptCenterChartDlg::LineLabel(in)) << CString(in).ToUtf8();
}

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
        ASSERT_EQ(1, q->series().size());
        if (bars) {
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

TEST_F(ChartViewTest, ANewDrawReplacesTheRowsAndNoRowsHideTheChart)
{
    m_chart.SetTitles(L"按客户统计", L"客户", L"金额/元");
    m_chart.DrawBars(Rows({30, 20}), 2);
    Pump();
    ASSERT_EQ(2u, m_chart.Data().size());
    m_chart.DrawBars(Rows({5}), 1);
    Pump();
    ASSERT_EQ(1u, m_chart.Data().size());
    EXPECT_EQ(CString(L"5.00"), m_chart.Data()[0].second);
    EXPECT_EQ(QStringList{QStringLiteral("客户1")}, Categories(m_chart.CurrentChart()));
    EXPECT_EQ(QColor(248, 249, 250), m_chart.CurrentChart()->backgroundBrush().color());
    EXPECT_TRUE(m_chart.CurrentView()->isVisible());
    m_chart.DrawBars({}, 0);
    Pump();
    EXPECT_FALSE(m_chart.CurrentView()->isVisible());
}

} // namespace
} // namespace vel::testing
