// Short notices and questions of the main program. Tool tips (icon 96,
// 1000 ms, 380 by 32, centred on the owner) and message boxes with the icon
// codes 32 (question), 48 (warning), 64 and 96 (information) and the button
// styles 0 (OK), 1 (OK, Cancel) and 4 (Yes, No); the result 1 means OK or Yes.
#pragma once

#include "AfxWin.h"

#include <vector>

namespace vel::client {

void ShowToolTip(CWnd* pOwner, const CString& strText);
// The same tip shown for nDisplayMs.
void ShowToolTip(CWnd* pOwner, const CString& strText, int nDisplayMs);
int ShowBox(CWnd* pParent, const CString& strText, int nIcon, int nStyle);
// Puts the text on the clipboard as Unicode text; false when the clipboard
// could not be had.
bool CopyText(HWND hOwner, const CString& strText);

// Every tool tip shown in this process, oldest first.
std::vector<CString>& ShownToolTips();

} // namespace vel::client
