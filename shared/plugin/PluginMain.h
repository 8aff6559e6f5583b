// The host side of the plug-in protocol: what a plug-in's items see of the
// main window. Every command parameter is pointer-sized, since texts and
// records travel as pointers.
#pragma once

#include "afx.h"

class CPluginMain {
public:
    explicit CPluginMain(HWND hWnd = nullptr);
    virtual ~CPluginMain();

    // Commands 100 to 123 of the items; always answers 0.
    virtual int OnPluginCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) = 0;

    HWND m_hMainWnd = nullptr;
    CString m_strCloudUser;
    CString m_strCloudPsw;
    CString m_strMobShopName;
};
