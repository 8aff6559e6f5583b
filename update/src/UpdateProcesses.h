// The updater's view of the other programs and of its own next steps.
#pragma once

#include "AfxString.h"

#include <functional>
#include <string>
#include <vector>

class CVelUpdateDlg;

namespace vel::update {

// Ids of the running main programs started from this program folder's
// VelClient (also one whose file was replaced meanwhile); a VelClient of
// another folder is none of them.
std::vector<DWORD> FolderClients(const CString& folder);
// Ends them all and waits up to waitMs until none runs; the number ended.
int EndFolderClients(const CString& folder, int waitMs);

// The server check and download of timer 2 (UpdateCheck.cpp), and the
// installing of a pending update (UpdateApply.cpp); both end the updater.
void CheckAndDownload(CVelUpdateDlg& dlg);
void ApplyUpdate(CVelUpdateDlg& dlg);

// Puts the old files back after an install of loose files that was cut
// short (the updater ended mid-way); the update stays pending. True when
// there was one to undo.
bool RecoverInterruptedApply(const CString& folder);
// Installs the loose files a manifest names (the step of ApplyUpdate that
// replaces files); true when every file is in place.
bool InstallLooseFiles(const CString& folder, const CString& manifestPath);
// Called after each file was put in place, with its number; tests end the
// process there as a crash would.
using ReplaceHook = std::function<void(size_t placed)>;
void SetReplaceHook(ReplaceHook hook);

} // namespace vel::update
