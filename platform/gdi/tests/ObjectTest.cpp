/*
 * Exercises device contexts, pens, brushes, fonts, bitmaps and regions together: what a selection
 * gives back, how handles lead to their owners, what SaveDC keeps, and which pixels a clip or
 * shape reaches. Drawing is checked on a Canvas, either by reading single pixels or by counting
 * those that differ from the background. The expected counts rest on right and bottom edges being
 * exclusive. QRect in the counting calls takes a width and height, whereas CRect and the GDI calls
 * mostly take right and bottom edges.
 */
#include "GdiTestSupport.h"

#include <functional>

using vel::testing::Canvas;
using vel::testing::GdiTest;

namespace {

class ObjectTest : public GdiTest {};

TEST_F(ObjectTest, SelectObjectReturnsThePreviousObject)
{
    Canvas c(4, 4);
    CPen red(PS_SOLID, 1, RGB(255, 0, 0)), blue(PS_SOLID, 1, RGB(0, 0, 255));
    CBrush green(RGB(0, 255, 0));
    CFont font;
    font.CreatePointFont(90, L"宋体");

    CPen* first = c.dc.SelectObject(&red);
    ASSERT_NE(first, nullptr);
    // A new context starts with the stock black pen, so the first selection hands back an object
    // that wraps that stock handle.
    EXPECT_EQ(first->m_hObject, GetStockObject(BLACK_PEN));
    EXPECT_EQ(c.dc.SelectObject(&blue), &red); // the owning object, not a copy
    // Puts the black pen back, which the check through plain handles at the end of this test
    // depends on.
    EXPECT_EQ(c.dc.SelectObject(first), &blue);
    EXPECT_EQ(c.dc.GetCurrentPen()->m_hObject, GetStockObject(BLACK_PEN));

    CBrush* oldBrush = c.dc.SelectObject(&green);
    EXPECT_EQ(oldBrush->m_hObject, GetStockObject(WHITE_BRUSH));
    // Selecting a stock object also returns what it replaces, and takes green out of the context.
    EXPECT_EQ(c.dc.SelectStockObject(NULL_BRUSH), &green);
    CFont* oldFont = c.dc.SelectObject(&font);
    EXPECT_EQ(c.dc.SelectObject(oldFont), &font);

    // Through plain handles as well.
    EXPECT_EQ(::SelectObject(c.dc, red), GetStockObject(BLACK_PEN));
    // The plain function works on the same selection as the class: red went in on the call before,
    // so red comes back now.
    EXPECT_EQ(::SelectObject(c.dc, GetStockObject(BLACK_PEN)), static_cast<HGDIOBJ>(red));
}

TEST_F(ObjectTest, HandlesMapBackToTheirObjects)
{
    CBrush brush(RGB(1, 2, 3));
    EXPECT_EQ(CBrush::FromHandle(brush), &brush);
    EXPECT_EQ(CGdiObject::FromHandle(brush.m_hObject), &brush);
    EXPECT_EQ(CPen::FromHandle(reinterpret_cast<HPEN>(brush.m_hObject)), nullptr); // wrong kind
    EXPECT_EQ(GetObjectType(brush), static_cast<DWORD>(OBJ_BRUSH));

    // A handle made by a plain function gets a wrapper that lives with it.
    HPEN h = CreatePen(PS_DASH, 2, RGB(4, 5, 6));
    CPen* p = CPen::FromHandle(h);
    ASSERT_NE(p, nullptr);
    // Asking again gives the same pointer, so the wrapper is kept with the handle and not made
    // anew for each call.
    EXPECT_EQ(CPen::FromHandle(h), p);
    LOGPEN lp{};
    ASSERT_EQ(p->GetLogPen(&lp), static_cast<int>(sizeof(LOGPEN)));
    EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_DASH));
    EXPECT_EQ(lp.lopnWidth.x, 2);
    EXPECT_EQ(lp.lopnColor, RGB(4, 5, 6));
    EXPECT_TRUE(DeleteObject(h));
    // A deleted handle is refused, not read.
    EXPECT_EQ(GetObjectType(h), 0u);
    EXPECT_EQ(CPen::FromHandle(h), nullptr);
    EXPECT_FALSE(DeleteObject(h));

    // Deleting through the handle leaves the owner empty, so its destructor
    // does not delete again.
    CFont f;
    f.CreatePointFont(100, L"Arial");
    // Copied first, because deleting the handle sets the member to null.
    HGDIOBJ fh = f.m_hObject;
    EXPECT_TRUE(DeleteObject(fh));
    EXPECT_EQ(f.m_hObject, nullptr);

    // Stock objects survive DeleteObject.
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), static_cast<DWORD>(OBJ_BRUSH));
}

