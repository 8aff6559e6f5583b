// The cloud account's login and free registration: one modal dialog with a
// radio pair for the two modes. A successful answer of the server is stored
// as the current cloud-account row, published as "APPACCOUNT", and the main
// window's account button refreshed.
#pragma once

#include "Dialog.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelRadioBox.h"
#include "VelStatic.h"

class CVelImage;
class CVelMainDlg;

class CCloudLogin : public CDialog {
public:
    enum {
        IDD = 131,
        IDC_REGISTER = 1013,
        IDC_LOGIN = 1009,
        IDC_ACCOUNT = 1014,
        IDC_PASSWORD = 1015,
        IDC_CONFIRM = 1016,
        IDC_CONTACT = 1017,
        IDC_WELCOME = 1035,
        IDC_CLOSE = 1028,
        IDC_ACCOUNT_HINT = 1042,
        IDC_PASSWORD_HINT = 1043,
        IDC_CONTACT_HINT = 1045,
        IDC_NOTE = 1086,
    };
    enum { MODE_LOGIN = 0, MODE_REGISTER = 1 };

    explicit CCloudLogin(CWnd* pParent = nullptr);
    ~CCloudLogin() override;

    // Set by the opener before DoModal.
    int m_nMode = MODE_LOGIN;

    // Characters an account (and a registration's password) may not hold.
    static bool HasRefusedChar(const CString& strText);

    void OnConfirm();

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override { OnConfirm(); }
    void OnCancel() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnDestroy() override;

private:
    void OnRegisterMode();
    void OnLoginMode();
    void UpdateModeControls();
    void Tip(const CString& strText);
    bool Register(const CString& strAccount, const CString& strPassword, const CString& strContact,
                  const CString& strReferrer, const CString& strReply);
    bool Login(const CString& strAccount, const CString& strPassword, const CString& strContact,
               const CString& strReply);
    bool Store(const CString& strAccount, const CString& strPassword, const CString& strContact,
               const CString& strReplyText, const wchar_t* pszKind);

    CVelMainDlg* m_pMain = nullptr;
    CFont m_fontMode, m_fontBold;
    CVelImage* m_pBack = nullptr;
    CVelImage* m_pTop = nullptr;
    CVelImage* m_pInfoBack = nullptr;
    CVelImage* m_pLine = nullptr;
    CVelImage* m_pInfoHead = nullptr;
    CVelEdit m_edAccount, m_edPassword, m_edConfirm, m_edContact;
    CVelBtn m_btnOK, m_btnCancel, m_btnClose;
    CVelRadioBox m_rdoRegister, m_rdoLogin;
    CVelStatic m_stWelcome, m_stAccountHint, m_stPasswordHint, m_stContactHint, m_stNote;
};
