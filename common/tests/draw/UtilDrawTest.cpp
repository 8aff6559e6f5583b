// Wrapped text drawn character by character, and the position stepping it
// rests on.
#include <QImage>

#include "AfxGdi.h"
#include "GdiQt.h"
#include "UiTest.h"
#include "Util.h"

namespace {

struct StepCase {
    CPoint origin;
    CPoint pos;
    int right;
    int lineHeight;
    int step;
    int count;
    CPoint expected;
};

TEST(UtilDraw, MovePosStepsRightAndWrapsToTheOrigin)
{
    const StepCase cases[] = {
        {{0, 0}, {5, 5}, 3, 20, 4, 1, {5, 5}},         // edge left of one step: nothing moves
        {{10, 20}, {0, 0}, 100, 16, 8, 1, {18, 20}},   // pulled to the origin first
        {{10, 20}, {90, 20}, 100, 16, 8, 1, {98, 20}},
        {{10, 20}, {90, 20}, 100, 16, 8, 2, {10, 36}}, // passes the edge: next line
        {{10, 20}, {96, 20}, 100, 16, 8, 4, {34, 36}},
        {{10, 20}, {92, 20}, 100, 16, 8, 1, {100, 20}}, // on the edge is still inside
        {{0, 0}, {0, 0}, 50, 10, 5, 0, {0, 0}},
    };
    for (const StepCase& c : cases) {
        CPoint p = c.pos;
        CUtil::MovePos(c.origin, p, c.right, c.lineHeight, c.step, c.count);
        EXPECT_EQ(p, c.expected) << c.pos.x << "," << c.pos.y << " count " << c.count;
    }
}

class DrawText : public ::testing::Test {
protected:
    static void SetUpTestSuite() { vel::testing::EnsureApplication(); }
    void SetUp() override
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateCompatibleBitmap(&dc, 200, 100);
        old = dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, 200, 100, RGB(255, 255, 255));
        font.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, FF_SWISS, L"宋体");
        dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(0, 0, 0));
        ASSERT_TRUE(dc.GetTextMetrics(&tm));
    }
    void TearDown() override { dc.SelectObject(old); }
    // Pixels drawn inside the rectangle.
    int Ink(int x, int y, int w, int h) const
    {
        const QImage img = vel::gdi::BitmapImage(bitmap);
        int n = 0;
        for (int yy = y; yy < y + h; ++yy)
            for (int xx = x; xx < x + w; ++xx)
                if (img.valid(xx, yy) && (img.pixel(xx, yy) & 0xFFFFFF) != 0xFFFFFF) ++n;
        return n;
    }
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
    CFont font;
    TEXTMETRIC tm{};
};

TEST_F(DrawText, ChineseCharactersTakeTheWidestStepAndWrapAtTheEdge)
{
    const int w = tm.tmMaxCharWidth;
    ASSERT_GT(w, tm.tmAveCharWidth);
    // Room for two characters on a line: the third starts the second line.
    const int lines = CUtil::DrawMultLineText(&dc, 0, 0, 2 * w - 1, 20, L"丁丁丁");
    EXPECT_EQ(lines, 1);
    EXPECT_GT(Ink(0, 0, w, 20), 0);
    EXPECT_GT(Ink(w, 0, w, 20), 0);
    EXPECT_GT(Ink(0, 20, w, 20), 0);
    EXPECT_EQ(Ink(w, 20, 200 - w, 80), 0);
}

TEST_F(DrawText, LineBreaksTabsAndTheLineCount)
{
    struct Case {
        int top;
        const wchar_t* text;
        int lines;
    };
    // The count adds the top to the last line's top: (top + y) / height.
    const Case cases[] = {
        {0, L"a", 0}, {0, L"a\nb\nc", 2}, {0, L"a\r\nb", 1}, {0, L"a\r\rb", 2}, {10, L"a\nb", 2}, {30, L"a\nb", 4}, {20, L"", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(CUtil::DrawMultLineText(&dc, 0, c.top, 190, 20, c.text), c.lines) << c.top;

    dc.FillSolidRect(0, 0, 200, 100, RGB(255, 255, 255));
    CUtil::DrawMultLineText(&dc, 0, 0, 190, 20, L"\tx");
    const int tab = 4 * tm.tmAveCharWidth;
    EXPECT_EQ(Ink(0, 0, tab, 20), 0);
    EXPECT_GT(Ink(tab, 0, 2 * tm.tmAveCharWidth, 20), 0);

    // No metrics, no drawing; no line height, no count.
    CDC none;
    EXPECT_EQ(CUtil::DrawMultLineText(&none, 0, 0, 190, 20, L"a"), 0);
    EXPECT_EQ(CUtil::DrawMultLineText(&dc, 0, 40, 190, 0, L"a\nb"), 0);
}

} // namespace
