// One tab of the main window's page strip. When the current page changes the
// strip hands the main window the address of the now current tab with 0x1BC0
// or 0x1BC2 (0 when the home page shows); floating buttons, selectors and
// slide-out panels read the page's window from it and compare it with their
// own parent. Read the page through its field: the record's layout is this
// build's, not that of the 32-bit original.
#pragma once

#include "AfxWin.h"

class CVelImage;

struct tagMainTabItem {
    CString strCaption;         // shown on the tab; tabs are activated by it
    CString strText;            // second text, kept with the tab
    CString strFuncCode;        // the function the page belongs to
    CWnd* pWnd = nullptr;       // the page window
    CVelImage* pIcon = nullptr; // kept, not drawn
    CRect rcItem;               // where the tab was last drawn
    int bPlugin = 0;            // the page belongs to a plug-in
    int bCloseHot = 0;          // the pointer is over the tab's close button
};

// The page window of the record a page-switch message carries, or null.
inline CWnd* MainTabPage(WPARAM wParam)
{
    const tagMainTabItem* item = reinterpret_cast<const tagMainTabItem*>(wParam);
    return item ? item->pWnd : nullptr;
}
