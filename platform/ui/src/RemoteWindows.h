// Top-level windows of other processes (see RemoteWindows.cpp).
#pragma once

#include "WinUser.h"

namespace vel::ui {

// Starts answering other processes about this one's top-level windows.
void PublishTopLevelWindows();
// A top-level window of another process with exactly this title, or null.
HWND FindRemoteWindow(LPCTSTR title);
bool IsRemoteHandle(HWND h);
BOOL RemoteIsWindow(HWND h);
BOOL RemoteShowWindow(HWND h, int cmd);
BOOL RemoteSetForegroundWindow(HWND h);
BOOL RemotePostMessage(HWND h, UINT msg, WPARAM wp, LPARAM lp);

} // namespace vel::ui
