// The windows of the module's reports, which the report centre computes
// and shows: each holds the report's tab with an empty page.
#pragma once

#include "SuppPluginDlg.h"

class CSuppRptDlg : public CSuppPluginDlg {
public:
    static constexpr COLORREF kBackground = RGB(248, 249, 254);
    explicit CSuppRptDlg(UINT nIDTemplate) : CSuppPluginDlg(nIDTemplate) {}

protected:
    DialogTemplate GetTemplate() const override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnOK() override {}
    void OnCancel() override {}
};

class CSuppInStockRptDlg : public CSuppRptDlg {
public:
    enum { IDD = 8005 };
    CSuppInStockRptDlg() : CSuppRptDlg(IDD) {}
};

class CSuppBillRptDlg : public CSuppRptDlg {
public:
    enum { IDD = 8006 };
    CSuppBillRptDlg() : CSuppRptDlg(IDD) {}
};

class CSuppRepairRptDlg : public CSuppRptDlg {
public:
    enum { IDD = 8007 };
    CSuppRepairRptDlg() : CSuppRptDlg(IDD) {}
};
