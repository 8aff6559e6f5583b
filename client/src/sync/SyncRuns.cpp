/*
 * Dispatches the worker thread's synchronisation runs by timer id and carries out the two uploads,
 * the outgoing packets and the whole database. Run settles who holds the busy flag, checks that
 * there is an account, and turns an exception into a logged end with flags and timers restored. A
 * packet upload on the host first compares the server's baseline with the local one; when they
 * differ, it passes its busy flag to the database upload through m_bFlagHandedTo1015 instead of
 * clearing it. The flags are shared with the main window, so a run that ends without releasing
 * what it holds blocks later ones.
 */
#include "SyncRuns.h"

#include "AESHelper.h"
#include "CppSQLite3U.h"
#include "FileIdentity.h"
#include "FileSystem.h"
#include "HttpHelper.h"
#include "PacketOutbox.h"
#include "SuperLog.h"
#include "SyncTransfers.h"
#include "Util.h"
#include "VelServerUrlEx.h"
#include "XZipHelper.h"

#include <sqlite3.h>

#include <cstdio>
#include <cwchar>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

// Keeps references to the flags, timers and sink and a plain pointer to the applier, so their
// owner must outlive this object. The account comes through a function, so each run reads it as it
// is at that time.
CSyncRuns::CSyncRuns(SyncFlags flags, ISyncTimers& timers, std::function<SyncHostTexts()> hostTexts, ISyncSink& sink,
                     ISyncApplier* pApplier)
    : m_flags(flags), m_timers(timers), m_hostTexts(std::move(hostTexts)), m_sink(sink), m_pApplier(pApplier)
{
}

// Accepts 1010 and 1013 to 1019; another id, such as 1012, gives false before any flag is touched.
// True means only that the kind was recognised, also when the run was skipped or failed.
bool CSyncRuns::Run(int nThreadType)
{
    const bool mobRun = nThreadType == 1010 || nThreadType == 1017 || nThreadType == 1018;
    if (!mobRun && (nThreadType < 1013 || nThreadType > 1016) && nThreadType != 1019) return false;
    // The scheduler set the busy flag for 1013 and 1014; run 1015 holds it
    // when run 1013 handed it over, else only when no packet run holds it:
    // a database upload must not clear the flag of a run still under way.
    bool ownsFlag = nThreadType == 1013 || nThreadType == 1014;
    if (nThreadType == 1015) {
        int expected = 0;
        // The exchange takes the handover and resets it in one step. After a handover the busy
        // flag is already 1, so the compare-and-set would fail and must not be reached; without
        // one, it succeeds only if the flag was 0.
        ownsFlag = m_bFlagHandedTo1015.exchange(0) != 0 || m_flags.webSyncBusy.compare_exchange_strong(expected, 1);
        if (!ownsFlag) {
            CSuperLog::WriteLog(L"自动上传数据库未执行：另一同步任务正在运行");
            return true;
        }
    }
    const CString shop = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"");
    if (m_hostTexts().strUser.IsEmpty() || shop.IsEmpty()) {
        // Without an account there is nothing to do, but the busy flags must
        // not stay set: no run of their group would ever start again.
        if (ownsFlag) m_flags.webSyncBusy = 0;
        if (mobRun) ClearMobBusy();
        return true;
    }
    // Packets, archives and scratch files are named by the program and its
    // peers: a new name needs no search of its folder for another spelling,
    // which in a folder of thousands of packets cost a listing per file.
    vel::ExactNewNames programNames;
    // A worker's exception would end the whole program: the run ends
    // instead, and the next one starts as usual.
    try {
        switch (nThreadType) {
        case 1010:
            CSuperLog::WriteLog(L"开始发送手机版数据！");
            // A client machine sends no report, but its busy flag still has to be cleared below.
            if (CUtil::GetMemoryValue(L"_ISCLIENT") != L"1") SendMobData();
            ClearMobBusy();
            break;
        case 1013: UploadPackets(); break;
        case 1014: CheckAndDownload(); break;
        case 1015: UploadDatabase(); break;
        case 1017: SendVipCards(); break;
        case 1018: GetVipCards(); break;
        case 1019: PictureAutoSync(); break;
        default: DoWebUpdate(); break;
        }
    } catch (CppSQLite3Exception& e) {
        RecoverFromRaise(nThreadType, ownsFlag, CString(e.errorMessage()));
    } catch (const std::exception& e) {
        RecoverFromRaise(nThreadType, ownsFlag, CString(std::string(e.what())));
    } catch (...) {
        RecoverFromRaise(nThreadType, ownsFlag, L"unknown exception");
    }
    return true;
}

