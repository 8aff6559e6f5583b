// Window classes of the main program's own drawn windows.
#pragma once

#include "AfxWin.h"

// Registers a plain class of that name once (double clicks reported).
LPCTSTR ShellWindowClass(LPCTSTR pszName);
