// What the wrapper's classes share inside the library: one open connection,
// one prepared statement, and the helpers that turn engine failures into
// CppSQLite3Exception.
#pragma once

#include "CppSQLite3U.h"

#include <atomic>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace vel::sqlite_detail {

// One opened engine connection. Statements keep it alive; close() hands the
// engine handle back at once (the engine frees it when its last statement is
// finalized) and marks it closed, so that statements still held raise.
struct Connection {
    explicit Connection(sqlite3* handle) : db(handle) {}
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    void close();

    sqlite3* db;
    std::atomic<bool> open{true};
};

// One prepared statement on a connection; finalized when the last holder goes.
struct Statement {
    Statement(std::shared_ptr<Connection> c, sqlite3_stmt* s) : conn(std::move(c)), stmt(s) {}
    ~Statement() { finalize(); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    void finalize();
    // The statement, or a raise when it was finalized or its connection closed.
    sqlite3_stmt* usable() const;

    std::shared_ptr<Connection> conn;
    sqlite3_stmt* stmt;
    // Counts the runs and resets, so that a query of an earlier run neither
    // resets nor steps the current one.
    unsigned run = 0;
    // No step since the last reset. The engine's reset takes the connection's
    // lock and walks the statement's program even when there is nothing to
    // undo, and a kept statement was reset three times for each run.
    bool rewound = true;
    // Resets the statement when it has been stepped since its last reset.
    void rewind()
    {
        if (rewound) return;
        sqlite3_reset(stmt);
        rewound = true;
    }
    // StepRow, noting that the statement now needs a reset.
    bool step();
    // The UTF-8 of the texts bindAll bound, which the engine points to instead
    // of copying: parameters 1 to textsBound may point into it, so it is only
    // rewritten by a bindAll that binds all of them again. It goes after the
    // statement: the destructor finalizes that before any member goes.
    std::unique_ptr<char[]> texts;
    size_t textsCapacity = 0;
    int textsBound = 0;
};

// Holds the connection's own mutex, so that the error message read after a
// failure is the failure's own even when other threads share the connection.
class DbLock {
public:
    explicit DbLock(sqlite3* db) : m_mutex(sqlite3_db_mutex(db)) { sqlite3_mutex_enter(m_mutex); }
    ~DbLock() { sqlite3_mutex_leave(m_mutex); }
    DbLock(const DbLock&) = delete;
    DbLock& operator=(const DbLock&) = delete;

private:
    sqlite3_mutex* m_mutex;
};

// Raises the connection's current error (code rc, SQLite's message).
[[noreturn]] void ThrowEngineError(sqlite3* db, int rc);
[[noreturn]] void ThrowWrapperError(const char* message);

// Puts the program's page cache in place of the engine's and stops the
// engine's memory counts; does nothing once the engine has started. Called
// before the first connection opens.
void InstallPageCache();

// Steps once under the caller's DbLock: true for a row, false at the end;
// a failure resets the statement and raises.
bool StepRow(sqlite3_stmt* stmt);

} // namespace vel::sqlite_detail

// The shared state of a query and its copies.
struct CppSQLite3Query::State {
    ~State() { release(); }
    // Finalizes an own statement; a statement's query only resets it.
    void release();
    // False for a query of a statement that has been run again since.
    bool current() const { return ownsStatement || (stmt && stmt->run == run); }

    std::shared_ptr<vel::sqlite_detail::Statement> stmt;
    bool ownsStatement = true;
    unsigned run = 0;
    bool eof = true;
    int columns = 0;
    // The text of the current row's whole numbers, 20 bytes a column
    // (getRowBytes).
    std::vector<char> numberTexts;
    // The column names, made when first asked for (most queries read their
    // columns by number); the run is the current one then, with the names
    // it started with.
    const std::vector<CString>& Names(sqlite3_stmt* s)
    {
        if (!named) {
            names.reserve(static_cast<size_t>(columns));
            for (int i = 0; i < columns; ++i) names.emplace_back(sqlite3_column_name(s, i));
            named = true;
        }
        return names;
    }

private:
    bool named = false;
    std::vector<CString> names;
};
