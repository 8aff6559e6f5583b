#include "PacketOutbox.h"

#include "DBAdapter.h"
#include "DBAdapterLog.h"
#include "FileSystem.h"
#include "Util.h"
#include "VelDataCommonPacket.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

namespace vel::packet {

namespace {

// Made at each opening. A row's number is known in memory only while the
// row is there (a settling forgets what it removes), so a number given again
// is never mistaken for an older row's.
const wchar_t kOutboxTable[] =
    L"CREATE TABLE IF NOT EXISTS T_PacketOutbox(Seq INTEGER PRIMARY KEY,Path TEXT NOT NULL,Body TEXT NOT NULL,Home TEXT)";
// Each new row removes the older rows of its file: a long transaction (an
// import of thousands of rows) holds as many rows as it wrote packets.
const wchar_t kOutboxPathIndex[] = L"CREATE INDEX IF NOT EXISTS PACKETOUTBOX_PATHINDEX ON T_PacketOutbox(Path)";

// The database file a row was written in (device and file number). A copy
// of the file (a backup put back, the host's database downloaded by a
// client) carries rows whose files were written long ago, or on another
// machine: only the file that wrote a row writes it out.
std::string Home(CDBAdapter& db)
{
    sqlite3* h = db.m_db.getHandle();
    const char* file = h ? sqlite3_db_filename(h, "main") : nullptr;
    struct stat st;
    if (file == nullptr || *file == 0 || ::stat(file, &st) != 0) return std::string();
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// Rows are kept by the path relative to the program folder: a folder moved
// with its database still finds its files.
std::string ProgramFolder()
{
    vel::ExactNewNames programNames;
    std::string folder = vel::NativePath(CUtil::GetCurrentPath());
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

std::string StoredPath(const std::string& path, const std::string& base)
{
    return base.size() > 1 && path.compare(0, base.size(), base) == 0 ? path.substr(base.size()) : path;
}

std::string DiskPath(const std::string& stored)
{
    return !stored.empty() && stored[0] == '/' ? stored : ProgramFolder() + stored;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// A committed row's file, for the thread to write; `stored` is the size of
// the row's body (the text, or its compressed form).
struct OutboxFile {
    long long seq;
    std::string path, bytes;
    size_t stored;
};

// A row whose file is written (or synced) as this process knows it. Another
// process on the same database (a second program, a saver started by the
// tests) may have settled the outbox meanwhile, and its later rows may reuse
// the numbers: a row is taken as this one only with its file and text.
struct OutboxMark {
    long long seq;
    std::string path;
    size_t size, hash, stored;
};

OutboxMark MarkOf(const OutboxFile& f)
{
    return {f.seq, f.path, f.bytes.size(), std::hash<std::string>{}(f.bytes), f.stored};
}

// Texts are kept compressed: each goes through the log at its commit and
// again into the database file, for a row that only a start after a crash
// reads back. The fastest level keeps about a fifth of a bill's text, for
// less time than the bytes it saves took to write. Larger texts than this
// are kept as they are.
constexpr size_t kPackedTextLimit = size_t{64} << 20;

// The compressed body of a row, valid until the thread's next call; empty
// when the text is kept as it is.
std::string_view Packed(const std::string& text)
{
    struct Context {
        ZSTD_CCtx* c = ZSTD_createCCtx();
        std::vector<char> out; // only grows: no clearing of it per text
        ~Context() { ZSTD_freeCCtx(c); }
    };
    thread_local Context context;
    if (context.c == nullptr || text.size() > kPackedTextLimit) return {};
    const size_t bound = ZSTD_compressBound(text.size());
    if (context.out.size() < bound) context.out.resize(bound);
    const size_t n = ZSTD_compressCCtx(context.c, context.out.data(), bound, text.data(), text.size(), -1);
    if (ZSTD_isError(n) || n >= text.size()) return {};
    return {context.out.data(), n};
}

} // namespace

bool OutboxBodyText(const void* body, size_t size, bool packed, std::string& text)
{
    if (!packed) {
        text.assign(static_cast<const char*>(body), size);
        return true;
    }
    const unsigned long long whole = ZSTD_getFrameContentSize(body, size);
    if (whole == ZSTD_CONTENTSIZE_ERROR || whole == ZSTD_CONTENTSIZE_UNKNOWN || whole > kPackedTextLimit) return false;
    text.resize(static_cast<size_t>(whole));
    const size_t n = ZSTD_decompress(text.data(), text.size(), body, size);
    return !ZSTD_isError(n) && n == whole;
}

namespace {

// What this process knows of the rows of the open database's outbox: rows
// committed whose files the writing thread is to write, files written whole
// and waiting for the syncing thread, and rows whose files are synced, for
// the next transaction to remove. A row known to none is written out by the
// next settling or opening. Entries of a database closed since (another
// generation) are dropped.
struct OutboxState {
    std::mutex lock;
    std::condition_variable wake, syncWake, idle;
    std::vector<OutboxFile> pending;
    std::vector<OutboxMark> written, synced;
    unsigned generation = 0;
    // A batch is in the writing thread's hands, or in the syncing thread's.
    bool writing = false, syncing = false;
    // Each start of the threads has its number; a stop names the one to end.
    unsigned run = 0, stopRun = 0;
    // The process whose threads write and sync (a child made by fork starts
    // its own).
    std::atomic<pid_t> owner{0};
    // This process, kept: asked of the system at each row it cost a call
    // into the kernel. Set anew in a child made by fork.
    std::atomic<pid_t> self{::getpid()};
    std::thread* writer = nullptr;
    std::thread* syncer = nullptr;

    // The threads run this module's code: they end before a plug-in library
    // that holds it is unloaded, and before the process ends.
    ~OutboxState() { Stop(); }
    void Stop();
};

void OutboxBeforeFork();
void OutboxAfterForkParent();
void OutboxAfterForkChild();

OutboxState& State()
{
    static OutboxState* state = [] {
        static OutboxState made;
        ::pthread_atfork(OutboxBeforeFork, OutboxAfterForkParent, OutboxAfterForkChild);
        return &made;
    }();
    return *state;
}

bool Usable(OutboxState& s)
{
    const pid_t owner = s.owner.load();
    return owner == 0 || owner == s.self.load();
}

// A fork never finds the lock held by another thread: the child (a saver
// the kill tests start, say) unlocks it, forgets the parent's thread and
// files, and starts a thread of its own at its first commit.
void OutboxBeforeFork()
{
    OutboxState& s = State();
    std::unique_lock<std::mutex> g(s.lock);
    // Writing a file takes locks of the program's (its folder, the log): the
    // fork waits for a batch being written, so that none is held across it.
    if (Usable(s)) s.idle.wait(g, [&s] { return !s.writing; });
    g.release();
}

void OutboxAfterForkParent() { State().lock.unlock(); }

void OutboxAfterForkChild()
{
    OutboxState& s = State();
    // The parent's threads do not exist here; their objects are left as
    // they are (destroying a thread never joined ends the process).
    s.writer = s.syncer = nullptr;
    s.owner = 0;
    s.self = ::getpid();
    s.pending.clear();
    s.written.clear();
    s.synced.clear();
    ++s.generation;
    s.writing = s.syncing = false;
    new (&s.wake) std::condition_variable;
    new (&s.syncWake) std::condition_variable;
    new (&s.idle) std::condition_variable;
    s.lock.unlock();
}

// The files' data, then their folders (the names), one by one: where the
// file system cannot be synced whole. The writing out of every file of a
// batch is started before the first is waited for, so that the file system
// allocates them all in one journal transaction.
bool SyncEachFile(const std::vector<std::string>& files)
{
    std::set<std::string> folders;
    bool ok = true;
    // Open descriptors at a time, well under the usual limit of the process.
    const size_t kChunk = 256;
    std::vector<int> fds;
    for (size_t from = 0; from < files.size(); from += kChunk) {
        const size_t to = std::min(files.size(), from + kChunk);
        fds.clear();
        for (size_t i = from; i < to; ++i) {
            const int fd = ::open(files[i].c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                if (errno != ENOENT) ok = false;
                continue;
            }
            ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
            fds.push_back(fd);
            folders.insert(FolderOf(files[i]));
        }
        for (const int fd : fds) {
            if (::fdatasync(fd) != 0 && errno != EINVAL) ok = false;
            ::close(fd);
        }
    }
    for (const std::string& folder : folders) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 ? errno != ENOENT : ::fsync(fd) != 0 && errno != EINVAL) ok = false;
        if (fd >= 0) ::close(fd);
    }
    return ok;
}

// A batch's files are made durable by one sync of each file system that
// holds their folders: data, names and folders in one journal commit and one
// flush of the disk's cache, where a sync per file flushed the cache once for
// each (a host relaying a day's packets flushed it some thirteen thousand
// times). A file or folder no longer there was taken away whole by whoever
// sends the files: nothing of it is left to lose.
bool SyncFiles(const std::vector<std::string>& files)
{
    std::set<std::string> folders;
    for (const std::string& f : files) folders.insert(FolderOf(f));
    std::set<dev_t> synced, refused; // refused: syncs only file by file
    std::vector<std::string> eachFile;
    bool ok = true;
    for (const std::string& folder : folders) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT) ok = false;
            continue;
        }
        struct stat st;
        if (::fstat(fd, &st) != 0) {
            ok = false;
        } else {
            if (synced.insert(st.st_dev).second && ::syncfs(fd) != 0) {
                if (errno != ENOSYS && errno != EINVAL) ok = false;
                else refused.insert(st.st_dev);
            }
            if (refused.count(st.st_dev) != 0)
                for (const std::string& f : files)
                    if (FolderOf(f) == folder) eachFile.push_back(f);
        }
        ::close(fd);
    }
    return (eachFile.empty() || SyncEachFile(eachFile)) && ok;
}

