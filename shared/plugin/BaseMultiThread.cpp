/*
 * Runs an object's Run on threads of its own and lets the object wait until they are done.
 * StartThread enters each thread in one registry shared by the process; the thread takes its entry
 * out after Run returns and wakes the waiters. WaitForThreads sleeps until no entry names its
 * object, and the destructor calls it. Each access to the registry holds its lock.
 */
#include "BaseMultiThread.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

struct Entry {
    CBaseMultiThread* owner = nullptr;
    std::thread thread;
};

struct Registry {
    std::mutex lock;
    std::condition_variable ended;
    std::map<unsigned, Entry> threads;
    unsigned nextId = 1;
};

Registry& TheRegistry()
{
    static Registry* r = new Registry; // threads may still end while statics go
    return *r;
}

} // namespace

CBaseMultiThread::~CBaseMultiThread() { WaitForThreads(); }

BOOL CBaseMultiThread::StartThread(int nThreadType)
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.lock);
    const unsigned id = r.nextId++;
    // The new thread removes its own entry under the same lock, so it finds
    // the entry however fast it runs.
    try {
        Entry& e = r.threads[id];
        e.owner = this;
        e.thread = std::thread([this, id, nThreadType] {
            Run(nThreadType);
            Registry& reg = TheRegistry();
            std::lock_guard done(reg.lock);
            auto it = reg.threads.find(id);
            if (it != reg.threads.end()) {
                // A thread cannot join itself, and destroying a std::thread that is still joinable
                // ends the program, so it is detached before its entry goes.
                it->second.thread.detach();
                reg.threads.erase(it);
            }
            reg.ended.notify_all();
        });
    } catch (const std::system_error&) {
        // The entry was made before the thread failed to start; left behind, it would keep
        // WaitForThreads waiting for ever.
        r.threads.erase(id);
        return FALSE;
    }
    return TRUE;
}

void CBaseMultiThread::WaitForThreads()
{
    Registry& r = TheRegistry();
    std::unique_lock lock(r.lock);
    r.ended.wait(lock, [&] {
        for (const auto& [id, e] : r.threads)
            if (e.owner == this) return false;
        return true;
    });
}

size_t CBaseMultiThread::RunningThreads() const
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.lock);
    size_t n = 0;
    for (const auto& [id, e] : r.threads)
        if (e.owner == this) ++n;
    return n;
}

size_t CBaseMultiThread::RegisteredThreads()
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.lock);
    return r.threads.size();
}
