// The base of every function window of this library: a dialog that is also
// the host's plug-in item, and that hands itself back to the application
// object once its window is gone.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "PluginItem.h"

class CSuppPluginDlg : public CDialog, public CPluginItem {
public:
    explicit CSuppPluginDlg(UINT nIDTemplate, CWnd* pParent = nullptr) : CDialog(nIDTemplate, pParent) {}
    ~CSuppPluginDlg() override = default;

    int OnHostCommand(int, INT_PTR, INT_PTR, INT_PTR, INT_PTR) override { return 0; }

    // Sends a command to the host; 0 without one.
    int HostCommand(int nCmd, INT_PTR p1 = 0, INT_PTR p2 = 0, INT_PTR p3 = 0, INT_PTR p4 = 0);
    static INT_PTR Arg(const CString& text) { return reinterpret_cast<INT_PTR>(text.GetString()); }
    // Counts the use of an action with the host (command 106), then tests
    // its privilege; a refusal shows the no-right tip. True when granted.
    bool UseRight(const wchar_t* szCode);
    // The tool tip of this window's messages.
    void Tip(const CString& text);

protected:
    void OnDestroy() override;
    void PostNcDestroy() override;
};
