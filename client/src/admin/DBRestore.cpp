#include "DBRestore.h"

#include "CppSQLite3U.h"
#include "DBAdapter.h"
#include "FileSystem.h"
#include "SuperLog.h"
#include "Util.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace vel::admin {

namespace {

namespace fs = std::filesystem;

void Step(RestoreJob& job, const char* name)
{
    if (job.onStep) job.onStep(name);
}

// Takes the file out of write-ahead-log mode, so that no log of it is left
// beside it when it is renamed (a log left behind would be replayed into the
// file that takes its name).
void FoldLog(const CString& strPath)
{
    CppSQLite3DB db;
    db.open(strPath);
    db.execQuery(L"PRAGMA journal_mode=DELETE").finalize();
    db.close();
}

BOOL UpgradeStaged(RestoreJob& job, const CString& strStaged)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    db->OpenDB(strStaged);
    db->InitDBTables();
    // The schema pass records the new version: the data steps after it need
    // the version the backup had.
    const int nVer = static_cast<int>(std::wcstol(db->GetSysSetting(L"APPDBCURVER", L"1").GetString(), nullptr, 10));
    if (db->UpgradeDBVersion(job.nTargetVersion, 0, 0)) db->UpgradeDBVersion(job.nTargetVersion, 1, nVer);
    db->CloseDB();
    CDBAdapter::DestroyInstance();
    // The file passed the full check as the source; what the upgrade wrote gets the quick one.
    if (!CheckRestoreSource(strStaged, job.strError, TRUE)) return FALSE;
    FoldLog(strStaged);
    return TRUE;
}

void Reopen(const CString& strDBPath)
{
    CDBAdapter::GetInstance()->OpenDB(strDBPath);
}

} // namespace

CString LocalBackupFileName(const CString& strFolder, const std::tm& t)
{
    CString s;
    s.Format(L"data_%04d%02d%02d%02d%02d%02d.bak", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
             t.tm_sec);
    const bool ends = !strFolder.IsEmpty() && (strFolder.Right(1) == L"/" || strFolder.Right(1) == L"\\");
    return strFolder + (ends || strFolder.IsEmpty() ? L"" : L"/") + s;
}

unsigned long DatabaseSizeKB()
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    long long bytes = 0;
    try {
        bytes = static_cast<long long>(db->ExecForScalarInt(L"PRAGMA page_count")) *
                db->ExecForScalarInt(L"PRAGMA page_size");
    } catch (...) {
        bytes = 0;
    }
    if (bytes <= 0) {
        // No open database: the files themselves.
        std::error_code ec;
        const std::string path = vel::NativePath(CUtil::GetCurrentPath() + L"\\VelDB.db");
        bytes = 0;
        for (const std::string& p : {path, path + "-wal"}) {
            const auto n = std::filesystem::file_size(p, ec);
            if (!ec) bytes += static_cast<long long>(n);
        }
    }
    return static_cast<unsigned long>((bytes + 1023) / 1024);
}

CString DBSizeText(unsigned long nKB)
{
    CString s;
    if (nKB < 1025) s.Format(L"%dKB", static_cast<int>(nKB));
    else if (nKB < 1048577) s.Format(L"%0.2lfMB", nKB / 1024.0);
    else s.Format(L"%0.2lfGB", nKB / 1048576.0);
    return s;
}

BOOL BackupDatabase(const CString& strTarget)
{
    return BackupDatabaseFile(CUtil::GetCurrentPath() + L"\\VelDB.db", strTarget);
}

BOOL BackupDatabaseFile(const CString& strDBPath, const CString& strTarget)
{
    const std::string db = vel::NativePath(strDBPath);
    const std::string target = vel::NativePath(strTarget);
    const std::string part = target + ".part";
    std::error_code ec;
    try {
        CppSQLite3DB source;
        source.open(strDBPath);
        source.setBusyTimeout(10000);
        // With the log emptied into the file, a read transaction that finds it
        // still empty reads the file alone; while it lasts no checkpoint may
        // write into the file, so a plain copy of the file is that state.
        source.execQuery(L"PRAGMA wal_checkpoint(TRUNCATE)").finalize();
        source.execDML(L"BEGIN");
        source.execScalar(L"SELECT count(*) FROM sqlite_master");
        const bool fileAlone = !fs::exists(db + "-wal", ec) || fs::file_size(db + "-wal", ec) == 0;
        bool copied = false;
        if (fileAlone) {
            fs::remove(part, ec);
            copied = fs::copy_file(db, part, fs::copy_options::overwrite_existing, ec) && !ec;
        }
        source.execDML(L"COMMIT");
        if (copied) {
            fs::rename(part, target, ec);
            if (!ec) return TRUE;
        }
        fs::remove(part, ec);
        // Others are writing: the backup API copies the state of one commit.
        source.backupTo(strTarget);
        return TRUE;
    } catch (CppSQLite3Exception& e) {
        fs::remove(part, ec);
        CSuperLog::WriteLog(CString(L"数据备份失败：") + e.errorMessage() + L" " + strTarget, 1, true);
        return FALSE;
    }
}

