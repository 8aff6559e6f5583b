// The packet-synchronisation runs of the main window's worker thread: the
// upload of the outgoing packets and of the whole database as a new
// baseline. They reach the window only through the interfaces below, so they
// run the same under a test's fake clock as under the window's timers.
#pragma once

#include "afx.h"

#include <atomic>
#include <functional>

// The main window's timers as the runs arm them (any thread).
class ISyncTimers {
public:
    virtual ~ISyncTimers() = default;
    virtual void SetTimer(int nId, int nElapseMs) = 0;
    virtual void KillTimer(int nId) = 0;
};

// Messages for the user-interface thread (5030 with its sub-codes, host
// commands); the worker never touches a window itself.
class ISyncSink {
public:
    virtual ~ISyncSink() = default;
    virtual void Post(int nMsg, int nSubCode, const CString& strText) = 0;
};

// Applies the text of one downloaded packet; the file name is for its journal.
// Non-zero on success.
class ISyncApplier {
public:
    virtual ~ISyncApplier() = default;
    virtual int ApplySyncFile(const CString& strText, const CString& strFileName) = 0;
};

// The cloud account of the host interface at the time of the run.
struct SyncHostTexts {
    CString strUser;
    CString strPassword;
    CString strShopAlias;
};

// Flags the runs share with the main window; they stay the window's.
struct SyncFlags {
    std::atomic<int>& webSyncBusy;
    std::atomic<int>& applyAllowed;
    std::atomic<int>& autoApplyDownload;
};

class CSyncRuns {
public:
    CSyncRuns(SyncFlags flags, ISyncTimers& timers, std::function<SyncHostTexts()> hostTexts, ISyncSink& sink,
              ISyncApplier* pApplier = nullptr);

    // One run of the given kind (the id of the timer that started it).
    // Returns false when the kind is not one of these runs.
    bool Run(int nThreadType);

    void UploadPackets();  // 1013
    void UploadDatabase(); // 1015

    static constexpr int kUploadPeriodMs = 240000;

private:
    // The encrypted parameter of an upload; false when a value was refused.
    static bool UploadUrl(CString& strUrl, std::initializer_list<CString> values);

    SyncFlags m_flags;
    ISyncTimers& m_timers;
    std::function<SyncHostTexts()> m_hostTexts;
    ISyncSink& m_sink;
    ISyncApplier* m_pApplier;
};
