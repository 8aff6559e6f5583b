/*
 * Maps function codes to dialog windows and opens and closes the module's database. LoadPluginItem
 * looks the code up in kFuncs, makes the dialog through the row's factory and hands it to
 * m_windows, which files windows by slot name and not by code. Lookup and release go through the
 * same SlotName, so the empty code and FYGGL01 share one slot.
 */
#include "EmployeeApp.h"

#include "DBAdapter.h"
#include "EmpMainDlg.h"
#include "EmpPluginDlg.h"
#include "EmpEditDlg.h"
#include "EmpListDlg.h"
#include "PluginMain.h"
#include "Util.h"
#include "PluginUnbuilt.h"

namespace {

struct FuncRow {
    const wchar_t* code;
    const wchar_t* slot;
    // Takes no arguments, so LoadPluginItem fills in the host and code afterwards.
    CEmpPluginDlg* (*make)();
};

template <class T> CEmpPluginDlg* Make() { return new T; }

// Exact, case-sensitive codes; the empty code is the home page.
const FuncRow kFuncs[] = {
    {L"", L"FYGGL01", &Make<CEmpMainDlg>},
    {L"FYGGL01", L"FYGGL01", &Make<CEmpMainDlg>},
    {L"FYGLB01", L"FYGLB01", &Make<CEmpListDlg>},
    {L"FXJYG01", L"FXJYG01", &Make<CEmpEditDlg>},
};

const FuncRow* FindRow(const CString& code)
{
    for (const FuncRow& r : kFuncs)
        if (code == r.code) return &r;
    return nullptr;
}

} // namespace

CVelEmployeeApp& CVelEmployeeApp::Get()
{
    static CVelEmployeeApp app;
    return app;
}

CVelEmployeeApp::~CVelEmployeeApp() = default;

BOOL CVelEmployeeApp::InitInstance()
{
    // This module prints nothing: no print database.
    CDBAdapter* db = CDBAdapter::GetInstance();
    db->OpenDB(CUtil::GetCurrentPath() + L"\\VelDB.db");
    db->InitDBTables();
    return TRUE;
}

int CVelEmployeeApp::ExitInstance()
{
    CDBAdapter::GetInstance()->CloseDB();
    CDBAdapter::DestroyInstance();
    return 0;
}

CString CVelEmployeeApp::SlotName(const CString& code)
{
    // An unknown code gives an empty slot name.
    const FuncRow* row = FindRow(code);
    return row ? CString(row->slot) : CString();
}

CEmpPluginDlg* CVelEmployeeApp::GetSlot(const CString& code) const
{
    return m_windows.Get(SlotName(code));
}

void CVelEmployeeApp::SetSlot(const CString& code, CEmpPluginDlg* pDlg)
{
    m_windows.Set(SlotName(code), pDlg);
}

CPluginItem* CVelEmployeeApp::LoadPluginItem(CPluginMain* pMain, const CString& code)
{
    CWnd* host = pMain ? CWnd::FromHandle(pMain->m_hMainWnd) : nullptr;
    if (!host) {
        ::MessageBox(nullptr, L"LoadPluginItem Error ,PluginMainWnd is NULL", L"", MB_OK);
        return nullptr;
    }
    const FuncRow* row = FindRow(code);
    if (!row) return nullptr;
    if (!row->make) {
        vel::plugin::TellNotBuilt(host, code);
        return nullptr;
    }
    CEmpPluginDlg* dlg = row->make();
    // Set before Create, so the dialog already knows its host and code while its window is being
    // made.
    dlg->m_pPluginMain = pMain;
    dlg->m_strFuncCode = code;
    if (!m_windows.Create(dlg, SlotName(code), host)) return nullptr;
    // Can only follow Create, as there is no window handle before it.
    dlg->m_hPluginWnd = dlg->m_hWnd;
    return dlg;
}

void CVelEmployeeApp::ReleasePluginItem(const CString& code)
{
    m_windows.Release(SlotName(code));
}

void CVelEmployeeApp::WindowGone(CEmpPluginDlg* pDlg)
{
    m_windows.Gone(pDlg);
}
