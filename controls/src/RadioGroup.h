// The dialog group of a radio-like control, as the dialog manager walks it.
#pragma once

#include <algorithm>
#include <vector>

#include "AfxWin.h"

namespace vel::skin {

// The other members of the control's group: from the last WS_GROUP sibling at
// or before it up to (not including) the next one.
inline std::vector<CWnd*> OtherGroupMembers(CWnd* self)
{
    std::vector<CWnd*> result;
    CWnd* parent = self->GetParent();
    if (!parent) return result;
    std::vector<CWnd*> siblings;
    for (CWnd* w = parent->GetWindow(GW_CHILD); w; w = w->GetNextWindow(GW_HWNDNEXT)) siblings.push_back(w);
    auto at = std::find(siblings.begin(), siblings.end(), self);
    if (at == siblings.end()) return result;
    auto first = at;
    while (first != siblings.begin() && !((*first)->GetStyle() & WS_GROUP)) --first;
    auto last = at + 1;
    while (last != siblings.end() && !((*last)->GetStyle() & WS_GROUP)) ++last;
    for (auto it = first; it != last; ++it)
        if (*it != self && std::find(result.begin(), result.end(), *it) == result.end()) result.push_back(*it);
    return result;
}

} // namespace vel::skin
