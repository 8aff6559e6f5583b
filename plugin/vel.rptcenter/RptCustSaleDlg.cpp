/*
 * Shows customer sales totals for a date range, grouped by date or by customer, as a chart or as a
 * list over the same rows. A query reads the pickers through ReadRange, fetches rows from
 * CRptCenterBLL, and fills the list, its sum line and the chart in one pass. Switching between
 * chart and list only changes the layout, so it needs no new query. Export and print arrive as
 * messages from the main dialog and fetch their own data for the current range and grouping
 * instead of reading the list. m_nGroup and m_bChart carry the state between these paths.
 */
#include "RptCustSaleDlg.h"

#include "MemDC.h"
#include "PaintDC.h"
#include "RptCenterApp.h"
#include "RptCenterBLL.h"
#include "RptPageItems.h"
#include "RptCenterMainDlg.h"
#include "Util.h"
#include "VelImageMgr.h"
#include "RptWaitCursor.h"

#include <algorithm>

namespace {

// These two texts are the selector's rows, and OnPicked compares the selector's window text with
// them to choose the grouping. They also serve as chart and export titles.
const wchar_t kByDate[] = L"按日期统计";
const wchar_t kByCustomer[] = L"按客户统计";
const COLORREF kSumText = RGB(60, 60, 60);

// Width shares per grouping, of the columns 行号 客户 日期 货品 数量 金额.
const double kShares[2][CRptCustSaleDlg::COL_TOTAL] = {
    {0.1, 0.4, 0, 0, 0.2, 0.27}, // by customer
    {0.1, 0, 0.4, 0, 0.2, 0.27}, // by date
};

// Shortens a chart label. The dots come on top of keep, so a name of 8 characters cut at 6 becomes
// 9 characters long, while a text of exactly keep characters stays whole.
CString Cut(const CString& text, int keep)
{
    return text.GetLength() > keep ? text.Left(keep) + L"..." : text;
}

// Gives a field as text, or an empty string when it is missing or null. Arrays and objects are
// filtered out first because asString throws on them.
CString Text(const Json::Value& row, const char* name)
{
    const Json::Value& v = row[name];
    return v.isNull() || v.isArray() || v.isObject() ? CString() : CString(v.asString().c_str());
}


} // namespace

using vel::rpt::AddPageItem;

CRptCustSaleDlg::CRptCustSaleDlg() : CDialog(IDD)
{
    MapMessage(CRptCenterMainDlg::MSG_PAGE_COMMAND, &CRptCustSaleDlg::OnPageCommand);
    MapMessage(CVelSelectWnd::MSG_PICK, &CRptCustSaleDlg::OnPicked);
    MapCommand(IDC_QUERY, &CRptCustSaleDlg::OnQuery);
    MapCommand(IDC_CHART, &CRptCustSaleDlg::OnChartMode);
    MapCommand(IDC_LIST_MODE, &CRptCustSaleDlg::OnListMode);
}

CRptCustSaleDlg::~CRptCustSaleDlg() = default;

const wchar_t* CRptCustSaleDlg::PrintName(int group)
{
    return group == CRptCenterBLL::CUST_BY_CUSTOMER ? L"客户销售额统计" : L"日期销售额统计";
}

