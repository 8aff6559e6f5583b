// The main window of VelClient: a borderless skinned dialog that hosts the
// plug-ins' pages as tabs, carries the module buttons, the caption and status
// buttons and the short-cut bar, and drives the background work by timers.
#pragma once

#include "AfxWin.h"
#include "PrintHost.h"
#include "BaseMultiThread.h"
#include "Dialog.h"
#include "DownLoadTask.h"
#include "MainTabCtrl.h"
#include "PluginItem.h"
#include "PluginMain.h"
#include "VelBtn.h"
#include "VelToolRadio.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CShortCutBar;
class CPopupShortCut;
class CLoadingDlg;
class CSwitchChannel;
class CNewCallDlg;
class CCallListDlg;
class CSecondDlg;
class CSMSHelper;
class CVelBroadCastWnd;
class CSyncRuns;
class IMobReportSender;
class CDownloadJob;
class CUsageEventLog;
struct SHORTCUTITEM;

enum { IDD_VELCLIENT_DIALOG = 102 };

// Registered and user messages of the main window.
enum {
    WM_VEL_OPENFUNC = 1224,
    WM_VEL_HELPRESET = 1558,
    WM_VEL_APPINSTALLED = 2224,
    WM_VEL_RELOADMSG = 2225,
    WM_VEL_SHOWMSG = 2226,
    WM_VEL_FREEPLUGINS = 2227,
    WM_VEL_RESTART = 2228,
    WM_VEL_OPENWITHTEXT = 3026,
    WM_VEL_EVENTLOG = 3028,
    WM_VEL_GSMQUEUE = 4190,
    WM_VEL_SMSTOPUP = 4191,
    WM_VEL_DATADIFF = 4193,
    WM_VEL_SHORTCUT = 5029,
    WM_VEL_OPENFUNCMSG = 5030,
    WM_VEL_PRINT = 5031,
    WM_VEL_PRINTPREVIEW = 5032,
    WM_VEL_SYNCTIMER = 5033,
    WM_VEL_PRINTDESIGN = 5034,
    WM_VEL_ORDEREXCHANGE = 5035,
    WM_VEL_PRINTSET = 5037,
    WM_VEL_CLOSEFUNCTAB = 7108,
    WM_VEL_NEWVERSION = 9001,
    WM_VEL_IGNORED1 = 9003,
    WM_VEL_IGNORED2 = 9005,
    WM_VEL_SECONDSCREEN = 1229,
    // Private: the GSM worker arms timer 6 (lParam ms) and reports an empty SIM card.
    WM_VEL_GSMTIMER = 0x8000 + 0x291,
    WM_VEL_SIMEMPTY = 0x8000 + 0x292,
    // Private: a synchronisation worker arms (lParam ms) or stops (lParam 0) timer wParam.
    WM_VEL_SYNCTIMERSET = 0x8000 + 0x293,
    // Private: a synchronisation run changes the window's state (wParam what, lParam how) or, with
    // wParam 0, hands over a request it waits for (lParam owns it).
    WM_VEL_SYNCUI = 0x8000 + 0x294,
    // Private: the online-report thread changes the window (wParam what, lParam how).
    WM_VEL_ONLINEREPORT = 0x8000 + 0x2A1,
};

// Control ids of the main window.
enum {
    IDC_MAIN_SKIN = 1003,
    IDC_MAIN_USERCENTER = 1005,
    IDC_MAIN_CLOUDLOGIN = 1011,
    IDC_MAIN_WEBSITE = 1012,
    IDC_MAIN_CHAT = 1016,
    IDC_MAIN_SYSMENU = 1017,
    IDC_MAIN_HOME = 1020,
    IDC_MAIN_SETTINGS = 1021,
    IDC_MAIN_WEB = 1023,
    IDC_MAIN_CALLLIST = 1024,
    IDC_MAIN_CLOSE = 1027,
    IDC_MAIN_HELP = 1028,
    IDC_MAIN_MAX = 1066,
    IDC_MAIN_MIN = 1067,
    IDC_MAIN_FEEDBACK = 1079,
    IDC_MAIN_MESSAGE = 1212,
    IDC_MAIN_TAB = 1234,
    IDC_MAIN_SHORTCUTBAR = 1238,
    IDC_MAIN_BROADCAST = 11001,
    ID_MODULE_FIRST = 9500,
    ID_MODULE_LAST = 9600,
};

// System menu commands.
enum {
    ID_SYS_UPDATE = 2001,
    ID_SYS_ABOUT = 2002,
    ID_SYS_LOCK = 2008,
    ID_SYS_PHONEBOX = 2009,
    ID_SYS_RESTART = 2012,
    ID_SYS_SETTINGS = 2014,
    ID_SYS_WELCOME = 2015,
};