// Writes the committed rows' files, in batches, off the thread that
// commits: creating a file costs more than the rows of a small change.
void OutboxWriter(OutboxState* s, unsigned run)
{
    std::unique_lock<std::mutex> g(s->lock);
    for (;;) {
        s->wake.wait(g, [s, run] { return s->stopRun == run || !s->pending.empty(); });
        // What is left unwritten at a stop is the settling's.
        if (s->stopRun == run) return;
        std::vector<OutboxFile> batch;
        batch.swap(s->pending);
        const unsigned generation = s->generation;
        s->writing = true;
        g.unlock();
        // Only the latest text of a file: the earlier rows are gone with
        // the transaction that added the later one.
        std::map<std::string, size_t> latest;
        for (size_t i = 0; i < batch.size(); ++i) latest[batch[i].path] = i;
        std::vector<OutboxMark> done;
        for (size_t i = 0; i < batch.size(); ++i) {
            const OutboxFile& f = batch[i];
            if (latest[f.path] != i) continue;
            if (!WriteNamed(f.path, f.bytes, false)) {
                // A full disk: the row stays, and the next settling or
                // opening writes the file.
                vel::db::WriteDBLog(L"Written later from the outbox: " + CString(f.path));
                continue;
            }
            done.push_back(MarkOf(f));
        }
        g.lock();
        s->writing = false;
        if (generation == s->generation) {
            s->written.insert(s->written.end(), done.begin(), done.end());
            s->syncWake.notify_one();
        }
        s->idle.notify_all();
    }
}

