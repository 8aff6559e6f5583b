/*
 * Does the work the report pages share: admitting a command, exporting, printing, writing in one
 * transaction, and reading and showing rows. Pages hand over their queries and print fillers as
 * functions, so a failing query is caught here and becomes a tip or a plain failure result.
 * Printing fills the print table first and then asks for the job, since the request carries just
 * the report's name. ReadRows and ShowRows are separate steps so that the list is cleared only
 * after a read has succeeded.
 */
#include "RptCenterBLL.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "ParallelRead.h"
#include "PluginMain.h"
#include "PrintDBAdapter.h"
#include "RptCenterMainDlg.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelImageMgr.h"
#include "VelListCtrl.h"

#include <cwchar>

// Climbs the parent windows until one is a CRptCenterMainDlg. FromHandlePermanent makes no
// temporary wrapper, so a window without an object of its own gives null and the climb goes on.
CPluginMain* CRptCenterBLL::HostOf(CWnd* pPage)
{
    for (HWND h = pPage ? pPage->GetSafeHwnd() : nullptr; h; h = ::GetParent(h))
        if (auto* main = dynamic_cast<CRptCenterMainDlg*>(CWnd::FromHandlePermanent(h))) return main->m_pPluginMain;
    return nullptr;
}

void CRptCenterBLL::ToolTip(CWnd* pPage, const CString& strText) { ::ShowToolTips(strText, pPage, 96, 0, 0, 1000, 380, 32); }

CString CRptCenterBLL::RangeEnd(const CString& strTo)
{
    return CString(vel::db::EndOfDay(strTo.ToUtf8()).c_str());
}

// The entry number is padded to 20 digits because MAX compares texts here: unpadded, ID 9 would
// beat ID 10 on the same date.
CString CRptCenterBLL::CostAtDateSql(const CString& date)
{
    // The latest change dated on or before the day, ties by entry order. One
    // grouped MAX over date and entry number (the row's other columns come
    // from the row holding it) reads a third of the time a ranking window
    // takes; char(1) sorts below every character of a date, so a day without
    // a time still comes before the same day with one.
    return L"SELECT ProdID,ProdItemID,Price FROM (SELECT ProdID,ProdItemID,Price,MAX(ChangeDate||char(1)||"
           L"printf('%020d',ID)) FROM T_ProdCost WHERE ChangeDate<=" +
           date + L" AND ProdID IS NOT NULL AND ProdItemID IS NOT NULL GROUP BY ProdID,ProdItemID)";
}

bool CRptCenterBLL::BeginCommand(CWnd* pPage, const CString& strPrivCode, bool bUsage)
{
    // The event goes out before the privilege check, so refused commands are reported as well. A
    // page without a host skips it and is still checked.
    if (bUsage)
        if (CPluginMain* host = HostOf(pPage))
            host->OnPluginCommand(106, reinterpret_cast<INT_PTR>(strPrivCode.GetString()), 0, 0, 0);
    if (CDBAdapter::GetInstance()->CheckPrivilege(strPrivCode)) return true;
    ToolTip(pPage, L"您没有权限，请联系管理员！");
    return false;
}

int CRptCenterBLL::Export(CWnd* pPage, const ExportSpec& spec, const std::function<CppSQLite3Query()>& query)
{
    CppSQLite3Query rows;
    try {
        rows = query();
    } catch (CppSQLite3Exception&) {
        return 0; // the adapter logged the statement
    }
    // Tested before writing, so an empty result gives the tip and no file.
    if (rows.eof()) {
        ToolTip(pPage, spec.emptyTip);
        return 0;
    }
    const CString sku = CUtil::GetMemoryValue(L"SKUVAL");
    if (spec.sku && !sku.IsEmpty())
        return CUtil::WriteExcelForSKU(spec.title, rows, spec.captions, spec.keys, spec.formats, sku);
    return CUtil::WriteExcel(spec.title, rows, spec.captions, spec.keys, spec.formats);
}

// The JSON form has no SKU branch, so spec.sku has no effect here. A null value fails isArray and
// gets the same tip as an empty array.
int CRptCenterBLL::Export(CWnd* pPage, const ExportSpec& spec, const std::function<Json::Value()>& query)
{
    Json::Value rows;
    try {
        rows = query();
    } catch (CppSQLite3Exception&) {
        return 0;
    }
    if (!rows.isArray() || rows.empty()) {
        ToolTip(pPage, spec.emptyTip);
        return 0;
    }
    return CUtil::WriteExcel(spec.title, rows, spec.captions, spec.keys, spec.formats);
}