// One row of the user's function list.
struct FUNCINFO {
    CString FuncName;
    CString FuncCode;
    CString AppDllCode;
    CString AppDllPath;
    int FuncType = 0;
    int FuncStyle = 0;
    int Status = 0;
    CString ParentCode;
    CString FuncFlag;
    CString BigIco;
    int IsPrivCode = 0;
    int IsEnable = 0;
    CString PrivCode;
};

struct MODULEBTN {
    CString FuncName;
    CString FuncCode;
    CString BigIco;
    CString AppDllCode;
    CString ParentCode;
    int FuncType = 0;
    int FuncStyle = 0;
    int Status = 0;
    CVelToolRadio* pBtn = nullptr;
};

class CVelMainDlg : public CDialog, public CPluginMain, public CBaseMultiThread {
public:
    explicit CVelMainDlg(CString strArg = CString(), CWnd* pParent = nullptr);
    ~CVelMainDlg() override;

    // The page made for a built-in function code (filled by the modules that
    // build those pages); a code without a maker opens nothing.
    using PageMaker = std::function<CWnd*(CVelMainDlg* pMain)>;
    static std::map<CString, PageMaker>& BuiltinPages();
    // Windows of other modules the main window opens: the operator login
    // (IDOK lets the operator in), the settings shell's page choice, and the
    // dialogs of the system menu and message 5030 (keyed by command id, by
    // 50000 + sub-code).
    static std::function<int(CVelMainDlg*)>& LoginWindow();
    static std::function<void(CWnd*, CString)>& SettingsPageSelector();
    static std::map<UINT, std::function<void(CVelMainDlg*)>>& Hooks();
    // Sub-codes of message 5030 whose dialogs need its lParam (function and
    // bill-extension set-up).
    static std::map<UINT, std::function<void(CVelMainDlg*, LPARAM)>>& MessageHooks();

    // Plug-in host.
    BOOL OpenFunction(CString strFuncCode, int nOpenMode);
    // The customer card a shop opens: the service shop's (FKHGLXZ02) for
    // FKHGLXZ01 while a service page is switched on; any other code as is.
    static CString CustomerCardCode(const CString& strFuncCode);
    // The edition the program folder's settings name (SYSCONFIG VELSOFTVER:
    // "STD", a clinic's "ZHY"); "STD" when none or no name.
    static CString Edition();
    // False for a function of the list whose privilege the operator lacks.
    bool MayOpenFunction(const CString& strFuncCode) const;
    // Whether the operator holds the right the function's row names (the
    // administrator holds all), for a door that reaches part of it directly.
    bool HoldsFunctionRight(const CString& strFuncCode) const;
    CString GetPluginFileByCode(CString strFuncCode) const;
    HMODULE LoadPluginDll(CString strFile);
    CWnd* LoadPluginItem(CString strFuncCode, CPluginMain* pMain);
    int FreePluginItem(CString strFuncCode);
    void FreeAllPluginItem();
    int OnPluginCommand(int nCmd, INT_PTR p1, INT_PTR p2, INT_PTR p3, INT_PTR p4) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    int PluginPreTranslateMessage(MSG* pMsg);

    // Function menu and frame.
    void RefreshFuncMenu(BOOL bLayout);
    int LoadFuncList();
    void FreeFuncList();
    void CreateModuleButtons();
    void FreeModuleButtons();
    void LayoutModuleButtons();
    void LayoutControls();
    void DrawMainFrame(CDC* pDC);
    void ToggleMaximize();
    void SelectTitleBackground(int nIndex);
    CString CaptionText() const;

    // Start-up pieces.
    void AdjustFuncTable();
    // The report catalogue and the shop texts are the print host's.
    void LoadShopLogo();
    BOOL LoadRptList();
    const CRptEntry* FindRptByName(CString strRptName);
    CString GetMachineCode(BOOL bRenew);
    void UpdateCloudUserButton();
    // The cloud account and the shop name as the synchronisation workers
    // read them: written on the window's thread, copied under one lock.
    void SetCloudAccount(const CString& strUser, const CString& strPsw);
    void SetMobShopName(const CString& strShop);
    void CopyHostTexts(CString& strUser, CString& strPsw, CString& strShop) const;
    // The machine's GUID, agent number and referrer, under the same lock: the
    // usage-log, broadcast and online-report workers read them.
    void SetSysIds(const CString& strGuid, const CString& strAgentNo, const CString& strReferrer);
    void CopySysIds(CString& strGuid, CString& strAgentNo, CString& strReferrer) const;
    void RunClearAllData();
    void RegOCXCtrl();

