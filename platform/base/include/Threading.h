// Threads: the class library's CWinThread and AfxBeginThread, and the
// operating system's thread calls. A thread's handle becomes signalled when
// the thread ends.
#pragma once

#include "Sync.h"

class CWnd;
class CWinThread;

typedef UINT (*AFX_THREADPROC)(LPVOID);
typedef DWORD (WINAPI* LPTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);

#define CREATE_SUSPENDED 0x00000004
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN (0x7fffffff)

class CWinThread {
public:
    CWinThread();
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
    virtual ~CWinThread();
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    // Starts the thread. With CREATE_SUSPENDED it waits for ResumeThread.
    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
    // The previous suspend count (1 when this call let the thread start).
    DWORD ResumeThread();
    // Priorities are kept but do not change scheduling: ordinary Linux threads
    // cannot be raised without privileges.
    int GetThreadPriority();
    BOOL SetThreadPriority(int nPriority);
    operator HANDLE() const { return m_hThread; }

    // A thread without a procedure runs InitInstance, then Run when it
    // succeeded (else ExitInstance); Run ends with ExitInstance. The window
    // layer's application object replaces Run with the message loop.
    virtual BOOL InitInstance();
    virtual int Run();
    virtual int ExitInstance();
    virtual CWnd* GetMainWnd();
    // Deletes the object when m_bAutoDelete is set; called when the thread ends.
    virtual void Delete();

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = TRUE;
    CWnd* m_pMainWnd = nullptr;
    CWnd* m_pActiveWnd = nullptr;
    AFX_THREADPROC m_pfnThreadProc = nullptr;
    LPVOID m_pThreadParams = nullptr;

private:
    int m_nPriority = THREAD_PRIORITY_NORMAL;
};

// Starts `pfnThreadProc(pParam)` on a new thread. The returned object deletes
// itself when the procedure returns unless m_bAutoDelete is cleared first
// (start suspended to do that safely). Null when the thread cannot start.
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
// Ends the calling thread, which must have been started by CWinThread,
// AfxBeginThread or CreateThread; destructors of the thread's stack run.
[[noreturn]] void AfxEndThread(UINT nExitCode, BOOL bDelete = TRUE);
// The CWinThread of the calling thread, or null.
CWinThread* AfxGetThread();

namespace vel {
// Makes `thread` the calling thread's object for AfxGetThread (the
// application object does this for the main thread).
void SetCurrentThreadObject(CWinThread* thread);
} // namespace vel

HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, size_t dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                    LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId);
DWORD ResumeThread(HANDLE hThread);
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
BOOL SetThreadPriority(HANDLE hThread, int nPriority);
int GetThreadPriority(HANDLE hThread);
[[noreturn]] void ExitThread(DWORD dwExitCode);
