// The program folder: the folder of the running executable, where the
// database, settings, logs, skin pictures and templates live.
#pragma once

#include "AfxString.h"

namespace vel {

// The program folder without a trailing separator. Tests point it at a
// temporary folder; the environment variable VEL_PROGRAM_FOLDER does the same
// for a whole process.
CString GetProgramFolder();
void SetProgramFolder(const CString& folder);
void ResetProgramFolder();

// Full path of the running executable.
CString GetModuleFilePath();

} // namespace vel
