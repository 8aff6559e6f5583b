// The debt-collection tool: the customers who owe money, and a statement
// page with an e-mail and a text message sent to each ticked one.
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelEdit.h"
#include "VelListCtrl.h"
#include "VelStatic.h"

class CCustOweMoneyDlg : public CDialog {
public:
    enum { IDD = 2073, IDC_SEARCH = 2003, IDC_FIND = 2011, IDC_LIST = 4113, IDC_ALL = 2057, IDC_BATCH = 4191, IDC_CLOSE = 2012 };
    enum { COL_CHECK = 1, COL_NAME = 2, COL_TEL = 3, COL_QQ = 4, COL_OWE = 5, COL_STATE = 6, COL_CODE = 10 };

    explicit CCustOweMoneyDlg(CWnd* pParent = nullptr);
    ~CCustOweMoneyDlg() override;

    void FillOweList();
    void OnSelectAll();
    void OnBatchSend();
    int SendStatement(CString strName, CString strPhones, CString strEmails, CString strOwe, CString& strError);
    CString OpenStatement(const CString& strName);
    void OpenSender(const CString& strName, const CString& strPhones, const CString& strEmails, const CString& strOwe);

    CVelListCtrl& List() { return m_list; }
    CVelEdit& Search() { return m_search; }
    CString m_strCloudUser, m_strCloudPsw;
    // The last tool tip or message box text.
    CString m_strLastMessage;

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnOK() override {}
    void LayoutControls();
    LRESULT OnListLink(WPARAM wParam, LPARAM lParam);
    void OnClose2() { EndDialog(IDCANCEL); }
    // The sender dialog, run modally; tests replace it.
    virtual void RunSender(class CCustOweMoneySendBillDlg& dlg);

private:
    void Tip(const CString& text);
    static CString EmailOf(const CString& qq);

    CCustomerBLL m_bll;
    CVelStatic m_label;
    CVelEdit m_search;
    CVelBtn m_btnFind, m_btnBatch, m_btnClose;
    CVelCheckBox m_all;
    CVelListCtrl m_list;
};