TEST_F(ObjectTest, DeletingASelectedBitmapLeavesTheContextDrawingOnNothing)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    {
        CBitmap bmp;
        bmp.CreateCompatibleBitmap(&dc, 8, 8);
        // The previous bitmap is not put back, so bmp is destroyed at the end of this block while
        // still selected.
        dc.SelectObject(&bmp);
        dc.FillSolidRect(0, 0, 8, 8, RGB(1, 1, 1));
    }
    // The bitmap is gone; drawing and reading must not touch its memory.
    dc.FillSolidRect(0, 0, 8, 8, RGB(2, 2, 2));
    EXPECT_EQ(dc.GetPixel(5, 5), CLR_INVALID);
}

TEST_F(ObjectTest, SaveDcAndRestoreDcBringBackPenAndClip)
{
    Canvas c(20, 20);
    CPen red(PS_SOLID, 1, RGB(255, 0, 0)), blue(PS_SOLID, 1, RGB(0, 0, 255));
    c.dc.SelectObject(&red);
    c.dc.SetTextColor(RGB(1, 2, 3));
    const int saved = c.dc.SaveDC();
    // SaveDC returns the depth of the save, so the first one is 1, and that number names it for
    // RestoreDC later.
    ASSERT_EQ(saved, 1);

    c.dc.SelectObject(&blue);
    c.dc.SetTextColor(RGB(9, 9, 9));
    c.dc.IntersectClipRect(0, 0, 5, 5);
    c.dc.SetViewportOrg(3, 3);
    CRect box;
    EXPECT_EQ(c.dc.GetClipBox(&box), SIMPLEREGION);
    // The clip was set to 0 to 5 in device pixels before the origin moved by 3, so in logical
    // terms it now runs from 0 - 3 = -3 to 5 - 3 = 2.
    EXPECT_EQ(box, CRect(-3, -3, 2, 2)); // the clip stays put, logical coordinates move
    c.dc.SaveDC();
    // Made after the second save, so going back to the first has to undo this cut as well.
    c.dc.ExcludeClipRect(-3, -3, 0, 0);

    ASSERT_TRUE(c.dc.RestoreDC(saved)); // drops the later save as well
    EXPECT_EQ(c.dc.GetCurrentPen(), &red);
    EXPECT_EQ(c.dc.GetTextColor(), RGB(1, 2, 3));
    EXPECT_EQ(c.dc.GetViewportOrg(), CPoint(0, 0));
    EXPECT_EQ(c.dc.GetClipBox(&box), SIMPLEREGION);
    EXPECT_EQ(box, CRect(0, 0, 20, 20));
    EXPECT_FALSE(c.dc.RestoreDC(-1)); // nothing saved any more

    // The restored clip and pen are the ones used for drawing.
    c.dc.MoveTo(0, 10);
    c.dc.LineTo(20, 10);
    // This pixel lies outside the 5x5 clip and would be blue with the later pen, so red shows that
    // both were restored.
    EXPECT_EQ(c.At(15, 10), RGB(255, 0, 0));
}

TEST_F(ObjectTest, RestoreDcWithMinusOneTakesTheLastSave)
{
    Canvas c(4, 4);
    c.dc.SetBkMode(TRANSPARENT);
    c.dc.SaveDC();
    c.dc.SetBkMode(OPAQUE);
    c.dc.SaveDC();
    c.dc.SetBkMode(TRANSPARENT);
    // The saves hold TRANSPARENT and then OPAQUE. The first restore takes OPAQUE off the top, and
    // the second reaches TRANSPARENT.
    ASSERT_TRUE(c.dc.RestoreDC(-1));
    EXPECT_EQ(c.dc.GetBkMode(), OPAQUE);
    ASSERT_TRUE(c.dc.RestoreDC(-1));
    EXPECT_EQ(c.dc.GetBkMode(), TRANSPARENT);
}

