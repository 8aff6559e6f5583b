// The library's application object: the database connection, the window
// slot of each function code and the objects of the windows it made.
#pragma once

#include "AfxWin.h"
#include "PluginWindows.h"

class CPluginItem;
class CPluginMain;
class CEmpPluginDlg;

class CVelEmployeeApp {
public:
    static CVelEmployeeApp& Get();

    BOOL InitInstance();
    int ExitInstance();

    // The item of a new page for the function code; null for a code this
    // library does not serve or a page that could not be made.
    CPluginItem* LoadPluginItem(CPluginMain* pMain, const CString& strFuncCode);
    // Called by a page as its window goes: empties the code's slot. The
    // object itself is freed once its window has finished dying.
    void ReleasePluginItem(const CString& strFuncCode);

    // The page in a code's slot ("" is the home page's), null when empty.
    CEmpPluginDlg* GetSlot(const CString& strFuncCode) const;
    void SetSlot(const CString& strFuncCode, CEmpPluginDlg* pDlg);
    // Called by a page after its window is gone: frees its object.
    void WindowGone(CEmpPluginDlg* pDlg);
    size_t LiveObjects() const { return m_windows.Live(); }

private:
    CVelEmployeeApp() = default;
    ~CVelEmployeeApp();
    static CString SlotName(const CString& strFuncCode);

    vel::plugin::WindowSet<CEmpPluginDlg> m_windows;
};
