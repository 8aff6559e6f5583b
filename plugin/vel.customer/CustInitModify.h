// A customer's initial debt (mode 0) or initial prepaid balance (mode 1):
// the owed bills and repayments, or the deposits and their use, the
// editable initial amount and the deletion of a repayment or deposit.
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelListCtrl.h"
#include "VelNumberEdit.h"
#include "VelStatic.h"

class CCustInitModify : public CDialog {
public:
    enum { IDD = 2029, IDC_NAME = 2018, IDC_TOTAL = 2108, IDC_INIT_SHOW = 2033, IDC_INIT_EDIT = 2003, IDC_MODIFY = 2110,
           IDC_LIST = 2107, IDC_OWE_ONLY = 2057, IDC_EXPORT = 2139 };
    enum { COL_TYPE = 3, COL_AMOUNT = 4, COL_LINK = 6, COL_ID = 7 };

    explicit CCustInitModify(CWnd* pParent = nullptr);
    ~CCustInitModify() override;

    int m_nMode = 0;
    CString m_strCustName;
    CString m_strCustCode;
    double m_dTotal = 0;

    void RefreshList();
    void OnModifyClicked();
    void OnShowOweOnlyClicked();
    void OnExportClicked();
    CVelListCtrl& List() { return m_list; }
    CVelNumberEdit& InitEdit() { return m_initEdit; }
    CString Text(UINT nID) const;
    CString LastMessage() const { return m_strLastMessage; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnOK() override {}
    void LayoutControls();
    LRESULT OnListLinkClicked(WPARAM wParam, LPARAM lParam);

private:
    void Tip(const CString& text);
    // The packets of the customer after a change.
    void QueueCustomer();

    CCustomerBLL m_bll;
    CVelStatic m_nameLabel, m_name, m_totalLabel, m_total, m_initLabel, m_initShow;
    CVelNumberEdit m_initEdit;
    CVelBtn m_btnModify, m_btnExport;
    CVelCheckBox m_oweOnly;
    CVelListCtrl m_list;
    CString m_strLastMessage;
};
