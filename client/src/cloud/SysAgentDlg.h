// The invitation-code page of the settings: the shop's own code (the agent
// number of its cloud account) to hand to friends, and the code of the
// friend who recommended the program, stored once as the account's referrer.
#pragma once

#include "Dialog.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelStatic.h"

class CSysAgentDlg : public CDialog {
public:
    enum {
        IDD = 188,
        IDC_FRIEND_EDIT = 1065,
        IDC_FRIEND_LABEL = 1066,
        IDC_FRIEND_HINT = 1067,
        IDC_OWN_LABEL = 1068,
        IDC_OWN_HINT = 1069,
        IDC_OWN_CODE = 1070,
        IDC_REGISTER = 1028,
        IDC_SAVE = 1027,
    };

    explicit CSysAgentDlg(CWnd* pParent = nullptr);
    BOOL Create(CWnd* pParent);

    void LoadPage();
    CString OwnCode() const { return m_strAgentNo; }

    void OnSave();
    void OnRegister();

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnDestroy() override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    CFont m_font;
    CString m_strAgentNo;
    CVelStatic m_stOwnLabel, m_stOwnCode, m_stOwnHint, m_stFriendLabel, m_stFriendHint;
    CVelEdit m_edFriend;
    CVelBtn m_btnRegister, m_btnSave;
};
