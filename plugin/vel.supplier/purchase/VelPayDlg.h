// Paying a supplier against one purchase bill: from one account or split
// over several, part of it from the supplier's prepaid balance. In supplier
// mode it books nothing and hands the chosen supplier and amount back.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "SupplierBll.h"
#include "VelCheckBox.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelListCtrl.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

#include <functional>

// The in-place editor of an account amount: a child of the account list,
// which keeps its change notices to itself, so the editor reports them.
class CPayCellEdit : public CVelNumberEdit {
public:
    std::function<void()> m_onChange;

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CVelPayDlg : public CDialog {
public:
    enum {
        IDD = 8014, IDC_SUPP = 18201, IDC_OWE = 2113, IDC_BALANCE = 2112, IDC_AMOUNT_LABEL = 2099, IDC_AMOUNT = 2003,
        IDC_USE_BALANCE = 2057, IDC_USED_LABEL = 2073, IDC_USED = 2042, IDC_MULTI = 2129, IDC_ACCOUNTS = 2125,
        IDC_CELL = 2052, IDC_DATE = 2065, IDC_REMARK = 2030
    };

    explicit CVelPayDlg(CWnd* pParent = nullptr);
    ~CVelPayDlg() override;

    void SetPayInfo(CString strName, CString strBillID, CString strOwe, CString strPaid);
    // 1: the supplier may be chosen and nothing is booked; 0: one bill is paid.
    int m_nSupplierMode = 1;
    // Supplier mode: what the dialog hands back.
    CString m_strName, m_strPaid = L"0.00";

    // The OK button: checks, then books (bill mode); true when the dialog ended.
    bool Book();
    void OnMultiAccount();
    void OnUseBalance();
    CVelListCtrl& Accounts() { return m_accounts; }
    CVelNumberEdit& Amount() { return m_amount; }
    CVelNumberEdit& Used() { return m_used; }
    CVelNumberEdit& CellEditor() { return m_cell; }
    // True once the dialog has ended with a booking (or the choice handed back).
    bool Done() const { return m_bDone; }
    CVelCheckBox& UseBalance() { return m_useBalance; }
    CVelDateTime& Date() { return m_date; }
    CVelEdit& Remark() { return m_remark; }
    CVelSelectWnd& Supplier() { return m_supp; }
    CString Text(UINT nID) const;
    bool IsMultiAccount() const { return m_bMulti; }
    // The last validation or booking message shown.
    CString LastMessage() const { return m_strLastMessage; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnOK() override { Book(); }

private:
    void LoadSupplierAmounts();
    void LoadAccountRows(double dAmount);
    double SumAccountRows() const;
    void Popup(CWnd* pAt, const CString& text);
    void Tip(const CString& text);
    void LayoutControls();
    LRESULT OnSelOK(WPARAM wParam, LPARAM lParam);
    LRESULT OnListClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnCellLeft(WPARAM wParam, LPARAM lParam);
    void OnCellChanged();

    CSupplierBll m_bll;
    CString m_strBillID, m_strOwe = L"0.00", m_strBalance = L"0.00";
    bool m_bMulti = false, m_bDone = false;
    int m_nEditRow = 0;
    CVelSelectWnd m_supp;
    CVelStatic m_owe, m_balance, m_amountLabel, m_usedLabel;
    CVelNumberEdit m_amount, m_used;
    CPayCellEdit m_cell;
    CVelCheckBox m_useBalance;
    CVelDateTime m_date;
    CVelEdit m_remark;
    CVelListCtrl m_accounts;
    CString m_strLastMessage;
};
