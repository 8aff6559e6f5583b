/*
 * Registers an SQLite file layer that wraps the default one and can make chosen operations fail.
 * ShimOpen places the real file behind the shim's own record and gives the engine a method table
 * whose entries forward to it. Opens, writes and syncs go through Tick first, which counts them
 * and decides whether the armed failure is due; writes and syncs of logs also update the dirty
 * map. InstallFaultVfs has to run before the connections under test are opened. The state is one
 * for the process, so the counts run over all its connections together.
 */
#include "FaultVfs.h"

#include <sqlite3.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>

namespace vel::testing::fault {
namespace {

// The engine allocates szOsFile bytes and knows them only as a sqlite3_file, so base must stay the
// first member for the casts to hold. The real layer's file lies directly behind this struct in
// the same block.
struct ShimFile {
    sqlite3_file base;
    sqlite3_file* real;
    bool log; // a journal or write-ahead log, whose sync makes a commit durable
    char name[512];
};

// armedOp is an Op as a number, or -1 when nothing is armed, and seen is indexed the same way, so
// a new Op needs a larger array. The atomics are read on every operation without the lock, which
// guards only dirty.
struct State {
    std::atomic<int> armedOp{-1};
    std::atomic<int> nth{INT_MAX};
    std::atomic<int> code{SQLITE_IOERR};
    std::atomic<bool> persistent{false};
    std::atomic<bool> fired{false};
    std::atomic<int> seen[3] = {0, 0, 0};
    std::mutex lock;
    std::map<std::string, bool> dirty; // log file -> written since its last sync
};

State& S()
{
    static State* s = new State; // outlives every connection closed at exit
    return *s;
}

sqlite3_vfs g_shim;
sqlite3_vfs* g_real = nullptr;
sqlite3_io_methods g_methods;

// The code the operation fails with, or SQLITE_OK.
int Tick(Op op)
{
    State& s = S();
    const int k = static_cast<int>(op);
    // Counted before the check for an armed failure, so Seen also works with nothing armed, for
    // instance to learn how many operations there are to fail. An operation made to fail counts as
    // well.
    const int n = ++s.seen[k];
    if (s.armedOp.load() != k) return SQLITE_OK;
    const int nth = s.nth.load();
    // With nth 3, operations 1 and 2 pass and 3 fails; 4 and later ones fail only when persistent
    // is set.
    if (n == nth || (s.persistent.load() && n > nth)) {
        s.fired = true;
        return s.code.load();
    }
    return SQLITE_OK;
}

void MarkDirty(ShimFile* f, bool dirty)
{
    // Files that are not logs, and those opened without a name, are not tracked.
    if (!f->log || f->name[0] == 0) return;
    std::lock_guard<std::mutex> g(S().lock);
    S().dirty[f->name] = dirty;
}

sqlite3_file* R(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->real; }

int ShimClose(sqlite3_file* f)
{
    sqlite3_file* r = R(f);
    const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
    return rc;
}
// Only opens, writes and syncs are counted and can fail; the reads here, and the other calls that
// just forward, reach the real file unchanged.
int ShimRead(sqlite3_file* f, void* p, int n, sqlite3_int64 at) { return R(f)->pMethods->xRead(R(f), p, n, at); }
int ShimWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 at)
{
    // An injected failure returns before anything is written. The engine gets SQLITE_FULL if that
    // was armed, and for any other code the I/O error that fits a write.
    if (const int rc = Tick(Op::Write)) return rc == SQLITE_FULL ? SQLITE_FULL : SQLITE_IOERR_WRITE;
    // Marked before the write, so one that fails partway also leaves the log unsynced.
    MarkDirty(reinterpret_cast<ShimFile*>(f), true);
    return R(f)->pMethods->xWrite(R(f), p, n, at);
}
int ShimTruncate(sqlite3_file* f, sqlite3_int64 size) { return R(f)->pMethods->xTruncate(R(f), size); }
int ShimSync(sqlite3_file* f, int flags)
{
    if (const int rc = Tick(Op::Sync)) return rc == SQLITE_FULL ? SQLITE_FULL : SQLITE_IOERR_FSYNC;
    const int rc = R(f)->pMethods->xSync(R(f), flags);
    // Only a sync that succeeded clears the mark; after an injected or real failure the log stays
    // listed in UnsyncedLogs.
    if (rc == SQLITE_OK) MarkDirty(reinterpret_cast<ShimFile*>(f), false);
    return rc;
}
int ShimFileSize(sqlite3_file* f, sqlite3_int64* size) { return R(f)->pMethods->xFileSize(R(f), size); }
int ShimLock(sqlite3_file* f, int l) { return R(f)->pMethods->xLock(R(f), l); }
int ShimUnlock(sqlite3_file* f, int l) { return R(f)->pMethods->xUnlock(R(f), l); }
int ShimCheckReserved(sqlite3_file* f, int* out) { return R(f)->pMethods->xCheckReservedLock(R(f), out); }
int ShimFileControl(sqlite3_file* f, int op, void* arg) { return R(f)->pMethods->xFileControl(R(f), op, arg); }
int ShimSectorSize(sqlite3_file* f) { return R(f)->pMethods->xSectorSize(R(f)); }
int ShimDevice(sqlite3_file* f) { return R(f)->pMethods->xDeviceCharacteristics(R(f)); }
int ShimShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** p)
{
    return R(f)->pMethods->xShmMap(R(f), page, size, extend, p);
}
int ShimShmLock(sqlite3_file* f, int offset, int n, int flags) { return R(f)->pMethods->xShmLock(R(f), offset, n, flags); }
void ShimShmBarrier(sqlite3_file* f) { R(f)->pMethods->xShmBarrier(R(f)); }
int ShimShmUnmap(sqlite3_file* f, int del) { return R(f)->pMethods->xShmUnmap(R(f), del); }
int ShimFetch(sqlite3_file* f, sqlite3_int64 at, int n, void** p) { return R(f)->pMethods->xFetch(R(f), at, n, p); }
int ShimUnfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return R(f)->pMethods->xUnfetch(R(f), at, p); }

int ShimOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* f = reinterpret_cast<ShimFile*>(file);
    // SQLite calls xClose only on a file whose pMethods is set, so it stays null until the open
    // has succeeded.
    f->base.pMethods = nullptr;
    // One whole ShimFile further on: the room that InstallFaultVfs added to szOsFile.
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->real->pMethods = nullptr;
    f->log = (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL)) != 0;
    std::snprintf(f->name, sizeof f->name, "%s", name ? name : "");
    if (const int rc = Tick(Op::Open)) return rc == SQLITE_FULL ? SQLITE_FULL : SQLITE_CANTOPEN;
    const int rc = g_real->xOpen(g_real, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK) return rc;
    if (f->real->pMethods == nullptr) return SQLITE_CANTOPEN;
    // The same version as the layer underneath: the engine asks it for the
    // shared-memory and mapping calls by it.
    static std::once_flag once;
    // Built here because the real layer shows its method table only through an opened file. One
    // table serves all files, since each entry finds its real file through R.
    std::call_once(once, [&] {
        g_methods = *f->real->pMethods;
        g_methods.xClose = ShimClose;
        g_methods.xRead = ShimRead;
        g_methods.xWrite = ShimWrite;
        g_methods.xTruncate = ShimTruncate;
        g_methods.xSync = ShimSync;
        g_methods.xFileSize = ShimFileSize;
        g_methods.xLock = ShimLock;
        g_methods.xUnlock = ShimUnlock;
        g_methods.xCheckReservedLock = ShimCheckReserved;
        g_methods.xFileControl = ShimFileControl;
        g_methods.xSectorSize = ShimSectorSize;
        g_methods.xDeviceCharacteristics = ShimDevice;
        // The wrappers call the real pointers without a check, so they are put in only for a
        // version that has them: shared memory from 2, mapping from 3.
        if (g_methods.iVersion >= 2) {
            g_methods.xShmMap = ShimShmMap;
            g_methods.xShmLock = ShimShmLock;
            g_methods.xShmBarrier = ShimShmBarrier;
            g_methods.xShmUnmap = ShimShmUnmap;
        }
        if (g_methods.iVersion >= 3) {
            g_methods.xFetch = ShimFetch;
            g_methods.xUnfetch = ShimUnfetch;
        }
    });
    f->base.pMethods = &g_methods;
    return SQLITE_OK;
}

int ShimDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    {
        std::lock_guard<std::mutex> g(S().lock);
        // A log that is deleted has nothing left to sync, so it must not show up in UnsyncedLogs.
        S().dirty.erase(name ? name : "");
    }
    return g_real->xDelete(g_real, name, syncDir);
}

} // namespace

const char* OpName(Op op)
{
    switch (op) {
    case Op::Open: return "open";
    case Op::Write: return "write";
    case Op::Sync: return "sync";
    }
    return "?";
}

void InstallFaultVfs()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_initialize();
        // Looked up before the shim is registered as default; afterwards this would find the shim,
        // which would then forward to itself.
        g_real = sqlite3_vfs_find(nullptr);
        // The copy keeps the methods and settings not replaced below, such as path handling, as
        // the real layer has them.
        g_shim = *g_real;
        // Room for both records in the one block the engine allocates for each file.
        g_shim.szOsFile = static_cast<int>(sizeof(ShimFile)) + g_real->szOsFile;
        g_shim.zName = "vel-fault";
        g_shim.pNext = nullptr;
        g_shim.xOpen = ShimOpen;
        g_shim.xDelete = ShimDelete;
        sqlite3_vfs_register(&g_shim, 1);
    });
}

void Arm(Op op, int nth, int code, bool persistent)
{
    State& s = S();
    // Switched off while the other fields change and set last, so a thread that reads the new
    // armedOp also reads the nth, code and persistent that go with it.
    s.armedOp = -1;
    for (auto& n : s.seen) n = 0;
    s.fired = false;
    s.nth = nth;
    s.code = code;
    s.persistent = persistent;
    s.armedOp = static_cast<int>(op);
}

void Disarm()
{
    State& s = S();
    s.armedOp = -1;
    // Only the counts start again; fired keeps its value, so a test can still ask Fired after
    // disarming.
    for (auto& n : s.seen) n = 0;
}

bool Fired() { return S().fired.load(); }

int Seen(Op op) { return S().seen[static_cast<int>(op)].load(); }

// Returns a copy taken under the lock, sorted by name as the map is.
std::vector<std::string> UnsyncedLogs()
{
    std::vector<std::string> out;
    std::lock_guard<std::mutex> g(S().lock);
    for (const auto& [name, dirty] : S().dirty)
        if (dirty) out.push_back(name);
    return out;
}

} // namespace vel::testing::fault
