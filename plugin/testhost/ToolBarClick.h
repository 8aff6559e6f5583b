// A tool-bar button pressed as a user presses it: the pointer comes over the
// button where the bar painted it, then clicks.
#pragma once

#include "Menu.h"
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

// The same on a bar that has painted already: its items' rectangles are
// where the user sees them.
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

// A button the bar has no room for, chosen from its "更多操作" menu as a user
// chooses it: the arrow pressed, the entry of the caption answered. False
// when the menu does not offer the caption.
inline bool ChooseMoreTool(ScriptedAnswers& answers, CVelToolBar& bar, const wchar_t* caption)
{
    bool offered = false;
    answers.Menu([&](HMENU menu, QWidget*) -> UINT {
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            CString s;
            CMenu::FromHandle(menu)->GetMenuString(i, s, MF_BYPOSITION);
            if (s == caption) {
                offered = true;
                return ::GetMenuItemID(menu, i);
            }
        }
        return 0;
    });
    const CPoint arrow = bar.GetMoreArrowRect().CenterPoint();
    MouseAway();
    MouseMove(bar.GetSafeHwnd(), arrow);
    Click(bar.GetSafeHwnd(), arrow);
    Pump();
    return offered;
}

} // namespace vel::testing
