// Debugger output. With no debugger to listen, the text goes to standard
// error when the environment variable VEL_DEBUG_OUTPUT is 1, else nowhere.
#pragma once

#include "WinTypes.h"

void OutputDebugStringW(LPCWSTR lpOutputString);
void OutputDebugStringA(LPCSTR lpOutputString);
inline void OutputDebugString(LPCTSTR lpOutputString) { OutputDebugStringW(lpOutputString); }
