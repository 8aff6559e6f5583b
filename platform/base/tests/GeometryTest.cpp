/*
 * Checks the arithmetic of CRect and CPoint with worked values: which edges belong to a rectangle,
 * changes in place that build on one another, and intersection, union and difference with their
 * return values.
 */
#include "VelTest.h"

#include "Geometry.h"

namespace {

TEST(CRect, EdgesAndHitTests)
{
    CRect r(10, 20, 110, 70);
    EXPECT_EQ(100, r.Width());
    EXPECT_EQ(50, r.Height());
    EXPECT_EQ(CPoint(60, 45), r.CenterPoint());
    EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
    EXPECT_FALSE(r.PtInRect(CPoint(110, 20))) << "the right edge lies outside";
    EXPECT_FALSE(r.PtInRect(CPoint(10, 70))) << "the bottom edge lies outside";
    // No width is enough to be empty, whatever the height.
    EXPECT_TRUE(CRect(5, 5, 5, 9).IsRectEmpty());
    EXPECT_TRUE(CRect().IsRectNull());
}

TEST(CRect, ChangesInPlace)
{
    CRect r(0, 0, 100, 40);
    r.DeflateRect(2, 3);
    EXPECT_EQ(CRect(2, 3, 98, 37), r);
    // The four values go to left, top, right and bottom: 2+1, 3+2, 98-3 and 37-4.
    r.DeflateRect(1, 2, 3, 4);
    EXPECT_EQ(CRect(3, 5, 95, 33), r);
    r.OffsetRect(10, -5);
    EXPECT_EQ(CRect(13, 0, 105, 28), r);
    r.InflateRect(3, 0);
    EXPECT_EQ(CRect(10, 0, 108, 28), r);
    CRect n(50, 60, 10, 20);
    n.NormalizeRect();
    EXPECT_EQ(CRect(10, 20, 50, 60), n);
}

TEST(CRect, IntersectUnionSubtract)
{
    struct Case {
        CRect a, b, inter;
        BOOL hit;
    } cases[] = {
        {CRect(0, 0, 10, 10), CRect(5, 5, 20, 20), CRect(5, 5, 10, 10), TRUE},
        {CRect(0, 0, 10, 10), CRect(10, 0, 20, 10), CRect(), FALSE},
        {CRect(0, 0, 10, 10), CRect(2, 2, 4, 4), CRect(2, 2, 4, 4), TRUE},
    };
    for (const auto& c : cases) {
        // Starts out non-empty, so the miss in the second case must really clear it.
        CRect r(1, 1, 2, 2);
        EXPECT_EQ(c.hit, r.IntersectRect(&c.a, &c.b));
        EXPECT_EQ(c.inter, r);
    }
    CRect u;
    EXPECT_TRUE(u.UnionRect(CRect(0, 0, 10, 10), CRect(20, 5, 30, 15)));
    EXPECT_EQ(CRect(0, 0, 30, 15), u);
    CRect s;
    // The result must be one rectangle, so a cut counts only when it leaves one: taking 60 to 100
    // off leaves 0 to 60.
    EXPECT_TRUE(s.SubtractRect(CRect(0, 0, 100, 20), CRect(60, 0, 100, 20)));
    EXPECT_EQ(CRect(0, 0, 60, 20), s);
    EXPECT_TRUE(s.SubtractRect(CRect(0, 0, 100, 20), CRect(40, 0, 60, 20))) << "a hole keeps the whole";
    EXPECT_EQ(CRect(0, 0, 100, 20), s);
}

TEST(CPoint, FromMouseLParamKeepsNegativeCoordinates)
{
    // The low word holds -5 as 65531, so reading it back needs sign extension.
    CPoint p(MAKELPARAM(-5, 300));
    EXPECT_EQ(-5, p.x);
    EXPECT_EQ(300, p.y);
}

} // namespace
