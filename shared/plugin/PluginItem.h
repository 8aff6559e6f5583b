// The item side of the plug-in protocol: every function window a plug-in
// hands to the host derives from its dialog class and from CPluginItem. The
// host talks to an item only through OnHostCommand; it never deletes an item
// (the plug-in does, when the item's window is destroyed).
#pragma once

#include "afx.h"

class CPluginMain;

class CPluginItem {
public:
    explicit CPluginItem(HWND hWnd = nullptr);

    // Only the answer to 118 means something: non-zero keeps the window open.
    virtual int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) = 0;

    CPluginMain* m_pPluginMain = nullptr;
    HWND m_hPluginWnd = nullptr;
    CString m_strFuncCode;
    CString m_strCaption;

protected:
    // Items are deleted through their window class, never through this part.
    ~CPluginItem();
};

// Sent by the main window's tab strip to an item's window when its tab is
// shown again or hidden; a page shown again reads again what other windows may
// have changed meanwhile.
enum : unsigned { WM_PLUGINPAGE_SHOWN = 7104, WM_PLUGINPAGE_HIDDEN = 7107 };

// The entries every plug-in library exports (looked up by name).
struct MSG;
typedef CPluginItem* (*PFN_LOADPLUGINITEM)(CPluginMain* pMain, const wchar_t* pszFuncCode);
typedef int (*PFN_DLLPRETRANSLATEMESSAGE)(MSG* pMsg);
