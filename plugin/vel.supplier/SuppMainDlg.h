// The supplier module's home page: the ring of function tiles, the related
// reports and the recommended applications, each click turned into a host
// command.
#pragma once

#include "SuppPluginDlg.h"
#include "ModuleHomePage.h"

class CSuppMainDlg : public CModuleHomePage<CSuppPluginDlg> {
public:
    enum { IDD = 8000 };

    CSuppMainDlg();
    ~CSuppMainDlg() override;

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;

    // Without a host, the message instead of the command.
    void OnMoreApps();
    bool ClickedCode(WPARAM wParam, CString& code) override;

private:
    void FillPage();
    CVelBtn m_btnAddFunc, m_btnHelp, m_btnMoreRpt;
};
