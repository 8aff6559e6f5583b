/*
 * Draws and measures text through a device context on a small Canvas, then checks the pixels read
 * back from its picture. The fixture's font is selected into the context before any text call,
 * since both drawing and measuring depend on it. Ink reduces a picture to the rectangle that holds
 * its marks, so a test can ask where text landed without knowing glyph shapes. Expected sizes come
 * mostly from GetTextMetrics and GetTextExtent at run time rather than from fixed numbers. The
 * later tests hold the results against Qt's own font metrics and painter.
 */
#include "GdiTestSupport.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

using vel::testing::Canvas;
using vel::testing::GdiTest;

namespace {

class TextTest : public GdiTest {
protected:
    void SetUp() override
    {
        // A negative height asks for a character size of 12 pixels, not a line height of 12; the
        // line height is larger and is read from tmHeight where a test needs it.
        font.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, FF_SWISS, L"宋体");
    }
    // A member outlives the canvases, which are locals of the test bodies, so a context is gone
    // before the font still selected in it.
    CFont font;
};

// The columns of r that hold a pixel other than the background.
QRect Ink(const Canvas& c, const QRect& r, COLORREF bg)
{
    // One copy of the picture serves the whole scan; asking for it per pixel would repeat that
    // work for each x and y.
    const QImage img = c.Picture();
    QRect ink;
    // QRect's right() and bottom() are the last column and row inside it, hence <= in both loops.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (vel::gdi::FromQRgb(img.pixel(x, y)) != bg) ink |= QRect(x, y, 1, 1);
    // Without a mark the result stays a null rectangle, so callers check isEmpty() before they use
    // its edges.
    return ink;
}

