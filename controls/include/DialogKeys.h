// Keys of a small editing dialog whose Enter and Escape neither save nor
// close it.
#pragma once

#include "AfxWin.h"

namespace vel::keys {

// Escape is eaten; Enter is eaten too, and typed in the dialog's multi-line
// content edit (contentID) it makes a new line there. The line break is put
// in here: passed on, the key would reach the windows that own the dialog,
// and a page there may eat Enter. True when the key was taken.
inline bool TakeNoteDialogKey(CWnd* dlg, const MSG* pMsg, UINT contentID)
{
    if (!pMsg || pMsg->message != WM_KEYDOWN) return false;
    if (pMsg->wParam == VK_ESCAPE) return true;
    if (pMsg->wParam != VK_RETURN) return false;
    CWnd* content = dlg->GetDlgItem(contentID);
    if (content && pMsg->hwnd == content->GetSafeHwnd())
        content->SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"\r\n"));
    return true;
}

} // namespace vel::keys
