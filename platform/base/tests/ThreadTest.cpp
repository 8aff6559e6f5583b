/*
 * Checks how threads start, run, end and get cleaned up, through AfxBeginThread, a class derived
 * from CWinThread and plain CreateThread. The thread side reports through atomics or its
 * parameter, and the test reads the results after waiting on a handle or for the handle count to
 * fall. A test that needs the thread object or its handle afterwards creates the thread suspended,
 * because a running auto-deleted thread may destroy both at any time. The global counters are
 * reset by the tests that use them.
 */
#include "VelTest.h"

#include <atomic>

namespace {

// Waits (bounded) until the open handles fall back to `count`: auto-deleted
// thread objects close their handles only after their procedure returned.
bool HandlesBackTo(size_t count)
{
    // Fewer handles than before are accepted too, in case one left from earlier closes meanwhile.
    return vel::testing::PollUntil([count] { return vel::OpenHandleCount() <= count; });
}

constexpr DWORD kThreadBound = vel::testing::kEventBoundMs;

std::atomic<int> g_runs{0};

UINT CountingProc(LPVOID param)
{
    ++g_runs;
    // The parameter comes back as the exit code, so 77 passed in is 77 read from the handle.
    return static_cast<UINT>(reinterpret_cast<uintptr_t>(param));
}

TEST(AfxBeginThread, AutoDeletedThreadsLeaveNothingBehind)
{
    // Leaks of the thread objects themselves show up under the leak checker.
    const size_t before = vel::OpenHandleCount();
    g_runs = 0;
    for (int i = 0; i < 40; ++i) {
        // The pointer is only compared with null: the thread may already have ended and deleted
        // its object.
        CWinThread* t = AfxBeginThread(CountingProc, reinterpret_cast<LPVOID>(static_cast<uintptr_t>(i)));
        ASSERT_NE(nullptr, t);
    }
    // This also stands in for a join: once the handles are closed the procedures have returned,
    // and the count of runs is final.
    EXPECT_TRUE(HandlesBackTo(before));
    EXPECT_EQ(40, g_runs.load());
}

TEST(AfxBeginThread, SuspendedThreadRunsOnlyAfterResumeAndKeepsItsExitCode)
{
    g_runs = 0;
    CWinThread* t = AfxBeginThread(CountingProc, reinterpret_cast<LPVOID>(uintptr_t{77}), THREAD_PRIORITY_BELOW_NORMAL,
                                   0, CREATE_SUSPENDED);
    ASSERT_NE(nullptr, t);
    // Has to be switched off before the thread is resumed. Otherwise the object could be gone
    // before the later reads, and the delete at the end would free it twice.
    t->m_bAutoDelete = FALSE;
    EXPECT_NE(0u, t->m_nThreadID);
    EXPECT_EQ(THREAD_PRIORITY_BELOW_NORMAL, t->GetThreadPriority());
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t->m_hThread, &code));
    EXPECT_EQ(static_cast<DWORD>(STILL_ACTIVE), code);
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(t->m_hThread, 30));
    EXPECT_EQ(0, g_runs.load());

    // ResumeThread returns the suspend count from before the call: 1 here, and 0 further down,
    // when the thread has ended.
    EXPECT_EQ(1u, t->ResumeThread());
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(*t, kThreadBound));
    EXPECT_EQ(1, g_runs.load());
    EXPECT_TRUE(GetExitCodeThread(t->m_hThread, &code));
    EXPECT_EQ(77u, code);
    EXPECT_EQ(0u, t->ResumeThread());
    delete t;
}

// Belongs to the test and not to the thread object, so the counts can still be read after the
// object has deleted itself.
struct Outcome {
    std::atomic<int> inits{0}, runs{0}, exits{0}, destroyed{0};
    std::atomic<CWinThread*> seenSelf{nullptr};
    std::atomic<DWORD> seenId{0};
};

class WorkerThread : public CWinThread {
public:
    WorkerThread(Outcome& o, BOOL initOk) : m_o(o), m_initOk(initOk) {}
    ~WorkerThread() override { ++m_o.destroyed; }
    BOOL InitInstance() override
    {
        ++m_o.inits;
        m_o.seenSelf = AfxGetThread();
        m_o.seenId = GetCurrentThreadId();
        return m_initOk;
    }
    int Run() override
    {
        ++m_o.runs;
        // The base Run returns the result of ExitInstance, 2, which makes the exit code 42. The
        // added 40 shows that this override's value is the one used.
        return 40 + CWinThread::Run();
    }
    int ExitInstance() override
    {
        ++m_o.exits;
        return 2;
    }

private:
    Outcome& m_o;
    BOOL m_initOk;
};

