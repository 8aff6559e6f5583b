// The tool tip strip and the tip bubble: placing on the main window, the fade
// read back from the layered window, hover, growing text, the arrow at the
// screen's edges, links and hint codes.
#include <gtest/gtest.h>

#include "SkinTest.h"
#include "Util.h"
#include "VelControlApi.h"
#include "VelPopupTips.h"
#include "VelTest.h"
#include "VelToolTips.h"

#include <QImage>

using namespace vel::testing;

namespace {

// Shows the two shared tip windows, the plain strip and the bubble with an arrow, over a main
// window of known place and reads the results from the real windows. Showing, fading and hiding
// happen over time, so the tests pump messages until a condition holds, or until the window has
// settled when nothing may appear. Each test starts with a fresh main window registered in CUtil
// and ends by destroying both tip instances, because they would otherwise carry their state into
// the next test.
class VelTipsTest : public SkinTest {
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        main.Make(600, 400);
        // The main window covers (100, 100) to (700, 500), so its middle is (400, 300). The
        // expected places in the tests below are worked out from these numbers.
        main.MoveWindow(100, 100, 600, 400);
        CUtil::SetVelMainDlgHwnd(main.m_hWnd);
    }
    void TearDown() override
    {
        // The tips go first, while the main window they were shown over is still registered.
        CVelToolTips::DestroyInstance();
        CVelPopupTips::DestroyInstance();
        CUtil::SetVelMainDlgHwnd(nullptr);
        SkinTest::TearDown();
    }
    RecordingParent main;
};

// The opacity Windows holds for the layered window, not the control's own value. If the call
// fails, the result stays 0.
BYTE Alpha(HWND h)
{
    BYTE a = 0;
    ::GetLayeredWindowAttributes(h, nullptr, &a, nullptr);
    return a;
}

TEST_F(VelTipsTest, ToolTipCentresOnTheMainWindowThenFadesInSteps)
{
    ShowToolTips(L"您没有权限，请联系管理员！", &main, 96, 0, 0, 100, 380, 32);
    CVelToolTips* tip = CVelToolTips::GetInstance();
    ASSERT_TRUE(PumpUntil([&] { return tip->IsWindowVisible() != FALSE; }));
    CRect r;
    tip->GetWindowRect(&r);
    // The tip of 380 x 32 lies around the middle (400, 300): from 210 to 590 across and from 284
    // to 316 down.
    EXPECT_EQ(r, CRect(100 + 300 - 190, 100 + 200 - 16, 100 + 300 + 190, 100 + 200 + 16));
    EXPECT_EQ(Alpha(tip->m_hWnd), 235);
    GrabToPng(tip->m_hWnd, OutputFolder() + "/tool-tip.png");
    std::vector<int> seen;
    // Polls until the tip hides and notes an opacity only when it changes, so seen holds the steps
    // of the fade in order.
    ASSERT_TRUE(PumpUntil([&] {
        const int a = Alpha(tip->m_hWnd);
        if (seen.empty() || seen.back() != a) seen.push_back(a);
        return !tip->IsWindowVisible();
    }));
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_LT(seen[i], seen[i - 1]);
        // The fade goes down from 235 by 25 at a time, through 210 and 185 to 10. Polling can miss
        // a step, so the test asks for a multiple of 25 and not for exactly 25 between neighbours.
        EXPECT_EQ((235 - seen[i]) % 25, 0) << seen[i];
    }
    EXPECT_GE(seen.back(), 10); // hidden below 6, so 10 is the last shown
    // The control's own value has reached 0 although the window itself was last seen at 10 or
    // more.
    EXPECT_EQ(tip->GetAlpha(), 0);
    // Faded: the next call for the same place moves the window again.
    ShowToolTips(L"短信已发送！", &main, 96, 0, 0, 100, 380, 32);
    EXPECT_TRUE(PumpUntil([&] { return tip->IsWindowVisible() != FALSE; }));
}

