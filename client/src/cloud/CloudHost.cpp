/*
 * Ties the cloud account's windows to the main window and the settings shell, and gives them a few
 * shared helpers. InstallCloudWindows fills the hook and page tables; a page is built only when
 * its entry is called, and the entry gives a created window or null. Synchronisation requests are
 * recorded and then handed to replaceable functions, whose defaults drive timers on the main
 * window. The tables and switches are function statics without locks, so calls belong on the
 * window's thread.
 */
#include "CloudHost.h"

#include "CloudLogin.h"
#include "MobDataMainDlg.h"
#include "OrderExcListDlg.h"
#include "RightChild.h"
#include "ShopInfoDlg.h"
#include "SuperLog.h"
#include "SysAgentDlg.h"
#include "UserCenterDlg.h"
#include "Util.h"
#include "VelMainDlg.h"
#include "admin/SysSettingDlg.h"

#include <cwchar>

namespace vel::cloud {

namespace {

enum { TIMER_MOBDATA = 1010, TIMER_UPLOAD = 1013, TIMER_DOWNLOAD = 1014, TIMER_CARDUP = 1017, TIMER_CARDDOWN = 1018 };

// Accepts null and a window already closed, so ForgetCloudAccount can call it without a check of
// its own.
void KillMobTimers(CVelMainDlg* pMain)
{
    if (!pMain || !pMain->IsWindow()) return;
    for (UINT_PTR id : {TIMER_MOBDATA, TIMER_CARDUP, TIMER_CARDDOWN}) pMain->KillTimer(id);
}

void MobSwitchedOff()
{
    CUtil::UpdateMemoryValue(L"_MOBDATASTATUS", L"0");
    CSuperLog::WriteLog(L"UPDATE _MOBDATASTATUS  SetMobDataSyncOnOff  FALSE", 1, true);
    CSuperLog::WriteLog(L"MOB STOP......", 1, true);
}

// Serves the page table of the settings shell, whose entries are plain functions taking a CWnd.
// The page type needs a constructor and a Create that accept one. A page that can't be created is
// deleted here and the shell gets null.
template <class Page> CWnd* MakeChildPage(CWnd* pShell)
{
    auto* page = new Page(pShell);
    if (!page->Create(pShell)) {
        delete page;
        return nullptr;
    }
    return page;
}

} // namespace

DialogTemplate PageTemplate(const wchar_t* pszCaption)
{
    DialogTemplate t;
    t.caption = pszCaption;
    t.rect = CRect(0, 0, 700, 450);
    t.inPixels = true;
    t.style = WS_CHILD;
    return t;
}

void MakeSongFont(CFont& font, int nHeight, int nWeight)
{
    // Zeroed, so the fields not set below stay at 0. By the Windows convention a positive height
    // is that of the character cell; a negative one would mean the character itself and give a
    // larger font.
    LOGFONT lf{};
    std::wcscpy(lf.lfFaceName, L"宋体");
    lf.lfHeight = nHeight;
    lf.lfWeight = nWeight;
    font.CreateFontIndirect(&lf);
}

CString RowText(const Json::Value& row, const char* name)
{
    // Only a JSON string is read: a number 5 gives an empty text, not "5", and so does null. The
    // object test comes first because isMember throws on other kinds such as arrays.
    if (!row.isObject() || !row.isMember(name) || !row[name].isString()) return CString();
    return CString(vel::Utf8ToWide(row[name].asString()).c_str());
}

std::vector<CString>& CountedEvents()
{
    static std::vector<CString> events;
    return events;
}

void AddEventLog(CVelMainDlg* pMain, const CString& strCode)
{
    // Recorded before the test of pMain, so the event is kept even without a main window.
    CountedEvents().push_back(strCode);
    if (pMain) pMain->AddEventLog(strCode);
}

std::vector<std::string>& SwitchCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

// Until the mobile service's runs bring their own: the switches as the main
// window's timer table has them.
SyncSwitch& MobDataSyncSwitch()
{
    // Switching off changes the status value even when the window is gone; only the timers need
    // it. Switched on, the timers run every 5, 3 and 4 minutes in the order set below.
    static SyncSwitch fn = [](CVelMainDlg* pMain, bool bOn) {
        if (!bOn) {
            KillMobTimers(pMain);
            MobSwitchedOff();
            return;
        }
        CUtil::UpdateMemoryValue(L"_MOBDATASTATUS", L"1");
        CSuperLog::WriteLog(L"UPDATE _MOBDATASTATUS  SetMobDataSyncOnOff  TRUE", 1, true);
        if (pMain && pMain->IsWindow()) {
            pMain->SetTimer(TIMER_MOBDATA, 300000);
            pMain->SetTimer(TIMER_CARDUP, 180000);
            pMain->SetTimer(TIMER_CARDDOWN, 240000);
        }
        CSuperLog::WriteLog(L"MOB STARTING......", 1, true);
    };
    // Returned by reference: assigning to it replaces the default for every later call, and an
    // empty function leaves just the record made in SetMobDataSyncOnOff.
    return fn;
}

SyncSwitch& WebSyncSwitch()
{
    // Unlike the mobile switch this one holds no state but its timers, so without a window there
    // is nothing to do. The periods are 2 and 4 minutes.
    static SyncSwitch fn = [](CVelMainDlg* pMain, bool bOn) {
        if (!pMain || !pMain->IsWindow()) return;
        if (bOn) {
            pMain->SetTimer(TIMER_DOWNLOAD, 120000);
            pMain->SetTimer(TIMER_UPLOAD, 240000);
        } else {
            pMain->KillTimer(TIMER_UPLOAD);
            pMain->KillTimer(TIMER_DOWNLOAD);
        }
    };
    return fn;
}

void SetMobDataSyncOnOff(CVelMainDlg* pMain, bool bOn)
{
    SwitchCalls().push_back(bOn ? "mob on" : "mob off");
    if (auto& fn = MobDataSyncSwitch()) fn(pMain, bOn);
}

void SetWebSyncOnOff(CVelMainDlg* pMain, bool bOn)
{
    SwitchCalls().push_back(bOn ? "web on" : "web off");
    if (auto& fn = WebSyncSwitch()) fn(pMain, bOn);
}

void ForgetCloudAccount(CVelMainDlg* pMain)
{
    // The synchronisation workers read these two texts under the same lock.
    if (pMain) pMain->SetCloudAccount(CString(), CString());
    // The timers and the status are reset directly and not through SetMobDataSyncOnOff, so a
    // replaced switch is not called and no "mob off" is recorded.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATACONFIG", L"");
    KillMobTimers(pMain);
    MobSwitchedOff();
    CUtil::UpdateMemoryValue(L"_MOBDATASTATUS", L"0");
    CUtil::UpdateMemoryValue(L"APPACCOUNT", L"");
    CUtil::UpdateMemoryValue(L"APPACCOUNTPSW", L"");
    CUtil::UpdateMemoryValue(L"_CLTATASTATUS", L"");
}

INT_PTR RunCloudLogin(CVelMainDlg* pMain, int nMode)
{
    CCloudLogin dlg(pMain);
    // The mode must be set before DoModal, since OnInitDialog picks the checked button and the
    // visible fields from it.
    dlg.m_nMode = nMode ? CCloudLogin::MODE_REGISTER : CCloudLogin::MODE_LOGIN;
    return dlg.DoModal();
}

// A tab page made for the main window, or nothing when it could not be created.
template <class Page> CWnd* CreatedTabPage(Page* page, CVelMainDlg* pMain)
{
    // The caller constructs the page, because the constructors take different parent types. From
    // here a failed Create deletes it, so the caller must not use its own pointer afterwards.
    if (!page->Create(pMain)) {
        delete page;
        return nullptr;
    }
    return page;
}

// Entries are assigned by key, so a second call replaces them with the same functions and adds
// none.
void InstallCloudWindows()
{
    CVelMainDlg::MessageHooks()[102] = [](CVelMainDlg* pMain, LPARAM lParam) { RunCloudLogin(pMain, lParam ? 1 : 0); };
    // A server message clicked in the broadcast strip: the message window opens at it.
    CVelMainDlg::MessageHooks()[502] = [](CVelMainDlg* pMain, LPARAM lParam) {
        // lParam is read as a pointer to text and copied at once, so the sender has to keep the
        // text valid until this hook has run. Null clears the title, so an earlier choice is not
        // opened again; OnMsgButton hands the title to the window.
        pMain->m_strSelMsgTitle = lParam ? CString(reinterpret_cast<LPCTSTR>(lParam)) : CString();
        pMain->OnMsgButton();
    };
    CVelMainDlg::BuiltinPages()[L"FYYCS01"] = [](CVelMainDlg* pMain) -> CWnd* {
        return CreatedTabPage(new CRightChild(pMain), pMain);
    };
    // The cloud order page, opened as a tab of the main window.
    CVelMainDlg::BuiltinPages()[L"FFEIDLB"] = [](CVelMainDlg* pMain) -> CWnd* {
        return CreatedTabPage(new COrderExcListDlg(static_cast<CPluginMain*>(pMain)), pMain);
    };
    CSysSettingDlg::PageMakers()[L"YHZX01"] = &MakeChildPage<CUserCenterDlg>;
    CSysSettingDlg::PageMakers()[L"SJGL02"] = &MakeChildPage<CMobDataMainDlg>;
    // The settings shell loads the invitation page once more right after making it.
    CSysSettingDlg::PageMakers()[L"YQM"] = [](CWnd* pShell) -> CWnd* {
        CWnd* page = MakeChildPage<CSysAgentDlg>(pShell);
        // The cast holds because the line above made exactly this type; a page that failed to be
        // created is null and is not loaded.
        if (page) static_cast<CSysAgentDlg*>(page)->LoadPage();
        return page;
    };
    // The web shop card page, a tab of the main window.
    CVelMainDlg::BuiltinPages()[L"FDPTG01"] = [](CVelMainDlg* pMain) -> CWnd* {
        return CreatedTabPage(new CShopInfoDlg(pMain), pMain);
    };
}

} // namespace vel::cloud
