/*
 * Queries commission kind by kind and puts the results in one list, so rows are grouped by kind
 * first. For each entry of kKinds the bonus setting decides whether money or counts are asked for,
 * and the same setting then gives the commission of every row. The shared base page makes the
 * common cells, shows the totals and writes the export from the list.
 */
#include "EmpPerformRptDlg.h"

#include "DBAdapter.h"
#include "RptCenterBLL.h"
#include "RptCenterMainDlg.h"
#include "Util.h"
#include "VelListCtrlData.h"

namespace {

struct Kind {
    int typeID;
    const wchar_t* category;
    const wchar_t* label; // null: the category the query names
    bool countable;       // measured in openings or visits unless the setting is a rate
};
// The order here is the order of the blocks in the list, as each entry gets its own query.
const Kind kKinds[] = {
    {1, L"产品", nullptr, true}, {2, L"开卡", nullptr, true}, {3, L"服务", L"护理手工", true},
    {4, L"服务2", L"护理业绩", false}, {5, L"充值", L"客户充值", false},
};

// Filled by position, so it must follow CommissionColumns: the count first, then the columns.
// COL_TYPE is missing because this page sets that cell itself.
const CEmpPerformPage::CommissionColumns kPerformCols = {
    CEmpPerformRptDlg::COL_ALL,  CEmpPerformRptDlg::COL_NO, CEmpPerformRptDlg::COL_USER,   CEmpPerformRptDlg::COL_AMOUNT,
    CEmpPerformRptDlg::COL_RATE, CEmpPerformRptDlg::COL_BONUS, CEmpPerformRptDlg::COL_ID, CEmpPerformRptDlg::COL_REMARK};

} // namespace

CEmpPerformRptDlg::CEmpPerformRptDlg() : CEmpPerformPage(IDD, L"【 员工业绩报表 】") {}

const std::vector<CRptRangePage::Column>& CEmpPerformRptDlg::Columns() const
{
    // In the order of the COL_ values, which index it; ID has width 0 and stays out of sight.
    static const std::vector<Column> cols = {
        {L"行号", LVCFMT_CENTER, 0.05},        {L"员工姓名", LVCFMT_LEFT, 0.1},   {L"类型", LVCFMT_LEFT, 0.15},
        {L"金额 / 次数", LVCFMT_RIGHT, 0.18},  {L"提成比率% / 元", LVCFMT_RIGHT, 0.18}, {L"提成金额", LVCFMT_RIGHT, 0.18},
        {L"ID", LVCFMT_LEFT, 0},               {L"备注", LVCFMT_CENTER, 0.15},
    };
    return cols;
}

void CEmpPerformRptDlg::OnBnClickedQuery()
{
    if (!CRptCenterBLL::BeginCommand(this, L"050301", false)) return;
    CRptWaitCursor wait;
    m_list.DeleteAllItems();
    m_list.ClearSumList();
    const CString begin = DayText(m_from), end = DayText(m_to), user = EmployeeText();
    const bool mer = CUtil::GetMemoryValue(L"_VELSOFTVER") == L"MER";
    // Money and counts do not add up: the total is of the money alone.
    double amountTotal = 0, bonusTotal = 0;
    std::vector<CVelListRow> rows;
    CString error;
    const COLORREF text = RGB(60, 60, 60), back = RGB(255, 255, 255);
    try {
        for (const Kind& k : kKinds) {
            if (k.typeID == 5 && !mer) continue;
            CString type, val;
            CRptCenterBLL::GetBonusSetting(k.typeID, type, val);
            // Product sales set to a type containing 比例 are read as 金额, with any other type as 次数.
            // The kinds marked not countable are read as 金额 whatever their setting.
            const bool money = !k.countable || type.Find(L"比例") >= 0;
            CppSQLite3Query q = CRptCenterBLL::GetEmpPerformList(k.category, money ? L"金额" : L"次数", begin, end, user);
            // A null query counts as one without rows, and the loop goes on to the next kind.
            for (; !q.isNull() && !q.eof(); q.nextRow()) {
                const double amount = q.getFloatField(L"Amount", 0);
                double rate = 0;
                const double bonus = CRptCenterBLL::CalcBonusFor(type, val, amount, rate);
                // The number is taken from all rows so far, so it runs on across kinds: after
                // three product rows the first card row is number 4.
                CVelListCtrlData row = CommissionRow(kPerformCols, static_cast<int>(rows.size()), q, amount, rate, bonus, type);
                row.SetItemText(0, COL_TYPE, k.label ? CString(k.label) : CString(q.getStringField(L"BillType", L"")),
                                text, back);
                rows.push_back(row.GetData());
                if (money) amountTotal += amount;
                // Commission is money for every kind, so it is added even where the amount is a
                // count: 1000 in sales and 5 visits give an amount total of 1000 but a bonus total
                // of both commissions.
                bonusTotal += bonus;
            }
        }
    } catch (CppSQLite3Exception& e) {
        // The try block is around the loop over kinds, so one failure also skips the kinds that
        // would have followed.
        error = e.errorMessage();
    }
    ShowCommission(std::move(rows), error, kPerformCols, amountTotal, bonusTotal);
}

void CEmpPerformRptDlg::OnReportCommand(WPARAM nCmd)
{
    switch (nCmd) {
    case CRptCenterMainDlg::CMD_EXPORT:
        if (!CRptCenterBLL::BeginCommand(this, L"050302")) return;
        // Six cells, captions and formats, matched by position. The key TotalDiscountAmount
        // carries the rate and TotalGetAmount the commission.
        ExportShown({{"UserName", COL_USER}, {"TypeName", COL_TYPE}, {"TotalAmount", COL_AMOUNT},
                     {"TotalDiscountAmount", COL_RATE}, {"TotalGetAmount", COL_BONUS}, {"Remark", COL_REMARK}},
                    L"员工姓名,类别,金额/次数,提成比率%,提成金额,备注", L"-1,-1,8,8,8,-1");
        break;
    case CRptCenterMainDlg::CMD_PRINT:
    case CRptCenterMainDlg::CMD_PREVIEW:
        if (CRptCenterBLL::BeginCommand(this, L"050303")) CRptCenterBLL::ToolTip(this, L"该功能正在开发中...");
        break;
    default:
        break;
    }
}