// Syncs what was written, in batches: the checkouts of a busy till share
// their flushes, and the writing of later files never waits for them.
void OutboxSyncer(OutboxState* s, unsigned run)
{
    std::unique_lock<std::mutex> g(s->lock);
    for (;;) {
        s->syncWake.wait(g, [s, run] { return s->stopRun == run || !s->written.empty(); });
        // What is left unsynced at a stop is the settling's.
        if (s->stopRun == run) return;
        std::vector<OutboxMark> batch;
        batch.swap(s->written);
        const unsigned generation = s->generation;
        s->syncing = true;
        g.unlock();
        std::vector<std::string> files;
        for (const OutboxMark& m : batch) files.push_back(m.path);
        const bool ok = SyncFiles(files);
        g.lock();
        s->syncing = false;
        // A failed sync may have lost the data: the rows stay, and the
        // next settling or opening writes those files again.
        if (ok && generation == s->generation)
            s->synced.insert(s->synced.end(), batch.begin(), batch.end());
        s->idle.notify_all();
    }
}

void OutboxState::Stop()
{
    std::thread* w = nullptr;
    std::thread* y = nullptr;
    {
        std::lock_guard<std::mutex> g(lock);
        if (writer == nullptr || owner.load() != self.load()) return;
        w = writer;
        y = syncer;
        writer = syncer = nullptr;
        stopRun = run;
        wake.notify_all();
        syncWake.notify_all();
    }
    w->join();
    y->join();
    delete w;
    delete y;
}