TEST_F(VelTipsTest, CallsReuseOneWindowUntilItIsDestroyed)
{
    ShowToolTips(L"短信已发送！", &main, 96, 0, 0, 1000, 380, 32);
    const HWND first = CVelToolTips::GetInstance()->m_hWnd;
    ASSERT_TRUE(::IsWindow(first));
    ShowToolTips(L"已保存！", &main, 96, 0, 0, 1000, 380, 32);
    EXPECT_EQ(CVelToolTips::GetInstance()->m_hWnd, first);
    EXPECT_EQ(CVelToolTips::GetInstance()->GetText(), CString(L"已保存！"));
    // Destroys the window but not the instance, so the next call has to notice this and create a
    // window again.
    CVelToolTips::GetInstance()->DestroyWindow();
    ShowToolTips(L"已删除！", &main, 96, 0, 0, 1000, 380, 32);
    EXPECT_TRUE(::IsWindow(CVelToolTips::GetInstance()->m_hWnd));
    EXPECT_TRUE(PumpUntil([&] { return CVelToolTips::GetInstance()->IsWindowVisible() != FALSE; }));
}

TEST_F(VelTipsTest, PointerOnTheTipHoldsItOpaque)
{
    ShowToolTips(L"短信已发送！", &main, 96, 0, 0, 50, 380, 32);
    CVelToolTips* tip = CVelToolTips::GetInstance();
    ASSERT_TRUE(PumpUntil([&] { return tip->IsWindowVisible() != FALSE; }));
    // The time asked for is only 50, so without the pointer the tip would soon fade. Under the
    // pointer it turns fully opaque and stays; once the pointer leaves, the fade runs to its end.
    MouseMove(tip->m_hWnd, POINT{20, 10});
    EXPECT_EQ(Alpha(tip->m_hWnd), 255);
    ASSERT_TRUE(PumpUntilSettled(tip->m_hWnd));
    EXPECT_TRUE(tip->IsWindowVisible());
    EXPECT_EQ(Alpha(tip->m_hWnd), 255);
    MouseAway();
    EXPECT_TRUE(PumpUntil([&] { return !tip->IsWindowVisible(); }));
}

TEST_F(VelTipsTest, ALongTextGrowsTheTipByAWholeLineForEachLine)
{
    // One line fits the asked 32 pixels; two lines and more (a long path
    // breaks inside its name) take whole lines of the font.
    const CString texts[] = {
        L"已保存！",
        L"商品资料已经保存成功，下一次开单时可以直接输入商品编码或者名称的首字母进行查找。",
        L"数据备份成功，备份文件位置：/home/shop/Brenmora/backups/branch-east/data_20261215103000.bak，请妥善保管备份文件，并定期把备份文件复制到另一台电脑或者移动硬盘上，以防硬盘损坏时数据丢失。",
    };
    std::vector<int> heights;
    for (const CString& text : texts) {
        // Every call asks for 380 x 32, so any extra height comes from the text alone. The width
        // must stay 380.
        ShowToolTips(text, &main, 96, 0, 0, 1000, 380, 32);
        CVelToolTips* tip = CVelToolTips::GetInstance();
        ASSERT_TRUE(PumpUntil([&] { return tip->IsWindowVisible() != FALSE; }));
        ::UpdateWindow(tip->m_hWnd);
        Pump();
        CRect r;
        tip->GetWindowRect(&r);
        EXPECT_EQ(r.Width(), 380);
        heights.push_back(r.Height());
        GrabToPng(tip->m_hWnd, OutputFolder() + "/tool-tip-" + std::to_string(heights.size()) + "-lines.png");
    }
    EXPECT_EQ(heights[0], 32);
    // Takes the height of a line from the two-line tip, after 10 pixels of margin. The division
    // could hide an odd pixel, so the height is rebuilt from the line below.
    const int line = (heights[1] - 10) / 2;
    EXPECT_GE(line, 12);
    EXPECT_EQ(heights[1], 2 * line + 10);
    EXPECT_GT(heights[2], heights[1]);
    // The long text may break into any number of lines, as long as they are whole ones.
    EXPECT_EQ((heights[2] - 10) % line, 0);
}

