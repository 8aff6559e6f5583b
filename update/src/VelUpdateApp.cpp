#include "VelUpdateApp.h"

#include "FileSystem.h"
#include "NamedMutex.h"
#include "Process.h"
#include "UpdateProcesses.h"
#include "Util.h"
#include "VelImageMgr.h"
#include "VelToolTips.h"
#include "VelUpdateDlg.h"
#include "WinError.h"

#include <cstring>
#include <string>

namespace {
int g_updateArgc = 0;
char** g_updateArgv = nullptr;
} // namespace

CVelUpdateApp::CVelUpdateApp() = default;

void CVelUpdateApp::SetArguments(int argc, char** argv)
{
    g_updateArgc = argc;
    g_updateArgv = argv;
}

CString CVelUpdateApp::StartArgument(int argc, char** argv)
{
    CString arg;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) arg += L" ";
        arg += CString(argv[i]);
    }
    arg.TrimLeft();
    arg.TrimRight(L"\r\n");
    return arg;
}

bool CVelUpdateApp::RunUpdater(const CString& argument)
{
    // Owned for the life of the process, which ends with the window.
    HANDLE mutex = ::CreateMutex(nullptr, TRUE, L"VelUpdate");
    if (!mutex || ::GetLastError() == ERROR_ALREADY_EXISTS) {
        if (mutex) ::CloseHandle(mutex);
        return false;
    }
    {
        CVelUpdateDlg dlg(argument);
        CWinApp* app = AfxGetApp();
        if (app) app->m_pMainWnd = &dlg;
        dlg.DoModal();
        if (app) app->m_pMainWnd = nullptr;
    }
    ::ReleaseMutex(mutex);
    ::CloseHandle(mutex);
    return true;
}

bool CVelUpdateApp::IsRecoverArgument(int argc, char** argv)
{
    return argc == 2 && std::strcmp(argv[1], "RECOVER") == 0;
}

int CVelUpdateApp::RecoverAndStart()
{
    const CString folder = CUtil::GetCurrentPath();
    // A running updater may be installing this very moment: its files are
    // left to it, and it starts the main program itself when done.
    HANDLE mutex = ::CreateMutex(nullptr, TRUE, L"VelUpdate");
    const bool alone = mutex && ::GetLastError() != ERROR_ALREADY_EXISTS;
    if (alone) vel::update::RecoverInterruptedApply(folder);
    if (mutex) {
        if (alone) ::ReleaseMutex(mutex);
        ::CloseHandle(mutex);
    }
    // Started by its path, not a command line: the folder's name may hold blanks.
    DWORD error = 0;
    const std::string native = vel::NativePath(folder);
    if (!vel::Processes().Start(vel::ModuleFilePath(folder + L"\\VelClient.exe"), {"NORMALSTART"}, native, &error))
        return 1;
    return 0;
}

BOOL CVelUpdateApp::InitInstance()
{
    CWinApp::InitInstance();
    RunUpdater(StartArgument(g_updateArgc, g_updateArgv));
    return FALSE;
}

int CVelUpdateApp::ExitInstance()
{
    CVelImageMgr::DestroyInstance();
    CVelToolTips::DestroyInstance();
    return CWinApp::ExitInstance();
}
