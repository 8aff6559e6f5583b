/*
 * Turns a function code into a window: one table maps each code to a maker and to a modal flag,
 * and LoadPluginItem looks the code up, makes the object, and either runs it to its end or files
 * it in a named slot. InitInstance has to run first, since it opens both databases and installs
 * the seams that windows rely on. RemovePluginItem clears a slot by code, while WindowGone later
 * lets go of the object by pointer. SlotName is the shared rule that keeps storing and finding in
 * step.
 */
#include "CustomerApp.h"
#include "CustomerSeams.h"

#include "CustListDlg.h"
#include "care/CustAppointmentDlg.h"
#include "care/CustCareCenterSMSDlg.h"
#include "care/CustCareCenterComunicateDlg.h"
#include "cards/CustEditDlg.h"
#include "cards/CustEditDlgMer.h"
#include "CustPluginDlg.h"
#include "CustomerMainDlg.h"
#include "CustQuoteDlg.h"
#include "DelegateBillDlg.h"
#include "DBAdapter.h"
#include "PluginMain.h"
#include "PrintDBAdapter.h"
#include "VelRecListDlg.h"
#include "vipcard/CustCardListDlg.h"
#include "vipcard/CustCardUsedListDlg.h"
#include "vipcard/VipCardNewDlg.h"
#include "salebill/SaleGlassDlg.h"
#include "salebill/SaleListDlg.h"
#include "pos/SalePosBill.h"
#include "touchpos/SaleTouchScPosBill.h"
#include "vipcard/VipCardDlg.h"
#include "order/OrderEditDlg.h"
#include "order/OrderListDlg.h"
#include "order/SaleOfferBill.h"
#include "order/SaleOfferBillList.h"
#include "saleeditor/SaleBillDlg.h"
#include "saleeditor/VelSaleJournal.h"
#include "service/CSRecordListDlg.h"
#include "service/CallBackListDlg.h"
#include "service/CustNewCardList.h"
#include "service/ServicesListDlg.h"
#include "Util.h"
#include "PluginUnbuilt.h"

namespace {

struct FuncRow {
    const wchar_t* code;
    CCustPluginDlg* (*make)(); // null: the window comes with its own module
    bool modal;
};

template <class T> CCustPluginDlg* Make() { return new T; }
// The keyboard cashier, unless the touch cashier is chosen.
CCustPluginDlg* MakeCashier()
{
    // Read at each call, so a changed setting takes effect with the next cashier opened. SlotName
    // tests the same setting in the same way; the two must agree, or a window would be filed under
    // the other kind's slot.
    if (CUtil::GetVelClientINIVal(L"SYSCONFIG", L"USETOUCHSCPOS", L"0") == L"1") return new CSaleTouchScPosBill;
    return new CSalePosBill;
}

// Every function code of the library. Windows not built yet answer null.
const FuncRow kFuncs[] = {
    {L"", &Make<CCustomerMainDlg>, false},
    {L"FKHGL01", &Make<CCustomerMainDlg>, false},
    {L"FKHGLXZ01", &Make<CCustEditDlg>, false},
    {L"FKHGLXZ02", &Make<CCustEditDlgMer>, false},
    {L"FKHGLLB01", &Make<CCustListDlg>, false},
    {L"FKFFDX01", &Make<CCustCareCenterSMSDlg>, false},
    {L"FKHBJD01", &Make<CCustQuoteDlg>, false},
    {L"FDXD01", &Make<CDelegateBillDlg>, false},
    {L"FKHXSD02", &Make<CSaleBillDlg>, false},
    {L"FKHXSL01", &Make<CSaleListDlg>, false},
    {L"FKHXSD01", &Make<CVelSaleJournal>, false},
    {L"FKHDD01", &Make<COrderEditDlg>, false},
    {L"FKHDDLB01", &Make<COrderListDlg>, false},
    {L"FKHXSD03", &MakeCashier, false},
    {L"FKKJL", &Make<CCustNewCardList>, false},
    {L"FHFJL", &Make<CCallBackListDlg>, false},
    {L"FFWXM", &Make<CServicesListDlg>, false},
    {L"FFWJL", &Make<CCSRecordListDlg>, false},
    {L"FKHYY", &Make<CCustAppointmentDlg>, false},
    {L"FKHBJ01", &Make<CSaleOfferBill>, false},
    {L"FKHBJLB01", &Make<CSaleOfferBillList>, false},
    {L"FYSK01", &Make<CVelRecListDlg>, false},
    {L"FHYK01", &Make<CVipCardDlg>, false},
    {L"FHYKKJL", &Make<CCustCardListDlg>, false},
    {L"FHYXFJL", &Make<CCustCardUsedListDlg>, false},
    {L"FKHGTGL", &Make<CCustCareCenterComunicateDlg>, false},
    {L"FHYKK", &Make<CVipCardNewDlg>, true},
    {L"FKHPJ", &Make<CSaleGlassDlg>, true},
};

const FuncRow* FindRow(const CString& code)
{
    // An exact, case-sensitive match in table order. The empty code is a row of its own and finds
    // the home panel; null means the code is unknown.
    for (const FuncRow& r : kFuncs)
        if (code == r.code) return &r;
    return nullptr;
}

} // namespace

