// The engine's own page cache with one change to its truncation. When the
// B-tree reorders the pages of a split it parks one of them for a moment
// under the number of the file's lock page (page 262145 with 4 KB pages);
// the default cache then remembers that number as its highest key, and the
// truncation at the end of the transaction walks the whole hash table of the
// cache, as if pages up to there could be cached. With the program's large
// cache that walk over every cached page cost milliseconds per commit. Here
// the keys that may be cached at or above the last truncation's limit are
// followed, and a truncation that has nothing above its limit is skipped.
#include "SqliteDetail.h"

#include <mutex>
#include <new>
#include <set>

namespace vel::sqlite_detail {

namespace {

sqlite3_pcache_methods2 g_base;

// Past this many followed keys (a connection that reads a lot before its
// first write) following stops until the next real truncation.
constexpr size_t kMaxFollowed = 4096;

struct Cache {
    sqlite3_pcache* base = nullptr;
    // The limit of the last truncation: keys below it are pages of the file.
    unsigned limit = 0;
    // Keys at or above limit that may be cached (a superset: the engine may
    // have dropped some of them without telling).
    std::set<unsigned> above;
    // Following failed or stopped: the next truncation must run.
    bool unknown = false;
};

Cache* Of(sqlite3_pcache* p) { return reinterpret_cast<Cache*>(p); }

void Follow(Cache& c, unsigned key)
{
    if (c.unknown || key < c.limit) return;
    try {
        if (c.above.size() >= kMaxFollowed) throw std::bad_alloc();
        c.above.insert(key);
    } catch (...) {
        c.unknown = true;
        c.above.clear();
    }
}

int Init(void*) { return g_base.xInit(g_base.pArg); }

void Shutdown(void*)
{
    if (g_base.xShutdown) g_base.xShutdown(g_base.pArg);
}

sqlite3_pcache* Create(int szPage, int szExtra, int bPurgeable)
{
    sqlite3_pcache* base = g_base.xCreate(szPage, szExtra, bPurgeable);
    if (base == nullptr) return nullptr;
    Cache* c = new (std::nothrow) Cache;
    if (c == nullptr) {
        g_base.xDestroy(base);
        return nullptr;
    }
    c->base = base;
    return reinterpret_cast<sqlite3_pcache*>(c);
}

void Cachesize(sqlite3_pcache* p, int nCachesize) { g_base.xCachesize(Of(p)->base, nCachesize); }

int Pagecount(sqlite3_pcache* p) { return g_base.xPagecount(Of(p)->base); }

sqlite3_pcache_page* Fetch(sqlite3_pcache* p, unsigned key, int createFlag)
{
    Cache& c = *Of(p);
    sqlite3_pcache_page* page = g_base.xFetch(c.base, key, createFlag);
    if (page != nullptr && createFlag != 0) Follow(c, key);
    return page;
}

void Unpin(sqlite3_pcache* p, sqlite3_pcache_page* page, int discard) { g_base.xUnpin(Of(p)->base, page, discard); }

void Rekey(sqlite3_pcache* p, sqlite3_pcache_page* page, unsigned oldKey, unsigned newKey)
{
    Cache& c = *Of(p);
    g_base.xRekey(c.base, page, oldKey, newKey);
    c.above.erase(oldKey);
    Follow(c, newKey);
}

void Truncate(sqlite3_pcache* p, unsigned iLimit)
{
    Cache& c = *Of(p);
    if (!c.unknown && iLimit >= c.limit) {
        // Keys between the old and the new limit are pages of the file now.
        c.above.erase(c.above.begin(), c.above.lower_bound(iLimit));
        if (c.above.empty()) {
            c.limit = iLimit;
            return;
        }
    }
    g_base.xTruncate(c.base, iLimit);
    c.above.clear();
    c.unknown = false;
    c.limit = iLimit;
}

void Destroy(sqlite3_pcache* p)
{
    Cache* c = Of(p);
    g_base.xDestroy(c->base);
    delete c;
}

void Shrink(sqlite3_pcache* p) { g_base.xShrink(Of(p)->base); }

} // namespace

void InstallPageCache()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Only possible before the engine starts; else it keeps its own.
        // Nothing reads the engine's memory counts, and keeping them takes a
        // global lock at every allocation (thousands per saved bill).
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        sqlite3_pcache_methods2 base{};
        if (sqlite3_config(SQLITE_CONFIG_GETPCACHE2, &base) != SQLITE_OK || base.xCreate == nullptr) return;
        g_base = base;
        static sqlite3_pcache_methods2 methods{1,         nullptr, Init,   Shutdown, Create, Cachesize, Pagecount,
                                               Fetch,     Unpin,   Rekey,  Truncate, Destroy, Shrink};
        sqlite3_config(SQLITE_CONFIG_PCACHE2, &methods);
    });
}

} // namespace vel::sqlite_detail
