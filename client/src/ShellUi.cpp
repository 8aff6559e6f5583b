#include "ShellUi.h"

#include "VelControlApi.h"

namespace vel::client {

std::vector<CString>& ShownToolTips()
{
    static std::vector<CString> tips;
    return tips;
}

void ShowToolTip(CWnd* pOwner, const CString& strText)
{
    ShownToolTips().push_back(strText);
    ::ShowToolTips(strText, pOwner, 96, 0, 0, 1000, 380, 32);
}

void ShowToolTip(CWnd* pOwner, const CString& strText, int nDisplayMs)
{
    ShownToolTips().push_back(strText);
    ::ShowToolTips(strText, pOwner, 96, 0, 0, nDisplayMs, 380, 32);
}

int ShowBox(CWnd* pParent, const CString& strText, int nIcon, int nStyle)
{
    return ::ShowMessageBox(strText, nIcon, nStyle, pParent) == 1 ? 1 : 0;
}

} // namespace vel::client
