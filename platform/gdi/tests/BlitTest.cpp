/*
 * Tests copying, stretching, blending, gradients, raster operations, origins and direct bitmap
 * access by drawing on tiny pictures and comparing pixels. A typical test fills a source and a
 * target Canvas with known colours, makes one call on the target's context, and reads the result
 * with At or CountNot. The expected values are worked out by hand from the sizes and colours.
 * Probes sit on the first and last pixels of an area and just outside it, where off-by-one errors
 * show.
 */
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

    // Doubles the sprite, so its one-pixel frame becomes two pixels wide and its centre covers (4,
    // 4) to (7, 7).
    ASSERT_TRUE(target.dc.TransparentBlt(2, 2, 8, 8, &sprite.dc, 0, 0, 4, 4, RGB(255, 0, 255)));

    EXPECT_EQ(target.At(2, 2), RGB(0, 128, 0));   // frame: the background shows
    EXPECT_EQ(target.At(9, 9), RGB(0, 128, 0));
    EXPECT_EQ(target.At(4, 4), RGB(0, 0, 255));   // centre stretched to 4x4 at (4,4)
    EXPECT_EQ(target.At(7, 7), RGB(0, 0, 255));
    // Exactly the 4 x 4 centre differs from the background, so the stretch left no mixed pixels
    // along its edge. The next check shows that none of the 100 pixels is magenta.
    EXPECT_EQ(target.CountNot(QRect(0, 0, 10, 10), RGB(0, 128, 0)), 16);
    EXPECT_EQ(target.CountNot(QRect(0, 0, 10, 10), RGB(255, 0, 255)), 100);
}

} // namespace

