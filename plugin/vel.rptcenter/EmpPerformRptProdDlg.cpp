/*
 * Lists product sales with their commission, one row per record of a single query. One bonus
 * setting, read before the loop, applies to every row; each row gets its common cells from the
 * base page and its product cells here. Some columns have no width and only carry values, and the
 * export reads the bare product code from one of them.
 */
#include "EmpPerformRptProdDlg.h"

#include "DBAdapter.h"
#include "RptCenterBLL.h"
#include "RptCenterMainDlg.h"
#include "Util.h"
#include "VelListCtrlData.h"

namespace {

// Filled by position in the order of CommissionColumns. The type and product columns are not in
// it; OnBnClickedQuery sets them.
const CEmpPerformPage::CommissionColumns kProdCols = {
    CEmpPerformRptProdDlg::COL_ALL,     CEmpPerformRptProdDlg::COL_NO,   CEmpPerformRptProdDlg::COL_USER,
    CEmpPerformRptProdDlg::COL_AMOUNT,  CEmpPerformRptProdDlg::COL_RATE, CEmpPerformRptProdDlg::COL_BONUS,
    CEmpPerformRptProdDlg::COL_ID,      CEmpPerformRptProdDlg::COL_REMARK};

} // namespace

CEmpPerformRptProdDlg::CEmpPerformRptProdDlg() : CEmpPerformPage(IDD, L"【 员工产品销售业绩报表 】") {}

const std::vector<CRptRangePage::Column>& CEmpPerformRptProdDlg::Columns() const
{
    // In the order of the COL_ values. The second 货品名称 is COL_PROP, which has no width because
    // COL_NAME is spanned over it; the last two, without captions, hold the code and SKU out of
    // sight.
    static const std::vector<Column> cols = {
        {L"行号", LVCFMT_CENTER, 0.05}, {L"员工姓名", LVCFMT_LEFT, 0.12},  {L"类别", LVCFMT_LEFT, 0.1},
        {L"货品名称", LVCFMT_LEFT, 0.23}, {L"货品名称", LVCFMT_LEFT, 0},   {L"金额", LVCFMT_RIGHT, 0.1},
        {L"提成比率%", LVCFMT_RIGHT, 0.1}, {L"提成金额", LVCFMT_RIGHT, 0.15}, {L"ID", LVCFMT_LEFT, 0},
        {L"备注", LVCFMT_CENTER, 0.125}, {L"", LVCFMT_LEFT, 0},            {L"", LVCFMT_LEFT, 0},
    };
    return cols;
}

void CEmpPerformRptProdDlg::InitControls()
{
    // Has to come first: it creates the employee selector that is resized next.
    CEmpPerformPage::InitControls();
    m_selUser.SetListSize(200, 300);
    m_list.SetItemHeight(32);
}

void CEmpPerformRptProdDlg::OnBnClickedQuery()
{
    if (!CRptCenterBLL::BeginCommand(this, L"050501", false)) return;
    CRptWaitCursor wait;
    m_list.DeleteAllItems();
    m_list.ClearSumList();
    const CString begin = DayText(m_from), end = DayText(m_to), user = EmployeeText();
    double amountTotal = 0, bonusTotal = 0;
    std::vector<CVelListRow> rows;
    CString error;
    const COLORREF text = RGB(60, 60, 60), back = RGB(255, 255, 255);
    try {
        CString type, val;
        // Kind 1 is the one the performance report uses for 产品, so both pages work out product
        // commission from the same setting.
        CRptCenterBLL::GetBonusSetting(1, type, val);
        CppSQLite3Query q = CRptCenterBLL::GetEmpProdPerformList(begin, end, user);
        for (; !q.isNull() && !q.eof(); q.nextRow()) {
            const double amount = q.getFloatField(L"Amount", 0);
            double rate = 0;
            // The rate starts at 0 for each row, so no row can show the rate of the one before it.
            const double bonus = CRptCenterBLL::CalcBonusFor(type, val, amount, rate);
            const CString code = q.getStringField(L"ProdCode", L""), sku = q.getStringField(L"SKUVal", L"");
            CVelListCtrlData row = CommissionRow(kProdCols, static_cast<int>(rows.size()), q, amount, rate, bonus, type);
            row.SetItemText(0, COL_TYPE, q.getStringField(L"TypeName", L""), text, back);
            row.SetItemText(0, COL_NAME, q.getStringField(L"ProdName", L""), text, back);
            // With a SKU the cell reads as its text, a space and the code; without one it is the
            // code alone, so no stray space is left in front.
            row.SetItemText(0, COL_PROP, sku.IsEmpty() ? code : CUtil::GetProdSKUValSpeed(sku) + L" " + code, text, back);
            row.SetColSpan(0, COL_NAME, COL_PROP);
            // Kept apart from COL_PROP, where the code may be mixed with the SKU text and could
            // not be exported on its own.
            row.SetItemText(0, COL_CODE, code, text, back);
            row.SetItemText(0, COL_SKU, sku, text, back);
            rows.push_back(row.GetData());
            // Added for every row, with no test for money as in the performance report, since this
            // query is not switched between amounts and counts.
            amountTotal += amount;
            bonusTotal += bonus;
        }
    } catch (CppSQLite3Exception& e) {
        // Rows read before the error are still passed on; the text makes ShowCommission log it and
        // leave out the totals.
        error = e.errorMessage();
    }
    ShowCommission(std::move(rows), error, kProdCols, amountTotal, bonusTotal);
}

void CEmpPerformRptProdDlg::OnReportCommand(WPARAM nCmd)
{
    switch (nCmd) {
    case CRptCenterMainDlg::CMD_EXPORT:
        if (!CRptCenterBLL::BeginCommand(this, L"050502", false)) return;
        // Eight entries in each list, matched by position. The code comes before the name here,
        // unlike on screen, and the SKU text of COL_PROP is not written.
        ExportShown({{"UserName", COL_USER}, {"TypeName", COL_TYPE}, {"ProdCode", COL_CODE}, {"ProdName", COL_NAME},
                     {"TotalAmount", COL_AMOUNT}, {"TotalDiscountAmount", COL_RATE}, {"TotalGetAmount", COL_BONUS},
                     {"Remark", COL_REMARK}},
                    L"员工姓名,类别,货品条码,货品名称,金额,提成比率%,提成金额,备注", L"-1,-1,-1,-1,8,8,8,-1");
        break;
    case CRptCenterMainDlg::CMD_PRINT:
    case CRptCenterMainDlg::CMD_PREVIEW:
        if (CRptCenterBLL::BeginCommand(this, L"050503", false)) CRptCenterBLL::ToolTip(this, L"该功能正在开发中...");
        break;
    default:
        break;
    }
}
