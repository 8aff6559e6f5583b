// A tool-bar button pressed as a user presses it: the pointer comes over the
// button where the bar painted it, then clicks.
#pragma once

#include "UiTest.h"
#include "VelToolBar.h"

namespace vel::testing {

inline void ClickToolButton(CVelToolBar& bar, int id)
{
    // The buttons take their places when the bar paints.
    bar.Invalidate(FALSE);
    bar.UpdateWindow();
    Pump();
    for (int i = 0; i < bar.GetItemCount(); ++i) {
        const tagToolBarItem& item = bar.GetItem(i);
        if (item.nID != id) continue;
        ASSERT_FALSE(item.rcItem.IsRectEmpty()) << id;
        MouseAway();
        Pump();
        MouseMove(bar.GetSafeHwnd(), item.rcItem.CenterPoint());
        Pump();
        Click(bar.GetSafeHwnd(), item.rcItem.CenterPoint());
        Pump();
        return;
    }
    ADD_FAILURE() << "no tool " << id;
}

} // namespace vel::testing
