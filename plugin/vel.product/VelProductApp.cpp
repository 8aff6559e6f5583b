/*
 * Starts and stops the product module's two databases and creates, finds and frees its pages by
 * function code. Loading turns the code into a slot number, builds the matching dialog and puts it
 * in that slot; lookup, message routing and release all work from the same slot array. A slot is
 * emptied before its page is deleted, so code that runs during the deletion finds no pointer to
 * the dying page.
 */
#include "VelProductApp.h"

#include "DBAdapter.h"
#include "Dialog.h"
#include "PluginMain.h"
#include "PrintDBAdapter.h"
#include "ProdEditExDlg.h"
#include "ProdListDlg.h"
#include "ProdReqStoreBillDlg.h"
#include "ProdReqStoreListDlg.h"
#include "ProdStockRptDlg.h"
#include "ProductMainDlg.h"
#include "SCNOMgrDlg.h"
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
    // Needs the connection opened on the line above.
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

// Gives the index in kSlotCodes, or -1. The match is exact, so "fkcgl01" gives -1, while "" and
// "FKCGL01" share slot 2.
int CVelProductApp::SlotOf(const CString& strFuncCode) const
{
    // The empty code is the module's home page.
    if (strFuncCode.IsEmpty()) return SlotOf(L"FKCGL01");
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
        // Finds windows already attached to a CWnd object; for others it gives null and the walk
        // goes on to the parent.
        CWnd* wnd = CWnd::FromHandlePermanent(h);
        if (wnd && wnd->PreTranslateMessage(pMsg)) return TRUE;
        bool page = false;
        for (CDialog* p : m_pages)
            if (p && p->m_hWnd == h) page = true;
        // The page has had its turn by now; stopping here keeps the message from the host windows
        // above it.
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
        // This is -1 for an unknown code, but the final else below returns before it is used as an
        // index. A code added to the chain therefore needs an entry in kSlotCodes too.
        const int slot = SlotOf(strFuncCode);
        CDialog* dlg = nullptr;
        CPluginItem* item = nullptr;
        UINT idd = 0;
        if (strFuncCode == L"FXJHP02") {
            auto* p = new CProdEditExDlg(host);
            dlg = p;
            // Both pointers refer to one object through different base classes, so they are set
            // while the concrete type is known.
            item = p;
            idd = CProdEditExDlg::IDD;
        } else if (strFuncCode == L"FHPLB01" || strFuncCode == L"FHPLB02") {
            auto* p = new CProdListDlg(host);
            dlg = p;
            item = p;
            idd = CProdListDlg::IDD;
        } else if (strFuncCode == L"FDBDMX") {
            auto* p = new CProdReqStoreBillDlg(host);
            dlg = p;
            item = p;
            idd = CProdReqStoreBillDlg::IDD;
        } else if (strFuncCode == L"FDBDLB") {
            auto* p = new CProdReqStoreListDlg(host);
            dlg = p;
            item = p;
            idd = CProdReqStoreListDlg::IDD;
        } else if (strFuncCode == L"FQTCRK") {
            auto* p = new CProdStockRptDlg(host);
            dlg = p;
            item = p;
            idd = CProdStockRptDlg::IDD;
        } else if (strFuncCode == L"FCHGL") {
            auto* p = new CSCNOMgrDlg(host);
            dlg = p;
            item = p;
            idd = CSCNOMgrDlg::IDD;
        } else if (strFuncCode.IsEmpty() || strFuncCode == L"FKCGL01") {
            auto* p = new CProductMainDlg(host);
            dlg = p;
            item = p;
            idd = CProductMainDlg::IDD;
        } else {
            return nullptr;
        }
        // Set before Create, because OnInitDialog runs inside that call and can then read the main
        // object and the code.
        item->m_pPluginMain = pMain;
        item->m_strFuncCode = strFuncCode;
        m_pages[slot] = dlg;
        if (!dlg->Create(idd, host) || !dlg->IsWindow()) {
            // A page without a window is neither kept nor returned.
            m_pages[slot] = nullptr;
            delete dlg;
            return nullptr;
        }
        // The handle exists only once Create has succeeded.
        item->m_hPluginWnd = dlg->m_hWnd;
        return item;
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
    // Cleared first, so a nested release for the same code returns at the check above instead of
    // deleting twice.
    m_pages[slot] = nullptr;
    delete page;
}

void CVelProductApp::ReleasePage(const CString& strFuncCode, CDialog* pPage)
{
    const int slot = SlotOf(strFuncCode);
    // The pointer is compared, not dereferenced. A null pPage matches an empty slot, and
    // ReleasePluginItem then returns without deleting.
    if (slot >= 0 && m_pages[slot] == pPage) ReleasePluginItem(strFuncCode);
}
