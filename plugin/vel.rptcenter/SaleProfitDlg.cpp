/*
 * Reports sales, cost, profit and margin over a date range, grouped by customer, sales order,
 * product or product category. Picking a grouping sets m_strMode, empties the list and changes the
 * column widths; the next query fetches m_rows for that mode, totals them and gives the list a
 * callback into MakeRow. The list reads m_rows whenever it needs a row, so its rows must go before
 * m_rows is replaced. Export fetches its data again for the current dates, mode and keyword.
 */
#include "SaleProfitDlg.h"

#include "DBAdapter.h"
#include "PluginMain.h"
#include "RptCenterBLL.h"
#include "RptCenterMainDlg.h"
#include "Util.h"
#include "VelListCtrlData.h"

namespace {

// All modes share the same fifteen columns and differ in their widths, where 0 hides a column. The
// widths of each mode add up to 0.97, so what one column gains another must lose.
struct ModeRow {
    const wchar_t* text;
    const wchar_t* code;
    double widths[CSaleProfitDlg::COL_ALL];
};
const ModeRow kModes[] = {
    {L"按客户统计", L"CUST", {0.05, 0, 0, 0.25, 0, 0, 0, 0, 0, 0.13, 0, 0.15, 0.15, 0.15, 0.09}},
    {L"按销售单统计", L"BILL", {0.05, 0, 0.15, 0.2, 0, 0, 0, 0, 0, 0.12, 0, 0.12, 0.12, 0.12, 0.09}},
    {L"按货品统计", L"PROD", {0.05, 0, 0, 0, 0, 0.25, 0, 0, 0, 0.13, 0.02, 0.14, 0.14, 0.15, 0.09}},
    {L"按货品类别统计", L"PRODTYPE", {0.05, 0, 0, 0, 0, 0, 0, 0, 0.25, 0.13, 0.02, 0.14, 0.14, 0.15, 0.09}},
};
const wchar_t* const kTitles[CSaleProfitDlg::COL_ALL] = {L"行号", L"日期", L"单号", L"客户", L"图片",
                                                         L"货品名称", L"货品名称", L"条码", L"货品类别", L"销售数量",
                                                         L"单位", L"销售金额", L"成本金额", L"毛利", L"毛利率"};

// A code not in the table gets the last row, by product category; Export falls back to the same
// grouping.
const ModeRow& ModeOf(const CString& code)
{
    for (const ModeRow& m : kModes)
        if (code == m.code) return m;
    return kModes[3];
}

// Captions, keys and formats match by position, and the title takes the first and last day.
// PRODSKU exists only here: it is the PROD export with a SKU column, not a mode the user can pick.
struct ExportRow {
    const wchar_t* mode;
    const wchar_t* title;
    const wchar_t* captions;
    const wchar_t* keys;
    const wchar_t* formats;
};
const ExportRow kExports[] = {
    {L"CUST", L"按客户利润统计报表【%s-%s】", L"客户名称,销售数量,销售金额,成本金额,毛利",
     L"CustName,ProdCount,SaleAmount,CostAmount,Profit", L"-1,8,8,8,8"},
    {L"BILL", L"按销售单利润统计报表【%s-%s】", L"日期,单号,客户名称,销售数量,销售金额,成本金额,毛利",
     L"BillDate,BillCode,CustName,ProdCount,SaleAmount,CostAmount,Profit", L"-1,-1,-1,8,8,8,8"},
    {L"PROD", L"按货品利润统计报表【%s-%s】", L"货品条码,货品名称,销售数量,单位,销售金额,成本金额,毛利",
     L"ProdCode,ProdName,ProdCount,UnitName,SaleAmount,CostAmount,Profit", L"-1,-1,8,-1,8,8,8"},
    {L"PRODSKU", L"按货品利润统计报表【%s-%s】", L"货品条码,货品名称,[SKU],销售数量,单位,销售金额,成本金额,毛利",
     L"ProdCode,ProdName,SKUVal,ProdCount,UnitName,SaleAmount,CostAmount,Profit", L"-1,-1,-1,8,-1,8,8,8"},
    {L"PRODTYPE", L"按货品类别利润统计报表【%s-%s】", L"货品类别,货品类别全称,销售数量,销售金额,成本金额,毛利",
     L"ProdTypeName,ProdTypeFullName,ProdCount,SaleAmount,CostAmount,Profit", L"-1,-1,8,8,8,8"},
};

} // namespace