TEST_F(ObjectTest, ClippingLimitsWhatIsDrawn)
{
    Canvas c(20, 20);
    c.dc.IntersectClipRect(5, 5, 15, 15);
    c.dc.ExcludeClipRect(8, 8, 12, 12);
    c.dc.FillSolidRect(0, 0, 20, 20, RGB(0, 0, 0));
    EXPECT_EQ(c.At(4, 4), RGB(255, 255, 255));
    EXPECT_EQ(c.At(5, 5), RGB(0, 0, 0));
    EXPECT_EQ(c.At(14, 14), RGB(0, 0, 0));
    EXPECT_EQ(c.At(15, 15), RGB(255, 255, 255));
    EXPECT_EQ(c.At(10, 10), RGB(255, 255, 255));
    // The clip is 10x10 = 100 pixels with a 4x4 = 16 hole in it, so 84 pixels are painted.
    EXPECT_EQ(c.CountNot(QRect(0, 0, 20, 20), RGB(255, 255, 255)), 100 - 16);
    EXPECT_FALSE(c.dc.PtVisible(10, 10));
    EXPECT_TRUE(c.dc.PtVisible(6, 6));

    CRgn ellipse;
    ellipse.CreateEllipticRgn(0, 0, 20, 20);
    // Selecting a region replaces the clip and does not narrow it, so the hole around (10, 10) can
    // be painted again.
    EXPECT_EQ(c.dc.SelectClipRgn(&ellipse), COMPLEXREGION);
    c.dc.FillSolidRect(0, 0, 20, 20, RGB(255, 0, 0));
    EXPECT_EQ(c.At(10, 10), RGB(255, 0, 0));
    EXPECT_EQ(c.At(0, 0), RGB(255, 255, 255)); // a corner lies outside the ellipse
    // A null region takes the clip away, which lets the corner outside the ellipse be drawn.
    c.dc.SelectClipRgn(nullptr);
    c.dc.SetPixel(0, 0, RGB(0, 255, 0));
    EXPECT_EQ(c.At(0, 0), RGB(0, 255, 0));
}

