// The usage-event log: counted function uses as rows of Log.db, sent to the
// maker's server in batches of 30 (all of them at closing) and deleted once
// the server accepted them.
#pragma once

#include "afx.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class CppSQLite3DB;

class CUsageEventLog {
public:
    enum { kBatchRows = 30 };

    CUsageEventLog();
    ~CUsageEventLog();
    CUsageEventLog(const CUsageEventLog&) = delete;
    CUsageEventLog& operator=(const CUsageEventLog&) = delete;

    // Opens (creating) the file and its table; failures are logged.
    void Open(const CString& strPath);
    void Close();

    // The usage-log switch: while off nothing is counted.
    void SetEnabled(bool bOn) { m_bEnabled = bOn ? 1 : 0; }
    bool Enabled() const { return m_bEnabled.load() != 0; }

    // Counts one event. onStart runs for "00" before the row is stored (it
    // starts the online report). False when nothing was counted.
    bool Add(const CString& strCode, const std::function<void()>& onStart = {});

    // Sends the oldest kBatchRows rows, or every row when bAll, and deletes
    // exactly the rows sent when the server accepts them. A run waits for a
    // run in progress, so two runs never send the same rows. Returns the
    // number of rows deleted.
    int Upload(bool bAll, const CString& strGuid);

    // Stored rows (for the window's tests and the log page).
    int RowCount();

private:
    std::unique_ptr<CppSQLite3DB> m_db;
    bool m_bOpen = false;
    std::mutex m_dbLock;     // around each use of the one connection
    std::mutex m_uploadLock; // one upload run at a time
    std::atomic<int> m_bEnabled{1};
};
