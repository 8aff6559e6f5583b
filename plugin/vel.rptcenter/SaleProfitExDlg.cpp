/*
 * Shows profit per bill for a date range and hands the same range on for export. A query builds
 * complete list rows up front, adding up ten fees per record and subtracting them and the purchase
 * cost from the sales. The export does not read the list: it has print statements made from the
 * dates, runs them on the print database and then names the report to the host. Both paths stop at
 * once if BeginCommand refuses.
 */
#include "SaleProfitExDlg.h"

#include "DBAdapter.h"
#include "PluginMain.h"
#include "PrintDBAdapter.h"
#include "RptCenterBLL.h"
#include "RptCenterMainDlg.h"
#include "Util.h"
#include "VelListCtrlData.h"

CSaleProfitExDlg::CSaleProfitExDlg() : CRptRangePage(IDD, L"【 利润统计报表扩展 】", 72, true, L"统计", L"010003") {}

const std::vector<CRptRangePage::Column>& CSaleProfitExDlg::Columns() const
{
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid. The entries must stand in the order of the COL_ values, which are used as
    // column indexes.
    static const std::vector<Column> cols = [] {
        std::vector<Column> c = {{L"行号", LVCFMT_CENTER, 0},   {L"到货日期", LVCFMT_LEFT, 0.05},
                                 {L"批号", LVCFMT_LEFT, 0.05},   {L"供应商", LVCFMT_LEFT, 0.05},
                                 {L"国家", LVCFMT_LEFT, 0.05},   {L"柜号", LVCFMT_LEFT, 0.05},
                                 {L"产品", LVCFMT_LEFT, 0.05},   {L"数量", LVCFMT_LEFT, 0.05},
                                 {L"采购成本", LVCFMT_LEFT, 0.05}, {L"发票金额", LVCFMT_LEFT, 0.05},
                                 {L"销售结果", LVCFMT_LEFT, 0.04}};
        // These ten headings fill COL_FEE1 to COL_FEE1 + 9. Another fee needs a change here, in
        // the + 10 of COL_FEES and in the loop that reads the Num fields.
        for (const wchar_t* fee : {L"入场费", L"打冷费", L"搬运", L"叉车", L"报关", L"码头操作", L"海空运费", L"滞柜",
                                   L"银行收付费", L"汇对损益"})
            c.push_back({fee, LVCFMT_LEFT, 0.04});
        c.push_back({L"费用小计", LVCFMT_LEFT, 0.04});
        c.push_back({L"利润", LVCFMT_LEFT, 0.04});
        c.push_back({L"BillCode", LVCFMT_LEFT, 0});
        c.push_back({L"BillID", LVCFMT_LEFT, 0});
        return c;
    }();
    return cols;
}

void CSaleProfitExDlg::LayoutRow(int& x)
{
    PlaceDates(x, 60, 100, 100);
    PlaceQuery(x);
}

void CSaleProfitExDlg::OnBnClickedQuery()
{
    // A refusal returns before the list is cleared, so the previous result stays visible.
    if (!CRptCenterBLL::BeginCommand(this, L"010001", false)) return;
    CRptWaitCursor wait;
    m_list.DeleteAllItems();
    std::vector<CVelListRow> rows;
    const COLORREF text = RGB(60, 60, 60), back = RGB(255, 255, 255);
    CppSQLite3Query q = CRptCenterBLL::GetSaleProfitExList(DayText(m_from), DayText(m_to));
    try {
        CString no, name;
        for (int n = 0; !q.isNull() && !q.eof(); q.nextRow(), ++n) {
            CVelListCtrlData row(COL_ALL);
            no.Format(L"%d", n + 1);
            row.InsertItem(0, no, text, back);
            row.SetItemText(0, COL_NO, no, text, back);
            const struct {
                int col;
                const wchar_t* field;
            } texts[] = {{COL_ARRIVAL, L"Text11"}, {COL_BATCH, L"Text1"}, {COL_SUPPLIER, L"CustName"},
                         {COL_COUNTRY, L"Text2"},  {COL_BOX, L"Text3"},   {COL_PRODUCT, L"Text4"},
                         {COL_INVOICE, L"Text5"}};
            for (const auto& t : texts) row.SetItemText(0, t.col, q.getStringField(t.field, L""), text, back);
            const double count = q.getFloatField(L"ProdCount", 0), cost = q.getFloatField(L"PurCost", 0),
                         sales = q.getFloatField(L"SaleAmount", 0);
            row.SetItemText(0, COL_COUNT, CUtil::GetFormatString(count, 2), text, back);
            row.SetItemText(0, COL_COST, CUtil::GetFormatString(cost, 2), text, back);
            row.SetItemText(0, COL_SALES, CUtil::GetFormatString(sales, 2), text, back);
            double fees = 0;
            for (int i = 0; i < 10; ++i) {
                // Num1 goes to COL_FEE1 and Num10 to COL_FEE1 + 9. The cell shows the stored text
                // while the sum takes the number, with null counted as 0.
                name.Format(L"Num%d", i + 1);
                row.SetItemText(0, COL_FEE1 + i, q.getStringField(name, L""), text, back);
                fees += q.getFloatField(name, 0);
            }
            row.SetItemText(0, COL_FEES, CUtil::GetFormatString(fees, 2), text, back);
            // Sales of 1000 with fees of 150 and a cost of 700 show a profit of 150.00.
            row.SetItemText(0, COL_PROFIT, CUtil::GetFormatString(sales - fees - cost, 2), text, back);
            rows.push_back(row.GetData());
        }
    } catch (CppSQLite3Exception&) {
        // The rows read so far are shown.
    }
    // Done after the try block, so that rows read before an exception still reach the list.
    m_list.SetAllItems(std::move(rows));
}

void CSaleProfitExDlg::Export()
{
    if (!CRptCenterBLL::BeginCommand(this, L"010002", false)) return;
    CStringArray statements;
    // The dates come from the pickers at this moment, not from the last query. The statements run
    // before the host is called, so the print data is in place by then.
    CRptCenterBLL::MakeSaleProfitExPrintSql(DayText(m_from), DayText(m_to), statements);
    CPrintDBAdapter::GetInstance()->ExecSqlList(statements);
    CPluginMain* host = CRptCenterBLL::HostOf(this);
    if (!host) {
        CRptCenterBLL::ToolTip(this, L"打印出错！");
        return;
    }
    // No copies named: the host exports one.
    host->OnPluginCommand(123, reinterpret_cast<INT_PTR>(kReport), 0, 0, 0);
}
