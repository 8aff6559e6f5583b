// The skinned date picker: change notices, the jump to the next field, and
// the frame and arrow pictures of its states.
#include <QDateTimeEdit>

#include "SkinTest.h"
#include "UiQt.h"
#include "VelDateTime.h"

using namespace vel::testing;

namespace {

class VelDateTimeTest : public SkinTest {};

// Keeps the keys that reach OnKeyDown and then hands them on, so the control still acts on them
// while a test counts its jumps.
class Picker : public CVelDateTime {
public:
    std::vector<UINT> keys;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override
    {
        keys.push_back(nChar);
        CVelDateTime::OnKeyDown(nChar, nRepCnt, nFlags);
    }
};

class DateParent : public RecordingParent {
public:
    std::vector<SYSTEMTIME> seen;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The st is copied out during the call, because the notice's pointer need not stay valid
        // afterwards. A message with a null lParam is left out of seen but still goes to the base.
        if (message == CVelDateTime::MSG_CHANGED && lParam)
            seen.push_back(reinterpret_cast<NMDATETIMECHANGE*>(lParam)->st);
        return RecordingParent::WindowProc(message, wParam, lParam);
    }
};

// What the user does with the fields of the picker.
void UserPicks(CWnd& picker, int y, int m, int d)
{
    // The date is set through the Qt widget behind the window, so the change comes from the
    // widget's side and not through SetTime. If the cast fails, the ASSERT leaves this helper, not
    // the test that called it.
    auto* edit = qobject_cast<QDateTimeEdit*>(vel::ui::WindowWidget(picker.m_hWnd));
    ASSERT_NE(edit, nullptr);
    edit->setDate(QDate(y, m, d));
}

TEST_F(VelDateTimeTest, EveryChangeIsReportedAndTheSameDayJumpsToTheNextField)
{
    DateParent parent;
    ASSERT_TRUE(parent.Make());
    Picker p;
    ASSERT_TRUE(Attach(p, parent, L"SysDateTimePick32", L"", WS_BORDER, CRect(10, 10, 130, 34), 300));
    // The plain border asked for at creation is exchanged for the sunken edge when the window is
    // attached.
    EXPECT_FALSE(p.GetStyle() & WS_BORDER);
    EXPECT_TRUE(p.GetExStyle() & WS_EX_CLIENTEDGE);
    p.SetAutoJump(1);
    // This call itself sends no notice: the three picks below account for all three entries in
    // seen.
    p.SetTime(COleDateTime(2026, 3, 15, 9, 30, 0));
    EXPECT_EQ(p.GetLastTime().wDay, 15);
    EXPECT_EQ(p.GetLastTime().wDayOfWeek, 2); // a Sunday: day 1 of the week, stored plus one

    // The month goes from 3 to 4 and the day stays 15, equal to the stored last day, so VK_RIGHT
    // comes.
    UserPicks(p, 2026, 4, 15);
    Pump();
    EXPECT_EQ(p.keys, std::vector<UINT>{VK_RIGHT});
    // Here the day differs from the stored 15, so no key comes, but 16 becomes the new last day.
    // Without that update the next pick, again on the 16th, would not count as the same day.
    UserPicks(p, 2026, 4, 16);
    Pump();
    EXPECT_EQ(p.keys.size(), 1u);
    EXPECT_EQ(p.GetLastTime().wDay, 16);
    UserPicks(p, 2026, 5, 16);
    Pump();
    EXPECT_EQ(p.keys.size(), 2u);

    ASSERT_EQ(parent.seen.size(), 3u);
    EXPECT_EQ(parent.seen[0].wMonth, 4);
    EXPECT_EQ(parent.seen[1].wDay, 16);
    EXPECT_EQ(parent.Of(CVelDateTime::MSG_CHANGED)[0].wParam, 300u);

    // Without the jump the notices still come, and nothing moves.
    p.SetAutoJump(0);
    // The day is 16 once more, which would have jumped with the setting on.
    UserPicks(p, 2026, 6, 16);
    Pump();
    EXPECT_EQ(p.keys.size(), 2u);
    EXPECT_EQ(parent.seen.size(), 4u);
}

