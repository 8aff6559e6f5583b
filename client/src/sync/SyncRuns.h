// The packet-synchronisation runs of the main window's worker thread: the
// upload of the outgoing packets and of the whole database as a new
// baseline, the update check with its download, and the application of the
// downloaded packets. They reach the window only through the interfaces
// below, so they run the same under a test's fake clock as under the
// window's timers.
#pragma once

#include "SyncPacketRead.h"
#include "afx.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The main window's timers as the runs arm them (any thread).
class ISyncTimers {
public:
    virtual ~ISyncTimers() = default;
    virtual void SetTimer(int nId, int nElapseMs) = 0;
    virtual void KillTimer(int nId) = 0;
    // The runs' fixed pauses (between pictures, after a transfer) go
    // through here, so a test's clock can count them instead of waiting.
    virtual void Pause(int nMs) { std::this_thread::sleep_for(std::chrono::milliseconds(nMs)); }
};

// Messages for the user-interface thread (5030 with its sub-codes, host
// commands, the window's state while packets are applied); the worker never
// touches a window itself.
class ISyncSink {
public:
    enum {
        kMsgOpenFunc = 5030, // sub-code 301 (restart question, answered before Post returns) or 302 (text shown)
        kCmdPrint = 114,     // print the report strText once; returns after the print was made
        kMobHot = 1,         // sub-code 1: new packets wait (button hot, page flagged); 0: back to normal
        kApplying = 2,       // sub-code 1: disable the window and show the loading pop-up; 0: undo both
        kLoading = 3,        // sub-code 1: the loading pop-up with strText (and the mobile job's bar); 0: hidden
    };
    virtual ~ISyncSink() = default;
    virtual void Post(int nMsg, int nSubCode, const CString& strText) = 0;
};

// Applies the text of one downloaded packet; the file name is for its journal.
// Above 0 on success; 0 when the packet was refused (it is set aside);
// kDatabaseFailed when the database could not take it (busy, full, I/O
// error): the packet stays where it is and the run ends, to try again at
// the next run.
class ISyncApplier {
public:
    static constexpr int kDatabaseFailed = -1;
    virtual ~ISyncApplier() = default;
    virtual int ApplySyncFile(const CString& strText, const CString& strFileName) = 0;
    // The same with the file's bytes in UTF-8, as the run reads them.
    virtual int ApplySyncBytes(const std::string& utf8, const CString& strFileName)
    {
        return ApplySyncFile(CString(utf8), strFileName);
    }
    // The run reads the next few packets on a thread of its own while one is
    // applied: ReadAhead there (what needs no database, safe on any
    // thread), ApplyRead at the packet's turn, in order (what it leaves in
    // the packet is freed on the reading thread).
    virtual vel::apply::ReadPacket ReadAhead(std::string utf8)
    {
        vel::apply::ReadPacket packet;
        packet.bytes = std::move(utf8);
        return packet;
    }
    virtual int ApplyRead(vel::apply::ReadPacket& packet, const CString& strFileName)
    {
        return ApplySyncBytes(packet.bytes, strFileName);
    }
    // A run of packets in one transaction: BeginBatch before the first;
    // EndBatch(true) commits those applied since and is true only when they
    // are in for good (the run deletes their files only then). An applier
    // without batches answers false to BeginBatch and applies each alone.
    virtual bool BeginBatch() { return false; }
    virtual bool EndBatch(bool bCommit) { return bCommit; }
};

// The packets applied to this program's database by the main business class.
class CBllSyncApplier : public ISyncApplier {
public:
    int ApplySyncFile(const CString& strText, const CString& strFileName) override;
    int ApplySyncBytes(const std::string& utf8, const CString& strFileName) override;
    vel::apply::ReadPacket ReadAhead(std::string utf8) override;
    int ApplyRead(vel::apply::ReadPacket& packet, const CString& strFileName) override;
    bool BeginBatch() override;
    bool EndBatch(bool bCommit) override;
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
    // Non-zero while the start's login is owed: nothing is applied.
    std::atomic<int>* loginHeld = nullptr;
    // Set by the scheduler before a member-card run (and cleared by the
    // mobile runs at their end): runs 1017 and 1018 never overlap.
    std::atomic<int>* mobSyncBusy = nullptr;
};

// The mobile-report sends run 1010 hands over to, and the one lock on them
// (the named value SENDMOBDB) shared with the service page and the run
// page, so that two sends never run at once. The main window's sender runs
// the report operations of CVelDataCommon on its job record.
class IMobReportSender {
public:
    virtual ~IMobReportSender() = default;
    // Takes SENDMOBDB when it is free (compare-and-set); false: held elsewhere.
    virtual bool TakeSendLock() = 0;
    virtual void ReleaseSendLock() = 0;
    // The change files made since the baseline (PrepareMobJsonFiles).
    virtual void SendChanges() = 0;
    // The whole report database: built (CopyAllData2MobDB), then sent
    // (SendUpdateFiles) when the build succeeded.
    virtual bool BuildBase() = 0;
    virtual void SendBase() = 0;
    // The job's overall percentage (CDownloadJob::GetProgress), 0 to 100.
    virtual int Progress() = 0;
};

