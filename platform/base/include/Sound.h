// Sounds: the wave file of PlaySound, played without waiting. The player is
// alsa-utils' aplay, started through the process layer (so a test's
// ProcessRecorder sees which file would have sounded).
#pragma once

#include "AfxString.h"
#include "WinTypes.h"

#ifndef SND_ASYNC
#define SND_SYNC 0x0000
#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002
#define SND_FILENAME 0x00020000
#endif

// Only file names (SND_FILENAME) are played; a missing file or a player that
// cannot start gives FALSE. Without SND_ASYNC the call still does not wait:
// nothing here needs the sound to have ended.
BOOL PlaySound(LPCTSTR pszSound, HMODULE hmod, DWORD fdwSound);
