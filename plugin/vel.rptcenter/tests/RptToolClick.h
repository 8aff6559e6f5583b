// A click on a report page's tool-bar item as a user makes it: the mouse
// away, onto the item (whose rectangle is set when the bar paints), then the
// click.
#pragma once

#include "UiTest.h"
#include "VelToolBar.h"

#include <gtest/gtest.h>

namespace vel::testing {

inline void ClickToolItem(CVelToolBar& bar, int id)
{
    for (int i = 0; i < bar.GetItemCount(); ++i)
        if (bar.GetItem(i).nID == id) {
            ASSERT_FALSE(bar.GetItem(i).rcItem.IsRectEmpty()) << id;
            MouseAway();
            Pump();
            MouseMove(bar.GetSafeHwnd(), bar.GetItem(i).rcItem.CenterPoint());
            Pump();
            Click(bar.GetSafeHwnd(), bar.GetItem(i).rcItem.CenterPoint());
            Pump();
            return;
        }
    ADD_FAILURE() << "no item " << id;
}

} // namespace vel::testing
