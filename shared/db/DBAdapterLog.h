// Log lines of the database adapter.
#pragma once

#include "afx.h"

namespace vel::db {

// One line at level 1, flushed at once.
void WriteDBLog(const CString& text);
// "ExecDML Error SQL:%s\r\nError:%s" to the log and the debugger output. A
// statement that touches a password column has its quoted values masked, so
// stored passwords never reach a log file.
void WriteSqlError(LPCTSTR sql, LPCTSTR message);
// The statement as it may be logged.
CString SqlForLog(LPCTSTR sql);

} // namespace vel::db
