// CDBAdapter: instance, connection, statements and the connection lock.
#include "DBAdapter.h"
#include "PacketOutbox.h"

#include "ConnectionMemory.h"
#include "DBAdapterLog.h"
#include "WalCheckpointer.h"

#include "FileSystem.h"

#include <unistd.h>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cwctype>
#include <iterator>
#include <map>
#include <thread>

namespace {

// Covers creating, fetching and deleting the instance only; work on the adapter itself is kept
// apart by m_lock.
std::mutex g_instanceMutex;
CDBAdapter* g_instance = nullptr;
// Shared by every adapter of the process, so a serial never comes back.
std::atomic<unsigned long long> g_txnSerial{0};
// Only ever grows, and each thread has its own, so a caller compares two readings and never has to
// reset it.
thread_local unsigned long long t_storageFailures = 0;

void CountStorageFailure(int code)
{
    if (CDBAdapter::IsStorageFailure(code)) ++t_storageFailures;
}

} // namespace

bool CDBAdapter::IsStorageFailure(int nCode)
{
    // Extended result codes keep the primary code in their low byte: SQLITE_IOERR_READ is 266, and
    // 266 & 0xff gives 10, SQLITE_IOERR. Without the mask the extended forms would fall through to
    // false.
    switch (nCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
    case SQLITE_NOTADB: return true;
    default: return false;
    }
}

unsigned long long CDBAdapter::StorageFailuresOnThread() { return t_storageFailures; }

// If the wait runs out, AcquireConnection raises here. The hold then never existed and its
// destructor does not run, so nothing is unlocked that was not locked.
CDBAdapter::ConnectionHold::ConnectionHold(CDBAdapter& db) : m_db(&db) { m_db->AcquireConnection(); }

// Settles the transaction hold whether the work succeeded or raised.
CDBAdapter::ConnectionHold::~ConnectionHold()
{
    // A hold that was moved from owns nothing; the hold it was moved into does the release.
    if (m_db == nullptr) return;
    // Must come before the release: AfterStatement takes or gives back the transaction's extra
    // count while this thread still owns the mutex. The other way round, another thread could slip
    // in right after a BEGIN.
    m_db->AfterStatement();
    m_db->ReleaseConnection();
}

CDBAdapter::CDBAdapter() = default;

CDBAdapter::~CDBAdapter()
{
    // First, while the connection's handle is still there to have its log hook taken off.
    StopCheckpointer();
    // The connection closes with the object, rolling back what is open.
    RunTransactionEndActions(false);
    // Gives back the extra count AfterStatement took, since a mutex may not be destroyed while
    // locked. Only the thread that opened the transaction can do this.
    if (m_bTxnHeld) {
        m_bTxnHeld = false;
        m_lock.unlock();
    }
}

CDBAdapter* CDBAdapter::GetInstance()
{
    std::lock_guard<std::mutex> g(g_instanceMutex);
    // Null when there is no memory for the object; the next call tries again.
    if (g_instance == nullptr) g_instance = new (std::nothrow) CDBAdapter();
    return g_instance;
}

void CDBAdapter::DestroyInstance()
{
    std::lock_guard<std::mutex> g(g_instanceMutex);
    if (g_instance == nullptr) return;
    try {
        delete g_instance;
        g_instance = nullptr;
    } catch (...) {
    }
}

