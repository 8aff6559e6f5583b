#include "SqliteDetail.h"

#include "FileSystem.h"

#include <cstdint>
#include <cstdio>

#include <xxhash.h>

using namespace vel::sqlite_detail;

CppSQLite3DB::CppSQLite3DB() = default;

CppSQLite3DB::~CppSQLite3DB()
{
    close();
}

void CppSQLite3DB::open(LPCTSTR szFile)
{
    // Callers name the file the Windows way ("<folder>\\VelDB.db").
    close();
    InstallPageCache();
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    int rc = sqlite3_open_v2(vel::NativePath(szFile).c_str(), &db, flags, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, m_busyTimeoutMs);
        // The engine opens lazily: read the header now, so that a file that
        // is no database fails here and not at the first statement.
        rc = sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        const CppSQLite3Exception e(rc & 0xff, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw e;
    }
    auto conn = std::make_shared<Connection>(db);
    std::lock_guard<std::mutex> guard(m_connLock);
    m_conn = std::move(conn);
}

void CppSQLite3DB::close()
{
    std::shared_ptr<Connection> conn;
    decltype(m_cached) cached;
    {
        std::lock_guard<std::mutex> guard(m_connLock);
        conn.swap(m_conn);
        cached.swap(m_cached);
        m_recent.fill({});
    }
    // Kept statements go first: the engine frees a closed connection only
    // once its last statement is finalized.
    cached.clear();
    if (conn) conn->close();
}

bool CppSQLite3DB::isOpen() const
{
    return m_conn != nullptr;
}

Connection& CppSQLite3DB::checked() const
{
    if (!m_conn) ThrowWrapperError("Database not open");
    return *m_conn;
}

std::shared_ptr<Statement> CppSQLite3DB::prepare(LPCTSTR szSQL)
{
    Connection& conn = checked();
    const std::string sql = vel::WideToUtf8(szSQL ? szSQL : L"");
    DbLock lock(conn.db);
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(conn.db, sql.c_str(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK) ThrowEngineError(conn.db, rc);
    if (!stmt) ThrowWrapperError("Empty SQL statement");
    return std::make_shared<Statement>(m_conn, stmt);
}

int CppSQLite3DB::execDML(LPCTSTR szSQL)
{
    Connection& conn = checked();
    const std::string sql = vel::WideToUtf8(szSQL ? szSQL : L"");
    // One lock for the whole text: the counts are this text's own, and a
    // script is not interleaved with another thread's statements.
    DbLock lock(conn.db);
    int changed = 0;
    const char* next = sql.c_str();
    while (*next) {
        sqlite3_stmt* raw = nullptr;
        const int rc = sqlite3_prepare_v2(conn.db, next, -1, &raw, &next);
        if (rc != SQLITE_OK) ThrowEngineError(conn.db, rc);
        if (!raw) break; // only blanks or comments left
        Statement stmt(m_conn, raw);
        const sqlite3_int64 before = sqlite3_total_changes64(conn.db);
        while (StepRow(raw)) {
        }
        if (sqlite3_total_changes64(conn.db) != before) changed += sqlite3_changes(conn.db);
    }
    return changed;
}

CppSQLite3Query CppSQLite3DB::execQuery(LPCTSTR szSQL)
{
    auto stmt = prepare(szSQL);
    DbLock lock(checked().db);
    return CppSQLite3Query::start(std::move(stmt), true);
}

CppSQLite3Query CppSQLite3DB::scalarQuery(LPCTSTR szSQL)
{
    auto stmt = prepare(szSQL);
    // Checked before running, so that a statement sent here by mistake is
    // not carried out.
    if (sqlite3_column_count(stmt->stmt) == 0) ThrowWrapperError("Invalid scalar query");
    DbLock lock(checked().db);
    return CppSQLite3Query::start(std::move(stmt), true);
}

int CppSQLite3DB::execScalar(LPCTSTR szSQL, int nNullValue)
{
    CppSQLite3Query q = scalarQuery(szSQL);
    return q.eof() ? nNullValue : q.getIntField(0, nNullValue);
}

CString CppSQLite3DB::execScalarStr(LPCTSTR szSQL, LPCTSTR szNullValue)
{
    CppSQLite3Query q = scalarQuery(szSQL);
    return q.eof() ? CString(szNullValue) : q.getStringField(0, szNullValue);
}

CppSQLite3Statement CppSQLite3DB::compileStatement(LPCTSTR szSQL)
{
    return CppSQLite3Statement(prepare(szSQL));
}

// A statement's text is hashed at every run whose text is not found by its
// address (one built anew each time); a long insert's text took the
// standard hash longer than starting the run.
size_t CppSQLite3DB::CachedTextHash::operator()(std::wstring_view s) const noexcept
{
    return static_cast<size_t>(XXH3_64bits(s.data(), s.size() * sizeof(wchar_t)));
}

CppSQLite3Statement CppSQLite3DB::cachedStatement(LPCTSTR szSQL)
{
    return cachedStatement(szSQL, 0);
}

CppSQLite3Statement CppSQLite3DB::cachedStatement(LPCTSTR szSQL, int nBound)
{
    // Enough for the fixed statements of a program; past it the kept ones
    // are dropped (those in use live on with their holders).
    constexpr size_t kMaxKept = 256;
    const std::wstring_view key(szSQL ? szSQL : L"");
    std::shared_ptr<Statement> kept;
    {
        std::lock_guard<std::mutex> guard(m_connLock);
        const auto at = reinterpret_cast<std::uintptr_t>(szSQL);
        auto& recent = m_recent[((at >> 4) ^ (at >> 11)) % kRecentTexts];
        if (recent.first == szSQL && recent.second != nullptr && recent.second->first == key) {
            kept = recent.second->second;
        } else {
            const auto it = m_cached.find(key);
            if (it != m_cached.end()) {
                kept = it->second;
                recent = {szSQL, &*it};
            }
        }
    }
    if (kept && kept.use_count() == 2 && kept->stmt && kept->conn->open) {
        DbLock lock(kept->conn->db);
        kept->rewind();
        if (nBound < sqlite3_bind_parameter_count(kept->stmt)) sqlite3_clear_bindings(kept->stmt);
        ++kept->run;
        return CppSQLite3Statement(std::move(kept));
    }
    if (kept) return compileStatement(szSQL);
    std::shared_ptr<Statement> made = prepare(szSQL);
    std::lock_guard<std::mutex> guard(m_connLock);
    if (m_conn == made->conn) {
        if (m_cached.size() >= kMaxKept) {
            m_cached.clear();
            m_recent.fill({});
        }
        m_cached.emplace(std::wstring(key), made);
    }
    return CppSQLite3Statement(std::move(made));
}

bool CppSQLite3DB::tableExists(LPCTSTR szTable)
{
    CppSQLite3Statement st = compileStatement(
        L"SELECT count(*) FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE");
    st.bind(1, szTable ? szTable : L"");
    CppSQLite3Query q = st.execQuery();
    return q.getIntField(0) > 0;
}

long long CppSQLite3DB::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(checked().db);
}