// The screen is (0, 0, 1024, 768) in these cases; the bubble is 200 x 60.
TEST_F(VelTipsTest, TheArrowFlipsAtTheScreensEdges)
{
    const CRect screen(0, 0, 1024, 768);
    // tip is the arrow's point inside the bubble, measured from its top left corner; corner arrows
    // sit 16 pixels from an end. For the anchor at x = 1000 a left arrow would put the bubble at
    // 984 to 1184, past 1024, so the arrow goes to 184 and the bubble to 816 to 1016. At y = 30
    // the 60 pixels do not fit above, so the arrow moves to the top. The centre arrow at x = 10
    // would start the bubble at -90; held at 0, its arrow stands at 10.
    struct Case {
        ARROW_DIRECTION asked;
        CPoint anchor;
        ARROW_DIRECTION got;
        CPoint tip;
    } cases[] = {
        {ARROW_BOTTOM_LEFT, {500, 400}, ARROW_BOTTOM_LEFT, {16, 60}},
        {ARROW_BOTTOM_LEFT, {1000, 400}, ARROW_BOTTOM_RIGHT, {184, 60}},   // near the right edge
        {ARROW_BOTTOM_LEFT, {500, 30}, ARROW_TOP_LEFT, {16, 0}},           // near the top
        {ARROW_TOP_RIGHT, {50, 400}, ARROW_TOP_LEFT, {16, 0}},             // near the left edge
        {ARROW_TOP_LEFT, {500, 740}, ARROW_BOTTOM_LEFT, {16, 60}},         // near the bottom
        {ARROW_BOTTOM_CENTER, {10, 400}, ARROW_BOTTOM_LEFT, {10, 60}},      // clamped to the screen
        {ARROW_RIGHT_CENTER, {100, 400}, ARROW_LEFT_CENTER, {0, 30}},
        {ARROW_LEFT_BOTTOM, {900, 400}, ARROW_RIGHT_BOTTOM, {200, 44}},
    };
    for (const Case& c : cases) {
        CPoint tip;
        // This call also fills tip, so it has to come before the comparison of the point.
        EXPECT_EQ(CVelPopupTips::AdjustDirection(c.asked, c.anchor, 200, 60, screen, tip), c.got)
            << c.anchor.x << "," << c.anchor.y;
        EXPECT_EQ(tip, c.tip) << c.anchor.x << "," << c.anchor.y;
    }
}

// A parent that also collects the link texts the bubble reports. The text arrives as a pointer in
// wParam and is copied into a CString during the message, so the list does not depend on the
// sender's memory.
class LinkOwner : public RecordingParent {
public:
    std::vector<CString> links;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CVelPopupTips::MSG_LINK) links.push_back(reinterpret_cast<const wchar_t*>(wParam));
        return RecordingParent::WindowProc(message, wParam, lParam);
    }
};

