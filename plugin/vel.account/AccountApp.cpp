#include "AccountApp.h"

#include "AccPluginDlg.h"
#include "AccountMainDlg.h"
#include "DBAdapter.h"
#include "PluginMain.h"
#include "PrintDBAdapter.h"
#include "Util.h"

namespace {

struct FuncRow {
    const wchar_t* code;
    const wchar_t* slot;
    CAccPluginDlg* (*make)(); // null: the window is not built yet
};

template <class T> CAccPluginDlg* Make() { return new T; }

// Every function code of the library. The accounts list, the account card
// and the records list come with the next windows of the module.
const FuncRow kFuncs[] = {
    {L"", L"FZHGL01", nullptr},
    {L"FZHGL01", L"FZHGL01", nullptr},
    {L"FXJZH01", L"FXJZH01", nullptr},
    {L"FZHZJ01", L"FZHZJ01", &Make<CAccountMainDlg>},
    {L"FSZJL01", L"FSZJL01", nullptr},
};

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

CVelAccountApp::~CVelAccountApp()
{
    // Windows still alive belong to a host going away without closing them.
    for (CAccPluginDlg* p : m_owned)
        if (!p->IsWindow()) delete p;
}

BOOL CVelAccountApp::InitInstance()
{
    CDBAdapter::GetInstance()->OpenDB(CUtil::GetCurrentPath() + L"\\VelDB.db");
    CPrintDBAdapter* print = CPrintDBAdapter::GetInstance();
    print->OpenDB(CUtil::GetCurrentPath() + L"\\PrintDB.db");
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
    const CString name = SlotName(code);
    if (name.IsEmpty()) return nullptr;
    auto it = m_slots.find(name);
    return it == m_slots.end() ? nullptr : it->second;
}

CPluginItem* CVelAccountApp::LoadPluginItem(CPluginMain* pMain, const CString& code)
{
    CWnd* host = pMain ? CWnd::FromHandle(pMain->m_hMainWnd) : nullptr;
    if (!host) {
        ::MessageBox(nullptr, L"LoadPluginItem Error ,PluginMainWnd is NULL", L"", MB_OK);
        return nullptr;
    }
    const FuncRow* row = FindRow(code);
    if (!row || !row->make) return nullptr;
    CAccPluginDlg* dlg = row->make();
    dlg->m_pPluginMain = pMain;
    dlg->m_strFuncCode = code;
    m_owned.insert(dlg);
    m_slots[row->slot] = dlg;
    if (!dlg->Create(dlg->m_nIDTemplate, host) || !dlg->IsWindow()) {
        m_owned.erase(dlg);
        m_slots.erase(row->slot);
        delete dlg;
        return nullptr;
    }
    dlg->m_hPluginWnd = dlg->m_hWnd;
    return dlg;
}

void CVelAccountApp::ReleasePluginItem(const CString& code)
{
    const CString name = SlotName(code);
    if (name.IsEmpty()) return;
    auto it = m_slots.find(name);
    if (it == m_slots.end()) return;
    CAccPluginDlg* dlg = it->second;
    m_slots.erase(it);
    // From inside the window's destruction the object goes in WindowGone,
    // after the window has finished dying.
    if (dlg && !dlg->IsWindow() && m_owned.erase(dlg)) delete dlg;
}

void CVelAccountApp::WindowGone(CAccPluginDlg* pDlg)
{
    if (!m_owned.erase(pDlg)) return;
    for (auto it = m_slots.begin(); it != m_slots.end();)
        it = it->second == pDlg ? m_slots.erase(it) : std::next(it);
    delete pDlg;
}
