// The wait for what a window does a moment later: its short timers, and the
// ones they start, fire or stop before the wait ends; long ones are not
// waited for.
#include "UiTest.h"
#include "UiQt.h"

#include <map>
#include <vector>

using namespace vel::testing;

namespace {

class SettleWaitTest : public UiTest {};

// A window whose timers do what an editor does after a pick: one moment
// later the focus moves (a one-shot timer that starts another on a child),
// a blink runs all along, and an auto-save waits long.
class TimedWnd : public CWnd {
public:
    std::map<UINT_PTR, int> fired;
    CWnd* child = nullptr;
    BOOL Make() { return CreateEx(0, nullptr, L"timed", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr); }
    void OnTimer(UINT_PTR id) override
    {
        ++fired[id];
        if (id == 1) {
            KillTimer(1);
            child->SetTimer(2, 40);
        }
    }
};

class ChildWnd : public CWnd {
public:
    std::map<UINT_PTR, int>* fired = nullptr;
    void OnTimer(UINT_PTR id) override
    {
        ++(*fired)[id];
        if (id == 2) KillTimer(2);
    }
};

TEST_F(SettleWaitTest, ShortTimersAndTheTimersTheyStartFireBeforeTheWaitEnds)
{
    TimedWnd w;
    ChildWnd c;
    c.fired = &w.fired;
    ASSERT_TRUE(w.Make());
    ASSERT_TRUE(c.CreateEx(0, nullptr, L"child", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, w.m_hWnd, nullptr));
    w.child = &c;
    w.SetTimer(1, 30);
    w.SetTimer(3, 20);
    w.SetTimer(4, kMomentTimerMs * 40);

    ASSERT_TRUE(PumpUntilSettled(w.m_hWnd));
    EXPECT_EQ(w.fired[1], 1);
    EXPECT_EQ(w.fired[2], 1) << "the timer the first one started";
    EXPECT_GE(w.fired[3], 1) << "the blink ticked";
    EXPECT_EQ(w.fired[4], 0) << "a long timer is not waited for";

    const std::vector<vel::ui::TimerState> running = vel::ui::RunningTimers(w.m_hWnd);
    std::map<UINT_PTR, vel::ui::TimerState> byId;
    for (const vel::ui::TimerState& t : running) byId.emplace(t.id, t);
    EXPECT_EQ(byId.count(1), 0u) << "killed";
    ASSERT_EQ(byId.count(3), 1u);
    EXPECT_EQ(byId.at(3).interval, 20);
    EXPECT_EQ(byId.at(3).ticks, static_cast<unsigned long>(w.fired[3]));
    ASSERT_EQ(byId.count(4), 1u);
    EXPECT_EQ(byId.at(4).ticks, 0u);
    EXPECT_TRUE(vel::ui::RunningTimers(c.m_hWnd).empty());
    c.DestroyWindow();
    w.DestroyWindow();
}

} // namespace
