// The incoming-call pop-up: who is calling, a note on the call, and the
// ways on to the caller (add as contact, open the customer or supplier card).
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "Edit.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelStatic.h"

class CNewCallDlg : public CDialog {
public:
    enum {
        IDD = 139,
        IDC_ADD = 1017,
        IDC_GROUP = 1022,
        IDC_DETAIL = 1023,
        IDC_SAVE = 1028,
        IDC_AUTOHIDE = 1075,
        IDC_NOTE = 1083,
        IDC_NOTELABEL = 1084,
    };

    explicit CNewCallDlg(CWnd* pParent = nullptr);
    ~CNewCallDlg() override;

    void SetCaller(CString strNumber, CString strArea, CString strContact, CString strGroup, CString strCompanyCode,
                   CString strCompanyName, CString strPicPath);
    CString GetCallType() const { return m_strCallType; }
    // Writes the call's one record when no action wrote it yet (the line is idle).
    void RecordCallOnce(CString strNumber);
    BOOL IsKnownContact() const;

    void OnAddContact();
    void OnDetail();
    void OnSaveNote();
    void OnAutoHide();
    void OnCancel() override;

    CEdit& NoteEdit() { return m_editNote; }
    CVelBtn& Button(int nId);
    CVelCheckBox& AutoHideBox() { return m_chkAutoHide; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnOK() override {}
    void OnSize(UINT nType, int cx, int cy) override;
    LRESULT OnPaintBack(WPARAM wParam, LPARAM lParam);
    LRESULT OnFrameClose(WPARAM wParam, LPARAM lParam);

private:
    // The user acted on the pop-up: the call counts as answered and is
    // recorded the first time.
    void MarkAnswered();
    CString ReadNote();
    void ShowButtons();
    void Tip(const CString& strText);

    CString m_strNumber;
    CString m_strArea;
    CString m_strContact = L"未知联系人";
    CString m_strGroup;
    CString m_strCompanyCode;
    CString m_strCompanyName;
    CString m_strPicPath;
    CString m_strCallType = L"未接";
    CString m_strNote;
    int m_bNoteSaved = 0;
    int m_bRecorded = 0;

    CFont m_fontNumber;
    CFont m_fontSmall;
    CFont m_fontName;
    CVelBtn m_btnAdd, m_btnGroup, m_btnDetail, m_btnSave;
    CVelCheckBox m_chkAutoHide;
    CEdit m_editNote;
    CVelStatic m_lblNote;
};