CSaleProfitDlg::CSaleProfitDlg() : CRptRangePage(IDD, L"【 利润统计报表 】", 72, true, L"统计", L"010003")
{
    MapMessage(CVelSelectWnd::MSG_PICK, &CSaleProfitDlg::OnModeSelected);
    // The columns start with the widths of the first mode, by customer. The row number is centred;
    // from the quantity on the columns are right-aligned, except the unit, and the rest are
    // left-aligned.
    for (int c = 0; c < COL_ALL; ++c)
        m_columns.push_back({kTitles[c],
                             c == COL_NO ? LVCFMT_CENTER : c >= COL_COUNT && c != COL_UNIT ? LVCFMT_RIGHT : LVCFMT_LEFT,
                             kModes[0].widths[c]});
}

const std::vector<CRptRangePage::Column>& CSaleProfitDlg::Columns() const { return m_columns; }

void CSaleProfitDlg::AddItems(DialogTemplate& t) const
{
    // The same rectangle serves all four items only until LayoutRow moves them to their places.
    const CRect row(0, kRowTop, 60, kRowTop + kRowHeight);
    t.items.push_back({L"STATIC", L"统计方式", IDC_MODE_LABEL, row, WS_CHILD | WS_VISIBLE | SS_CENTERIMAGE});
    t.items.push_back({L"STATIC", L"关键字", IDC_KEY_LABEL, row, WS_CHILD | WS_VISIBLE | SS_CENTERIMAGE});
    t.items.push_back({L"EDIT", L"", IDC_KEYWORD, row, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL});
    // Made without WS_VISIBLE, so it is placed with the others but not shown.
    t.items.push_back({L"STATIC", L"统计字段：", IDC_FIELDS_LABEL, row, WS_CHILD | SS_CENTERIMAGE});
}

void CSaleProfitDlg::InitControls()
{
    m_lblMode.SubclassDlgItem(IDC_MODE_LABEL, this);
    m_lblKey.SubclassDlgItem(IDC_KEY_LABEL, this);
    m_lblFields.SubclassDlgItem(IDC_FIELDS_LABEL, this);
    m_editKey.SubclassDlgItem(IDC_KEYWORD, this);
    m_editKey.SetTips(L"请输入关键字");
    m_selMode.Create(this, IDC_MODE, 7, 1);
    CStringArray rows;
    // Gives entries such as "按客户统计|CUST||". OnModeSelected finds the mode by the text shown, so
    // the texts in kModes must differ from one another.
    for (const ModeRow& m : kModes) rows.Add(CString(m.text) + L"|" + m.code + L"||");
    m_selMode.SetListData(rows);
    m_selMode.SetListHeight(110);
    m_selMode.SetEditEnable(0);
    m_selMode.SetSelItemByIndex(0);
    m_list.SetSumShow(1, 24);
}

// Each step adds the control's width and a small gap to x: from 10, the label takes 60 and the
// selector starts at 72, then the dates at 208.
void CSaleProfitDlg::LayoutRow(int& x)
{
    m_lblMode.MoveWindow(x, kRowTop, 60, kRowHeight);
    x += 62;
    m_selMode.MoveWindow(x, kRowTop, 130, kRowHeight);
    x += 136;
    PlaceDates(x, 60, 100, 100);
    m_lblKey.MoveWindow(x, kRowTop, 50, kRowHeight);
    x += 52;
    m_editKey.MoveWindow(x, kRowTop, 120, kRowHeight);
    x += 126;
    PlaceQuery(x);
    m_lblFields.MoveWindow(x, kRowTop, 70, kRowHeight);
}

