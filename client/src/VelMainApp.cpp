/*
 * Carries one start of the client from the command line to the closing of the main window.
 * SetArguments has to run first, because InitInstance joins the stored argument values and an
 * empty result is what lets the updater step run. A named mutex and the RESTART setting then
 * decide whether this process may go on. The main dialog lives on InitInstance's stack and has
 * finished by the time the function returns, so every path returns FALSE. ExitInstance releases
 * the picture and menu singletons.
 */
#include "VelMainApp.h"

#include "PrivateFiles.h"
#include "admin/AdminWindows.h"
#include "cloud/CloudHost.h"

#include "MenuMgr.h"

#include "EndSession.h"
#include "FileSystem.h"
#include "NamedMutex.h"
#include "Process.h"
#include "ProgramFolder.h"
#include "Registry.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelImageMgr.h"
#include "VelMainDlg.h"
#include "WinError.h"

#include <cstdlib>
#include <vector>

namespace {
int g_argc = 0;
char** g_argv = nullptr;
const wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                                L"{6D2F8A41-93C5-4E07-B1A8-2C7E5F904B36}_is1";
} // namespace

CVelMainApp::CVelMainApp() = default;

// Keeps the pointer and copies no strings, so argv must stay valid until InitInstance has read it.
void CVelMainApp::SetArguments(int argc, char** argv)
{
    g_argc = argc;
    g_argv = argv;
}

CString CVelMainApp::StartArgument(int argc, char** argv)
{
    CString arg;
    // Index 0 is the program itself. The arguments "/a" and "b" give "/a b", and a start without
    // arguments gives an empty string.
    for (int i = 1; i < argc; ++i) {
        if (i > 1) arg += L" ";
        arg += CString(argv[i]);
    }
    arg.TrimLeft();
    arg.TrimRight(L" \r\n\t");
    return arg;
}

CString CVelMainApp::GetAppFolder()
{
    CString folder = vel::GetProgramFolder();
    folder.Replace(L'/', L'\\');
    // Callers can append a file name directly: "C:/Vel" becomes "C:\Vel\".
    if (folder.Right(1) != L"\\") folder += L"\\";
    return folder;
}

