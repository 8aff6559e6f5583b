// Window classes of the library's own pop-up and child windows: registered
// once per process, save-bits style, default procedure, arrow cursor, no
// background brush (the windows paint all of themselves).
#pragma once

#include "AfxWin.h"

namespace vel::skin {

inline void RegisterSkinClass(const wchar_t* name)
{
    WNDCLASS wc{};
    if (::GetClassInfo(nullptr, name, &wc)) return;
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    ::RegisterClass(&wc);
}

} // namespace vel::skin
