// The finance page of the retail customer card: settlement currency,
// invoice title, tax rate and monthly settlement days.
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

class CCustEditFinanceDlg : public CDialog {
public:
    enum { IDD = 2078, IDC_CURRENCY = 17005, IDC_INVOICE = 4199, IDC_TAX = 4198, IDC_DAYS = 4197, IDC_SAVE = 2017 };

    void SetCustName(const CString& name) { m_strCustName = name; }
    void LoadFinance();
    // 1 stored.
    int SaveFinance(int bShowMsg);
    CVelSelectWnd& Currency() { return m_currency; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void OnSaveClicked() { SaveFinance(1); }
    void Clear();

    CCustomerBLL m_bll;
    CString m_strCustName;
    CStatic m_labels[4];
    CVelSelectWnd m_currency;
    CVelEdit m_invoice;
    CVelNumberEdit m_tax, m_days;
    CVelBtn m_save;
};
