/*
 * Turns a function code from the host into a window. A code is looked up in one static table, its
 * maker builds the dialog object, and Install ties that object to the host and hands it to the
 * window set, which keys it by slot name. The slot lookups pass through SlotName, so the empty
 * code and FGYSGL01 share one slot. InitInstance opens both databases and installs the dialog
 * hooks, and ExitInstance closes and destroys both adapters.
 */
#include "SupplierApp.h"

#include "DBAdapter.h"
#include "PluginMain.h"
#include "PrintDBAdapter.h"
#include "SuppListDlg.h"
#include "SuppMainDlg.h"
#include "SuppPluginDlg.h"
#include "SuppRptDlg.h"
#include "cards/SuppEditDlg.h"
#include "purchase/PurBillList.h"
#include "purchase/SPOrderBillListDlg.h"
#include "SupplierSeams.h"
#include "VelPayListDlg.h"
#include "purbill/SuppInStockDlg.h"
#include "purorder/SPOrderBillEditDlg.h"
#include "Util.h"
#include "PluginUnbuilt.h"

namespace {

struct FuncRow {
    const wchar_t* code;
    CSuppPluginDlg* (*make)(); // null: the window is not built yet
};

// Gives each window class a plain function of the same type, so that the table can hold its
// address.
template <class T> CSuppPluginDlg* Make() { return new T; }

// Every function code of the library, in the order the codes are compared.
const FuncRow kFuncs[] = {
    {L"", &Make<CSuppMainDlg>},
    {L"FGYSGL01", &Make<CSuppMainDlg>},
    {L"FXJGYS01", &Make<CSuppEditDlg>},
    {L"FGYSLB01", &Make<CSuppListDlg>},
    {L"FGYSJHL01", &Make<CPurBillList>},
    {L"FGYSJHD01", &Make<CSuppInStockDlg>},
    {L"FJHTJBB01", &Make<CSuppInStockRptDlg>},
    {L"FGYSDZD01", &Make<CSuppBillRptDlg>},
    {L"FGYSFXBB01", &Make<CSuppRepairRptDlg>},
    {L"FCGDD01", &Make<CSPOrderBillEditDlg>},
    {L"FCGDDLB01", &Make<CSPOrderBillListDlg>},
    {L"FYFK01", &Make<CVelPayListDlg>},
};

// The empty code matches the first row, so it counts as known. The result points into the static
// table and stays valid; null means an unknown code.
const FuncRow* FindRow(const CString& code)
{
    for (const FuncRow& r : kFuncs)
        if (code == r.code) return &r;
    return nullptr;
}

} // namespace

CVelSupplierApp& CVelSupplierApp::Get()
{
    static CVelSupplierApp app;
    return app;
}

// Defined here, where CSuppPluginDlg is a complete type; the header only declares it forward.
CVelSupplierApp::~CVelSupplierApp() = default;

BOOL CVelSupplierApp::InitInstance()
{
    const CString folder = CUtil::GetCurrentPath();
    CDBAdapter* db = CDBAdapter::GetInstance();
    db->OpenDB(folder + L"\\VelDB.db");
    // Only what is missing; the main program has built the rest.
    db->InitDBTables();
    CPrintDBAdapter* print = CPrintDBAdapter::GetInstance();
    print->OpenDB(folder + L"\\PrintDB.db");
    print->CreatePrintTables();
    vel::supplier::InstallSupplierSeams();
    return TRUE;
}

int CVelSupplierApp::ExitInstance()
{
    CDBAdapter::GetInstance()->CloseDB();
    CDBAdapter::DestroyInstance();
    CPrintDBAdapter::GetInstance()->CloseDB();
    CPrintDBAdapter::DestroyInstance();
    return 0;
}

CString CVelSupplierApp::SlotName(const CString& code)
{
    if (code.IsEmpty()) return CString(L"FGYSGL01");
    return FindRow(code) ? code : CString();
}

CSuppPluginDlg* CVelSupplierApp::GetSlot(const CString& code) const
{
    return m_windows.Get(SlotName(code));
}

CPluginItem* CVelSupplierApp::LoadPluginItem(CPluginMain* pMain, const CString& code)
{
    CWnd* host = pMain ? CWnd::FromHandle(pMain->m_hMainWnd) : nullptr;
    if (!host) {
        ::MessageBox(nullptr, L"LoadPluginItem Error ,PluginMainWnd is NULL", L"", MB_OK);
        return nullptr;
    }
    // An unknown code ends silently with null, while a row without a maker tells the user first.
    const FuncRow* row = FindRow(code);
    if (!row) return nullptr;
    if (!row->make) {
        vel::plugin::TellNotBuilt(host, code);
        return nullptr;
    }
    return Install(pMain, code, row->make());
}

// Owns dlg from the call on: it is deleted here when the code has no slot or the host window is
// missing.
CPluginItem* CVelSupplierApp::Install(CPluginMain* pMain, const CString& code, CSuppPluginDlg* dlg)
{
    const CString name = SlotName(code);
    CWnd* host = pMain ? CWnd::FromHandle(pMain->m_hMainWnd) : nullptr;
    if (!dlg) return nullptr;
    if (name.IsEmpty() || !host) {
        delete dlg;
        return nullptr;
    }
    // Set before the window is created, because HostCommand answers 0 without a plug-in main and
    // creation may already run the dialog's own code. The code is kept as given, even empty, since
    // GetSlot and ReleasePluginItem map it again.
    dlg->m_pPluginMain = pMain;
    dlg->m_strFuncCode = code;
    if (!m_windows.Create(dlg, name, host)) return nullptr;
    dlg->m_hPluginWnd = dlg->m_hWnd;
    return dlg;
}

void CVelSupplierApp::ReleasePluginItem(const CString& code)
{
    m_windows.Release(SlotName(code));
}

void CVelSupplierApp::WindowGone(CSuppPluginDlg* pDlg)
{
    m_windows.Gone(pDlg);
}
