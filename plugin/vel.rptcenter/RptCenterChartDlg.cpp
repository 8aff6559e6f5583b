/*
 * Draws a report's rows as a bar chart or a line chart in two Qt chart views laid over the dialog,
 * with at most one visible. OnInitDialog creates the views. A draw then stores the rows, replaces
 * the chart of its view, fills m_values and lets AddSeries attach axes and title. Place sizes the
 * views, shows the one for m_kind and has PlaceLabels write the amounts over the points. A change
 * of a chart's plot area runs PlaceLabels again, so m_labels and m_values must match the current
 * chart.
 */
#include "RptCenterChartDlg.h"

#include "MemDC.h"
#include "PaintDC.h"
#include "UiQt.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFontMetrics>
#include <QGraphicsSimpleTextItem>
#include <QLineSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace {

// The same colour OnPaint fills the dialog with, so the strip above the views blends in.
const QColor kBackdrop(248, 249, 250);

QString Q(const CString& s) { return QString::fromWCharArray(s.GetString(), s.GetLength()); }

QChart* MakeChart()
{
    auto* chart = new QChart;
    chart->setBackgroundBrush(kBackdrop);
    chart->setBackgroundRoundness(0);
    chart->legend()->hide();
    return chart;
}

QChartView* MakeView(QWidget* host)
{
    auto* view = new QChartView(MakeChart(), host);
    view->setRenderHint(QPainter::Antialiasing);
    view->setBackgroundBrush(kBackdrop);
    view->hide();
    return view;
}

} // namespace

CRptCenterChartDlg::CRptCenterChartDlg() : CDialog(IDD) {}

CRptCenterChartDlg::~CRptCenterChartDlg()
{
    // The views die with the dialog's widget; one still here was never shown in it.
    delete m_bars.data();
    delete m_lines.data();
}

DialogTemplate CRptCenterChartDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 600, 400);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    t.fontFace = L"宋体";
    t.fontSize = 9;
    return t;
}

BOOL CRptCenterChartDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    QWidget* host = vel::ui::WindowWidget(m_hWnd);
    m_bars = MakeView(host);
    m_lines = MakeView(host);
    for (QChartView* v : {m_bars.data(), m_lines.data()}) Watch(v->chart());
    Place();
    return TRUE;
}

// Labels go before the views: they are child items of a chart, which would delete them itself and
// leave m_labels with dangling pointers. The QPointers turn null here, so the destructor's deletes
// then do nothing.
void CRptCenterChartDlg::OnDestroy()
{
    ClearLabels();
    delete m_bars.data();
    delete m_lines.data();
    CDialog::OnDestroy();
}

void CRptCenterChartDlg::SetTitles(const CString& title, const CString& xTitle, const CString& yTitle)
{
    m_title = title;
    m_xTitle = xTitle;
    m_yTitle = yTitle;
}

QChartView* CRptCenterChartDlg::CurrentView() const { return m_kind == KIND_LINES ? m_lines.data() : m_bars.data(); }

QChart* CRptCenterChartDlg::CurrentChart() const
{
    QChartView* v = CurrentView();
    return v ? v->chart() : nullptr;
}

// Includes the labels PlaceLabels has hidden for lack of room.
QStringList CRptCenterChartDlg::PointLabels() const
{
    QStringList out;
    for (const QGraphicsSimpleTextItem* l : m_labels) out << l->text();
    return out;
}

// Takes the report's full row count, not m_shown, which never exceeds 31: 31 rows leave the title
// alone, 32 add the note.
CString CRptCenterChartDlg::TitleText(int rowCount) const
{
    return rowCount > kMaxRows ? m_title + L"[显示前31条数据]" : m_title;
}

// The top starts at 100, so small, negative or missing amounts still give an axis of 0 to 110.
double CRptCenterChartDlg::LineAxisTop(const Rows& rows, int shown)
{
    double top = 100;
    for (int i = 0; i < shown && i < static_cast<int>(rows.size()); ++i)
        top = std::max(top, std::wcstod(rows[static_cast<size_t>(i)].second.GetString(), nullptr));
    // Up to the next ten above it, keeping the fraction: 100 gives 110, 123.4 gives 130.4.
    return top + 10 - static_cast<double>(static_cast<long long>(top) % 10);
}

