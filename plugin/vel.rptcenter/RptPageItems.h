// Controls of a report page's template: placed by the page's size handler.
#pragma once

#include "Dialog.h"

namespace vel::rpt {

inline void AddPageItem(DialogTemplate& t, const wchar_t* cls, const wchar_t* text, UINT id, DWORD style)
{
    t.items.push_back(DialogItem{cls, text, id, CRect(0, 0, 10, 10), static_cast<DWORD>(WS_CHILD | style), 0});
}

// The same, shown from the start.
inline void AddShownPageItem(DialogTemplate& t, const wchar_t* cls, const wchar_t* text, UINT id, DWORD style)
{
    AddPageItem(t, cls, text, id, WS_VISIBLE | style);
}

} // namespace vel::rpt