namespace {

// Vertex colours have 16 bits per channel with the 8-bit value in the high byte: 200 becomes
// 0xC800.
TRIVERTEX Vertex(int x, int y, COLORREF c)
{
    return TRIVERTEX{x, y, static_cast<COLOR16>(GetRValue(c) << 8), static_cast<COLOR16>(GetGValue(c) << 8),
                     static_cast<COLOR16>(GetBValue(c) << 8), 0};
}

struct GradientCase {
    ULONG mode;
    bool swapCorners; // the lower-right vertex given first
};

class GradientTest : public GdiTest, public ::testing::WithParamInterface<GradientCase> {};

TEST_P(GradientTest, EndsOnItsTwoColours)
{
    const COLORREF from = RGB(10, 200, 30), to = RGB(250, 40, 120);
    Canvas c(60, 40, RGB(0, 0, 0));
    TRIVERTEX v[2] = {Vertex(5, 5, from), Vertex(55, 35, to)};
    // Position and colour move together, so the expected picture is the same whichever corner
    // comes first.
    if (GetParam().swapCorners) std::swap(v[0], v[1]);
    GRADIENT_RECT r{0, 1};
    ASSERT_TRUE(c.dc.GradientFill(v, 2, &r, 1, GetParam().mode));

    const bool h = GetParam().mode == GRADIENT_FILL_RECT_H;
    // First and last line of the rectangle carry exactly the vertex colours.
    EXPECT_EQ(c.At(5, 5), from);
    // The right and bottom edges are exclusive: a rectangle to (55, 35) has its last pixel at (54,
    // 34).
    EXPECT_EQ(c.At(54, 34), to);
    // A horizontal gradient changes with x alone, so the bottom left pixel still has the first
    // colour; a vertical one changes with y alone, so the top right pixel has it.
    EXPECT_EQ(h ? c.At(5, 34) : c.At(54, 5), from);
    EXPECT_EQ(h ? c.At(54, 5) : c.At(5, 34), to);
    // Halfway the colour lies between the two; outside nothing changed.
    const COLORREF mid = c.At(30, 20);
    // (30, 20) is the middle of the rectangle, where red comes to about 130 and green to about
    // 120. The loose bounds leave room for rounding.
    EXPECT_GT(GetRValue(mid), 10);
    EXPECT_LT(GetRValue(mid), 250);
    EXPECT_LT(GetGValue(mid), 200);
    EXPECT_GT(GetGValue(mid), 40);
    EXPECT_EQ(c.CountNot(QRect(0, 0, 60, 5), RGB(0, 0, 0)), 0);
    // Column 55 is the first one outside the rectangle.
    EXPECT_EQ(c.CountNot(QRect(55, 0, 5, 40), RGB(0, 0, 0)), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, GradientTest,
                         ::testing::Values(GradientCase{GRADIENT_FILL_RECT_H, false},
                                           GradientCase{GRADIENT_FILL_RECT_V, false},
                                           GradientCase{GRADIENT_FILL_RECT_H, true},
                                           GradientCase{GRADIENT_FILL_RECT_V, true}));

TEST_F(BlitTest, GradientFillRefusesTrianglesAndBadIndices)
{
    Canvas c(10, 10);
    TRIVERTEX v[2] = {Vertex(0, 0, RGB(1, 2, 3)), Vertex(10, 10, RGB(4, 5, 6))};
    // With two vertices the valid indices are 0 and 1, so 2 is one past the end.
    GRADIENT_RECT bad{0, 2};
    EXPECT_FALSE(c.dc.GradientFill(v, 2, &bad, 1, GRADIENT_FILL_RECT_H));
    // All indices are in range this time, unlike in the rectangle above.
    GRADIENT_TRIANGLE t{0, 1, 1};
    EXPECT_FALSE(c.dc.GradientFill(v, 2, &t, 1, GRADIENT_FILL_TRIANGLE));
    // Checked after both calls: a refused fill must leave the white canvas untouched.
    EXPECT_EQ(c.CountNot(QRect(0, 0, 10, 10), RGB(255, 255, 255)), 0);
}

TEST_F(BlitTest, AlphaBlendWithConstantAlphaMixes)
{
    Canvas src(4, 4, RGB(255, 0, 0));
    Canvas dst(4, 4, RGB(0, 0, 255));
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 128, 0};
    ASSERT_TRUE(dst.dc.AlphaBlend(0, 0, 4, 4, &src.dc, 0, 0, 4, 4, bf));
    const COLORREF c = dst.At(2, 2);
    // 128 of 255 is about half: red comes to 255 * 128 / 255 = 128 and blue keeps the remaining
    // 127.
    EXPECT_NEAR(GetRValue(c), 128, 2);
    EXPECT_NEAR(GetBValue(c), 127, 2);
    EXPECT_EQ(GetGValue(c), 0);
}

TEST_F(BlitTest, AlphaBlendUsesPremultipliedPerPixelAlpha)
{
    // A 32-bit source: left column opaque green, right column transparent,
    // middle column half-covered green (premultiplied: 0,64,0,128).
    const DWORD bits[3] = {0xFF00FF00u, 0x80004000u, 0x00000000u};
    CBitmap sprite;
    ASSERT_TRUE(sprite.CreateBitmap(3, 1, 1, 32, bits));
    CDC src;
    src.CreateCompatibleDC(nullptr);
    CBitmap* old = src.SelectObject(&sprite);
    Canvas dst(3, 1, RGB(200, 0, 0));
    // A constant alpha of 255 adds nothing, so the result depends on the alpha of each pixel
    // alone.
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(dst.dc.AlphaBlend(0, 0, 3, 1, &src, 0, 0, 3, 1, bf));
    src.SelectObject(old);

    EXPECT_EQ(dst.At(0, 0), RGB(0, 255, 0));
    const COLORREF half = dst.At(1, 0);
    // The target keeps 127/255 of its red, 200 * 127 / 255 = about 100. Green is added as it
    // stands, 64; multiplying it by alpha a second time would give 32.
    EXPECT_NEAR(GetRValue(half), 100, 2);
    EXPECT_NEAR(GetGValue(half), 64, 2);
    EXPECT_EQ(dst.At(2, 0), RGB(200, 0, 0));
}

TEST_F(BlitTest, AlphaBlendRefusesASourceRectangleOutsideTheBitmap)
{
    Canvas src(4, 4, RGB(255, 0, 0));
    Canvas dst(8, 8, RGB(0, 0, 255));
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, 0};
    // Starting at (2, 2), a 4 x 4 source reaches to 6 in a bitmap only 4 wide. The whole call must
    // fail without drawing even the part that exists.
    EXPECT_FALSE(dst.dc.AlphaBlend(0, 0, 8, 8, &src.dc, 2, 2, 4, 4, bf));
    EXPECT_EQ(dst.CountNot(QRect(0, 0, 8, 8), RGB(0, 0, 255)), 0);
}

