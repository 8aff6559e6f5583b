// Waits on the purchase line editor's own events rather than on the clock.
#pragma once

#include "UiQt.h"
#include "UiTest.h"
#include "VelSelectWnd.h"
#include "purbill/VelBillEditDlg.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <string>

namespace vel::testing {

// A bound for waits that end on an event: far above what a machine running
// many programs at once takes, so only a wait that would never end reaches it.
inline constexpr int kLineEditorWaitMs = 30000;

// The editor gives the product its keyboard back and selects its text a
// moment after a pick or a saved line, and the selector takes the keyboard
// back after a pick (timers): a key typed or a button pressed before those
// fire lands in a selection they make or loses its focus to them.
inline void WaitForLineEditorTimers(CVelBillEditDlg& ed)
{
    const auto idle = [&] {
        return !vel::ui::TimerRunning(ed.m_hWnd, CVelBillEditDlg::TIMER_FOCUS_PROD) &&
               !vel::ui::TimerRunning(ed.m_hWnd, CVelBillEditDlg::TIMER_SELECT_PROD) &&
               !vel::ui::TimerRunning(ed.m_hWnd, CVelBillEditDlg::TIMER_FOCUS_COUNT) &&
               !vel::ui::TimerRunning(ed.Prod().m_hWnd, CVelSelectWnd::TIMER_FOCUS);
    };
    ASSERT_TRUE(PumpUntil(idle, kLineEditorWaitMs))
        << "the line editor's focus timers did not fire in " << kLineEditorWaitMs << " ms";
}

// Types into the product selector and picks the highlighted row with Enter.
// The list shows as the key that matches is let go; its wait is a bound only.
inline void PickProductByKeys(CVelBillEditDlg& ed, const std::wstring& search)
{
    ASSERT_NO_FATAL_FAILURE(WaitForLineEditorTimers(ed));
    HWND edit = ed.Prod().GetEdit().m_hWnd;
    for (wchar_t c : search) {
        ::SetFocus(edit);
        Pump();
        KeyPress(edit, std::towupper(c));
    }
    ASSERT_TRUE(PumpUntil([&] { return ed.Prod().IsListShown() != 0; }, kLineEditorWaitMs))
        << "no list for the search \"" << CString(search.c_str()).ToUtf8() << "\": the product field holds \""
        << ed.Prod().GetEdit().GetWindowStr().ToUtf8() << "\"";
    KeyPress(edit, VK_DOWN);
    KeyPress(edit, VK_RETURN);
    ASSERT_FALSE(ed.Line().prodID.IsEmpty()) << "Enter picked no product for \"" << CString(search.c_str()).ToUtf8()
                                             << "\"";
    ASSERT_NO_FATAL_FAILURE(WaitForLineEditorTimers(ed));
}

} // namespace vel::testing
