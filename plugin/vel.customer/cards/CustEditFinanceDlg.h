// The finance page of the retail customer card: settlement currency,
// invoice title, tax rate and monthly settlement days.
#pragma once

#include "CustomerBLL.h"
#include "PartnerFinancePage.h"

class CCustEditFinanceDlg : public CPartnerFinancePage {
public:
    enum { IDD = 2078 };

    CCustEditFinanceDlg() : CPartnerFinancePage(Look{}) {}

    void SetCustName(const CString& name) { m_strCustName = name; }
    void LoadFinance();
    // 1 stored.
    int SaveFinance(int bShowMsg) override;

private:
    CCustomerBLL m_bll;
    CString m_strCustName;
};