// The thread is woken once the last row of a transaction is handed over,
// not for each: the files of one transaction are written as one batch and
// share one sync. The text is moved into the thread's list when handed
// over (true), left as it is otherwise.
bool Committed(long long seq, const std::string& path, std::string& bytes, size_t stored)
{
    OutboxState& s = State();
    if (!Usable(s)) return false;
    std::lock_guard<std::mutex> g(s.lock);
    if (s.writer == nullptr) {
        s.owner = s.self.load();
        ++s.run;
        s.writer = new std::thread(OutboxWriter, &s, s.run);
        s.syncer = new std::thread(OutboxSyncer, &s, s.run);
    }
    s.pending.push_back({seq, path, std::move(bytes), stored});
    return true;
}

// -1 until read from the environment.
std::atomic<int> g_awaitFiles{-1};

bool FilesAwaited()
{
    int mode = g_awaitFiles.load();
    if (mode < 0) {
        const char* env = std::getenv("VEL_OUTBOX_AWAIT_FILES");
        mode = env != nullptr && env[0] == '1' ? 1 : 0;
        g_awaitFiles = mode;
    }
    return mode == 1;
}

// Held by every file action of one transaction: the last one gone (run, or
// dropped with a savepoint or the transaction) wakes the thread.
struct WakeAfterBatch {
    WakeAfterBatch() = default;
    WakeAfterBatch(const WakeAfterBatch&) = delete;
    WakeAfterBatch& operator=(const WakeAfterBatch&) = delete;
    ~WakeAfterBatch()
    {
        OutboxState& s = State();
        if (!Usable(s)) return;
        std::unique_lock<std::mutex> g(s.lock);
        s.wake.notify_one();
        if (FilesAwaited()) s.idle.wait(g, [&s] { return s.pending.empty() && !s.writing; });
    }
};

// Whether the file under the name holds exactly the text.
bool Holds(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) == bytes.size();
    std::string read(same ? bytes.size() : 0, '\0');
    size_t done = 0;
    while (same && done < read.size()) {
        const ssize_t n = ::read(fd, read.data() + done, read.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) same = false;
        else done += static_cast<size_t>(n);
    }
    ::close(fd);
    return same && read == bytes;
}

// The whole text under the name, unless the file there already holds it
// (a file sent and left in place is then not changed under the sender).
bool WriteOut(const std::string& path, const std::string& bytes)
{
    return Holds(path, bytes) || WriteNamed(path, bytes, false);
}