CString CSaleProfitDlg::KeywordText() const { return m_editKey.GetWindowStr(); }

// A profit of 25 on sales of 200 gives "12.50%", a loss of 5 on 20 gives "-25.00%". The sale is
// tested after narrowing to float, the value that is then divided by, so a remainder too small for
// a float also counts as zero and never becomes a divisor.
CString CSaleProfitDlg::Margin(double dProfit, double dSale)
{
    const float sale = static_cast<float>(dSale);
    if (sale == 0) return L"0.00%";
    CString text;
    text.Format(L"%0.2lf%%", static_cast<double>(static_cast<float>(dProfit) / sale * 100));
    return text;
}

LRESULT CSaleProfitDlg::OnModeSelected(WPARAM, LPARAM)
{
    CString text;
    m_selMode.GetWindowTextW(text);
    CString code;
    for (const ModeRow& m : kModes)
        if (text == m.text) code = m.code;
    // An unknown text or the mode already set changes nothing, so picking the same entry again
    // keeps the rows and the keyword.
    if (code.IsEmpty() || code == m_strMode) return 0;
    m_strMode = code;
    // The rows shown belong to the old grouping and would be wrong under the new columns. Nothing
    // is fetched here; the list stays empty until the next query.
    m_list.DeleteAllItems();
    m_list.ClearSumList();
    const ModeRow& mode = ModeOf(m_strMode);
    for (int c = 0; c < COL_ALL; ++c) m_columns[c].width = mode.widths[c];
    ApplyWidths();
    m_editKey.SetWindowText(L"");
    return 0;
}

void CSaleProfitDlg::OnBnClickedQuery()
{
    if (!CRptCenterBLL::BeginCommand(this, L"010001", false)) return;
    CRptWaitCursor wait;
    // The rows shown go first: a year's hundred thousand new ones take their memory.
    CVelListRowReuse reuse;
    m_list.DeleteAllItems();
    m_list.ClearSumList();
    // Frees the old rows before the fetch. The assignment below alone would hold both results at
    // once, since the new one is complete before it replaces the old. The list was emptied first
    // because its callback reads m_rows.
    std::vector<CRptCenterBLL::SaleProfitRow>().swap(m_rows);
    m_rows = CRptCenterBLL::GetSaleProfitRows(DayText(m_from), DayText(m_to), m_strMode, KeywordText());
    double count = 0, sale = 0, cost = 0, profit = 0;
    for (const CRptCenterBLL::SaleProfitRow& r : m_rows) {
        count += r.count;
        sale += r.sale;
        cost += r.cost;
        profit += r.profit;
    }
    // A year's rows by product are made only as they are shown.
    m_list.SetRowSource(static_cast<int>(m_rows.size()), [this](int i) { return MakeRow(i); });
    const int countDot = CUtil::GetCountDecimalDot();
    CString saleText;
    saleText.Format(L"%.02lf", sale);
    // The margin gets no total, as the percentages of single rows do not add up.
    SetTotals({{COL_COUNT, CUtil::GetFormatString(count, countDot), COL_UNIT},
               {COL_SALE, saleText},
               {COL_COST, CUtil::GetFormatString(cost, 2)},
               {COL_PROFIT, CUtil::GetFormatString(profit, 2)}});
}

namespace {
using Row = CRptCenterBLL::SaleProfitRow;
CString Text(const Row& r, Row::Field f) { return CString(std::string(r.Text(f))); }
} // namespace

