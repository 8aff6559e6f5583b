/*
 * Starts, lists, watches and ends processes on Linux behind Windows process and shell calls.
 * CreateProcess, WinExec and program targets of ShellExecute go through StartProgram, which asks
 * the current ProcessSystem for a child and wraps its pid in a ProcessObject that handles refer
 * to. In the real system a detached thread waits for that child and ends the object under
 * KernelMutex with the exit code; a process opened by id is polled instead. TerminateProcess
 * leaves the wanted exit code in a map for the waiting thread, since a killed process reports no
 * code of its own. Documents and addresses go to xdg-open.
 */
#include "Process.h"

#include "FileSystem.h"
#include "KernelInternal.h"
#include "ProgramFolder.h"

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <map>
#include <thread>

extern char** environ;

namespace vel {

namespace {

bool IsAddress(const std::string& s)
{
    auto colon = s.find(':');
    // The part before the colon needs two or more characters, so a drive path such as C:\data is a
    // file, while http: and mailto: are addresses.
    if (colon == std::string::npos || colon < 2) return false;
    for (size_t i = 0; i < colon; ++i) {
        char c = s[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

class RealSystem : public ProcessSystem {
public:
    DWORD Start(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
                DWORD* error) override
    {
        std::vector<std::string> all;
        all.push_back(program);
        all.insert(all.end(), args.begin(), args.end());
        pid_t pid = Spawn(all, workDir, error);
        return pid > 0 ? static_cast<DWORD>(pid) : 0;
    }

    void WatchExit(DWORD pid, std::function<void(DWORD)> onExit) override
    {
        // The callback runs on the detached thread, which keeps using this object after the call
        // returns; the system must therefore live as long as its children.
        std::thread([this, pid, onExit = std::move(onExit)] { onExit(WaitExit(pid)); }).detach();
    }

    DWORD WaitExit(DWORD pid)
    {
        int status = 0;
        pid_t r;
        do {
            r = waitpid(static_cast<pid_t>(pid), &status, 0);
        } while (r < 0 && errno == EINTR);
        std::lock_guard<std::mutex> lock(m_lock);
        auto asked = m_endCodes.find(pid);
        // Without a request from End, a process ended by a signal counts as code 1. The entry is
        // then removed, because the pid may later belong to another process.
        DWORD askedCode = asked == m_endCodes.end() ? 1 : asked->second;
        if (asked != m_endCodes.end()) m_endCodes.erase(asked);
        if (r < 0) return askedCode;
        // A normal exit keeps its own code even if End was called, as the process may have
        // finished before the signal came.
        if (WIFEXITED(status)) return static_cast<DWORD>(WEXITSTATUS(status));
        return askedCode;
    }

    bool IsRunning(DWORD pid) override
    {
        // Signal 0 only probes. Being refused permission still proves that the process exists, so
        // only ESRCH means it is gone.
        if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
        // A zombie has ended; only its parent has not looked yet.
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return false;
        // The program name stands in parentheses and may itself hold spaces or a closing one, so
        // the last is searched for. The state letter follows after a space, as in 12 (my app) Z.
        auto close = line.rfind(')');
        return close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'Z';
    }

    std::vector<ProcessEntry> List() override
    {
        std::vector<ProcessEntry> out;
        DIR* d = opendir("/proc");
        if (!d) return out;
        while (dirent* e = readdir(d)) {
            char* end = nullptr;
            unsigned long pid = std::strtoul(e->d_name, &end, 10);
            if (!end || *end || pid == 0) continue;
            std::string path;
            std::string name = ExeName(std::string("/proc/") + e->d_name, &path);
            if (!name.empty()) out.push_back({static_cast<DWORD>(pid), name, path});
        }
        closedir(d);
        std::sort(out.begin(), out.end(), [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
        return out;
    }

    bool End(DWORD pid, UINT exitCode) override
    {
        // kill with pid 0 would signal the caller's whole process group.
        if (pid == 0 || pid == static_cast<DWORD>(getpid())) return false;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // The code is stored before the signal is sent, because the waiting thread may wake at
            // once and look for it.
            m_endCodes[pid] = exitCode;
        }
        if (kill(static_cast<pid_t>(pid), SIGKILL) == 0) return true;
        std::lock_guard<std::mutex> lock(m_lock);
        m_endCodes.erase(pid);
        return false;
    }

    bool ShellOpen(const std::string& target) override
    {
        DWORD error = 0;
        pid_t pid = Spawn({"xdg-open", target}, std::string(), &error);
        if (pid <= 0) return false;
        // The opener usually hands over and ends at once; its status says
        // whether something could open the target. One that stays (a text
        // browser in the foreground) has opened it.
        for (int i = 0; i < 300; ++i) {
            int status = 0;
            // Polls up to 300 times with 10 ms pauses, so the caller can be held for about three
            // seconds.
            pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (r < 0 && errno != EINTR) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // A child still running needs someone to wait for it, or it would stay a zombie after it
        // ends.
        std::thread([pid] {
            int status;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
        return true;
    }

private:
    static std::string ExeName(const std::string& procDir, std::string* exePath)
    {
        char buf[4096];
        ssize_t n = readlink((procDir + "/exe").c_str(), buf, sizeof(buf) - 1);
        std::string path;
        if (n > 0) {
            path.assign(buf, static_cast<size_t>(n));
            const std::string deleted = " (deleted)";
            if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
                path.resize(path.size() - deleted.size());
            *exePath = path;
        } else {
            // Processes of other users hide their executable; their first
            // argument names it.
            std::ifstream cmd(procDir + "/cmdline", std::ios::binary);
            std::getline(cmd, path, '\0');
        }
        auto slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }

    static pid_t Spawn(const std::vector<std::string>& argv, const std::string& workDir, DWORD* error)
    {
        std::vector<char*> args;
        // The pointers refer to the caller's strings, which must stay alive until the spawn call
        // returns; the list has to end with a null pointer.
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        // A started program lives on its own, as on Windows: its own session,
        // no blocked or ignored signals inherited from us.
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &all);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        pid_t pid = 0;
        const std::string& file = argv[0];
        // A name with a slash is used as a path; a bare name is searched for in PATH.
        int rc = file.find('/') != std::string::npos
                     ? posix_spawn(&pid, file.c_str(), &actions, &attr, args.data(), environ)
                     : posix_spawnp(&pid, file.c_str(), &actions, &attr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        if (rc != 0) {
            if (error) *error = ErrnoToWin32(rc);
            return 0;
        }
        return pid;
    }

    std::mutex m_lock;
    std::map<DWORD, UINT> m_endCodes;
};

std::atomic<ProcessSystem*> g_system{nullptr};

// A process as a kernel object. One this process started is signalled by a
// thread that waits for it; another one is polled.
class ProcessObject : public detail::EndingObject {
public:
    ProcessObject(DWORD pid, bool started, ProcessSystem& system) : m_pid(pid), m_started(started), m_system(system) {}
    bool Polled() const override { return !m_started; }
    bool Ready(DWORD tid) override
    {
        // The end of an opened process is noticed only when someone asks, and its exit code is
        // then given as 0. GetExitCodeProcess calls this with KernelMutex held.
        if (!Ended() && !m_started && !m_system.IsRunning(m_pid)) Finish(0);
        return EndingObject::Ready(tid);
    }
    DWORD Pid() const { return m_pid; }
    ProcessSystem& System() { return m_system; }

private:
    DWORD m_pid;
    bool m_started;
    // The system that supplied the pid, kept by reference so that a later SetProcessSystem does
    // not redirect this object. It must outlive the object.
    ProcessSystem& m_system;
};

std::shared_ptr<ProcessObject> ProcessOf(HANDLE h)
{
    auto p = HandleObjectAs<ProcessObject>(h);
    if (!p) SetLastError(ERROR_INVALID_HANDLE);
    return p;
}

// Starts a program and returns its kernel object, or null with the last error set.
std::shared_ptr<ProcessObject> StartProgram(LPCTSTR program, const std::vector<CString>& args, LPCTSTR workDir)
{
    if (!program || !*program) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    std::vector<std::string> native;
    for (const auto& a : args) native.push_back(a.ToUtf8());
    ProcessSystem& system = Processes();
    DWORD error = ERROR_FILE_NOT_FOUND;
    DWORD pid = system.Start(ProgramPathOnDisk(program), native, workDir && *workDir ? NativePath(workDir) : "", &error);
    if (pid == 0) {
        SetLastError(error);
        return nullptr;
    }
    auto object = std::make_shared<ProcessObject>(pid, true, system);
    // The callback holds the object, so a watched process keeps it alive even if its handles are
    // closed earlier. The real system calls back on another thread, hence the lock.
    system.WatchExit(pid, [object](DWORD code) {
        std::lock_guard<std::mutex> lock(detail::KernelMutex());
        object->End(code);
    });
    return object;
}

// A document, folder or web address for the opener; a local name that looks
// like an option must not be read as one.
std::string OpenTarget(LPCTSTR target)
{
    std::string t = WideToUtf8(target ? target : L"");
    if (IsAddress(t)) return t;
    t = NativePath(target);
    if (!t.empty() && t[0] == '-') t = "./" + t;
    return t;
}

} // namespace

ProcessSystem& RealProcessSystem()
{
    // Never deleted, so detached threads can still use it while static objects are being destroyed
    // at exit.
    static RealSystem* real = new RealSystem;
    return *real;
}

ProcessSystem& Processes()
{
    ProcessSystem* s = g_system.load();
    return s ? *s : RealProcessSystem();
}

// Null brings back the real system. The pointer is not owned, so the caller must keep it alive
// while it is set and while process objects made through it exist.
void SetProcessSystem(ProcessSystem* system) { g_system = system; }

std::vector<CString> SplitCommandLine(LPCTSTR commandLine)
{
    std::vector<CString> out;
    if (!commandLine) return out;
    const wchar_t* p = commandLine;
    while (true) {
        while (*p == L' ' || *p == L'\t') ++p;
        if (!*p) break;
        std::wstring arg;
        bool quoted = false;
        while (*p && (quoted || (*p != L' ' && *p != L'\t'))) {
            if (*p == L'\\') {
                size_t slashes = 0;
                while (*p == L'\\') {
                    ++slashes;
                    ++p;
                }
                if (*p == L'"') {
                    // Backslashes are special only before a quote: each pair gives one backslash,
                    // and an odd one makes the quote literal, so three and a quote give one
                    // backslash and a quote. With an even count p stays on the quote, which the
                    // next turn takes as a delimiter.
                    arg.append(slashes / 2, L'\\');
                    if (slashes % 2) {
                        arg += L'"';
                        ++p;
                    }
                } else {
                    arg.append(slashes, L'\\');
                }
            } else if (*p == L'"') {
                if (quoted && p[1] == L'"') {
                    arg += L'"';
                    p += 2;
                } else {
                    quoted = !quoted;
                    ++p;
                }
            } else {
                arg += *p++;
            }
        }
        out.emplace_back(arg);
    }
    return out;
}

std::string ProgramPathOnDisk(LPCTSTR program)
{
    std::string file = ModuleFilePath(program);
    // A path is taken as given. A bare name is looked for in the program folder first and returned
    // bare if it is not there, which leaves the PATH search to Spawn.
    if (file.empty() || file.find('/') != std::string::npos) return file;
    std::string local = ModuleFilePath(GetProgramFolder() + L"\\" + program);
    struct stat st {};
    if (stat(local.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return local;
    return file;
}

std::vector<DWORD> FindProcesses(LPCTSTR exeName)
{
    std::string wanted = ModuleFilePath(exeName);
    auto slash = wanted.rfind('/');
    if (slash != std::string::npos) wanted = wanted.substr(slash + 1);
    std::vector<DWORD> out;
    if (wanted.empty()) return out;
    for (const auto& e : Processes().List()) {
        if (e.exeName == wanted) out.push_back(e.pid);
    }
    std::sort(out.begin(), out.end());
    return out;
}

BOOL ShellOpen(LPCTSTR target)
{
    std::string t = OpenTarget(target);
    if (t.empty()) return FALSE;
    return Processes().ShellOpen(t) ? TRUE : FALSE;
}

} // namespace vel

BOOL CreateProcess(LPCTSTR lpApplicationName, LPTSTR lpCommandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                   DWORD, LPVOID, LPCTSTR lpCurrentDirectory, LPSTARTUPINFO, LPPROCESS_INFORMATION pi)
{
    std::vector<CString> args = vel::SplitCommandLine(lpCommandLine);
    CString program;
    // An application name overrides the first word of the command line, but that word is still
    // dropped from the arguments: with tool.exe a b the child gets a and b either way.
    if (lpApplicationName && *lpApplicationName) {
        program = lpApplicationName;
    } else if (!args.empty()) {
        program = args.front();
    }
    if (!args.empty()) args.erase(args.begin()); // the program's own name
    auto object = vel::StartProgram(program, args, lpCurrentDirectory);
    if (!object) return FALSE;
    if (pi) {
        // Two handles to one object, as there is no separate thread object; the pid serves as the
        // thread id too.
        pi->hProcess = vel::NewHandle(object);
        pi->hThread = vel::NewHandle(object);
        pi->dwProcessId = object->Pid();
        pi->dwThreadId = object->Pid();
    }
    return TRUE;
}

UINT WinExec(LPCSTR lpCmdLine, UINT)
{
    std::vector<CString> args = vel::SplitCommandLine(CString(lpCmdLine));
    if (args.empty()) return 0;
    CString program = args.front();
    args.erase(args.begin());
    if (!vel::StartProgram(program, args, nullptr)) {
        DWORD e = GetLastError();
        // Results above 31 mean success to WinExec callers, so errors stay below: two known codes
        // pass through and others become 11.
        return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? e : 11u; // ERROR_BAD_FORMAT
    }
    return 33;
}

HANDLE OpenProcess(DWORD, BOOL, DWORD dwProcessId)
{
    vel::ProcessSystem& system = vel::Processes();
    if (dwProcessId == 0 || !system.IsRunning(dwProcessId)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return vel::NewHandle(std::make_shared<vel::ProcessObject>(dwProcessId, false, system));
}

BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode)
{
    auto p = vel::ProcessOf(hProcess);
    if (!p) return FALSE;
    {
        std::lock_guard<std::mutex> lock(vel::detail::KernelMutex());
        if (p->Ended()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    // Success means the signal was sent, not that the process is gone; a started process gets its
    // code later from the watching thread.
    if (!p->System().End(p->Pid(), uExitCode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode)
{
    auto p = vel::ProcessOf(hProcess);
    if (!p || !lpExitCode) return FALSE;
    std::lock_guard<std::mutex> lock(vel::detail::KernelMutex());
    // Called for its side effect: a polled object gets no notice of the end, so without this its
    // state would be stale.
    p->Ready(0);
    *lpExitCode = p->ExitCode();
    return TRUE;
}

DWORD GetProcessId(HANDLE hProcess)
{
    auto p = vel::ProcessOf(hProcess);
    return p ? p->Pid() : 0;
}

namespace {

// Shell execution shared by ShellExecute and ShellExecuteEx: a result above 32
// means success.
INT_PTR Execute(LPCTSTR verb, LPCTSTR file, LPCTSTR params, LPCTSTR dir, std::shared_ptr<vel::KernelObject>* started)
{
    if (!file || !*file) return SE_ERR_FNF;
    CString v(verb ? verb : L"open");
    v.MakeLower();
    // An empty verb counts as the default, and the other accepted verbs are handled exactly like
    // open.
    if (!v.IsEmpty() && v != L"open" && v != L"explore" && v != L"runas") return SE_ERR_NOASSOC;

    std::string target = vel::OpenTarget(file);
    bool address = vel::IsAddress(target);
    if (!address) {
        std::string program = vel::ProgramPathOnDisk(file);
        struct stat st {};
        // Folders often carry the execute bit too, so the regular file test keeps them on the way
        // to the opener.
        bool isProgram = stat(program.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(program.c_str(), X_OK) == 0;
        if (isProgram) {
            auto object = vel::StartProgram(file, vel::SplitCommandLine(params), dir);
            if (!object) return GetLastError() == ERROR_ACCESS_DENIED ? SE_ERR_ACCESSDENIED : SE_ERR_FNF;
            if (started) *started = object;
            return 42;
        }
        if (stat(target.c_str(), &st) != 0) return SE_ERR_FNF;
    }
    return vel::Processes().ShellOpen(target) ? 42 : SE_ERR_NOASSOC;
}

} // namespace

HINSTANCE ShellExecute(HWND, LPCTSTR lpOperation, LPCTSTR lpFile, LPCTSTR lpParameters, LPCTSTR lpDirectory, INT)
{
    return reinterpret_cast<HINSTANCE>(Execute(lpOperation, lpFile, lpParameters, lpDirectory, nullptr));
}

BOOL ShellExecuteEx(LPSHELLEXECUTEINFO info)
{
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<vel::KernelObject> started;
    INT_PTR r = Execute(info->lpVerb, info->lpFile, info->lpParameters, info->lpDirectory, &started);
    info->hInstApp = reinterpret_cast<HINSTANCE>(r);
    info->hProcess = nullptr;
    if (r <= 32) {
        // The other failure codes equal Win32 error numbers, 2 for file not found and 5 for access
        // denied, so they are passed on.
        SetLastError(r == SE_ERR_NOASSOC ? ERROR_NOT_SUPPORTED : static_cast<DWORD>(r));
        return FALSE;
    }
    // A handle is given only on request and only for a program started directly; for documents and
    // addresses hProcess stays null.
    if ((info->fMask & SEE_MASK_NOCLOSEPROCESS) && started) info->hProcess = vel::NewHandle(started);
    return TRUE;
}
