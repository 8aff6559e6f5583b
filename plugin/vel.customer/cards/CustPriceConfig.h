// The price-policy page of the retail customer card: retail or wholesale
// customer and the price rule; every change is stored at once.
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelNumberEdit.h"
#include "VelRadioBox.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

class CCustPriceConfig : public CDialog {
public:
    enum { IDD = 2036, IDC_SALETYPE = 10722, IDC_ORIGINAL = 2143, IDC_LAST = 2144, IDC_FIXED = 2145, IDC_QUOTE = 2149,
           IDC_DISCOUNT = 2037 };

    void SetCustName(const CString& name) { m_strCustName = name; }
    void LoadPriceSet();
    void SavePriceSet();
    // The rule shown: 1 original price, 2 last price, 3 fixed discount, 4 quotation.
    int PriceSet() const;
    CVelSelectWnd& SaleType() { return m_saleType; }
    CVelNumberEdit& Discount() { return m_discount; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void Defaults();
    void OnRadio(UINT nID);
    void OnDiscountChange();
    LRESULT OnSaleTypePicked(WPARAM wParam, LPARAM lParam);
    void Select(UINT nID);

    CCustomerBLL m_bll;
    CString m_strCustName;
    bool m_bLoading = false;
    CStatic m_label, m_note, m_explain[4];
    CVelSelectWnd m_saleType;
    CVelRadioBox m_radios[4];
    CVelNumberEdit m_discount;
};
