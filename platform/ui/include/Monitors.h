// A replaceable list of display monitors: tests put stand-in monitors in
// place of Qt's screens for EnumDisplayMonitors and GetMonitorInfo.
#pragma once

#include "WinUser.h"

#include <vector>

namespace vel::ui {

struct StandInMonitor {
    RECT rcMonitor;
    RECT rcWork;
    bool primary = false;
};

// An empty list puts Qt's screens back.
void SetStandInMonitors(const std::vector<StandInMonitor>& monitors);
// TRUE and the information when the handle is one of the stand-in monitors.
bool StandInMonitorInfo(HMONITOR hMonitor, LPMONITORINFO lpmi);

} // namespace vel::ui
