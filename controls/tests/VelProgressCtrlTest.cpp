// The skinned progress bar: caption, its colour switch, and the fill pieces.
#include "SkinTest.h"
#include "VelProgressCtrl.h"

using namespace vel::testing;

namespace {

// Drives a real progress control through CVelProgressCtrl and reads back its caption, caption
// colour, fill width and painted pixels. One test steps a single bar through several positions,
// then clears its text and compares the grabbed parent with pixels of the skin's own images; the
// other gives the bar a range without extent.
class VelProgressCtrlTest : public SkinTest {};

TEST_F(VelProgressCtrlTest, CaptionColourAndFillFollowThePosition)
{
    RecordingParent parent;
    ASSERT_TRUE(parent.Make());
    CVelProgressCtrl bar;
    ASSERT_TRUE(Attach(bar, parent, L"msctls_progress32", L"", WS_BORDER, CRect(10, 10, 120, 30), 50));
    EXPECT_FALSE(bar.GetStyle() & WS_BORDER);
    bar.SetRange(0, 100);
    bar.SetWindowText(L"下载");
    // The bar is 110 pixels wide and its fill starts at 5, so with a range of 100 each position
    // adds one pixel. Positions 45 and 46 sit on either side of the caption's colour switch.
    struct Case {
        int pos;
        const wchar_t* caption;
        COLORREF colour;
        int fill;
    } cases[] = {
        {0, L"下载0% ", RGB(67, 67, 67), 0},
        {45, L"下载45% ", RGB(67, 67, 67), 45},
        {46, L"下载46% ", RGB(255, 255, 255), 46},
        {50, L"下载50% ", RGB(255, 255, 255), 50},
        {100, L"下载100% ", RGB(255, 255, 255), 100},
    };
    for (const Case& c : cases) {
        bar.SetPos(c.pos);
        EXPECT_EQ(bar.GetCaption(), c.caption) << c.pos;
        EXPECT_EQ(bar.GetCaptionColor(), c.colour) << c.pos;
        EXPECT_EQ(bar.GetFillWidth(), c.fill) << c.pos;
    }
    bar.ShowPercent(0);
    EXPECT_EQ(bar.GetCaption(), L"下载");

    // Half way: the middle piece ends at 5 + 50, then the 4-pixel cap; the
    // track shows beyond it.
    bar.SetWindowText(L"");
    bar.SetPos(50);
    QImage img = Grab(parent.m_hWnd);
    const QColor fill = SkinPixel("\\mainframe\\skin\\AppStore\\progress.png", 9, 6);
    const QColor track = SkinPixel("\\mainframe\\skin\\AppStore\\progress_bg.png", 20, 7);
    // The leading 10s are the bar's origin in the parent, whose picture is grabbed.
    EXPECT_EQ(img.pixelColor(10 + 30, 10 + 6), fill);
    EXPECT_EQ(img.pixelColor(10 + 5 + 49, 10 + 6), fill);
    EXPECT_EQ(img.pixelColor(10 + 5 + 60, 10 + 6), track);
    EXPECT_NE(fill, track);
}

TEST_F(VelProgressCtrlTest, EmptyRangeShowsAnEmptyBarInsteadOfDividingByZero)
{
    RecordingParent parent;
    ASSERT_TRUE(parent.Make());
    CVelProgressCtrl bar;
    ASSERT_TRUE(Attach(bar, parent, L"msctls_progress32", L"", 0, CRect(10, 10, 120, 30), 51));
    bar.SetRange(5, 5);
    EXPECT_EQ(bar.GetFillWidth(), 0);
    EXPECT_EQ(bar.GetCaption(), L"0% ");
    // No pixel is compared; the grab makes the painting run with the empty range too.
    Grab(parent.m_hWnd);
}

} // namespace
