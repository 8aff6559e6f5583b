#include "WalCheckpointer.h"

#include <unistd.h>

namespace vel::db {
namespace {

// LeaveCopyToThread objects alive on this thread.
thread_local int t_copyLeftToThread = 0;

} // namespace

WalCheckpointer::LeaveCopyToThread::LeaveCopyToThread() { ++t_copyLeftToThread; }

WalCheckpointer::LeaveCopyToThread::~LeaveCopyToThread() { --t_copyLeftToThread; }

WalCheckpointer::WalCheckpointer(std::string path) : m_path(std::move(path)), m_owner(::getpid()) {}

WalCheckpointer::~WalCheckpointer()
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

bool WalCheckpointer::Owned() const { return ::getpid() == m_owner; }

void WalCheckpointer::Watch(sqlite3* connection) { sqlite3_wal_hook(connection, &WalCheckpointer::OnCommit, this); }

int WalCheckpointer::OnCommit(void* self, sqlite3* connection, const char* schema, int pages)
{
    auto* me = static_cast<WalCheckpointer*>(self);
    if (pages < kPages) return SQLITE_OK;
    // The log starts again from its beginning only for a writer that begins
    // when all of it is copied and no copy runs. Commits in quick succession
    // can keep finding a copy under way, and the log would grow for ever:
    // far past the mark, the committing thread copies what the thread has
    // not (little by then), as the engine would, and the next writer starts
    // the log again. A forked child has no thread (and maybe a lock held by
    // one that is gone): it always copies so.
    if (!me->Owned()) {
        sqlite3_wal_checkpoint_v2(connection, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        return SQLITE_OK;
    }
    {
        std::unique_lock<std::mutex> g(me->m_lock);
        // A shorter log was started again after a copy.
        if (pages < me->m_askedAt) me->m_askedAt = 0;
        // Only a log the thread was already asked to copy (unless the write
        // is under LeaveCopyToThread), or that no thread will copy any more:
        // one commit that alone fills the log past four marks (a batch of
        // received packets) leaves its copy, and the sync of the database
        // file, to the thread like any other.
        if (pages >= 4 * kPages && (me->m_stop || (me->m_askedAt != 0 && t_copyLeftToThread == 0))) {
            g.unlock();
            sqlite3_wal_checkpoint_v2(connection, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            return SQLITE_OK;
        }
        if (me->m_stop) return SQLITE_OK;
        // While a copy lags behind commits the log goes on growing, and each
        // commit would ask again: a copy (with its sync) is worth a quarter
        // of the mark.
        if (me->m_askedAt != 0 && pages - me->m_askedAt < kPages / 4) return SQLITE_OK;
        me->m_askedAt = pages;
        me->m_asked = true;
        if (!me->m_thread.joinable()) me->m_thread = std::thread(&WalCheckpointer::Run, me);
    }
    me->m_wake.notify_one();
    return SQLITE_OK;
}

unsigned long long WalCheckpointer::WaitBeyond(unsigned long long seen, std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> g(m_lock);
    m_done.wait_for(g, wait, [&] { return m_copies > seen; });
    return m_copies;
}

void WalCheckpointer::Run()
{
    std::unique_lock<std::mutex> g(m_lock);
    for (;;) {
        m_wake.wait(g, [this] { return m_asked || m_stop; });
        if (m_stop) return;
        m_asked = false;
        g.unlock();
        const bool whole = Copy();
        g.lock();
        // All of it copied: the next writer starts the log again.
        if (whole) m_askedAt = 0;
        ++m_copies;
        m_done.notify_all();
    }
}

bool WalCheckpointer::Copy()
{
    // Opened for each copy: between copies nothing of the file is held.
    sqlite3* h = nullptr;
    int log = -1, copied = -1;
    // A connection finds the log only once it has read the file: until then
    // a copy through it does nothing.
    if (sqlite3_open_v2(m_path.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(h, "PRAGMA schema_version", nullptr, nullptr, nullptr) == SQLITE_OK) {
        // Passive: frames still read by a transaction, or written after the
        // copy began, wait for the next one; the writer is never held up.
        sqlite3_wal_checkpoint_v2(h, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
    }
    sqlite3_close(h);
    return log >= 0 && log == copied;
}

} // namespace vel::db