// Writes out every row not known to be whole, syncs all and removes the
// rows; the connection held, no transaction open.
bool Settle(CDBAdapter& db, bool forget)
{
    OutboxState& s = State();
    std::map<long long, OutboxMark> known; // whole under their names
    if (Usable(s)) {
        std::unique_lock<std::mutex> g(s.lock);
        if (forget) {
            ++s.generation;
            s.pending.clear();
            s.written.clear();
            s.synced.clear();
        }
        s.idle.wait(g, [&s] { return !s.writing && !s.syncing; });
        // Files the thread has not written yet are written here, from
        // their rows; those written are synced here.
        for (const OutboxMark& m : s.written) known[m.seq] = m;
        for (const OutboxMark& m : s.synced) known[m.seq] = m;
        s.pending.clear();
        s.written.clear();
        s.synced.clear();
    }
    db.m_db.execDML(kOutboxTable);
    db.m_db.execDML(kOutboxPathIndex);
    if (db.m_db.execScalar(L"SELECT COUNT(*) FROM pragma_table_info('T_PacketOutbox') WHERE name='Home'") == 0)
        db.m_db.execDML(L"ALTER TABLE T_PacketOutbox ADD COLUMN Home TEXT");
    const std::string home = Home(db);
    std::map<std::string, std::pair<long long, std::string>> latest; // by path
    long long last = 0;
    {
        CppSQLite3Query q = db.m_db.execQuery(L"SELECT Seq,Path,Body,Home FROM T_PacketOutbox ORDER BY Seq");
        for (; !q.eof(); q.nextRow()) {
            int pathBytes = 0, bodyBytes = 0, homeBytes = 0;
            const auto* path = reinterpret_cast<const char*>(q.getBlobField(1, pathBytes));
            // The kind first: reading the bytes may change what the engine tells.
            const bool packed = q.fieldDataType(2) == SQLITE_BLOB;
            const unsigned char* body = q.getBlobField(2, bodyBytes);
            const auto* rowHome = reinterpret_cast<const char*>(q.getBlobField(3, homeBytes));
            last = q.getInt64Field(0);
            std::string stored(path ? path : "", static_cast<size_t>(pathBytes));
            if (rowHome != nullptr && std::string(rowHome, static_cast<size_t>(homeBytes)) != home) {
                vel::db::WriteDBLog(L"Left by another copy of the database, not written: " + CString(stored));
                continue;
            }
            std::string text;
            if (!OutboxBodyText(body ? body : reinterpret_cast<const unsigned char*>(""),
                                static_cast<size_t>(bodyBytes), packed, text)) {
                vel::db::WriteDBLog(L"An outbox row could not be read, not written: " + CString(stored));
                continue;
            }
            latest[std::move(stored)] = {last, std::move(text)};
        }
    }
    if (last == 0) return true;
    std::vector<std::string> files;
    bool ok = true;
    for (const auto& [stored, row] : latest) {
        const std::string path = DiskPath(stored);
        const auto mark = known.find(row.first);
        const bool whole = mark != known.end() && mark->second.path == path &&
                           mark->second.size == row.second.size() &&
                           mark->second.hash == std::hash<std::string>{}(row.second);
        if (!whole && !WriteOut(path, row.second)) {
            vel::db::WriteDBLog(L"An outbox file could not be written: " + CString(path));
            ok = false;
            continue;
        }
        files.push_back(path);
    }
    if (!SyncFiles(files) || !ok) return false;
    CString sql;
    sql.Format(L"DELETE FROM T_PacketOutbox WHERE Seq<=%lld", last);
    db.m_db.execDML(sql);
    return true;
}

} // namespace