CVelCustomerApp& CVelCustomerApp::Get()
{
    static CVelCustomerApp app;
    return app;
}

// Defined here because CCustPluginDlg is a complete type in this source, while the header only
// forward-declares it and m_windows is a template over it.
CVelCustomerApp::~CVelCustomerApp() = default;

BOOL CVelCustomerApp::InitInstance()
{
    CDBAdapter::GetInstance()->OpenDB(CUtil::GetCurrentPath() + L"\\VelDB.db");
    CPrintDBAdapter* print = CPrintDBAdapter::GetInstance();
    print->OpenDB(CUtil::GetCurrentPath() + L"\\PrintDB.db");
    print->CreatePrintTables();
    // Comes before any window is loaded, because cards and sale entry reach their extra pages and
    // dialogs through these hooks.
    vel::customer::InstallCustomerSeams();
    return TRUE;
}

int CVelCustomerApp::ExitInstance()
{
    CDBAdapter::GetInstance()->CloseDB();
    CDBAdapter::DestroyInstance();
    CPrintDBAdapter::GetInstance()->CloseDB();
    CPrintDBAdapter::DestroyInstance();
    return 0;
}

CString CVelCustomerApp::SlotName(const CString& code)
{
    // Three cases have no slot and give an empty name: the empty code, an unknown code, and a
    // modal window, which is gone before anyone could look it up.
    if (code.IsEmpty()) return CString();
    const FuncRow* row = FindRow(code);
    if (!row || row->modal) return CString();
    // One code stands for two windows, so each gets its own slot: with the setting at 1 the code
    // FKHXSD03 becomes FKHXSD03/touch, otherwise FKHXSD03/keys.
    if (code == L"FKHXSD03")
        return CUtil::GetVelClientINIVal(L"SYSCONFIG", L"USETOUCHSCPOS", L"0") == L"1" ? CString(L"FKHXSD03/touch")
                                                                                       : CString(L"FKHXSD03/keys");
    return code;
}

CCustPluginDlg* CVelCustomerApp::GetSlot(const CString& code) const
{
    // The home panel opened with the empty code lives in the slot of FKHGL01.
    return m_windows.Get(SlotName(code));
}

void CVelCustomerApp::SetSlot(const CString& code, CCustPluginDlg* pDlg)
{
    // SlotName would turn the empty code into no slot at all, so it is mapped to the home panel's
    // slot before that call.
    m_windows.Set(code.IsEmpty() ? CString(L"FKHGL01") : SlotName(code), pDlg);
}

CPluginItem* CVelCustomerApp::LoadPluginItem(CPluginMain* pMain, const CString& code)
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
    CCustPluginDlg* dlg = row->make();
    if (!dlg) return nullptr;
    // Set before the window is created, so that code run during DoModal or Create already finds
    // its host and its function code.
    dlg->m_pPluginMain = pMain;
    dlg->m_strFuncCode = code;
    // A modal window lives and dies inside this call: it never enters m_windows and is deleted
    // here. The null returned afterwards therefore doesn't mean failure.
    if (row->modal) {
        dlg->DoModal();
        if (dlg->IsWindow()) dlg->DestroyWindow();
        delete dlg;
        return nullptr;
    }
    if (!m_windows.Create(dlg, SlotName(code), host)) return nullptr;
    // The handle exists only after Create, so m_hPluginWnd is not yet set here while OnInitDialog
    // runs.
    dlg->m_hPluginWnd = dlg->m_hWnd;
    return dlg;
}

void CVelCustomerApp::RemovePluginItem(const CString& code)
{
    m_windows.Release(SlotName(code));
}

void CVelCustomerApp::WindowGone(CCustPluginDlg* pDlg)
{
    // Goes by pointer and not by code, as the slot may already be empty or hold a newer window.
    // The caller must not touch pDlg afterwards.
    m_windows.Gone(pDlg);
}
