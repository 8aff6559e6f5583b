/*
 * Runs Win32-style threads on detached pthreads. Both ways of creating a thread fill a StartBlock
 * and give it to StartThread, which starts ThreadEntry and waits until that has published its id.
 * The new thread then stays at a gate until ResumeThread brings its suspend count to zero; its
 * exit code, returned or thrown as ThreadExit, goes to the ThreadObject through End. What threads
 * share lies in ThreadObject under the kernel mutex, while two thread_local variables hold the
 * current CWinThread and whether ThreadEntry is on the stack to catch a ThreadExit.
 */
#include "Threading.h"

#include "KernelInternal.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>

namespace vel {

namespace {

class ThreadObject : public detail::EndingObject {
public:
    // Guarded by KernelLock().
    DWORD tid = 0;
    bool started = false;
    DWORD suspendCount = 1; // every thread starts held until its creator lets it go
    int priority = THREAD_PRIORITY_NORMAL;
    // Serves two waits, the creator's for started and the new thread's for a zero suspendCount;
    // each has a predicate, so a wake meant for the other does no harm.
    std::condition_variable gate;
};

// Carries either thread or routine, never both. StartThread takes ownership of it, then
// ThreadEntry does once pthread_create has succeeded.
struct StartBlock {
    std::shared_ptr<ThreadObject> object;
    CWinThread* thread = nullptr;
    LPTHREAD_START_ROUTINE routine = nullptr;
    LPVOID param = nullptr;
};

// Thrown to leave a thread from any depth, so destructors on its stack run. A catch-all in the
// thread's own code must rethrow it, or the thread goes on.
struct ThreadExit {
    DWORD code;
    bool deleteObject;
};

thread_local CWinThread* t_threadObject = nullptr;
thread_local bool t_startedHere = false;

// A thread procedure takes precedence over the virtual methods. If InitInstance returns FALSE, Run
// is skipped and ExitInstance gives the exit code.
DWORD RunThreadObject(CWinThread* t)
{
    if (t->m_pfnThreadProc) return t->m_pfnThreadProc(t->m_pThreadParams);
    if (!t->InitInstance()) return static_cast<DWORD>(t->ExitInstance());
    return static_cast<DWORD>(t->Run());
}

void* ThreadEntry(void* p)
{
    std::unique_ptr<StartBlock> start(static_cast<StartBlock*>(p));
    // A separate reference, since the StartBlock is freed before End is called, and the handle may
    // be closed by then.
    std::shared_ptr<ThreadObject> object = start->object;
    {
        std::unique_lock<std::mutex> lock(detail::KernelMutex());
        object->tid = GetCurrentThreadId();
        object->started = true;
        object->gate.notify_all();
        // Waiting releases the kernel mutex, which StartThread and ResumeThread need to get any
        // further.
        object->gate.wait(lock, [&] { return object->suspendCount == 0; });
    }
    t_startedHere = true;
    t_threadObject = start->thread;
    DWORD code = 0;
    bool deleteObject = true;
    try {
        code = start->thread ? RunThreadObject(start->thread) : start->routine(start->param);
    } catch (const ThreadExit& e) {
        code = e.code;
        deleteObject = e.deleteObject;
    }
    // As in the class library, the object goes before the handle is signalled.
    if (start->thread && deleteObject) start->thread->Delete();
    // The destructor clears this too, but it does not run when the object is kept.
    t_threadObject = nullptr;
    start.reset();
    std::lock_guard<std::mutex> lock(detail::KernelMutex());
    object->End(code);
    return nullptr;
}

// Starts a held thread; returns its handle and id, or null.
HANDLE StartThread(StartBlock* start, size_t stackSize, DWORD* tid)
{
    std::shared_ptr<ThreadObject> object = start->object;
    HANDLE h = NewHandle(object);
    // A requested stack of 65536 bytes is raised to 1048576; zero keeps the pthread default.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // Small stacks that were enough on Windows are not under sanitizers.
    if (stackSize) pthread_attr_setstacksize(&attr, std::max<size_t>(stackSize, 1024 * 1024));
    pthread_t pt;
    int rc = pthread_create(&pt, &attr, ThreadEntry, start);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // No thread took over the block, so it is freed here. The error is set after CloseHandle
        // so that it is the one the caller reads.
        delete start;
        CloseHandle(h);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::unique_lock<std::mutex> lock(detail::KernelMutex());
    object->gate.wait(lock, [&] { return object->started; });
    *tid = object->tid;
    return h;
}

std::shared_ptr<ThreadObject> ThreadOf(HANDLE h)
{
    auto t = HandleObjectAs<ThreadObject>(h);
    if (!t) SetLastError(ERROR_INVALID_HANDLE);
    return t;
}

bool ValidPriority(int p)
{
    return (p >= THREAD_PRIORITY_LOWEST && p <= THREAD_PRIORITY_HIGHEST) || p == THREAD_PRIORITY_IDLE ||
           p == THREAD_PRIORITY_TIME_CRITICAL;
}

} // namespace

void SetCurrentThreadObject(CWinThread* thread) { t_threadObject = thread; }

} // namespace vel

