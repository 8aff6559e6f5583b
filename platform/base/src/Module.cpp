#include "Module.h"

#include "ModuleLife.h"

#include "FileSystem.h"
#include "WinError.h"

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

namespace {
thread_local std::string g_lastError;

void Remember(const char* err) { g_lastError = err ? err : ""; }

// How many LoadLibrary calls each mapped module has that no FreeLibrary
// answered yet: the first starts it, the FreeLibrary of the last stops it.
std::mutex g_loadsLock;
std::map<void*, int>& Loads()
{
    static std::map<void*, int> loads;
    return loads;
}

void RunModuleExport(void* h, const char* name)
{
    dlerror();
    if (void* f = dlsym(h, name)) reinterpret_cast<void (*)()>(f)();
    dlerror();
}
} // namespace

HMODULE LoadLibrary(LPCTSTR lpLibFileName)
{
    if (!lpLibFileName || !*lpLibFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string path = vel::ModuleFilePath(lpLibFileName);
    // RTLD_LOCAL: every module keeps its own copies of the shared sources.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        Remember(dlerror());
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    bool first = false;
    {
        const std::lock_guard<std::mutex> g(g_loadsLock);
        first = ++Loads()[h] == 1;
    }
    // A module mapped anew started with its static objects; one kept mapped
    // since its last FreeLibrary starts here.
    if (first) RunModuleExport(h, vel::kModuleStartExport);
    return reinterpret_cast<HMODULE>(h);
}

FARPROC GetProcAddress(HMODULE hModule, const char* lpProcName)
{
    if (!hModule || !lpProcName) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    dlerror();
    void* sym = dlsym(reinterpret_cast<void*>(hModule), lpProcName);
    if (!sym) {
        Remember(dlerror());
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(sym);
}

BOOL FreeLibrary(HMODULE hLibModule)
{
    if (!hLibModule) return FALSE;
    void* h = reinterpret_cast<void*>(hLibModule);
    bool last = false;
    {
        const std::lock_guard<std::mutex> g(g_loadsLock);
        const auto at = Loads().find(h);
        if (at != Loads().end() && --at->second == 0) {
            Loads().erase(at);
            last = true;
        }
    }
    // Stopped before the loader decides whether to unmap it.
    if (last) RunModuleExport(h, vel::kModuleStopExport);
    if (dlclose(h) != 0) {
        Remember(dlerror());
        return FALSE;
    }
    return TRUE;
}

const char* vel::LastModuleError() { return g_lastError.c_str(); }
