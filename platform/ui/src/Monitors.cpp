#include "Monitors.h"

#include <QGuiApplication>
#include <QScreen>

#include <mutex>

namespace {

std::mutex g_lock;
std::vector<vel::ui::StandInMonitor> g_monitors;

// Stand-in handles lie apart from the screens' own (1 .. screen count).
constexpr uintptr_t kStandInBase = 0x4D00;

// The handle is the list index plus the base, so 0x4D02 names the third entry of whatever list is
// set at the time.
HMONITOR StandInHandle(size_t i) { return reinterpret_cast<HMONITOR>(kStandInBase + i); }

RECT RectOf(const QRect& r) { return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

} // namespace

namespace vel::ui {

void SetStandInMonitors(const std::vector<StandInMonitor>& monitors)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_monitors = monitors;
}

bool StandInMonitorInfo(HMONITOR hMonitor, LPMONITORINFO lpmi)
{
    std::lock_guard<std::mutex> g(g_lock);
    const uintptr_t v = reinterpret_cast<uintptr_t>(hMonitor);
    if (!lpmi || v < kStandInBase || v - kStandInBase >= g_monitors.size()) return false;
    const StandInMonitor& m = g_monitors[v - kStandInBase];
    lpmi->rcMonitor = m.rcMonitor;
    lpmi->rcWork = m.rcWork;
    lpmi->dwFlags = m.primary ? MONITORINFOF_PRIMARY : 0;
    return true;
}

} // namespace vel::ui

BOOL EnumDisplayMonitors(HDC, LPCRECT, MONITORENUMPROC lpfnEnum, LPARAM dwData)
{
    if (!lpfnEnum) return FALSE;
    struct Entry {
        HMONITOR handle;
        RECT rect;
    };
    // Entries are copied under the lock and the callbacks run after its release, so a callback may
    // call StandInMonitorInfo without deadlocking on g_lock.
    std::vector<Entry> list;
    {
        std::lock_guard<std::mutex> g(g_lock);
        // The primary monitor first, then the others in their order.
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < g_monitors.size(); ++i)
                if (g_monitors[i].primary == (pass == 0)) list.push_back({StandInHandle(i), g_monitors[i].rcMonitor});
    }
    if (list.empty()) {
        const auto screens = QGuiApplication::screens();
        QScreen* primary = QGuiApplication::primaryScreen();
        // Handles here are the index plus one, so the first screen's is not null.
        for (int pass = 0; pass < 2; ++pass)
            for (qsizetype i = 0; i < screens.size(); ++i)
                if ((screens[i] == primary) == (pass == 0))
                    list.push_back({reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(i + 1)), RectOf(screens[i]->geometry())});
    }
    for (Entry& e : list)
        if (!lpfnEnum(e.handle, nullptr, &e.rect, dwData)) return FALSE;
    return TRUE;
}
