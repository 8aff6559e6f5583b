// The price-policy tab of the supplier card: which purchase price and line
// discount the purchase editors propose for this supplier. Every change is
// stored at once.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "SupplierBll.h"
#include "VelNumberEdit.h"
#include "VelRadioBox.h"
#include "VelStatic.h"

class CSupPriceSet : public CDialog {
public:
    enum { IDD = 8017, IDC_ORIGINAL = 2143, IDC_LAST = 2144, IDC_FIXED = 2145, IDC_DISCOUNT = 2037 };

    ~CSupPriceSet() override = default;

    void SetSupplierName(const CString& name) { m_strName = name; }
    void LoadPriceSet();
    void SavePriceSet();
    // The policy shown: 1 original price, 2 last price, 3 fixed discount.
    int PriceSet() const;
    CVelNumberEdit& Discount() { return m_discount; }
    CVelRadioBox& Radio(int index) { return m_radios[index]; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void OnPlainPrice(UINT nID);
    void OnFixedDiscount();
    void OnDiscountChange();
    void Check(UINT nID);
    void Tip(const CString& text);

    CStatic m_notes[3];
    CVelNumberEdit m_discount;
    CVelRadioBox m_radios[3];
    CString m_strName;
    // Set while the tab is built, loads or saves: the notices of its own
    // changes to the controls store nothing.
    int m_bBusy = 1;
};
