// Where the window layer meets Qt: for tests and for code that must reach
// the widget behind a window.
#pragma once

#include "WinUser.h"

#include <vector>

class QWidget;
class QObject;

namespace vel::ui {
// The widget of a window; null for no window.
QWidget* WindowWidget(HWND hWnd);
// The window a widget belongs to (the nearest one up its parents).
HWND WidgetWindow(const QObject* widget);
// Whether a window's timer is set and has not been killed.
bool TimerRunning(HWND hWnd, UINT_PTR id);
// Its period in milliseconds; 0 when it is not running.
int TimerInterval(HWND hWnd, UINT_PTR id);
// The window's running timers: id, period, how often each has fired, and
// how often since it was last set (0: set again, or its first tick to come).
struct TimerState {
    UINT_PTR id;
    int interval;
    unsigned long ticks;
    unsigned long ticksSinceSet = 0;
};
std::vector<TimerState> RunningTimers(HWND hWnd);
// Lets the windowing system show and paint windows and runs nothing else: no
// input, timers or posted messages. For a long task on the interface thread
// that keeps its progress window painted while it holds the database.
void PaintPending();
} // namespace vel::ui
