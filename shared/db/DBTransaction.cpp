#include "DBTransaction.h"

#include "DBAdapter.h"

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
