// The account centre, first page of the settings: the cloud account with its
// type, level, points and head picture, and the company card the user edits
// and saves. From here the user logs in again or registers (the login
// dialog), logs out, opens the web user centre and applies to become a
// distribution channel.
#pragma once

#include "Dialog.h"
#include "VelBtn.h"
#include "VelEdit.h"
#include "VelStatic.h"

// A forward declaration is enough because the class holds pointers to the pictures; a source file
// that draws or loads them has to include the image header itself.
class CVelImage;

class CUserCenterDlg : public CDialog {
public:
    // The ids are scoped to this class: 1017 is the head picture here but the save button in
    // CAddContactDlg. They have no numeric order, but a new one must differ from the others in
    // this enum, since a command is matched to its handler by id.
    enum {
        IDD = 147,
        IDC_ACCOUNT_LABEL = 1051,
        IDC_ACCOUNT = 1058,
        IDC_TYPE = 1068,
        IDC_LEVEL_LABEL = 1052,
        IDC_POINTS_LABEL = 1041,
        IDC_BALANCE_LABEL = 1053,
        IDC_POINTS = 1059,
        IDC_BALANCE = 1060,
        IDC_COMPANY_LABEL = 1046,
        IDC_ADDRESS_LABEL = 1054,
        IDC_CONTACTOR_LABEL = 1064,
        IDC_TEL_LABEL = 1055,
        IDC_EMAIL_LABEL = 1063,
        IDC_QQ_LABEL = 1056,
        IDC_BUSINESS_LABEL = 1057,
        IDC_COMPANY = 1014,
        IDC_ADDRESS = 1044,
        IDC_CONTACTOR = 1061,
        IDC_TEL = 1033,
        IDC_EMAIL = 1062,
        IDC_QQ = 1045,
        IDC_BUSINESS = 1047,
        IDC_REFERRER_LABEL = 1066,
        IDC_REFERRER = 1065,
        IDC_REFERRER_HINT = 1067,
        IDC_HOME_LABEL = 1070,
        IDC_HOME = 1069,
        IDC_COPY_HOME = 1029,
        IDC_OPEN_HOME = 1031,
        IDC_RELOGIN = 1023,
        IDC_REGISTER = 1048,
        IDC_LOGOUT = 1025,
        IDC_APPLY = 1024,
        IDC_TERMS = 1030,
        IDC_USERCENTER = 1028,
        IDC_HEAD = 1017,
        IDC_SAVE = 1027,
        IDC_TOPUP = 1026,
        IDC_EXCHANGE = 1049,
        IDC_WITHDRAW = 1050,
    };

    explicit CUserCenterDlg(CWnd* pParent = nullptr);
    ~CUserCenterDlg() override;
    BOOL Create(CWnd* pParent);

    void LoadPage();

    // What the page holds now.
    CString Account() const { return m_strAccount; }
    // The three string getters return copies, so a string taken earlier does not change when the
    // page takes on another account.
    CString AgentNo() const { return m_strAgentNo; }
    CString PicturePath() const { return m_strPicPath; }
    // Both picture getters return the raw member, which starts as null, so a caller has to check
    // it before use.
    CVelImage* HeadPicture() const { return m_pHead; }
    CVelImage* LevelPicture() const { return m_pLevel; }

    // The actions are public, so code outside the page can start them as well as its buttons.
    void OnRelogin();
    void OnRegister();
    void OnLogout();
    void OnUserCenter();
    void OnApply();
    void OnTerms();
    void OnChangeHead();
    void OnSave();
    void OnOpenHome();
    void OnCopyHome();

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    // Enter and Escape reach a dialog as OnOK and OnCancel. The empty bodies keep either key from
    // closing the page inside the settings.
    void OnOK() override {}
    void OnCancel() override {}

private:
    void UpdateLoginButtons();
    void Tip(const CString& strText, int nMilliseconds = 1000);
    // There is no separate login flag: an empty account name means logged out. Code that sets or
    // clears m_strAccount therefore also changes the login state.
    bool LoggedIn() const { return !m_strAccount.IsEmpty(); }

    CVelImage* m_pHead = nullptr;
    CVelImage* m_pLevel = nullptr;
    CString m_strPicPath;
    // The type starts as "1" while the other strings start empty, so a filled m_strType does not
    // show that an account was loaded.
    CString m_strAccount, m_strPassword, m_strAgentNo, m_strType = L"1", m_strLevel, m_strIntegral, m_strAmount;
    CString m_strUserType, m_strUserTypeStatus;
    CRect m_rcHead, m_rcLevel;

    // The controls are held by value and live as long as the dialog object, so nothing here has to
    // be deleted for them.
    CVelStatic m_stAccountLabel, m_stAccount, m_stType, m_stLevelLabel, m_stPointsLabel, m_stBalanceLabel, m_stPoints,
        m_stBalance;
    CVelStatic m_stCompanyLabel, m_stAddressLabel, m_stContactorLabel, m_stTelLabel, m_stEmailLabel, m_stQQLabel,
        m_stBusinessLabel;
    CVelEdit m_edCompany, m_edAddress, m_edContactor, m_edTel, m_edEmail, m_edQQ, m_edBusiness;
    CVelStatic m_stReferrerLabel, m_stReferrerHint, m_stHomeLabel;
    CVelEdit m_edReferrer, m_edHome;
    CVelBtn m_btnCopyHome, m_btnOpenHome, m_btnRelogin, m_btnRegister, m_btnLogout, m_btnApply, m_btnTerms,
        m_btnUserCenter, m_btnHead, m_btnSave, m_btnTopUp, m_btnExchange, m_btnWithdraw;
};
