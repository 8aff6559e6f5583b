/*
 * Keeps one host object, made on first use, with the report catalogue and the shop's texts, and
 * turns the main window's print messages into modal runs of the print dialog. The dialog reads the
 * texts and looks up its report through GetInstance, so a report is found only after LoadRptList
 * has run, and the shop texts are blank until LoadShopLogo has.
 */
#include "PrintHost.h"

#include "PrinterMainDlg.h"
#include "Util.h"
#include "VelMainBLL.h"

#include <new>

namespace {
CPrintHost* g_pHost = nullptr;
}

CPrintHost* CPrintHost::GetInstance()
{
    // Null when memory runs out, so callers test the result. After DestroyInstance a new, empty
    // host is made, whose lists need loading again.
    if (!g_pHost) g_pHost = new (std::nothrow) CPrintHost();
    return g_pHost;
}

void CPrintHost::DestroyInstance()
{
    delete g_pHost;
    g_pHost = nullptr;
}

BOOL CPrintHost::LoadRptList()
{
    m_rptList.clear();
    try {
        CppSQLite3Query q = CVelMainBLL::GetRptList();
        for (; !q.eof(); q.nextRow())
            m_rptList.push_back({q.getStringField(L"FuncName", L""), q.getStringField(L"RptName", L""),
                                 q.getStringField(L"RptTName", L"")});
        q.finalize();
    } catch (CppSQLite3Exception&) {
        // Logged by the database adapter; printing then finds no report.
    }
    // Rows read before an exception stay in the list, so TRUE means at least one row, not a
    // complete read.
    return m_rptList.empty() ? FALSE : TRUE;
}

// The result points into m_rptList, so the next LoadRptList invalidates it: copy what is needed at
// once.
const CRptEntry* CPrintHost::FindRptByName(LPCTSTR szRptName) const
{
    const CString name = szRptName ? szRptName : L"";
    for (const CRptEntry& e : m_rptList)
        if (e.strRptName == name) return &e;
    return nullptr;
}

void CPrintHost::LoadShopLogo()
{
    // Emptied first so that a failed query leaves blanks and not the previous shop's texts.
    m_strShopName.Empty();
    m_strShopAddress.Empty();
    m_strShopTel.Empty();
    m_strShopContact.Empty();
    m_strShopLogo.Empty();
    try {
        CVelMainBLL::GetCurCloudCompany(m_strShopName, m_strShopAddress, m_strShopTel, m_strShopContact);
        const Json::Value user = CVelMainBLL::GetCurCloudUserJson();
        if (user.isArray() && !user.empty() && user[0]["Logo"].isString()) {
            const CString logo(vel::Utf8ToWide(user[0]["Logo"].asString()).c_str());
            if (!logo.IsEmpty()) m_strShopLogo = CUtil::GetCurrentPath() + logo;
        }
    } catch (CppSQLite3Exception&) {
    }
}

void CPrintHost::ShowPrintDlg(int nMode, LPCTSTR szRptName, int nCopies)
{
    CPrinterMainDlg dlg(szRptName, nMode, nCopies, nullptr);
    dlg.DoModal();
}

BOOL CPrintHost::OnMainWndMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const wchar_t* text = reinterpret_cast<const wchar_t*>(lParam);
    // The sender owns the text: keep a copy.
    const CString name = text ? CString(text) : CString();
    // Mode stays -1 for the quick export, which has run its dialog inside the switch, so the
    // shared call below is skipped. WM_OPEN_FUNC with 110 gives mode 1 and one copy.
    int mode = -1, copies = 0;
    switch (message) {
    case WM_PRINT_REPORT: mode = 0; copies = static_cast<int>(wParam); break;
    case WM_PREVIEW_REPORT: mode = 1; copies = static_cast<int>(wParam); break;
    case WM_EXPORT_REPORT: mode = 2; break;
    case WM_QUICK_EXPORT: ShowPrintDlg(3, L"", 0); break;
    case WM_OPEN_FUNC:
        if (wParam == OPEN_PRINT) mode = 0;
        else if (wParam == OPEN_PREVIEW) mode = 1;
        else return FALSE;
        copies = 1;
        break;
    default: return FALSE;
    }
    if (mode >= 0) ShowPrintDlg(mode, name, copies);
    if (pResult) *pResult = 0;
    return TRUE;
}
