/*
 * Holds what the report pages share: two database connections, the title font and the report
 * centre window. InitInstance has to run before a page uses an adapter, and ExitInstance closes
 * what it opened.
 */
#include "RptCenterApp.h"

#include "DBAdapter.h"
#include "PluginMain.h"
#include "PrintDBAdapter.h"
#include "RptCenterMainDlg.h"
#include "Util.h"

namespace {

const wchar_t kSlot[] = L"FRPTCENTER";

} // namespace

CVelRptCenterApp& CVelRptCenterApp::Get()
{
    static CVelRptCenterApp app;
    return app;
}

CVelRptCenterApp::~CVelRptCenterApp() = default;

BOOL CVelRptCenterApp::InitInstance()
{
    TitleFont();
    CDBAdapter* db = CDBAdapter::GetInstance();
    db->OpenDB(CUtil::GetCurrentPath() + L"\\VelDB.db");
    db->InitDBTables();
    CPrintDBAdapter* print = CPrintDBAdapter::GetInstance();
    print->OpenDB(CUtil::GetCurrentPath() + L"\\PrintDB.db");
    print->CreatePrintTables();
    return TRUE;
}

int CVelRptCenterApp::ExitInstance()
{
    // Closing comes before DestroyInstance, which ends the adapter that holds the connection.
    CDBAdapter::GetInstance()->CloseDB();
    CDBAdapter::DestroyInstance();
    CPrintDBAdapter::GetInstance()->CloseDB();
    CPrintDBAdapter::DestroyInstance();
    m_titleFont.DeleteObject();
    return 0;
}

CFont* CVelRptCenterApp::TitleFont()
{
    // Created on first use, and again if asked for after ExitInstance deleted it. Callers borrow
    // the pointer and must not delete the font.
    if (!m_titleFont.GetSafeHandle())
        m_titleFont.CreateFont(20, 0, 0, 0, 600, FALSE, FALSE, 0, 0, 0, 0, 0, FF_SWISS, L"微软雅黑");
    return &m_titleFont;
}

CRptCenterMainDlg* CVelRptCenterApp::MainWnd() const { return m_windows.Get(kSlot); }

CPluginItem* CVelRptCenterApp::LoadPluginItem(CPluginMain* pMain, const CString& code)
{
    CWnd* host = pMain ? CWnd::FromHandle(pMain->m_hMainWnd) : nullptr;
    if (!host) {
        ::MessageBox(nullptr, L"LoadPluginItem Error ,PluginMainWnd is NULL", L"", MB_OK);
        return nullptr;
    }
    if (!code.IsEmpty() && code != kSlot) return nullptr;
    auto* dlg = new CRptCenterMainDlg;
    // Set before Create so that the window's creation can already use them; the handle below
    // exists only once Create has succeeded.
    dlg->m_pPluginMain = pMain;
    dlg->m_strFuncCode = code;
    dlg->m_strCaption = L"报表中心";
    if (!m_windows.Create(dlg, kSlot, host)) return nullptr;
    dlg->m_hPluginWnd = dlg->m_hWnd;
    return dlg;
}

void CVelRptCenterApp::WindowGone(CRptCenterMainDlg* pDlg) { m_windows.Gone(pDlg); }
