/*
 * Holds the steps both commission pages repeat: picking the employee, making the cells the two
 * lists have in common, showing rows with totals, and writing the list to a spreadsheet. A page's
 * query builds each row with CommissionRow, adds its own cells and passes all rows to
 * ShowCommission. ExportShown later reads the list's cells, so it writes what was last shown.
 */
#include "EmpPerformPage.h"

#include "CharsetTransfer.h"
#include "DBAdapter.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelGetSelData.h"

#include <json/json.h>

CEmpPerformPage::CEmpPerformPage(UINT nIDD, const wchar_t* szTitle) : CRptRangePage(nIDD, szTitle, 220, true, L"统计(&Q)")
{
}

void CEmpPerformPage::InitControls()
{
    m_selUser.Create(this, IDC_USER, 0, 1);
    m_selUser.SetEnableAdd(0);
    CStringArray rows;
    CVelGetSelData::GetUser(&CDBAdapter::GetInstance()->m_db, rows);
    m_selUser.SetListData(rows);
    // This prompt is what EmployeeText takes for everybody; the two strings must stay the same.
    m_selUser.SetWindowTextW(L"请选择");
    m_selUser.SetListHeight(100);
    m_list.SetSumShow(1, 24);
}

void CEmpPerformPage::LayoutRow(int& x)
{
    PlaceDates(x, 50, 100, 120);
    m_selUser.MoveWindow(x, kRowTop, 100, kRowHeight);
    // 100 px for the selector and a gap of 6, so the query button starts clear of it.
    x += 106;
    PlaceQuery(x);
}

CString CEmpPerformPage::EmployeeText() const
{
    CString text;
    m_selUser.GetWindowTextW(text);
    CUtil::GetSafeString(text);
    return text == L"请选择" ? CString() : text;
}

CString CEmpPerformPage::Money(double d)
{
    CString text;
    text.Format(L"%0.2lf", d);
    return text;
}

void CEmpPerformPage::ExportShown(const std::vector<std::pair<const char*, int>>& cells, const CString& strCaptions,
                                  const CString& strFormats)
{
    Json::Value rows(Json::arrayValue);
    CString keys;
    // Keys are joined in the order of the cells, as in "UserName,TypeName"; the captions and
    // formats passed in must keep that order too.
    for (const auto& c : cells) keys += CString(keys.IsEmpty() ? L"" : L",") + CString(c.first);
    for (int r = 0; r < m_list.GetItemCount(); ++r) {
        Json::Value row(Json::objectValue);
        // jsoncpp keeps strings as bytes and expects UTF-8, so the wide text is converted.
        for (const auto& c : cells) row[c.first] = CCharsetTransfer::UnicodeString2Utf8String(m_list.Text(r, c.second));
        rows.append(row);
    }
    CUtil::WriteExcel(L"员工业绩提成", rows, strCaptions, keys, strFormats);
}

CVelListCtrlData CEmpPerformPage::CommissionRow(const CommissionColumns& cols, int nRow, CppSQLite3Query& q,
                                                double dAmount, double dRate, double dBonus, const CString& strRemark)
{
    const COLORREF text = RGB(60, 60, 60), back = RGB(255, 255, 255);
    CString no, id;
    no.Format(L"%d", nRow + 1);
    id.Format(L"%d", q.getIntField(L"UserID", 0));
    // Holds a single row, which is why each cell is set at row 0 whatever nRow is; nRow only gives
    // the shown number, one higher.
    CVelListCtrlData row(cols.count);
    row.InsertItem(0, no, text, back);
    row.SetItemText(0, cols.no, no, text, back);
    row.SetItemText(0, cols.user, q.getStringField(L"UserName", L""), text, back);
    row.SetItemText(0, cols.amount, Money(dAmount), text, back);
    row.SetItemText(0, cols.rate, Money(dRate), text, back);
    row.SetItemText(0, cols.bonus, Money(dBonus), text, back);
    row.SetItemText(0, cols.id, id, text, back);
    row.SetItemText(0, cols.remark, strRemark, text, back);
    return row;
}

void CEmpPerformPage::ShowCommission(std::vector<CVelListRow>&& rows, const CString& strError,
                                     const CommissionColumns& cols, double dAmountTotal, double dBonusTotal)
{
    m_list.SetAllItems(std::move(rows));
    // After a failure the rows already read stay on screen, but no totals are set, as they would
    // cover only part of the data.
    if (!strError.IsEmpty()) {
        CSuperLog::WriteLog(strError, 1, true);
        return;
    }
    SetTotals({{cols.amount, Money(dAmountTotal)}, {cols.bonus, Money(dBonusTotal)}});
}
