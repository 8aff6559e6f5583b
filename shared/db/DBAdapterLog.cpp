/*
 * Writes database adapter messages to the application log. WriteSqlError builds the entry for a
 * failed statement, first passing the SQL through SqlForLog, which hides quoted values when the
 * text mentions a password. The finished entry goes to the debugger, if DebugOut.h was found at
 * compile time, and then to WriteDBLog.
 */
#include "DBAdapterLog.h"

#include "SuperLog.h"

#if __has_include("DebugOut.h")
#include "DebugOut.h"
#define VEL_DB_DEBUG_OUTPUT 1
#endif

namespace vel::db {

void WriteDBLog(const CString& text) { CSuperLog::WriteLog(text, 1, TRUE); }

CString SqlForLog(LPCTSTR sql)
{
    CString strSql(sql ? sql : L"");
    CString strUpper(strSql);
    strUpper.MakeUpper();
    if (strUpper.Find(L"PASSWORD") < 0 && strUpper.Find(L"PWD") < 0 && strUpper.Find(L"PASSWD") < 0) return strSql;
    // Mask every quoted literal: which one holds the password is not worth
    // guessing from the statement's shape.
    CString strOut;
    bool inLiteral = false;
    for (int i = 0; i < strSql.GetLength(); ++i) {
        wchar_t ch = strSql[i];
        if (!inLiteral) {
            strOut += ch;
            if (ch == L'\'') inLiteral = true;
            continue;
        }
        if (ch == L'\'') {
            // Without this look-ahead the first quote of a pair would end the literal and expose
            // the rest: 'a''b' must come out as '***'.
            if (i + 1 < strSql.GetLength() && strSql[i + 1] == L'\'') {
                ++i; // a doubled quote stays inside the literal
                continue;
            }
            strOut += L"***'";
            inLiteral = false;
        }
    }
    // A statement cut off inside a literal still shows that something was masked.
    if (inLiteral) strOut += L"***";
    return strOut;
}

void WriteSqlError(LPCTSTR sql, LPCTSTR message)
{
    CString strLog;
    strLog.Format(L"ExecDML Error SQL:%s\r\nError:%s", SqlForLog(sql), message ? message : L"");
#ifdef VEL_DB_DEBUG_OUTPUT
    OutputDebugStringW(strLog);
#endif
    WriteDBLog(strLog);
}

} // namespace vel::db