void CppSQLite3DB::interrupt()
{
    // Any thread may ask; the lock keeps close() from freeing the handle
    // underneath.
    std::lock_guard<std::mutex> guard(m_connLock);
    if (m_conn) sqlite3_interrupt(m_conn->db);
}

void CppSQLite3DB::setBusyTimeout(int nMillisecs)
{
    m_busyTimeoutMs = nMillisecs;
    if (m_conn) sqlite3_busy_timeout(m_conn->db, nMillisecs);
}

sqlite3* CppSQLite3DB::getHandle() const
{
    return m_conn ? m_conn->db : nullptr;
}

void CppSQLite3DB::useWriteAheadLog()
{
    // The mode answers as a row; a file that cannot take it (a read-only or
    // in-memory database) keeps its own, which is not an error.
    execScalarStr(L"PRAGMA journal_mode=WAL");
    execDML(L"PRAGMA synchronous=FULL");
}

void CppSQLite3DB::backupTo(LPCTSTR szFile)
{
    Connection& conn = checked();
    const std::string target = vel::NativePath(szFile);
    if (target.empty()) ThrowWrapperError("No backup file named");
    // Written under a name of its own and renamed when complete: a failed
    // backup never leaves half a file under the target's name.
    const std::string part = target + ".part";
    std::remove(part.c_str());
    sqlite3* dest = nullptr;
    int rc = sqlite3_open_v2(part.c_str(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* b = sqlite3_backup_init(dest, "main", conn.db, "main");
        if (b == nullptr) {
            rc = sqlite3_errcode(dest);
        } else {
            sqlite3_busy_timeout(dest, m_busyTimeoutMs);
            // All pages in one step: one read transaction on the source, so
            // the copy is the state of one commit.
            do {
                rc = sqlite3_backup_step(b, -1);
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(20);
            } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
            const int fin = sqlite3_backup_finish(b);
            rc = rc == SQLITE_DONE ? fin : rc;
        }
    }
    if (rc == SQLITE_OK) rc = sqlite3_exec(dest, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    const CppSQLite3Exception failure(rc & 0xff, dest ? sqlite3_errmsg(dest) : sqlite3_errstr(rc));
    if (sqlite3_close(dest) != SQLITE_OK && rc == SQLITE_OK) rc = SQLITE_IOERR;
    if (rc != SQLITE_OK || std::rename(part.c_str(), target.c_str()) != 0) {
        std::remove(part.c_str());
        std::remove((part + "-journal").c_str());
        if (rc != SQLITE_OK) throw failure;
        throw CppSQLite3Exception(SQLITE_CANTOPEN, L"cannot put the backup under its name");
    }
}
