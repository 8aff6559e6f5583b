#include "SyncRuns.h"

#include "AESHelper.h"
#include "CppSQLite3U.h"
#include "FileIdentity.h"
#include "FileSystem.h"
#include "HttpHelper.h"
#include "PacketOutbox.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelServerUrlEx.h"
#include "XZipHelper.h"

#include <sqlite3.h>

#include <cstdio>
#include <cwchar>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

namespace {

using U = CVelServerUrlEx;

void RemoveFile(const CString& path) { std::remove(vel::NativePath(path).c_str()); }

// The packets now waiting in the folder (names only).
std::vector<CString> WaitingPackets(const CString& folder) { return CSyncRuns::ListFiles(folder, L"*.json"); }

// Called after the packets to send are listed: none of them has a row left
// in the outbox once sent, so a later start never writes one again. False:
// no upload now.
bool OutboxSettled()
{
    if (vel::packet::SettleOutbox()) return true;
    CSuperLog::WriteLog(L"自动上传等待数据文件写入磁盘");
    return false;
}

// The scratch folder of the upload archives, made when missing.
CString ScratchFolder()
{
    const CString scratch = CUtil::GetCurrentPath() + L"\\install\\UpLoad";
    CUtil::CreateDirRecur(scratch + L"\\");
    return scratch;
}

CString ArchivePath(const CString& scratch, const CString& machine)
{
    CString archive;
    archive.Format(L"%s\\%s_%s.zip", scratch.GetString(), machine.GetString(), CUtil::GetMiliSecondTime().GetString());
    return archive;
}

bool IsErrorReply(const CString& reply)
{
    return reply.Find(L"Error") >= 0 || reply.Find(L"error") >= 0;
}

// A consistent copy of the live database while the program may be writing
// to it; the copy then carries the new baseline in S_SysSetting.
// Returns an empty text on success, else the failure.
CString CopyWithBaseline(const CString& source, const CString& target, const CString& baseline, bool& bCopied)
{
    bCopied = false;
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    CString error;
    if (sqlite3_open_v2(vel::NativePath(source).c_str(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_open_v2(vel::NativePath(target).c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK) {
        sqlite3_close(src);
        sqlite3_close(dst);
        return L"open";
    }
    sqlite3_busy_timeout(src, 10000);
    sqlite3_backup* backup = sqlite3_backup_init(dst, "main", src, "main");
    int rc = SQLITE_ERROR;
    if (backup) {
        do {
            rc = sqlite3_backup_step(backup, -1);
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(50);
        } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
        sqlite3_backup_finish(backup);
    }
    sqlite3_close(src);
    if (rc != SQLITE_DONE) {
        sqlite3_close(dst);
        return L"copy";
    }
    bCopied = true;
    auto exec = [dst](const char* sql, std::initializer_list<CString> values, int* pCount) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(dst, sql, -1, &st, nullptr) != SQLITE_OK) return false;
        int i = 1;
        for (const CString& v : values) {
            const std::string utf8 = v.ToUtf8();
            sqlite3_bind_text(st, i++, utf8.c_str(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        }
        int step = sqlite3_step(st);
        if (pCount && step == SQLITE_ROW) *pCount = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return step == SQLITE_ROW || step == SQLITE_DONE;
    };
    int hasTable = 0;
    bool ok = exec("SELECT COUNT(1) FROM sqlite_master WHERE type='table' AND name='S_SysSetting'", {}, &hasTable);
    if (ok && hasTable > 0) {
        int count = 0;
        ok = exec("SELECT COUNT(1) FROM S_SysSetting WHERE SetType=?", {L"CLTDBVER"}, &count);
        if (ok && count < 1)
            ok = exec("INSERT INTO S_SysSetting (SetType,SetVal) VALUES (?,?)", {L"CLTDBVER", baseline}, nullptr);
        else if (ok)
            ok = exec("UPDATE S_SysSetting SET SetVal=? WHERE SetType=?", {baseline, L"CLTDBVER"}, nullptr);
    }
    if (!ok) error = CString(sqlite3_errmsg(dst));
    sqlite3_close(dst);
    return error;
}

} // namespace

CSyncRuns::CSyncRuns(SyncFlags flags, ISyncTimers& timers, std::function<SyncHostTexts()> hostTexts, ISyncSink& sink,
                     ISyncApplier* pApplier)
    : m_flags(flags), m_timers(timers), m_hostTexts(std::move(hostTexts)), m_sink(sink), m_pApplier(pApplier)
{
}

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
    m_flags.applyAllowed = 1;
    if (bOwnsFlag) m_flags.webSyncBusy = 0;
}

bool CSyncRuns::UploadUrl(CString& strUrl, std::initializer_list<CString> values)
{
    CString filled;
    if (!U::FillParam(filled, U::m_VELCLIENT_UPLOADDATA_PARAM, values)) return false;
    CString param;
    param.Format(U::m_VELSERVER_UPLOADDATA_PARAM.GetString(), CAESHelper::EncryptParam(filled).GetString());
    strUrl.Format(L"%s:%s%s%s", U::m_VELSERVER_URL_MOB_GET.GetString(), U::m_VELSERVER_MOB_PORT.GetString(),
                  U::m_VELSERVER_UPLOADDATA_METHOD.GetString(), param.GetString());
    return true;
}

using vel::sync::FileIdentity;
using vel::sync::ReadIdentity;

void CSyncRuns::UploadPackets()
{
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
    const bool isHost = std::wcstol(CUtil::GetMemoryValue(L"_ISCLIENT").GetString(), nullptr, 10) != 1;

    if (isHost) {
        const CString server = CHttpHelper::GetWebDBVer(host.strUser, shop);
        if (!IsErrorReply(server) && server != baseline) {
            m_bFlagHandedTo1015 = 1;
            m_timers.SetTimer(1015, 100);
            CString line;
            line.Format(L"网络版本：%s；本地版本%s", server.GetString(), baseline.GetString());
            CSuperLog::WriteLog(line + L"自动上传转为下发DB!");
            return; // run 1015 clears the busy flag
        }
    }

    const CString upFolder = CUtil::GetCurrentPath() + L"\\CSDataUp";
    const CString scratch = ScratchFolder();
    const CString archive = ArchivePath(scratch, machine);

    // Read before the archive is made: a packet replaced in between then
    // differs afterwards and is kept, to be sent once more.
    const std::string upNative = vel::NativePath(upFolder);
    std::unordered_map<std::string, FileIdentity> before;
    for (const CString& name : WaitingPackets(upFolder)) {
        std::string utf8 = name.ToUtf8();
        FileIdentity id;
        if (ReadIdentity(upNative + "/" + utf8, id)) before.emplace(std::move(utf8), id);
    }
    if (!OutboxSettled()) {
        CUtil::DeleteDirectory(scratch);
        m_flags.webSyncBusy = 0;
        m_flags.applyAllowed = 1;
        return;
    }
    CString names, listName;
    if (!CXZipHelper::ZipMultiFileByWeb(archive, upFolder, names, listName)) {
        CSuperLog::WriteLog(names.IsEmpty() ? L"没有需要上传的文件" : L"压缩自动上传失败");
        CUtil::DeleteDirectory(scratch);
        m_flags.webSyncBusy = 0;
        m_flags.applyAllowed = 1;
        return;
    }

    CString url, reply;
    const bool filled = UploadUrl(url, {host.strUser, host.strPassword, baseline, CString(), L"0", shop,
                                        isHost ? L"1" : L"0", prodType, machine, L"1", listName, version});
    if (filled && CHttpHelper::HttpUpLoadFile(url, archive, reply, CString())) {
        names.Replace(L"@@", L"@");
        // Only the packets that went into the archive, as they were: those
        // written meanwhile, under a new name or an old one, wait for the
        // next run. The names are the folder listing's, exact.
        auto remove = [&](const CString& name) {
            const std::string utf8 = name.ToUtf8();
            const auto sent = before.find(utf8);
            FileIdentity now;
            if (sent == before.end() || !ReadIdentity(upNative + "/" + utf8, now) || !(now == sent->second)) {
                CSuperLog::WriteLog(L"上传期间已更新，留待下次上传：" + name);
                return;
            }
            if (std::remove((upNative + "/" + utf8).c_str()) != 0) RemoveFile(upFolder + L"\\" + name);
        };
        if (names.Find(L"@") < 1) {
            remove(names);
        } else {
            CStringArray parts;
            CUtil::splitString(names, '@', parts);
            for (INT_PTR i = 0; i < parts.GetSize(); ++i)
                if (!parts[i].IsEmpty()) remove(parts[i]);
        }
        CUtil::DeleteDirectory(scratch);
        CSuperLog::WriteLog(L"网络版自动上传数据成功！" + archive);
    } else {
        CUtil::DeleteDirectory(scratch);
        CSuperLog::WriteLog(L"网络版自动上传数据失败" + reply);
    }
    m_timers.SetTimer(1013, kUploadPeriodMs);
    m_flags.webSyncBusy = 0;
}

void CSyncRuns::UploadDatabase()
{
    m_flags.applyAllowed = 0;
    const SyncHostTexts host = m_hostTexts();
    const CString shop = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"");
    const CString baseline = CUtil::GetMiliSecondTime();
    const CString version = CUtil::GetMainVersion();
    const CString machine = CUtil::GetMemoryValue(L"MACHNO");
    const CString prodType = CUtil::GetMemoryValue(L"_VELSOFTVER");
    const bool isHost = std::wcstol(CUtil::GetMemoryValue(L"_ISCLIENT").GetString(), nullptr, 10) != 1;

    const CString upFolder = CUtil::GetCurrentPath() + L"\\CSDataUp";
    const CString scratch = ScratchFolder();
    const CString archive = ArchivePath(scratch, machine);
    const CString copy = scratch + L"\\UpLoad.db";
    RemoveFile(copy);

    // Every packet listed now was committed before the copy starts, so the
    // copy holds it; packets written later stay for the next upload.
    const std::vector<CString> inCopy = WaitingPackets(upFolder);
    if (!OutboxSettled()) {
        CUtil::DeleteDirectory(scratch);
        m_flags.webSyncBusy = 0;
        m_flags.applyAllowed = 1;
        return;
    }
    bool copied = false;
    const CString error = CopyWithBaseline(CUtil::GetCurrentPath() + L"\\VelDB.db", copy, baseline, copied);
    if (copied && !error.IsEmpty()) {
        CString line;
        line.Format(L"自动上传数据库写入基线版本错误 Error:%s", error.GetString());
        CSuperLog::WriteLog(line);
        CUtil::DeleteDirectory(scratch);
        m_flags.webSyncBusy = 0;
        m_flags.applyAllowed = 1;
        return;
    }
    if (copied && CXZipHelper::ZipFile(archive, copy)) {
        CString url, reply;
        const bool filled = UploadUrl(url, {host.strUser, host.strPassword, baseline, CString(), L"1", shop,
                                            isHost ? L"1" : L"0", prodType, machine, L"0", CString(), version});
        if (filled && CHttpHelper::HttpUpLoadFile(url, archive, reply, CString())) {
            CUtil::DeleteDirectory(scratch);
            for (const CString& name : inCopy) RemoveFile(upFolder + L"\\" + name);
            CUtil::CreateMemoryMapping(L"CLTDBVER", baseline);
            CUtil::SetVelClientINIVal(L"SYSCONFIG", L"CLTDBVER", baseline);
            CSuperLog::WriteLog(L"DB自动上传成功,基线版本为：" + baseline);
        } else {
            CUtil::DeleteDirectory(scratch);
            CSuperLog::WriteLog(L"自动上传数据库失败！" + reply);
        }
    } else {
        CUtil::DeleteDirectory(scratch);
    }
    m_flags.webSyncBusy = 0;
    m_flags.applyAllowed = 1;
}
