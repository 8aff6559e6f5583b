// One call-back (return visit) to a customer: who called, when, what was
// said, and the service record it is about. Opened empty, preset with a
// customer and record, or on an existing call-back.
#pragma once

#include "AfxWin.h"
#include "CustomerBLL.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelDateTime.h"
#include "VelSelectWnd.h"
#include "VelStatic.h"

class CCallBackEditDlg : public CDialog {
public:
    enum {
        IDD = 2054, IDC_CUST = 18011, IDC_RECORD = 18012, IDC_CALLER = 18013, IDC_DATE = 2065, IDC_CONTENT = 2030,
        IDC_ADVISER = 2401, IDC_DOUSER = 2402, IDC_DONE = 2403, IDC_TIMES = 2404, IDC_HINT = 2230, IDC_SAVE = 2193,
        IDC_CANCEL_BTN = 2012, IDC_LABEL_FIRST = 2300
    };

    explicit CCallBackEditDlg(CWnd* pParent = nullptr);
    ~CCallBackEditDlg() override;

    // Set by the opener before the run.
    CString m_strCallBackID, m_strCustID, m_strRecordID;
    int m_nSaved = 0;
    const CString& CallerID() const { return m_strCallerID; }
    CVelSelectWnd& Cust() { return m_cust; }
    CVelSelectWnd& Record() { return m_record; }
    CVelSelectWnd& Caller() { return m_caller; }
    CVelDateTime& Date() { return m_date; }
    CString Label(UINT id) const;

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnOK() override {}
    void OnCancel() override { EndDialog(IDCANCEL); }

private:
    void LoadCallBack();
    void PresetFromRecord();
    void ShowRecordDetails(const CString& recordID);
    void LoadRecords(const CString& custID);
    void OnSave();
    void OnCancelBtn() { EndDialog(IDCANCEL); }
    LRESULT OnPicked(WPARAM wParam, LPARAM lParam);

    CString m_strCallerID;
    CCustomerBLL m_bll;
    CVelSelectWnd m_cust, m_record, m_caller;
    CVelDateTime m_date;
    CVelBtn m_save, m_cancel;
};
