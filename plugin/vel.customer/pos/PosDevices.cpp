/*
 * Drives the pole display and the ticket printing of a cashier window. The display does nothing
 * until Open has found it enabled in the settings. The printer object loads the template list once
 * and keeps the chosen name both in memory and as the stored default. Printing goes through shared
 * data: the bill's rows are written to the print database, then the host is asked to print a
 * template over them. The cash drawer takes the same path with its own template.
 */
#include "PosDevices.h"

#include "ComHelper.h"
#include "CustPluginDlg.h"
#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "PrintDBAdapter.h"
#include "SuperLog.h"
#include "Util.h"

#include <cwchar>

namespace vel::pos {

void CPosPoleDisplay::Open()
{
    // A missing setting reads as "0", which leaves m_com null and turns Show and Clear into
    // no-ops.
    if (CUtil::GetVelClientINIVal(L"SYSCONFIG", L"USECUSTOMERDISPLAY", L"0") != L"1") return;
    const CString port = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CUSTOMERDISPLAYPORT", L"COM1");
    // Set before the port is tried, so InUse tells that the display is configured and IsOpen
    // whether the port opened.
    m_com = CComHelper::GetInstance();
    CString line;
    if (m_com->OpenComm(port, 2400, 0, 8, 0)) {
        m_com->clearDisplay();
        m_open = true;
        line.Format(L"客显OpenComm(%s) success.", port.GetString());
    } else {
        m_open = false;
        line.Format(L"客显OpenComm(%s) error!", port.GetString());
    }
    CSuperLog::WriteLog(line, 1, true);
}

void CPosPoleDisplay::Show(LPCTSTR szLabel, LPCTSTR szValue)
{
    if (m_com) m_com->showData(szLabel, szValue);
}

void CPosPoleDisplay::Clear()
{
    if (m_com) m_com->clearDisplay();
}

bool CPosTicketPrinter::LoadTemplates()
{
    // m_loaded is set only at the end, so a failed read is tried again at the next call.
    if (m_loaded) return true;
    Json::Value list;
    try {
        list = CPrintDBAdapter::GetRptList(L"FKHXSD02");
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(e.errorMessage(), 1, true);
        return false;
    }
    if (!list.isArray()) return false;
    CDBAdapter* db = CDBAdapter::GetInstance();
    m_current = db->GetDefaultReport(m_funcCode);
    // With no default stored yet, the built-in ticket is used and saved under this function code.
    if (m_current.IsEmpty()) {
        m_current = m_default;
        db->SaveDefaultReport(m_funcCode, m_current);
    }
    m_entries.clear();
    // A single template leaves the menu empty, as there is nothing to choose. Otherwise ids follow
    // list order: the third entry gets 1002, and ChooseByCommand turns that back into position 2.
    if (list.size() > 1)
        for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
            const CString name(list[i]["RptName"].asString().c_str());
            m_entries.push_back({kFirstMenuID + i, name, name == m_current ? 1 : 0});
        }
    m_loaded = true;
    return true;
}

void CPosTicketPrinter::Choose(size_t position)
{
    if (position >= m_entries.size()) return;
    m_current = m_entries[position].name;
    CDBAdapter::GetInstance()->SaveDefaultReport(m_funcCode, m_current);
    for (size_t i = 0; i < m_entries.size(); ++i) m_entries[i].checked = i == position ? 1 : 0;
}

void CPosTicketPrinter::ChooseByCommand(UINT nID)
{
    // UINT cannot go negative: without this test, 999 - 1000 would wrap to a huge position.
    if (nID < kFirstMenuID) return;
    Choose(nID - kFirstMenuID);
}

void CPosTicketPrinter::ChooseFromMenu(CWnd* pOwner, const CRect& rcUnder)
{
    CMenu menu;
    menu.CreatePopupMenu();
    for (const MenuEntry& e : m_entries) menu.AppendMenu(MF_STRING | (e.checked ? MF_CHECKED : 0), e.id, e.name);
    // TPM_RETURNCMD makes the call return the picked id, or 0 when the menu is dismissed.
    const UINT cmd = menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, rcUnder.left, rcUnder.bottom, pOwner);
    if (cmd) ChooseByCommand(cmd);
}

int CPosTicketPrinter::Copies(const CString& strTemplate)
{
    // Matches any part of the name, so "销售小票58" counts as a ticket by its first mark already.
    for (const wchar_t* mark : {L"小票", L"58", L"76", L"80"})
        if (strTemplate.Find(mark) >= 0)
            return static_cast<int>(std::wcstol(CUtil::GetMemoryValue(L"_SalePrintN").GetString(), nullptr, 10));
    return 1;
}

bool CPosTicketPrinter::PrintSaleBill(CCustPluginDlg& window, const CString& strTemplate, const CString& strBillCode,
                                      int nCopies, CString& strTip)
{
    // Checked before the print table is touched, so a missing template leaves its rows as they
    // were.
    if (!CUtil::CheckRptFileExist(strTemplate)) {
        strTip.Format(L"您选择的默认打印模板[%s]不存在，请重新选择打印模板！", strTemplate.GetString());
        return false;
    }
    CStringArray sql;
    try {
        CCustomerBLL().MakeSaleBillPrintData(sql, strBillCode);
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(e.errorMessage(), 1, true);
    }
    // No bill: the template prints over an emptied table.
    if (sql.IsEmpty()) sql.Add(L"DELETE FROM B_SALEBILL;");
    // The rows must be in place before command 114, since the template prints what the table
    // holds. True then means the request was passed on; the host's answer is not looked at.
    CPrintDBAdapter::GetInstance()->ExecSqlList(sql);
    window.HostCommand(114, CCustPluginDlg::Arg(strTemplate), nCopies, 0, 0);
    return true;
}

bool CPosTicketPrinter::OpenCashDrawer(CCustPluginDlg& window, CString& strTip)
{
    CString code;
    try {
        // A failed read is only logged and leaves the code empty; the drawer request still goes
        // out.
        code = CCustomerBLL().GetLastSaleBillCode();
    } catch (CppSQLite3Exception& e) {
        CSuperLog::WriteLog(e.errorMessage(), 1, true);
    }
    // One copy is passed outright: the drawer template's name contains "58", so Copies would give
    // it the ticket count.
    return PrintSaleBill(window, kDrawerTemplate, code, 1, strTip);
}

} // namespace vel::pos
