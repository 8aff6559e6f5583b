// The receipt lines recorded for one bill.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelListCtrl.h"

class CVelRecepts : public CDialog {
public:
    enum { IDD = 2079, IDC_LIST = 2127 };
    CVelRecepts(CString strBillCode, int nKind, CWnd* pParent);
    ~CVelRecepts() override;
    void FillReceiptList();
    CVelListCtrl& List() { return m_list; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}

private:
    CString m_strBillCode;
    int m_nKind;
    CVelListCtrl m_list;
};