namespace {

// Rows whose files are synced, removed. Their texts are whole on the disk:
// the pages they free go to the free list as they are instead of being
// written over with zeros first (the engine's secure deletion, where the
// library is built with it on), which sent each text through the log a
// second time. Everything else the connection deletes is wiped as before.
void RemoveSynced(CDBAdapter& db, const std::vector<OutboxMark>& done, const std::string& folder)
{
    using V = CppSQLite3Value;
    const CDBAdapter::ConnectionHold hold = db.Lock();
    sqlite3* h = db.m_db.getHandle();
    struct Wiping {
        sqlite3* h;
        int was;
        ~Wiping()
        {
            if (was == 1) sqlite3_exec(h, "PRAGMA main.secure_delete=1", nullptr, nullptr, nullptr);
        }
    } wiping{h, db.m_db.execScalar(L"PRAGMA main.secure_delete")};
    if (wiping.was == 1) sqlite3_exec(h, "PRAGMA main.secure_delete=FAST", nullptr, nullptr, nullptr);
    for (const OutboxMark& gone : done)
        db.ExecBound(L"DELETE FROM T_PacketOutbox WHERE Seq=?1 AND Path=?2 AND length(CAST(Body AS BLOB))=?3",
                     {gone.seq, V::Utf8(StoredPath(gone.path, folder)), static_cast<long long>(gone.stored)});
}

// The program folder and the database file's identity as one transaction
// sees them: neither changes while it holds the connection, and a long
// transaction (an import) adds thousands of rows.
struct TransactionPlace {
    const CDBAdapter* owner = nullptr;
    unsigned long long serial = 0;
    bool known = false;
    CString current;
    std::string folder, home;
    bool hasTable = false, madeTable = false;
    std::weak_ptr<WakeAfterBatch> batch;
};

TransactionPlace& PlaceOf(CDBAdapter& db)
{
    // One per thread, as a transaction is, and kept only for the connection
    // and the transaction it was made in: a write outside any transaction
    // looks everything up afresh (the file may have been put in place since).
    thread_local TransactionPlace place;
    const CString current = CUtil::GetCurrentPath();
    sqlite3* h = db.m_db.getHandle();
    const bool inTxn = h != nullptr && sqlite3_get_autocommit(h) == 0;
    if (!inTxn || !place.known || place.owner != &db || place.serial != db.TransactionSerial() ||
        place.current != current) {
        place.owner = &db;
        place.serial = db.TransactionSerial();
        place.current = current;
        place.folder = ProgramFolder();
        place.home = Home(db);
        place.batch.reset();
        place.hasTable = place.madeTable = false;
        place.known = true;
    }
    return place;
}

std::shared_ptr<WakeAfterBatch> BatchOf(TransactionPlace& place)
{
    std::shared_ptr<WakeAfterBatch> batch = place.batch.lock();
    if (!batch) {
        batch = std::make_shared<WakeAfterBatch>();
        place.batch = batch;
    }
    return batch;
}

} // namespace

bool AddToOutbox(CDBAdapter& db, const std::string& path, const std::string& bytes, bool notify)
{
    long long seq = 0;
    size_t storedSize = 0;
    std::vector<OutboxMark> done;
    OutboxState& s = State();
    std::shared_ptr<WakeAfterBatch> batch;
    try {
        using V = CppSQLite3Value;
        TransactionPlace& place = PlaceOf(db);
        batch = BatchOf(place);
        const std::string stored = StoredPath(path, place.folder);
        // A database put in place since the opening may lack the table. One
        // found there at the transaction's start stays for the transaction
        // (the look is a walk over the whole schema); one made here could
        // go with a savepoint, and is looked for again.
        if (!place.hasTable) {
            if (db.ScalarBound(L"SELECT 1 FROM sqlite_master WHERE name='T_PacketOutbox'", {}) == L"1") {
                place.hasTable = !place.madeTable;
            } else {
                db.ExecDML(kOutboxTable);
                db.ExecDML(kOutboxPathIndex);
                place.madeTable = true;
            }
        }
        const std::string_view packed = Packed(bytes);
        storedSize = packed.empty() ? bytes.size() : packed.size();
        db.ExecBound(L"INSERT INTO T_PacketOutbox(Path,Body,Home) VALUES(?1,?2,?3)",
                     {V::Utf8(stored), packed.empty() ? V::Utf8(bytes) : V::Bytes(packed), V::Utf8(place.home)});
        seq = sqlite3_last_insert_rowid(db.m_db.getHandle());
        // An older version of the file still waiting (one that could not be
        // written) must never be written over this one later.
        db.ExecBound(L"DELETE FROM T_PacketOutbox WHERE Path=?1 AND Seq<?2", {V::Utf8(stored), seq});
        // The rows of files synced since go with this transaction.
        if (Usable(s)) {
            std::lock_guard<std::mutex> g(s.lock);
            done.swap(s.synced);
        }
        if (!done.empty()) RemoveSynced(db, done, place.folder);
    } catch (CppSQLite3Exception&) {
        if (!done.empty() && Usable(s)) {
            std::lock_guard<std::mutex> g(s.lock);
            s.synced.insert(s.synced.end(), done.begin(), done.end());
        }
        return false;
    }
    db.AtTransactionEnd([seq, path, text = bytes, storedSize, notify, done = std::move(done),
                         batch](bool committed) mutable {
        OutboxState& s = State();
        if (!committed) {
            if (!done.empty() && Usable(s)) {
                std::lock_guard<std::mutex> g(s.lock);
                s.synced.insert(s.synced.end(), done.begin(), done.end());
            }
            return;
        }
        // The row is durable with the commit; its file follows. A process
        // started by fork whose parent's thread holds the outbox writes
        // its files here, as it cannot hand them over.
        if (!Committed(seq, path, text, storedSize) && !WriteNamed(path, text, false)) {
            vel::db::WriteDBLog(L"Written later from the outbox: " + CString(path));
            return;
        }
        // Whoever sends the files settles the outbox first: a file not yet
        // written is written then.
        if (notify) PostNotice();
    });
    return true;
}

