// A transfer between two accounts, also across currencies: an out record on
// the paying account and an in record on the receiving one, stored as one.
#pragma once

#include "Dialog.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelNumberEdit.h"
#include "VelSelectWnd.h"

class CAccExchangeDlg : public CDialog {
public:
    enum { IDD = 7009 };
    enum {
        IDC_OUT_LABEL = 7050, IDC_IN_LABEL = 7051, IDC_OUTAMT_LABEL = 7052, IDC_RATE_LABEL = 7053,
        IDC_INAMT_LABEL = 7054, IDC_DATE_LABEL = 7055, IDC_REMARK_LABEL = 7056, IDC_OUT_AMOUNT = 7014,
        IDC_RATE = 4108, IDC_IN_AMOUNT = 7015, IDC_DATE = 7026, IDC_REMARK = 7028, IDC_OK = 7027, IDC_CANCEL = 7017,
        IDC_DELETE = 7044, IDC_OUT = 18004, IDC_IN = 18014
    };
    enum { TIMER_CLOSE = 10 };

    // An empty code: a new transfer; else the out record of a stored one.
    explicit CAccExchangeDlg(const CString& strRecCode, CWnd* pParent = nullptr);

    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;

    void OnConfirm();
    void OnDelete();
    int RateMode() const { return m_nRateMode; }
    // The save or deletion is done and the window is ending.
    bool Done() const { return m_bDone; }
    CString OutAccID() const { return m_strOutID; }
    CString InAccID() const { return m_strInID; }

    CVelSelectWnd& OutAccount() { return m_selOut; }
    CVelSelectWnd& InAccount() { return m_selIn; }
    CVelNumberEdit& OutAmount() { return m_outAmount; }
    CVelNumberEdit& InAmount() { return m_inAmount; }
    CVelNumberEdit& Rate() { return m_rate; }
    CVelEdit& Remark() { return m_remark; }
    CVelDateTime& Date() { return m_date; }

protected:
    void OnOK() override {}
    void OnCancel() override { EndDialog(IDCANCEL); }
    void OnTimer(UINT_PTR nIDEvent) override;

private:
    void LoadTransfer();
    double AccountRate(const CString& strAccID);
    void AccountsChosen();
    void ShowRate(double dRate);
    void Recompute(UINT nChanged);
    LRESULT OnPick(WPARAM wParam, LPARAM lParam);
    LRESULT OnNumberChanged(WPARAM wParam, LPARAM lParam);
    LRESULT OnFrameClose(WPARAM wParam, LPARAM lParam);

    CString m_strRecCode, m_strOutID, m_strInID;
    int m_nRateMode = 1;
    // The amount or rate the user changed last: the other amount follows it.
    UINT m_nLastChanged = 0;
    bool m_bDone = false;
    CVelSelectWnd m_selOut, m_selIn;
    CVelNumberEdit m_outAmount, m_rate, m_inAmount;
    CVelEdit m_remark;
    CVelDateTime m_date;
    CVelBtn m_btnOK, m_btnCancel, m_btnDelete;
};
