// Downloading and installing an app of the app market: the version gate,
// where the file goes, the account check before a download tied to the
// cloud account, the download on a thread of its own with the progress on
// the app's card, and the installation by app code once the file's digest
// is the one the catalogue gives.
#pragma once

#include "AfxWin.h"
#include "DownLoadTask.h"
#include "VelAppListCtrl.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace vel::appmarket {

// Whether this program (its version text) may install an app that asks for
// `strNewVersion`. An empty requirement, or a text the version compare does
// not read (under seven characters), refuses nothing; the versions are
// compared as numbers, part by part.
bool ProgramNewEnough(const CString& strProgramVersion, const CString& strNewVersion);

// Where an app's file goes below the install folder, and whether the
// download is tied to the cloud account. `strName` is empty when the
// catalogue gives no usable plain file name.
struct AppTarget {
    CString strName;
    bool bAccount = false;
};
AppTarget DownloadTarget(const CString& strAppCode, const CString& strUrl, const CString& strExpanPropt);

// The installation by app code.
enum class InstallKind { FullInstaller, HelpPack, PrintTemplate, SilentInstaller };
InstallKind KindOfApp(const CString& strAppCode);
// The silent installers marked installed as soon as they are started.
bool MarkedAtStart(const CString& strAppCode);

// What the download reports to its page.
enum : UINT {
    WM_APP_DOWNLOADED = 4058, // wParam 1 done, 0 failed; the downloader holds the file
    kProgressTimer = 1,
};

// One page's downloads: at most one at a time, its progress on a card of the
// page's card list (timer 1), and the installation when it ends. Tips and
// questions show over the page; the timer and the thread's message 4058 go
// to `pNotify`, which forwards them here and calls Stop before it goes.
class CAppDownloader {
public:
    CAppDownloader(CWnd* pPage, CVelAppListCtrl* pList, CDownLoadTask* pTask, CWnd* pNotify);
    ~CAppDownloader();
    CAppDownloader(const CAppDownloader&) = delete;
    CAppDownloader& operator=(const CAppDownloader&) = delete;

    // Message 4054: 1 when a download was started.
    int Download(int nRow, const tagListItemInfo* pCard);
    // Message 4061: asks first; 1.
    int Reinstall(int nRow, const tagListItemInfo* pCard);
    // Message 4058 from the download thread.
    LRESULT OnDownloaded(WPARAM wParam);
    // Timer 1 of the page.
    void OnProgressTimer();
    // Ends a running download after its current block and waits for its
    // thread; nothing is installed afterwards.
    void Stop();

    bool Running() const { return m_bRunning; }
    // Installs a downloaded file by app code once its digest is accepted.
    // The file is deleted when it is refused. 1 when it was installed.
    int Install(const CString& strAppCode, const CString& strFile);

private:
    void ShowTip(const CString& strText, int nMs);
    bool MayInstall();
    void EndProgress();
    void Run(CString strUrl, CString strFile);

    CWnd* m_pPage;
    CVelAppListCtrl* m_pList;
    CDownLoadTask* m_pTask;
    CWnd* m_pNotify;
    std::thread m_thread;
    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bStopping{false};
    std::atomic<bool> m_bOk{false};
    // The app being fetched, read on the interface thread once the thread posted.
    CString m_strCode;
    CString m_strName;
    CString m_strFile;
    int m_nRow = -1;
};

} // namespace vel::appmarket
