// Copies a database's write-ahead log back into the database file on a thread
// of its own. Left to the engine, the commit that fills the log to its mark
// copies it itself, with a sync of the database file, on the thread that
// committed: about one cashier checkout in nine paid several milliseconds for
// it. The writer's connection only tells this thread that the log is full.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <sys/types.h>

namespace vel::db {

class WalCheckpointer {
public:
    // Log pages after which a commit asks for a copy (the engine's own mark).
    static constexpr int kPages = 1000;

    // For the database file at the path (as the engine names it).
    explicit WalCheckpointer(std::string path);
    // Waits for a copy under way; none is started afterwards.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // While one lives on a thread, a commit made there leaves the copy to
    // the thread however far past the mark it takes the log: for one large
    // write (a report's work table) that no commit follows soon, whose copy
    // and syncs would otherwise stand in the write's own time.
    class LeaveCopyToThread {
    public:
        LeaveCopyToThread();
        ~LeaveCopyToThread();
        LeaveCopyToThread(const LeaveCopyToThread&) = delete;
        LeaveCopyToThread& operator=(const LeaveCopyToThread&) = delete;
    };

    // Makes the connection ask this object instead of copying the log itself.
    void Watch(sqlite3* connection);
    // Copies done so far; waits up to `wait` for more than `seen`.
    unsigned long long WaitBeyond(unsigned long long seen, std::chrono::milliseconds wait);
    // False in a child made by fork: the thread stayed with the parent, and
    // such an object must be neither used nor destroyed there.
    bool Owned() const;

private:
    static int OnCommit(void* self, sqlite3* connection, const char* schema, int pages);
    void Run();
    // One passive copy through a connection of the thread's own; true when
    // it copied the whole log.
    bool Copy();

    const std::string m_path;
    const pid_t m_owner;
    std::mutex m_lock;
    std::condition_variable m_wake, m_done;
    bool m_asked = false, m_stop = false;
    int m_askedAt = 0; // log pages at the last request
    unsigned long long m_copies = 0;
    std::thread m_thread;
};

} // namespace vel::db