void CDBAdapter::OpenDB(LPCTSTR path)
{
    // Waits without a limit, unlike ConnectionHold. The lock is recursive, so RestoreFrom can call
    // this while holding it.
    std::unique_lock<std::recursive_timed_mutex> g(m_lock);
    StopCheckpointer();
    m_strDBPath = path ? path : L"";
    try {
        m_db.open(m_strDBPath);
        m_db.setBusyTimeout(static_cast<int>(m_busyWait.count()));
        // The hooks belong to the connection, so they are set again at each opening. They carry
        // `this` and tell AfterStatement how a transaction ended.
        sqlite3_commit_hook(m_db.getHandle(), &CDBAdapter::OnCommitHook, this);
        sqlite3_rollback_hook(m_db.getHandle(), &CDBAdapter::OnRollbackHook, this);
        vel::db::AddStockFunctions(m_db.getHandle());
        m_db.useWriteAheadLog();
        vel::db::BoundConnectionMemory(m_db);
        m_db.execDML(L"pragma temp_store = MEMORY;");
        const char* file = sqlite3_db_filename(m_db.getHandle(), "main");
        // The file name is empty for an in-memory or temporary database, and the journal mode is
        // read back because the engine may keep another one. In both cases there is no log to copy
        // and m_checkpointer stays empty.
        if (file != nullptr && *file != 0 && m_db.execScalarStr(L"PRAGMA journal_mode").CompareNoCase(L"wal") == 0) {
            m_checkpointer = std::make_unique<vel::db::WalCheckpointer>(file);
            m_checkpointer->Watch(m_db.getHandle());
        }
        NamePendingFiles();
    } catch (CppSQLite3Exception& e) {
        // A failure is logged and not passed on; RestoreFrom, for one, asks m_db.isOpen()
        // afterwards.
        CString strLog;
        strLog.Format(L"CDBAdapter::GetInstance()失败,%s", e.errorMessage());
        vel::db::WriteDBLog(strLog);
    }
}

void CDBAdapter::CloseDB()
{
    std::unique_lock<std::recursive_timed_mutex> g(m_lock);
    vel::packet::CloseOutbox(*this);
    // The last connection to close copies the log and removes it: the
    // checkpointer's must be gone by then.
    StopCheckpointer();
    try {
        m_db.close();
    } catch (CppSQLite3Exception&) {
    }
    // Closing rolls an open transaction back.
    RunTransactionEndActions(false);
    // The end actions above ran with the lock still held. This gives back only the transaction's
    // extra count; the one taken at the top of the method goes with `g`.
    if (m_bTxnHeld) {
        m_bTxnHeld = false;
        m_lock.unlock();
    }
}

void CDBAdapter::NamePendingFiles()
{
    if (m_db.execScalarStr(L"SELECT COUNT(*) FROM sqlite_master WHERE name='T_PendingName'") != L"0") {
        CppSQLite3Query q = m_db.execQuery(L"SELECT TempPath,Path FROM T_PendingName");
        for (; !q.eof(); q.nextRow()) {
            int tempBytes = 0, pathBytes = 0;
            const auto* temp = reinterpret_cast<const char*>(q.getBlobField(0, tempBytes));
            const auto* path = reinterpret_cast<const char*>(q.getBlobField(1, pathBytes));
            // Built from the byte count, as a blob has no closing zero to rely on.
            const std::string from(temp ? temp : "", static_cast<size_t>(tempBytes));
            const std::string to(path ? path : "", static_cast<size_t>(pathBytes));
            // A temporary file that is gone was already renamed before the last process ended, so
            // its pair needs nothing more. rename puts the file in place in one step, over an
            // older one of that name.
            if (::access(from.c_str(), F_OK) == 0 && ::rename(from.c_str(), to.c_str()) == 0)
                vel::db::WriteDBLog(L"Named after a restart: " + CString(to));
        }
        // The engine refuses to drop a table while a statement is still reading from it.
        q.finalize();
        m_db.execDML(L"DROP TABLE T_PendingName");
    }
    vel::packet::ReplayOutbox(*this);
}

void CDBAdapter::StopCheckpointer()
{
    if (!m_checkpointer) return;
    // The hook goes first, so that no later commit on this connection calls into a checkpointer
    // that is being taken down.
    if (sqlite3* h = m_db.getHandle()) sqlite3_wal_hook(h, nullptr, nullptr);
    if (!m_checkpointer->Owned()) {
        // A forked child may neither join the parent's thread nor destroy it.
        static auto* orphans = new std::vector<std::unique_ptr<vel::db::WalCheckpointer>>;
        // Parked in a list that is itself never deleted, so the checkpointer's destructor does not
        // run at the child's exit either.
        orphans->push_back(std::move(m_checkpointer));
        return;
    }
    m_checkpointer.reset();
}