void AwaitOutboxFiles()
{
    OutboxState& s = State();
    if (!Usable(s)) return;
    std::unique_lock<std::mutex> g(s.lock);
    s.wake.notify_one();
    s.idle.wait(g, [&s] { return s.pending.empty() && !s.writing; });
}

void AwaitFilesAtCommit(bool await) { g_awaitFiles = await ? 1 : 0; }

void BeforeDirectWrite(const std::string& path)
{
    OutboxState& s = State();
    if (!Usable(s)) return;
    std::unique_lock<std::mutex> g(s.lock);
    s.idle.wait(g, [&s] { return !s.writing; });
    // The file written now, synced, replaces the committed text still
    // waiting: that row is done with, and never written over it later.
    std::vector<OutboxFile> keep;
    for (OutboxFile& f : s.pending) {
        if (f.path == path) s.synced.push_back(MarkOf(f));
        else keep.push_back(std::move(f));
    }
    s.pending.swap(keep);
}

bool SettleOutbox()
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const CDBAdapter::ConnectionHold hold = db.Lock();
    sqlite3* h = db.m_db.getHandle();
    if (h == nullptr) return true;
    if (sqlite3_get_autocommit(h) == 0) return false;
    try {
        return Settle(db, false);
    } catch (CppSQLite3Exception& e) {
        vel::db::WriteDBLog(CString(L"The outbox could not be settled: ") + e.errorMessage());
        return false;
    }
}

bool AwaitSyncThreadQuiet(std::chrono::milliseconds limit)
{
    OutboxState& s = State();
    if (!Usable(s)) return true;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock<std::mutex> g(s.lock);
    const auto quiet = [&s] {
        return s.syncer == nullptr || (s.pending.empty() && !s.writing && !s.syncing && s.written.empty());
    };
    // A settling empties the written list without a word to the thread's
    // waiters: looked at again now and then.
    while (!quiet()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        s.idle.wait_for(g, std::min<std::chrono::steady_clock::duration>(deadline - now, std::chrono::milliseconds(50)));
    }
    return true;
}

void ReplayOutbox(CDBAdapter& db)
{
    Settle(db, true);
    // A process killed between writing a file and naming it left the text
    // under its temporary name; the sender never takes it, and its row (if
    // it had one) was just written out again.
    for (const char* folder : {"CSDataUp", "MobData"}) RemoveStrayTempFiles(ProgramFolder() + folder);
}

void CloseOutbox(CDBAdapter& db)
{
    State().Stop();
    sqlite3* h = db.m_db.getHandle();
    if (h == nullptr || sqlite3_get_autocommit(h) == 0) return;
    try {
        // A database that never had the table (a copy opened to be read) is left as it is.
        if (db.m_db.execScalarStr(L"SELECT COUNT(*) FROM sqlite_master WHERE name='T_PacketOutbox'") != L"0") Settle(db, false);
    } catch (CppSQLite3Exception& e) {
        vel::db::WriteDBLog(CString(L"The outbox could not be settled: ") + e.errorMessage());
    }
}

} // namespace vel::packet