// Runs inside a catch handler, so nothing may escape from it. Logging, scratch removal and timers
// sit in a try block of their own; the flags are reset after it, so a failure there cannot leave
// them set.
void CSyncRuns::RecoverFromRaise(int nThreadType, bool bOwnsFlag, const CString& strWhat)
{
    try {
        CString line;
        line.Format(L"同步任务%d异常结束：%s", nThreadType, strWhat.GetString());
        CSuperLog::WriteLog(line);
        if (nThreadType == 1013 || nThreadType == 1015)
            CUtil::DeleteDirectory(CUtil::GetCurrentPath() + L"\\install\\UpLoad");
        if (nThreadType == 1013) m_timers.SetTimer(1013, kUploadPeriodMs);
        if (nThreadType == 1014) m_timers.SetTimer(1014, kCheckPeriodMs);
        if (nThreadType == 1010) m_timers.SetTimer(1010, kMobDataPeriodMs);
        if (nThreadType == 1017) m_timers.SetTimer(1017, kCardUploadPeriodMs);
        if (nThreadType == 1018) m_timers.SetTimer(1018, kCardDownloadPeriodMs);
        if (nThreadType == 1019) m_timers.SetTimer(1019, kPicturePeriodMs);
    } catch (...) {
    }
    if (nThreadType == 1010 || nThreadType == 1017 || nThreadType == 1018) {
        ClearMobBusy();
        return;
    }
    if (nThreadType == 1019) return;
    // Applying is allowed again for runs 1013 to 1016, since the database upload switches it off
    // at its start. The busy flag is cleared only by a run that owned it; run 1016, for one, never
    // does.
    m_flags.applyAllowed = 1;
    if (bOwnsFlag) m_flags.webSyncBusy = 0;
}

// Sends the waiting packets as one archive, or on the host gives way to a database upload when the
// baselines differ. The caller must already hold webSyncBusy.
void CSyncRuns::UploadPackets()
{
    // While this value is "1" nothing is packed; the upload is put off by one period and the flag
    // released.
    if (CUtil::GetMemoryValue(L"_CLIENT_UPDATE") == L"1") {
        m_timers.SetTimer(1013, kUploadPeriodMs);
        m_flags.webSyncBusy = 0;
        return;
    }
    const SyncHostTexts host = m_hostTexts();
    const CString shop = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"");
    const CString baseline = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", L"0");
    const CString version = CUtil::GetMainVersion();
    const CString machine = CUtil::GetMemoryValue(L"MACHNO");
    const CString prodType = CUtil::GetMemoryValue(L"_VELSOFTVER");
    // Text that is empty or not a number converts to 0, so a machine counts as the host unless the
    // value reads as 1.
    const bool isHost = std::wcstol(CUtil::GetMemoryValue(L"_ISCLIENT").GetString(), nullptr, 10) != 1;

    if (isHost) {
        const CString server = CHttpHelper::GetWebDBVer(host.strUser, shop);
        // An error reply is not taken for a version, so a failed query does not start a database
        // upload. With "0" stored here and "7" on the server, for example, the run is handed over.
        if (!vel::sync::IsErrorReply(server) && server != baseline) {
            // Set before the timer is armed, so run 1015 finds the mark however soon it starts.
            m_bFlagHandedTo1015 = 1;
            m_timers.SetTimer(1015, 100);
            CString line;
            line.Format(L"网络版本：%s；本地版本%s", server.GetString(), baseline.GetString());
            CSuperLog::WriteLog(line + L"自动上传转为下发DB!");
            return; // run 1015 clears the busy flag
        }
    }

    using Packets = vel::sync::PacketUpload;
    const CString scratch = vel::sync::ScratchFolder();
    const CString archive = vel::sync::ArchivePath(scratch, machine);
    Packets upload;
    const Packets::Prepared prepared = upload.Prepare(archive);
    if (prepared != Packets::kReady) {
        if (prepared == Packets::kNotSettled) CSuperLog::WriteLog(L"自动上传等待数据文件写入磁盘");
        else CSuperLog::WriteLog(prepared == Packets::kNothing ? L"没有需要上传的文件" : L"压缩自动上传失败");
        CUtil::DeleteDirectory(scratch);
        m_flags.webSyncBusy = 0;
        m_flags.applyAllowed = 1;
        return;
    }
    CString url, reply;
    // The values go by position. The fifth and tenth are "0" and "1" here but "1" and "0" in
    // UploadDatabase, and the eleventh carries the packet names, which that upload leaves empty.
    const bool filled = vel::sync::UploadUrl(url, {host.strUser, host.strPassword, baseline, CString(), L"0", shop,
                                        isHost ? L"1" : L"0", prodType, machine, L"1", upload.NameList(), version});
    // A URL that could not be filled skips the send and ends in the same failure branch, with an
    // empty reply in the log.
    if (filled && upload.Send(url, reply, nullptr)) {
        CUtil::DeleteDirectory(scratch);
        CSuperLog::WriteLog(L"网络版自动上传数据成功！" + archive);
    } else {
        CUtil::DeleteDirectory(scratch);
        CSuperLog::WriteLog(L"网络版自动上传数据失败" + reply);
    }
    m_timers.SetTimer(1013, kUploadPeriodMs);
    m_flags.webSyncBusy = 0;
}