bool CRptCenterBLL::Print(CWnd* pPage, const PrintSpec& spec, const std::function<bool()>& fill)
{
    if (!spec.missingTemplate.IsEmpty() && !CUtil::CheckRptFileExist(spec.report)) {
        CString text;
        text.Format(spec.missingTemplate, spec.report.GetString());
        ToolTip(pPage, text);
        return false;
    }
    // A filler that throws a database exception counts as one that found nothing: both end in
    // emptyTip and no job is asked for.
    bool filled = false;
    try {
        filled = fill();
    } catch (CppSQLite3Exception&) {
        filled = false;
    }
    if (!filled) {
        ToolTip(pPage, spec.emptyTip);
        return false;
    }
    // Points into spec.report, which outlives the request because SendMessage returns only after
    // the message was handled; a posted message could find the text gone.
    const INT_PTR name = reinterpret_cast<INT_PTR>(spec.report.GetString());
    if (spec.direct) {
        CPluginMain* host = HostOf(pPage);
        if (!host) return false;
        host->OnPluginCommand(spec.preview ? 115 : 114, name, 0, 0, 0);
        return true;
    }
    CWnd* parent = pPage ? pPage->GetParent() : nullptr;
    if (!parent) return false;
    const WPARAM kind = spec.preview ? CRptCenterMainDlg::PRINT_PREVIEW : CRptCenterMainDlg::PRINT_PRINT;
    parent->SendMessage(CRptCenterMainDlg::MSG_PRINT, kind, name);
    return true;
}

bool CRptCenterBLL::FillPrintTable(const CString& strReport, const std::function<CppSQLite3Query()>& query)
{
    CppSQLite3Query rows = query();
    return CPrintDBAdapter::GetInstance()->SavePrintData(strReport, rows, TRUE) != FALSE;
}

bool CRptCenterBLL::ExecWrite(const std::vector<CString>& statements, const std::function<void(size_t)>& after)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    CString current, error;
    const bool ok = vel::db::InTransaction(
        [&] {
            for (size_t i = 0; i < statements.size(); ++i) {
                current = statements[i];
                db->ExecDML(current);
                if (after) after(i + 1);
            }
            // current names the statement at work for the log line. Cleared here, it leaves sql=
            // empty when the failure comes after the last statement, such as at the commit.
            current.Empty();
            return true;
        },
        &error);
    if (!ok) {
        CString line;
        line.Format(L"sql=%s;err:%s", current.GetString(), error.GetString());
        CSuperLog::WriteLog(line, 1, true);
    }
    return ok;
}

bool CRptCenterBLL::ReadRows(const std::function<CppSQLite3Query()>& query, const std::vector<CString>& fields,
                             std::vector<std::vector<CString>>& rows)
{
    std::vector<std::vector<CString>> read;
    try {
        CppSQLite3Query q = query();
        std::vector<int> index;
        for (const CString& f : fields) index.push_back(q.fieldIndex(f));
        for (; !q.eof(); q.nextRow()) {
            std::vector<CString>& row = read.emplace_back();
            // A field with a negative index keeps its place as an empty text, so the later columns
            // do not shift.
            for (int i : index) row.push_back(i >= 0 ? q.getStringField(i, L"") : CString());
        }
    } catch (CppSQLite3Exception&) {
        return false;
    }
    rows.swap(read);
    return true;
}

void CRptCenterBLL::ShowRows(CVelListCtrl& list, const std::vector<std::vector<CString>>& rows,
                             const std::vector<int>& sumColumns, int decimals)
{
    list.SetRedraw(FALSE);
    list.DeleteAllItems();
    list.ClearSumList();
    std::vector<double> sums(sumColumns.size(), 0.0);
    for (size_t r = 0; r < rows.size(); ++r) {
        const int at = list.InsertItem(static_cast<int>(r), rows[r].empty() ? L"" : rows[r][0].GetString());
        for (size_t c = 1; c < rows[r].size(); ++c) list.SetItemText(at, static_cast<int>(c), rows[r][c]);
        for (size_t s = 0; s < sumColumns.size(); ++s) {
            const size_t c = static_cast<size_t>(sumColumns[s]);
            // Sums are taken from the cell texts. wcstod stops at the first character that is no
            // part of a number, so the texts must come without digit grouping; an empty cell adds
            // 0.
            if (c < rows[r].size()) sums[s] += std::wcstod(rows[r][c].GetString(), nullptr);
        }
    }
    for (size_t s = 0; s < sumColumns.size(); ++s) {
        CString text;
        text.Format(L"%.*f", decimals, sums[s]);
        list.SetSumText(sumColumns[s], text, RGB(255, 0, 0), sumColumns[s], DT_RIGHT);
    }
    list.SetRedraw(TRUE);
    list.Invalidate();
}

void CRptCenterBLL::PaintPageTop(CDC& dc, const CRect& client, int nHeight)
{
    CVelImage* top = CVelImageMgr::GetInstance()->GetImage(L"\\images\\customer\\common_top_bg.png");
    // The picture must exceed 4 by 2 pixels because the stretch below leaves out its edges: one of
    // 100 by 74 is drawn from its inner 96 by 72. Otherwise a plain band takes its place.
    if (!top || !top->IsValid() || top->GetWidth() <= 4 || top->GetHeight() <= 2) {
        CRect band(client.left, client.top, client.right, client.top + nHeight);
        dc.FillSolidRect(&band, RGB(244, 247, 252));
        return;
    }
    top->StretchBlt(dc.GetSafeHdc(), client.left, client.top, client.Width(), nHeight, 2, 1, top->GetWidth() - 4,
                    top->GetHeight() - 2);
}

void CRptCenterBLL::SetUpList(CVelListCtrlBase& list, bool bTotals)
{
    list.SetHeaderShow(1, 24);
    // Without bTotals an existing totals row is left as it is, not hidden.
    if (bTotals) list.SetSumShow(1, 24);
}
