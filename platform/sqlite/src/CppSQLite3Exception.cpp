/*
 * Holds a failure's code and message for whoever catches it, and maps a code to its symbolic name
 * without needing an exception object. Both constructors store the code exactly as given, so
 * reducing an extended code to a primary one is the thrower's job.
 */
#include "SqliteDetail.h"

CppSQLite3Exception::CppSQLite3Exception(int errCode, LPCTSTR errMessage)
    : m_code(errCode), m_message(errMessage)
{
}

// The message is kept in a CString of its own: open() and backupTo() build the exception from
// sqlite3_errmsg and then close the handle that owns that text.
CppSQLite3Exception::CppSQLite3Exception(int errCode, const char* errMessageUtf8)
    : m_code(errCode), m_message(errMessageUtf8)
{
}

LPCTSTR CppSQLite3Exception::errorCodeAsString(int errCode)
{
    // Matches whole codes only: extended code 517 gives UNKNOWN_ERROR, while 517 & 0xff = 5 gives
    // SQLITE_BUSY.
    switch (errCode) {
    case SQLITE_OK: return L"SQLITE_OK";
    case SQLITE_ERROR: return L"SQLITE_ERROR";
    case SQLITE_INTERNAL: return L"SQLITE_INTERNAL";
    case SQLITE_PERM: return L"SQLITE_PERM";
    case SQLITE_ABORT: return L"SQLITE_ABORT";
    case SQLITE_BUSY: return L"SQLITE_BUSY";
    case SQLITE_LOCKED: return L"SQLITE_LOCKED";
    case SQLITE_NOMEM: return L"SQLITE_NOMEM";
    case SQLITE_READONLY: return L"SQLITE_READONLY";
    case SQLITE_INTERRUPT: return L"SQLITE_INTERRUPT";
    case SQLITE_IOERR: return L"SQLITE_IOERR";
    case SQLITE_CORRUPT: return L"SQLITE_CORRUPT";
    case SQLITE_NOTFOUND: return L"SQLITE_NOTFOUND";
    case SQLITE_FULL: return L"SQLITE_FULL";
    case SQLITE_CANTOPEN: return L"SQLITE_CANTOPEN";
    case SQLITE_PROTOCOL: return L"SQLITE_PROTOCOL";
    case SQLITE_EMPTY: return L"SQLITE_EMPTY";
    case SQLITE_SCHEMA: return L"SQLITE_SCHEMA";
    case SQLITE_TOOBIG: return L"SQLITE_TOOBIG";
    case SQLITE_CONSTRAINT: return L"SQLITE_CONSTRAINT";
    case SQLITE_MISMATCH: return L"SQLITE_MISMATCH";
    case SQLITE_MISUSE: return L"SQLITE_MISUSE";
    case SQLITE_NOLFS: return L"SQLITE_NOLFS";
    case SQLITE_AUTH: return L"SQLITE_AUTH";
    case SQLITE_FORMAT: return L"SQLITE_FORMAT";
    case SQLITE_RANGE: return L"SQLITE_RANGE";
    case SQLITE_NOTADB: return L"SQLITE_NOTADB";
    case SQLITE_ROW: return L"SQLITE_ROW";
    case SQLITE_DONE: return L"SQLITE_DONE";
    // At 1000 this lies above the engine's primary codes; masked with 0xff it would become 232 and
    // lose its name.
    case CPPSQLITE_ERROR: return L"CPPSQLITE_ERROR";
    default: return L"UNKNOWN_ERROR";
    }
}
