// The SMS care centre: messages composed from an approved template, its five
// blanks and the shop's signature, sent through the server's SMS service
// (charged against the account's balance) or handed to the main program's
// GSM modem. A worker refreshes the balance and the audits of submitted
// templates.
#pragma once

#include "AfxWin.h"
#include "BaseMultiThread.h"
#include "CustPluginDlg.h"
#include "CustomerBLL.h"
#include "VelBtn.h"
#include "VelCheckBox.h"
#include "VelComboBox.h"
#include "VelEdit.h"
#include "VelStatic.h"

#include <atomic>
#include <memory>
#include <mutex>

class CCustCareBookDlg;

class CCustCareCenterSMSDlg : public CCustPluginDlg, public CBaseMultiThread {
public:
    enum {
        IDD = 2007,
        IDC_ACCOUNT_LABEL = 2060, IDC_ACCOUNT = 2061, IDC_BALANCE = 2073, IDC_REFRESH = 2015, IDC_BUY = 2075,
        IDC_TELS = 2063, IDC_BOOK = 2016, IDC_TEST = 2064, IDC_TEMPLATE = 2051, IDC_DELETE = 2013,
        IDC_SUBMIT = 2066, IDC_CONTENT = 2042, IDC_BLANK1 = 2052, IDC_SIGN_CHECK = 2057, IDC_SIGN = 2058,
        IDC_COUNT = 2072, IDC_PREVIEW = 2018, IDC_SEND_AD = 2017, IDC_SEND_NOTICE = 2019, IDC_AGREEMENT = 2074,
        IDC_HISTORY = 2059, IDC_NORMAL_ROUTE = 2076, IDC_FAST_ROUTE = 2012,
    };
    // Messages: the phone book's confirmation, the worker's balance.
    enum { MSG_BOOK_PICKED = 4084, MSG_BALANCE = 4192, MSG_GSM_SEND = 4190 };
    enum { TIMER_REFRESH = 1 };
    // The package menu's commands.
    enum { CMD_PACKAGE_FIRST = 8001, CMD_PACKAGE_LAST = 8008 };
    enum SendKind { SEND_AD = 3, SEND_NOTICE = 1 };

    CCustCareCenterSMSDlg();
    ~CCustCareCenterSMSDlg() override;

    int OnHostCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;

    // The message of a template with the blanks and signature as typed.
    CString ComposeMessage(const CString& strTitle);
    // Pieces of one message: 65 characters each, a remainder a whole piece.
    static int PiecesOf(int nLength);
    // The recipients cleaned for sending, and their count.
    static CString CleanRecipients(CString strText, int& nCount);
    // The greeting of the test message.
    static CString TestGreeting();

    void SendMessageOf(SendKind kind);
    void SendTestMessage();
    void Preview();
    void FillTemplateList();
    CString SelectedTitle() const;

    CVelEdit& Recipients() { return m_tels; }
    CVelEdit& Content() { return m_content; }
    CVelEdit& Blank(int i) { return m_blanks[i]; }
    CVelEdit& Sign() { return m_sign; }
    CVelCheckBox& SignCheck() { return m_signCheck; }
    CVelComboBox& Templates() { return m_templates; }
    CCustCareBookDlg* Book() const { return m_pBook; }
    CString BalanceText();
    CString CloudUser() const { return m_strUser; }
    int IsGsm() const { return m_bGsm; }
    // A refresh is running on the worker.
    bool IsRefreshing() const { return m_bBusy.load() != 0; }
    // Refresh runs ended so far, whichever way they ended.
    int RefreshRuns() const { return m_nRuns.load(); }
    // Where the two skin panels lie: behind the account line and behind the
    // composition area, in client co-ordinates of a client rectangle.
    static CRect AccountPanel(const CRect& client);
    static CRect ComposePanel(const CRect& client);
    static constexpr const wchar_t* kAccountPanelImage = L"\\images\\customer\\phonebook\\login_bg.png";
    static constexpr const wchar_t* kComposePanelImage = L"\\images\\customer\\phonebook\\content_bg.png";
    // The history page's address for the account.
    CString HistoryUrl() const;

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDestroy() override;
    void OnPaint() override;
    void OnOK() override {}
    void OnCancel() override {}
    void Run(int nThreadType) override;

private:
    void ShowAccountLine();
    void OnAccount();
    void OnRefresh();
    void OnBuy();
    void OnPackage(UINT nID);
    void OnBook();
    void OnDeleteTemplate();
    void OnSubmitTemplate();
    void OnTemplateChanged();
    void OnAgreement();
    void OnHistory();
    void OnSendAd() { SendMessageOf(SEND_AD); }
    void OnSendNotice() { SendMessageOf(SEND_NOTICE); }
    LRESULT OnBookPicked(WPARAM, LPARAM);
    LRESULT OnBalance(WPARAM wParam, LPARAM);
    void Tip(const CString& text, int nMs = 1000);
    // A refusal that sends the user to the box to mend.
    void TipAt(const CString& text, CWnd& box);
    // The balance and the pieces needed: a refusal's tip, or empty.
    CString BalanceRefusal(int nNeeded);
    // The message goes out by modem or by server; false when the server refused.
    void Deliver(const CString& strTels, const CString& strText, int nType, const CString& strSentTip);
    void StopWorker();
    void EndRun();

    CCustomerBLL m_bll;
    CString m_strUser, m_strPassword;
    int m_bLogin = 0;
    int m_bGsm = 0;
    std::mutex m_balanceLock;
    CString m_strBalance = L"0";
    std::atomic<int> m_bBusy{0};
    std::atomic<int> m_nRuns{0};
    HANDLE m_hStop = nullptr;
    HANDLE m_hAck = nullptr;
    Json::Value m_templatesJson;
    CCustCareBookDlg* m_pBook = nullptr;

    CVelStatic m_accountLabel, m_balance, m_count, m_tipAd, m_tipNotice;
    CVelBtn m_account, m_refresh, m_buy, m_book, m_test, m_delete, m_submit, m_preview, m_sendAd, m_sendNotice,
        m_agreement, m_history;
    CVelEdit m_tels, m_content, m_blanks[5], m_sign;
    CVelCheckBox m_signCheck;
    CVelComboBox m_templates;
};
