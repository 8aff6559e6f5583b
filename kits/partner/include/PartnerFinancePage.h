// The finance page of a partner card (customer or supplier): settlement
// currency, invoice title, tax rate in whole percent and payment days, with
// a save button. Each card's page reads and stores its own table's row.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"

class CPartnerFinancePage : public CDialog {
public:
    enum { IDC_CURRENCY = 17005, IDC_INVOICE = 4199, IDC_TAX = 4198, IDC_DAYS = 4197, IDC_SAVE = 2017 };

    // How one card's page looks and picks.
    struct Look {
        int currencyList = 2, currencyStyle = 0; // the currency selector's kind
        bool pickWithOK = false;                  // a shown currency counts as picked
        const wchar_t* blankNumber = L"0";        // the tax and days fields of a new page
        int labelTop = 3, labelHeight = 20;       // a label against its field
        CSize save = CSize(70, 26);
    };
    // What the fields hold; tax and days as typed.
    struct Entry {
        CString currency, invoice;
        int tax = 0, days = 0;
    };

    explicit CPartnerFinancePage(const Look& look) : m_look(look) {}

    CVelSelectWnd& Currency() { return m_currency; }
    virtual int SaveFinance(int bShowMsg) = 0;

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnOK() override {}
    void OnCancel() override {}

    void ShowValues(const CString& currency, const CString& invoice, const CString& tax, const CString& days);
    // A new partner's page: the base currency, the rest blank.
    void ShowBlank();
    // A stored rate (a fraction) as the whole percent the field shows.
    static CString PercentText(double fraction);
    // The fields as they stand; no currency picked reads as "人民币".
    Entry ReadEntry() const;

private:
    void OnSaveClicked() { SaveFinance(1); }
    void SelectCurrency(const CString& name);

    Look m_look;
    CStatic m_labels[4];
    CVelSelectWnd m_currency;
    CVelEdit m_invoice;
    CVelNumberEdit m_tax, m_days;
    CVelBtn m_save;
};
