// The finance tab of the supplier card: settlement currency, invoice
// title, tax rate and payment term.
#pragma once

#include "PartnerFinancePage.h"
#include "SupplierBll.h"

class CSuppEditFinanceDlg : public CPartnerFinancePage {
public:
    enum { IDD = 8024 };

    CSuppEditFinanceDlg();

    void SetSupplierName(const CString& name) { m_strName = name; }
    void LoadFinance();
    // bShowMsg 1: a refusal is told. 1 stored.
    int SaveFinance(int bShowMsg) override;

protected:
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnPaint() override;

private:
    void Tip(const CString& text);

    CSupplierBll m_bll;
    CString m_strName;
};