TEST_F(ObjectTest, RegionsCombineAndHitTest)
{
    CRgn a, b, r;
    a.CreateRectRgn(0, 0, 10, 10);
    b.CreateRectRgn(5, 5, 15, 15);
    // CombineRgn writes into a region that must already exist, so an empty one is made first and
    // reused for each mode.
    r.CreateRectRgn(0, 0, 0, 0);
    struct Case {
        int mode;
        int kind;
        POINT in[2];
        POINT out[2];
    };
    // Region a covers 0 to 9 both ways and b covers 5 to 14, so they share 5 to 9. The point (14,
    // 0) is inside the bounding box of the union but in neither square, and (9, 4) stays in the
    // difference because it lies just above the shared part.
    const Case cases[] = {
        {RGN_AND, SIMPLEREGION, {{5, 5}, {9, 9}}, {{4, 4}, {10, 10}}},
        {RGN_OR, COMPLEXREGION, {{0, 0}, {14, 14}}, {{14, 0}, {15, 15}}},
        {RGN_XOR, COMPLEXREGION, {{0, 0}, {14, 14}}, {{7, 7}, {14, 0}}},
        {RGN_DIFF, COMPLEXREGION, {{0, 0}, {9, 4}}, {{7, 7}, {12, 12}}},
        {RGN_COPY, SIMPLEREGION, {{0, 0}, {9, 9}}, {{10, 10}, {12, 12}}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(r.CombineRgn(&a, &b, k.mode), k.kind) << k.mode;
        for (POINT p : k.in) EXPECT_TRUE(r.PtInRegion(p)) << k.mode << " " << p.x << "," << p.y;
        for (POINT p : k.out) EXPECT_FALSE(r.PtInRegion(p)) << k.mode << " " << p.x << "," << p.y;
    }
    CRgn none;
    none.CreateRectRgn(20, 20, 30, 30);
    // Regions that do not touch leave an empty result, which has a kind of its own and is not
    // reported as an error.
    EXPECT_EQ(r.CombineRgn(&a, &none, RGN_AND), NULLREGION);

    CRect box;
    r.CombineRgn(&a, &b, RGN_OR);
    EXPECT_EQ(r.GetRgnBox(&box), COMPLEXREGION);
    // The box spans both squares, including the two corners that belong to neither.
    EXPECT_EQ(box, CRect(0, 0, 15, 15));
    r.OffsetRgn(100, 0);
    EXPECT_TRUE(r.PtInRegion(100, 0));
    EXPECT_FALSE(r.PtInRegion(0, 0));
}

TEST_F(ObjectTest, RoundAndPolygonRegionsHitTest)
{
    CRgn round, tri;
    ASSERT_TRUE(round.CreateRoundRectRgn(0, 0, 40, 20, 10, 10));
    EXPECT_TRUE(round.PtInRegion(20, 10));
    EXPECT_TRUE(round.PtInRegion(20, 0));
    EXPECT_FALSE(round.PtInRegion(0, 0)); // corners are cut
    // Corner ellipses 10 wide and high have a radius of 5, so (5, 5) is the centre of the first
    // corner's arc and lies inside. The point (20, 0) above is on the straight part of the top
    // edge.
    EXPECT_TRUE(round.PtInRegion(5, 5));

    // The long side runs along x + y = 20: (3, 3) adds up to 6 and is inside, (15, 15) to 30 and
    // is outside.
    const POINT pts[3] = {{0, 0}, {20, 0}, {0, 20}};
    ASSERT_TRUE(tri.CreatePolygonRgn(pts, 3, ALTERNATE));
    EXPECT_TRUE(tri.PtInRegion(3, 3));
    EXPECT_FALSE(tri.PtInRegion(15, 15));
    const RECT inside{1, 1, 4, 4}, outside{15, 15, 19, 19};
    // RectInRegion asks whether any part of the rectangle lies in the region, not whether all of
    // it does.
    EXPECT_TRUE(tri.RectInRegion(&inside));
    EXPECT_FALSE(tri.RectInRegion(&outside));
}

TEST_F(ObjectTest, ShapesCoverTheRectangleUpToItsRightAndBottomEdges)
{
    Canvas c(20, 20);
    CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
    CBrush brush(RGB(0, 0, 255));
    c.dc.SelectObject(&pen);
    c.dc.SelectObject(&brush);
    c.dc.Rectangle(2, 2, 8, 6);
    EXPECT_EQ(c.At(2, 2), RGB(255, 0, 0));
    EXPECT_EQ(c.At(7, 5), RGB(255, 0, 0));
    EXPECT_EQ(c.At(4, 4), RGB(0, 0, 255));
    EXPECT_EQ(c.At(8, 6), RGB(255, 255, 255));
    // Columns 2 to 7 and rows 2 to 5 make 6 * 4 = 24 pixels, border included.
    EXPECT_EQ(c.CountNot(QRect(0, 0, 20, 20), RGB(255, 255, 255)), 24);

    // Without a pen the fill is one pixel smaller.
    c.dc.SelectStockObject(NULL_PEN);
    c.dc.Rectangle(10, 10, 14, 14);
    // The same call with a pen would cover 4x4 pixels; without one it covers 3x3 = 9.
    EXPECT_EQ(c.CountNot(QRect(10, 10, 10, 10), RGB(255, 255, 255)), 9);

    // A line leaves out its last pixel; FrameRect draws one pixel inside.
    Canvas d(20, 20);
    d.dc.MoveTo(1, 1);
    d.dc.LineTo(6, 1);
    EXPECT_EQ(d.CountNot(QRect(0, 0, 20, 3), RGB(255, 255, 255)), 5);
    EXPECT_EQ(d.At(6, 1), RGB(255, 255, 255));
    // The current position still moves to the end point, though that pixel is not drawn.
    EXPECT_EQ(d.dc.GetCurrentPosition(), CPoint(6, 1));
    d.dc.MoveTo(1, 3);
    d.dc.LineTo(4, 6); // a diagonal: (1,3), (2,4), (3,5)
    // The area takes in columns 0 to 4 and rows 3 to 6, so a drawn end point at (4, 6) would be
    // counted.
    EXPECT_EQ(d.CountNot(QRect(0, 3, 5, 4), RGB(255, 255, 255)), 3);
    EXPECT_EQ(d.At(3, 5), RGB(0, 0, 0));
    CBrush frame(RGB(0, 0, 0));
    const RECT fr{5, 5, 10, 10};
    d.dc.FrameRect(&fr, &frame);
    // A 5x5 frame one pixel thick leaves a 3x3 middle: 25 - 9 = 16.
    EXPECT_EQ(d.CountNot(QRect(5, 5, 5, 5), RGB(255, 255, 255)), 16);
    d.dc.Draw3dRect(12, 12, 5, 5, RGB(1, 1, 1), RGB(2, 2, 2));
    EXPECT_EQ(d.At(12, 12), RGB(1, 1, 1));
    EXPECT_EQ(d.At(16, 16), RGB(2, 2, 2));
    // The top right corner takes the second colour, so the right edge wins over the top edge
    // there.
    EXPECT_EQ(d.At(16, 12), RGB(2, 2, 2));
    EXPECT_EQ(d.At(14, 14), RGB(255, 255, 255));
}

TEST_F(ObjectTest, FocusRectangleDrawnTwiceDisappears)
{
    Canvas c(20, 20, RGB(10, 20, 30));
    const QImage before = c.Picture();
    const RECT r{2, 2, 18, 12};
    c.dc.DrawFocusRect(&r);
    EXPECT_GT(c.CountNot(QRect(0, 0, 20, 20), RGB(10, 20, 30)), 10);
    // The area inside the frame stays untouched; only the edge is marked.
    EXPECT_EQ(c.CountNot(QRect(4, 4, 12, 6), RGB(10, 20, 30)), 0);
    c.dc.DrawFocusRect(&r);
    // Drawing the same rectangle again inverts the same pixels back, so the whole picture must
    // match.
    EXPECT_EQ(c.Picture(), before);
}

TEST_F(ObjectTest, SystemColoursAndBrushes)
{
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(255, 255, 255));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(240, 240, 240));
    HBRUSH b = GetSysColorBrush(COLOR_HIGHLIGHT);
    // The same handle comes back each time, so the brush is shared and callers should not delete
    // it.
    EXPECT_EQ(GetSysColorBrush(COLOR_HIGHLIGHT), b);
    LOGBRUSH lb{};
    ASSERT_EQ(GetObject(b, sizeof(lb), &lb), static_cast<int>(sizeof(lb)));
    EXPECT_EQ(lb.lbColor, GetSysColor(COLOR_HIGHLIGHT));
    // (HBRUSH)(COLOR_xxx + 1) fills with that system colour.
    Canvas c(4, 4, RGB(0, 0, 0));
    const RECT r{0, 0, 4, 4};
    // The added 1 keeps the system colour numbered 0 apart from a null brush.
    FillRect(c.dc, &r, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1)));
    EXPECT_EQ(c.At(3, 3), RGB(240, 240, 240));
}

} // namespace