// Drops the first five characters: "2024-03-15" becomes "03-15". A text of five or fewer stays
// whole.
CString CRptCenterChartDlg::LineLabel(const CString& label)
{
    return label.GetLength() <= 5 ? label : label.Mid(5);
}

void CRptCenterChartDlg::ClearLabels()
{
    for (QGraphicsSimpleTextItem* l : m_labels) delete l;
    m_labels.clear();
    m_values.clear();
}

// The order matters to Qt: series and axes must belong to the chart before attachAxis can join
// them. The chart then owns them all.
QValueAxis* CRptCenterChartDlg::AddSeries(QChart* chart, QAbstractSeries* series, const QStringList& labels,
                                          int rowCount)
{
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(labels);
    x->setTitleText(Q(m_xTitle));
    auto* y = new QValueAxis;
    y->setRange(0, LineAxisTop(m_rows, m_shown));
    y->setLabelFormat("%.0f");
    y->setTitleText(Q(m_yTitle));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    chart->setTitle(Q(TitleText(rowCount)));
    return y;
}

// The chart is also the connection's context, so the connection ends when Fresh deletes that
// chart.
void CRptCenterChartDlg::Watch(QChart* chart)
{
    QObject::connect(chart, &QChart::plotAreaChanged, chart, [this] { PlaceLabels(); });
}

QChart* CRptCenterChartDlg::Fresh(QChartView* view)
{
    // A new chart for each draw: axes taken off a drawn chart leave their
    // numbers and ticks painted under the new ones.
    ClearLabels();
    QChart* old = view->chart();
    QChart* chart = MakeChart();
    Watch(chart);
    view->setChart(chart);
    delete old;
    return chart;
}

// The kind is set even when there is nothing to draw, so Place hides both views. In that case the
// rows and chart of the last draw are left as they were.
void CRptCenterChartDlg::DrawBars(Rows rows, int rowCount)
{
    m_kind = KIND_BARS;
    m_shown = std::min(rowCount, kMaxRows);
    if (m_shown <= 0 || !m_bars) {
        Place();
        return;
    }
    m_rows = std::move(rows);
    // rowCount may exceed the rows handed over: 40 with 25 rows gives 31 above, then 25 here.
    m_shown = std::min(m_shown, static_cast<int>(m_rows.size()));
    QChart* chart = Fresh(m_bars);
    auto* set = new QBarSet(QString());
    set->setColor(QColor(79, 129, 189));
    QStringList labels;
    for (int i = 0; i < m_shown; ++i) {
        const auto& [label, value] = m_rows[static_cast<size_t>(i)];
        labels << Q(label);
        // Text that does not start with a number counts as 0. All values are in place before
        // AddSeries, because a plot area change from then on may build the labels from them.
        m_values.push_back(std::wcstod(value.GetString(), nullptr));
        *set << m_values.back();
    }
    auto* series = new QBarSeries;
    series->append(set);
    QValueAxis* y = AddSeries(chart, series, labels, rowCount);
    // Bars keep room for their labels above them, on round ticks.
    y->applyNiceNumbers();
    Place();
}

void CRptCenterChartDlg::DrawLines(Rows rows, int rowCount)
{
    m_kind = KIND_LINES;
    m_shown = std::min(rowCount, kMaxRows);
    if (m_shown <= 0 || !m_lines) {
        Place();
        return;
    }
    m_rows = std::move(rows);
    m_shown = std::min(m_shown, static_cast<int>(m_rows.size()));
    QChart* chart = Fresh(m_lines);
    auto* series = new QLineSeries;
    series->setName(QStringLiteral("日期销售统计"));
    QPen pen(QColor(0, 0, 255));
    pen.setWidth(2);
    series->setPen(pen);
    series->setPointsVisible(true);
    QStringList labels;
    for (int i = 0; i < m_shown; ++i) {
        const auto& [label, value] = m_rows[static_cast<size_t>(i)];
        labels << Q(LineLabel(label));
        m_values.push_back(std::wcstod(value.GetString(), nullptr));
        // The row index is the x value because a category axis centres category i on i;
        // PlaceLabels maps its labels by the same index.
        series->append(i, m_values.back());
    }
    QValueAxis* y = AddSeries(chart, series, labels, rowCount);
    // Eleven ticks cut the axis into ten equal steps: a top of 110 gives 0, 11, 22 and so on.
    y->setTickCount(11);
    y->setMinorTickCount(1);
    Place();
}

