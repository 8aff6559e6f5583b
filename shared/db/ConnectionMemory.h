// How much of a database file one connection keeps in memory.
#pragma once

class CppSQLite3DB;

namespace vel::db {

// The page cache of one connection, in KB. Not the 8,000,000 pages (32 GB)
// once set: a cap that large kept every page any list or report had read
// for as long as the program ran (a year's purchase lines left 1 GB
// resident), the main program and each plug-in hold connections of their
// own, and every page read first took fresh memory, which made a list's
// first run after opening the shop several times slower than the next.
// Measured on 1,000,000 purchase lines: 64 MB kept the bill list of a month
// in memory, a year's line lists read their pages again from the system's
// file cache at about the cost of the first run, and 256 MB was already as
// slow on the first run as the unbounded cache. What it costs: a list that
// reads more than the cache holds (the sale lines of a month with their
// products, about 90 MB) reads it again at every refresh, a quarter to a
// half slower than from a cache that kept it all. 48 MB rather than 64: a
// run of every report over a year of 1,000,000 sale lines peaked about
// 20 MB lower, the purchase lists and the sale bill list about as fast; at 32 MB
// (12 MB lower again) the sale bill list of a month took twice as long to
// refresh.
inline constexpr int kPageCacheKb = 48 * 1024;

// Bounds the connection's page cache, and reads the file through the cache
// rather than a memory map: mapped pages count as the program's resident
// memory (a year's line list mapped 800 MB of the file) and every connection
// maps them anew. The first call also bounds what the process's heaps keep
// free. A failure raises CppSQLite3Exception.
void BoundConnectionMemory(CppSQLite3DB& db);

} // namespace vel::db