    // Operations of other modules (print, import, synchronisation, usage log,
    // cloud); they do nothing until those modules are built.
    void ShowPrintDlg(int nMode, CString strRptName, int nCopies);
    void AddEventLog(CString strCode);
    void UplodadLog();
    void OpenEventDB();
    void CloseEventDB();
    // The usage-event log (client/src/cloud/MainWindowReport.cpp), its
    // close-upload flag, and the online-report thread's body and messages.
    CUsageEventLog& EventLog();
    std::shared_ptr<CUsageEventLog> m_pEventLog;
    std::atomic<int> m_bUploadAllLog{0};
    void SubmitOnline();
    LRESULT OnOnlineReportUi(WPARAM wParam, LPARAM lParam);
    enum { REPORT_LIGHTAPPS = 1, REPORT_MOBSYNC = 2, REPORT_WEBSYNC = 3 };
    CString m_strAgentNo;
    CString m_strAppVersion;
    // The extension's log-out from the mobile server at closing.
    void ClientLogout();
    void DoWebUpdate();
    void GetBroadcast();
    // Broadcasts and the server message window (client/src/cloud/Broadcast.cpp).
    void ShowBroadcastMsg();
    void OnMsgButton();
    // Timer 41 once BroadCast.txt was written (posted: the worker touches no window).
    static constexpr UINT TIMER_BROADCASTMSG = 41;
    CString m_strCurMsgMD5;      // digest of the titles shown by the last signal
    CString m_strSelMsgTitle;    // the message the server message window opens at
    CString m_strMsgLogo;        // the message button's picture
    CDialog* m_pMyMsgDlg = nullptr;
    // Background downloads and the reseller code files (VelMainDlgDownload.cpp).
    void DownloadHelp();
    void DownloadMedia(int bFlag);
    int LoadAgentCode();
    // Where the media archive is fetched and the digest it must have.
    static CString MediaArchiveUrl();
    static CString& MediaArchiveDigest();
    // Percent done of the running help download; -1 when none runs.
    int HelpDownloadProgress() const;
    void ShowFuncHelp();
    void ShowWelcome();
    LRESULT ResetFuncHelp(WPARAM, LPARAM);
    void ScanMonitors();

    // Worker-thread base.
    void Run(int nThreadType) override;
    void OnTimer(UINT_PTR nIDEvent) override;

    // Tool tips and message boxes of the main window (icon 96, 1000 ms, 380 by 32).
    void ShowTip(CString strText);
    int AskQuestion(CString strText, CWnd* pParent);

    // What tests and other modules read.
    CMainTabCtrl& TabCtrl() { return m_tabCtrl; }
    CShortCutBar* ShortCutBar() const { return m_pShortCutBar; }
    CPopupShortCut* PopupShortCut() const { return m_pPopupShortCut; }
    CDialog* MoreFuncPopup() const { return m_pMoreFuncDlg; }
    const std::vector<FUNCINFO*>& FuncList() const { return m_funcList; }
    const std::vector<MODULEBTN*>& ModuleButtons() const { return m_moduleBtns; }
    const std::map<CString, CPluginItem*>& PluginItems() const { return m_mapPluginItem; }
    const std::map<CString, HMODULE>& PluginDlls() const { return m_mapPluginDll; }
    BOOL IsMaximized() const { return m_bMaximized; }
    CRect NormalRect() const { return m_rcNormal; }
    CRect AccountRect() const { return m_rcAccount; }
    CRect LogoRect() const { return m_rcLogo; }

    // The print dialog (report engine); until it is built no print request shows anything.
    static std::function<void(CVelMainDlg*, int nMode, CString strRptName, int nCopies)>& PrintDialog();
    // Runs of the worker-thread base the timers started, in order (user-interface thread).
    std::vector<int> m_startedRuns;

    // Set once OnInitDialog has finished.
    int m_bInitDone = 0;
    int m_bInitFailed = 0;
    // The session ended while the window was still starting: it closes once started.
    int m_bEndRequested = 0;
    // The main window's title: "Brenmora" (or the brand's) and the version.
    static CString MainWindowTitle();

