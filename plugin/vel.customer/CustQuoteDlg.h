// The quotation-order function page: no content of its own yet.
#pragma once

#include "CustPluginDlg.h"

class CCustQuoteDlg : public CCustPluginDlg {
public:
    enum { IDD = 2006 };
    CCustQuoteDlg() : CCustPluginDlg(IDD) {}

protected:
    DialogTemplate GetTemplate() const override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnOK() override {}
    void OnCancel() override {}
};

// The empty page of a function: a child dialog painted plain.
DialogTemplate EmptyPageTemplate();
void PaintEmptyPage(CWnd* pWnd);
