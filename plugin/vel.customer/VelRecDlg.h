// Money from a customer for one owed bill (sale bill, course card or
// service record): cash into one account or several, part of the prepaid
// balance, cut to what the bill still owes, the excess onto the balance.
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelCheckBox.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelListCtrl.h"
#include "VelNumberEdit.h"
#include "VelStatic.h"

class CVelRecDlg : public CDialog {
public:
    enum { IDD = 2027, IDC_DEBT = 2113, IDC_BALANCE = 2112, IDC_DEDUCT_CHECK = 2057, IDC_CASH_LABEL = 2099,
           IDC_CASH = 2003, IDC_DEDUCT_LABEL = 2073, IDC_DEDUCT = 2042, IDC_DATE = 2065, IDC_REMARK = 2030,
           IDC_ACCOUNTS = 2125, IDC_MULTI = 2129 };

    explicit CVelRecDlg(CWnd* pParent = nullptr);
    ~CVelRecDlg() override;

    void SetBillInfo(CString strCustName, CString strBillID, CString strOwe, CString strOther);
    int m_nBillKind = 1;
    CString m_strRecCode;

    // Writes the receipt; true (and the dialog ends with OK) when written.
    bool SaveReceipt();
    void OnMultiAccount();
    void OnDeductBalance();
    // The amount of an account row, as the in-place editor sets it.
    void SetAccountAmount(int nRow, const CString& text);
    void UpdateTotalAmount();
    CVelListCtrl& Accounts() { return m_accounts; }
    CVelNumberEdit& Cash() { return m_cash; }
    CVelNumberEdit& Deduct() { return m_deduct; }
    CVelCheckBox& DeductCheck() { return m_deductCheck; }
    CString Text(UINT nID) const;
    CString LastMessage() const { return m_strLastMessage; }
    bool IsMultiAccount() const { return m_bMulti; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnOK() override { SaveReceipt(); }
    void RefreshCustInfo();
    void FillAccountList(double dAmount);
    void LayoutControls();

private:
    void Tip(const CString& text);

    CCustomerBLL m_bll;
    CString m_strCustName, m_strBillID, m_strOwe, m_strOther;
    CString m_strBalance = L"0.00";
    bool m_bMulti = false;
    CVelStatic m_debt, m_balance, m_cashLabel, m_deductLabel;
    CVelCheckBox m_deductCheck;
    CVelNumberEdit m_cash, m_deduct;
    CVelDateTime m_date;
    CVelEdit m_remark;
    CVelListCtrl m_accounts;
    CString m_strLastMessage;
};
