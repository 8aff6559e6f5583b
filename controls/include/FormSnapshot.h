// Whether a user typed into a form since it was loaded or saved: the texts
// of its edit boxes and the ticks of its buttons, through every child window,
// taken once and compared when its tab is about to close.
#pragma once

#include "AfxWin.h"

#include <functional>
#include <string>

namespace vel::form {

// What the form holds now, as one comparable text.
std::wstring Snapshot(HWND form);

// The answer to the host's question before a tab closes (command 118): 0
// lets it close, 1 keeps it. Nothing typed closes at once; otherwise
// "是否保存？" is asked: 是 runs the save (closing only when it went
// through), 否 closes, a box closed unanswered keeps the tab.
int AskBeforeClose(CWnd* form, bool typed, const std::function<bool()>& save);

} // namespace vel::form
