#include "GdiTestSupport.h"

using vel::testing::Canvas;
using vel::testing::GdiTest;

namespace {

class BlitTest : public GdiTest {};

TEST_F(BlitTest, TransparentBltKeysOutMagenta)
{
    // A 4x4 sprite: magenta frame around a blue 2x2 centre.
    Canvas sprite(4, 4, RGB(255, 0, 255));
    sprite.dc.FillSolidRect(1, 1, 2, 2, RGB(0, 0, 255));
    Canvas target(10, 10, RGB(0, 128, 0));

    ASSERT_TRUE(target.dc.TransparentBlt(2, 2, 8, 8, &sprite.dc, 0, 0, 4, 4, RGB(255, 0, 255)));

    EXPECT_EQ(target.At(2, 2), RGB(0, 128, 0));   // frame: the background shows
    EXPECT_EQ(target.At(9, 9), RGB(0, 128, 0));
    EXPECT_EQ(target.At(4, 4), RGB(0, 0, 255));   // centre stretched to 4x4 at (4,4)
    EXPECT_EQ(target.At(7, 7), RGB(0, 0, 255));
    EXPECT_EQ(target.CountNot(QRect(0, 0, 10, 10), RGB(0, 128, 0)), 16);
    EXPECT_EQ(target.CountNot(QRect(0, 0, 10, 10), RGB(255, 0, 255)), 100);
}

} // namespace
