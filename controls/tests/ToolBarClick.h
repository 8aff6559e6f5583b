// A tool-bar item clicked as the user does: the pointer comes from outside,
// rests on the item and clicks it.
#pragma once

#include "UiTest.h"
#include "VelToolBar.h"

#include <gtest/gtest.h>

namespace vel::testing {

inline void ClickToolItem(CVelToolBar& bar, int id)
{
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
