// The skinned push button: its five looks, the hover and leave notices, tips
// and logo placement.
#include "SkinTest.h"
#include "VelBtn.h"

using namespace vel::testing;

namespace {

class VelBtnTest : public SkinTest {};

const char* kNormal = "\\images\\toolbar\\btn_normal.png";
const char* kOn = "\\images\\toolbar\\btn_on.png";
const char* kPress = "\\images\\toolbar\\btn_press.png";

// Darkest pixel of a region: the caption's ink.
QColor Ink(const QImage& img, QRect r)
{
    // White is the starting value, so a region without ink yields white. QRect's right and bottom
    // are the last pixels inside, hence the inclusive loops.
    QColor best(255, 255, 255);
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            QColor c = img.pixelColor(x, y);
            if (c.lightness() < best.lightness()) best = c;
        }
    return best;
}

TEST_F(VelBtnTest, EachLookPaintsItsPictureAndCaptionColour)
{
    RecordingParent parent;
    ASSERT_TRUE(parent.Make());
    CVelBtn b;
    // The grabs are of the parent, so their coordinates include the button's offset of 20: the
    // point (26, 35) below is (6, 15) in the button.
    ASSERT_TRUE(Attach(b, parent, L"BUTTON", L"保存", BS_PUSHBUTTON, CRect(20, 20, 120, 50), 5));
    ASSERT_TRUE(b.GetBackgroundImage(0)->IsValid());
    const QPoint inside(26, 35); // left of the caption, inside the frame
    const QRect caption(50, 25, 40, 20);

    QImage img = Grab(parent.m_hWnd);
    EXPECT_EQ(img.pixelColor(inside), SkinPixel(kNormal, 30, 14));
    EXPECT_EQ(Ink(img, caption), QColor(60, 60, 60));

    MouseMove(b.m_hWnd, POINT{10, 10});
    EXPECT_EQ(b.GetDrawState(), CVelBtn::STATE_HOVER);
    img = Grab(parent.m_hWnd);
    EXPECT_EQ(img.pixelColor(inside), SkinPixel(kOn, 30, 14));

    b.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(b.GetDrawState(), CVelBtn::STATE_PRESSED);
    img = Grab(parent.m_hWnd);
    EXPECT_EQ(img.pixelColor(inside), SkinPixel(kPress, 30, 14));
    b.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(b.GetDrawState(), CVelBtn::STATE_HOVER);

    MouseAway();
    // Leaving is reported through the message queue, so it has to be pumped for. Only the end of
    // hover is awaited, as the press may already have given the button the focus.
    ASSERT_TRUE(PumpUntil([&] { return b.GetDrawState() != CVelBtn::STATE_HOVER; }));
    b.SetFocus();
    EXPECT_EQ(b.GetDrawState(), CVelBtn::STATE_FOCUSED);
    img = Grab(parent.m_hWnd);
    EXPECT_EQ(img.pixelColor(inside), SkinPixel(kOn, 30, 14));

    // Disabled wins over everything the mouse does.
    b.EnableWindow(FALSE);
    MouseMove(b.m_hWnd, POINT{10, 10});
    b.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(b.GetDrawState(), CVelBtn::STATE_DISABLED);
    img = Grab(parent.m_hWnd);
    // Disabled uses the normal picture, so the grey caption is what tells the two looks apart.
    EXPECT_EQ(img.pixelColor(inside), SkinPixel(kNormal, 30, 14));
    EXPECT_EQ(Ink(img, caption), QColor(190, 190, 190));
}

TEST_F(VelBtnTest, RestingAndLeavingTellTheParent)
{
    RecordingParent parent;
    ASSERT_TRUE(parent.Make());
    CVelBtn b;
    ASSERT_TRUE(Attach(b, parent, L"BUTTON", L"更多", 0, CRect(20, 20, 120, 50), 77));
    // A point no other test used: the windowing system drops moves to where the pointer already is.
    MouseMove(b.m_hWnd, POINT{31, 11});
    // Notice 0x2341 carries the control id in wParam, and in lParam 1 for resting or 0 for
    // leaving. It comes some time after the move, hence the wait.
    ASSERT_TRUE(PumpUntil([&] { return parent.Of(0x2341).size() == 1; }));
    EXPECT_EQ(parent.Of(0x2341)[0].wParam, 77u);
    EXPECT_EQ(parent.Of(0x2341)[0].lParam, 1);

    // After the hover notice, leaving without moving again says nothing.
    MouseAway();
    ASSERT_TRUE(PumpUntilSettled(parent.m_hWnd));
    EXPECT_EQ(parent.Of(0x2341).size(), 1u);

    MouseMove(b.m_hWnd, POINT{12, 12});
    MouseMove(b.m_hWnd, POINT{14, 12});
    MouseAway();
    ASSERT_TRUE(PumpUntil([&] {
        // Only the last notice is examined, since another hover notice may come before the leave.
        auto m = parent.Of(0x2341);
        return !m.empty() && m.back().lParam == 0;
    }));
    EXPECT_EQ(parent.Of(0x2341).back().wParam, 77u);

    Click(b.m_hWnd, POINT{10, 10});
    EXPECT_EQ(std::count(parent.commands.begin(), parent.commands.end(), std::make_pair(77u, UINT(BN_CLICKED))), 1);
}

