// CDBAdapter: instance, connection, statements and the connection lock.
#include "DBAdapter.h"

#include "DBAdapterLog.h"

#include <sqlite3.h>

namespace {

std::mutex g_instanceMutex;
CDBAdapter* g_instance = nullptr;

} // namespace

CDBAdapter::ConnectionHold::ConnectionHold(CDBAdapter& db) : m_db(&db) { m_db->AcquireConnection(); }

// Settles the transaction hold whether the work succeeded or raised.
CDBAdapter::ConnectionHold::~ConnectionHold()
{
    if (m_db == nullptr) return;
    m_db->AfterStatement();
    m_db->ReleaseConnection();
}

CDBAdapter::CDBAdapter() = default;

CDBAdapter::~CDBAdapter()
{
    // The connection closes with the object, rolling back what is open.
    RunTransactionEndActions(false);
    if (m_bTxnHeld) {
        m_bTxnHeld = false;
        m_lock.unlock();
    }
}

CDBAdapter* CDBAdapter::GetInstance()
{
    std::lock_guard<std::mutex> g(g_instanceMutex);
    if (g_instance == nullptr) g_instance = new (std::nothrow) CDBAdapter();
    return g_instance;
}

void CDBAdapter::DestroyInstance()
{
    std::lock_guard<std::mutex> g(g_instanceMutex);
    if (g_instance == nullptr) return;
    try {
        delete g_instance;
        g_instance = nullptr;
    } catch (...) {
    }
}

void CDBAdapter::OpenDB(LPCTSTR path)
{
    std::unique_lock<std::recursive_timed_mutex> g(m_lock);
    m_strDBPath = path ? path : L"";
    try {
        m_db.open(m_strDBPath);
        m_db.setBusyTimeout(static_cast<int>(m_busyWait.count()));
        sqlite3_commit_hook(m_db.getHandle(), &CDBAdapter::OnCommitHook, this);
        sqlite3_rollback_hook(m_db.getHandle(), &CDBAdapter::OnRollbackHook, this);
        m_db.execDML(L"PRAGMA cache_size = 8000000;");
        m_db.execDML(L"pragma temp_store = MEMORY;");
    } catch (CppSQLite3Exception& e) {
        CString strLog;
        strLog.Format(L"CDBAdapter::GetInstance()失败,%s", e.errorMessage());
        vel::db::WriteDBLog(strLog);
    }
}

void CDBAdapter::CloseDB()
{
    std::unique_lock<std::recursive_timed_mutex> g(m_lock);
    try {
        m_db.close();
    } catch (CppSQLite3Exception&) {
    }
    // Closing rolls an open transaction back.
    RunTransactionEndActions(false);
    if (m_bTxnHeld) {
        m_bTxnHeld = false;
        m_lock.unlock();
    }
}

void CDBAdapter::SetBusyWait(std::chrono::milliseconds wait)
{
    std::unique_lock<std::recursive_timed_mutex> g(m_lock);
    m_busyWait = wait;
    if (m_db.isOpen()) m_db.setBusyTimeout(static_cast<int>(wait.count()));
}

void CDBAdapter::AcquireConnection()
{
    if (!m_lock.try_lock_for(m_busyWait)) throw CppSQLite3Exception(SQLITE_BUSY, L"database is locked by another thread");
}

void CDBAdapter::AfterStatement()
{
    sqlite3* h = m_db.getHandle();
    const bool inTxn = h != nullptr && sqlite3_get_autocommit(h) == 0;
    if (inTxn && !m_bTxnHeld) {
        m_lock.lock(); // recursive: this thread already holds it
        m_bTxnHeld = true;
    } else if (!inTxn && m_bTxnHeld) {
        m_bTxnHeld = false;
        m_lock.unlock();
    }
    if (!inTxn && !m_txnEndActions.empty()) RunTransactionEndActions(m_bTxnCommitted);
}

void CDBAdapter::AtTransactionEnd(std::function<void(bool bCommitted)> action)
{
    ConnectionHold g(*this);
    sqlite3* h = m_db.getHandle();
    if (h == nullptr || sqlite3_get_autocommit(h) != 0) {
        action(true);
        return;
    }
    if (m_txnEndActions.empty()) m_bTxnCommitted = false;
    m_txnEndActions.push_back(std::move(action));
}

void CDBAdapter::RunTransactionEndActions(bool bCommitted)
{
    std::vector<std::function<void(bool)>> actions;
    actions.swap(m_txnEndActions);
    for (auto& action : actions) action(bCommitted);
}

int CDBAdapter::OnCommitHook(void* self)
{
    static_cast<CDBAdapter*>(self)->m_bTxnCommitted = true;
    return 0;
}

void CDBAdapter::OnRollbackHook(void* self) { static_cast<CDBAdapter*>(self)->m_bTxnCommitted = false; }

void CDBAdapter::ReleaseConnection() { m_lock.unlock(); }

void CDBAdapter::LogAndRaise(LPCTSTR sql, const CppSQLite3Exception& e)
{
    vel::db::WriteSqlError(sql, e.errorMessage());
    throw e;
}

// Immediate: the write lock is taken at the start, so a transaction waits
// (bounded) for another process's writer instead of failing halfway through
// when both would read first and write later.
int CDBAdapter::BeginTransaction() { return ExecDML(L" BEGIN IMMEDIATE TRANSACTION ;"); }

int CDBAdapter::CommitTransaction() { return ExecDML(L" COMMIT  TRANSACTION; "); }

void CDBAdapter::RollbackTransaction() { ExecDML(L" ROLLBACK TRANSACTION ;"); }

CppSQLite3Query CDBAdapter::ExecQuery(LPCTSTR sql)
{
    ConnectionHold g(*this);
    try {
        return m_db.execQuery(sql);
    } catch (CppSQLite3Exception& e) {
        LogAndRaise(sql, e);
    }
}

int CDBAdapter::ExecDML(LPCTSTR sql)
{
    ConnectionHold g(*this);
    try {
        return m_db.execDML(sql);
    } catch (CppSQLite3Exception& e) {
        LogAndRaise(sql, e);
    }
}

CString CDBAdapter::ExecForScalarStr(LPCTSTR sql)
{
    ConnectionHold g(*this);
    CString strVal;
    try {
        CppSQLite3Query q = m_db.execQuery(sql);
        if (!q.eof()) strVal = q.getStringField(0, L"");
        q.finalize();
    } catch (CppSQLite3Exception& e) {
        vel::db::WriteSqlError(sql, e.errorMessage());
        return CString();
    }
    strVal.Trim();
    return strVal;
}

int CDBAdapter::ExecForScalarInt(LPCTSTR sql)
{
    ConnectionHold g(*this);
    try {
        int n = 0;
        CppSQLite3Query q = m_db.execQuery(sql);
        if (!q.eof()) n = q.getIntField(0, 0);
        q.finalize();
        return n;
    } catch (CppSQLite3Exception& e) {
        vel::db::WriteDBLog(CString(L"ExecForScalarInt ERROE :") + e.errorMessage());
        vel::db::WriteSqlError(sql, e.errorMessage());
        return 0;
    }
}
