// The shop alias dialog as a user fills it: the alias box emptied, the
// name typed, and Enter pressed there.
#pragma once

#include "UiTest.h"
#include "admin/MobDataSetDlg.h"

#include <string>

namespace vel::testing {

inline void TypeAliasAndEnter(CMobDataSetDlg* dlg, const std::wstring& text)
{
    HWND edit = dlg->AliasEdit().GetSafeHwnd();
    Click(edit);
    dlg->AliasEdit().SetSel(0, -1);
    KeyPress(edit, VK_DELETE);
    if (!text.empty()) TypeText(edit, text);
    KeyPress(edit, VK_RETURN);
    Pump();
}

} // namespace vel::testing