void CVelMainApp::RegisterAppPath()
{
    if (m_strAppFolder.IsEmpty()) m_strAppFolder = GetAppFolder();
    HKEY key = nullptr;
    if (::RegOpenKeyEx(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS &&
        ::RegCreateKeyEx(HKEY_LOCAL_MACHINE, kUninstallKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    // The folder's first 129 characters and a terminator in a zero-filled block.
    std::vector<wchar_t> wide(130, 0);
    // At most 129 of the 130 places are filled, so the last one stays zero and terminates the
    // registry string.
    const CString folder = m_strAppFolder.Left(129);
    for (int i = 0; i < folder.GetLength(); ++i) wide[static_cast<size_t>(i)] = folder[i];
    ::RegSetValueEx(key, L"Inno Setup: App Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.data()),
                    static_cast<DWORD>(wide.size() * sizeof(wchar_t)));
    ::RegCloseKey(key);
}

// Returns 1 only if the UPDATE flag is set, UPDATEFILE names a file and that file lies in the
// update folder.
int CVelMainApp::CheckUpdateReady()
{
    const CString ini = CUtil::GetCurrentPath() + L"\\VelUpdate.ini";
    if (::GetPrivateProfileInt(L"SYSUPDATE", L"UPDATE", 0, ini) == 0) return 0;
    wchar_t buf[256] = {};
    ::GetPrivateProfileString(L"SYSUPDATE", L"UPDATEFILE", L"", buf, 256, ini);
    const CString file(buf);
    if (file.IsEmpty()) {
        CSuperLog::WriteLog(L"升级配置文件不存在!");
        return 0;
    }
    CString path;
    path.Format(L"%s\\update\\%s", CUtil::GetCurrentPath().GetString(), file.GetString());
    if (!CUtil::FileIsExist(path)) {
        CSuperLog::WriteLog(L"升级文件或升级配置文件不存在!!" + path);
        return 0;
    }
    return 1;
}

BOOL CVelMainApp::InitInstance()
{
    CWinApp::InitInstance();
    KeepFilesPrivate();
    m_strStartArg = StartArgument(g_argc, g_argv);
    RegisterAppPath();

    if (!CUtil::FileIsExist(CUtil::GetCurrentPath() + L"\\VelClient.ini"))
        CUtil::SetVelClientINIVal(L"SYSCONFIG", L"REMARK", L"");
    // A 1 lets this start pass although the mutex exists. It is put back to 0 below, so the next
    // start is checked again.
    const CString restart = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"RESTART", L"0");

    // The mutex is kept for the life of the process.
    HANDLE mutex = ::CreateMutex(nullptr, TRUE, L"Brenmora");
    // CreateMutex also succeeds for an existing name and only the last error tells the difference,
    // so no other API call may come between.
    if (restart != L"1" && mutex && ::GetLastError() == ERROR_ALREADY_EXISTS) {
        // The first instance's window carries the version after "Brenmora".
        HWND other = ::FindWindow(nullptr, L"Brenmora");
        if (!other) other = ::FindWindow(nullptr, CVelMainDlg::MainWindowTitle());
        if (other) {
            ::ShowWindow(other, SW_SHOWNORMAL);
            ::SetForegroundWindow(other);
        }
        return FALSE;
    }

    CUtil::KillProcess(L"VelPal.exe");
    if (m_strStartArg.IsEmpty()) {
        try {
            const CString updater = CUtil::GetCurrentPath() + L"\\VelUpdate.exe";
            if (!vel::ModuleFilePath(updater).empty() && CUtil::FileIsExist(CString(vel::ModuleFilePath(updater).c_str()))) {
                // Read before the updater starts. With 1 this process makes way for it; with 0
                // both run on side by side.
                const int ready = CheckUpdateReady();
                CUtil::StartProcess(updater + L"  SLIENCE");
                if (ready == 1) return FALSE;
            }
        } catch (...) {
        }
    }
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"RESTART", L"0");
    LoadMenuSkin();
    CUtil::CreateMemoryMapping(L"_ISCLIENT", L"0");

    vel::admin::InstallAdminWindows();
    vel::cloud::InstallCloudWindows();
    CVelMainDlg dlg(L"", nullptr);
    m_pMainWnd = &dlg;
    // Three cases: a finished window shuts down normally, one still starting notes the request for
    // the end of OnInitDialog, and otherwise the process exits at once. Declared after dlg, so it
    // is destroyed before the dialog it refers to.
    vel::client::EndSessionHandler endSession([&dlg] {
        if (dlg.IsWindow() && dlg.m_bInitDone) dlg.OnEndSession();
        else if (dlg.IsWindow() && !dlg.m_bInitFailed) dlg.m_bEndRequested = 1;
        else std::_Exit(0); // it could not start: nothing to save
    });
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}

void CVelMainApp::LoadMenuSkin()
{
    CVelImageMgr* images = CVelImageMgr::GetInstance();
    const CString dir = L"\\images\\main\\btn\\";
    const HBITMAP popup = images->GetItemHandle(dir + L"menu_item_pup.bmp");
    const HBITMAP separator = images->GetItemHandle(dir + L"menu_item_seperator.bmp");
    const HBITMAP hot = images->GetItemHandle(dir + L"menu_item_hot.bmp");
    const HBITMAP background = images->GetItemHandle(dir + L"menu_item_background.bmp");
    CMenuMgr::GetInstance()->SetMenuBitmapSkin(background, hot, separator, popup);
}

int CVelMainApp::ExitInstance()
{
    CVelImageMgr::DestroyInstance();
    CMenuMgr::DestroyInstance();
    // Written last, so that lines logged while the singletons are destroyed still reach the file.
    CSuperLog::WriteLogToFile();
    return CWinApp::ExitInstance();
}