// Keeps m_lock while it waits, so statements of other threads are held up for as long as `wait`.
// Answers 0 when the database has no checkpointer.
unsigned long long CDBAdapter::LogCopies(unsigned long long seen, std::chrono::milliseconds wait)
{
    std::unique_lock<std::recursive_timed_mutex> g(m_lock);
    return m_checkpointer ? m_checkpointer->WaitBeyond(seen, wait) : 0;
}

void CDBAdapter::SetBusyWait(std::chrono::milliseconds wait)
{
    std::unique_lock<std::recursive_timed_mutex> g(m_lock);
    // Kept even when nothing is open: OpenDB hands it to the engine, and AcquireConnection uses it
    // for the lock between threads.
    m_busyWait = wait;
    if (m_db.isOpen()) m_db.setBusyTimeout(static_cast<int>(wait.count()));
}

namespace {

// ThreadSanitizer (of the clang the tests are built with) does not see a
// timed lock of a mutex (pthread_mutex_clocklock): it reported every release
// of the connection as an unlock of an unlocked mutex and lost the order the
// lock gives. Under it the wait is a series of tries, which it sees.
#if defined(__SANITIZE_THREAD__)
#define VEL_TIMED_LOCK_BY_TRIES 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VEL_TIMED_LOCK_BY_TRIES 1
#endif
#endif

// True means the caller now holds the lock and must release it. A thread that already holds it
// gets it again without waiting.
bool LockWithin(std::recursive_timed_mutex& lock, std::chrono::milliseconds wait)
{
#ifdef VEL_TIMED_LOCK_BY_TRIES
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!lock.try_lock()) {
        // Checked only after a failed try, so a wait of 0 still makes one attempt.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
#else
    return lock.try_lock_for(wait);
#endif
}

} // namespace

void CDBAdapter::AcquireConnection()
{
    if (!LockWithin(m_lock, m_busyWait)) {
        // Counted here because callers take their ConnectionHold before their try block, so this
        // exception never passes through LogAndRaise.
        CountStorageFailure(SQLITE_BUSY);
        throw CppSQLite3Exception(SQLITE_BUSY, L"database is locked by another thread");
    }
}

// Goes by the engine's own state rather than by the statement's text, so a transaction the engine
// ended itself after an error is noticed too. Lock counts for one thread: BEGIN acquires (1), this
// adds one (2), the release leaves 1. COMMIT acquires (2), this gives one back (1), the release
// leaves 0 and other threads may enter.
void CDBAdapter::AfterStatement()
{
    sqlite3* h = m_db.getHandle();
    const bool inTxn = h != nullptr && sqlite3_get_autocommit(h) == 0;
    if (inTxn && !m_bTxnHeld) {
        m_lock.lock(); // recursive: this thread already holds it
        m_bTxnHeld = true;
        m_txnSerial = ++g_txnSerial;
    } else if (!inTxn && m_bTxnHeld) {
        m_bTxnHeld = false;
        m_txnSerial = ++g_txnSerial;
        m_lock.unlock();
    }
    if (!inTxn) {
        m_savepoints.clear();
        // A commit has already emptied this list through OnCommitHook; after a plain rollback the
        // steps are dropped here without having run.
        m_beforeCommit.clear();
    }
    // Runs after the serial, the flag and the savepoints are settled, so an action that uses the
    // connection finds no trace of the ended transaction.
    if (!inTxn && !m_txnEndActions.empty()) RunTransactionEndActions(m_bTxnCommitted);
}

void CDBAdapter::AtTransactionEnd(std::function<void(bool bCommitted)> action)
{
    ConnectionHold g(*this);
    sqlite3* h = m_db.getHandle();
    if (h == nullptr || sqlite3_get_autocommit(h) != 0) {
        action(true);
        return;
    }
    // The flag may still be true from the transaction before. Unless the commit hook sets it
    // again, the actions are told that nothing was committed.
    if (m_txnEndActions.empty()) m_bTxnCommitted = false;
    m_txnEndActions.push_back(std::move(action));
}

BOOL CDBAdapter::BeforeCommit(std::function<bool()> action)
{
    ConnectionHold g(*this);
    sqlite3* h = m_db.getHandle();
    if (h == nullptr || sqlite3_get_autocommit(h) != 0) return action() ? TRUE : FALSE;
    // TRUE below means only that the step is queued; its own answer comes at the commit, in
    // OnCommitHook.
    m_beforeCommit.push_back(std::move(action));
    return TRUE;
}

