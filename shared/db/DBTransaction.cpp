#include "DBTransaction.h"

#include "DBAdapter.h"

#include <sqlite3.h>

namespace vel::db {

bool InTransaction(const std::function<bool()>& work, CString* error)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    bool begun = false;
    try {
        db->BeginTransaction();
        begun = true;
        if (work()) {
            db->CommitTransaction();
            return true;
        }
    } catch (CppSQLite3Exception& e) {
        // Logged by the adapter; the caller tells the user.
        if (error && error->IsEmpty()) *error = e.errorMessage();
    }
    // A BEGIN that failed opened nothing: a transaction open then is the
    // caller's, not ours to end.
    if (begun) db->RollbackIfOpen();
    return false;
}

} // namespace vel::db

namespace vel::db {

bool RunWhole(const std::function<bool()>& work)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    bool open = false;
    {
        auto hold = db->Lock();
        sqlite3* h = db->m_db.getHandle();
        open = h != nullptr && sqlite3_get_autocommit(h) == 0;
    }
    if (open) return work();
    db->BeginTransaction();
    try {
        if (work()) {
            db->CommitTransaction();
            return true;
        }
    } catch (...) {
        db->RollbackIfOpen();
        throw;
    }
    db->RollbackIfOpen();
    return false;
}

} // namespace vel::db
