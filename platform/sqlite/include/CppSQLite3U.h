// CppSQLite3U: the wide-text wrapper over SQLite that every module reads and
// writes the database through. Text goes in and comes out as wide text; the
// engine sees UTF-8. Every engine failure is raised as CppSQLite3Exception
// carrying SQLite's own code and message.
//
// Queries and statements are handles: copies share one prepared statement
// (a query passed by value and stepped or finalized by the callee is stepped
// or finalized for the caller too), and the last copy to go finalizes it.
// A connection closed while queries are still alive is released once the last
// of them is gone; using such a query afterwards raises instead of crashing.
#pragma once

#include "afx.h"

#include <array>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// Code of failures detected by the wrapper itself rather than the engine.
#define CPPSQLITE_ERROR 1000

class CppSQLite3Exception {
public:
    CppSQLite3Exception(int errCode, LPCTSTR errMessage);
    CppSQLite3Exception(int errCode, const char* errMessageUtf8);

    // SQLite's primary result code (SQLITE_CONSTRAINT, SQLITE_BUSY ...), or
    // CPPSQLITE_ERROR.
    int errorCode() const { return m_code; }
    // SQLite's own message ("no such table: T_X").
    LPCTSTR errorMessage() const { return m_message; }
    // Symbolic name of a code: "SQLITE_BUSY".
    static LPCTSTR errorCodeAsString(int errCode);

private:
    int m_code;
    CString m_message;
};

namespace vel::sqlite_detail {
struct Connection;
struct Statement;
} // namespace vel::sqlite_detail

class CppSQLite3Query {
public:
    CppSQLite3Query();
    ~CppSQLite3Query();
    CppSQLite3Query(const CppSQLite3Query&) = default;
    CppSQLite3Query(CppSQLite3Query&&) noexcept = default;
    CppSQLite3Query& operator=(const CppSQLite3Query&) = default;
    CppSQLite3Query& operator=(CppSQLite3Query&&) noexcept = default;

    // True when the query holds no statement (never run, finalized, or
    // returned empty by a caller that declined to run it).
    bool isNull() const;

    // True past the last row; also true for a query that holds no statement.
    bool eof() const;
    void nextRow();
    void finalize();

    int numFields() const;
    int fieldIndex(LPCTSTR szField) const; // raises for an unknown name
    CString fieldName(int nCol) const;
    CString fieldDeclType(int nCol) const;
    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL of
    // the current row's value.
    int fieldType(int nCol) const;
    int fieldType(LPCTSTR szField) const { return fieldType(fieldIndex(szField)); }
    int fieldDataType(int nCol) const { return fieldType(nCol); }

    // The value as text; NULL reads as the empty text.
    CString fieldValue(int nField) const;
    CString fieldValue(LPCTSTR szField) const { return fieldValue(fieldIndex(szField)); }

    bool fieldIsNull(int nField) const;
    bool fieldIsNull(LPCTSTR szField) const { return fieldIsNull(fieldIndex(szField)); }
    bool isNull(int nField) const { return fieldIsNull(nField); }
    bool isNull(LPCTSTR szField) const { return fieldIsNull(szField); }

    // Typed reads; a NULL value gives the default.
    CString getStringField(int nField, LPCTSTR szNullValue = L"") const;
    CString getStringField(LPCTSTR szField, LPCTSTR szNullValue = L"") const;
    int getIntField(int nField, int nNullValue = 0) const;
    int getIntField(LPCTSTR szField, int nNullValue = 0) const;
    long long getInt64Field(int nField, long long nNullValue = 0) const;
    long long getInt64Field(LPCTSTR szField, long long nNullValue = 0) const;
    double getFloatField(int nField, double fNullValue = 0.0) const;
    double getFloatField(LPCTSTR szField, double fNullValue = 0.0) const;
    // Bytes of a blob (or of a text) value; NULL gives nullptr and nLen 0, as
    // does an empty value.
    // The pointer stays valid until the row changes or the query ends.
    const unsigned char* getBlobField(int nField, int& nLen) const;
    const unsigned char* getBlobField(LPCTSTR szField, int& nLen) const;
    // The same bytes, copied.
    std::vector<unsigned char> getBlobBytes(int nField) const;
    std::vector<unsigned char> getBlobBytes(LPCTSTR szField) const { return getBlobBytes(fieldIndex(szField)); }

    // Whole rows read straight into text: the column names in UTF-8, and
    // the bytes getBlobField gives for every column of the current row
    // (numbers as the engine writes them), out[i] for column i, read under
    // one lock with one engine call per column; NULL gives an empty view
    // (never a null pointer). The views stay valid until the row changes or
    // the query ends.
    std::vector<std::string> fieldNamesUtf8() const;
    // Whether the column names are these, in this order: fieldNamesUtf8()
    // == names without copying the names.
    bool fieldNamesUtf8Are(const std::vector<std::string>& names) const;
    void getRowBytes(std::vector<std::string_view>& out) const;

private:
    friend class CppSQLite3DB;
    friend class CppSQLite3Statement;
    struct State;
    // Steps the statement to its first row; the caller holds the DbLock.
    static CppSQLite3Query start(std::shared_ptr<vel::sqlite_detail::Statement> stmt, bool ownsStatement);
    sqlite3_stmt* statement() const;
    sqlite3_stmt* rowStatement(int nField) const;
    std::shared_ptr<State> m_state;
};

