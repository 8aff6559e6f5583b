// Connects the administration windows to the main window's openings: the
// start-up login, the lock and about commands, the skin button.
#pragma once

namespace vel::admin {

void InstallAdminWindows();

} // namespace vel::admin
