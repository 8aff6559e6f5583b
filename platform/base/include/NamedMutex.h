// Mutexes. A named mutex is shared with every process of the user through a
// lock file in the runtime folder, so it also tells whether another instance
// of a program runs; the lock goes when the process that holds it dies.
#pragma once

#include "AfxString.h"
#include "WinTypes.h"

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCTSTR lpName);
HANDLE OpenMutex(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCTSTR lpName);
BOOL ReleaseMutex(HANDLE hMutex);

namespace vel {

// Folder of the lock files: $XDG_RUNTIME_DIR, else /tmp/brenmora-<uid>.
CString NamedObjectFolder();

} // namespace vel
