// One communication record of a customer, new or edited: who was contacted,
// by which telephone, what was said and the next contact date.
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelEdit.h"
#include "VelSelectWnd.h"

class CCustCareCenterComuAddDlg : public CDialog {
public:
    enum { IDD = 2096, IDC_CUST = 2046, IDC_CONTACT = 2003, IDC_TEL = 2063, IDC_CONTENT = 2064, IDC_DATE = 4283,
           IDC_SAVE = 2121, IDC_CLOSE = 2012 };

    // nRecordID 0: a new record; nCustID: the customer shown first.
    CCustCareCenterComuAddDlg(int nRecordID, int nCustID, CWnd* pParent = nullptr);
    ~CCustCareCenterComuAddDlg() override;

    void OnSave();
    CVelSelectWnd& Customer() { return m_cust; }
    CVelEdit& Contact() { return m_contact; }
    CVelEdit& Tel() { return m_tel; }
    CVelEdit& Content() { return m_content; }
    CVelDateTime& Date() { return m_date; }
    // The record's key as stored by the last save.
    CString FileKey() const { return m_strFileKey; }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void Tip(const CString& text);
    void OnClose() override { EndDialog(IDCANCEL); }
    LRESULT OnFrameClose(WPARAM, LPARAM);
    LRESULT OnPick(WPARAM, LPARAM lParam);

    int m_nRecordID, m_nCustID;
    CString m_strFileKey;
    CCustomerBLL m_bll;
    CVelSelectWnd m_cust;
    CVelEdit m_contact, m_tel, m_content;
    CVelDateTime m_date;
    CVelBtn m_save, m_close;
};
