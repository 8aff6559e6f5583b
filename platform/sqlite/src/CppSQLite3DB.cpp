#include "SqliteDetail.h"

#include "FileSystem.h"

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
    {
        std::lock_guard<std::mutex> guard(m_connLock);
        conn.swap(m_conn);
    }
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
