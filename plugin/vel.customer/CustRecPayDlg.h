// Takes money from one customer: a repayment spread over the ticked owed
// bills (kind 0), a deposit or recharge onto the prepaid balance (kind 1),
// or an advance (kind 2, booked like a repayment).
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

class CCustRecPayDlg : public CDialog {
public:
    enum { IDD = 2018 };
    enum {
        IDC_TOTAL_LABEL = 2069, IDC_TOTAL = 2108, IDC_AMOUNT_LABEL = 2136, IDC_AMOUNT = 2003, IDC_ACC_LABEL = 2138,
        IDC_ACCOUNT = 17007, IDC_USER_LABEL = 2190, IDC_USER = 17012, IDC_DATE_LABEL = 2062, IDC_DATE = 2065,
        IDC_REMARK_LABEL = 2029, IDC_REMARK = 2030, IDC_GIFT_LABEL = 2242, IDC_GIFT = 2032, IDC_SAVE = 2110,
        IDC_LIST = 2107
    };
    enum { COL_TYPE = 4, COL_AMOUNT = 5, COL_OWE = 6, COL_PRINT = 9, COL_ID = 10, COL_KIND = 11 };

    explicit CCustRecPayDlg(CWnd* pParent);
    ~CCustRecPayDlg() override;

    int m_nKind = 0;
    CString m_strCustName;
    CString m_strCustCode;
    double m_dCurAmount = 0;

    void FillBillList();
    // Books what the dialog holds; true when something was written.
    bool SaveRecPay();
    CVelListCtrl& List() { return m_list; }
    CVelNumberEdit& Amount() { return m_amount; }
    CVelNumberEdit& Gift() { return m_gift; }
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
    void OnSave() { SaveRecPay(); }
    LRESULT OnListLink(WPARAM wParam, LPARAM lParam);

private:
    void PopTip(CWnd& at, const CString& text);
    void Tip(const CString& text);
    bool IsServiceShop() const;

    CWnd* m_pParent;
    CVelStatic m_totalLabel, m_total, m_amountLabel, m_accLabel, m_userLabel, m_dateLabel, m_remarkLabel, m_giftLabel;
    CVelNumberEdit m_amount, m_gift;
    CVelSelectWnd m_account, m_user;
    CVelDateTime m_date;
    CVelEdit m_remark;
    CVelBtn m_btnSave;
    CVelListCtrl m_list;
    CString m_strLastMessage;
};
