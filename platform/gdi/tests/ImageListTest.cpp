/*
 * Fills image lists from a small strip bitmap, draws chosen pieces onto a memory canvas and reads
 * single pixels back. The two drawing tests share MakeStrip, and each creates its list before
 * adding the strip and drawing from it. The last test uses no pixels: it follows a raw handle from
 * its owning list to the point where that list is gone.
 */
#include "GdiTestSupport.h"

using vel::testing::Canvas;
using vel::testing::GdiTest;

namespace {

class ImageListTest : public GdiTest {
protected:
    // A strip of three 2x2 pieces: red, magenta, blue; the red piece has a
    // magenta corner.
    void MakeStrip(CBitmap& strip)
    {
        Canvas c(6, 2, RGB(255, 0, 0));
        c.dc.FillSolidRect(2, 0, 2, 2, RGB(255, 0, 255));
        c.dc.FillSolidRect(4, 0, 2, 2, RGB(0, 0, 255));
        // Comes after the fills, since the red fill covers this pixel too.
        c.dc.SetPixel(0, 0, RGB(255, 0, 255));
        strip.Attach(vel::gdi::CreateBitmapFromImage(c.Picture()));
    }
};

TEST_F(ImageListTest, AddsPiecesAndDrawsThemByIndexWithTheMaskColourLeftOut)
{
    CImageList list;
    ASSERT_TRUE(list.Create(2, 2, ILC_COLOR32 | ILC_MASK, 4, 4));
    CBitmap strip;
    MakeStrip(strip);
    EXPECT_EQ(list.Add(&strip, RGB(255, 0, 255)), 0);
    EXPECT_EQ(list.GetImageCount(), 3);
    // Six pixels of strip at a piece width of 2 make three pieces, so the first Add answers 0 and
    // this one 3. Indexes 0 to 5 are then in use, and 6 is the first one refused below.
    EXPECT_EQ(list.Add(&strip, RGB(255, 0, 255)), 3);

    Canvas c(8, 4, RGB(0, 255, 0));
    ASSERT_TRUE(list.Draw(&c.dc, 0, CPoint(0, 0), ILD_TRANSPARENT));
    ASSERT_TRUE(list.Draw(&c.dc, 2, CPoint(4, 0), ILD_NORMAL));
    EXPECT_EQ(c.At(0, 0), RGB(0, 255, 0)); // magenta corner left out
    EXPECT_EQ(c.At(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(c.At(5, 1), RGB(0, 0, 255));
    EXPECT_EQ(c.At(2, 0), RGB(0, 255, 0));
    EXPECT_FALSE(list.Draw(&c.dc, 6, CPoint(0, 0), ILD_NORMAL));

    // A background colour fills behind ILD_NORMAL only.
    list.SetBkColor(RGB(9, 9, 9));
    // Piece 1 is wholly the mask colour, so only what lies behind it can show.
    ASSERT_TRUE(list.Draw(&c.dc, 1, CPoint(0, 2), ILD_NORMAL));
    ASSERT_TRUE(list.Draw(&c.dc, 1, CPoint(2, 2), ILD_TRANSPARENT));
    EXPECT_EQ(c.At(0, 2), RGB(9, 9, 9));
    EXPECT_EQ(c.At(2, 2), RGB(0, 255, 0));

    EXPECT_TRUE(list.Remove(0));
    EXPECT_EQ(list.GetImageCount(), 5);
    // An index of -1 empties the whole list.
    EXPECT_TRUE(list.Remove(-1));
    EXPECT_EQ(list.GetImageCount(), 0);
}

TEST_F(ImageListTest, WithoutTheMaskFlagNothingIsTransparent)
{
    CImageList list;
    ASSERT_TRUE(list.Create(2, 2, ILC_COLOR24, 1, 1));
    CBitmap strip;
    MakeStrip(strip);
    list.Add(&strip, RGB(255, 0, 255));
    Canvas c(2, 2, RGB(0, 255, 0));
    list.Draw(&c.dc, 0, CPoint(0, 0), ILD_TRANSPARENT);
    EXPECT_EQ(c.At(0, 0), RGB(255, 0, 255));
    int cx = 0, cy = 0;
    EXPECT_TRUE(list.GetIconSize(&cx, &cy));
    EXPECT_EQ(cx, 2);
    EXPECT_EQ(cy, 2);
}

TEST_F(ImageListTest, HandlesMapBackAndDieWithTheirOwner)
{
    HIMAGELIST h = nullptr;
    {
        CImageList list;
        list.Create(16, 16, ILC_COLOR32, 0, 1);
        h = list;
        EXPECT_EQ(CImageList::FromHandle(h), &list);
    }
    EXPECT_EQ(CImageList::FromHandle(h), nullptr);
    EXPECT_EQ(ImageList_GetImageCount(h), 0);
}

} // namespace
