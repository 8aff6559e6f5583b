// CDownloadJob: the mobile-report job record the main window holds for its
// whole life. The thread running a report send writes it; the windows'
// timers read its progress.
#pragma once

#include "afx.h"
#include "DownLoadTask.h"

#include <atomic>
#include <memory>

// 0 when a base build starts, raised by 5 per stage up to 30, 100 once the
// base was accepted. Read by timers on another thread, hence atomic.
extern std::atomic<int> g_nMobStagePercent;

class CDownloadJob {
public:
    CDownloadJob();
    // Stops a transfer still running on the task; the transfer's own
    // reference keeps the task alive until it has seen the stop.
    ~CDownloadJob();
    CDownloadJob(const CDownloadJob&) = delete;
    CDownloadJob& operator=(const CDownloadJob&) = delete;

    // Overall percentage 0 to 100: the stage, and during the upload (stage
    // 30 and above) the upload's share of what is left.
    int GetProgress() const;

    // The task an upload runs with: the uploading thread keeps this
    // reference for as long as it transfers.
    std::shared_ptr<CDownLoadTask> Task() const { return m_pTask; }

    // A window that closes asks the job to end: the base build stops at its
    // next rows and the upload after its current chunk, both reporting a
    // failure. Cleared by the one who asked, once its run has ended.
    void RequestStop();
    void ClearStop() { m_bStop = false; }
    bool StopRequested() const { return m_bStop.load(); }

    CString m_strDBVer;
    CString m_strBaseDBVer;
    CString m_strShopName;

private:
    std::shared_ptr<CDownLoadTask> m_pTask;
    std::atomic<bool> m_bStop{false};
};

namespace vel::mob {

// SENDMOBDB, the one lock on mobile-report sends shared by the upload run,
// the service page and the run page: taken by compare-and-set on the named
// store, so two callers never both get it. "0", "" and a missing value are
// free; "1" is held.
bool TakeSendLock();
void GiveBackSendLock();

} // namespace vel::mob
