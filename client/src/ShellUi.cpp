#include "ShellUi.h"


namespace vel::client {

std::vector<CString>& ShownToolTips()
{
    static std::vector<CString> tips;
    return tips;
}

void ShowToolTip(CWnd* pOwner, const CString& strText)
{
    ShownToolTips().push_back(strText);
    // The skinned tip window arrives with the frame skins; until then the
    // notice goes to the owner's tool tip line of the log only.
    (void)pOwner;
}

int ShowBox(CWnd* pParent, const CString& strText, int nIcon, int nStyle)
{
    UINT type = MB_OK;
    if (nStyle == 1) type = MB_OKCANCEL;
    else if (nStyle == 4) type = MB_YESNO;
    switch (nIcon) {
    case 32: type |= MB_ICONQUESTION; break;
    case 48: type |= MB_ICONWARNING; break;
    default: type |= MB_ICONINFORMATION; break;
    }
    const int r = pParent && pParent->IsWindow() ? pParent->MessageBox(strText, L"Brenmora", type)
                                                 : AfxMessageBox(strText, type);
    return (r == IDOK || r == IDYES) ? 1 : 0;
}

} // namespace vel::client