// Fills the columns without asking for the mode: those the mode does not use have width 0. Index
// counts from 0 and must lie within m_rows.
CVelListRow CSaleProfitDlg::MakeRow(int index) const
{
    const CRptCenterBLL::SaleProfitRow& r = m_rows[static_cast<size_t>(index)];
    const COLORREF text = RGB(60, 60, 60), back = RGB(255, 255, 255);
    CVelListCtrlData row(COL_ALL);
    CString no, cell;
    no.Format(L"%d", index + 1);
    row.InsertItem(0, no, text, back);
    row.SetItemText(0, COL_NO, no, text, back);
    row.SetItemText(0, COL_DATE, Text(r, Row::BillDate), text, back);
    row.SetItemText(0, COL_BILL, Text(r, Row::BillCode), text, back);
    row.SetItemText(0, COL_CUST, Text(r, Row::CustName), text, back);
    row.SetItemText(0, COL_NAME, Text(r, Row::ProdName), text, back);
    const CString code = Text(r, Row::ProdCode), sku = Text(r, Row::SKUVal);
    // Shows the code alone, or the readable SKU text before it: "Red L" and 1001 become "Red L
    // 1001". The cell is joined to the name by the span below, as its own column has width 0.
    row.SetItemText(0, COL_PROP, sku.IsEmpty() ? code : CUtil::GetProdSKUValSpeed(sku) + L" " + code, text, back);
    row.SetColSpan(0, COL_NAME, COL_PROP);
    row.SetItemText(0, COL_CODE, code, text, back);
    row.SetItemText(0, COL_TYPE, Text(r, Row::TypeFullName), text, back);
    row.SetItemText(0, COL_COUNT, CUtil::GetFormatString(r.count, CUtil::GetCountDecimalDot()), text, back);
    row.SetItemText(0, COL_UNIT, Text(r, Row::UnitName), text, back);
    cell.Format(L"%0.2lf", r.sale);
    row.SetItemText(0, COL_SALE, cell, text, back);
    cell.Format(L"%0.2lf", r.cost);
    row.SetItemText(0, COL_COST, cell, text, back);
    row.SetItemText(0, COL_PROFIT, CUtil::GetFormatString(r.profit, CUtil::GetPriceDecimalDot()), text, back);
    row.SetItemText(0, COL_MARGIN, Margin(r.profit, r.sale), text, back);
    return row.GetData();
}

void CSaleProfitDlg::Export()
{
    if (!CRptCenterBLL::BeginCommand(this, L"010002", false)) return;
    CRptWaitCursor wait;
    const CString begin = DayText(m_from), end = DayText(m_to);
    // The SKU column is added only when grouping by product and while the SKUVAL memory value is
    // set.
    const bool sku = m_strMode == L"PROD" && !CUtil::GetMemoryValue(L"SKUVAL").IsEmpty();
    const CString key = sku ? CString(L"PRODSKU") : m_strMode == L"CUST" || m_strMode == L"BILL" || m_strMode == L"PROD"
                                                        ? m_strMode
                                                        : CString(L"PRODTYPE");
    for (const ExportRow& e : kExports) {
        // The keys in kExports are unique, so one row at most is exported.
        if (key != e.mode) continue;
        CRptCenterBLL::ExportSpec spec;
        spec.title.Format(e.title, begin.GetString(), end.GetString());
        spec.captions = e.captions;
        spec.keys = e.keys;
        spec.formats = e.formats;
        spec.emptyTip = L"没有需要导出的数据！";
        spec.sku = sku;
        // The query gets the real mode, PROD even where the layout is PRODSKU. The callback holds
        // these locals by reference and must not be kept beyond the call.
        const CString mode = m_strMode, keyword = KeywordText();
        CRptCenterBLL::Export(this, spec, std::function<CppSQLite3Query()>([&] {
                                  return CRptCenterBLL::GetSaleProfitList(begin, end, mode, keyword);
                              }));
    }
}

void CSaleProfitDlg::ReleaseRows()
{
    CRptRangePage::ReleaseRows();
    // The swap returns the memory, which clear() would keep. The callback set by the last query
    // reads m_rows, so no row may be asked for until a new query has run.
    std::vector<CRptCenterBLL::SaleProfitRow>().swap(m_rows);
}
