// Submits a template of the shop's own to the SMS service for audit: the
// server gives it an application number, and the local row waits (IsAudit
// 0) until the care centre's refresh brings the audit's result.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelStatic.h"

class CCustCareCenterSMSTmplateDlg : public CDialog {
public:
    enum { IDD = 2025, IDC_TITLE = 2003, IDC_CONTENT = 2042, IDC_SUBMIT = 2012, IDC_CANCEL = 2080, IDC_NOTE = 2074 };

    CCustCareCenterSMSTmplateDlg(const CString& strUserName, CWnd* pParent = nullptr);
    ~CCustCareCenterSMSTmplateDlg() override;

    void OnSubmit();
    CVelEdit& Title() { return m_title; }
    CVelEdit& Content() { return m_content; }

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}

private:
    void Tip(const CString& text);
    void OnCancelButton() { EndDialog(IDCANCEL); }
    LRESULT OnFrameClose(WPARAM, LPARAM);

    CString m_strUserName;
    CVelEdit m_title, m_content;
    CVelStatic m_note;
    CVelBtn m_submit, m_cancel;
};
