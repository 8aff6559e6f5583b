// The delegated-sale bill page: no content of its own yet.
#pragma once

#include "CustPluginDlg.h"

class CDelegateBillDlg : public CCustPluginDlg {
public:
    enum { IDD = 2016 };
    CDelegateBillDlg() : CCustPluginDlg(IDD) {}

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnOK() override {}
    void OnCancel() override {}
};