TEST_F(VelTipsTest, AHintsLinkRecordsItsCodeTellsTheOwnerAndHides)
{
    const std::string folder = MakeTempFolder("tips");
    // Moves the program folder to a temporary one before the first tip. The hint shows only while
    // its code is not recorded, so a code left from elsewhere would spoil the first half.
    vel::SetProgramFolder(CString(folder.c_str()));
    LinkOwner owner;
    owner.Make(300, 200);
    const CString hint(L"已修改。小提示：保存修改可以按 “F5” 快捷键操作。 <我知道了>");
    ShowPopupTips(hint, &owner, 400, 500, ARROW_BOTTOM_LEFT, L"TIPS_F5", 2000);
    CVelPopupTips* tip = CVelPopupTips::GetInstance();
    ASSERT_TRUE(PumpUntil([&] { return tip->IsWindowVisible() != FALSE; }));
    ::UpdateWindow(tip->m_hWnd);
    Pump();
    GrabToPng(tip->m_hWnd, OutputFolder() + "/tip-bubble.png");
    // The arrow's tip lies on the anchor.
    CRect r;
    tip->GetWindowRect(&r);
    EXPECT_EQ(CPoint(r.left + 16, r.bottom), CPoint(400, 500));
    ASSERT_EQ(tip->GetLinks().size(), 1u);
    // The part between the angle brackets becomes the link, and its text is kept without them.
    EXPECT_EQ(tip->GetLinks()[0].text, CString(L"我知道了"));
    const CRect link = tip->GetLinks()[0].rect;
    EXPECT_GT(link.left, r.Width() / 2); // at the bottom right
    // Painted in the link colour.
    const QImage img = Grab(tip->m_hWnd);
    EXPECT_LT(Darkest(img, QRect(link.left, link.top, link.Width(), link.Height())).red(), 120);
    const POINT at{link.CenterPoint().x, link.CenterPoint().y};
    MouseMove(tip->m_hWnd, at);
    Click(tip->m_hWnd, at);
    // Checked straight after the click with no pumping in between: a link hides the bubble at
    // once, without a fade.
    EXPECT_FALSE(tip->IsWindowVisible());
    EXPECT_EQ(owner.links, std::vector<CString>{L"我知道了"});
    // The default passed is 0, so a 1 can only come from the value recorded by the click.
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"POPUPWNDCONFIG", L"TIPS_F5", L"0"), CString(L"1"));
    EXPECT_EQ(CUtil::GetTipsCodeSet(L"TIPS_F5"), 1);
    // That hint now shows nothing.
    MouseAway();
    ShowPopupTips(hint, &owner, 400, 500, ARROW_BOTTOM_LEFT, L"TIPS_F5", 2000);
    // Showing is delayed, so the tip is also invisible right after the call. Only once the window
    // has settled does this prove that the recorded code stopped the hint.
    ASSERT_TRUE(PumpUntilSettled(tip->m_hWnd));
    EXPECT_FALSE(tip->IsWindowVisible());
}

// A window put away takes along the tip shown for it or for a window inside
// it, shown or about to show; a tip shown for another window stays.
TEST_F(VelTipsTest, ATipGoesWithTheWindowItPointsInto)
{
    RecordingParent page, other;
    ASSERT_TRUE(page.Make(300, 200));
    ASSERT_TRUE(other.Make(300, 200));
    CWnd field;
    ASSERT_TRUE(field.CreateEx(0, nullptr, L"", WS_CHILD | WS_VISIBLE, 10, 10, 80, 20, page.m_hWnd, nullptr));
    CVelPopupTips* tip = CVelPopupTips::GetInstance();
    // The second round does not wait for the tip, so HideTipOf has to cancel one that is still
    // pending.
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown" : "about to show");
        ShowPopupTips(L"请输入会员名称！", &field, 400, 500, ARROW_BOTTOM_LEFT, L"", 3000);
        if (shown) ASSERT_TRUE(PumpUntil([&] { return tip->IsWindowVisible() != FALSE; }));
        CVelPopupTips::HideTipOf(other.m_hWnd);
        // Hiding for the other window changes nothing: the tip is visible in the first round and
        // not yet in the second.
        EXPECT_EQ(shown, tip->IsWindowVisible() != FALSE);
        CVelPopupTips::HideTipOf(page.m_hWnd);
        EXPECT_FALSE(tip->IsWindowVisible());
        // Gives a show that was not cancelled the time to appear before the last check.
        ASSERT_TRUE(PumpUntilSettled(tip->m_hWnd));
        EXPECT_FALSE(tip->IsWindowVisible());
    }
    // The reverse case: the tip belongs to the other window, so neither the page nor the field
    // inside it may take it away.
    ShowPopupTips(L"请先读卡！", &other, 400, 500, ARROW_BOTTOM_LEFT, L"", 3000);
    ASSERT_TRUE(PumpUntil([&] { return tip->IsWindowVisible() != FALSE; }));
    CVelPopupTips::HideTipOf(page.m_hWnd);
    CVelPopupTips::HideTipOf(field.m_hWnd);
    EXPECT_TRUE(tip->IsWindowVisible());
    CVelPopupTips::HideTipOf(other.m_hWnd);
    EXPECT_FALSE(tip->IsWindowVisible());
}

