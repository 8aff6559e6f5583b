// The library's application object: the two database connections, the
// window slot of every function code and the objects of the windows made.
#pragma once

#include "AfxWin.h"
#include "PluginWindows.h"

class CPluginItem;
class CPluginMain;
class CCustPluginDlg;

class CVelCustomerApp {
public:
    static CVelCustomerApp& Get();

    BOOL InitInstance();
    int ExitInstance();

    // The item of a new window for the function code, null when nothing was
    // made (unknown code, a window that could not be created, a modal one).
    CPluginItem* LoadPluginItem(CPluginMain* pMain, const CString& strFuncCode);
    // Forgets the window of the code; its object is freed once its window is gone.
    void RemovePluginItem(const CString& strFuncCode);

    // The slot of a code (the cashier's by the setting read now); null when empty or none.
    CCustPluginDlg* GetSlot(const CString& strFuncCode) const;
    void SetSlot(const CString& strFuncCode, CCustPluginDlg* pDlg);
    // Called by a window after its destruction: frees its object.
    void WindowGone(CCustPluginDlg* pDlg);
    size_t LiveObjects() const { return m_windows.Live(); }

private:
    CVelCustomerApp() = default;
    ~CVelCustomerApp();
    // The slot's name of a code: the code itself, the cashier's by kind, empty for none.
    static CString SlotName(const CString& strFuncCode);

    vel::plugin::WindowSet<CCustPluginDlg> m_windows;
};
