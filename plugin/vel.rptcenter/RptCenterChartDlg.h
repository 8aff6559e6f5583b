// A report's chart: up to 31 labelled amounts, as bars when the rows are
// customers and as a line when they are dates. Drawn with Qt Charts in two
// chart views laid over the dialog; the view keeps the rows it last drew.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"

#include <QPointer>
#include <QStringList>

#include <utility>
#include <vector>

class QAbstractSeries;
class QChart;
class QValueAxis;
class QChartView;
class QGraphicsSimpleTextItem;

class CRptCenterChartDlg : public CDialog {
public:
    enum { IDD = 10014 };
    enum { KIND_BARS = 1, KIND_LINES = 3 };
    static constexpr int kMaxRows = 31;
    // One row: its label and its value as a decimal text.
    using Rows = std::vector<std::pair<CString, CString>>;

    CRptCenterChartDlg();
    ~CRptCenterChartDlg() override;

    // Kept for the next draw.
    void SetTitles(const CString& strTitle, const CString& strXTitle, const CString& strYTitle);
    // rowCount is the number of rows the report has; only the first 31 of
    // `rows` are drawn.
    void DrawBars(Rows rows, int rowCount);
    void DrawLines(Rows rows, int rowCount);

    int Kind() const { return m_kind; }
    int ShownRows() const { return m_shown; }
    const Rows& Data() const { return m_rows; }
    // The chart of the current kind, and the texts drawn over its points.
    QChart* CurrentChart() const;
    QChartView* CurrentView() const;
    QStringList PointLabels() const;
    // The top of the value axis a line chart gets for these rows.
    static double LineAxisTop(const Rows& rows, int shown);
    // A line chart's label: dates and weeks lose their year.
    static CString LineLabel(const CString& label);

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnDestroy() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void Place();
    void PlaceLabels();
    void FitAxisLabels(QChart* chart);
    void Watch(QChart* chart);
    QChart* Fresh(QChartView* view);
    void ClearLabels();
    CString TitleText(int rowCount) const;
    // The series with its category and value axes and the chart's title; the value axis.
    QValueAxis* AddSeries(QChart* chart, QAbstractSeries* series, const QStringList& labels, int rowCount);

    CString m_title = L"图表名称", m_xTitle = L"图表X轴标题", m_yTitle = L"图表Y轴标题";
    int m_kind = KIND_BARS;
    int m_shown = 0;
    Rows m_rows;
    QPointer<QChartView> m_bars, m_lines;
    std::vector<QGraphicsSimpleTextItem*> m_labels;
    std::vector<double> m_values;
};