namespace {

// The words of a statement, upper-cased, with quotes taken off names.
std::vector<std::wstring> Words(LPCTSTR sql, size_t most)
{
    // Upper-casing makes names match whatever their case, as the engine matches them: `rollback to
    // "a1";` gives ROLLBACK, TO, A1. Reading stops at the first semicolon or after `most` words.
    std::vector<std::wstring> words;
    std::wstring cur;
    for (const wchar_t* p = sql;; ++p) {
        const wchar_t c = *p;
        if (c == 0 || std::iswspace(c) || c == L';') {
            if (!cur.empty()) words.push_back(cur);
            cur.clear();
            if (c == 0 || c == L';' || words.size() >= most) break;
        } else if (c != L'"' && c != L'\'' && c != L'`' && c != L'[' && c != L']') {
            cur += static_cast<wchar_t>(std::towupper(c));
        }
    }
    return words;
}

} // namespace

// Call only after the statement has succeeded, and before the hold ends; otherwise m_savepoints no
// longer mirrors the savepoints the engine has open.
void CDBAdapter::TrackSavepoint(LPCTSTR sql)
{
    if (sql == nullptr) return;
    const wchar_t* p = sql;
    while (std::iswspace(*p)) ++p;
    const wchar_t first = static_cast<wchar_t>(std::towupper(*p));
    // A cheap test that spares most INSERT, UPDATE and DELETE texts the splitting; a SELECT gets
    // through and is turned away below.
    if (first != L'S' && first != L'R') return;
    // Five words hold the longest form, ROLLBACK TRANSACTION TO SAVEPOINT name.
    const std::vector<std::wstring> w = Words(p, 5);
    if (w.size() < 2) return;
    if (w[0] == L"SAVEPOINT") {
        m_savepoints.push_back({w[1], m_txnEndActions.size()});
        return;
    }
    size_t at = 1;
    const bool release = w[0] == L"RELEASE";
    if (!release) {
        if (w[0] != L"ROLLBACK") return;
        if (at < w.size() && w[at] == L"TRANSACTION") ++at;
        // A plain ROLLBACK ends the whole transaction, which AfterStatement settles.
        if (at >= w.size() || w[at] != L"TO") return;
        ++at;
    }
    if (at < w.size() && w[at] == L"SAVEPOINT") ++at;
    if (at >= w.size()) return;
    // The innermost savepoint of that name, as the engine takes it.
    size_t i = m_savepoints.size();
    while (i > 0 && m_savepoints[i - 1].name != w[at]) --i;
    if (i == 0) return;
    --i;
    if (release) {
        // Its work joins the enclosing savepoint or transaction.
        m_savepoints.resize(i);
        return;
    }
    // Undone: what was made inside it is never to be published. The
    // savepoint itself stays open.
    m_savepoints.resize(i + 1);
    // With two actions waiting when savepoint A opened and three added since, the mark is 2: the
    // last three are taken out and told false, the first two go on waiting for the transaction's
    // end. The min keeps the mark inside the list.
    const size_t mark = std::min(m_savepoints[i].actions, m_txnEndActions.size());
    std::vector<std::function<void(bool)>> undone(std::make_move_iterator(m_txnEndActions.begin() + mark),
                                                 std::make_move_iterator(m_txnEndActions.end()));
    m_txnEndActions.resize(mark);
    // Run from a separate list after m_txnEndActions was shortened, so an action that registers
    // another one does not disturb this loop.
    for (auto& action : undone) action(false);
}

void CDBAdapter::RunTransactionEndActions(bool bCommitted)
{
    std::vector<std::function<void(bool)>> actions;
    // Emptied before the actions run: one that executes a statement comes back through
    // AfterStatement, which must not find and run them a second time.
    actions.swap(m_txnEndActions);
    for (auto& action : actions) action(bCommitted);
}