BOOL CheckRestoreSource(const CString& strSource, CString& strError, BOOL bQuick)
{
    std::error_code ec;
    if (!fs::is_regular_file(vel::NativePath(strSource), ec)) {
        strError = L"the file is missing";
        return FALSE;
    }
    try {
        CppSQLite3DB db;
        db.open(strSource);
        const CString verdict = db.execScalarStr(bQuick ? L"PRAGMA quick_check" : L"PRAGMA integrity_check");
        if (verdict != L"ok") {
            strError = verdict.IsEmpty() ? CString(L"integrity check failed") : verdict;
            return FALSE;
        }
        db.execQuery(L"SELECT * FROM S_AppDll").finalize();
        db.execQuery(L"SELECT * FROM S_Func").finalize();
        db.close();
        return TRUE;
    } catch (CppSQLite3Exception& e) {
        strError = e.errorMessage();
        return FALSE;
    } catch (...) {
        strError = L"未知原因";
        return FALSE;
    }
}

RestoreOutcome RestoreDatabase(RestoreJob& job)
{
    if (!CheckRestoreSource(job.strSource, job.strError)) return RestoreOutcome::BadSource;
    Step(job, "checked");
    if (job.releaseConnections) job.releaseConnections();

    const std::string live = vel::NativePath(job.strDBPath);
    const CString strStaged = job.strDBPath + L".restore";
    const std::string staged = vel::NativePath(strStaged);
    std::error_code ec;
    auto dropStaged = [&] {
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(staged + suffix, ec);
    };
    dropStaged();

    CDBAdapter::GetInstance()->CloseDB();
    CDBAdapter::DestroyInstance();

    // The new database, beside the old one, proven good before anything moves.
    if (!BackupDatabaseFile(job.strSource, strStaged)) {
        job.strError = L"the file could not be copied beside the database";
        dropStaged();
        Reopen(job.strDBPath);
        return RestoreOutcome::StagingFailed;
    }
    Step(job, "staged");
    try {
        if (!UpgradeStaged(job, strStaged)) {
            dropStaged();
            Reopen(job.strDBPath);
            return RestoreOutcome::StagingFailed;
        }
    } catch (CppSQLite3Exception& e) {
        job.strError = e.errorMessage();
        CDBAdapter::DestroyInstance();
        dropStaged();
        Reopen(job.strDBPath);
        return RestoreOutcome::StagingFailed;
    }
    Step(job, "upgraded");

    // The running database is copied first; without that copy nothing is replaced.
    {
        CUtil::DirIsExist(job.strSafetyFolder, 1);
        char stamp[32];
        const std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        std::strftime(stamp, sizeof(stamp), "%Y%m%d%H%M%S", &t);
        job.strSafetyCopy.Format(L"%s\\data_%s_auto.bak", job.strSafetyFolder.GetString(), CString(stamp).GetString());
        if (!BackupDatabaseFile(job.strDBPath, job.strSafetyCopy)) {
            job.strError = L"the running database could not be copied";
            job.strSafetyCopy.Empty();
            dropStaged();
            Reopen(job.strDBPath);
            return RestoreOutcome::SafetyCopyFailed;
        }
        CSuperLog::WriteLog(L"AUTO BACKUP DB OK " + job.strSafetyCopy, 1, true);
    }
    Step(job, "safety-copied");

    try {
        FoldLog(job.strDBPath);
    } catch (CppSQLite3Exception& e) {
        job.strError = e.errorMessage();
        dropStaged();
        Reopen(job.strDBPath);
        return RestoreOutcome::SwapFailed;
    }
    fs::remove(live + "-shm", ec);
    Step(job, "log-folded");
    fs::rename(staged, live, ec);
    if (ec) {
        job.strError = CString(ec.message().c_str());
        dropStaged();
        Reopen(job.strDBPath);
        return RestoreOutcome::SwapFailed;
    }
    Step(job, "swapped");
    Reopen(job.strDBPath);
    return RestoreOutcome::Restored;
}

} // namespace vel::admin