class CSyncRuns {
public:
    CSyncRuns(SyncFlags flags, ISyncTimers& timers, std::function<SyncHostTexts()> hostTexts, ISyncSink& sink,
              ISyncApplier* pApplier = nullptr);

    // One run of the given kind (the id of the timer that started it).
    // Returns false when the kind is not one of these runs.
    bool Run(int nThreadType);

    void UploadPackets();    // 1013
    void CheckAndDownload(); // 1014
    void UploadDatabase();   // 1015
    void DoWebUpdate();      // 1016, and from 1014 in quiet mode
    void SendMobData();      // 1010 on the host
    void SendVipCards();     // 1017
    void GetVipCards();      // 1018
    void PictureAutoSync();  // 1019
    // 1 when the local picture is current afterwards; 0 when it could not
    // be had (refused transfer, wrong digest): the run is then incomplete.
    int DownloadPicture(const CString& strFileName, const CString& strMD5, const CString& strLocalPath);

    // The mobile-report sender of run 1010 (the window's; a test's).
    void SetMobSender(std::shared_ptr<IMobReportSender> sender) { m_mobSender = std::move(sender); }

    // The service switches: the timers of the packet runs and of the
    // mobile-report runs armed (on) or killed (off).
    static void SetWebSyncOnOff(ISyncTimers& timers, bool bOn);
    static void SetMobDataSyncOnOff(ISyncTimers& timers, bool bOn);

    // Progress of the application (the packet being applied, from 1, and
    // the count; the count is 0 again when it ends), read by the window's
    // timer 1016. The window binds its own counters.
    void BindProgress(std::atomic<int>& pos, std::atomic<int>& count)
    {
        m_pApplyPos = &pos;
        m_pApplyCount = &count;
    }
    int ApplyPos() const { return *m_pApplyPos; }
    int ApplyCount() const { return *m_pApplyCount; }

    // The sequence of a packet file name (digits after the last "_" of the
    // name up to its first "."; 0 when there are none).
    static long long PacketSequence(const CString& strName);
    // The "*.json" packets of the folder in the order they are applied.
    static std::vector<CString> OrderedPackets(const CString& strFolder);
    // Names of the folder's files matching the pattern, directories and
    // names beginning with "." left out.
    static std::vector<CString> ListFiles(const CString& strFolder, const wchar_t* pszPattern);
    // The maker's support number at the end of the failure message.
    static CString SupportTel();

    // A batch of received packets ends after this many packets or this long,
    // whichever comes first: one commit (and its disk sync) for up to 1000
    // packets, while the other thread's statements wait for the connection
    // a second at most and a crash costs a second's work at most. A host
    // applies some 2,000 packets a second: the second still ends a batch
    // first on a slow machine, and at 200 a day's packets paid for some
    // sixty syncs of the log where a dozen do.
    static constexpr int kApplyBatchPackets = 1000;
    static constexpr int kApplyBatchMs = 1000;

    static constexpr int kUploadPeriodMs = 240000;
    static constexpr int kCheckPeriodMs = 120000;
    static constexpr int kMobDataPeriodMs = 300000;
    static constexpr int kCardUploadPeriodMs = 180000;
    static constexpr int kCardDownloadPeriodMs = 240000;
    static constexpr int kPicturePeriodMs = 600000;

private:
    // Tells the user (302) and logs; a refused packet goes to
    // CSDataDown\\Error, while after a failure of the database the file
    // stays for the next run.
    void ReportApplyFailure(const CString& strName, bool bRefused);
    // A run that raised: logged, and the flags, timers and scratch files
    // of the run put back as its own end would have.
    void RecoverFromRaise(int nThreadType, bool bOwnsFlag, const CString& strWhat);

    void ClearMobBusy()
    {
        if (m_flags.mobSyncBusy) *m_flags.mobSyncBusy = 0;
    }

    SyncFlags m_flags;
    std::shared_ptr<IMobReportSender> m_mobSender;
    ISyncTimers& m_timers;
    std::function<SyncHostTexts()> m_hostTexts;
    ISyncSink& m_sink;
    ISyncApplier* m_pApplier;
    std::atomic<int> m_nApplyPos{0};
    std::atomic<int> m_nApplyCount{0};
    std::atomic<int>* m_pApplyPos = &m_nApplyPos;
    std::atomic<int>* m_pApplyCount = &m_nApplyCount;
    // Set by run 1013 when it hands its busy flag over to run 1015.
    std::atomic<int> m_bFlagHandedTo1015{0};
};
