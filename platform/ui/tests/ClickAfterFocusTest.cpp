// A click lands after the focus the program has already asked for: a window
// that moves the keyboard a moment after a pick (a selector's edit 50 ms
// later) must not take the focus away between a click's press and its
// release, which would make the button let go of the press unclicked.
#include "UiTest.h"
#include "UiQt.h"

#include <chrono>
#include <map>
#include <thread>

using namespace vel::testing;

namespace {

class ClickAfterFocusTest : public UiTest {};

constexpr UINT kLaterFocusMs = 50;
constexpr UINT_PTR kLaterFocusTimer = 7;

// A window that, a moment after it was told of a pick, gives the keyboard to
// the edit it is given (its own, or one of another window).
class LaterFocusWnd : public CWnd {
public:
    HWND focusTo = nullptr;
    std::vector<std::pair<UINT, UINT>> commands; // (id, code)
    void Picked() { SetTimer(kLaterFocusTimer, kLaterFocusMs, nullptr); }
    void OnTimer(UINT_PTR id) override
    {
        if (id != kLaterFocusTimer) return CWnd::OnTimer(id);
        KillTimer(kLaterFocusTimer);
        ::SetFocus(focusTo);
    }
    BOOL OnCommand(WPARAM wp, LPARAM lp) override
    {
        commands.emplace_back(LOWORD(wp), HIWORD(wp));
        return CWnd::OnCommand(wp, lp);
    }
    size_t Clicks(UINT id) const
    {
        size_t n = 0;
        for (const auto& [cid, code] : commands) n += cid == id && code == BN_CLICKED;
        return n;
    }
};

// A button whose press takes longer than the window's moment, as any press
// does on a machine busy enough: the focus timer is due before the release.
class SlowPressButton : public CButton {
protected:
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override
    {
        if (msg == WM_LBUTTONDOWN) std::this_thread::sleep_for(std::chrono::milliseconds(kLaterFocusMs * 2));
        return CButton::WindowProc(msg, wp, lp);
    }
};

TEST_F(ClickAfterFocusTest, AClickRightAfterAPickWhoseFocusMovesLaterStillClicks)
{
    // Where the window that moves the focus lies: the dialog itself, a
    // control in it (a selector), or a window of its own (a drop-down list).
    enum class Timer { Dialog, Control, OtherWindow };
    const struct {
        const char* name;
        Timer owner;
    } cases[] = {{"the dialog's", Timer::Dialog}, {"a control's", Timer::Control}, {"another window's", Timer::OtherWindow}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LaterFocusWnd dlg;
        ASSERT_TRUE(dlg.CreateEx(0, nullptr, L"dialog", WS_POPUP | WS_VISIBLE, 0, 0, 320, 200, nullptr, nullptr));
        CEdit edit;
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 200, 35), &dlg, 1001));
        SlowPressButton ok;
        ASSERT_TRUE(ok.Create(L"确定", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, CRect(10, 60, 100, 90), &dlg, IDOK));
        LaterFocusWnd selector, list;
        ASSERT_TRUE(selector.CreateEx(0, nullptr, L"selector", WS_CHILD | WS_VISIBLE, 210, 10, 100, 25, dlg.m_hWnd, nullptr));
        ASSERT_TRUE(list.CreateEx(0, nullptr, L"list", WS_POPUP | WS_VISIBLE, 400, 0, 120, 200, nullptr, nullptr));
        LaterFocusWnd& mover = c.owner == Timer::Dialog ? dlg : c.owner == Timer::Control ? selector : list;
        mover.focusTo = edit.m_hWnd;
        ::SetFocus(ok.m_hWnd);
        ASSERT_TRUE(PumpUntilKeyboardAt(ok.m_hWnd));

        mover.Picked();
        Click(ok.m_hWnd);
        EXPECT_EQ(dlg.Clicks(IDOK), 1u) << "the press was taken by the later focus";
        EXPECT_FALSE(vel::ui::TimerRunning(mover.m_hWnd, kLaterFocusTimer));
        EXPECT_EQ(::GetFocus(), ok.m_hWnd) << "the click's own focus comes last";

        list.DestroyWindow();
        dlg.DestroyWindow();
    }
}

// What comes much later is not what a click waits for: a long timer (an
// auto-save) set just before it has not fired when the click is done.
TEST_F(ClickAfterFocusTest, AClickDoesNotWaitForALongTimer)
{
    struct Ticking : LaterFocusWnd {
        std::map<UINT_PTR, int> fired;
        void OnTimer(UINT_PTR id) override { ++fired[id]; }
    } host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 320, 200, nullptr, nullptr));
    CButton ok;
    ASSERT_TRUE(ok.Create(L"确定", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(10, 60, 100, 90), &host, IDOK));
    host.SetTimer(2, kMomentTimerMs * 40);

    Click(ok.m_hWnd);
    EXPECT_EQ(host.Clicks(IDOK), 1u);
    EXPECT_EQ(host.fired[2], 0) << "the click waited for the long timer";
    EXPECT_TRUE(vel::ui::TimerRunning(host.m_hWnd, 2));
    host.DestroyWindow();
}

} // namespace
