/*
 * Finds the processes that run one program folder's VelClient.exe and ends them. The resolved path
 * tells them from a VelClient of another folder, and the wait for their end is bounded.
 */
#include "UpdateProcesses.h"

#include "FileSystem.h"
#include "Process.h"
#include "SuperLog.h"
#include "VelUpdateDlg.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace vel::update {

namespace {

// The path a file has once links and "." or ".." are resolved; as given
// when it cannot be resolved (the file was removed).
std::string ResolvedPath(const std::string& path)
{
    std::error_code ec;
    const auto resolved = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : resolved.string();
}

} // namespace

std::vector<DWORD> FolderClients(const CString& folder)
{
    const std::string client = ResolvedPath(vel::ModuleFilePath(folder + L"\\VelClient.exe"));
    std::vector<DWORD> out;
    for (const vel::ProcessEntry& e : vel::Processes().List()) {
        // A process whose path is unknown cannot be tied to this folder, so it is left running.
        if (e.exeName != "VelClient" || e.exePath.empty()) continue;
        if (ResolvedPath(e.exePath) == client) out.push_back(e.pid);
    }
    return out;
}

int EndFolderClients(const CString& folder, int waitMs)
{
    vel::ProcessSystem& system = vel::Processes();
    std::vector<DWORD> ended;
    for (DWORD pid : FolderClients(folder))
        if (system.End(pid, 1)) ended.push_back(pid);
    // One deadline serves all processes: with waitMs 10000, if the first takes 9 seconds to go,
    // the second has about one left.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (DWORD pid : ended) {
        while (system.IsRunning(pid) && std::chrono::steady_clock::now() < bound)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (system.IsRunning(pid)) {
            CString line;
            line.Format(L"Brenmora进程%lu未能结束", static_cast<unsigned long>(pid));
            CSuperLog::WriteLog(line, 1, true);
        }
    }
    // Counts the processes End accepted, including one still running at the deadline, which is
    // only logged.
    return static_cast<int>(ended.size());
}

} // namespace vel::update
