// The base of every function window of this library: a dialog that is also
// the host's plug-in item, and that hands itself back to the application
// object once its window is gone.
#pragma once

#include "AfxWin.h"
#include "DBTransaction.h"
#include "Dialog.h"
#include "PluginItem.h"

#include <functional>

class CCustPluginDlg : public CDialog, public CPluginItem {
public:
    explicit CCustPluginDlg(UINT nIDTemplate, CWnd* pParent = nullptr) : CDialog(nIDTemplate, pParent) {}
    ~CCustPluginDlg() override = default;

    int OnHostCommand(int, INT_PTR, INT_PTR, INT_PTR, INT_PTR) override { return 0; }

    // Sends a command to the host; 0 without one.
    int HostCommand(int nCmd, INT_PTR p1 = 0, INT_PTR p2 = 0, INT_PTR p3 = 0, INT_PTR p4 = 0);
    static INT_PTR Arg(const CString& text) { return reinterpret_cast<INT_PTR>(text.GetString()); }

protected:
    void PostNcDestroy() override;
};

// The wait cursor while a list fills.
class CWaitCursorScope {
public:
    CWaitCursorScope() : m_old(::SetCursor(::LoadCursor(nullptr, IDC_WAIT))) {}
    ~CWaitCursorScope() { ::SetCursor(m_old ? m_old : ::LoadCursor(nullptr, IDC_ARROW)); }
    CWaitCursorScope(const CWaitCursorScope&) = delete;
    CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;

private:
    HCURSOR m_old;
};

// Every transaction of this library's windows goes through the one helper.
using vel::db::InTransaction;