namespace {

TEST_F(ObjectTest, CurvedShapesFillInsideAndLeaveTheCornersAlone)
{
    struct Case {
        const char* name;
        std::function<BOOL(CDC&)> draw;
    };
    // Its edges are the points where the distances from (10, 10) across and down add up to 10, so
    // (3, 10), at a distance of 7, lies inside.
    const POINT diamond[4] = {{10, 0}, {20, 10}, {10, 20}, {0, 10}};
    const Case cases[] = {
        {"Ellipse", [](CDC& dc) { return dc.Ellipse(0, 0, 21, 21); }},
        {"RoundRect", [](CDC& dc) { return dc.RoundRect(0, 0, 21, 21, 12, 12); }},
        {"Polygon", [&](CDC& dc) { return dc.Polygon(diamond, 4); }},
        {"Pie", [](CDC& dc) { return dc.Pie(0, 0, 21, 21, 0, 0, 20, 0); }}, // from upper left round to upper right
    };
    for (const Case& k : cases) {
        // A new canvas for each shape, so the R2_NOP mode set further down does not carry over to
        // the next case.
        Canvas c(21, 21);
        CBrush brush(RGB(0, 0, 255));
        c.dc.SelectObject(&brush);
        c.dc.SelectStockObject(NULL_PEN);
        ASSERT_TRUE(k.draw(c.dc)) << k.name;
        EXPECT_EQ(c.At(0, 0), RGB(255, 255, 255)) << k.name;
        EXPECT_EQ(c.At(20, 0), RGB(255, 255, 255)) << k.name;
        // This point near the middle of the left side lies inside all four shapes. The pie has it
        // too, since only the wedge at the top is left open.
        EXPECT_EQ(c.At(3, 10), RGB(0, 0, 255)) << k.name;
        // R2_NOP leaves the picture as it is.
        const QImage before = c.Picture();
        // Red differs from the blue already there, so any pixel drawn in spite of R2_NOP would
        // change the picture.
        CBrush red(RGB(255, 0, 0));
        c.dc.SelectObject(&red);
        c.dc.SetROP2(R2_NOP);
        ASSERT_TRUE(k.draw(c.dc)) << k.name;
        EXPECT_EQ(c.Picture(), before) << k.name;
        // Takes red out of the context before it is destroyed at the end of this turn.
        c.dc.SelectStockObject(WHITE_BRUSH);
    }
}

} // namespace
