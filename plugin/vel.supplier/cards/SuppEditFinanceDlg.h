// The finance tab of the supplier card: settlement currency, invoice
// title, tax rate and payment term.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "SupplierBll.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

class CSuppEditFinanceDlg : public CDialog {
public:
    enum { IDD = 8024, IDC_CURRENCY = 17005, IDC_INVOICE = 4199, IDC_TAX = 4198, IDC_DAYS = 4197, IDC_SAVE = 2017 };

    void SetSupplierName(const CString& name) { m_strName = name; }
    void LoadFinance();
    // bShowMsg 1: a refusal is told. 1 stored.
    int SaveFinance(int bShowMsg);
    CVelSelectWnd& Currency() { return m_currency; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnPaint() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void OnSaveClicked() { SaveFinance(1); }
    void ShowValues(const CString& currency, const CString& invoice, const CString& tax, const CString& days);
    void Tip(const CString& text);

    CSupplierBll m_bll;
    CString m_strName;
    CStatic m_labels[4];
    CVelSelectWnd m_currency;
    CVelEdit m_invoice;
    CVelNumberEdit m_tax, m_days;
    CVelBtn m_save;
};
