#include "SqliteDetail.h"

namespace vel::sqlite_detail {

void ThrowEngineError(sqlite3* db, int rc)
{
    // The primary code: callers compare with SQLITE_CONSTRAINT, SQLITE_BUSY ...
    throw CppSQLite3Exception(rc & 0xff, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

void ThrowWrapperError(const char* message)
{
    throw CppSQLite3Exception(CPPSQLITE_ERROR, message);
}

void Connection::close()
{
    if (db) {
        open = false;
        // Queries still held keep the handle until they end (_v2); resetting
        // them gives up their locks on the file now.
        for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s)) sqlite3_reset(s);
        sqlite3_close_v2(db);
        db = nullptr;
    }
}

void Statement::finalize()
{
    if (stmt) {
        sqlite3_finalize(stmt);
        stmt = nullptr;
    }
}

sqlite3_stmt* Statement::usable() const
{
    if (!stmt) ThrowWrapperError("Null Virtual Machine pointer");
    if (!conn->open) ThrowWrapperError("Database not open");
    return stmt;
}

bool Statement::step()
{
    rewound = false;
    return StepRow(stmt);
}

bool StepRow(sqlite3_stmt* stmt)
{
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    sqlite3* db = sqlite3_db_handle(stmt);
    const CppSQLite3Exception e(rc & 0xff, sqlite3_errmsg(db));
    sqlite3_reset(stmt);
    throw e;
}

} // namespace vel::sqlite_detail