// One value for a statement's parameter, as handed to bindAll: text (a
// nullptr is the empty text, as SqlEscape takes it), bytes, a whole number,
// a real number or NULL. Text and bytes are only pointed to: the value lives
// no longer than the call it is written in.
class CppSQLite3Value {
public:
    CppSQLite3Value(LPCTSTR szText) : m_kind(Text), m_text(szText ? szText : L"") {}
    CppSQLite3Value(const CString& text) : m_kind(Text), m_text(text.GetString()) {}
    CppSQLite3Value(int nValue) : m_kind(Whole), m_whole(nValue) {}
    CppSQLite3Value(long long nValue) : m_kind(Whole), m_whole(nValue) {}
    CppSQLite3Value(double dValue) : m_kind(Real), m_real(dValue) {}
    static CppSQLite3Value Null() { return CppSQLite3Value(); }
    // The number a statement got when the value was written into its text
    // with "%.<nDecimals>lf": bound so, what is stored stays the same.
    static CppSQLite3Value Fixed(double dValue, int nDecimals);
    // The number itself, for an SQL function that gives what a statement
    // would have been bound.
    static double FixedNumber(double dValue, int nDecimals);
    // Text already in UTF-8 (a path as the disk knows it), bound as it is
    // rather than through wide text.
    static CppSQLite3Value Utf8(std::string_view text)
    {
        CppSQLite3Value v;
        v.m_kind = Utf8Text;
        v.m_utf8 = text;
        return v;
    }
    // Bytes bound as a blob, as they are.
    static CppSQLite3Value Bytes(std::string_view bytes)
    {
        CppSQLite3Value v;
        v.m_kind = Blob;
        v.m_utf8 = bytes;
        return v;
    }

private:
    friend class CppSQLite3Statement;
    CppSQLite3Value() : m_kind(NullKind) {}
    enum Kind { NullKind, Text, Utf8Text, Blob, Whole, Real } m_kind;
    LPCTSTR m_text = nullptr;
    std::string_view m_utf8;
    long long m_whole = 0;
    double m_real = 0.0;
};

class CppSQLite3Statement {
public:
    CppSQLite3Statement();
    ~CppSQLite3Statement();
    CppSQLite3Statement(const CppSQLite3Statement&) = default;
    CppSQLite3Statement(CppSQLite3Statement&&) noexcept = default;
    CppSQLite3Statement& operator=(const CppSQLite3Statement&) = default;
    CppSQLite3Statement& operator=(CppSQLite3Statement&&) noexcept = default;

    // Runs the statement to its end, resets it (bindings stay) and returns
    // the number of rows it changed.
    int execDML();
    // Runs the statement as a query positioned on its first row. The query
    // shares the statement: finalizing the query only resets the statement.
    CppSQLite3Query execQuery();

    // Parameters count from 1, as in the engine. Binding ends the previous
    // run (its query raises from then on).
    void bind(int nParam, LPCTSTR szValue); // nullptr binds NULL
    void bind(int nParam, const CString& value); // keeps NUL characters
    void bind(int nParam, int nValue);
    void bind(int nParam, long nValue);
    void bind(int nParam, long long nValue);
    void bind(int nParam, unsigned int nValue);
    void bind(int nParam, unsigned long nValue); // raises above the engine's 64-bit range
    void bind(int nParam, double dValue);
    void bind(int nParam, const unsigned char* blobValue, int nLen);
    void bindNull(int nParam);
    // Binds the values to parameters 1, 2, 3 ... in their order.
    void bindAll(std::initializer_list<CppSQLite3Value> values);
    // The same for a list whose length is known only when it runs.
    void bindAll(std::span<const CppSQLite3Value> values);
    // The same by name (":name", "@name", "$name" as written in the SQL).
    int bindParameterIndex(LPCTSTR szParam) const; // raises for an unknown name
    void bind(LPCTSTR szParam, LPCTSTR szValue) { bind(bindParameterIndex(szParam), szValue); }
    void bind(LPCTSTR szParam, const CString& value) { bind(bindParameterIndex(szParam), value); }
    void bind(LPCTSTR szParam, int nValue) { bind(bindParameterIndex(szParam), nValue); }
    void bind(LPCTSTR szParam, long nValue) { bind(bindParameterIndex(szParam), nValue); }
    void bind(LPCTSTR szParam, long long nValue) { bind(bindParameterIndex(szParam), nValue); }
    void bind(LPCTSTR szParam, unsigned int nValue) { bind(bindParameterIndex(szParam), nValue); }
    void bind(LPCTSTR szParam, unsigned long nValue) { bind(bindParameterIndex(szParam), nValue); }
    void bind(LPCTSTR szParam, double dValue) { bind(bindParameterIndex(szParam), dValue); }
    void bind(LPCTSTR szParam, const unsigned char* blobValue, int nLen) { bind(bindParameterIndex(szParam), blobValue, nLen); }
    void bindNull(LPCTSTR szParam) { bindNull(bindParameterIndex(szParam)); }

