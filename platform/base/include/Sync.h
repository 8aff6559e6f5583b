// Kernel objects behind HANDLE (events, mutexes, threads, processes), waits on
// them, critical sections, the class library's lock classes, tick counts and
// interlocked operations.
#pragma once

#include "WinError.h"
#include "WinTypes.h"

#include <pthread.h>

#include <memory>

#define MAXIMUM_WAIT_OBJECTS 64

namespace vel {

// Something a HANDLE refers to. The handle table keeps a reference per open
// handle; waits keep one while they wait, so closing a handle during a wait is
// safe. Every state change of a waitable object happens under KernelLock() and
// ends with WakeWaiters().
class KernelObject : public std::enable_shared_from_this<KernelObject> {
public:
    virtual ~KernelObject() = default;
    virtual bool Waitable() const { return false; }
    // Under KernelLock(): could thread `tid` be satisfied by the object now?
    virtual bool Ready(DWORD /*tid*/) { return false; }
    // Under KernelLock(): the wait of `tid` is satisfied by this object (an
    // auto-reset event resets, a mutex becomes owned). True when the object
    // was an abandoned mutex.
    virtual bool Take(DWORD /*tid*/) { return false; }
    // Under KernelLock(): Ready() said yes but the wait did not take the
    // object (a wait for all whose other objects were not ready).
    virtual void Untake(DWORD /*tid*/) {}
    // Objects whose state changes outside this process; waits poll them.
    virtual bool Polled() const { return false; }
};

// A new handle for `object`; null when `object` is null.
HANDLE NewHandle(std::shared_ptr<KernelObject> object);
// The object behind an open handle, or null.
std::shared_ptr<KernelObject> HandleObject(HANDLE h);
template <typename T>
std::shared_ptr<T> HandleObjectAs(HANDLE h)
{
    return std::dynamic_pointer_cast<T>(HandleObject(h));
}
// Number of open handles of this process (tests use it to find leaks).
size_t OpenHandleCount();
// Number of threads blocked in a wait right now.
size_t WaitingThreadCount();

// The one lock over the state of every waitable object.
void KernelLock();
void KernelUnlock();
// Under KernelLock(): lets waiting threads re-check their objects.
void WakeWaiters();

// Objects with a name share one namespace in the process, as on Windows.
// Under KernelLock().
std::shared_ptr<KernelObject> FindNamedObject(LPCTSTR name);
void AddNamedObject(LPCTSTR name, const std::shared_ptr<KernelObject>& object);

} // namespace vel

BOOL CloseHandle(HANDLE hObject);
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds);

// The pseudo handle of the calling process; handles are duplicated within it only.
HANDLE GetCurrentProcess();
#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002
BOOL DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                     HANDLE* lpTargetHandle, DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwOptions);

// Events
HANDLE CreateEvent(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState, LPCTSTR lpName);
HANDLE OpenEvent(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCTSTR lpName);
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);
BOOL PulseEvent(HANDLE hEvent);

#define SYNCHRONIZE 0x00100000L
#define EVENT_MODIFY_STATE 0x0002
#define EVENT_ALL_ACCESS 0x1F0003
#define MUTEX_ALL_ACCESS 0x1F0001

// Critical sections: recursive, owned by one thread at a time.
typedef struct _CRITICAL_SECTION {
    pthread_mutex_t mutex;
    BOOL initialized;
} CRITICAL_SECTION, *LPCRITICAL_SECTION;

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount);
void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

// Time
void Sleep(DWORD dwMilliseconds);
// Milliseconds since an arbitrary start, never going back; wraps after 49.7 days.
DWORD GetTickCount();
ULONGLONG GetTickCount64();

DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

// Interlocked operations: full barriers, results as on Windows.
inline LONG InterlockedIncrement(LONG volatile* p) { return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(LONG volatile* p) { return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(LONG volatile* p, LONG v) { return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchangeAdd(LONG volatile* p, LONG v) { return __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST); }
inline LONG InterlockedCompareExchange(LONG volatile* p, LONG exchange, LONG comparand)
{
    __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

// The class library's synchronisation classes.
class CSyncObject {
public:
    explicit CSyncObject(LPCTSTR pstrName = nullptr);
    virtual ~CSyncObject();
    CSyncObject(const CSyncObject&) = delete;
    CSyncObject& operator=(const CSyncObject&) = delete;

    virtual BOOL Lock(DWORD dwTimeout = INFINITE);
    virtual BOOL Unlock() = 0;
    virtual BOOL Unlock(LONG /*lCount*/, LONG* /*lpPrevCount*/ = nullptr) { return TRUE; }
    operator HANDLE() const { return m_hObject; }

    HANDLE m_hObject = nullptr;
};

class CCriticalSection : public CSyncObject {
public:
    CCriticalSection();
    ~CCriticalSection() override;
    BOOL Lock();
    BOOL Lock(DWORD dwTimeout) override;
    BOOL Unlock() override;
    using CSyncObject::Unlock;
    operator CRITICAL_SECTION*() { return &m_sect; }

    CRITICAL_SECTION m_sect;
};

class CEvent : public CSyncObject {
public:
    explicit CEvent(BOOL bInitiallyOwn = FALSE, BOOL bManualReset = FALSE, LPCTSTR lpszName = nullptr,
                    LPSECURITY_ATTRIBUTES lpsaAttribute = nullptr);
    BOOL SetEvent();
    BOOL ResetEvent();
    BOOL PulseEvent();
    BOOL Unlock() override { return TRUE; }
    using CSyncObject::Unlock;
};

// A mutex; with a name it is shared with other processes (see NamedMutex.h).
class CMutex : public CSyncObject {
public:
    explicit CMutex(BOOL bInitiallyOwn = FALSE, LPCTSTR lpszName = nullptr, LPSECURITY_ATTRIBUTES lpsaAttribute = nullptr);
    BOOL Unlock() override;
    using CSyncObject::Unlock;
};

class CSingleLock {
public:
    explicit CSingleLock(CSyncObject* pObject, BOOL bInitialLock = FALSE);
    ~CSingleLock();
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;
    BOOL Lock(DWORD dwTimeOut = INFINITE);
    BOOL Unlock();
    BOOL IsLocked() const { return m_bAcquired; }

private:
    CSyncObject* m_pObject;
    BOOL m_bAcquired = FALSE;
};

#include "NamedMutex.h"
