// A call-back after a customer-care service: what was done is shown, what
// the customer said is typed, and one call-back record is saved and linked
// to the care record.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

class CCallBackDlg : public CDialog {
public:
    enum {
        IDD = 10034, IDC_CUST_LABEL = 2082, IDC_PERSON_LABEL = 2226, IDC_DATE_LABEL = 2227, IDC_SERVICE_LABEL = 2221,
        IDC_ADVISER_LABEL = 2222, IDC_DOER_LABEL = 2219, IDC_DONE_LABEL = 10056, IDC_TIMES_LABEL = 2223,
        IDC_CONTENT_LABEL = 7029, IDC_CUST = 10106, IDC_SERVICE = 10107, IDC_ADVISER = 10105, IDC_DOER = 10108,
        IDC_DONE = 10109, IDC_TIMES = 10110, IDC_CONTENT = 2030, IDC_SAVE = 2193, IDC_CANCEL_BTN = 2012,
        IDC_HINT = 2230, IDC_DATE = 10041, IDC_PERSON = 18013,
    };

    CCallBackDlg(const CString& strCSRecordID, CWnd* pParent);

    // A call-back record was saved; read after the dialog ended.
    bool Saved() const { return m_bSaved; }
    CVelSelectWnd& Person() { return m_person; }
    CVelDateTime& Date() { return m_date; }
    const CString& PersonID() const { return m_strPerson; }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnOK() override {}
    void OnCancel() override { EndDialog(IDCANCEL); }

private:
    void OnSave();
    void OnCancelBtn() { EndDialog(IDCANCEL); }
    LRESULT OnPicked(WPARAM wParam, LPARAM lParam);
    LRESULT OnFrameClose(WPARAM, LPARAM);
    LRESULT OnFrameBack(WPARAM wParam, LPARAM lParam);
    bool LoadRecord();
    void Layout(int cx, int cy);

    CString m_strCSRecordID, m_strCustID, m_strPerson;
    bool m_bSaved = false;
    CVelSelectWnd m_person;
    CVelDateTime m_date;
    CVelBtn m_btnSave, m_btnCancel;
    CVelStatic m_hint;
};