// The items carry no positions, since OnSize places them all. The grouping selector, the date
// pickers and the chart are not in the template; OnInitDialog creates them.
DialogTemplate CRptCustSaleDlg::GetTemplate() const
{
    DialogTemplate t;
    t.rect = CRect(0, 0, 800, 500);
    t.inPixels = true;
    t.style = WS_CHILD | WS_CLIPCHILDREN;
    t.fontFace = L"宋体";
    t.fontSize = 9;
    AddPageItem(t, L"STATIC", L"【 客户销售报表 】", IDC_TITLE, WS_VISIBLE);
    AddPageItem(t, L"STATIC", L"日期范围", IDC_RANGE_LABEL, WS_VISIBLE | SS_CENTERIMAGE);
    AddPageItem(t, L"STATIC", L"至", IDC_TO_LABEL, WS_VISIBLE | SS_CENTERIMAGE);
    AddPageItem(t, L"STATIC", L"  统计类型", IDC_GROUP_LABEL, WS_VISIBLE | SS_CENTERIMAGE);
    // WS_GROUP starts a group that the list radio button after it joins, so the two exclude each
    // other.
    AddPageItem(t, L"BUTTON", L"图形", IDC_CHART, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON);
    AddPageItem(t, L"BUTTON", L"列表", IDC_LIST_MODE, WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON);
    AddPageItem(t, L"BUTTON", L"统计(&Q)", IDC_QUERY, WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW);
    AddPageItem(t, L"SysListView32", L"", IDC_LIST, WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL);
    return t;
}

BOOL CRptCustSaleDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_title.SubclassDlgItem(IDC_TITLE, this);
    m_title.SetTextFont(CVelRptCenterApp::Get().TitleFont());
    m_group.Create(this, IDC_GROUP, 7, 1);
    CStringArray rows;
    for (const wchar_t* name : {kByDate, kByCustomer}) {
        CString row;
        row.Format(L"%s||||", name);
        rows.Add(row);
    }
    m_group.SetListData(rows);
    m_group.SetListSize(120, 70);
    m_group.SetEditEnable(0);
    // Setting the text does not set m_nGroup, which is what the queries read, so this default must
    // agree with the member's starting value.
    m_group.SetWindowTextW(kByDate);
    m_chart.Create(CRptCenterChartDlg::IDD, this);
    m_chart.ShowWindow(SW_SHOW);
    m_query.SubclassDlgItem(IDC_QUERY, this);
    m_query.SetRedBtn(1);
    m_from.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 110, 27), this, IDC_FROM);
    m_to.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 110, 27), this, IDC_TO);
    const COleDateTime now = COleDateTime::GetCurrentTime();
    // The starting range runs from the first of the current month to today, and the query at the
    // end of this method uses it.
    m_from.SetTime(COleDateTime(now.GetYear(), now.GetMonth(), 1, 0, 0, 0));
    m_to.SetTime(now);
    m_chartRadio.SubclassDlgItem(IDC_CHART, this);
    m_listRadio.SubclassDlgItem(IDC_LIST_MODE, this);

    // The list is attached after all the other controls because OnSize takes its handle as the
    // sign that everything it moves exists.
    m_list.SubclassDlgItem(IDC_LIST, this);
    const wchar_t* const heads[COL_TOTAL] = {L"行号", L"客户", L"日期", L"货品", L"数量", L"金额"};
    const int formats[COL_TOTAL] = {LVCFMT_CENTER, LVCFMT_LEFT, LVCFMT_LEFT, LVCFMT_LEFT, LVCFMT_RIGHT, LVCFMT_RIGHT};
    // Columns start at width 0; the OnSize call below gives them their shares through
    // SetColumnWidths.
    for (int c = 0; c < COL_TOTAL; ++c) m_list.InsertColumn(c, heads[c], formats[c], 0);
    m_list.SetHeaderShow(1, 24);
    m_list.SetSumShow(0, 24);
    m_chartRadio.SetCheck(1);
    m_bChart = true;
    CRect rc;
    GetClientRect(&rc);
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    OnQuery();
    return TRUE;
}

void CRptCustSaleDlg::OnDestroy()
{
    if (m_chart.GetSafeHwnd()) m_chart.DestroyWindow();
    CDialog::OnDestroy();
}

void CRptCustSaleDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // Size messages can arrive while the window is still being created, before the controls exist.
    if (nType == SIZE_MINIMIZED || !m_list.GetSafeHwnd()) return;
    const int y = 35, h = 27;
    m_title.MoveWindow(10, 5, std::max(0, cx - 10), 20);
    GetDlgItem(IDC_RANGE_LABEL)->MoveWindow(10, y, 60, h);
    m_from.MoveWindow(70, y, 110, h);
    GetDlgItem(IDC_TO_LABEL)->MoveWindow(180, y, 18, h);
    m_to.MoveWindow(198, y, 110, h);
    GetDlgItem(IDC_GROUP_LABEL)->MoveWindow(308, y, 60, h);
    m_group.MoveWindow(373, y, 120, h);
    m_chartRadio.MoveWindow(503, y, 50, h);
    m_listRadio.MoveWindow(558, y, 60, h);
    m_query.MoveWindow(628, 33, 80, 26);
    if (m_bChart) {
        m_chart.MoveWindow(0, 65, cx, std::max(0, cy - 65));
        // In chart mode the list is parked below the client area, not hidden. It keeps the full
        // width, so SetColumnWidths still works from a real client width. With cy 500 it sits at
        // 510, out of view.
        m_list.MoveWindow(0, cy + 10, cx, std::max(0, cy - 100));
    } else {
        // In list mode the chart keeps its place but shrinks to height 0, leaving the area to the
        // list.
        m_chart.MoveWindow(0, 65, cx, 0);
        m_list.MoveWindow(0, 70, cx, std::max(0, cy - 100));
    }
    SetColumnWidths();
    Invalidate(FALSE);
}

// Turns the shares of the current grouping into pixels, truncated. At a width of 1000 by date, the
// columns get 100, 0, 400, 0, 200 and 270, which leaves 30 spare. A share of 0 hides the customer
// column in the date grouping and the date column in the customer grouping.
void CRptCustSaleDlg::SetColumnWidths()
{
    CRect rc;
    m_list.GetClientRect(&rc);
    const double* shares = kShares[m_nGroup == CRptCenterBLL::CUST_BY_CUSTOMER ? 0 : 1];
    for (int c = 0; c < COL_TOTAL; ++c) m_list.SetColumnWidth(c, static_cast<int>(rc.Width() * shares[c]));
}

void CRptCustSaleDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDC mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    CRect band(rc.left - 1, rc.top, rc.right, rc.bottom);
    CRptCenterBLL::PaintPageTop(mem, band, 90);
}

