#include "Module.h"

#include "FileSystem.h"
#include "WinError.h"

#include <dlfcn.h>

#include <string>

namespace {
thread_local std::string g_lastError;

void Remember(const char* err) { g_lastError = err ? err : ""; }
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
    if (dlclose(reinterpret_cast<void*>(hLibModule)) != 0) {
        Remember(dlerror());
        return FALSE;
    }
    return TRUE;
}

const char* vel::LastModuleError() { return g_lastError.c_str(); }
