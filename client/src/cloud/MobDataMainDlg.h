// The mobile-report page of the settings ("移动报表"): the app downloads, a
// synchronisation by hand, the shop alias the shop's data is kept under on
// the mobile service, the sign-on to the web version, and the deletion of
// the shop's data there. The base build and upload run on a worker of the
// page under the main window's loading pop-up.
#pragma once

#include "Dialog.h"
#include "VelBtn.h"
#include "VelStatic.h"

#include <atomic>
#include <thread>

class CVelMainDlg;

class CMobDataMainDlg : public CDialog {
public:
    enum {
        IDD = 176,
        IDC_ANDROID = 1195,
        IDC_IPHONE = 1210,
        IDC_APPSTORE = 1212,
        IDC_DOWNLOAD = 1211,
        IDC_ICON1 = 1028,
        IDC_ICON2 = 1029,
        IDC_ICON3 = 1030,
        IDC_STATE = 1110,
        IDC_SETALIAS = 1198,
        IDC_RUNNING = 1199,
        IDC_SYNCNOW = 1185,
        IDC_WEBLOGIN = 1175,
        IDC_DELSHOP = 1239,
    };
    enum { TIMER_SYNC = 20, TIMER_ASKALIAS = 50 };
    // The worker's report: wParam 1 when the base was built and accepted.
    enum { MSG_SYNCDONE = 4176 };

    explicit CMobDataMainDlg(CWnd* pParent = nullptr);
    ~CMobDataMainDlg() override;
    BOOL Create(CWnd* pParent);

    void OnSyncNow();
    void OnSetAlias();
    void OnAndroid();
    void OnIphone();
    void OnWebLogin();
    void OnDeleteShop();
    // The status rows for the current alias; arms timer 50, which asks for
    // an alias when there is none.
    void ShowServiceState();

    // Whether a base build and upload of this page is under way.
    bool Syncing() const { return m_bSyncing.load(); }

    // The app download addresses (the maker's pages).
    static CString AndroidUrl();
    static CString IphoneUrl();

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnShowWindow(BOOL bShow, UINT nStatus) override;
    void OnDestroy() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    LRESULT OnSyncDone(WPARAM wParam, LPARAM lParam);
    void FullSync();
    // Ends a finished worker and takes the pop-up and timer 1020 down.
    void EndSync();
    void ShowStateRows();
    bool CheckAccount();
    bool CheckAlias();
    // Runs the alias dialog with this alias in its box; the alias after it.
    CString RunAliasDialog(const CString& strProposal);
    CString Alias() const;
    void Tip(const CString& strText);

    CFont m_font;
    CVelStatic m_stAndroid, m_stIphone, m_stAppStore, m_stDownload, m_stState, m_stSetAlias, m_stRunning, m_stSyncNow,
        m_stWebLogin, m_stDelShop;
    CVelBtn m_btnIcon1, m_btnIcon2, m_btnIcon3;
    std::thread m_worker;
    std::atomic<bool> m_bSyncing{false};
};
