/*
 * Looks a window class up by name and registers it only when missing, so repeated calls share one
 * class.
 */
#include "ShellWindowClass.h"

LPCTSTR ShellWindowClass(LPCTSTR pszName)
{
    WNDCLASS existing{};
    if (!::GetClassInfo(nullptr, pszName, &existing)) {
        WNDCLASS wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = ::DefWindowProc;
        wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = pszName;
        ::RegisterClass(&wc);
    }
    return pszName;
}
