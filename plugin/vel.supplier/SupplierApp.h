// The library's application object: the two database connections, the
// window slot of every function code and the objects of the windows made.
#pragma once

#include "AfxWin.h"
#include "PluginWindows.h"

class CPluginItem;
class CPluginMain;
class CSuppPluginDlg;

class CVelSupplierApp {
public:
    static CVelSupplierApp& Get();

    BOOL InitInstance();
    int ExitInstance();

    // The item of a new window for the function code; null when nothing was
    // made (a code outside the table, one whose window is not built yet, a
    // window that could not be created).
    CPluginItem* LoadPluginItem(CPluginMain* pMain, const CString& strFuncCode);
    // Creates the given window object for the code under the host's window
    // and takes it over; null (and the object freed) when its window could
    // not be created, the slot then keeping what it held.
    CPluginItem* Install(CPluginMain* pMain, const CString& strFuncCode, CSuppPluginDlg* pDlg);
    // Empties the slot of the code; its object is freed once its window is gone.
    void ReleasePluginItem(const CString& strFuncCode);

    // The window open for a code (the empty code is the home page's); null when none.
    CSuppPluginDlg* GetSlot(const CString& strFuncCode) const;
    // Called by a window after its destruction: frees its object.
    void WindowGone(CSuppPluginDlg* pDlg);
    size_t LiveObjects() const { return m_windows.Live(); }

private:
    CVelSupplierApp() = default;
    ~CVelSupplierApp();
    // The slot of a code: the code itself, the home page's for the empty
    // code, empty for a code outside the table.
    static CString SlotName(const CString& strFuncCode);

    vel::plugin::WindowSet<CSuppPluginDlg> m_windows;
};
