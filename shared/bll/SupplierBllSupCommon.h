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

// The id of the user of that name; 0 when there is none or it cannot be
// read.
inline int UserID(LPCTSTR name)
{
    try {
        CppSQLite3Query q = CDBAdapter::GetInstance()->QueryBound(L"Select ID from T_User where UserName=?",
                                                                  {CString(name ? name : L"")});
        return q.eof() ? 0 : q.getIntField(0, 0);
    } catch (CppSQLite3Exception&) {
        return 0;
    }
}

} // namespace vel::supplier
