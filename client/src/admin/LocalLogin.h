// The operator login: the dark backdrop over the main window that runs the
// login (or the lock screen, or the unattended-mode notice) on top of itself,
// the login dialog, and the password reminder that asks the maker's server to
// mail the boss account's password.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"
#include "VelBtn.h"
#include "VelComboBox.h"
#include "VelEdit.h"
#include "VelStatic.h"

class CVelImage;

class CLocalLoginBg : public CDialog {
public:
    enum { IDD = 167 };
    enum { MODE_LOGIN = 0, MODE_LOCK = 1, MODE_UNATTENDED = 2 };

    CLocalLoginBg(int nWidth, int nHeight, CWnd* pParent = nullptr);

    int m_nMode = MODE_LOGIN;

    // At most one lock screen and one unattended notice at a time.
    static bool& LockShowing();
    static bool& UnattendedShowing();

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void OnShowWindow(BOOL bShow, UINT nStatus) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    // Keeps the cover, and the windows it owns, centred over the main window
    // as that moves.
    static LRESULT CALLBACK FollowMain(int code, WPARAM wParam, LPARAM lParam);
    void Recentre();

    int m_nWidth;
    int m_nHeight;
    int m_bTimerSet = 0;
    HWND m_hMain = nullptr;
};

class CLocalLoginDlg : public CDialog {
public:
    enum { IDD = 166, IDC_CLOSE = 1028, IDC_PASSWORD = 1101, IDC_FINDPSW = 1102, IDC_PSWLABEL = 1103,
           IDC_USERLABEL = 1105, IDC_USERLIST = 1149 };

    explicit CLocalLoginDlg(CWnd* pParent = nullptr);

    int m_nLockMode = 0;

    CVelComboBox& UserList() { return m_cbUser; }
    CVelEdit& PasswordEdit() { return m_edPassword; }

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnSize(UINT nType, int cx, int cy) override;

private:
    void Layout();
    void OnFindPassword();
    void OnCloseButton();

    CVelBtn m_btnOK, m_btnCancel, m_btnClose;
    CVelStatic m_stFind, m_stPsw, m_stUser;
    CVelEdit m_edPassword;
    CVelComboBox m_cbUser;
    CVelImage* m_pBack = nullptr;
    CVelImage* m_pTop = nullptr;
    CVelImage* m_pLogo = nullptr;
};

class CLocalLoginFindPsw : public CDialog {
public:
    enum { IDD = 168, IDC_CLOSE = 1028, IDC_ADDRESS = 1100, IDC_CAPTION = 1037, IDC_EMAIL = 1104, IDC_SUPPORT = 1105 };

    explicit CLocalLoginFindPsw(CWnd* pParent = nullptr);

    // The address the request goes to: a bare account number gets this domain.
    static CString FullAddress(CString strEmail);

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnSize(UINT nType, int cx, int cy) override;

private:
    void Layout();

    CVelBtn m_btnOK, m_btnBack, m_btnClose;
    CVelStatic m_stAddress, m_stCaption, m_stSupport;
    CEdit m_edEmail;
    CVelImage* m_pBack = nullptr;
    CVelImage* m_pTop = nullptr;
    CVelImage* m_pLogo = nullptr;
};