TEST_F(VelBtnTest, FallbacksOfPicturesColoursAndLogos)
{
    CVelBtn b;
    b.SetBackgroundImage(L"\\images\\btn\\public\\btn_normal.png", L"\\images\\btn\\public\\btn_on.png",
                         L"\\images\\btn\\public\\btn_down.png", L"", L"");
    // The two empty paths fall back to different pictures: focused borrows hover's, disabled
    // borrows normal's. Comparing pointers shows that the same image object is returned.
    EXPECT_EQ(b.GetBackgroundImage(CVelBtn::STATE_FOCUSED), b.GetBackgroundImage(CVelBtn::STATE_HOVER));
    EXPECT_EQ(b.GetBackgroundImage(CVelBtn::STATE_DISABLED), b.GetBackgroundImage(CVelBtn::STATE_NORMAL));
    EXPECT_NE(b.GetBackgroundImage(CVelBtn::STATE_PRESSED), b.GetBackgroundImage(CVelBtn::STATE_NORMAL));

    // A colour of 0 means not given and falls back to the normal colour, so black cannot be asked
    // for in these places. In the next call pressed is 0 and therefore gets (1, 2, 3).
    b.SetTextColor(RGB(1, 2, 3), 0, 0, 0, 0);
    for (int s = 0; s < CVelBtn::STATE_COUNT; ++s) EXPECT_EQ(b.GetTextColor(s), RGB(1, 2, 3)) << s;
    b.SetTextColor(RGB(1, 2, 3), RGB(4, 5, 6), 0, 0, RGB(7, 8, 9));
    EXPECT_EQ(b.GetTextColor(CVelBtn::STATE_HOVER), RGB(4, 5, 6));
    EXPECT_EQ(b.GetTextColor(CVelBtn::STATE_PRESSED), RGB(1, 2, 3));
    EXPECT_EQ(b.GetTextColor(CVelBtn::STATE_DISABLED), RGB(7, 8, 9));

    // Red mode replaces the colours set above: the normal caption turns white, and disabled goes
    // from (7, 8, 9) to the usual grey.
    b.SetRedBtn(1);
    EXPECT_EQ(b.GetTextColor(CVelBtn::STATE_NORMAL), RGB(255, 255, 255));
    EXPECT_EQ(b.GetTextColor(CVelBtn::STATE_DISABLED), RGB(190, 190, 190));
    EXPECT_TRUE(b.GetBackgroundImage(CVelBtn::STATE_NORMAL)->IsValid());

    b.SetLogoImage(L"\\images\\toolbar\\add.png", nullptr, nullptr, CPoint(0, 0), CPoint(0, 0));
    for (int s = 0; s < CVelBtn::STATE_COUNT; ++s)
        EXPECT_EQ(b.GetLogoImage(s), b.GetLogoImage(CVelBtn::STATE_NORMAL)) << s;

    // Static mode drops the normal picture but keeps the hover one, so the button still reacts to
    // the mouse.
    b.SetStaticMode();
    EXPECT_FALSE(b.GetBackgroundImage(CVelBtn::STATE_NORMAL)->IsValid());
    EXPECT_TRUE(b.GetBackgroundImage(CVelBtn::STATE_HOVER)->IsValid());
}

TEST_F(VelBtnTest, LogoIsPlacedOnceAndTheCaptionFollowsIt)
{
    RecordingParent parent;
    ASSERT_TRUE(parent.Make());
    CVelBtn b;
    // Both points are zero, which leaves the placing to the button: 5 pixels from the left and
    // centred in height.
    b.SetLogoImage(L"\\images\\toolbar\\add.png", nullptr, nullptr, CPoint(0, 0), CPoint(0, 0));
    ASSERT_TRUE(Attach(b, parent, L"BUTTON", L"新增", 0, CRect(0, 0, 100, 40), 3));
    QImage img = Grab(parent.m_hWnd);
    const int logo = b.GetLogoImage(0)->GetHeight();
    ASSERT_GT(logo, 0);
    EXPECT_EQ(b.GetLogoPos(), CPoint(5, (40 - logo) / 2));
    EXPECT_EQ(b.GetTextPos().x, 5 + b.GetLogoImage(0)->GetWidth());
    EXPECT_EQ(img.pixelColor(5 + logo / 2, (40 - logo) / 2 + 2), SkinPixel("\\images\\toolbar\\add.png", logo / 2, 2));
    // The place is settled by the first paint and then kept. With a logo 16 pixels high, y is (40
    // - 16) / 2 = 12 and stays 12 at height 60, where centring anew would give 22.
    b.MoveWindow(0, 0, 160, 60);
    Grab(parent.m_hWnd);
    EXPECT_EQ(b.GetLogoPos(), CPoint(5, (40 - logo) / 2));
}

TEST_F(VelBtnTest, TipTakesTheCaptionAndIsDroppedWhenTheMouseLeaves)
{
    RecordingParent parent;
    ASSERT_TRUE(parent.Make());
    CVelBtn b;
    ASSERT_TRUE(Attach(b, parent, L"BUTTON", L"", 0, CRect(20, 20, 120, 50), 9));
    Grab(parent.m_hWnd);
    EXPECT_EQ(b.GetButtonTip(), L"");
    // The tip has to follow the caption at once, with no repaint or mouse move in between.
    b.SetWindowTextW(L"打印");
    EXPECT_EQ(b.GetButtonTip(), L"打印");
    // A point of its own again, so that the move is not dropped as a repeat.
    MouseMove(b.m_hWnd, POINT{41, 13});
    ASSERT_TRUE(PumpUntil([&] { return b.HasToolTip(); }));
    MouseAway();
    EXPECT_TRUE(PumpUntil([&] { return !b.HasToolTip(); }));
}

} // namespace
