// The program's own icon (the Windows program's icon resource 128), made
// from the skin's logo pictures: the large one for title bars and the task
// switcher, the small one for the window's corner.
#pragma once

#include "GdiTypes.h"
#include "WindowIcon.h"

// Made once per program folder and kept until the process ends; null when
// the skin's picture is missing.
HICON VelProgramIcon(bool bBig);

// Gives the window both icons (WM_SETICON, large and small).
void SetProgramIcon(HWND hWnd);
