#include "ProgramFolder.h"

#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace vel {

namespace {
std::mutex g_lock;
CString g_override;
} // namespace

CString GetModuleFilePath()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return CString();
    return CString(buf, static_cast<int>(n));
}

CString GetProgramFolder()
{
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!g_override.IsEmpty()) return g_override;
    }
    if (const char* env = std::getenv("VEL_PROGRAM_FOLDER"); env && *env) {
        CString f(env);
        f.TrimRight(L'/');
        return f;
    }
    CString exe = GetModuleFilePath();
    int slash = exe.ReverseFind(L'/');
    return slash > 0 ? exe.Left(slash) : CString(L".");
}

void SetProgramFolder(const CString& folder)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_override = folder;
    g_override.TrimRight(L'/');
}

void ResetProgramFolder()
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_override.Empty();
}

} // namespace vel
