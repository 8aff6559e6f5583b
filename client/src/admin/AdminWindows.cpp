#include "AdminWindows.h"

#include "AboutDlg.h"
#include "DBAdapter.h"
#include "CloudBackup.h"
#include "DBAdapter.h"
#include "DBBackupDlgs.h"
#include "sync/DataDoSyncDlg.h"
#include "DlgChangeSkin.h"
#include "FuncSetDlgs.h"
#include "LocalLogin.h"
#include "Restart.h"
#include "RptDesginDlg.h"
#include "SysSettingDlg.h"
#include "sync/DataSyncDlg.h"
#include "VelMainHelpDlg.h"
#include "UpdateDlg.h"
#include "Util.h"
#include "VelMainDlg.h"
#include "import/DataImport.h"

#include <utility>
#include <vector>

namespace vel::admin {

namespace {

// The code an import of each kind asks, whichever window started it: the
// rows it stores are what the code guards.
const wchar_t* ImportRight(int nKind)
{
    static const std::pair<int, const wchar_t*> kRights[] = {
        {1, L"010102"},  {2, L"020102"},  {3, L"030202"},  {8, L"012501"},  {9, L"030102"},
        {11, L"030102"}, {12, L"012101"}, {13, L"030103"}, {14, L"011002"},
    };
    for (const auto& [kind, code] : kRights)
        if (kind == nKind) return code;
    return nullptr;
}

// While the lock or the login shows, the windows the main window owns (a
// page's privilege dialog, a pop-up left open) take no input either:
// disabling the owner alone leaves them usable, as on the original system.
class OwnedWindowsHeld {
public:
    explicit OwnedWindowsHeld(HWND owner)
    {
        struct Walk {
            HWND owner;
            std::vector<HWND>* held;
        } walk{owner, &m_held};
        ::EnumWindows(
            [](HWND h, LPARAM lp) {
                auto* w = reinterpret_cast<Walk*>(lp);
                if (h != w->owner && ::GetWindow(h, GW_OWNER) == w->owner && ::IsWindowEnabled(h)) {
                    ::EnableWindow(h, FALSE);
                    w->held->push_back(h);
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&walk));
    }
    ~OwnedWindowsHeld()
    {
        for (HWND h : m_held)
            if (::IsWindow(h)) ::EnableWindow(h, TRUE);
    }
    OwnedWindowsHeld(const OwnedWindowsHeld&) = delete;
    OwnedWindowsHeld& operator=(const OwnedWindowsHeld&) = delete;

private:
    std::vector<HWND> m_held;
};

void RunBackdrop(CVelMainDlg* pMain, int nMode, int* pResult)
{
    const OwnedWindowsHeld held(pMain->GetSafeHwnd());
    CRect rc;
    pMain->GetClientRect(&rc);
    CLocalLoginBg bg(nMode == CLocalLoginBg::MODE_LOGIN ? 880 : rc.Width(),
                     nMode == CLocalLoginBg::MODE_LOGIN ? 620 : rc.Height(), pMain);
    bg.m_nMode = nMode;
    const INT_PTR r = bg.DoModal();
    if (pResult) *pResult = static_cast<int>(r);
}

} // namespace

void InstallAdminWindows()
{
    CVelMainDlg::LoginWindow() = [](CVelMainDlg* pMain) {
        int r = IDCANCEL;
        RunBackdrop(pMain, CLocalLoginBg::MODE_LOGIN, &r);
        return r;
    };
    auto& hooks = CVelMainDlg::Hooks();
    hooks[ID_SYS_LOCK] = [](CVelMainDlg* pMain) {
        // A second lock request while the lock screen shows does nothing.
        if (CLocalLoginBg::LockShowing()) return;
        pMain->HideCallerWindows();
        RunBackdrop(pMain, CLocalLoginBg::MODE_LOCK, nullptr);
        pMain->ReleaseCallerWindows();
    };
    hooks[ID_SYS_ABOUT] = [](CVelMainDlg* pMain) {
        CAboutDlg dlg(CUtil::GetAppVersionInfo(CUtil::GetCurrentPath() + L"\\VelClient.exe"), pMain);
        dlg.DoModal();
    };
    hooks[ID_SYS_UPDATE] = [](CVelMainDlg* pMain) {
        CUpdateDlg dlg(pMain);
        dlg.DoModal();
    };
    hooks[ID_SYS_RESTART] = [](CVelMainDlg* pMain) { RestartProgram(pMain); };
    hooks[IDC_MAIN_SKIN] = [](CVelMainDlg* pMain) { CDlgChangeSkin::Toggle(pMain); };
    CDBBackUpDlg::CloudBackupDialog() = [](CWnd* pParent) {
        CDBBackUpNetDlg dlg(pParent);
        dlg.DoModal();
    };
    auto& messages = CVelMainDlg::MessageHooks();
    messages[106] = [](CVelMainDlg* pMain, LPARAM lParam) {
        if (!lParam) return;
        // The switches it sets hold for the whole shop, as system parameters do.
        CString user;
        int admin = 0;
        CUtil::GetCurUser(user, admin);
        if (!admin && !CDBAdapter::GetInstance()->CheckPrivilege(L"0604")) {
            pMain->ShowTip(L"您没有权限，请联系管理员！");
            return;
        }
        CFuncSetDlg::Open(pMain, reinterpret_cast<const wchar_t*>(lParam));
    };
    // The spreadsheet import of the kind in lParam; after a stored run every
    // open list reloads.
    messages[101] = [](CVelMainDlg* pMain, LPARAM lParam) {
        const wchar_t* right = ImportRight(static_cast<int>(lParam));
        if (right && !CDBAdapter::GetInstance()->CheckPrivilege(right)) {
            pMain->ShowTip(L"您没有权限，请联系管理员！");
            return;
        }
        int success = 0;
        try {
            CDataImport dlg(pMain);
            dlg.m_nKind = static_cast<int>(lParam);
            dlg.DoModal();
            success = dlg.m_nSuccess;
        } catch (...) {
            success = 0;
        }
        if (success != 1) return;
        pMain->OnPluginCommand(121, lParam, 0, 0, 0);
        for (int cmd : {117, 119, 120}) pMain->OnPluginCommand(cmd, 0, 0, 0, 0);
    };
    messages[111] = [](CVelMainDlg* pMain, LPARAM lParam) {
        CExtendSetDlg dlg(static_cast<int>(lParam), pMain);
        dlg.DoModal();
    };
    CVelMainDlg::BuiltinPages()[L"FXTSZ01"] = [](CVelMainDlg* pMain) -> CWnd* {
        auto* shell = new CSysSettingDlg(pMain);
        if (!shell->Create(pMain)) {
            delete shell;
            return nullptr;
        }
        return shell;
    };
    InstallDataSyncPage();
    CVelMainDlg::BuiltinPages()[L"SYNC"] = [](CVelMainDlg* pMain) -> CWnd* {
        auto* page = new CDataDoSyncDlg(pMain, pMain);
        if (!page->Create(pMain)) {
            delete page;
            return nullptr;
        }
        return page;
    };
    CVelMainDlg::BuiltinPages()[L"FRPTDESIGN"] = [](CVelMainDlg* pMain) -> CWnd* {
        auto* page = new CRptDesginDlg(L"", pMain);
        if (!page->Create(pMain)) {
            delete page;
            return nullptr;
        }
        return page;
    };
    // Only the settings page is ever opened under FXTSZ01.
    CVelMainDlg::SettingsPageSelector() = [](CWnd* pPage, CString strName) {
        static_cast<CSysSettingDlg*>(pPage)->SelectPageByName(strName);
    };
    // The help overlay shows the help of the settings entry in view.
    SettingsSelectedEntry() = [](CWnd* pPage) { return static_cast<CSysSettingDlg*>(pPage)->GetSelectedPageCode(); };
}

} // namespace vel::admin
