// What the employee list and editor share: the notice of a refused action,
// the usage count of an action and the privilege dialog they both open.
#pragma once

#include "AfxWin.h"

#include <memory>

class CEmpPluginDlg;
class CEmpPrivilegeDlg;

namespace vel::employee {

extern const wchar_t* const kNoRight;
extern const wchar_t* const kOthersCard;

// The operator may see and change every card: the administrator.
bool IsAdministrator();
// The operator may open and save this employee's card: the administrator
// any, everybody else only his own.
bool MayOpenCard(const CString& employeeID);

// A short notice over the page.
void Tip(CWnd* page, const CString& text);
// Counts the action's usage code with the host.
void CountUsage(CEmpPluginDlg* page, const wchar_t* code);
// Shows the privilege dialog of an employee (modeless, owned by the page's
// top window), made again when its window is gone.
void ShowPrivileges(CWnd* page, std::unique_ptr<CEmpPrivilegeDlg>& dlg, const CString& userID, const CString& userName);

} // namespace vel::employee
