/*
 * Moves packets, database copies and downloads between the program folder and the server. Both
 * upload classes work in two calls on one object: Prepare records which packets exist, settles the
 * outbox and builds what is to be sent, and Send posts it and then deletes packets by that record.
 * The record has to be taken before the packing or copying, since it decides later which files may
 * go. On the way in, UnpackDownload empties an archive into a folder, and PrintReceivedBills works
 * from a copy of such a folder. Failures come back as results, and no step here retries a whole
 * transfer.
 */
#include "SyncTransfers.h"

#include "AESHelper.h"
#include "DBAdapter.h"
#include "DownLoadTask.h"
#include "FileSystem.h"
#include "HttpHelper.h"
#include "PacketOutbox.h"
#include "SuperLog.h"
#include "SyncRuns.h"
#include "Util.h"
#include "VelMainBLL.h"
#include "VelServerUrlEx.h"
#include "XZipHelper.h"

#include <sqlite3.h>

#include <cstdio>

namespace vel::sync {

namespace {

using U = CVelServerUrlEx;

// Takes everything from the first dot on, not the last: "a.db" gives ".db", but "a.old.db" gives
// ".old.db". A name without a dot gives an empty text.
CString Extension(const CString& name)
{
    const int dot = name.Find(L'.');
    return dot < 0 ? CString() : name.Mid(dot);
}

} // namespace

CString UpFolder() { return CUtil::GetCurrentPath() + L"\\CSDataUp"; }
CString DownFolder() { return CUtil::GetCurrentPath() + L"\\CSDataDown"; }

CString ScratchFolder()
{
    const CString scratch = CUtil::GetCurrentPath() + L"\\install\\UpLoad";
    CUtil::CreateDirRecur(scratch + L"\\");
    return scratch;
}

// Only the time text tells two archives of one machine apart, so a name should be made once per
// upload and then passed along.
CString ArchivePath(const CString& strScratch, const CString& strMachine)
{
    CString archive;
    archive.Format(L"%s\\%s_%s.zip", strScratch.GetString(), strMachine.GetString(),
                   CUtil::GetMiliSecondTime().GetString());
    return archive;
}

// The search knows just these two spellings: "ERROR" does not match, and an empty reply does not
// count as a failure.
bool IsErrorReply(const CString& strReply) { return strReply.Find(L"Error") >= 0 || strReply.Find(L"error") >= 0; }

bool UploadUrl(CString& strUrl, std::initializer_list<CString> values)
{
    CString filled;
    // On a refused value strUrl keeps what it held before, because it is first written at the end.
    if (!U::FillParam(filled, U::m_VELCLIENT_UPLOADDATA_PARAM, values)) return false;
    CString param;
    // The server template serves as the format string here, so it must hold exactly one text
    // placeholder for the encrypted parameter.
    param.Format(U::m_VELSERVER_UPLOADDATA_PARAM.GetString(), CAESHelper::EncryptParam(filled).GetString());
    strUrl.Format(L"%s:%s%s%s", U::m_VELSERVER_URL_MOB_GET.GetString(), U::m_VELSERVER_MOB_PORT.GetString(),
                  U::m_VELSERVER_UPLOADDATA_METHOD.GetString(), param.GetString());
    return true;
}

void RemoveFile(const CString& strPath)
{
    const std::string native = vel::NativePath(strPath);
    // A missing file also fails here and takes the second attempt. That attempt's result is
    // dropped, so callers never learn whether the file is gone.
    if (std::remove(native.c_str()) == 0) return;
    CUtil::DeleteReadOnly(strPath);
    std::remove(native.c_str());
}

namespace {

// The upload has its own post for a transfer the user may follow and stop.
bool Post(const CString& url, const CString& archive, CString& reply, CDownLoadTask* pTask)
{
    if (pTask) return CHttpHelper::HttpUpLoadFile(url, archive, reply, pTask, CString()) != 0;
    return CHttpHelper::HttpUpLoadFile(url, archive, reply, CString()) != 0;
}

} // namespace

PacketUpload::Prepared PacketUpload::Prepare(const CString& strArchive)
{
    m_archive = strArchive;
    m_before.clear();
    const CString upFolder = UpFolder();
    // Read before the archive is made: a packet replaced in between then
    // differs afterwards and is kept, to be sent once more.
    const std::string upNative = vel::NativePath(upFolder);
    for (const CString& name : CSyncRuns::ListFiles(upFolder, L"*.json")) {
        std::string utf8 = name.ToUtf8();
        FileIdentity id;
        // A packet whose identity cannot be read gets no entry, and Send keeps every packet
        // without one.
        if (ReadIdentity(upNative + "/" + utf8, id)) m_before.emplace(std::move(utf8), id);
    }
    // None of the packets listed has a row left in the outbox once sent, so
    // a later start never writes one again.
    if (!vel::packet::SettleOutbox()) return kNotSettled;
    // Emptied first because, when the packing fails, a still empty m_names is what tells kNothing
    // from kPackFailed.
    m_names.Empty();
    m_listName.Empty();
    if (!CXZipHelper::ZipMultiFileByWeb(m_archive, upFolder, m_names, m_listName))
        return m_names.IsEmpty() ? kNothing : kPackFailed;
    return kReady;
}

bool PacketUpload::Send(const CString& strUrl, CString& strReply, CDownLoadTask* pTask)
{
    // A failed post leaves every packet in the folder, so the next run can pack them again.
    if (!Post(strUrl, m_archive, strReply, pTask)) return false;
    const CString upFolder = UpFolder();
    const std::string upNative = vel::NativePath(upFolder);
    CString names = m_names;
    names.Replace(L"@@", L"@");
    // Only the packets that went into the archive, as they were: those
    // written meanwhile, under a new name or an old one, wait for the next
    // run. The names are the folder listing's, exact.
    auto remove = [&](const CString& name) {
        const std::string utf8 = name.ToUtf8();
        const auto sent = m_before.find(utf8);
        FileIdentity now;
        // Three cases keep a packet: it was not listed before the packing, it cannot be read now,
        // or its identity has changed. A packet written between the listing and the packing is
        // therefore sent twice rather than lost.
        if (sent == m_before.end() || !ReadIdentity(upNative + "/" + utf8, now) || !(now == sent->second)) {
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
    // True speaks for the post alone; a packet that was kept back does not change it.
    return true;
}

DatabaseUpload::Prepared DatabaseUpload::Prepare(const CString& strCopy, const CString& strBaseline, CString& strError)
{
    m_copy = strCopy;
    // A copy left by an earlier run goes first, so that an early return does not leave outdated
    // data at this path.
    RemoveFile(strCopy);
    // Every packet listed now was committed before the copy starts, so the
    // copy holds it; packets written later stay for the next upload.
    m_inCopy = CSyncRuns::ListFiles(UpFolder(), L"*.json");
    if (!vel::packet::SettleOutbox()) return kNotSettled;
    bool copied = false;
    strError = CopyWithBaseline(CUtil::GetCurrentPath() + L"\\VelDB.db", strCopy, strBaseline, copied);
    // The flag is tested before the text, because strError is filled in both failures: "open" or
    // "copy" without a copy, the database's message when only the baseline failed.
    if (!copied) return kCopyFailed;
    return strError.IsEmpty() ? kReady : kBaselineFailed;
}

DatabaseUpload::Sent DatabaseUpload::Send(const CString& strUrl, const CString& strArchive, CString& strReply,
                                          CDownLoadTask* pTask)
{
    // Both failure returns come before the deletion, so no packet is lost. The copy and the
    // archive stay on disk; removing them is left to the caller.
    if (!CXZipHelper::ZipFile(strArchive, m_copy)) return kPackFailed;
    if (!Post(strUrl, strArchive, strReply, pTask)) return kRefused;
    const CString upFolder = UpFolder();
    for (const CString& name : m_inCopy) RemoveFile(upFolder + L"\\" + name);
    return kSent;
}

CString CopyWithBaseline(const CString& strSource, const CString& strTarget, const CString& strBaseline, bool& bCopied)
{
    bCopied = false;
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    CString error;
    if (sqlite3_open_v2(vel::NativePath(strSource).c_str(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_open_v2(vel::NativePath(strTarget).c_str(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        // SQLite may hand out a handle even when opening fails, so both are closed; closing a null
        // one does nothing.
        sqlite3_close(src);
        sqlite3_close(dst);
        return L"open";
    }
    sqlite3_busy_timeout(src, 10000);
    sqlite3_backup* backup = sqlite3_backup_init(dst, "main", src, "main");
    // Stays an error when the backup cannot be started, which leads to the "copy" return below.
    int rc = SQLITE_ERROR;
    if (backup) {
        do {
            // -1 asks for all remaining pages in one step. A busy or locked database is tried
            // again after 50 ms, without a limit on the attempts.
            rc = sqlite3_backup_step(backup, -1);
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(50);
        } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
        // Must come before src is closed, since an unfinished backup still uses both connections.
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
            // SQLITE_TRANSIENT makes SQLite take its own copy; utf8 is gone after this pass of the
            // loop, before the statement runs.
            sqlite3_bind_text(st, i++, utf8.c_str(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        }
        int step = sqlite3_step(st);
        if (pCount && step == SQLITE_ROW) *pCount = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return step == SQLITE_ROW || step == SQLITE_DONE;
    };
    int hasTable = 0;
    bool ok = exec("SELECT COUNT(1) FROM sqlite_master WHERE type='table' AND name='S_SysSetting'", {}, &hasTable);
    // A copy without the S_SysSetting table is left as it is and still returns an empty error
    // text.
    if (ok && hasTable > 0) {
        int count = 0;
        ok = exec("SELECT COUNT(1) FROM S_SysSetting WHERE SetType=?", {L"CLTDBVER"}, &count);
        if (ok && count < 1)
            ok = exec("INSERT INTO S_SysSetting (SetType,SetVal) VALUES (?,?)", {L"CLTDBVER", strBaseline}, nullptr);
        else if (ok)
            ok = exec("UPDATE S_SysSetting SET SetVal=? WHERE SetType=?", {strBaseline, L"CLTDBVER"}, nullptr);
    }
    // Read before the close, because the message belongs to the connection. Nothing runs after a
    // failed statement, so it is still that statement's message.
    if (!ok) error = CString(sqlite3_errmsg(dst));
    sqlite3_close(dst);
    return error;
}

bool UnpackDownload(const CString& strZipPath, const CString& strDown, bool& bWhole, CString& strDatabase)
{
    bWhole = false;
    strDatabase.Empty();
    const bool unpacked = CXZipHelper::UnzipFile(strZipPath, strDown + L"\\") != 0;
    RemoveFile(strZipPath);
    if (!unpacked) return false;
    bWhole = true;
    // One archive that fails keeps the old search time, so that all of it
    // comes again; what was applied already is passed over by the journal.
    for (const CString& inner : CSyncRuns::ListFiles(strDown, L"*.zip")) {
        // The list was made before this loop, so an archive that comes out of an inner one is not
        // opened. If the second of three fails, the third is still unpacked and the result is true
        // with bWhole false.
        if (!CXZipHelper::UnzipFile(strDown + L"\\" + inner, strDown + L"\\")) {
            bWhole = false;
            CSuperLog::WriteLog(L"CVelMainDlg 解压网络版更新文件失败：" + inner);
        }
        RemoveFile(strDown + L"\\" + inner);
    }
    for (const CString& db : CSyncRuns::ListFiles(strDown, L"*.db"))
        if (Extension(db) == L".db") {
            strDatabase = db;
            break;
        }
    return true;
}

void PrintReceivedBills(const CString& strDown, const std::function<void(const CString&)>& print)
{
    CString report = CDBAdapter::GetInstance()->GetDefaultReport(L"FKHXSD02");
    if (report.IsEmpty()) report = L"销售单";
    const CString folder = CUtil::GetCurrentPath() + L"\\Install\\Print";
    CUtil::CreateDirRecur(folder + L"\\");
    // Works on a copy, so the deletion at the end leaves the received files alone.
    CUtil::CopyDir(strDown, folder);
    for (const CString& name : CSyncRuns::ListFiles(folder, L"*.json")) {
        const int first = name.Find(L'_');
        const int second = first < 0 ? -1 : name.Find(L'_', first + 1);
        // The kind stands between the first two underscores: in "A1_SALEBILL_7.json" they are at 2
        // and 11, and the 8 characters from 3 on are "SALEBILL". Names with fewer than two
        // underscores are skipped.
        if (second < 0 || name.Mid(first + 1, second - first - 1) != L"SALEBILL") continue;
        const CString text = CUtil::ReadDataFromUFT8File(folder + L"\\" + name);
        // The print is made before the next bill is staged.
        if (CVelMainBLL::FillSaleBillPrintData(text)) print(report);
    }
    CUtil::DeleteDirectory(folder, 1);
}

} // namespace vel::sync
