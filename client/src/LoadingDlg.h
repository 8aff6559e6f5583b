// The wait pop-up over the main window: a text line and a progress bar (or,
// in its second form, a minimise button and "我要用电脑"); the main window
// is disabled while it shows.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "ProgressCtrl.h"
#include "VelBtn.h"

class CLoadingDlg : public CDialog {
public:
    enum { IDD = 204, IDC_TEXT = 1037, IDC_PROGRESS = 1260, IDC_USEPC = 1017, IDC_MINIMIZE = 1028 };

    CLoadingDlg(int nForm, CString strText);

    BOOL Create(CWnd* pOwner);
    void ShowLoading(CString strText);
    void SetTipText(CString strText);
    void SetProgressPos(int nPos);
    void HideLoading(int nMilliseconds);
    CString TipText() const { return m_strText; }
    int ProgressPos() const;
    CVelBtn& UsePcButton() { return m_usePc; }
    CVelBtn& MinimizeButton() { return m_minimize; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnOK() override {}
    void OnCancel() override {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    int m_nForm;
    CString m_strText;
    CWnd* m_pOwner = nullptr;
    // Whether this pop-up disabled its owner: only then does it enable it
    // again (a modal dialog may hold the owner disabled meanwhile).
    bool m_bDisabledOwner = false;
    CStatic m_text;
    CProgressCtrl m_progress;
    CVelBtn m_usePc;
    CVelBtn m_minimize;
};
