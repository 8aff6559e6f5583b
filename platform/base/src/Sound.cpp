/*
 * Plays a sound file by starting the external aplay program, and reports only whether that process
 * could be started.
 */
#include "Sound.h"

#include "FileSystem.h"
#include "Process.h"

BOOL PlaySound(LPCTSTR pszSound, HMODULE, DWORD fdwSound)
{
    if (!pszSound || !*pszSound || !(fdwSound & SND_FILENAME)) return FALSE;
    if (!::PathFileExists(pszSound)) return FALSE;
    DWORD error = 0;
    // -q: no banner on the program's output.
    return vel::Processes().Start("aplay", {"-q", vel::NativePath(pszSound)}, std::string(), &error) != 0;
}
