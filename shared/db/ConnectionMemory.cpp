#include "ConnectionMemory.h"

#include "CppSQLite3U.h"

namespace vel::db {

void BoundConnectionMemory(CppSQLite3DB& db)
{
    CString sql;
    // A negative size is in KB, whatever the file's page size.
    sql.Format(L"PRAGMA cache_size = %d;", -kPageCacheKb);
    db.execDML(sql);
    // Answers with a row.
    db.execScalarStr(L"PRAGMA mmap_size = 0;");
}

} // namespace vel::db
