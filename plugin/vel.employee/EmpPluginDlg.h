// The base of every page of this library: a dialog that is also the host's
// plug-in item, answers every host command with 0 (so it always agrees to
// close) and hands itself back to the application object once its window
// is gone.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "PluginItem.h"

class CEmpPluginDlg : public CDialog, public CPluginItem {
public:
    explicit CEmpPluginDlg(UINT nIDTemplate, CWnd* pParent = nullptr) : CDialog(nIDTemplate, pParent) {}
    ~CEmpPluginDlg() override = default;

    int OnHostCommand(int, INT_PTR, INT_PTR, INT_PTR, INT_PTR) override { return 0; }

    // Sends a command to the host; 0 without one.
    int HostCommand(int nCmd, INT_PTR p1 = 0, INT_PTR p2 = 0, INT_PTR p3 = 0, INT_PTR p4 = 0);
    static INT_PTR Arg(const CString& text) { return reinterpret_cast<INT_PTR>(text.GetString()); }

protected:
    void OnDestroy() override;
    void PostNcDestroy() override;
    // The code whose slot the page empties as its window goes.
    virtual CString SlotCode() const = 0;
};
