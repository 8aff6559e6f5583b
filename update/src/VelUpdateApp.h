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

    BOOL InitInstance() override;
    int ExitInstance() override;
};
