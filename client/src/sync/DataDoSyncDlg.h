// The page on which the user synchronises by hand (function "SYNC"): the
// packets waiting to go up and those come down, checking the server and
// downloading, uploading this PC's packets and applying the downloaded ones,
// and on the host the push of its whole database to the shop's extension
// PCs, the discarding of what they uploaded, unattended mode and the upload
// of the mobile-report data. Transfers run on the page's own worker while
// the loading pop-up shows; the worker reports by posted message.
#pragma once

#include "AfxWin.h"
#include "BaseMultiThread.h"
#include "Dialog.h"
#include "DownLoadTask.h"
#include "VelListCtrl.h"
#include "VelToolBar.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class CLoadingDlg;
class CVelMainDlg;

// What the worker is handed for one transfer; freed by the worker.
struct SyncRunRequest {
    CString strVersion;
    CString strUrl;
    CString strArchive;
    CString strNames;
    int nKind = 0;
    class CDataDoSyncDlg* pPage = nullptr;
    // What was prepared on the user-interface thread for the send.
    std::shared_ptr<void> prepared;
};

class CDataDoSyncDlg : public CDialog, public CBaseMultiThread {
public:
    enum { IDD = 203, IDC_LIST = 1258, IDC_TOOLBAR = 13001 };
    enum { TOOL_CHECK = 101, TOOL_SYNC = 102, TOOL_PUSH = 103, TOOL_IGNORE = 104, TOOL_UNATTENDED = 105,
           TOOL_MOBILE = 106 };
    enum { COL_NO, COL_KIND, COL_DATA, COL_STATE, COL_DELETE, COL_VIEW, COL_FILE, COL_COUNT };
    enum { KIND_DOWNLOAD = 0, KIND_UPLOAD = 1, KIND_PUSH = 2, KIND_MOBILE = 4, KIND_FAILED = -1 };
    enum { MSG_FINISH = 4058 };

    CDataDoSyncDlg(CVelMainDlg* pMain, CWnd* pParent = nullptr);
    ~CDataDoSyncDlg() override;
    BOOL Create(CWnd* pParent);

    // kind 1 both folders, 2 the upload folder, 3 the download folder.
    void LoadFileList(int nKind, BOOL bClear);
    void CheckData();
    void UploadData();
    void PushBaseDB();
    // Starts 立即同步 as its tool-bar item does (the main window's close
    // question asks for it when the page is open already).
    void SyncNow() { OnToolBarClick(TOOL_SYNC); }

    // The worker's body for one request (from StartThread's kind).
    void Run(int nThreadType) override;

    // The mobile-report upload: the refresh of the report database
    // (CVelDataCommon::CopyAllData2MobDB) and its upload
    // (CVelDataCommon::SendUpdateFiles), both true on success, and the
    // progress in percent of the main window's job (CDownloadJob::GetProgress).
    // The main window fills them on its job; empty, the run fails with its
    // message.
    static std::function<bool()>& MobReportRefresh();
    static std::function<bool()>& MobReportSend();
    static std::function<int()>& MobReportProgress();
    // Asks that job to end (true) when the page closes during its run, and
    // clears the request (false) once the run has ended.
    static std::function<void(bool)>& MobReportStop();

    // What tests look at.
    CVelListCtrl& List() { return m_list; }
    CVelToolBar& ToolBar() { return m_toolbar; }
    CLoadingDlg* Loading() const { return m_pLoading; }
    bool Transferring() const { return RunningThreads() > 0; }
    CString SearchTime() const { return m_strSearchTime; }
    // Reports of the worker taken so far.
    int Finished() const { return m_nFinished; }
    // The page's process-wide login-background flag (unattended mode).
    static std::atomic<int>& LoginBackgroundShowing();

protected:
    DialogTemplate GetTemplate() const override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnDestroy() override;
    void OnOK() override {}
    void OnCancel() override;

private:
    LRESULT OnToolBarMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnListLinkClick(WPARAM wParam, LPARAM lParam);
    LRESULT OnFinish(WPARAM wParam, LPARAM lParam);
    void OnToolBarClick(int nId);
    void ListFolder(const CString& strFolder, bool bDownload);
    void IgnoreExtensionData();
    void RunUnattended();
    void StartMobileUpload();
    // Shows the pop-up and hands the request to the worker.
    void StartRun(SyncRunRequest* pRequest, const wchar_t* pszText);
    // The worker's report: the text goes with the message and is freed by
    // whoever takes it (the page, or the page's end when it is gone).
    void Report(int nKind, const CString& strText);
    void ShowTip(const CString& strText);
    void ShowServerError(const CString& strReply, const wchar_t* pszWhat);
    // The main window's sync-running flag, waited for while a timed run holds it.
    bool TakeSyncFlag();
    void RunRequest(SyncRunRequest& request);
    CString ShopName() const;
    void HostTexts(CString& strUser, CString& strPassword) const;

    CVelMainDlg* m_pMain;
    CVelListCtrl m_list;
    CVelToolBar m_toolbar;
    CLoadingDlg* m_pLoading = nullptr;
    CDownLoadTask m_task;
    CString m_strSearchTime;
    bool m_bCheckClicked = false;
    bool m_bSyncClicked = false;
    int m_nFinished = 0;
    // The request waiting for the worker (taken by Run).
    std::mutex m_requestLock;
    SyncRunRequest* m_pPending = nullptr;
    // Set while the page goes away: the worker stops waiting.
    std::atomic<int> m_bClosing{0};
    // Whether this page's worker holds the main window's flag.
    std::atomic<int> m_bOwnsFlag{0};
    // Whether this page's worker builds or sends the report database.
    std::atomic<int> m_bMobRun{0};
};
