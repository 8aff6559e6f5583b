/*
 * Provides Windows-style handles, waits, events, critical sections, tick counts and thread ids on
 * top of POSIX and the C++ library, with the class library's lock classes as thin wrappers. A
 * handle is a number that a table maps to a shared object. One kernel lock guards object state,
 * the names and the queue of waiting threads. A wait first tries to take its objects and otherwise
 * queues itself; a state change then runs WakeWaiters, which takes objects on behalf of queued
 * threads and wakes them. Where both locks are needed, the kernel lock is taken before the handle
 * table's.
 */
#include "Sync.h"

#include "KernelInternal.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <list>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace vel {

namespace detail {

std::mutex& KernelMutex()
{
    // Never destroyed: threads may still wait while the process exits.
    static std::mutex* m = new std::mutex;
    return *m;
}

} // namespace detail

namespace {

struct HandleTable {
    std::mutex lock;
    // Each handle owns a share of its object, so duplicated handles keep it alive until the last
    // one is closed.
    std::map<uintptr_t, std::shared_ptr<KernelObject>> objects;
    // Ids grow by four (0x100, 0x104, ...) and are not handed out again after a close, so a stale
    // handle is not found instead of reaching a newer object.
    uintptr_t next = 0x100;
};

HandleTable& Handles()
{
    static HandleTable* t = new HandleTable;
    return *t;
}

struct NamedTable {
    // Weak, so a name alone does not keep an object alive. Used under the kernel lock.
    std::map<std::wstring, std::weak_ptr<KernelObject>> objects;
};

NamedTable& Names()
{
    static NamedTable* t = new NamedTable;
    return *t;
}

// A thread blocked in a wait, queued so that state changes satisfy waiters in
// the order they came.
struct Waiter {
    // Shared ownership keeps the objects alive during the wait even if another thread closes their
    // handles.
    std::vector<std::shared_ptr<KernelObject>> objects;
    bool all = false;
    DWORD tid = 0;
    DWORD result = WAIT_TIMEOUT;
    // Set under the kernel lock once the objects have been taken for this thread; the waiting loop
    // relies on it, not on the wake-up itself.
    bool done = false;
    std::condition_variable cv;
};

std::list<Waiter*>& Waiters()
{
    static std::list<Waiter*>* w = new std::list<Waiter*>;
    return *w;
}

// Under the kernel lock: satisfies `w` when its objects allow it.
bool TrySatisfy(Waiter& w)
{
    // Waiting for all takes nothing until each object has answered ready. If one has not, Untake
    // is called on those that had, so a failed attempt leaves no claim behind.
    if (w.all) {
        std::vector<KernelObject*> ready;
        bool allReady = true;
        for (auto& o : w.objects) {
            if (o->Ready(w.tid)) {
                ready.push_back(o.get());
            } else {
                allReady = false;
                break;
            }
        }
        if (!allReady) {
            for (KernelObject* o : ready) o->Untake(w.tid);
            return false;
        }
        bool abandoned = false;
        // Take stands on the left so that it runs for each object; the other way round, || would
        // skip the objects after the first abandoned one.
        for (auto& o : w.objects) abandoned = o->Take(w.tid) || abandoned;
        w.result = abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
        w.done = true;
        return true;
    }
    // Waiting for any takes just the first ready object, and the result carries its index: index 2
    // gives WAIT_OBJECT_0 + 2, or WAIT_ABANDONED_0 + 2 if Take reports abandonment.
    for (size_t i = 0; i < w.objects.size(); ++i) {
        if (w.objects[i]->Ready(w.tid)) {
            bool abandoned = w.objects[i]->Take(w.tid);
            w.result = static_cast<DWORD>((abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i);
            w.done = true;
            return true;
        }
    }
    return false;
}

} // namespace

HANDLE NewHandle(std::shared_ptr<KernelObject> object)
{
    if (!object) return nullptr;
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> lock(t.lock);
    uintptr_t id = t.next;
    t.next += 4;
    t.objects.emplace(id, std::move(object));
    return reinterpret_cast<HANDLE>(id);
}

// Returns a share of its own, so the caller can go on using the object after the table's lock is
// released, even if the handle is closed meanwhile.
std::shared_ptr<KernelObject> HandleObject(HANDLE h)
{
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> lock(t.lock);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(h));
    return it == t.objects.end() ? nullptr : it->second;
}

size_t OpenHandleCount()
{
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> lock(t.lock);
    return t.objects.size();
}

size_t WaitingThreadCount()
{
    std::lock_guard<std::mutex> lock(detail::KernelMutex());
    return Waiters().size();
}

// For code that changes object state and then calls WakeWaiters. The mutex is not recursive, so a
// thread must not call this while holding it.
void KernelLock() { detail::KernelMutex().lock(); }
void KernelUnlock() { detail::KernelMutex().unlock(); }