void CRptCenterChartDlg::FitAxisLabels(QChart* chart)
{
    QBarCategoryAxis* x = nullptr;
    for (QAbstractAxis* a : chart->axes(Qt::Horizontal))
        if ((x = qobject_cast<QBarCategoryAxis*>(a))) break;
    if (!x || x->count() == 0) return;
    // Labels wider than their slot would be cut to "..."; standing upright,
    // 31 of them fit side by side.
    const QFontMetrics fm(x->labelsFont());
    int widest = 0;
    for (const QString& c : x->categories()) widest = std::max(widest, fm.horizontalAdvance(c));
    // For example, 31 categories on a plot 620 wide get 20 each, so a label 30 wide, 36 with its
    // margin, is turned upright.
    const qreal slot = chart->plotArea().width() / x->count();
    const int angle = widest + 6 > slot ? -90 : 0;
    // A new angle can change the plot area, which leads back here through Watch; setting it only
    // when it differs lets that settle.
    if (x->labelsAngle() != angle) x->setLabelsAngle(angle);
    // Upright labels have room for their whole text.
    x->setTruncateLabels(angle == 0);
}

void CRptCenterChartDlg::PlaceLabels()
{
    QChart* chart = CurrentChart();
    if (!chart || chart->series().isEmpty()) return;
    FitAxisLabels(chart);
    QAbstractSeries* series = chart->series().first();
    // The items are made once per draw and only moved afterwards; ClearLabels empties the list for
    // the next draw.
    if (m_labels.empty())
        for (double v : m_values) {
            auto* item = new QGraphicsSimpleTextItem(QString::number(v, 'f', 2), chart);
            item->setBrush(QColor(60, 60, 60));
            m_labels.push_back(item);
        }
    // Each amount over its bar or point, where it does not run into one
    // already shown: with many points only every second or third shows.
    std::vector<QRectF> shown;
    for (size_t i = 0; i < m_labels.size(); ++i) {
        const QPointF at = chart->mapToPosition(QPointF(static_cast<double>(i), m_values[i]), series);
        const QRectF box = m_labels[i]->boundingRect();
        // Kept over the plot, off the value axis's numbers.
        const QRectF plot = chart->plotArea();
        // With a plot from 50 to 550 and a label 40 wide, a point at 540 would put the left edge
        // at 520; it is held at 510. The inner max keeps the bounds in order when the label is
        // wider than the plot.
        const qreal left = std::clamp(at.x() - box.width() / 2, plot.left(), std::max(plot.left(), plot.right() - box.width()));
        const QPointF pos(left, at.y() - box.height() - 3);
        m_labels[i]->setPos(pos);
        const QRectF room = QRectF(pos, box.size()).adjusted(-2, 0, 2, 0);
        const bool fits = std::none_of(shown.begin(), shown.end(), [&](const QRectF& r) { return r.intersects(room); });
        m_labels[i]->setVisible(fits);
        if (fits) shown.push_back(room);
    }
}

// Does nothing until both views exist, so a size message that comes before OnInitDialog has made
// them is harmless.
void CRptCenterChartDlg::Place()
{
    if (!m_bars || !m_lines || !m_hWnd) return;
    CRect rc;
    GetClientRect(&rc);
    // Leaves six pixels free at the top: a client area of 600 by 400 gives views of 600 by 394.
    const QRect area(0, 6, rc.Width(), std::max(0, rc.Height() - 6));
    for (QChartView* v : {m_bars.data(), m_lines.data()}) v->setGeometry(area);
    QChartView* shown = CurrentView();
    m_bars->setVisible(shown == m_bars && m_shown > 0);
    m_lines->setVisible(shown == m_lines && m_shown > 0);
    if (m_shown > 0) {
        // The chart takes its new size now, so that PlaceLabels measures the new plot area and not
        // the old one.
        shown->chart()->resize(area.size());
        PlaceLabels();
    }
}

void CRptCenterChartDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    Place();
}

void CRptCenterChartDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    // Paints the whole client area through a memory DC; OnEraseBkgnd skips erasing, so nothing
    // else fills the strip above the views.
    mem.FillSolidRect(&rc, RGB(248, 249, 250));
}
