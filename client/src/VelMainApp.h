// The application object of VelClient: single instance, the companion and
// updater programs, then the main window run modally; the process ends when
// it closes.
#pragma once

#include "AfxWin.h"
#include "WinApp.h"

class CVelMainApp : public CWinApp {
public:
    CVelMainApp();

    BOOL InitInstance() override;
    int ExitInstance() override;

    CString GetAppFolder();
    void RegisterAppPath();
    int CheckUpdateReady();
    // Hands the menu skin pictures to the skinned-menu manager.
    static void LoadMenuSkin();

    // The arguments after the program, joined with blanks and trimmed.
    static CString StartArgument(int argc, char** argv);
    static void SetArguments(int argc, char** argv);

    CString m_strAppFolder;
    CString m_strStartArg;
};
