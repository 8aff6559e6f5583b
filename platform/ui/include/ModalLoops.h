// The end of every modal loop when the session ends.
#pragma once

namespace vel::ui {
// The session ends (log-out, SIGTERM): every modal loop running ends with
// IDCANCEL, innermost first, and no modal dialog or message box opens any
// more; a program that waited in one would be killed by the system.
void EndModalLoops();
bool ModalLoopsEnded();
// Modal loops may run again (a test that ended them goes on).
void AllowModalLoops();
} // namespace vel::ui
