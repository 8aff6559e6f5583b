// The feedback library's application object: the database connection and
// the one slot of the feedback form whose window is open.
#pragma once

#include "AfxWin.h"
#include "PluginWindows.h"

class CPluginItem;
class CPluginMain;
class CFeedBackDlg;

class CVelDIYApp {
public:
    static CVelDIYApp& Get();

    BOOL InitInstance();
    int ExitInstance();

    // The item of a new feedback form for "", "功能反馈" or "FGNFK01"; null
    // for any other code or without a host window.
    CPluginItem* LoadPluginItem(CPluginMain* pMain, const CString& strFuncCode);

    // The form whose window is open, null when none.
    CFeedBackDlg* GetForm() const { return m_windows.Get(kSlot); }
    // Called by the form as its window goes: empties the slot; the object
    // itself is freed once its window has finished dying (FormGone).
    void ReleaseForm(CFeedBackDlg* pDlg);
    void FormGone(CFeedBackDlg* pDlg);
    size_t LiveObjects() const { return m_windows.Live(); }

    static bool ServesCode(const CString& strFuncCode);

private:
    CVelDIYApp() = default;
    ~CVelDIYApp() = default;

    static constexpr const wchar_t* kSlot = L"FGNFK01";
    vel::plugin::WindowSet<CFeedBackDlg> m_windows;
};
