// Processes: starting programs, finding and ending them by executable name,
// waiting for them, and the shell's "open" of a file or web address. Every
// call goes through one replaceable ProcessSystem, so tests record what would
// have been started instead of starting it.
#pragma once

#include "AfxString.h"
#include "Sync.h"

#include <functional>
#include <string>
#include <vector>

namespace vel {

struct ProcessEntry {
    DWORD pid = 0;
    std::string exeName; // file name of the executable, as on disk
    std::string exePath; // its path (" (deleted)" dropped); empty when the system hides it
};

class ProcessSystem {
public:
    virtual ~ProcessSystem() = default;
    // Starts `program` (a path on disk, or a bare name looked up in PATH)
    // with `args` after it, in `workDir` when not empty. No shell sees the
    // arguments. Returns the process id, or 0 with *error set to an ERROR_*
    // code.
    virtual DWORD Start(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
                        DWORD* error) = 0;
    // Calls `onExit` with the exit code, once, when a process started by
    // Start ends (possibly at once, on any thread, never under a lock of the
    // caller's).
    virtual void WatchExit(DWORD pid, std::function<void(DWORD)> onExit) = 0;
    virtual bool IsRunning(DWORD pid) = 0;
    virtual std::vector<ProcessEntry> List() = 0;
    // Ends the process at once. `exitCode` is what waiting on a process that
    // this one started reports.
    virtual bool End(DWORD pid, UINT exitCode) = 0;
    // Hands a file or web address to the desktop's opener (xdg-open).
    virtual bool ShellOpen(const std::string& target) = 0;
};

// The system in use; SetProcessSystem(nullptr) goes back to the real one.
ProcessSystem& Processes();
void SetProcessSystem(ProcessSystem* system);
ProcessSystem& RealProcessSystem();

// Splits a command line the way Windows programs split theirs: blanks
// separate arguments, double quotes group, backslashes escape quotes only.
std::vector<CString> SplitCommandLine(LPCTSTR commandLine);
// The file on disk for a program name of the system's code ("VelUpdate.exe",
// "..\\VelClient.exe"); a bare name is looked for in the program folder
// first, else left for a PATH search.
std::string ProgramPathOnDisk(LPCTSTR program);
// Ids of the running processes whose executable is `exeName` (".exe"
// dropped), compared case-sensitively, in ascending id order.
std::vector<DWORD> FindProcesses(LPCTSTR exeName);
// Opens a file or web address with the desktop's opener.
BOOL ShellOpen(LPCTSTR target);

} // namespace vel

#ifndef SW_HIDE
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#endif

#define CREATE_NEW_CONSOLE 0x00000010
#define CREATE_NO_WINDOW 0x08000000
#define NORMAL_PRIORITY_CLASS 0x00000020
#define STARTF_USESHOWWINDOW 0x00000001
#define PROCESS_TERMINATE 0x0001
#define PROCESS_QUERY_INFORMATION 0x0400
#define PROCESS_ALL_ACCESS 0x1F0FFF

typedef struct _STARTUPINFO {
    DWORD cb;
    LPTSTR lpReserved;
    LPTSTR lpDesktop;
    LPTSTR lpTitle;
    DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput, hStdOutput, hStdError;
} STARTUPINFO, *LPSTARTUPINFO;

typedef struct _PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
} PROCESS_INFORMATION, *LPPROCESS_INFORMATION;

// The program is lpApplicationName, or else the first argument of
// lpCommandLine; the process handle is signalled when it ends.
BOOL CreateProcess(LPCTSTR lpApplicationName, LPTSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                   LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                   LPVOID lpEnvironment, LPCTSTR lpCurrentDirectory, LPSTARTUPINFO lpStartupInfo,
                   LPPROCESS_INFORMATION lpProcessInformation);
// Greater than 31 on success.
UINT WinExec(LPCSTR lpCmdLine, UINT uCmdShow);
HANDLE OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);
BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode);
BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
DWORD GetProcessId(HANDLE hProcess);

// Shell execution: a program is started with the parameters; anything else
// (a document, a folder, a web address) goes to the desktop's opener.
// Results above 32 mean success.
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_NOASSOC 31
HINSTANCE ShellExecute(HWND hwnd, LPCTSTR lpOperation, LPCTSTR lpFile, LPCTSTR lpParameters, LPCTSTR lpDirectory,
                       INT nShowCmd);

#define SEE_MASK_DEFAULT 0x00000000
#define SEE_MASK_NOCLOSEPROCESS 0x00000040
typedef struct _SHELLEXECUTEINFO {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCTSTR lpVerb;
    LPCTSTR lpFile;
    LPCTSTR lpParameters;
    LPCTSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    LPVOID lpIDList;
    LPCTSTR lpClass;
    void* hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;
    HANDLE hProcess; // with SEE_MASK_NOCLOSEPROCESS, when a program was started
} SHELLEXECUTEINFO, *LPSHELLEXECUTEINFO;
BOOL ShellExecuteEx(LPSHELLEXECUTEINFO pExecInfo);
