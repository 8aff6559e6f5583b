// Small helpers shared by the supplier operations of CSupplierBll.
#pragma once

#include "DBAdapter.h"

#include <functional>

namespace vel::supplier {

// Runs the writer of a packet or mobile record once the caller's
// transaction has committed; a rolled-back change announces nothing.
inline void AfterCommit(std::function<void()> write)
{
    CDBAdapter::GetInstance()->AtTransactionEnd([write](bool committed) {
        if (!committed) return;
        try {
            write();
        } catch (...) {
        }
    });
}

// The query, or an empty one when the statement fails.
inline CppSQLite3Query QueryOrEmpty(const CString& sql)
{
    try {
        return CDBAdapter::GetInstance()->ExecQuery(sql);
    } catch (CppSQLite3Exception&) {
        return CppSQLite3Query();
    }
}

} // namespace vel::supplier