    void reset();         // ready to run again; bindings stay
    void clearBindings(); // every parameter back to NULL
    void finalize();

private:
    friend class CppSQLite3DB;
    explicit CppSQLite3Statement(std::shared_ptr<vel::sqlite_detail::Statement> stmt);
    vel::sqlite_detail::Statement& checked() const;
    sqlite3_stmt* forBinding();
    std::shared_ptr<vel::sqlite_detail::Statement> m_stmt;
};

class CppSQLite3DB {
public:
    // How long a statement waits for another connection's lock before it
    // fails with SQLITE_BUSY, unless setBusyTimeout says otherwise.
    static constexpr int kDefaultBusyTimeoutMs = 5000;

    CppSQLite3DB();
    ~CppSQLite3DB(); // closes the connection
    CppSQLite3DB(const CppSQLite3DB&) = delete;
    CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;

    // Opens (and creates when missing) the database file; an open connection
    // is closed first. Raises on failure.
    void open(LPCTSTR szFile);
    void close();
    bool isOpen() const;

    // Runs one or more statements separated by ';' and returns the number of
    // rows they changed (0 for statements that change no rows).
    int execDML(LPCTSTR szSQL);
    // Runs one statement as a query positioned on its first row.
    CppSQLite3Query execQuery(LPCTSTR szSQL);
    // First column of the first row; nNullValue / szNullValue when there is no
    // row or the value is NULL.
    int execScalar(LPCTSTR szSQL, int nNullValue = 0);
    CString execScalarStr(LPCTSTR szSQL, LPCTSTR szNullValue = L"");
    CppSQLite3Statement compileStatement(LPCTSTR szSQL);
    // The statement of a text that is run again and again with other values
    // bound: prepared once and kept with the connection (until it closes),
    // handed out reset with every parameter NULL. While the kept statement
    // is in use (a statement or query of it still held), a statement of its
    // own is prepared instead, so that nested runs never disturb each other.
    CppSQLite3Statement cachedStatement(LPCTSTR szSQL);
    // The same for a caller that binds the first nBound parameters next: the
    // old values are cleared only when that leaves some of them unbound.
    CppSQLite3Statement cachedStatement(LPCTSTR szSQL, int nBound);

    // Write-ahead logging with a sync of the log at every commit: a committed
    // transaction survives a power cut, and a commit costs one sync instead
    // of the several of a rollback journal. Readers see the last commit while
    // a writer works. Kept in the file: later connections use it too.
    void useWriteAheadLog();
    // Writes one consistent snapshot of the whole database to szFile (a file
    // there is replaced) through the engine's online backup: other
    // connections may go on writing, and what the log holds is included. The
    // copy is a plain single file with a rollback journal. Raises on failure.
    void backupTo(LPCTSTR szFile);

    bool tableExists(LPCTSTR szTable); // table names compare without case
    long long lastInsertRowId() const;
    long long lastRowId() const { return lastInsertRowId(); }

    // Stops the statement running on this connection (from any thread); it
    // fails with SQLITE_INTERRUPT.
    void interrupt();
    void setBusyTimeout(int nMillisecs);
    int busyTimeout() const { return m_busyTimeoutMs; }

    // The engine's handle, for callers that talk to SQLite directly
    // (sqlite3_interrupt); nullptr while closed.
    sqlite3* getHandle() const;

private:
    vel::sqlite_detail::Connection& checked() const;
    std::shared_ptr<vel::sqlite_detail::Statement> prepare(LPCTSTR szSQL);
    CppSQLite3Query scalarQuery(LPCTSTR szSQL);

    std::shared_ptr<vel::sqlite_detail::Connection> m_conn;
    std::mutex m_connLock; // guards m_conn against interrupt() from other threads
    // Hashes a statement text without copying it, so a look-up by the
    // caller's text makes no string.
    struct CachedTextHash {
        using is_transparent = void;
        size_t operator()(std::wstring_view s) const noexcept;
    };
    // The kept statements of cachedStatement, by text; guarded by m_connLock.
    std::unordered_map<std::wstring, std::shared_ptr<vel::sqlite_detail::Statement>, CachedTextHash, std::equal_to<>>
        m_cached;
    // Kept statements last found through a caller's text, by the text's
    // address: most callers pass the same literal at every run, and a text
    // found by its address (then compared) is not hashed again; hashing a
    // long insert's text cost more than starting its run. Guarded by
    // m_connLock; emptied whenever m_cached drops entries.
    static constexpr size_t kRecentTexts = 64;
    std::array<std::pair<const wchar_t*, decltype(m_cached)::value_type*>, kRecentTexts> m_recent{};
    int m_busyTimeoutMs = kDefaultBusyTimeoutMs;
};