    std::atomic<int> m_bBusy{0};
    std::atomic<int> m_bReady{1};
    std::atomic<int> m_bClosing{0};
    std::atomic<int> m_bGroupRun1013{0};
    std::atomic<int> m_bGroupRun1017{0};
    // Packet synchronisation: the runs share these with the window
    // (m_bGroupRun1013 is their busy flag).
    std::atomic<int> m_bApplyAllowed{1};
    // Set while the start's login is owed: no packet is applied before an
    // operator has logged in.
    std::atomic<int> m_bLoginHeld{0};
    // The caller-ID pop-up and the add-contact dialog wait while the screen
    // is locked or the login is owed; the call that came meanwhile shows after.
    bool CallerWindowsHeld() const;
    void HideCallerWindows();
    void ReleaseCallerWindows();
    void ShowCallerPopup(const CString& strNumber);
    CString m_strHeldCaller;
    bool m_bCallerPopupHidden = false;
    bool m_bRunDisabledWindow = false;
    std::atomic<int> m_bAutoApplyDownload{0};
    CSyncRuns& SyncRuns();
    std::shared_ptr<CSyncRuns> m_pSyncRuns;
    // Run 1010's mobile-report sends and their job (a test puts its own in
    // before the runs are first made).
    std::shared_ptr<IMobReportSender> m_pMobSender;
    // The mobile-report job record, shared by run 1010, the service page and
    // the run page; its destruction stops a running base upload.
    std::shared_ptr<CDownloadJob> m_pMobJob;
    // The packet runs' timers 1013 and 1014, and the mobile service's 1010,
    // 1017 and 1018, armed (on) or killed (off): for the synchronisation
    // settings page, the cloud login, the account centre and the
    // online-report thread, which come with the cloud module.
    void SetWebSyncOnOff(BOOL bOn);
    void SetMobDataSyncOnOff(BOOL bOn);
    // The mobile job's percentage, shown by timer 1020.
    int MobJobProgress();
    mutable std::mutex m_hostTextsLock;
    int m_bHelpDue = 1;
    int m_bHelpDownload = 0;
    std::atomic<int> m_nProgressDone{0};
    std::atomic<int> m_nProgressTotal{0};
    int m_nMonitorCount = 0;
    int m_bFirstMonitorScan = 1;
    std::vector<CRect> m_monitors;
    CLoadingDlg* m_pLoadingDlg = nullptr;
    // The maker's broadcast strip in the status bar.
    CVelBroadCastWnd* m_pBroadCastWnd = nullptr;

protected:
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    void OnOK() override {}
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnShowWindow(BOOL bShow, UINT nStatus) override;
    void OnGetMinMaxInfo(MINMAXINFO* lpMMI) override;
    LRESULT OnNcHitTest(CPoint point) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnLButtonDblClk(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnMouseLeave() override;
    DialogTemplate GetTemplate() const override;

public:
    // Messages.
    LRESULT OnTabPageShown(WPARAM wParam, LPARAM lParam);
    void MarkModuleOf(const CString& strFuncCode);
    LRESULT OnTabPageClose(WPARAM wParam, LPARAM lParam);
    LRESULT OnTabPageFocus(WPARAM wParam, LPARAM lParam);
    LRESULT OnSyncTimerMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnSyncTimerSet(WPARAM wParam, LPARAM lParam);
    LRESULT OnSyncUi(WPARAM wParam, LPARAM lParam);
    // Sets the open synchronisation settings page's new-data flag and badge.
    void MarkSyncPageNewData(bool bNewData);
    LRESULT OnOpenFuncMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnShortCutMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnOpenFuncByCode(WPARAM wParam, LPARAM lParam);
    LRESULT OnAppInstalled(WPARAM wParam, LPARAM lParam);
    LRESULT OnReloadMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnShowMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnFreePlugins(WPARAM wParam, LPARAM lParam);
    LRESULT OnRestartProgram(WPARAM wParam, LPARAM lParam);
    LRESULT OnOpenWithText(WPARAM wParam, LPARAM lParam);
    LRESULT OnEventLogMessage(WPARAM wParam, LPARAM lParam);
    LRESULT CloseModuleTabs(WPARAM wParam, LPARAM lParam);
    LRESULT OnPrintMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnPrintPreviewMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnPrintDesignMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnPrintSetMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnOrderExchange(WPARAM wParam, LPARAM lParam);
    LRESULT OnCloseFuncTab(WPARAM wParam, LPARAM lParam);
    LRESULT OnNewVersion(WPARAM wParam, LPARAM lParam);
    LRESULT OnIgnored(WPARAM wParam, LPARAM lParam);
    LRESULT OnSecondScreen(WPARAM wParam, LPARAM lParam);
    LRESULT OnDataDiff(WPARAM wParam, LPARAM lParam);
    LRESULT OnGsmSend(WPARAM wParam, LPARAM lParam);
    LRESULT OnSmsLowBalance(WPARAM wParam, LPARAM lParam);
    void OnSysMenuCommand(UINT nID);
    void OnModuleButton(UINT nID);
    void OnCloseCommand();
    void OnSysMenuButton();
    void OnUserCenter();
    void OnOnlineChat();
    void OpenMoreFuncPopup(CString strModule, int x, int y);
    void OpenFuncSetPopup(CString strModule);

    // The desktop ends the session (or the program got SIGTERM).
    void OnEndSession();

    // ---- Devices: caller-ID box, call windows, SMS, second screen (client/src/devices) ----
    int OpenPhoneBox();
    void InitPhoneChannels();
    CString GetChannelModuleText(int nChannel);
    void ReleaseCallRecord(int nChannel);
    LRESULT OnPhoneBoxEvent(WPARAM wParam, LPARAM lParam);
    LRESULT OnChannelStatus(WPARAM wParam, LPARAM lParam);
    void OnOpenPhoneBoxCommand();
    void OpenCallList();
    void RunAddContact(CString strTel, CString strName, CString strNote);
    LRESULT OnGsmTimer(WPARAM wParam, LPARAM lParam);
    LRESULT OnSimCardEmpty(WPARAM wParam, LPARAM lParam);
    void SendGsmOutbox(CString strSca, CString strTels, CString strText, CString strUserName);
    void GetAndSendGsmMessage();
    void SendBirthdaySms();
    void InitGsmModem();
    void StartGsmWorker();
    void CreateSecondScreen();
    void FreeDevices();
    // Waits the time unless the window closes first; false when it closes.
    bool PauseUnlessClosing(DWORD dwMs);
    int m_bPhoneBoxOpen = 0;
    std::vector<CSwitchChannel*> m_arrChannels;
    CNewCallDlg* m_pNewCallDlg = nullptr;
    CCallListDlg* m_pCallListDlg = nullptr;
    CSecondDlg* m_pSecondDlg = nullptr;
    CSMSHelper* m_pSMSHelper = nullptr;
    std::atomic<int> m_bGsmRunning{0};
    UINT m_nGsmTimerMs = 0; // the period the GSM worker last armed timer 6 with

    // Runs fn on the slot's thread; false, at once, while the slot's previous
    // run goes on (a timer tick is skipped rather than waited for).
    bool StartWorker(int nSlot, std::function<void()> fn);
    // Thread slots: app-market refresh, broadcast poll, usage-log upload,
    // help download, media download, GSM outbox, birthday greetings.
    enum { SLOT_APPINFO, SLOT_BROADCAST, SLOT_UPLOAD, SLOT_HELP, SLOT_MEDIA, SLOT_GSM, SLOT_BIRTHDAY, SLOT_COUNT };

private:
    void StopWorkers();
    void AutoBackup();
    void PublishSettings();
    void Timer2Login();
    void MoveErrorPackets();
    void BuildShortCuts();
    void SetupButtons();
    void CheckFirstModule();
    void ClearModuleHot();
    CString ProgramFile(CString strRelative) const;

    CString m_strAppPath;
    std::vector<FUNCINFO*> m_funcList;
    std::map<CString, CPluginItem*> m_mapPluginItem;
    std::map<CString, HMODULE> m_mapPluginDll;
    std::vector<MODULEBTN*> m_moduleBtns;
    CStringArray* m_pCloudRecord = nullptr;

    CMainTabCtrl m_tabCtrl;
    CShortCutBar* m_pShortCutBar = nullptr;
    CPopupShortCut* m_pPopupShortCut = nullptr;
    CDialog* m_pMoreFuncDlg = nullptr;

    CVelBtn m_btn[16];
    int m_nDBVersion = 56;
    CString m_strMainLogo;
    CString m_strUserPic;
    CString m_strReferrer;
    CString m_strSysGUID;
    CString m_strUserType;
    CString m_strUserTypeStatus;
    int m_nTitleBg = 6;
    CString m_strCaptionFont = L"宋体";
    CFont m_fontCaption;

    BOOL m_bMaximized = FALSE;
    CRect m_rcNormal;
    int m_bPressed = 0;
    int m_bTracking = 0;
    int m_bAccountHover = 0;
    CRect m_rcLogo;
    CRect m_rcAccount;
    int m_bInHelp = 0;

    std::thread m_workers[SLOT_COUNT];
    std::atomic<bool> m_workerBusy[SLOT_COUNT]{};
    // The transfers of the two downloads: their progress, and a stop at shut-down.
    CDownLoadTask m_helpTask, m_mediaTask;
    std::atomic<int> m_bHelpRunning{0};
};

// The window through which the process reaches its main window.
CVelMainDlg* VelMainDlg();
