// The monitor list: Qt's screens, or stand-in monitors put in their place.
#include "Monitors.h"
#include "UiTest.h"

#include <vector>

namespace vel::testing {
namespace {

// Collect fills this through the LPARAM. Both vectors grow together, so one index names the same
// monitor in each.
struct Seen {
    std::vector<RECT> rects;
    std::vector<bool> primary;
    int stopAfter = 100;
};

// Returns FALSE once stopAfter monitors are held, which ends the enumeration: with stopAfter 1 the
// first call compares 1 < 1.
BOOL Collect(HMONITOR h, HDC, LPRECT rc, LPARAM lp)
{
    auto* seen = reinterpret_cast<Seen*>(lp);
    MONITORINFO mi{};
    // GetMonitorInfo requires the size to be filled in before the call.
    mi.cbSize = sizeof(mi);
    EXPECT_TRUE(::GetMonitorInfo(h, &mi));
    EXPECT_EQ(rc->left, mi.rcMonitor.left);
    EXPECT_EQ(rc->right, mi.rcMonitor.right);
    seen->rects.push_back(*rc);
    seen->primary.push_back((mi.dwFlags & MONITORINFOF_PRIMARY) != 0);
    return static_cast<int>(seen->rects.size()) < seen->stopAfter;
}

class Monitors : public UiTest {
protected:
    void TearDown() override
    {
        vel::ui::SetStandInMonitors({});
        UiTest::TearDown();
    }
};

TEST_F(Monitors, StandInMonitorsComePrimaryFirstAndTheCallbackCanStop)
{
    // The primary is given second, so a list in the given order would fail. The lefts go in as
    // 1920, 0, -1280 and come out as 0, 1920, -1280: the others keep their order and are not
    // sorted by position.
    vel::ui::SetStandInMonitors({{RECT{1920, 0, 2944, 768}, RECT{1920, 0, 2944, 740}, false},
                                 {RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, true},
                                 {RECT{-1280, 0, 0, 1024}, RECT{-1280, 0, 0, 1024}, false}});
    Seen seen;
    EXPECT_TRUE(::EnumDisplayMonitors(nullptr, nullptr, &Collect, reinterpret_cast<LPARAM>(&seen)));
    ASSERT_EQ(3u, seen.rects.size());
    EXPECT_EQ((std::vector<bool>{true, false, false}), seen.primary);
    EXPECT_EQ(0, seen.rects[0].left);
    EXPECT_EQ(1920, seen.rects[1].left);
    EXPECT_EQ(-1280, seen.rects[2].left);

    Seen first;
    first.stopAfter = 1;
    EXPECT_FALSE(::EnumDisplayMonitors(nullptr, nullptr, &Collect, reinterpret_cast<LPARAM>(&first)));
    EXPECT_EQ(1u, first.rects.size());
}

TEST_F(Monitors, WithoutStandInsTheScreensAreListed)
{
    Seen seen;
    EXPECT_TRUE(::EnumDisplayMonitors(nullptr, nullptr, &Collect, reinterpret_cast<LPARAM>(&seen)));
    ASSERT_FALSE(seen.rects.empty());
    EXPECT_TRUE(seen.primary[0]);
    EXPECT_FALSE(::EnumDisplayMonitors(nullptr, nullptr, nullptr, 0));
}

} // namespace
} // namespace vel::testing