TEST_F(BlitTest, BitBltCopiesAndStretchBltScales)
{
    Canvas src(4, 2, RGB(255, 255, 255));
    src.dc.FillSolidRect(0, 0, 2, 2, RGB(255, 0, 0));
    Canvas dst(10, 10, RGB(0, 0, 0));
    ASSERT_TRUE(dst.dc.BitBlt(1, 1, 4, 2, &src.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(dst.At(1, 1), RGB(255, 0, 0));
    // Target (3, 2) takes source pixel (2, 1), the first white column; (5, 1) lies just right of
    // the copy.
    EXPECT_EQ(dst.At(3, 2), RGB(255, 255, 255));
    EXPECT_EQ(dst.At(5, 1), RGB(0, 0, 0));

    ASSERT_TRUE(dst.dc.StretchBlt(0, 4, 8, 4, &src.dc, 0, 0, 4, 2, SRCCOPY));
    // Both directions double, so red fills columns 0 to 3 and white columns 4 to 7, in rows 4 to
    // 7.
    EXPECT_EQ(dst.At(3, 7), RGB(255, 0, 0));
    EXPECT_EQ(dst.At(4, 4), RGB(255, 255, 255));
    EXPECT_EQ(dst.At(8, 4), RGB(0, 0, 0));
}

TEST_F(BlitTest, BitBltShowsA32BitBitmapsColoursWhateverItsAlphaByte)
{
    // Two rows of three: alpha 0, 0x80 and 0xFF under plain colours, as a
    // screen shows a 32-bit bitmap; every pixel of both rows.
    const DWORD bits[6] = {0x000000FFu, 0x8000FF00u, 0xFFFF0000u, 0x00FF0000u, 0x00000000u, 0x7F0000FFu};
    CBitmap picture;
    ASSERT_TRUE(picture.CreateBitmap(3, 2, 1, 32, bits));
    CDC src;
    src.CreateCompatibleDC(nullptr);
    CBitmap* old = src.SelectObject(&picture);
    Canvas dst(5, 4, RGB(200, 200, 200));
    ASSERT_TRUE(dst.dc.BitBlt(1, 1, 3, 2, &src, 0, 0, SRCCOPY));
    src.SelectObject(old);
    // The bits are written as alpha, red, green, blue: the fourth, 0x00FF0000, has alpha 0 and
    // must still show as red.
    const COLORREF expected[2][3] = {{RGB(0, 0, 255), RGB(0, 255, 0), RGB(255, 0, 0)},
                                     {RGB(255, 0, 0), RGB(0, 0, 0), RGB(0, 0, 255)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(expected[y][x], dst.At(1 + x, 1 + y)) << x << "," << y;
    EXPECT_EQ(RGB(200, 200, 200), dst.At(4, 1));
}

TEST_F(BlitTest, BitBltRasterOperations)
{
    struct Case {
        DWORD rop;
        COLORREF expected;
    };
    const COLORREF s = RGB(0xF0, 0x0F, 0x33), d = RGB(0x3C, 0x3C, 0xFF);
    // Each result is worked out per channel. For red, 0xF0 and 0x3C give 0x30 with AND, 0xFC with
    // OR and 0xCC with XOR; DSTINVERT turns 0x3C into 0xC3 and ignores the source.
    const Case cases[] = {
        {SRCCOPY, s},
        {SRCAND, RGB(0x30, 0x0C, 0x33)},
        {SRCPAINT, RGB(0xFC, 0x3F, 0xFF)},
        {SRCINVERT, RGB(0xCC, 0x33, 0xCC)},
        {NOTSRCCOPY, RGB(0x0F, 0xF0, 0xCC)},
        {DSTINVERT, RGB(0xC3, 0xC3, 0x00)},
        {BLACKNESS, RGB(0, 0, 0)},
        {WHITENESS, RGB(255, 255, 255)},
    };
    for (const Case& c : cases) {
        // Fresh canvases for each case, since every operation changes the target.
        Canvas src(2, 2, s);
        Canvas dst(2, 2, d);
        ASSERT_TRUE(dst.dc.BitBlt(0, 0, 2, 2, &src.dc, 0, 0, c.rop)) << std::hex << c.rop;
        EXPECT_EQ(dst.At(1, 1), c.expected) << std::hex << c.rop;
        // The result is opaque and reads back the same through the context.
        EXPECT_EQ(dst.dc.GetPixel(1, 1), c.expected) << std::hex << c.rop;
    }
}

TEST_F(BlitTest, DrawingFollowsTheViewportAndWindowOrigins)
{
    Canvas c(20, 20, RGB(255, 255, 255));
    c.dc.SetViewportOrg(10, 10);
    c.dc.SetWindowOrg(2, 0);
    // Device = logical - window origin + viewport origin, so x is 2 - 2 + 10 = 10. The 3 x 3
    // square ends at (12, 12), and (13, 13) must stay white.
    c.dc.FillSolidRect(2, 0, 3, 3, RGB(1, 2, 3)); // logical (2,0) is device (10,10)
    EXPECT_EQ(c.At(10, 10), RGB(1, 2, 3));
    EXPECT_EQ(c.At(12, 12), RGB(1, 2, 3));
    EXPECT_EQ(c.At(13, 13), RGB(255, 255, 255));
    EXPECT_EQ(c.dc.GetPixel(2, 0), RGB(1, 2, 3));
    POINT p{2, 0};
    c.dc.LPtoDP(&p);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 10);
    c.dc.DPtoLP(&p);
    EXPECT_EQ(p.x, 2);
    EXPECT_EQ(p.y, 0);
}

TEST_F(BlitTest, SelectingTheBitmapOutEndsDrawingIntoIt)
{
    Canvas c(4, 4, RGB(255, 255, 255));
    // With the bitmap out of the context, the black fill below must not reach it.
    c.dc.SelectObject(c.old);
    c.dc.FillSolidRect(0, 0, 4, 4, RGB(0, 0, 0));
    EXPECT_EQ(c.CountNot(QRect(0, 0, 4, 4), RGB(255, 255, 255)), 0);
    // Selects the bitmap in again and keeps the replaced object in c.old, so the canvas ends in
    // the state it began in.
    c.old = c.dc.SelectObject(&c.bitmap);
    c.dc.SetPixel(3, 3, RGB(9, 9, 9));
    EXPECT_EQ(c.At(3, 3), RGB(9, 9, 9));
}

TEST_F(BlitTest, DibSectionBitsAreTheBitmapsPixels)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 3;
    // A negative height asks for rows from the top down, so row 0 comes first in memory; GetObject
    // below still reports a height of 2.
    bi.bmiHeader.biHeight = -2;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP h = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(bits, nullptr);
    // Index 4 is row 1 times 3 pixels plus column 1.
    static_cast<DWORD*>(bits)[4] = 0xFF102030u; // row 1, column 1: BGRA in memory
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    HGDIOBJ old = dc.SelectObject(h);
    EXPECT_EQ(dc.GetPixel(1, 1), RGB(0x10, 0x20, 0x30));
    dc.SetPixel(0, 0, RGB(0xAA, 0xBB, 0xCC));
    dc.SelectObject(old);
    // Drawing through the context shows up in the memory, with the alpha byte set to 0xFF.
    EXPECT_EQ(static_cast<DWORD*>(bits)[0], 0xFFAABBCCu);
    BITMAP bm{};
    ASSERT_EQ(GetObject(h, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
    EXPECT_EQ(bm.bmWidth, 3);
    EXPECT_EQ(bm.bmHeight, 2);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmBits, bits);
    EXPECT_TRUE(DeleteObject(h));
}

TEST_F(BlitTest, GetDIBitsReadsBottomUpRowsWhenAsked)
{
    Canvas c(2, 2, RGB(0, 0, 0));
    c.dc.SetPixel(0, 0, RGB(255, 0, 0)); // top row
    // GetDIBits requires that the bitmap is not selected into a context, so it is taken out first
    // and put back at the end.
    c.dc.SelectObject(c.old);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 2;
    bi.bmiHeader.biHeight = 2; // bottom-up
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    // Two pixels of 3 bytes make 6, and DIB rows are rounded up to a multiple of 4, hence 8 bytes
    // a row.
    BYTE rows[2 * 8] = {};
    ASSERT_EQ(GetDIBits(nullptr, c.bitmap, 0, 2, rows, &bi, DIB_RGB_COLORS), 2);
    // The top row comes second; each 24-bit row is padded to 8 bytes.
    EXPECT_EQ(rows[8 + 2], 255); // red of (0, 0)
    // Pixels are stored blue, green, red, so this is the red of (0, 1) in the bottom row, which
    // stayed black.
    EXPECT_EQ(rows[2], 0);
    c.old = c.dc.SelectObject(&c.bitmap);
}

} // namespace