TEST_F(TextTest, ChineseTextRendersInsideItsBox)
{
    Canvas c(200, 40);
    c.dc.SelectObject(&font);
    c.dc.SetBkMode(TRANSPARENT);
    c.dc.SetTextColor(RGB(60, 60, 60));
    CRect r(10, 5, 190, 35);
    c.dc.DrawText(L"会员管理", -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    // The search covers the whole canvas, not just the box, so ink that strayed outside would be
    // found.
    const QRect ink = Ink(c, QRect(0, 0, 200, 40), RGB(255, 255, 255));
    ASSERT_FALSE(ink.isEmpty());
    // The CRect's right and bottom edges are exclusive: 10..190 by 5..35 is the QRect at (10, 5)
    // of 180 by 30.
    EXPECT_TRUE(QRect(10, 5, 180, 30).contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    // Four glyphs of a 12-pixel font: ink spreads over most of 48 pixels.
    EXPECT_GE(ink.width(), 36);
    // Four advances of 12 pixels make 48; the upper bound leaves 4 pixels of slack.
    EXPECT_LE(ink.width(), 52);
    // Enough pixels to be glyphs, not a missing-glyph box.
    EXPECT_GT(c.CountNot(ink, RGB(255, 255, 255)), 60);
}

TEST_F(TextTest, EndEllipsisFitsTheRectangle)
{
    Canvas c(300, 30);
    c.dc.SelectObject(&font);
    c.dc.SetBkMode(TRANSPARENT);
    c.dc.SetTextColor(RGB(0, 0, 0));
    const wchar_t* text = L"这是一段很长很长的商品名称，在标签里放不下 Long product name";
    // DT_CALCRECT only measures and draws nothing, so the canvas is still blank for the real
    // drawing below. The width check proves that the text cannot fit the 100-pixel box and has to
    // be shortened.
    CRect full(0, 0, 1000, 30);
    c.dc.DrawText(text, -1, &full, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    ASSERT_GT(full.Width(), 100);

    CRect r(10, 0, 110, 30);
    c.dc.DrawText(text, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    const QRect ink = Ink(c, QRect(0, 0, 300, 30), RGB(255, 255, 255));
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 10);
    // The box ends before column 110, so 109 is the last column that ink may touch.
    EXPECT_LE(ink.right(), 109);
    // The text ends in dots: the last ink columns are short marks on the
    // baseline, so the top half of the last 4 columns stays empty.
    const QRect tail(ink.right() - 3, ink.top(), 4, ink.height() / 2);
    EXPECT_EQ(c.CountNot(tail, RGB(255, 255, 255)), 0);
}

TEST_F(TextTest, CalcRectMeasuresOneOrManyLines)
{
    // Nothing is drawn here, so the canvas can be smaller than the texts; it only supplies a
    // context to measure with.
    Canvas c(10, 10);
    c.dc.SelectObject(&font);
    TEXTMETRIC tm{};
    ASSERT_TRUE(c.dc.GetTextMetrics(&tm));
    const int lineH = tm.tmHeight;
    ASSERT_GT(lineH, 0);

    // Starts as one pixel at (5, 5), so the checks show that measuring resizes the rectangle and
    // keeps its left edge.
    CRect one(5, 5, 6, 6);
    const int h1 = c.dc.DrawText(L"库存", -1, &one, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(h1, lineH);
    EXPECT_EQ(one.left, 5);
    EXPECT_EQ(one.Height(), lineH);
    EXPECT_EQ(one.Width(), c.dc.GetTextExtent(CString(L"库存")).cx);

    CRect lines(0, 0, 1000, 0);
    // Both "\r\n" and a lone "\n" count as one break, which makes three lines; the width is that
    // of the widest, the middle one.
    EXPECT_EQ(c.dc.DrawText(L"一\r\n二二\n三", -1, &lines, DT_CALCRECT), 3 * lineH);
    EXPECT_EQ(lines.Width(), c.dc.GetTextExtent(CString(L"二二")).cx);

    // Word breaking at a width of about five characters makes several lines,
    // none wider than the rectangle.
    const int width = c.dc.GetTextExtent(CString(L"五个汉字呀")).cx;
    CRect wrapped(0, 0, width, 0);
    const int hw = c.dc.DrawText(L"商品名称很长需要折行显示才能看全", -1, &wrapped, DT_CALCRECT | DT_WORDBREAK);
    // Sixteen characters at five to a line break as 5 + 5 + 5 + 1, hence four lines.
    EXPECT_EQ(hw, 4 * lineH);
    EXPECT_LE(wrapped.Width(), width);

    // The rectangle is exactly as wide as the first two words, so they must stay together and only
    // "gamma" moves to a second line.
    CRect words(0, 0, c.dc.GetTextExtent(CString(L"alpha beta")).cx, 0);
    EXPECT_EQ(c.dc.DrawText(L"alpha beta gamma", -1, &words, DT_CALCRECT | DT_WORDBREAK), 2 * lineH);
}

TEST_F(TextTest, EditControlShowsOnlyWholeLinesAndEndsWithDots)
{
    TEXTMETRIC tm{};
    Canvas probe(10, 10);
    probe.dc.SelectObject(&font);
    probe.dc.GetTextMetrics(&tm);
    const int width = probe.dc.GetTextExtent(CString(L"五个汉字呀")).cx;
    const wchar_t* text = L"商品名称很长需要折行显示才能看全";
    // Room for two and a half lines: two are drawn.
    const int height = tm.tmHeight * 5 / 2;
    Canvas plain(width, 60), dots(width, 60);
    for (Canvas* c : {&plain, &dots}) {
        c->dc.SelectObject(&font);
        c->dc.SetTextColor(RGB(0, 0, 0));
    }
    // With a line height of 16, for example, the rectangle is 40 high: two lines end at 32 and a
    // third would need 48.
    CRect r(0, 0, width, height);
    // The return value counts the lines drawn, not the height the whole text would need.
    EXPECT_EQ(plain.dc.DrawText(text, -1, &r, DT_WORDBREAK | DT_EDITCONTROL), 2 * tm.tmHeight);
    dots.dc.DrawText(text, -1, &r, DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS);
    // Two lines cover rows 0 to 2 * tmHeight - 1, so the last inked row must lie below that
    // product. A half-drawn third line would break this.
    EXPECT_LT(Ink(plain, QRect(0, 0, width, 60), RGB(255, 255, 255)).bottom(), 2 * tm.tmHeight);
    // The first line is the same; the second differs by its dots.
    EXPECT_EQ(plain.Picture().copy(0, 0, width, tm.tmHeight), dots.Picture().copy(0, 0, width, tm.tmHeight));
    // Together with the equal first line, this places the difference in the rows below it.
    EXPECT_NE(plain.Picture(), dots.Picture());
}

TEST_F(TextTest, HorizontalAlignmentPlacesTheText)
{
    struct Case {
        UINT format;
        int expectedLeft; // where the ink starts, given the text width w
    };
    Canvas probe(10, 10);
    probe.dc.SelectObject(&font);
    const int w = probe.dc.GetTextExtent(CString(L"HH")).cx;
    // With w = 18 the three starts are 0, 41 and 82.
    const Case cases[] = {{DT_LEFT, 0}, {DT_CENTER, (100 - w) / 2}, {DT_RIGHT, 100 - w}};
    for (const Case& k : cases) {
        Canvas c(100, 20);
        c.dc.SelectObject(&font);
        c.dc.SetTextColor(RGB(0, 0, 0));
        CRect r(0, 0, 100, 20);
        c.dc.DrawText(L"HH", -1, &r, k.format | DT_SINGLELINE | DT_VCENTER);
        const QRect ink = Ink(c, QRect(0, 0, 100, 20), RGB(255, 255, 255));
        ASSERT_FALSE(ink.isEmpty());
        // Ink begins a little inside the advance width because a glyph has blank space at its
        // sides; two pixels allow for that.
        EXPECT_NEAR(ink.left(), k.expectedLeft, 2) << k.format;
        EXPECT_NEAR(ink.center().y(), 10, 3) << k.format;
    }
}

TEST_F(TextTest, OpaqueModeFillsTheTextBoxWithTheBackgroundColour)
{
    Canvas c(100, 20);
    c.dc.SelectObject(&font);
    c.dc.SetBkMode(OPAQUE);
    c.dc.SetBkColor(RGB(0, 0, 255));
    c.dc.SetTextColor(RGB(255, 255, 0));
    c.dc.TextOut(0, 0, CString(L"ab"));
    const CSize size = c.dc.GetTextExtent(CString(L"ab"));
    // The corners of the text box are checked because no glyph stroke is expected there, so they
    // show the fill.
    EXPECT_EQ(c.At(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(c.At(size.cx - 1, size.cy - 1), RGB(0, 0, 255));
    // Beyond the measured width the canvas keeps its white, so the fill is no wider than the text.
    EXPECT_EQ(c.At(size.cx + 1, 0), RGB(255, 255, 255));
}

TEST_F(TextTest, PrefixMarksAreNotDrawn)
{
    Canvas a(100, 20), b(100, 20);
    for (Canvas* c : {&a, &b}) {
        c->dc.SelectObject(&font);
        c->dc.SetTextColor(RGB(0, 0, 0));
    }
    CRect r(0, 0, 100, 20);
    a.dc.DrawText(L"A&&B", -1, &r, DT_SINGLELINE);
    // DT_NOPREFIX takes the ampersand as it stands, which gives the picture the escaped pair has
    // to match.
    b.dc.DrawText(L"A&B", -1, &r, DT_SINGLELINE | DT_NOPREFIX);
    // "A&&B" shows as "A&B".
    EXPECT_EQ(a.Picture(), b.Picture());
    CRect m(0, 0, 100, 0);
    const int h = a.dc.DrawText(L"&File", -1, &m, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(h, m.Height());
    // The mark itself takes no width: "&File" measures as "File".
    EXPECT_EQ(m.Width(), a.dc.GetTextExtent(CString(L"File")).cx);
}

TEST_F(TextTest, FontsOfTheOriginalFallBackToTheSamePixelHeight)
{
    struct Case {
        const wchar_t* face;
        int height;
    };
    // Each face has its own height, so a single default size could not satisfy all the cases.
    const Case cases[] = {{L"宋体", -12}, {L"微软雅黑", -14}, {L"Arial", -16}, {L"Tahoma", -11}, {L"", -13}};
    EXPECT_EQ(vel::gdi::ResolveFamily(QStringLiteral("宋体")), QStringLiteral("WenQuanYi Micro Hei"));
    EXPECT_EQ(vel::gdi::ResolveFamily(QStringLiteral("Microsoft YaHei")), QStringLiteral("WenQuanYi Micro Hei"));
    for (const Case& k : cases) {
        LOGFONT lf{};
        lf.lfHeight = k.height;
        lf.lfWeight = FW_BOLD;
        // Copies at most LF_FACESIZE - 1 characters into a zeroed structure, so the name stays
        // terminated whatever its length.
        wcsncpy(lf.lfFaceName, k.face, LF_FACESIZE - 1);
        CFont f;
        ASSERT_TRUE(f.CreateFontIndirect(&lf));
        const QFont q = vel::gdi::FontOf(f);
        EXPECT_EQ(q.pixelSize(), -k.height) << CString(k.face);
        EXPECT_TRUE(q.bold());
        // The font really used is the installed one the face was mapped to.
        EXPECT_EQ(QFontInfo(q).family(), vel::gdi::ResolveFamily(QString::fromWCharArray(k.face)));
        // The Chinese faces draw with a font that has Chinese glyphs.
        EXPECT_TRUE(QFontMetrics(q).inFont(QChar(0x4F1A))) << CString(k.face);
        // The font must give back the face and the height that were asked for, not the family it
        // was mapped to for drawing.
        LOGFONT back{};
        ASSERT_EQ(f.GetLogFont(&back), static_cast<int>(sizeof(LOGFONT)));
        EXPECT_EQ(back.lfHeight, k.height);
        EXPECT_EQ(CString(back.lfFaceName), CString(k.face));
    }
}

TEST_F(TextTest, PointFontsUseNinetySixPixelsPerInch)
{
    CFont f;
    // The size is in tenths of a point: 90 is 9 points, and 9 * 96 / 72 = 12 pixels, stored as
    // -12.
    ASSERT_TRUE(f.CreatePointFont(90, L"宋体"));
    LOGFONT lf{};
    f.GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, -12);
    EXPECT_EQ(vel::gdi::FontOf(f).pixelSize(), 12);
}

// Widths are remembered per font: a font made anew (at whatever handle) or a
// character spacing measures as its own, and as Qt measures it.
TEST_F(TextTest, RememberedWidthsFollowTheFontAndTheSpacing)
{
    Canvas c(10, 10);
    const wchar_t* text = L"6901234567892 可口可乐";
    // The first and last cases are equal, with a change of height and a change of spacing between
    // them, so a width remembered under too few properties would show up.
    struct Case {
        int height, extra;
    } const cases[] = {{-12, 0}, {-24, 0}, {-12, 3}, {-12, 0}};
    std::vector<int> widths;
    for (const Case& k : cases) {
        // The font dies at the end of each turn, so the next one may get the same handle.
        CFont f;
        f.CreateFont(k.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, FF_SWISS, L"宋体");
        CFont* old = c.dc.SelectObject(&f);
        c.dc.SetTextCharacterExtra(k.extra);
        widths.push_back(c.dc.GetTextExtent(text).cx);
        QFont q = vel::gdi::FontOf(static_cast<HFONT>(f.GetSafeHandle()));
        if (k.extra) q.setLetterSpacing(QFont::AbsoluteSpacing, k.extra);
        EXPECT_EQ(widths.back(), QFontMetrics(q).horizontalAdvance(QString::fromWCharArray(text)));
        c.dc.SetTextCharacterExtra(0);
        // The former font goes back before f is destroyed, so the context does not keep a deleted
        // font selected.
        c.dc.SelectObject(old);
    }
    EXPECT_GT(widths[1], widths[0] * 3 / 2);
    // The text has 18 characters, so 3 extra pixels each add about 54; the bound asks for 45.
    EXPECT_GE(widths[2], widths[0] + 3 * 15);
    EXPECT_EQ(widths[3], widths[0]);
}

// A text shortened to one width is not what another width shows.
TEST_F(TextTest, EndEllipsisFollowsTheWidthEachTime)
{
    const wchar_t* text = L"这是一段很长很长的商品名称 Long product name";
    std::vector<int> inks;
    // 120 comes twice with 60 between, so a shortened text kept from another width would change
    // the third result.
    for (const int width : {120, 60, 120, 200}) {
        Canvas c(300, 30);
        c.dc.SelectObject(&font);
        c.dc.SetBkMode(TRANSPARENT);
        c.dc.SetTextColor(RGB(0, 0, 0));
        CRect r(10, 0, 10 + width, 30);
        c.dc.DrawText(text, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        const QRect ink = Ink(c, QRect(0, 0, 300, 30), RGB(255, 255, 255));
        ASSERT_FALSE(ink.isEmpty()) << width;
        EXPECT_LE(ink.right(), 10 + width) << width;
        // The cut text should leave less than about one more character of room: for a width of
        // 120, ink ends between columns 117 and 130.
        EXPECT_GT(ink.right(), 10 + width - 14) << width;
        inks.push_back(ink.width());
    }
    EXPECT_LT(inks[1], inks[0]);
    EXPECT_EQ(inks[2], inks[0]);
    EXPECT_GT(inks[3], inks[2]);
}

// A text drawn again is drawn from the glyphs laid out the first time: the
// same pixels as Qt's own drawing of it, the first time and after, with and
// without character spacing, through DrawText and TextOut.
TEST_F(TextTest, TextDrawnAgainLooksAsQtDrawsIt)
{
    const wchar_t* const texts[] = {L"6901234567892", L"可口可乐 330ml", L"¥12.50", L"康师傅红烧牛肉面五连包超值装",
                                    L"  spaced  out ", L"Wij fi", L"100.00%", L"合计"};
    for (const int extra : {0, 2}) {
        for (const wchar_t* t : texts) {
            // The second pass repeats the same text on a fresh canvas, so glyphs kept from the
            // first pass are compared with Qt as well.
            for (int pass = 0; pass < 2; ++pass) {
                for (const bool textOut : {false, true}) {
                    Canvas c(360, 30);
                    // Taken before any drawing, so Qt paints on a blank picture of the same size.
                    QImage expected = c.Picture();
                    c.dc.SelectObject(&font);
                    c.dc.SetTextCharacterExtra(extra);
                    c.dc.SetBkMode(TRANSPARENT);
                    c.dc.SetTextColor(RGB(60, 60, 60));
                    QFont q = vel::gdi::FontOf(font);
                    if (extra) q.setLetterSpacing(QFont::AbsoluteSpacing, extra);
                    const QFontMetrics fm(q);
                    // TextOut takes the top of the text while QPainter takes the baseline, so the
                    // ascent is added.
                    QPoint at(5, 3 + fm.ascent());
                    if (textOut) {
                        c.dc.TextOut(5, 3, t);
                    } else {
                        CRect r(3, 2, 357, 28);
                        c.dc.DrawText(t, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
                        // Vertical centring in the 26-pixel box: with ascent 12 and descent 3 the
                        // top is 2 + (26 - 15) / 2 = 7 and the baseline 19.
                        at = QPoint(3, 2 + (26 - (fm.ascent() + fm.descent())) / 2 + fm.ascent());
                    }
                    QPainter p(&expected);
                    p.setFont(q);
                    p.setPen(QColor(60, 60, 60));
                    p.drawText(at, QString::fromWCharArray(t));
                    // Painting must have ended before the picture is converted and compared.
                    p.end();
                    const QImage drawn = c.Picture();
                    const std::string what = QString::fromWCharArray(t).toStdString() + " extra " + std::to_string(extra) +
                                             " pass " + std::to_string(pass) + (textOut ? " TextOut" : " DrawText");
                    // Two blank pictures would also be equal, so there must be ink first.
                    ASSERT_GT(c.CountNot(QRect(0, 0, 360, 30), RGB(255, 255, 255)), 10) << what;
                    EXPECT_TRUE(drawn == expected.convertToFormat(drawn.format())) << what;
                }
            }
        }
    }
}

} // namespace