BOOL CRptCustSaleDlg::PreTranslateMessage(MSG* pMsg)
{
    // Escape is swallowed because the dialog's default handling would turn it into a cancel and
    // close the page inside its host.
    if (pMsg && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

// Returns the range as text and writes each correction back to the pickers, so the page shows the
// range really used. An unusable end, or one before 2010, becomes today; such a start becomes 1
// January 2010.
void CRptCustSaleDlg::ReadRange(CString& from, CString& to)
{
    COleDateTime end, start;
    if (m_to.GetTime(end) != GDT_VALID || end.GetStatus() != COleDateTime::valid || end.GetYear() < 2010) {
        end = COleDateTime::GetCurrentTime();
        m_to.SetTime(end);
    }
    if (m_from.GetTime(start) != GDT_VALID || start.GetStatus() != COleDateTime::valid || start.GetYear() < 2010) {
        start = COleDateTime(2010, 1, 1, 0, 0, 0);
        m_from.SetTime(start);
    }
    from = CUtil::COleDateTime2CString(start, 0);
    to = CUtil::COleDateTime2CString(end, 0);
    // This compares text, so it follows date order only while the format is year first with padded
    // fields. A reversed range collapses to its start: from 10 May to 1 May becomes 10 May for
    // both.
    if (from > to) {
        m_to.SetTime(start);
        to = from;
    }
}

void CRptCustSaleDlg::OnQuery()
{
    // A refused command leaves the earlier result on the page, since nothing is cleared before
    // this check.
    if (!CRptCenterBLL::BeginCommand(this, L"010701")) return;
    CRptWaitCursor wait;
    m_list.DeleteAllItems();
    m_list.ClearSumList();
    CString from, to;
    ReadRange(from, to);
    const Json::Value rows = CRptCenterBLL::GetCustSaleRpt(m_nGroup, from, to);
    if (!rows.isArray() || rows.empty()) return;
    const bool byCustomer = m_nGroup == CRptCenterBLL::CUST_BY_CUSTOMER;
    const int countDots = CUtil::GetCountDecimalDot();
    double count = 0, amount = 0;
    CRptCenterChartDlg::Rows chart(rows.size());
    // Redrawing is off while rows go in, so the list does not repaint for each one. It must be
    // turned on again before the Invalidate below.
    m_list.SetRedraw(FALSE);
    for (Json::ArrayIndex i = 0; i < rows.size(); ++i) {
        const Json::Value& r = rows[i];
        CString no;
        no.Format(L"%d", static_cast<int>(i) + 1);
        const int at = m_list.InsertItem(static_cast<int>(i), no);
        // Numbers may arrive as JSON numbers or as strings; "12.50" is parsed to 12.5, and a
        // missing or unreadable value counts as 0.
        const double c = r["SaleCount"].isNumeric() ? r["SaleCount"].asDouble() : std::wcstod(Text(r, "SaleCount"), nullptr);
        const double a =
            r["SaleAmount"].isNumeric() ? r["SaleAmount"].asDouble() : std::wcstod(Text(r, "SaleAmount"), nullptr);
        m_list.SetItemText(at, COL_CUST, Text(r, "CompanyName"));
        m_list.SetItemText(at, COL_DATE, Text(r, "SaleDate"));
        m_list.SetItemText(at, COL_CONTENT, Text(r, "SaleContent"));
        m_list.SetItemText(at, COL_COUNT, CUtil::GetFormatString(c, countDots));
        m_list.SetItemText(at, COL_AMOUNT, CUtil::GetFormatString(a, 2));
        // The totals add the raw values, not the formatted cells. Three amounts of 0.004 sum to
        // 0.012 and show as 0.01.
        count += c;
        amount += a;
        // The chart gets labels and values for the first kMaxRows rows only, while the list and
        // the totals take all of them. The vector still has one entry per row, the later ones
        // empty.
        if (i < static_cast<Json::ArrayIndex>(CRptCenterChartDlg::kMaxRows)) {
            chart[i].first = byCustomer ? Cut(Text(r, "CompanyName"), 6) : Cut(Text(r, "SaleDate"), 10);
            chart[i].second = CUtil::GetFormatString(a, 2);
        }
    }
    m_list.SetRedraw(TRUE);
    m_list.SetSumText(0, L"合计", kSumText, 0, DT_CENTER);
    m_list.SetSumText(COL_COUNT, CUtil::GetFormatString(count, countDots), kSumText, COL_COUNT, DT_RIGHT);
    CString total;
    total.Format(L"%.02lf", amount);
    m_list.SetSumText(COL_AMOUNT, total, kSumText, COL_AMOUNT, DT_RIGHT);
    m_list.Invalidate();

    const int n = static_cast<int>(rows.size());
    if (byCustomer) {
        m_chart.SetTitles(kByCustomer, L"客户", L"金额/元");
        m_chart.DrawBars(std::move(chart), n);
    } else {
        static const wchar_t* const suffix[] = {L"-每天", L"-每周", L"-每年"};
        static const wchar_t* const axis[] = {L"日期", L"周期", L"年份"};
        // The step for the range indexes both arrays, so it must stay within 0 to 2: daily, weekly
        // or yearly wording.
        const int step = CRptCenterBLL::CustSaleDateStep(from, to);
        m_chart.SetTitles(CString(kByDate) + suffix[step], axis[step], L"金额/元");
        m_chart.DrawLines(std::move(chart), n);
    }
    CRect rc;
    GetClientRect(&rc);
    // Laying out again applies the column widths of the grouping just queried.
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
}

// Handles a pick in the grouping selector. The message text only has to contain a column separator
// to count as a row; the grouping itself is read from the selector's window text. Only the state
// changes here, and the rows follow at the next query.
LRESULT CRptCustSaleDlg::OnPicked(WPARAM wParam, LPARAM lParam)
{
    if (static_cast<UINT>(lParam) != IDC_GROUP) return 0;
    CString picked(wParam ? reinterpret_cast<const wchar_t*>(wParam) : L"");
    picked.Remove(L'~');
    if (picked.Find(L'|') < 0) return 0;
    CString text;
    m_group.GetWindowTextW(text);
    if (text == kByDate) m_nGroup = CRptCenterBLL::CUST_BY_DATE;
    else if (text == kByCustomer) m_nGroup = CRptCenterBLL::CUST_BY_CUSTOMER;
    else return 0;
    m_strGroupName = text;
    return 0;
}

void CRptCustSaleDlg::OnChartMode()
{
    // The buttons are set before the early return so that they match the mode even when the chart
    // is already showing.
    m_chartRadio.SetCheck(1);
    m_listRadio.SetCheck(0);
    if (m_bChart) return;
    m_list.SetSumShow(0, 24);
    // The flag must change before OnSize, which chooses the layout from it.
    m_bChart = true;
    CRect rc;
    GetClientRect(&rc);
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
}

void CRptCustSaleDlg::OnListMode()
{
    m_listRadio.SetCheck(1);
    m_chartRadio.SetCheck(0);
    if (!m_bChart) return;
    m_list.SetSumShow(1, 24);
    m_bChart = false;
    CRect rc;
    GetClientRect(&rc);
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
}

LRESULT CRptCustSaleDlg::OnPageCommand(WPARAM wParam, LPARAM)
{
    switch (wParam) {
    case CRptCenterMainDlg::CMD_EXPORT: Export(); break;
    case CRptCenterMainDlg::CMD_PRINT: Print(false); break;
    case CRptCenterMainDlg::CMD_PREVIEW: Print(true); break;
    default: break;
    }
    return 0;
}

// Exports what the selectors say now, which may differ from the rows listed if they were changed
// after the last query. Captions, keys and formats are matched by position, so a new column needs
// an entry in all three.
void CRptCustSaleDlg::Export()
{
    if (!CRptCenterBLL::BeginCommand(this, L"010702")) return;
    CString from, to;
    ReadRange(from, to);
    const bool byCustomer = m_nGroup == CRptCenterBLL::CUST_BY_CUSTOMER;
    CRptCenterBLL::ExportSpec spec;
    spec.title = byCustomer ? kByCustomer : kByDate;
    spec.captions = byCustomer ? L"客户名称,数量,金额" : L"业务日期,数量,金额";
    spec.keys = byCustomer ? L"CompanyName,SaleCount,SaleAmount" : L"SaleDate,SaleCount,SaleAmount";
    spec.formats = L"-1,2,2";
    spec.emptyTip = L"没有可导出的数据，请先选择条件统计数据！";
    // The local copy lets the lambda hold the grouping by value. Using m_nGroup inside it would
    // capture the page pointer and read the member when the fetch runs.
    const int group = m_nGroup;
    CRptCenterBLL::Export(this, spec,
                          std::function<Json::Value()>([=] { return CRptCenterBLL::GetCustSaleRpt(group, from, to); }));
}

// Print and preview share one command code and one path; preview also supplies the message for a
// missing template. The callback takes copies of the report name, grouping and range, so it does
// not depend on this page's later state.
void CRptCustSaleDlg::Print(bool preview)
{
    if (!CRptCenterBLL::BeginCommand(this, L"010703")) return;
    CString from, to;
    ReadRange(from, to);
    CRptCenterBLL::PrintSpec spec;
    spec.report = PrintName(m_nGroup);
    spec.preview = preview;
    if (preview) spec.missingTemplate = L"您选择的默认打印模板[%s]不存在，请重新选择打印模板！";
    spec.emptyTip = L"没有打印数据！";
    const int group = m_nGroup;
    const CString report = spec.report;
    CRptCenterBLL::Print(this, spec, [=] { return CRptCenterBLL::SaveCustSalePrintData(report, group, from, to); });
}
