// Small helpers shared by the sources of CVelMainBLL and the start-up repairs.
#pragma once

#include "DBAdapter.h"
#include "SqlEscape.h"

#include "afx.h"

#include <functional>

namespace vel::mainbll {

inline CDBAdapter& Db() { return *CDBAdapter::GetInstance(); }
// Outside text as the inside of an SQL string literal.
inline CString Q(const CString& text) { return SqlEscape(text); }

// One line at level 1, flushed at once. Statements go through the adapter's
// masking, so a password in a failing statement never reaches the log.
void Log(const CString& text);
void LogSqlError(const CString& message, const CString& sql);

// The first column of the first row, or the empty text; errors pass.
CString Scalar(const CString& sql);
double ScalarDouble(const CString& sql);

// A savepoint: works inside and outside an open transaction, so an operation
// can be all-or-nothing whether or not its caller opened a transaction.
// Leaving the scope without Release() rolls the work back.
class Savepoint {
public:
    explicit Savepoint(const wchar_t* name);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    void Release();
    void Rollback();

private:
    CString m_name;
    bool m_open = false;
};

// TRUE while the connection is inside a transaction.
bool InTransaction();

// Rows changed by the connection so far plus the schema cookie: two readings
// that differ mean the work in between changed the database.
struct ChangeMark {
    long long rows = 0;
    int schema = 0;
};
ChangeMark ReadChangeMark();

} // namespace vel::mainbll
