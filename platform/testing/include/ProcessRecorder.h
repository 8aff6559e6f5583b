// A stand-in for the operating system's processes: records what the code
// under test starts, opens and ends, and plays running processes it is told
// about. Installed for its lifetime.
#pragma once

#include "Process.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vel::testing {

class ProcessRecorder : public vel::ProcessSystem {
public:
    struct Started {
        DWORD pid = 0;
        std::string program;
        std::vector<std::string> args;
        std::string workDir;
    };
    struct Ended {
        DWORD pid = 0;
        UINT exitCode = 0;
    };

    ProcessRecorder();
    ~ProcessRecorder() override;

    // What the code asked for, in order.
    std::vector<Started> StartedPrograms() const;
    std::vector<std::string> OpenedTargets() const;
    std::vector<Ended> EndedProcesses() const;

    // A process that runs until ended; returns its id. Given a path, the
    // process lists with that executable path and its file name.
    DWORD AddRunning(const std::string& exeName);
    // Starts fail with `error` (0: they succeed again).
    void FailStarts(DWORD error);
    void SetOpenResult(bool ok);
    // Started programs end at once with `code`, or with hold run until Finish.
    void SetExitCode(DWORD code);
    void HoldExits(bool hold);
    void Finish(DWORD pid, DWORD code);

    DWORD Start(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
                DWORD* error) override;
    void WatchExit(DWORD pid, std::function<void(DWORD)> onExit) override;
    bool IsRunning(DWORD pid) override;
    std::vector<ProcessEntry> List() override;
    bool End(DWORD pid, UINT exitCode) override;
    bool ShellOpen(const std::string& target) override;

private:
    mutable std::mutex m_lock;
    std::vector<Started> m_started;
    std::vector<std::string> m_opened;
    std::vector<Ended> m_ended;
    std::map<DWORD, std::string> m_running; // pid -> executable name
    std::map<DWORD, DWORD> m_exitCodes;     // ended processes
    DWORD m_nextPid = 40000;
    DWORD m_failStarts = 0;
    bool m_openResult = true;
    DWORD m_exitCode = 0;
    bool m_hold = false;
    std::map<DWORD, std::vector<std::function<void(DWORD)>>> m_watchers;
    // Tells the watchers of `pid` outside the lock (they take kernel locks,
    // under which IsRunning is called).
    void Exited(std::unique_lock<std::mutex>& lock, DWORD pid, DWORD code);
};

} // namespace vel::testing
