// The report library's application object: its two database connections,
// the title font every report page gives its title, and the one report
// centre window.
#pragma once

#include "AfxWin.h"
#include "PluginWindows.h"

class CPluginItem;
class CPluginMain;
class CRptCenterMainDlg;

class CVelRptCenterApp {
public:
    static CVelRptCenterApp& Get();

    BOOL InitInstance();
    int ExitInstance();

    // The report centre for "" or FRPTCENTER; null for any other code, or
    // when the host has no window.
    CPluginItem* LoadPluginItem(CPluginMain* pMain, const CString& strFuncCode);

    // "微软雅黑", 20 pixels, weight 600.
    CFont* TitleFont();
    // The open report centre, or null.
    CRptCenterMainDlg* MainWnd() const;
    // Called by the window after its destruction: frees its object.
    void WindowGone(CRptCenterMainDlg* pDlg);
    size_t LiveObjects() const { return m_windows.Live(); }

private:
    CVelRptCenterApp() = default;
    ~CVelRptCenterApp();

    CFont m_titleFont;
    vel::plugin::WindowSet<CRptCenterMainDlg> m_windows;
};
