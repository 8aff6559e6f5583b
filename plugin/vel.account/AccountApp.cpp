/*
 * Maps function codes to funds windows and keeps them in named slots. LoadPluginItem looks the
 * code up in kFuncs, builds the dialog and creates its window with the host's main window; lookup
 * and release find the slot through the same table. InitInstance opens the two databases, and
 * ExitInstance closes them and destroys the adapters.
 */
#include "AccountApp.h"

#include "AccPluginDlg.h"
#include "AccountEditDlg.h"
#include "AccountMainDlg.h"
#include "AccountMgrDlg.h"
#include "RecPayListDlg.h"
#include "DBAdapter.h"
#include "PluginMain.h"
#include "PrintDBAdapter.h"
#include "Util.h"
#include "PluginUnbuilt.h"

namespace {

struct FuncRow {
    const wchar_t* code;
    const wchar_t* slot;
    CAccPluginDlg* (*make)(); // null: the window is not built yet
};

// Gives each window class in the table a plain function that fits FuncRow::make.
template <class T> CAccPluginDlg* Make() { return new T; }

// Every function code of the library.
const FuncRow kFuncs[] = {
    {L"", L"FZHGL01", &Make<CAccountMgrDlg>},
    {L"FZHGL01", L"FZHGL01", &Make<CAccountMgrDlg>},
    {L"FXJZH01", L"FXJZH01", &Make<CAccountEditDlg>},
    {L"FZHZJ01", L"FZHZJ01", &Make<CAccountMainDlg>},
    {L"FSZJL01", L"FSZJL01", &Make<CRecPayListDlg>},
};

// The empty code has a row of its own, so null means an unknown code, not an empty one.
const FuncRow* FindRow(const CString& code)
{
    for (const FuncRow& r : kFuncs)
        if (code == r.code) return &r;
    return nullptr;
}

} // namespace

CVelAccountApp& CVelAccountApp::Get()
{
    static CVelAccountApp app;
    return app;
}

// Defined here because m_windows is a set of CAccPluginDlg, a type the header only declares.
CVelAccountApp::~CVelAccountApp() = default;

BOOL CVelAccountApp::InitInstance()
{
    CDBAdapter::GetInstance()->OpenDB(CUtil::GetCurrentPath() + L"\\VelDB.db");
    CPrintDBAdapter* print = CPrintDBAdapter::GetInstance();
    print->OpenDB(CUtil::GetCurrentPath() + L"\\PrintDB.db");
    // The tables are created through the connection opened just before.
    print->CreatePrintTables();
    return TRUE;
}

int CVelAccountApp::ExitInstance()
{
    CDBAdapter::GetInstance()->CloseDB();
    CDBAdapter::DestroyInstance();
    CPrintDBAdapter::GetInstance()->CloseDB();
    CPrintDBAdapter::DestroyInstance();
    return 0;
}

CString CVelAccountApp::SlotName(const CString& code)
{
    const FuncRow* row = FindRow(code);
    return row ? CString(row->slot) : CString();
}

CAccPluginDlg* CVelAccountApp::GetSlot(const CString& code) const
{
    return m_windows.Get(SlotName(code));
}

CPluginItem* CVelAccountApp::LoadPluginItem(CPluginMain* pMain, const CString& code)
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
    CAccPluginDlg* dlg = row->make();
    // Both are set before the window is created, so that code running during creation, such as
    // OnInitDialog, can already send host commands.
    dlg->m_pPluginMain = pMain;
    dlg->m_strFuncCode = code;
    if (!m_windows.Create(dlg, row->slot, host)) return nullptr;
    // The handle exists only after Create has succeeded.
    dlg->m_hPluginWnd = dlg->m_hWnd;
    return dlg;
}

void CVelAccountApp::ReleasePluginItem(const CString& code)
{
    m_windows.Release(SlotName(code));
}

void CVelAccountApp::WindowGone(CAccPluginDlg* pDlg)
{
    m_windows.Gone(pDlg);
}