// Sends a copy of the whole database under a new baseline and takes that baseline over locally
// once the server has accepted it. Every outcome of Prepare and Send runs down to the common
// cleanup at the end.
void CSyncRuns::UploadDatabase()
{
    m_flags.applyAllowed = 0;
    const SyncHostTexts host = m_hostTexts();
    const CString shop = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"");
    // Taken from the clock for each run and given to Prepare, the URL and the stored setting
    // alike; all three must carry the same value.
    const CString baseline = CUtil::GetMiliSecondTime();
    const CString version = CUtil::GetMainVersion();
    const CString machine = CUtil::GetMemoryValue(L"MACHNO");
    const CString prodType = CUtil::GetMemoryValue(L"_VELSOFTVER");
    const bool isHost = std::wcstol(CUtil::GetMemoryValue(L"_ISCLIENT").GetString(), nullptr, 10) != 1;

    using Database = vel::sync::DatabaseUpload;
    const CString scratch = vel::sync::ScratchFolder();
    const CString archive = vel::sync::ArchivePath(scratch, machine);
    Database upload;
    CString error;
    const Database::Prepared prepared = upload.Prepare(scratch + L"\\UpLoad.db", baseline, error);
    if (prepared == Database::kNotSettled) CSuperLog::WriteLog(L"自动上传等待数据文件写入磁盘");
    if (prepared == Database::kBaselineFailed) {
        CString line;
        line.Format(L"自动上传数据库写入基线版本错误 Error:%s", error.GetString());
        CSuperLog::WriteLog(line);
    }
    if (prepared == Database::kReady) {
        CString url, reply;
        const bool filled = vel::sync::UploadUrl(url, {host.strUser, host.strPassword, baseline, CString(), L"1", shop,
                                            isHost ? L"1" : L"0", prodType, machine, L"0", CString(), version});
        const Database::Sent sent = filled ? upload.Send(url, archive, reply, nullptr) : Database::kRefused;
        if (sent == Database::kSent) {
            // Stored only after a successful send. After a refusal the old CLTDBVER stays, so the
            // next packet upload still sees the difference from the server and hands over again.
            CUtil::CreateMemoryMapping(L"CLTDBVER", baseline);
            CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", baseline);
            CSuperLog::WriteLog(L"DB自动上传成功,基线版本为：" + baseline);
        } else if (sent == Database::kRefused) {
            CSuperLog::WriteLog(L"自动上传数据库失败！" + reply);
        }
    }
    // The scratch folder goes before the busy flag is released, so the next packet run cannot find
    // its own files being deleted.
    CUtil::DeleteDirectory(scratch);
    m_flags.webSyncBusy = 0;
    m_flags.applyAllowed = 1;
}
