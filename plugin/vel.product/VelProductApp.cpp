#include "VelProductApp.h"

#include "DBAdapter.h"
#include "Dialog.h"
#include "PluginMain.h"
#include "PrintDBAdapter.h"
#include "ProdEditExDlg.h"
#include "Util.h"

namespace {

// One slot per function code, in the order of the slots.
const wchar_t* const kSlotCodes[CVelProductApp::SLOT_COUNT] = {
    L"FHPLB01", L"FHPLB02", L"FKCGL01", L"FQTCRK", L"FXJHP02", L"FCHGL", L"FDBDMX", L"FDBDLB",
};

} // namespace

CVelProductApp& CVelProductApp::Instance()
{
    static CVelProductApp app;
    return app;
}

BOOL CVelProductApp::InitInstance()
{
    const CString folder = CUtil::GetCurrentPath();
    CDBAdapter::GetInstance()->OpenDB(folder + L"\\VelDB.db");
    CPrintDBAdapter* print = CPrintDBAdapter::GetInstance();
    print->OpenDB(folder + L"\\PrintDB.db");
    print->CreatePrintTables();
    return TRUE;
}

int CVelProductApp::ExitInstance()
{
    CDBAdapter::GetInstance()->CloseDB();
    CDBAdapter::DestroyInstance();
    CPrintDBAdapter::GetInstance()->CloseDB();
    CPrintDBAdapter::DestroyInstance();
    return 0;
}

int CVelProductApp::SlotOf(const CString& strFuncCode) const
{
    for (int i = 0; i < SLOT_COUNT; ++i)
        if (strFuncCode == kSlotCodes[i]) return i;
    return -1;
}

CDialog* CVelProductApp::GetPage(const CString& strFuncCode) const
{
    const int slot = SlotOf(strFuncCode);
    return slot < 0 ? nullptr : m_pages[slot];
}

BOOL CVelProductApp::PreTranslateMessage(MSG* pMsg)
{
    // The message goes to the windows from its own up to the page, as the
    // class library's application did.
    for (HWND h = pMsg ? pMsg->hwnd : nullptr; h; h = ::GetParent(h)) {
        CWnd* wnd = CWnd::FromHandlePermanent(h);
        if (wnd && wnd->PreTranslateMessage(pMsg)) return TRUE;
        bool page = false;
        for (CDialog* p : m_pages)
            if (p && p->m_hWnd == h) page = true;
        if (page) break;
    }
    return FALSE;
}

CPluginItem* CVelProductApp::LoadPluginItem(CPluginMain* pMain, const CString& strFuncCode)
{
    try {
        CWnd* host = pMain ? CWnd::FromHandle(pMain->m_hMainWnd) : nullptr;
        if (!host) {
            ::AfxMessageBox(L"LoadPluginItem Error ,PluginMainWnd is NULL");
            return nullptr;
        }
        // The pages of the other codes (the product list, the module's home
        // page, the stock records, serial numbers and transfer bills, and the
        // empty code) come with their own windows.
        if (strFuncCode != L"FXJHP02") return nullptr;
        const int slot = SlotOf(strFuncCode);
        auto* page = new CProdEditExDlg(host);
        page->m_pPluginMain = pMain;
        page->m_strFuncCode = strFuncCode;
        m_pages[slot] = page;
        if (!page->Create(CProdEditExDlg::IDD, host) || !page->IsWindow()) {
            // A page without a window is neither kept nor returned.
            m_pages[slot] = nullptr;
            delete page;
            return nullptr;
        }
        page->m_hPluginWnd = page->m_hWnd;
        return page;
    } catch (...) {
        ::AfxMessageBox(L"插件初始化错误!");
    }
    return nullptr;
}

void CVelProductApp::ReleasePluginItem(const CString& strFuncCode)
{
    const int slot = SlotOf(strFuncCode);
    if (slot < 0 || !m_pages[slot]) return;
    CDialog* page = m_pages[slot];
    m_pages[slot] = nullptr;
    delete page;
}

void CVelProductApp::ReleasePage(const CString& strFuncCode, CDialog* pPage)
{
    const int slot = SlotOf(strFuncCode);
    if (slot >= 0 && m_pages[slot] == pPage) ReleasePluginItem(strFuncCode);
}
