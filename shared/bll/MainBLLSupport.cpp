/*
 * Runs statements on the shared connection and lets a group of changes be undone together. A
 * Savepoint opens when constructed; Release then keeps its work, while Rollback, called directly
 * or by the destructor, undoes it. InTransaction and ReadChangeMark hold the adapter's lock while
 * they read the connection's state.
 */
#include "MainBLLSupport.h"

#include "DBAdapterLog.h"
#include "SuperLog.h"

#include <sqlite3.h>

#include <cwchar>

namespace vel::mainbll {


void Log(const CString& text) { CSuperLog::WriteLog(text, 1, true); }

void LogSqlError(const CString& message, const CString& sql)
{
    CString line;
    line.Format(L"err:%s,sql=%s", message.GetString(), vel::db::SqlForLog(sql).GetString());
    Log(line);
}

CString Scalar(const CString& sql)
{
    CppSQLite3Query q = Db().ExecQuery(sql);
    CString value;
    if (!q.eof()) value = q.getStringField(0, L"");
    q.finalize();
    return value;
}

double ScalarDouble(const CString& sql) { return std::wcstod(Scalar(sql).GetString(), nullptr); }

Savepoint::Savepoint(const wchar_t* name) : m_name(name)
{
    Db().ExecBound(L"SAVEPOINT " + m_name + L";", {});
    m_open = true;
}

Savepoint::~Savepoint()
{
    if (!m_open) return;
    try {
        Rollback();
    } catch (...) {
        // The connection is gone or broken; there is nothing left to undo.
    }
}

void Savepoint::Release()
{
    if (!m_open) return;
    Db().ExecBound(L"RELEASE SAVEPOINT " + m_name + L";", {});
    // Cleared only after the statement succeeds, so a failed release still ends in the
    // destructor's rollback.
    m_open = false;
}

void Savepoint::Rollback()
{
    if (!m_open) return;
    // Cleared first, so the destructor does not repeat a rollback that threw.
    m_open = false;
    Db().ExecBound(L"ROLLBACK TO SAVEPOINT " + m_name + L";", {});
    // In SQLite, ROLLBACK TO leaves the savepoint open, so it must also be released.
    Db().ExecBound(L"RELEASE SAVEPOINT " + m_name + L";", {});
}

bool InTransaction()
{
    auto hold = Db().Lock();
    sqlite3* h = Db().m_db.getHandle();
    return h != nullptr && sqlite3_get_autocommit(h) == 0;
}

ChangeMark ReadChangeMark()
{
    ChangeMark mark;
    auto hold = Db().Lock();
    sqlite3* h = Db().m_db.getHandle();
    if (h != nullptr) mark.rows = sqlite3_total_changes64(h);
    mark.schema = Db().ExecForScalarInt(L"PRAGMA schema_version;");
    return mark;
}

} // namespace vel::mainbll
