// Open pop-up menus as windows of class "#32768". Private to the window layer.
#pragma once

#include "WinUser.h"

#include <map>

class QMenu;

namespace vel::ui {

// While alive, the menu and each of its submenus is a "#32768" window from
// just before it shows until it hides (FindWindow, EnumWindows and window
// hooks see it, a hook may subclass it to skin it), as on the original.
class MenuWindows {
public:
    MenuWindows(QMenu* top, HWND owner);
    ~MenuWindows();
    MenuWindows(const MenuWindows&) = delete;
    MenuWindows& operator=(const MenuWindows&) = delete;
    // A menu shown later (a sub-menu built when it opens) becomes a window too.
    void Watch(QMenu* menu);

private:
    void Open(QMenu* menu);
    void Close(QMenu* menu);
    HWND m_owner;
    std::map<QMenu*, HWND> m_windows;
};

void RegisterMenuWindowClass();

} // namespace vel::ui