TEST(CWinThread, DerivedThreadRunsItsInstanceStepsAndDeletesItself)
{
    struct Case {
        BOOL initOk;
        int runs;
        DWORD exitCode;
    };
    // When InitInstance fails, Run is skipped but ExitInstance is still called, so the exit code
    // is its bare 2.
    for (Case c : {Case{TRUE, 1, 42}, Case{FALSE, 0, 2}}) {
        Outcome o;
        auto* t = new WorkerThread(o, c.initOk);
        ASSERT_TRUE(t->CreateThread(CREATE_SUSPENDED));
        HANDLE h = nullptr;
        // Keep a handle of our own: the object and its handle go with the thread.
        DWORD tid = t->m_nThreadID;
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), t->m_hThread, GetCurrentProcess(), &h, 0, FALSE,
                                    DUPLICATE_SAME_ACCESS));
        t->ResumeThread();
        EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(h, kThreadBound));
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeThread(h, &code));
        EXPECT_EQ(c.exitCode, code);
        EXPECT_EQ(1, o.inits.load());
        EXPECT_EQ(c.runs, o.runs.load());
        EXPECT_EQ(1, o.exits.load());
        EXPECT_EQ(1, o.destroyed.load()) << "deleted before its handle was signalled";
        EXPECT_EQ(static_cast<CWinThread*>(t), o.seenSelf.load());
        EXPECT_EQ(tid, o.seenId.load());
        CloseHandle(h);
    }
}

// Counts its own destruction, which shows whether the stack of an ending thread is unwound.
struct StackGuard {
    std::atomic<int>& count;
    ~StackGuard() { ++count; }
};

std::atomic<int> g_unwound{0};

UINT EndingProc(LPVOID)
{
    StackGuard guard{g_unwound};
    // Does not return to this function, yet the guard above must still be destroyed, and 9 becomes
    // the exit code.
    AfxEndThread(9, FALSE);
}

TEST(CWinThread, AfxEndThreadUnwindsAndKeepsTheObjectWhenAsked)
{
    g_unwound = 0;
    CWinThread* t = AfxBeginThread(EndingProc, nullptr, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(nullptr, t);
    // The auto-delete setting is left alone here; the FALSE given to AfxEndThread is what keeps
    // the object.
    t->ResumeThread();
    ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(t->m_hThread, kThreadBound));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t->m_hThread, &code));
    EXPECT_EQ(9u, code);
    EXPECT_EQ(1, g_unwound.load());
    delete t; // bDelete FALSE left it to us
}

// The parameter must point to a DWORD that outlives the thread; it receives the thread's id.
DWORD WINAPI RawProc(LPVOID param)
{
    *static_cast<DWORD*>(param) = GetCurrentThreadId();
    return 5;
}

TEST(CreateThread, HandleIdAndExitCode)
{
    DWORD seen = 0, tid = 0;
    HANDLE h = CreateThread(nullptr, 0, RawProc, &seen, 0, &tid);
    ASSERT_NE(nullptr, h);
    ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(h, kThreadBound));
    EXPECT_EQ(tid, seen);
    EXPECT_NE(GetCurrentThreadId(), seen);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(5u, code);
    EXPECT_TRUE(CloseHandle(h));
    // A missing start procedure gives a null handle and no thread.
    EXPECT_EQ(nullptr, CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr));
}

TEST(CreateThread, WaitAllOverSeveralThreads)
{
    DWORD seen[3] = {};
    HANDLE h[3];
    // Started suspended, so the first wait for all is sure to time out before any thread can end.
    for (int i = 0; i < 3; ++i) h[i] = CreateThread(nullptr, 0, RawProc, &seen[i], CREATE_SUSPENDED, nullptr);
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForMultipleObjects(3, h, TRUE, 20));
    for (HANDLE x : h) ResumeThread(x);
    EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForMultipleObjects(3, h, TRUE, kThreadBound));
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(0u, seen[i]);
        CloseHandle(h[i]);
    }
}

} // namespace
