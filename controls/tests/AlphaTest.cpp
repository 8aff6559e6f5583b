// The window fade: its level sequence, the slide in from the left, and the
// layered style.
#include "Alpha.h"
#include "SkinTest.h"

using namespace vel::testing;

namespace {

class AlphaTest : public SkinTest {};

// The expected levels fit a step that starts at 22 and shrinks by one each tick: 22 + 21 + ... + 1
// = 253 after 22 ticks, then two more steps of 1 reach 255.
TEST_F(AlphaTest, LevelsOfTheWelcomeFadeEndAt255AfterTwentyFourTicks)
{
    RecordingParent wnd;
    ASSERT_TRUE(wnd.Make(200, 100));
    CAlpha a;
    a.Create(wnd.m_hWnd);
    a.AlphaWindowShow(CAlpha::EFFECT_LEFT, 22, 100000); // the timer never fires here
    std::vector<int> levels;
    // The limit of 40 ends the loop even if the fade never reaches 255.
    while (a.GetAlpha() < 255 && levels.size() < 40) {
        a.AlphaPlus();
        levels.push_back(a.GetAlpha());
    }
    ASSERT_EQ(levels.size(), 24u);
    EXPECT_EQ(levels[0], 22);
    EXPECT_EQ(levels[1], 43);
    EXPECT_EQ(levels[2], 63);
    EXPECT_EQ(levels[21], 253);
    EXPECT_EQ(levels[22], 254);
    EXPECT_EQ(levels[23], 255);
    ::KillTimer(wnd.m_hWnd, CAlpha::TIMER_FADE);
}

TEST_F(AlphaTest, LargeStepsStopAtFullOpacityInsteadOfWrapping)
{
    RecordingParent wnd;
    ASSERT_TRUE(wnd.Make(200, 100));
    CAlpha a;
    a.Create(wnd.m_hWnd);
    a.AlphaWindowShow(0, 200, 100000);
    a.AlphaPlus();
    // A second step of about 200 passes 255; kept in a byte, 200 + 199 = 399 would come out as
    // 143.
    a.AlphaPlus();
    EXPECT_EQ(a.GetAlpha(), 255);
    ::KillTimer(wnd.m_hWnd, CAlpha::TIMER_FADE);
}

TEST_F(AlphaTest, FadeSlidesInFromTheLeftAndFreesItself)
{
    RecordingParent wnd;
    ASSERT_TRUE(wnd.Make(200, 100));
    ::SetWindowPos(wnd.m_hWnd, nullptr, 300, 50, 200, 100, SWP_NOZORDER);
    // Made with new because the fade deletes itself at its end. After the wait for GetCurrent to
    // become null, the pointer must not be used again.
    auto* a = new CAlpha;
    a->Create(wnd.m_hWnd);
    EXPECT_TRUE(::GetWindowLong(wnd.m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED);
    a->AlphaWindowShow(CAlpha::EFFECT_LEFT, 22, 2);
    ASSERT_TRUE(PumpUntil([&] { return a->GetAlpha() > 0; }));
    CRect during;
    ::GetWindowRect(wnd.m_hWnd, &during);
    EXPECT_LT(during.left, 300);
    ASSERT_TRUE(PumpUntil([] { return CAlpha::GetCurrent() == nullptr; }));
    CRect end;
    ::GetWindowRect(wnd.m_hWnd, &end);
    EXPECT_EQ(end.TopLeft(), CPoint(300, 50));
    EXPECT_EQ(end.Width(), 200);

    // Create again on the same window takes the layered style away.
    CAlpha b;
    // The window is still layered after the fade, and each Create flips the style: the first call
    // takes it off, the second puts it back, and c takes it off again.
    b.Create(wnd.m_hWnd);
    b.Create(wnd.m_hWnd);
    EXPECT_TRUE(::GetWindowLong(wnd.m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED);
    CAlpha c;
    c.Create(wnd.m_hWnd);
    EXPECT_FALSE(::GetWindowLong(wnd.m_hWnd, GWL_EXSTYLE) & WS_EX_LAYERED);
}

} // namespace
