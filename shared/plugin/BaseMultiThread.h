// Worker-thread base: a window that inherits it starts runs of its virtual
// Run on new threads, each run with its kind. Every running thread is kept
// in one registry (locked), entered before the thread can end, so its owner
// can wait for all of them before it goes away.
#pragma once

#include "afx.h"

#include <cstddef>

class CBaseMultiThread {
public:
    CBaseMultiThread() = default;
    virtual ~CBaseMultiThread();
    CBaseMultiThread(const CBaseMultiThread&) = delete;
    CBaseMultiThread& operator=(const CBaseMultiThread&) = delete;

    virtual void Run(int nThreadType) = 0;

    // Starts Run(nThreadType) on a new thread; false when no thread could be made.
    BOOL StartThread(int nThreadType);
    // Blocks until every run of this object has returned.
    void WaitForThreads();
    // Runs of this object still going.
    size_t RunningThreads() const;
    // Threads of every object still in the registry.
    static size_t RegisteredThreads();
};