// The engine calls this from inside the COMMIT. Any result but 0 makes it roll back instead, and
// the COMMIT statement then fails for the caller.
int CDBAdapter::OnCommitHook(void* self)
{
    auto* db = static_cast<CDBAdapter*>(self);
    std::vector<std::function<bool()>> actions;
    actions.swap(db->m_beforeCommit);
    for (auto& action : actions) {
        bool ok = false;
        // No exception may pass through the engine's C code, so a raise counts as a failed step.
        try {
            ok = action();
        } catch (...) {
        }
        // The first failure ends the loop; the steps after it are dropped without running.
        if (!ok) {
            vel::db::WriteDBLog(L"CDBAdapter: a step before the commit failed; the transaction is rolled back");
            db->m_bTxnCommitted = false;
            return 1;
        }
    }
    // Set before the engine has written the commit. Should that fail and the transaction be rolled
    // back, OnRollbackHook sets it to false again.
    db->m_bTxnCommitted = true;
    return 0;
}

void CDBAdapter::OnRollbackHook(void* self) { static_cast<CDBAdapter*>(self)->m_bTxnCommitted = false; }

void CDBAdapter::ReleaseConnection() { m_lock.unlock(); }

// Never returns, which is why the catch blocks that call it end without a value.
void CDBAdapter::LogAndRaise(LPCTSTR sql, const CppSQLite3Exception& e)
{
    CountStorageFailure(e.errorCode());
    vel::db::WriteSqlError(sql, e.errorMessage());
    throw e;
}

// Immediate: the write lock is taken at the start, so a transaction waits
// (bounded) for another process's writer instead of failing halfway through
// when both would read first and write later.
int CDBAdapter::BeginTransaction() { return ExecDML(L" BEGIN IMMEDIATE TRANSACTION ;"); }

// Steps given to BeforeCommit run inside this statement, and those given to AtTransactionEnd when
// its ConnectionHold ends.
int CDBAdapter::CommitTransaction() { return ExecDML(L" COMMIT  TRANSACTION; "); }

void CDBAdapter::RollbackTransaction() { ExecDML(L" ROLLBACK TRANSACTION ;"); }

void CDBAdapter::RollbackIfOpen()
{
    ConnectionHold g(*this);
    sqlite3* h = m_db.getHandle();
    // After a failed COMMIT the engine may already have rolled back; a ROLLBACK with nothing open
    // would only raise and log a second error.
    if (h == nullptr || sqlite3_get_autocommit(h) != 0) return;
    try {
        ExecDML(L" ROLLBACK TRANSACTION ;");
    } catch (CppSQLite3Exception&) {
        // Logged by ExecDML; the engine has ended the transaction or will
        // at the connection's close.
    }
}

// The hold ends on return, while the query can still have rows to read. A caller that needs the
// connection undisturbed until the last row takes Lock() around the whole reading.
CppSQLite3Query CDBAdapter::ExecQuery(LPCTSTR sql)
{
    ConnectionHold g(*this);
    try {
        return m_db.execQuery(sql);
    } catch (CppSQLite3Exception& e) {
        LogAndRaise(sql, e);
    }
}

int CDBAdapter::ExecDML(LPCTSTR sql)
{
    ConnectionHold g(*this);
    try {
        const int n = m_db.execDML(sql);
        // Skipped when the statement raises; the hold's destructor still runs AfterStatement in
        // that case.
        TrackSavepoint(sql);
        return n;
    } catch (CppSQLite3Exception& e) {
        LogAndRaise(sql, e);
    }
}

// Errors in preparing or binding are left to the caller's catch, which logs them with the
// statement's text.
CppSQLite3Statement CDBAdapter::Bound(LPCTSTR sql, std::initializer_list<CppSQLite3Value> values)
{
    CppSQLite3Statement st = m_db.cachedStatement(sql, static_cast<int>(values.size()));
    st.bindAll(values);
    return st;
}

int CDBAdapter::ExecBound(LPCTSTR sql, std::initializer_list<CppSQLite3Value> values)
{
    ConnectionHold g(*this);
    try {
        const int n = Bound(sql, values).execDML();
        TrackSavepoint(sql);
        return n;
    } catch (CppSQLite3Exception& e) {
        LogAndRaise(sql, e);
    }
}