// Needs the kernel lock. One pass is enough for both kinds of event: an auto-reset event is used
// up by the first waiter that takes it, while a manual one stays ready for the rest.
void WakeWaiters()
{
    auto& list = Waiters();
    for (auto it = list.begin(); it != list.end();) {
        Waiter* w = *it;
        if (!w->done && TrySatisfy(*w)) {
            // Notified while the lock is held: the Waiter lives on its thread's stack, and that
            // thread cannot return and destroy it before the lock is released.
            w->cv.notify_one();
            it = list.erase(it);
        } else {
            ++it;
        }
    }
}

// The caller holds the kernel lock. A null or empty name means an unnamed object and finds
// nothing; an entry whose object has died is removed on the way.
std::shared_ptr<KernelObject> FindNamedObject(LPCTSTR name)
{
    if (!name || !*name) return nullptr;
    auto& m = Names().objects;
    auto it = m.find(name);
    if (it == m.end()) return nullptr;
    auto o = it->second.lock();
    if (!o) m.erase(it);
    return o;
}

void AddNamedObject(LPCTSTR name, const std::shared_ptr<KernelObject>& object)
{
    if (!name || !*name) return;
    auto& m = Names().objects;
    // Sweeps out all dead names on each addition, which keeps the table from growing with names
    // that are not looked up again.
    for (auto it = m.begin(); it != m.end();) it = it->second.expired() ? m.erase(it) : std::next(it);
    m[name] = object;
}

namespace {

// An event that stays set until reset (manual) or that is cleared by the one wait that takes it
// (auto-reset).
class EventObject : public KernelObject {
public:
    EventObject(bool manual, bool state) : m_manual(manual), m_signalled(state) {}
    bool Waitable() const override { return true; }
    bool Ready(DWORD) override { return m_signalled; }
    bool Take(DWORD) override
    {
        if (!m_manual) m_signalled = false;
        // The result tells whether the object was abandoned by its owner; an event has no owner.
        return false;
    }
    bool m_manual;
    bool m_signalled;
};

// Fails for a handle of another kind as well as an unknown one, and sets the last error so that
// callers can simply return FALSE.
std::shared_ptr<EventObject> EventOf(HANDLE h)
{
    auto e = HandleObjectAs<EventObject>(h);
    if (!e) SetLastError(ERROR_INVALID_HANDLE);
    return e;
}

} // namespace

} // namespace vel

using vel::detail::KernelMutex;

// Removes one handle. The object itself lives on while another handle or a running wait still
// shares it.
BOOL CloseHandle(HANDLE hObject)
{
    std::shared_ptr<vel::KernelObject> last;
    auto& t = vel::Handles();
    {
        std::lock_guard<std::mutex> lock(t.lock);
        auto it = t.objects.find(reinterpret_cast<uintptr_t>(hObject));
        if (it == t.objects.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // The object may die here; let it do so outside the table's lock.
        last = std::move(it->second);
        t.objects.erase(it);
    }
    last.reset();
    return TRUE;
}

// Handles are turned into objects before the kernel lock is taken, so a bad one fails the call
// before anything is taken or queued.
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds)
{
    if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    vel::Waiter w;
    w.all = bWaitAll != FALSE;
    w.tid = GetCurrentThreadId();
    bool polled = false;
    for (DWORD i = 0; i < nCount; ++i) {
        auto o = vel::HandleObject(lpHandles[i]);
        if (!o || !o->Waitable()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        // The comparison is by object, so two different handles to one object are also rejected
        // when waiting for all.
        if (w.all && std::find(w.objects.begin(), w.objects.end(), o) != w.objects.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
        }
        // One polled object makes the whole wait wake every 10 ms to look again, since such a
        // state change need not come through WakeWaiters.
        polled = polled || o->Polled();
        w.objects.push_back(std::move(o));
    }

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(dwMilliseconds);
    const auto pollStep = std::chrono::milliseconds(10);
    std::unique_lock<std::mutex> lock(KernelMutex());
    // Tried before looking at the time-out, so a time-out of 0 works as a test that takes the
    // object if it is ready.
    if (vel::TrySatisfy(w)) {
        vel::detail::NoteThreadMayOwnMutex();
        return w.result;
    }
    if (dwMilliseconds == 0) return WAIT_TIMEOUT;
    auto& list = vel::Waiters();
    list.push_back(&w);
    while (!w.done) {
        if (dwMilliseconds == INFINITE && !polled) {
            w.cv.wait(lock);
        } else {
            // With polling, a 25 ms time-out wakes at about 10, 20 and 25 ms; an infinite one
            // keeps stepping by 10 ms and has no deadline.
            auto until = dwMilliseconds == INFINITE ? Clock::now() + pollStep : deadline;
            if (polled) until = std::min(until, Clock::now() + pollStep);
            w.cv.wait_until(lock, until);
        }
        if (w.done) break;
        if (polled && vel::TrySatisfy(w)) break;
        if (dwMilliseconds != INFINITE && Clock::now() >= deadline) break;
    }
    // WakeWaiters has already removed a thread it satisfied, but after a time-out or a successful
    // poll the entry is still queued and would point into a dead stack frame.
    list.remove(&w);
    if (!w.done) return WAIT_TIMEOUT;
    // Called here, in the waiting thread, because the Take may have been run by whichever thread
    // woke it.
    vel::detail::NoteThreadMayOwnMutex();
    return w.result;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    return WaitForMultipleObjects(1, &hHandle, FALSE, dwMilliseconds);
}

// A fixed pseudo-handle that is not in the handle table, so CloseHandle rejects it.
HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }

// Works within this process only. The new handle shares the same object, so setting an event
// through one is seen through the other.
BOOL DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                     HANDLE* lpTargetHandle, DWORD, BOOL, DWORD dwOptions)
{
    if (hSourceProcessHandle != GetCurrentProcess() || hTargetProcessHandle != GetCurrentProcess() || !lpTargetHandle) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto o = vel::HandleObject(hSourceHandle);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *lpTargetHandle = vel::NewHandle(o);
    if (dwOptions & DUPLICATE_CLOSE_SOURCE) CloseHandle(hSourceHandle);
    return TRUE;
}

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCTSTR lpName)
{
    // Held from the lookup to the registration, so two threads creating the same name cannot both
    // make an event.
    std::lock_guard<std::mutex> lock(KernelMutex());
    if (auto existing = vel::FindNamedObject(lpName)) {
        if (!std::dynamic_pointer_cast<vel::EventObject>(existing)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        // The caller gets a working handle together with this code; the reset mode and initial
        // state it asked for are ignored.
        SetLastError(ERROR_ALREADY_EXISTS);
        return vel::NewHandle(existing);
    }
    auto e = std::make_shared<vel::EventObject>(bManualReset != FALSE, bInitialState != FALSE);
    vel::AddNamedObject(lpName, e);
    // Clears any earlier code, so ERROR_ALREADY_EXISTS after a successful call does mean that the
    // event existed.
    SetLastError(ERROR_SUCCESS);
    return vel::NewHandle(e);
}

HANDLE OpenEvent(DWORD, BOOL, LPCTSTR lpName)
{
    std::lock_guard<std::mutex> lock(KernelMutex());
    // A name held by another kind of object is reported like a missing one.
    auto existing = std::dynamic_pointer_cast<vel::EventObject>(vel::FindNamedObject(lpName));
    if (!existing) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return vel::NewHandle(existing);
}

// Without a waiter to take it, an auto-reset event stays set, and the next wait returns at once.
BOOL SetEvent(HANDLE hEvent)
{
    auto e = vel::EventOf(hEvent);
    if (!e) return FALSE;
    std::lock_guard<std::mutex> lock(KernelMutex());
    e->m_signalled = true;
    vel::WakeWaiters();
    return TRUE;
}

BOOL ResetEvent(HANDLE hEvent)
{
    auto e = vel::EventOf(hEvent);
    if (!e) return FALSE;
    std::lock_guard<std::mutex> lock(KernelMutex());
    e->m_signalled = false;
    return TRUE;
}

BOOL PulseEvent(HANDLE hEvent)
{
    auto e = vel::EventOf(hEvent);
    if (!e) return FALSE;
    std::lock_guard<std::mutex> lock(KernelMutex());
    // Releases the threads waiting right now (one of them for an auto-reset
    // event) and leaves the event reset.
    e->m_signalled = true;
    // The released waiters are marked done here, so clearing the flag below cannot send them back
    // to waiting.
    vel::WakeWaiters();
    e->m_signalled = false;
    return TRUE;
}

// Critical sections

void InitializeCriticalSection(LPCRITICAL_SECTION cs)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // The owning thread may enter again, as on Windows, and must leave once for each time it
    // entered.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&cs->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    cs->initialized = TRUE;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD)
{
    InitializeCriticalSection(cs);
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) { pthread_mutex_lock(&cs->mutex); }
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) { return pthread_mutex_trylock(&cs->mutex) == 0; }
void LeaveCriticalSection(LPCRITICAL_SECTION cs) { pthread_mutex_unlock(&cs->mutex); }

void DeleteCriticalSection(LPCRITICAL_SECTION cs)
{
    // The flag makes a second delete do nothing.
    if (!cs->initialized) return;
    pthread_mutex_destroy(&cs->mutex);
    cs->initialized = FALSE;
}

// Time and identity

