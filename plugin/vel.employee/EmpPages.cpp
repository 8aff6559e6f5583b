#include "EmpPages.h"

#include "EmpPluginDlg.h"
#include "EmpPrivilegeDlg.h"
#include "Util.h"
#include "VelControlApi.h"

namespace vel::employee {

const wchar_t* const kNoRight = L"您没有权限，请联系管理员！";
const wchar_t* const kOthersCard = L"您不能修改其他员工资料，请联系管理员！";

bool IsAdministrator()
{
    CString me;
    int admin = 0;
    CUtil::GetCurUser(me, admin);
    return admin != 0 || me == L"1";
}

bool MayOpenCard(const CString& employeeID)
{
    if (IsAdministrator()) return true;
    return !employeeID.IsEmpty() && employeeID == CUtil::GetCurUser();
}

void Tip(CWnd* page, const CString& text) { ShowToolTips(text, page, 96, 0, 0, 1000, 380, 32); }

void CountUsage(CEmpPluginDlg* page, const wchar_t* code) { page->HostCommand(106, CEmpPluginDlg::Arg(CString(code))); }

void ShowPrivileges(CWnd* page, std::unique_ptr<CEmpPrivilegeDlg>& dlg, const CString& userID, const CString& userName)
{
    if (!dlg || !dlg->IsWindow()) {
        dlg = std::make_unique<CEmpPrivilegeDlg>();
        // Owned by the page's top window, not the desktop: it stays open while
        // the user moves between pages, and the lock screen and the login,
        // which hold that window, hold it too.
        CWnd* top = page ? page->GetTopLevelParent() : nullptr;
        if (!dlg->Create(CEmpPrivilegeDlg::IDD, top ? top : page)) {
            dlg.reset();
            return;
        }
    }
    dlg->SetEmployee(userID, userName);
    dlg->LoadPrivilegeTree(userID);
    dlg->CenterWindow();
    dlg->ShowWindow(SW_SHOW);
}

} // namespace vel::employee
