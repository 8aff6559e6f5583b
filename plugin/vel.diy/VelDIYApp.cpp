#include "VelDIYApp.h"

#include "DBAdapter.h"
#include "FeedBackDlg.h"
#include "PluginMain.h"
#include "Util.h"

CVelDIYApp& CVelDIYApp::Get()
{
    static CVelDIYApp app;
    return app;
}

BOOL CVelDIYApp::InitInstance()
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    db->OpenDB(CUtil::GetCurrentPath() + L"\\VelDB.db");
    db->InitDBTables();
    return TRUE;
}

int CVelDIYApp::ExitInstance()
{
    CDBAdapter::GetInstance()->CloseDB();
    CDBAdapter::DestroyInstance();
    return 0;
}

bool CVelDIYApp::ServesCode(const CString& code)
{
    // Exact and case-sensitive: "fgnfk01" is not the function.
    return code.IsEmpty() || code == L"功能反馈" || code == L"FGNFK01";
}

CPluginItem* CVelDIYApp::LoadPluginItem(CPluginMain* pMain, const CString& code)
{
    CWnd* host = pMain ? CWnd::FromHandle(pMain->m_hMainWnd) : nullptr;
    if (!host) {
        ::MessageBox(nullptr, L"LoadPluginItem Error ,PluginMainWnd is NULL", L"", MB_OK);
        return nullptr;
    }
    if (!ServesCode(code)) return nullptr;
    auto* dlg = new CFeedBackDlg;
    dlg->m_pPluginMain = pMain;
    if (!m_windows.Create(dlg, kSlot, host)) return nullptr;
    dlg->m_hPluginWnd = dlg->m_hWnd;
    return dlg;
}

void CVelDIYApp::ReleaseForm(CFeedBackDlg* pDlg)
{
    // A form made outside the entry must not empty the slot of the one that was.
    if (GetForm() == pDlg) m_windows.Release(kSlot);
}

// Here, where the form's class is whole: deleted through a declaration only,
// its destructor would not run.
void CVelDIYApp::FormGone(CFeedBackDlg* pDlg) { m_windows.Gone(pDlg); }
