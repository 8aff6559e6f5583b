// Loading modules by their Windows names: LoadLibrary maps "X.dll" to the
// shared object beside it (see ModuleFilePath) and opens it with dlopen.
#pragma once

#include "WinTypes.h"

typedef void (*FARPROC)();

HMODULE LoadLibrary(LPCTSTR lpLibFileName);
// The module's exported symbol, or null (GetLastError: ERROR_PROC_NOT_FOUND).
FARPROC GetProcAddress(HMODULE hModule, const char* lpProcName);
BOOL FreeLibrary(HMODULE hLibModule);

namespace vel {
// What dlopen or dlsym said about the last failure on this thread.
const char* LastModuleError();
} // namespace vel
