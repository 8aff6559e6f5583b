// A window's icons, as the system keeps them: WM_SETICON gives a window its
// large (title bar, task switcher) or small icon and answers the one it had;
// WM_GETICON answers it. The window does not own them.
#pragma once

#include "WinUser.h"

#define WM_QUERYDRAGICON 0x0037
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
#define ICON_SMALL 0
#define ICON_BIG 1