void Sleep(DWORD dwMilliseconds)
{
    // Zero gives up the rest of the time slice instead of sleeping.
    if (dwMilliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

ULONGLONG GetTickCount64()
{
    timespec ts{};
    // The monotonic clock does not jump when the system time is set.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<ULONGLONG>(ts.tv_sec) * 1000u + static_cast<ULONGLONG>(ts.tv_nsec) / 1000000u;
}

// Wraps to 0 after 2^32 ms, about 49.7 days. Unsigned subtraction still gives the right interval:
// 0x10 - 0xFFFFFFF0 = 0x20, or 32 ms.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

namespace {
thread_local DWORD t_tid = 0;
} // namespace

DWORD GetCurrentThreadId()
{
    // Cached per thread to save the system call; 0 marks a thread that has not asked yet.
    if (t_tid == 0) t_tid = static_cast<DWORD>(syscall(SYS_gettid));
    return t_tid;
}

namespace vel {
namespace {

// A forked child (a test's helper process) starts with only the forking
// thread: nobody may hold our locks there, waiters of other threads are gone,
// and its named objects must be its own, as in a new process on Windows.
void BeforeFork()
{
    // Same order as in CreateEvent, which creates handles under the kernel lock; the reverse could
    // deadlock with it.
    detail::KernelMutex().lock();
    Handles().lock.lock();
}

void AfterForkInParent()
{
    Handles().lock.unlock();
    detail::KernelMutex().unlock();
}

void AfterForkInChild()
{
    // The child inherits the cached id of the thread that forked, but has a new one of its own.
    t_tid = static_cast<DWORD>(syscall(SYS_gettid));
    Waiters().clear();
    Names().objects.clear();
    // The child's copies of both locks are held too, by its single thread, and are released the
    // same way.
    AfterForkInParent();
}

// Registers the handlers during static initialization; the variable exists just to run the call.
const int g_forkHandlers = pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild);

} // namespace
} // namespace vel

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

// The class library's lock classes

CSyncObject::CSyncObject(LPCTSTR) {}

CSyncObject::~CSyncObject()
{
    if (m_hObject) CloseHandle(m_hObject);
}

BOOL CSyncObject::Lock(DWORD dwTimeout)
{
    DWORD r = WaitForSingleObject(m_hObject, dwTimeout);
    // An abandoned mutex is still acquired, so it counts as success.
    return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED_0;
}

CCriticalSection::CCriticalSection() { InitializeCriticalSection(&m_sect); }
CCriticalSection::~CCriticalSection() { DeleteCriticalSection(&m_sect); }

BOOL CCriticalSection::Lock()
{
    EnterCriticalSection(&m_sect);
    return TRUE;
}

BOOL CCriticalSection::Lock(DWORD)
{
    // As in the class library, a critical section has no time-out.
    return Lock();
}

BOOL CCriticalSection::Unlock()
{
    LeaveCriticalSection(&m_sect);
    return TRUE;
}

CEvent::CEvent(BOOL bInitiallyOwn, BOOL bManualReset, LPCTSTR lpszName, LPSECURITY_ATTRIBUTES lpsa)
    : CSyncObject(lpszName)
{
    // The two flags change places: bInitiallyOwn means the initial signalled state here, which
    // CreateEvent takes after the reset mode.
    m_hObject = CreateEvent(lpsa, bManualReset, bInitiallyOwn, lpszName);
}

// The :: is needed, as the members hide the global functions of the same names.
BOOL CEvent::SetEvent() { return ::SetEvent(m_hObject); }
BOOL CEvent::ResetEvent() { return ::ResetEvent(m_hObject); }
BOOL CEvent::PulseEvent() { return ::PulseEvent(m_hObject); }

CMutex::CMutex(BOOL bInitiallyOwn, LPCTSTR lpszName, LPSECURITY_ATTRIBUTES lpsa) : CSyncObject(lpszName)
{
    m_hObject = CreateMutex(lpsa, bInitiallyOwn, lpszName);
}

BOOL CMutex::Unlock() { return ReleaseMutex(m_hObject); }

// Holds a lock for a scope. The object is borrowed and must outlive this one, since the destructor
// may unlock it.
CSingleLock::CSingleLock(CSyncObject* pObject, BOOL bInitialLock) : m_pObject(pObject)
{
    if (bInitialLock) Lock();
}

CSingleLock::~CSingleLock() { Unlock(); }

BOOL CSingleLock::Lock(DWORD dwTimeOut)
{
    if (!m_pObject) return FALSE;
    // When already held, it is not locked a second time, so one Unlock is enough.
    if (!m_bAcquired) m_bAcquired = m_pObject->Lock(dwTimeOut);
    return m_bAcquired;
}

BOOL CSingleLock::Unlock()
{
    // If the object refuses to unlock, it still counts as held and the result is FALSE.
    if (m_pObject && m_bAcquired) m_bAcquired = !m_pObject->Unlock();
    return !m_bAcquired;
}