int CDBAdapter::ExecBoundList(LPCTSTR sql, std::span<const CppSQLite3Value> values)
{
    ConnectionHold g(*this);
    try {
        CppSQLite3Statement st = m_db.cachedStatement(sql, static_cast<int>(values.size()));
        st.bindAll(values);
        const int n = st.execDML();
        TrackSavepoint(sql);
        return n;
    } catch (CppSQLite3Exception& e) {
        LogAndRaise(sql, e);
    }
}

std::vector<long long> CDBAdapter::InsertRows(LPCTSTR head, int columns, std::span<const CppSQLite3Value> values)
{
    // Statements of 16, 8, 4, 2 and 1 rows: few texts to keep prepared, and
    // any count of rows in at most one statement of each size.
    constexpr size_t kMost = 16;
    static std::mutex textsLock;
    // Keyed by the address of `head`, not its content, and without the column count. So `head`
    // must be a text that stays unchanged at its address, such as a literal, and be used with the
    // same number of columns each time.
    static std::map<std::pair<LPCTSTR, size_t>, std::wstring> texts;
    // Values that do not fill a whole row are left out: 7 values of 3 columns make 2 rows. The max
    // keeps a column count of 0 from dividing by zero.
    const size_t width = static_cast<size_t>(std::max(columns, 1)), rows = values.size() / width;
    std::vector<long long> ids;
    ids.reserve(rows);
    // Held over the whole loop, so no other thread's insert can come between a statement and the
    // reading of its last row id.
    ConnectionHold g(*this);
    // 39 rows go as 16, 16, 4, 2 and 1. The size 1 takes whatever is left, so `chunk` never
    // reaches 0 with rows still to write.
    for (size_t at = 0, chunk = kMost; at < rows; chunk /= 2) {
        for (; rows - at >= chunk; at += chunk) {
            LPCTSTR sql = nullptr;
            {
                std::lock_guard<std::mutex> lock(textsLock);
                std::wstring& text = texts[{head, chunk}];
                if (text.empty()) {
                    // Two rows of two columns give the head followed by (?,?),(?,?).
                    std::wstring row = L"(?";
                    for (size_t c = 1; c < width; ++c) row += L",?";
                    row += L")";
                    text = head;
                    for (size_t r = 0; r < chunk; ++r) text += (r == 0 ? L"" : L",") + row;
                }
                // Still valid once the lock is dropped: a map does not move its entries, and a
                // text is not changed after it is built.
                sql = text.c_str();
            }
            // A raise here leaves the statements before it done; a caller that needs all rows or
            // none opens a transaction first.
            ExecBoundList(sql, values.subspan(at * width, chunk * width));
            // The engine numbers the rows of one insert one after another.
            const long long last = m_db.lastInsertRowId();
            // With a last id of 120 and a chunk of 4 the ids are 117, 118, 119 and 120.
            for (size_t r = 0; r < chunk; ++r) ids.push_back(last - static_cast<long long>(chunk - 1 - r));
        }
    }
    return ids;
}

CppSQLite3Query CDBAdapter::QueryBound(LPCTSTR sql, std::initializer_list<CppSQLite3Value> values)
{
    ConnectionHold g(*this);
    try {
        return Bound(sql, values).execQuery();
    } catch (CppSQLite3Exception& e) {
        LogAndRaise(sql, e);
    }
}

CString CDBAdapter::ScalarBound(LPCTSTR sql, std::initializer_list<CppSQLite3Value> values, LPCTSTR szNone)
{
    ConnectionHold g(*this);
    // A database error is logged by QueryBound and passes on to the caller, so szNone stands only
    // for a missing row.
    CppSQLite3Query q = QueryBound(sql, values);
    return q.eof() ? CString(szNone) : q.getStringField(0, L"");
}

