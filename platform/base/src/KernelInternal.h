// What the kernel-object sources share beyond the public header.
#pragma once

#include "Sync.h"

#include <mutex>

namespace vel::detail {

// The mutex behind KernelLock().
std::mutex& KernelMutex();

// The calling thread may own a mutex now: when it ends, mutexes it still
// owns become abandoned.
void NoteThreadMayOwnMutex();

// An object that becomes signalled once, when something ends (a thread, a
// process), and keeps its exit code.
class EndingObject : public KernelObject {
public:
    bool Waitable() const override { return true; }
    bool Ready(DWORD) override { return m_ended; }
    // Under KernelLock().
    void End(DWORD exitCode)
    {
        Finish(exitCode);
        WakeWaiters();
    }
    // Under KernelLock(), without waking waiters (for use inside Ready()).
    void Finish(DWORD exitCode)
    {
        m_exitCode = exitCode;
        m_ended = true;
    }
    bool Ended() const { return m_ended; }
    DWORD ExitCode() const { return m_ended ? m_exitCode : static_cast<DWORD>(STILL_ACTIVE); }

private:
    bool m_ended = false;
    DWORD m_exitCode = 0;
};

} // namespace vel::detail
