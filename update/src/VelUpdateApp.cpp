#include "VelUpdateApp.h"

#include "NamedMutex.h"
#include "VelImageMgr.h"
#include "VelToolTips.h"
#include "VelUpdateDlg.h"
#include "WinError.h"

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
