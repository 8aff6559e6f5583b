/*
 * Shows per customer the amount owed and its split into five age buckets at a cut-off date. The
 * limits in m_strBuckets drive both the captions, made once in the constructor, and every query,
 * so headings and figures agree. The range page's end date serves as the cut-off and its start
 * date is shrunk out of sight. The list and the export each run the query for themselves.
 */
#include "PaymentListDlg.h"

#include "DBAdapter.h"
#include "RptCenterBLL.h"
#include "RptCenterMainDlg.h"
#include "Util.h"
#include "VelGetSelData.h"
#include "VelListCtrlData.h"

// Each bucket starts one day after the limit before it: 0, 30, 60, 90 and 180 give 1至30天, 31至60天,
// 61至90天, 91至180天 and 181天以上. The last caption reads b[4], so five limits are needed.
std::vector<CString> CPaymentListDlg::Captions(const CString& strBuckets)
{
    const std::vector<int> b = CRptCenterBLL::AgingLimits(strBuckets);
    std::vector<CString> out;
    CString text;
    // Written as i + 1 < size because size() - 1 would wrap round to a huge number for an empty
    // list.
    for (size_t i = 0; i + 1 < b.size(); ++i) {
        text.Format(L"%d至%d天", b[i] + 1, b[i + 1]);
        out.push_back(text);
    }
    text.Format(L"%d天以上", b[4] + 1);
    out.push_back(text);
    return out;
}

CPaymentListDlg::CPaymentListDlg() : CRptRangePage(IDD, L"【账龄分析表】", 220, false, L"查询(&Q)")
{
    // m_strBuckets already has its value here, as member initialisers run before the constructor's
    // body.
    m_captions = Captions(m_strBuckets);
    // The widths are of the list less 16 px: a little under the fractions.
    m_columns = {{L"行号", LVCFMT_CENTER, 0.08}, {L"客户名称", LVCFMT_LEFT, 0.16}, {L"金额", LVCFMT_RIGHT, 0.13}};
    // The columns are given pointers to the captions' text, so m_captions must be filled first and
    // left unchanged afterwards.
    for (const CString& c : m_captions) m_columns.push_back({c.GetString(), LVCFMT_RIGHT, 0.12});
}

void CPaymentListDlg::AddItems(DialogTemplate& t) const
{
    // Both labels start with the same rectangle; LayoutRow moves them apart.
    const CRect row(0, kRowTop, 50, kRowTop + 26);
    t.items.push_back({L"STATIC", L"客户", IDC_CUST_LABEL, row, WS_CHILD | WS_VISIBLE | SS_CENTERIMAGE});
    t.items.push_back({L"STATIC", L"截止日期", IDC_CUTOFF_LABEL, row, WS_CHILD | WS_VISIBLE | SS_CENTERIMAGE});
}

void CPaymentListDlg::InitControls()
{
    m_lblCust.SubclassDlgItem(IDC_CUST_LABEL, this);
    m_lblCutOff.SubclassDlgItem(IDC_CUTOFF_LABEL, this);
    m_selCust.Create(this, IDC_CUST, 0, 1);
    m_selCust.SetEnableAdd(0);
    CStringArray rows;
    CVelGetSelData::GetCustList(&CDBAdapter::GetInstance()->m_db, rows);
    m_selCust.SetListData(rows);
    m_list.SetSumShow(1, 24);
    // Only the cut-off date is asked for.
    m_from.MoveWindow(0, 0, 0, 0);
    m_lblTo.MoveWindow(0, 0, 0, 0);
}

void CPaymentListDlg::LayoutRow(int& x)
{
    m_lblCust.MoveWindow(x, kRowTop, 50, 26);
    x += 52;
    m_selCust.MoveWindow(x, kRowTop, 120, 26);
    x += 126;
    m_lblCutOff.MoveWindow(x, kRowTop, 56, 26);
    x += 58;
    m_to.MoveWindow(x, kRowTop, 100, 26);
    x += 106;
    m_btnQuery.MoveWindow(x, kRowTop, 80, 26);
}

CString CPaymentListDlg::CustomerText() const
{
    CString text;
    m_selCust.GetWindowTextW(text);
    return text.Trim();
}

void CPaymentListDlg::OnBnClickedQuery()
{
    m_list.DeleteAllItems();
    m_list.ClearSumList();
    // One sum for the amount owed and one for each of the five buckets, in the order of fields.
    double sums[6] = {};
    std::vector<CVelListRow> rows;
    CppSQLite3Query q = CRptCenterBLL::GetPaymentList(CustomerText(), DayText(m_to), m_strBuckets);
    const wchar_t* const fields[] = {L"OweAmount", L"F1", L"F2", L"F3", L"F4", L"F5"};
    try {
        const COLORREF text = RGB(60, 60, 60), back = RGB(255, 255, 255);
        CString no;
        for (int n = 0; !q.isNull() && !q.eof(); q.nextRow(), ++n) {
            CVelListCtrlData row(COL_ALL);
            no.Format(L"%d", n + 1);
            row.InsertItem(0, no, text, back);
            row.SetItemText(0, COL_NO, no, text, back);
            row.SetItemText(0, COL_NAME, q.getStringField(L"CompanyName", L""), text, back);
            // One index ties field, column and sum together: k = 0 is OweAmount in COL_OWE, k = 1
            // is F1 in COL_F1, up to F5 in COL_F5.
            for (int k = 0; k < 6; ++k) {
                const double v = q.getFloatField(fields[k], 0);
                row.SetItemText(0, COL_OWE + k, CUtil::GetFormatString(v, 2), text, back);
                sums[k] += v;
            }
            rows.push_back(row.GetData());
        }
    } catch (CppSQLite3Exception&) {
        // The rows read so far are shown.
    }
    m_list.SetAllItems(std::move(rows));
    // Built from the rows shown, also when reading broke off early; without rows each total is
    // 0.00.
    std::vector<Sum> totals;
    for (int k = 0; k < 6; ++k) {
        CString t;
        t.Format(L"%.02lf", sums[k]);
        totals.push_back({COL_OWE + k, t});
    }
    SetTotals(totals);
}

// Queries again with the customer and date now in the controls, so the sheet can differ from the
// list if they were changed since the last query.
void CPaymentListDlg::Export()
{
    const CString cust = CustomerText(), cutOff = DayText(m_to);
    CString captions = L"客户名称,金额";
    // The five captions follow the two fixed ones, making seven to match the seven keys and
    // formats below.
    for (const CString& c : m_captions) captions += L"," + c;
    CppSQLite3Query q = CRptCenterBLL::GetPaymentList(cust, cutOff, m_strBuckets);
    if (q.isNull()) return;
    // An empty report still gives its sheet of captions.
    CUtil::WriteExcel(L"应收账款账龄分析表", q, captions, L"CompanyName,OweAmount,F1,F2,F3,F4,F5", L"-1,2,2,2,2,2,2");
}
