// The cloud-account windows' side of the main window: their openings (the
// login dialog of message 5030/102 and command 1011, the settings pages of
// the account centre and the invitation code), and the main window's
// operations they call that other modules own.
#pragma once

#include "AfxWin.h"
#include "Dialog.h"

#include <json/value.h>

#include <functional>
#include <string>
#include <vector>

class CVelMainDlg;

namespace vel::cloud {

// Registers the login dialog, the account centre ("YHZX01"), the
// mobile-report page ("SJGL02"), the invitation page ("YQM") and the cloud
// order page ("FFEIDLB") with the main window and the settings shell, and the
// web shop card page ("FDPTG01") with the main window.
void InstallCloudWindows();

// The wait cursor for the length of a scope (a list loading, a request).
class WaitCursor {
public:
    WaitCursor() : m_old(::SetCursor(::LoadCursor(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { ::SetCursor(m_old ? m_old : ::LoadCursor(nullptr, IDC_ARROW)); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR m_old;
};

// The layout of a settings page (a child of the settings shell), and the
// "宋体" fonts of these windows.
DialogTemplate PageTemplate(const wchar_t* pszCaption);
void MakeSongFont(CFont& font, int nHeight, int nWeight);

// A text column of a cloud-account row as GetCurCloudUserJson gives it
// (empty when missing).
CString RowText(const Json::Value& row, const char* name);

// Runs the login dialog modally over the main window; nMode 0 logs in, 1 registers.
INT_PTR RunCloudLogin(CVelMainDlg* pMain, int nMode);

// Counts a usage event. The usage log (its own module) is reached through
// CVelMainDlg::AddEventLog; every code counted here is also kept in
// CountedEvents() until that log can be read back.
void AddEventLog(CVelMainDlg* pMain, const CString& strCode);
std::vector<CString>& CountedEvents();

// The mobile-report switch (timers 1010, 1017, 1018 and "_MOBDATASTATUS")
// and the packet synchronisation switch (timers 1014 and 1013). They belong
// to the mobile service's runs; until those provide them the hooks below do
// the switching, and every call is recorded ("mob on", "mob off", "web on",
// "web off") for the windows' tests.
using SyncSwitch = std::function<void(CVelMainDlg*, bool)>;
SyncSwitch& MobDataSyncSwitch();
SyncSwitch& WebSyncSwitch();
void SetMobDataSyncOnOff(CVelMainDlg* pMain, bool bOn);
void SetWebSyncOnOff(CVelMainDlg* pMain, bool bOn);
std::vector<std::string>& SwitchCalls();

// What "退出登录" does besides the row: the main window's account texts,
// the mobile-report setting and timers, the named values and the log lines.
void ForgetCloudAccount(CVelMainDlg* pMain);

} // namespace vel::cloud