TEST_F(VelTipsTest, BubbleWithoutPlaceShowsAtTheMainWindowsMiddleAndSeparatorsAloneShowNothing)
{
    ShowPopupTips(L"请先读卡！", &main, 0, 0, ARROW_BOTTOM_LEFT, L"", 2000);
    CVelPopupTips* tip = CVelPopupTips::GetInstance();
    ASSERT_TRUE(PumpUntil([&] { return tip->IsWindowVisible() != FALSE; }));
    // An anchor of (0, 0) counts as no place. The one used instead is the middle (400, 300) less
    // half of 200 and half of 60, which gives (300, 270).
    EXPECT_EQ(tip->GetAnchor(), CPoint(100 + 300 - 100, 100 + 200 - 30));
    MouseAway();
    // Puts the first bubble away so that the last check speaks only for the text made of
    // separators.
    tip->ShowWindow(SW_HIDE);
    ShowPopupTips(L"|||", &main, 300, 300, ARROW_BOTTOM_LEFT, L"", 2000);
    ASSERT_TRUE(PumpUntilSettled(tip->m_hWnd));
    EXPECT_FALSE(tip->IsWindowVisible());
}

// A hint pointing into the main window lies inside it, whichever edge its
// anchor is near.
TEST_F(VelTipsTest, AHintInsideTheMainWindowStaysInsideIt)
{
    // The main window ends at x = 700 and begins at y = 100. The anchors lie 10 pixels from its
    // right edge, 8 below its top, and 5 and 4 from its corner, so a bubble above them and
    // reaching right would cross the frame.
    const struct {
        const char* what;
        CPoint anchor;
    } cases[] = {
        {"near the right edge", {690, 300}},
        {"near the top", {300, 108}},
        {"near the top right corner", {695, 104}},
    };
    CRect frame;
    main.GetWindowRect(&frame);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts with a new bubble, so neither its place nor its visibility comes from
        // the case before.
        CVelPopupTips::DestroyInstance();
        ShowPopupTips(L"小提示：\r\n数量输入负数时，表示销售退货。\r\n<我知道了>", &main, c.anchor.x, c.anchor.y,
                      ARROW_BOTTOM_LEFT, L"", 4000);
        CVelPopupTips* tip = CVelPopupTips::GetInstance();
        ASSERT_TRUE(PumpUntil([&] { return tip->IsWindowVisible() != FALSE; }));
        CRect shown;
        tip->GetWindowRect(&shown);
        EXPECT_GE(shown.left, frame.left);
        EXPECT_LE(shown.right, frame.right);
        EXPECT_GE(shown.top, frame.top);
        EXPECT_LE(shown.bottom, frame.bottom);
        // The arrow still points at the anchor: it lies on the bubble's edge.
        EXPECT_TRUE(shown.left <= c.anchor.x && c.anchor.x <= shown.right);
        EXPECT_TRUE(c.anchor.y == shown.top || c.anchor.y == shown.bottom) << shown.top << " " << shown.bottom;
        MouseAway();
    }
}

TEST_F(VelTipsTest, LinesAfterTheFirstAreCutToItsWidth)
{
    // The bar separates lines. The second is much longer than the first, yet only the first one
    // sets the width.
    ShowPopupTips(L"ABC|ABCDEFGHIJ", &main, 400, 500, ARROW_BOTTOM_LEFT, L"", 2000);
    CVelPopupTips* tip = CVelPopupTips::GetInstance();
    ASSERT_TRUE(PumpUntil([&] { return tip->IsWindowVisible() != FALSE; }));
    CRect r;
    tip->GetWindowRect(&r);
    CClientDC dc(tip);
    // width: first line + 10; height: two lines of 12 + 10 + 20 for the bottom arrow
    EXPECT_LT(r.Width(), 60);
    // Comes to 24 + 10 + 20 = 54, so the cut line has not wrapped into a third.
    EXPECT_EQ(r.Height(), 12 * 2 + 10 + 20);
}

} // namespace
