#include "ConnectionMemory.h"

#include "CppSQLite3U.h"

#include <malloc.h>

#include <mutex>

namespace vel::db {

namespace {

// glibc raises its thresholds as large blocks are freed, up to keeping 64 MB
// free on top of each heap. Readers run on threads of their own, each thread
// with a heap of its own: after a year's report every reader's heap kept
// what it had read, and the next report's peak came on top of it (a run of
// every report over a year of 1,000,000 sale lines peaked at 360 MB, 280 MB
// with these). Fixed, a heap hands its free top back once it passes 4 MB;
// blocks under 32 MB, the most the raised threshold reached, still come from
// the heap, so growing arrays are not mapped and unmapped each time. The
// lists and reports measured as fast either way.
constexpr int kTrimThresholdBytes = 4 * 1024 * 1024;
constexpr int kMmapThresholdBytes = 32 * 1024 * 1024;

void BoundProcessHeaps()
{
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, kMmapThresholdBytes);
        mallopt(M_TRIM_THRESHOLD, kTrimThresholdBytes);
    });
}

} // namespace

void BoundConnectionMemory(CppSQLite3DB& db)
{
    BoundProcessHeaps();
    CString sql;
    // A negative size is in KB, whatever the file's page size.
    sql.Format(L"PRAGMA cache_size = %d;", -kPageCacheKb);
    db.execDML(sql);
    // Answers with a row.
    db.execScalarStr(L"PRAGMA mmap_size = 0;");
}

} // namespace vel::db
