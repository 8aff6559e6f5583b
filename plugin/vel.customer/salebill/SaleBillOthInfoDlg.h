// The bill head's payment type and logistics name.
//
// Use: CSaleBillOthInfoDlg dlg(pParent); dlg.m_strPayType = ...;
// dlg.m_strLogistics = ...; on IDOK read both back. The close box gives
// IDCANCEL and leaves them as they were.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelStatic.h"

class CSaleBillOthInfoDlg : public CDialog {
public:
    enum { IDD = 2064, IDC_LABEL_PAY = 2265, IDC_LABEL_LOGISTICS = 2266, IDC_PAY = 2267, IDC_LOGISTICS = 2268,
           IDC_SAVE = 2121 };

    explicit CSaleBillOthInfoDlg(CWnd* pParent = nullptr);

    CString m_strPayType;
    CString m_strLogistics;

    CVelEdit& PayEdit() { return m_editPay; }
    CVelEdit& LogisticsEdit() { return m_editLogistics; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnOK() override {}

private:
    void OnSave();

    CVelStatic m_stcPay, m_stcLogistics;
    CVelEdit m_editPay, m_editLogistics;
    CVelBtn m_btnSave;
};
