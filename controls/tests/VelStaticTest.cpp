// The skinned label: drawing formats, link looks, clicks as commands, fonts
// and the group-box frame.
#include "SkinTest.h"
#include "VelStatic.h"

using namespace vel::testing;

namespace {

// Attaches the skinned label to real static controls and checks both what its getters report and
// what it paints. Formats, colours and fonts are set through the label and read back, while
// grabbed pictures of the parent confirm where text and frame lines land. Clicks are followed to
// the parent's list of commands.
class VelStaticTest : public SkinTest {};

TEST_F(VelStaticTest, FormatFollowsTheAlignmentFlagsInTheirOrder)
{
    RecordingParent parent;
    ASSERT_TRUE(parent.Make());
    CVelStatic plain, right;
    ASSERT_TRUE(Attach(plain, parent, L"STATIC", L"名称", 0, CRect(10, 10, 110, 30), 60));
    ASSERT_TRUE(Attach(right, parent, L"STATIC", L"金额", SS_RIGHT, CRect(10, 40, 110, 60), 61));
    const UINT single = DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    EXPECT_EQ(plain.GetDrawFormat(), DT_LEFT | single);
    EXPECT_EQ(right.GetDrawFormat(), DT_RIGHT | single);
    // The setters are called one after another without undoing the earlier ones, so the
    // expectations fix the precedence: right wins over centre, and centre wins over several lines.
    // Word breaking also drops DT_VCENTER, which works only with DT_SINGLELINE.
    plain.EnableMulLine(1);
    EXPECT_EQ(plain.GetDrawFormat(), UINT(DT_WORDBREAK | DT_EDITCONTROL));
    plain.SetAlignCenter(1);
    EXPECT_EQ(plain.GetDrawFormat(), DT_CENTER | single);
    plain.SetAlignRight(1);
    EXPECT_EQ(plain.GetDrawFormat(), DT_RIGHT | single);

    // Right-aligned text ends near the right edge; plain text starts at the left.
    QImage img = Grab(parent.m_hWnd);
    // The label covers x 10 to 110, so its last 40 columns must hold dark text and its first 40
    // none.
    EXPECT_LT(Darkest(img, QRect(70, 42, 40, 16)).lightness(), 150);
    EXPECT_GT(Darkest(img, QRect(10, 42, 40, 16)).lightness(), 200);
}

TEST_F(VelStaticTest, ClicksReachTheParentAsCommandsOfTheLabel)
{
    RecordingParent parent;
    ASSERT_TRUE(parent.Make());
    CVelStatic link;
    ASSERT_TRUE(Attach(link, parent, L"STATIC", L"查看详情", 0, CRect(10, 10, 110, 30), 62));
    // A static control reports clicks to its parent only with SS_NOTIFY; the style was created as
    // 0, so attaching added it.
    EXPECT_TRUE(link.GetStyle() & SS_NOTIFY);
    link.SetHyLink(L"", RGB(74, 154, 227));
    EXPECT_EQ(link.GetTextColor(), RGB(74, 154, 227));
    Click(link.m_hWnd, POINT{10, 10});
    // Each entry pairs a control's id with its notification code; 0 is STN_CLICKED.
    ASSERT_EQ(std::count(parent.commands.begin(), parent.commands.end(), std::make_pair(62u, 0u)), 1);
    link.SetTextColor(RGB(1, 2, 3));
    EXPECT_EQ(link.GetTextColor(), RGB(1, 2, 3));
}

TEST_F(VelStaticTest, LinkTextIsPaintedInItsColour)
{
    RecordingParent parent;
    ASSERT_TRUE(parent.Make());
    CVelStatic link;
    ASSERT_TRUE(Attach(link, parent, L"STATIC", L"■■■■", 0, CRect(10, 10, 110, 30), 63));
    link.SetHyLink(L"", RGB(200, 0, 0));
    link.Invalidate();
    QImage img = Grab(parent.m_hWnd);
    // The solid squares of the caption leave pixels in the pure text colour, so an exact
    // comparison is possible.
    EXPECT_EQ(Darkest(img, QRect(10, 10, 100, 20)), QColor(200, 0, 0));
}

TEST_F(VelStaticTest, FontAndCursorSettersKeepWhatTheyShould)
{
    CVelStatic s;
    HCURSOR before = s.GetLinkCursor();
    // The casts choose between the two overloads, a cursor handle and a resource number. Both
    // refuse an empty value with 0 and keep the present cursor.
    EXPECT_EQ(s.SetHyLinkCursor(HCURSOR(nullptr)), 0);
    EXPECT_EQ(s.SetHyLinkCursor(0u), 0);
    EXPECT_EQ(s.GetLinkCursor(), before);
    ASSERT_EQ(s.SetFontSize(0, 0, 0, 1), 1);
    LOGFONT lf{};
    s.GetNormalFont()->GetLogFont(&lf);
    EXPECT_EQ(lf.lfUnderline, 1);
    // A size of 0 gives a height of 12. The third argument raises the weight from 400 to 600, and
    // the fourth sets the underline.
    ASSERT_EQ(s.SetFontSize(0, 0, 0, 0), 1);
    s.GetNormalFont()->GetLogFont(&lf);
    EXPECT_EQ(lf.lfUnderline, 0);
    EXPECT_EQ(lf.lfHeight, 12);
    EXPECT_EQ(lf.lfWeight, 400);
    ASSERT_EQ(s.SetFontSize(16, 0, 1, 0), 1);
    s.GetNormalFont()->GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, 16);
    EXPECT_EQ(lf.lfWeight, 600);
}

TEST_F(VelStaticTest, GroupBoxDrawsItsFrameInTheFrameColour)
{
    RecordingParent parent;
    ASSERT_TRUE(parent.Make());
    CVelStatic box;
    ASSERT_TRUE(Attach(box, parent, L"STATIC", L"", 0, CRect(10, 10, 210, 110), 64));
    box.SetGroupBoxStyle(0, RGB(0, 0, 200), 0);
    box.Invalidate();
    QImage img = Grab(parent.m_hWnd);
    EXPECT_EQ(img.pixelColor(10 + 100, 10), QColor(0, 0, 200));
    EXPECT_EQ(img.pixelColor(10, 10 + 50), QColor(0, 0, 200));
    EXPECT_NE(img.pixelColor(10 + 100, 10 + 50), QColor(0, 0, 200));
}

} // namespace