BOOL CDBAdapter::BackupTo(LPCTSTR szTarget)
{
    try {
        // Raised to reach the catch below, so this case is logged and answered with FALSE like the
        // others.
        if (m_strDBPath.IsEmpty()) throw CppSQLite3Exception(SQLITE_MISUSE, L"no database open");
        CppSQLite3DB source;
        source.setBusyTimeout(static_cast<int>(m_busyWait.count()));
        source.open(m_strDBPath);
        source.backupTo(szTarget);
        return TRUE;
    } catch (CppSQLite3Exception& e) {
        vel::db::WriteDBLog(CString(L"数据备份失败：") + e.errorMessage() + L" " + (szTarget ? szTarget : L""));
        return FALSE;
    }
}

BOOL CDBAdapter::RestoreFrom(LPCTSTR szSource)
{
    // Held from the check to the reopening, so no other thread's statement meets a closed
    // connection in between.
    std::unique_lock<std::recursive_timed_mutex> g(m_lock);
    const CString path = m_strDBPath;
    const std::string native = vel::NativePath(path);
    // Beside the database, hence on the same file system, where rename replaces the file in one
    // step.
    const std::string staged = native + ".restore";
    try {
        if (path.IsEmpty()) throw CppSQLite3Exception(SQLITE_MISUSE, L"no database open");
        if (szSource == nullptr || GetFileAttributes(szSource) == INVALID_FILE_ATTRIBUTES ||
            (GetFileAttributes(szSource) & FILE_ATTRIBUTE_DIRECTORY) != 0)
            throw CppSQLite3Exception(SQLITE_CANTOPEN, L"the backup file is missing");
        CppSQLite3DB source;
        source.open(szSource);
        // Only the presence of the two tables counts: a missing one raises and ends the restore,
        // whatever rows they hold.
        source.execQuery(L"SELECT * FROM S_AppDll").finalize();
        source.execQuery(L"SELECT * FROM S_Func").finalize();
        source.backupTo(CString(staged.c_str()));
    } catch (CppSQLite3Exception& e) {
        vel::db::WriteDBLog(CString(L"数据恢复检查失败：") + e.errorMessage());
        std::remove(staged.c_str());
        return FALSE;
    }
    // Until here the current database is open and untouched. Closing it rolls back an open
    // transaction, whose end actions are told false.
    CloseDB();
    // The old file's log belongs to it alone: left beside the restored file
    // the engine would replay it into that file.
    const bool placed = std::rename(staged.c_str(), native.c_str()) == 0;
    if (placed) {
        std::remove((native + "-wal").c_str());
        std::remove((native + "-shm").c_str());
    } else {
        // The old file is still in place, so its log stays beside it and only the staged copy is
        // removed.
        vel::db::WriteDBLog(L"数据恢复失败，无法替换当前数据文件：" + path);
        std::remove(staged.c_str());
    }
    // Done whether or not the file was replaced, so that after a failed swap the program works on
    // with the old database.
    OpenDB(path);
    return placed && m_db.isOpen() ? TRUE : FALSE;
}

// An error is logged and answered with the empty text, the same as no row or NULL, and does not
// count in StorageFailuresOnThread. Running out of time for the lock still raises, as the hold is
// taken before the try.
CString CDBAdapter::ExecForScalarStr(LPCTSTR sql)
{
    ConnectionHold g(*this);
    CString strVal;
    try {
        CppSQLite3Query q = m_db.execQuery(sql);
        if (!q.eof()) strVal = q.getStringField(0, L"");
        q.finalize();
    } catch (CppSQLite3Exception& e) {
        vel::db::WriteSqlError(sql, e.errorMessage());
        return CString();
    }
    // Blanks around the value are lost, which ScalarBound does not do.
    strVal.Trim();
    return strVal;
}

// 0 stands for no row, NULL, a stored 0 and a failed statement alike; a caller that must tell them
// apart needs another method.
int CDBAdapter::ExecForScalarInt(LPCTSTR sql)
{
    ConnectionHold g(*this);
    try {
        int n = 0;
        CppSQLite3Query q = m_db.execQuery(sql);
        if (!q.eof()) n = q.getIntField(0, 0);
        q.finalize();
        return n;
    } catch (CppSQLite3Exception& e) {
        vel::db::WriteDBLog(CString(L"ExecForScalarInt ERROE :") + e.errorMessage());
        vel::db::WriteSqlError(sql, e.errorMessage());
        return 0;
    }
}
