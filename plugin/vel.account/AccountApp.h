// The library's application object: the two database connections and the
// window slot of every function code of the funds module.
#pragma once

#include "AfxWin.h"
#include "PluginWindows.h"

class CPluginItem;
class CPluginMain;
class CAccPluginDlg;

class CVelAccountApp {
public:
    static CVelAccountApp& Get();

    BOOL InitInstance();
    int ExitInstance();

    // The item of a new window for the function code; null for a code
    // without a window, or when there is no host window.
    CPluginItem* LoadPluginItem(CPluginMain* pMain, const CString& strFuncCode);
    // Forgets the window of the code; its object goes once its window is gone.
    void ReleasePluginItem(const CString& strFuncCode);

    // The window kept for a code (the empty code is the accounts list's); null when none.
    CAccPluginDlg* GetSlot(const CString& strFuncCode) const;
    // Called by a window after its destruction: frees its object.
    void WindowGone(CAccPluginDlg* pDlg);
    size_t LiveObjects() const { return m_windows.Live(); }

private:
    CVelAccountApp() = default;
    ~CVelAccountApp();
    static CString SlotName(const CString& strFuncCode);

    vel::plugin::WindowSet<CAccPluginDlg> m_windows;
};
