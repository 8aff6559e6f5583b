// "密码输入": asks for a member card's password. The opener compares what was
// entered with the card's password; an empty text means nothing was entered.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelStatic.h"

class CVipCardPswDlg : public CDialog {
public:
    enum { IDD = 2085, IDC_LABEL = 4237, IDC_PSW = 4238 };

    explicit CVipCardPswDlg(CWnd* pParent = nullptr);
    ~CVipCardPswDlg() override;

    // The entered password, trimmed; read after the run.
    CString m_strPassword;
    CVelEdit& PasswordEdit() { return m_edit; }

protected:
    BOOL OnInitDialog() override;
    DialogTemplate GetTemplate() const override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override;
    void LayoutControls();

private:
    void TakeText();

    CVelStatic m_label;
    CVelEdit m_edit;
    CVelBtn m_btnOK;
};