TEST_F(VelDateTimeTest, ArrowAndFrameShowTheMouseAndTheEnabledState)
{
    RecordingParent parent;
    ASSERT_TRUE(parent.Make());
    CVelDateTime p;
    ASSERT_TRUE(Attach(p, parent, L"SysDateTimePick32", L"", 0, CRect(10, 10, 130, 34), 301));
    // Both points have a twin in the pictures: x 112 of the control is compared with x 13 of the
    // arrow picture, at y 4 in both, and the frame is read halfway down its left edge.
    const QPoint onArrow(120 - 8, 4), frame(0, 12);
    auto arrow = [](const char* name) {
        return SkinPixel((std::string("\\images\\main\\edit\\dropArrow_") + name + ".png").c_str(), 13, 4);
    };
    QImage img = Grab(p.m_hWnd);
    // The control is 120 by 24, so the arrow's area is 21 wide and stops one pixel short of the
    // right and bottom edges.
    EXPECT_EQ(p.GetArrowRect(), CRect(98, 0, 119, 23));
    EXPECT_EQ(img.pixelColor(onArrow), arrow("normal"));
    EXPECT_EQ(img.pixelColor(frame), SkinPixel("\\images\\main\\edit\\edit_normal.png", 0, 12));

    MouseMove(p.m_hWnd, POINT{110, 12});
    EXPECT_TRUE(p.IsOverArrow());
    img = Grab(p.m_hWnd);
    EXPECT_EQ(img.pixelColor(onArrow), arrow("on"));
    EXPECT_EQ(img.pixelColor(frame), SkinPixel("\\images\\main\\edit\\edit_on.png", 0, 12));
    // The button messages are sent straight to the window at the hovered point, so the pointer
    // stays over the arrow and the pressed picture has to win over the hover one.
    p.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(110, 12));
    EXPECT_EQ(Grab(p.m_hWnd).pixelColor(onArrow), arrow("press"));
    p.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(110, 12));
    EXPECT_FALSE(p.IsPressed());

    MouseAway();
    // The leave is not noticed at once, hence the wait. With the hover gone, the next picture
    // depends on the disabled state alone.
    ASSERT_TRUE(PumpUntil([&] { return !p.IsHovered(); }));
    EXPECT_FALSE(p.IsOverArrow());
    p.EnableWindow(FALSE);
    EXPECT_EQ(Grab(p.m_hWnd).pixelColor(onArrow), arrow("disable"));
    // Guards the check above: if both pictures had the same colour at this pixel, a control still
    // painted as normal would pass.
    EXPECT_NE(arrow("disable"), arrow("normal"));
}

TEST_F(VelDateTimeTest, RecreateKeepsPlaceIdAndFocus)
{
    RecordingParent parent;
    ASSERT_TRUE(parent.Make());
    CVelDateTime p;
    ASSERT_TRUE(p.Create(WS_CHILD | WS_VISIBLE, CRect(10, 40, 130, 64), &parent, 302));
    p.SetFocus();
    const HWND before = p.m_hWnd;
    EXPECT_EQ(p.SendMessage(CVelDateTime::MSG_RECREATE), 0);
    EXPECT_NE(p.m_hWnd, before);
    EXPECT_TRUE(p.IsWindowVisible());
    EXPECT_EQ(p.GetDlgCtrlID(), 302);
    CRect rc;
    p.GetWindowRect(&rc);
    parent.ScreenToClient(&rc);
    EXPECT_EQ(rc, CRect(10, 40, 130, 64));
    // The focus must lead back to the same object, which shows that the new window is attached to
    // p and not just placed where the old one was.
    EXPECT_EQ(CWnd::GetFocus(), static_cast<CWnd*>(&p));
}

} // namespace
