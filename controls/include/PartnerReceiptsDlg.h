// The payment records of one bill or deposit of a partner (customer or
// supplier), in a small modal dialog; the partner's window says which
// records and under which caption.
#pragma once

#include "AfxWin.h"
#include "CppSQLite3U.h"
#include "Dialog.h"
#include "VelListCtrl.h"

class CPartnerReceiptsDlg : public CDialog {
public:
    CPartnerReceiptsDlg(UINT nIDTemplate, UINT nListID, CString strCaption, CWnd* pParent);
    ~CPartnerReceiptsDlg() override;
    void LoadRecords();
    CVelListCtrl& List() { return m_list; }

protected:
    // The records: RecDate, RecCode, AccName, RecAmount, Remark, UserName, ID.
    virtual CppSQLite3Query ReadRecords() = 0;
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}

private:
    UINT m_nListID;
    CString m_strCaption;
    CVelListCtrl m_list;
};
