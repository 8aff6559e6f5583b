// Skinned check boxes and radio buttons: marks from their strips, clicks,
// and the exclusive radio group.
#include "SkinTest.h"
#include "VelCheckBox.h"
#include "VelRadioBox.h"

using namespace vel::testing;

namespace {

class VelCheckRadioTest : public SkinTest {};

const char* kCheck = "\\images\\main\\btn\\ChexBox.png";
const char* kRadio = "\\images\\main\\btn\\radio.png";

// The strip holds six frames, each 15 pixels wide: three unchecked, then three checked, each three
// in the order normal, hover, pressed. A frame starts at 45 * value + 15 * draw row, so a checked
// box under the pointer has its centre at 45 + 15 + 7 = 67.
TEST_F(VelCheckRadioTest, CheckBoxShowsTheFrameOfItsValueAndMouseState)
{
    RecordingParent parent;
    ASSERT_TRUE(parent.Make());
    CVelCheckBox c;
    ASSERT_TRUE(Attach(c, parent, L"BUTTON", L"含税", BS_CHECKBOX, CRect(10, 10, 110, 30), 21));
    // The mark's centre (7,7) tells the frames apart: checked ones are filled.
    auto mark = [&] { return Grab(parent.m_hWnd).pixelColor(10 + 7, 10 + 7); };
    EXPECT_EQ(mark(), SkinPixel(kCheck, 7, 7));

    MouseMove(c.m_hWnd, POINT{5, 5});
    ASSERT_EQ(c.GetDrawRow(), 1);
    EXPECT_EQ(Grab(parent.m_hWnd).pixelColor(10 + 1, 10 + 7), SkinPixel(kCheck, 15 + 1, 7));
    // Pressing changes only the draw row, so the mark is still an unchecked one (30 + 7). The
    // value turns at button up.
    c.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(c.GetDrawRow(), 2);
    EXPECT_EQ(mark(), SkinPixel(kCheck, 30 + 7, 7));
    c.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(c.GetCheck(), 1);
    EXPECT_EQ(mark(), SkinPixel(kCheck, 45 + 15 + 7, 7)); // checked, hover row

    // A value set in code shows at the next paint only.
    c.SetCheck(0);
    EXPECT_EQ(c.GetCheck(), 0);
    // This call turns the 0 just set back into 1, so the box counts as checked for the marks read
    // below.
    c.SkinDataUpDate();
    EXPECT_EQ(c.GetCheck(), 1);
    MouseAway();
    // The draw row falls back to 0 only after messages have been pumped, so the test waits for it
    // before reading the mark.
    ASSERT_TRUE(PumpUntil([&] { return c.GetDrawRow() == 0; }));
    EXPECT_EQ(mark(), SkinPixel(kCheck, 45 + 7, 7));
    // If the strip had the same colour at both places, the check above would pass with the wrong
    // frame too.
    EXPECT_NE(SkinPixel(kCheck, 45 + 7, 7), SkinPixel(kCheck, 7, 7));
}

TEST_F(VelCheckRadioTest, CheckBoxClickTogglesBeforeTheParentHearsOfIt)
{
    // The box is a member so that OnCommand can read its value at the very moment the click is
    // reported.
    class Parent : public RecordingParent {
    public:
        CVelCheckBox box;
        std::vector<int> seen;
        BOOL OnCommand(WPARAM wp, LPARAM lp) override
        {
            if (LOWORD(wp) == 22 && HIWORD(wp) == BN_CLICKED) seen.push_back(box.GetCheck());
            return RecordingParent::OnCommand(wp, lp);
        }
    } parent;
    ASSERT_TRUE(parent.Make());
    ASSERT_TRUE(Attach(parent.box, parent, L"BUTTON", L"启用", BS_CHECKBOX, CRect(10, 10, 110, 30), 22));
    Click(parent.box.m_hWnd, POINT{5, 5});
    Click(parent.box.m_hWnd, POINT{5, 5});
    // Two clicks from unchecked must be seen as 1, 0. Were the parent told before the value
    // turned, it would see 0, 1.
    EXPECT_EQ(parent.seen, (std::vector<int>{1, 0}));

    parent.box.SetBackColor(RGB(0, 120, 0));
    parent.box.Invalidate();
    // Pixel (90, 15) lies right of the mark and the short caption, where only the background
    // shows.
    EXPECT_EQ(Grab(parent.m_hWnd).pixelColor(10 + 90, 10 + 15), QColor(0, 120, 0));
}

TEST_F(VelCheckRadioTest, CheckingOneRadioUnchecksTheRestOfItsGroupOnly)
{
    RecordingParent parent;
    ASSERT_TRUE(parent.Make());
    CVelRadioBox r[4];
    const wchar_t* names[] = {L"现金", L"刷卡", L"微信", L"另一组"};
    for (int i = 0; i < 4; ++i) {
        // WS_GROUP starts a group at radios 0 and 3, which makes the groups {0, 1, 2} and {3}.
        DWORD style = WS_CHILD | WS_VISIBLE | ((i == 0 || i == 3) ? WS_GROUP : 0);
        ASSERT_TRUE(r[i].Create(names[i], style, CRect(10, 10 + 25 * i, 150, 30 + 25 * i), &parent, 30 + i));
        // The style passed to Create names no button type; the control reports 4 on its own.
        EXPECT_EQ(r[i].GetButtonType(), 4);
    }
    // The lone radio of the second group is checked first, so each later change in the first group
    // can be seen to leave it alone.
    r[3].SendMessage(BM_SETCHECK, 1);
    r[0].SendMessage(BM_SETCHECK, 1);
    r[1].SendMessage(BM_SETCHECK, 1);
    EXPECT_EQ(r[0].GetRadioCheck(), 0);
    EXPECT_EQ(r[1].GetRadioCheck(), 1);
    EXPECT_EQ(r[3].GetRadioCheck(), 1);

    Click(r[2].m_hWnd, POINT{5, 8});
    EXPECT_EQ(r[1].GetRadioCheck(), 0);
    EXPECT_EQ(r[2].GetRadioCheck(), 1);
    EXPECT_EQ(r[3].GetRadioCheck(), 1);

    QImage img = Grab(parent.m_hWnd);
    // Radio 2 starts at 10 + 50 and its 15 pixel mark is centred in a height of 20, which puts the
    // mark's top at 62. The check box above draws its mark at the very top instead.
    const int top2 = 10 + 50 + (20 - 15) / 2;
    EXPECT_EQ(img.pixelColor(10 + 7, top2 + 7), SkinPixel(kRadio, 30 + 7, 7));
    const int top1 = 10 + 25 + (20 - 15) / 2;
    EXPECT_EQ(img.pixelColor(10 + 7, top1 + 7), SkinPixel(kRadio, 7, 7));

    r[0].SetFocus();
    // Space checks the focused radio just as a click does, and clears the one clicked before.
    KeyPress(r[0].m_hWnd, VK_SPACE);
    EXPECT_EQ(r[0].GetRadioCheck(), 1);
    EXPECT_EQ(r[2].GetRadioCheck(), 0);
}

TEST_F(VelCheckRadioTest, DisabledRadioCaptionIsGreyWhateverItsColour)
{
    RecordingParent parent;
    ASSERT_TRUE(parent.Make());
    CVelRadioBox r;
    ASSERT_TRUE(r.Create(L"停用", WS_CHILD | WS_VISIBLE, CRect(10, 10, 150, 30), &parent, 40));
    r.SetOriginalTxtColor(RGB(200, 0, 0));
    // The current colour is worked out while painting, so the window is grabbed before each
    // reading just to make it paint.
    Grab(parent.m_hWnd);
    EXPECT_EQ(r.GetCurrentTxtColor(), RGB(200, 0, 0));
    r.EnableWindow(FALSE);
    Grab(parent.m_hWnd);
    EXPECT_EQ(r.GetCurrentTxtColor(), RGB(123, 123, 123));
    // Disabling leaves the chosen colour alone; only the colour in use turns grey.
    EXPECT_EQ(r.GetOriginalTxtColor(), RGB(200, 0, 0));
}

} // namespace
