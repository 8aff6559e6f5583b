// The payment records of one payables row: the payments of a purchase bill,
// or where a deposit (kind 5) was used.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelListCtrl.h"

class CVelReceipts : public CDialog {
public:
    enum { IDD = 8026, IDC_LIST = 8009 };
    CVelReceipts(CString strCode, int nKind, CWnd* pParent);
    ~CVelReceipts() override;
    void LoadRecords();
    CVelListCtrl& List() { return m_list; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}

private:
    CString m_strCode;
    int m_nKind;
    CVelListCtrl m_list;
};
