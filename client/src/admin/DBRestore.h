// Local backup and restore of the shop database, apart from their dialogs.
//
// A restore never puts the running database at risk: the source is checked
// on a connection of its own, copied beside the database, opened, brought up
// to this program's tables and version, checked again and closed; only then,
// and only after a safety copy of the running database is complete, does a
// rename put it in place. A process ending at any moment leaves either the
// old or the new database, whole.
#pragma once

#include "afx.h"

#include <ctime>
#include <functional>

namespace vel::admin {

// "data_%04d%02d%02d%02d%02d%02d.bak" in the folder as typed, joined with the
// system's own separator.
CString LocalBackupFileName(const CString& strFolder, const std::tm& when);
// The database size in whole KB as the backup dialog shows it.
CString DBSizeText(unsigned long nKB);
// What a backup of the open database holds, in KB: its pages, including those
// still in the write-ahead log, which the main file alone does not count.
unsigned long DatabaseSizeKB();

// A consistent copy of the program's database at its last commit, taken on a
// connection of its own so that work goes on meanwhile: a copy of the file
// while a read transaction holds it steady, or the database's backup API
// while others write. FALSE on failure.
BOOL BackupDatabase(const CString& strTarget);
BOOL BackupDatabaseFile(const CString& strDBPath, const CString& strTarget);

// The source must be a whole database of this program: it opens, passes
// "PRAGMA integrity_check" and holds S_AppDll and S_Func. The reason of a
// refusal goes to strError.
BOOL CheckRestoreSource(const CString& strSource, CString& strError, BOOL bQuick = FALSE);

enum class RestoreOutcome {
    Restored,          // the source is the database now; the adapter is open on it
    BadSource,         // refused by the check; nothing changed
    StagingFailed,     // the copy beside the database could not be made or brought up
    SafetyCopyFailed,  // the running database could not be copied first
    SwapFailed,        // the rename failed
};

struct RestoreJob {
    CString strSource;
    CString strDBPath;        // the running database
    CString strSafetyFolder;  // where the copy of the running database goes
    int nTargetVersion = 56;
    // Runs once the check passed and before the database is touched: stops
    // everything that holds a connection (pages, plug-ins, workers).
    std::function<void()> releaseConnections;
    // Out: the safety copy, and what failed.
    CString strSafetyCopy;
    CString strError;
    // Tests: called at each step's end (the step's name).
    std::function<void(const char*)> onStep;
};

// The adapter singleton is closed while the files move and open on the
// database in place afterwards, whatever the outcome.
RestoreOutcome RestoreDatabase(RestoreJob& job);

} // namespace vel::admin
