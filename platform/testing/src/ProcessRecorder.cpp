/*
 * Stands in for the process system between construction and destruction, starting no real program:
 * it records what was started, opened and ended, and answers from settings made beforehand. A pid
 * is either in m_running or, once it has exited, has its code in m_exitCodes. Held starts stay
 * running until Finish or End, which both go through Exited to tell the watchers. One mutex guards
 * the shared state and is released around callbacks.
 */
#include "ProcessRecorder.h"

namespace vel::testing {

ProcessRecorder::ProcessRecorder() { vel::SetProcessSystem(this); }

ProcessRecorder::~ProcessRecorder() { vel::SetProcessSystem(nullptr); }

// Expects the lock held and returns with it held again. The code is stored before the unlock, so a
// WatchExit arriving while callbacks run finds it and is answered at once.
void ProcessRecorder::Exited(std::unique_lock<std::mutex>& lock, DWORD pid, DWORD code)
{
    m_exitCodes[pid] = code;
    auto it = m_watchers.find(pid);
    if (it == m_watchers.end()) return;
    // Moved out and erased first, so each watcher runs once and may call back into the recorder,
    // whose mutex is not recursive.
    auto watchers = std::move(it->second);
    m_watchers.erase(it);
    lock.unlock();
    for (auto& w : watchers) w(code);
    lock.lock();
}

std::vector<ProcessRecorder::Started> ProcessRecorder::StartedPrograms() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_started;
}

std::vector<std::string> ProcessRecorder::OpenedTargets() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_opened;
}

std::vector<ProcessRecorder::Ended> ProcessRecorder::EndedProcesses() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_ended;
}

DWORD ProcessRecorder::AddRunning(const std::string& exeName)
{
    std::lock_guard<std::mutex> lock(m_lock);
    DWORD pid = m_nextPid++;
    m_running[pid] = exeName;
    return pid;
}

void ProcessRecorder::FailStarts(DWORD error)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_failStarts = error;
}

void ProcessRecorder::SetOpenResult(bool ok)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_openResult = ok;
}

void ProcessRecorder::SetExitCode(DWORD code)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_exitCode = code;
}

void ProcessRecorder::HoldExits(bool hold)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_hold = hold;
}

void ProcessRecorder::Finish(DWORD pid, DWORD code)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_running.erase(pid)) Exited(lock, pid, code);
}

DWORD ProcessRecorder::Start(const std::string& program, const std::vector<std::string>& args,
                             const std::string& workDir, DWORD* error)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Zero means starts succeed. A refused start returns pid 0, uses up no number and is missing
    // from m_started.
    if (m_failStarts) {
        if (error) *error = m_failStarts;
        return 0;
    }
    DWORD pid = m_nextPid++;
    m_started.push_back({pid, program, args, workDir});
    if (m_hold) {
        m_running[pid] = program;
    } else {
        // Without a hold the program has exited by the time its pid is returned. It keeps the code
        // set at this moment, whatever SetExitCode says later.
        m_exitCodes[pid] = m_exitCode;
    }
    return pid;
}

void ProcessRecorder::WatchExit(DWORD pid, std::function<void(DWORD)> onExit)
{
    std::unique_lock<std::mutex> lock(m_lock);
    auto ended = m_exitCodes.find(pid);
    if (ended == m_exitCodes.end()) {
        // A pid with no exit code yet, even an unknown one, just keeps the callback waiting.
        m_watchers[pid].push_back(std::move(onExit));
        return;
    }
    DWORD code = ended->second;
    lock.unlock();
    onExit(code);
}

bool ProcessRecorder::IsRunning(DWORD pid)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_running.count(pid) > 0;
}

std::vector<vel::ProcessEntry> ProcessRecorder::List()
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<vel::ProcessEntry> out;
    for (const auto& [pid, file] : m_running) {
        // "/opt/a/tool" is listed as "tool" with the full path, a bare "tool" with an empty path.
        const auto slash = file.rfind('/');
        out.push_back({pid, slash == std::string::npos ? file : file.substr(slash + 1),
                       slash == std::string::npos ? std::string() : file});
    }
    return out;
}

bool ProcessRecorder::End(DWORD pid, UINT exitCode)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_running.erase(pid)) return false;
    // Noted before Exited drops the lock, so a watcher already sees it. Finish leaves no such
    // entry.
    m_ended.push_back({pid, exitCode});
    Exited(lock, pid, exitCode);
    return true;
}

bool ProcessRecorder::ShellOpen(const std::string& target)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_opened.push_back(target);
    return m_openResult;
}

} // namespace vel::testing
