#include "SupplierApp.h"

#include "DBAdapter.h"
#include "PluginMain.h"
#include "PrintDBAdapter.h"
#include "SuppListDlg.h"
#include "SuppMainDlg.h"
#include "SuppPluginDlg.h"
#include "SuppRptDlg.h"
#include "SupplierSeams.h"
#include "purbill/SuppInStockDlg.h"
#include "Util.h"

namespace {

struct FuncRow {
    const wchar_t* code;
    CSuppPluginDlg* (*make)(); // null: the window is not built yet
};

template <class T> CSuppPluginDlg* Make() { return new T; }

// Every function code of the library, in the order the codes are compared.
const FuncRow kFuncs[] = {
    {L"", &Make<CSuppMainDlg>},
    {L"FGYSGL01", &Make<CSuppMainDlg>},
    {L"FXJGYS01", nullptr},
    {L"FGYSLB01", &Make<CSuppListDlg>},
    {L"FGYSJHL01", nullptr},
    {L"FGYSJHD01", &Make<CSuppInStockDlg>},
    {L"FJHTJBB01", &Make<CSuppInStockRptDlg>},
    {L"FGYSDZD01", &Make<CSuppBillRptDlg>},
    {L"FGYSFXBB01", &Make<CSuppRepairRptDlg>},
    {L"FCGDD01", nullptr},
    {L"FCGDDLB01", nullptr},
    {L"FYFK01", nullptr},
};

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

CVelSupplierApp::~CVelSupplierApp()
{
    // Objects whose windows still exist belong to a host that is going away
    // without closing them; only the dead ones are safe to free here.
    for (CSuppPluginDlg* p : m_owned)
        if (!p->IsWindow()) delete p;
}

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
    const CString name = SlotName(code);
    if (name.IsEmpty()) return nullptr;
    auto it = m_slots.find(name);
    return it == m_slots.end() ? nullptr : it->second;
}

CPluginItem* CVelSupplierApp::LoadPluginItem(CPluginMain* pMain, const CString& code)
{
    CWnd* host = pMain ? CWnd::FromHandle(pMain->m_hMainWnd) : nullptr;
    if (!host) {
        ::MessageBox(nullptr, L"LoadPluginItem Error ,PluginMainWnd is NULL", L"", MB_OK);
        return nullptr;
    }
    const FuncRow* row = FindRow(code);
    if (!row || !row->make) return nullptr;
    return Install(pMain, code, row->make());
}

CPluginItem* CVelSupplierApp::Install(CPluginMain* pMain, const CString& code, CSuppPluginDlg* dlg)
{
    const CString name = SlotName(code);
    CWnd* host = pMain ? CWnd::FromHandle(pMain->m_hMainWnd) : nullptr;
    if (!dlg) return nullptr;
    if (name.IsEmpty() || !host) {
        delete dlg;
        return nullptr;
    }
    dlg->m_pPluginMain = pMain;
    dlg->m_strFuncCode = code;
    m_owned.insert(dlg);
    // The window's initialisation may already look for itself in the slot;
    // what the slot held comes back when the window does not stand.
    CSuppPluginDlg* before = GetSlot(code);
    m_slots[name] = dlg;
    m_pCreating = dlg;
    const BOOL made = dlg->Create(dlg->m_nIDTemplate, host);
    m_pCreating = nullptr;
    if (!made || !dlg->IsWindow()) {
        if (before && m_owned.count(before)) m_slots[name] = before;
        else m_slots.erase(name);
        m_owned.erase(dlg);
        if (dlg->IsWindow()) dlg->DestroyWindow();
        delete dlg;
        return nullptr;
    }
    dlg->m_hPluginWnd = dlg->m_hWnd;
    return dlg;
}

void CVelSupplierApp::ReleasePluginItem(const CString& code)
{
    const CString name = SlotName(code);
    if (name.IsEmpty()) return;
    auto it = m_slots.find(name);
    if (it == m_slots.end()) return;
    CSuppPluginDlg* dlg = it->second;
    m_slots.erase(it);
    // Called from inside the window's destruction: the object goes in
    // WindowGone, after the window has finished dying.
    if (dlg && dlg != m_pCreating && !dlg->IsWindow() && m_owned.erase(dlg)) delete dlg;
}

void CVelSupplierApp::WindowGone(CSuppPluginDlg* pDlg)
{
    for (auto it = m_slots.begin(); it != m_slots.end();)
        it = it->second == pDlg ? m_slots.erase(it) : std::next(it);
    if (pDlg == m_pCreating || !m_owned.erase(pDlg)) return;
    delete pDlg;
}