// Returns the count before the call: 1 for a new thread, which then runs, and 0 for one already
// running, which is left alone.
DWORD ResumeThread(HANDLE hThread)
{
    auto t = vel::ThreadOf(hThread);
    if (!t) return static_cast<DWORD>(-1);
    std::lock_guard<std::mutex> lock(vel::detail::KernelMutex());
    DWORD previous = t->suspendCount;
    if (t->suspendCount > 0 && --t->suspendCount == 0) t->gate.notify_all();
    return previous;
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode)
{
    auto t = vel::ThreadOf(hThread);
    if (!t || !lpExitCode) return FALSE;
    std::lock_guard<std::mutex> lock(vel::detail::KernelMutex());
    *lpExitCode = t->ExitCode();
    return TRUE;
}

BOOL SetThreadPriority(HANDLE hThread, int nPriority)
{
    auto t = vel::ThreadOf(hThread);
    if (!t) return FALSE;
    if (!vel::ValidPriority(nPriority)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(vel::detail::KernelMutex());
    t->priority = nPriority;
    return TRUE;
}

int GetThreadPriority(HANDLE hThread)
{
    auto t = vel::ThreadOf(hThread);
    if (!t) return THREAD_PRIORITY_ERROR_RETURN;
    std::lock_guard<std::mutex> lock(vel::detail::KernelMutex());
    return t->priority;
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, size_t dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                    DWORD dwCreationFlags, LPDWORD lpThreadId)
{
    if (!lpStartAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* start = new vel::StartBlock;
    start->object = std::make_shared<vel::ThreadObject>();
    start->routine = lpStartAddress;
    start->param = lpParameter;
    DWORD tid = 0;
    HANDLE h = vel::StartThread(start, dwStackSize, &tid);
    if (!h) return nullptr;
    // Stored before the thread is let go, so the routine can already rely on the caller's id
    // variable.
    if (lpThreadId) *lpThreadId = tid;
    if (!(dwCreationFlags & CREATE_SUSPENDED)) ResumeThread(h);
    return h;
}

void ExitThread(DWORD dwExitCode)
{
    // Without ThreadEntry below it, a ThreadExit would find no handler and terminate the process,
    // so such a thread ends through pthread_exit and the exit code is not used.
    if (!vel::t_startedHere) pthread_exit(nullptr);
    throw vel::ThreadExit{dwExitCode, true};
}

void AfxEndThread(UINT nExitCode, BOOL bDelete)
{
    if (!vel::t_startedHere) pthread_exit(nullptr);
    throw vel::ThreadExit{nExitCode, bDelete != FALSE};
}

CWinThread* AfxGetThread() { return vel::t_threadObject; }

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam)
{
}

CWinThread::~CWinThread()
{
    if (m_hThread) CloseHandle(m_hThread);
    // Only the thread's own object is cleared; deleting another thread's object leaves this
    // pointer as it is.
    if (vel::t_threadObject == this) vel::t_threadObject = nullptr;
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES)
{
    if (m_hThread) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* start = new vel::StartBlock;
    start->object = std::make_shared<vel::ThreadObject>();
    // Carries over a priority set before the thread existed; from here on the ThreadObject holds
    // the current value, not m_nPriority.
    start->object->priority = m_nPriority;
    start->thread = this;
    DWORD tid = 0;
    HANDLE h = vel::StartThread(start, nStackSize, &tid);
    if (!h) return FALSE;
    m_hThread = h;
    m_nThreadID = tid;
    // After this the thread may end and delete this object.
    if (!(dwCreateFlags & CREATE_SUSPENDED)) ::ResumeThread(h);
    return TRUE;
}

DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }

int CWinThread::GetThreadPriority()
{
    return m_hThread ? ::GetThreadPriority(m_hThread) : m_nPriority;
}

BOOL CWinThread::SetThreadPriority(int nPriority)
{
    if (m_hThread) return ::SetThreadPriority(m_hThread, nPriority);
    if (!vel::ValidPriority(nPriority)) return FALSE;
    m_nPriority = nPriority;
    return TRUE;
}

BOOL CWinThread::InitInstance() { return FALSE; }
int CWinThread::Run() { return ExitInstance(); }
int CWinThread::ExitInstance() { return 0; }
CWnd* CWinThread::GetMainWnd() { return m_pMainWnd; }

void CWinThread::Delete()
{
    if (m_bAutoDelete) delete this;
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs)
{
    if (!pfnThreadProc) return nullptr;
    auto* thread = new CWinThread(pfnThreadProc, pParam);
    // Held even if the caller did not ask for it, so that the priority is set before the thread
    // can run, end and delete the object.
    if (!thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
        delete thread;
        return nullptr;
    }
    thread->SetThreadPriority(nPriority);
    if (!(dwCreateFlags & CREATE_SUSPENDED)) thread->ResumeThread();
    return thread;
}
