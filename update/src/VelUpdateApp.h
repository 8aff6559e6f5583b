// The updater program: one instance at a time, its window run modally.
#pragma once

#include "AfxWin.h"
#include "WinApp.h"

class CVelUpdateApp : public CWinApp {
public:
    CVelUpdateApp();

    static void SetArguments(int argc, char** argv);
    // The words after the program's own name, blanks and line ends trimmed;
    // only whether it is empty matters.
    static CString StartArgument(int argc, char** argv);
    // Runs the updater with the argument: ends at once (false) while another
    // updater runs, else shows the window until it ends (true).
    static bool RunUpdater(const CString& argument);
    // The start that recovers first ("VelUpdate RECOVER", the desktop
    // entry's command): puts back the old files of an install that was cut
    // short, unless another updater runs, then starts the folder's
    // VelClient. The updater links no shared library of the program folder,
    // so this works however far that install got.
    static int RecoverAndStart();
    static bool IsRecoverArgument(int argc, char** argv);

    BOOL InitInstance() override;
    int ExitInstance() override;
};
