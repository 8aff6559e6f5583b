// Scanning product codes into a sale bill: each accepted code ("code" or
// "code quantity") becomes one line sent to the bill window.
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelCheckBox.h"
#include "VelEdit.h"
#include "VelStatic.h"

class CSaleBillByProdCodeDlg : public CDialog {
public:
    enum { IDD = 2057, IDC_PROMPT = 2194, IDC_CODE = 2243, IDC_CONTINUOUS = 2057, MSG_LINE = 3024, TIMER_CLOSE = 10 };

    explicit CSaleBillByProdCodeDlg(CWnd* pBillWnd);

    CString m_strCustName;

    // Processes the code text; true when a line was sent.
    bool AddScannedCode();
    CVelEdit& CodeEdit() { return m_editCode; }
    CVelCheckBox& Continuous() { return m_chkContinuous; }
    CString LastTip() const { return m_strTip; }
    bool Closed() const { return m_bClosed; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnOK() override {}
    void OnCancel() override
    {
        m_bClosed = true;
        CDialog::OnCancel();
    }

private:
    void OnContinuous();

    CWnd* m_pBillWnd;
    CCustomerBLL m_bll;
    CVelStatic m_stcPrompt;
    CVelEdit m_editCode;
    CVelCheckBox m_chkContinuous;
    CString m_strTip;
    bool m_bClosed = false;
};
