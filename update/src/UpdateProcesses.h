// The updater's view of the other programs and of its own next steps.
#pragma once

#include "AfxString.h"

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

} // namespace vel::update
