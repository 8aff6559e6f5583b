// Pays one supplier: an amount spread over the ticked owed bills, the rest
// onto the prepaid balance (mode 0), or a deposit onto the prepaid balance
// (mode 1). Stays open after each payment, showing the bills as they are.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelListCtrl.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

class CSuppPayDlg : public CDialog {
public:
    enum { IDD = 8004 };
    enum {
        IDC_TOTAL_LABEL = 2069, IDC_TOTAL = 2108, IDC_AMOUNT_LABEL = 2136, IDC_AMOUNT = 2003, IDC_ACC_LABEL = 2138,
        IDC_ACCOUNT = 17007, IDC_DATE_LABEL = 2062, IDC_DATE = 2065, IDC_REMARK_LABEL = 2029, IDC_REMARK = 2030,
        IDC_PAY = 2110, IDC_LIST = 2107
    };
    enum { COL_TICK = 1, COL_CODE = 3, COL_TYPE = 4, COL_AMOUNT = 5, COL_OWE = 6, COL_REMARK = 7, COL_ID = 8 };

    explicit CSuppPayDlg(CWnd* pParent);
    ~CSuppPayDlg() override;

    int m_nMode = 0;
    CString m_strSupplierName;
    CString m_strSupplierCode;

    void LoadBillRows();
    // Books what the dialog holds; true when the payment was committed.
    bool OnPay();
    double Total() const { return m_dTotal; }
    CVelListCtrl& List() { return m_list; }
    CVelNumberEdit& Amount() { return m_amount; }
    CVelEdit& Remark() { return m_remark; }
    CVelSelectWnd& Account() { return m_account; }
    CVelDateTime& Date() { return m_date; }
    CString TotalText() const;
    // The last pop-up or tool tip text this dialog showed.
    CString LastMessage() const { return m_strLastMessage; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnOK() override {}
    void LayoutControls();
    void OnPayClicked() { OnPay(); }

private:
    void PopTip(CWnd& at, const CString& text);
    void Tip(const CString& text);
    bool PayBills(const CString& accName, const CString& accID, const CString& date);

    CVelStatic m_totalLabel, m_total, m_amountLabel, m_accLabel, m_dateLabel, m_remarkLabel;
    CVelNumberEdit m_amount;
    CVelSelectWnd m_account;
    CVelDateTime m_date;
    CVelEdit m_remark;
    CVelBtn m_btnPay;
    CVelListCtrl m_list;
    double m_dTotal = 0;
    CString m_strLastMessage;
};
