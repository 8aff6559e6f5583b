// The skin the build draws: every line of the list, every pattern value, and
// every picture the sources name.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "UiTest.h"

namespace {

struct ListLine {
    std::string key;
    std::vector<std::string> values; // empty for a picture of its own
};

std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, sep);) out.push_back(part);
    return out;
}

std::vector<ListLine> ReadList()
{
    std::vector<ListLine> lines;
    std::ifstream list(VEL_SKIN_LIST);
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> f = Split(line, '|');
        ListLine l{f[0], {}};
        if (f.size() == 7)
            for (const std::string& v : Split(f[6], ',')) {
                const size_t dash = v.find('-');
                if (dash != std::string::npos && std::isdigit(static_cast<unsigned char>(v[0])))
                    for (int i = std::stoi(v.substr(0, dash)); i <= std::stoi(v.substr(dash + 1)); ++i)
                        l.values.push_back(std::to_string(i));
                else
                    l.values.push_back(v);
            }
        lines.push_back(l);
    }
    return lines;
}

std::vector<std::string> Keys(const ListLine& l)
{
    if (l.values.empty()) return {l.key};
    std::vector<std::string> keys;
    const size_t at = std::min(l.key.find("%s"), l.key.find("%d"));
    for (const std::string& v : l.values) keys.push_back(l.key.substr(0, at) + v + l.key.substr(at + 2));
    return keys;
}

QImage Drawn(std::string key)
{
    if (!key.empty() && key[0] != '\\') key = "\\" + key;
    for (char& c : key)
        if (c == '\\') c = '/';
    return QImage(QString::fromUtf8((std::string(VEL_BIN_FOLDER) + key).c_str()));
}

TEST(SkinPictures, EveryListedPictureWasDrawn)
{
    vel::testing::EnsureApplication();
    int count = 0;
    for (const ListLine& l : ReadList())
        for (const std::string& key : Keys(l)) {
            EXPECT_FALSE(Drawn(key).isNull()) << key;
            ++count;
        }
    EXPECT_GT(count, 300);
}

TEST(SkinPictures, ARatingStripFillsAsManyStarsAsItsNumber)
{
    vel::testing::EnsureApplication();
    int previous = -1;
    for (int n = 0; n <= 5; ++n) {
        const QImage img = Drawn("\\mainframe\\skin\\AppStore\\star\\star_" + std::to_string(n) + ".png");
        ASSERT_FALSE(img.isNull()) << n;
        // Full stars are the only warm pixels.
        int warm = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.alpha() > 200 && c.red() > 200 && c.blue() < 80) ++warm;
            }
        if (n == 0) {
            EXPECT_EQ(warm, 0);
        }
        EXPECT_GT(warm, previous) << n;
        previous = warm;
    }
}

// Skin keys in the sources, with doubled backslashes as C++ and SQL texts hold them.
TEST(SkinPictures, EveryPictureTheSourcesNameIsDrawn)
{
    vel::testing::EnsureApplication();
    const std::vector<ListLine> list = ReadList();
    const std::regex key(R"re(((?:images|mainframe)(?:\\\\[^'"\\\s]+)+\.(?:png|bmp|jpg|gif)))re");
    int literal = 0, pattern = 0;
    for (const char* top : {"client", "common", "controls", "kits", "plugin", "shared", "update"}) {
        const std::filesystem::path root = std::filesystem::path(VEL_SOURCE_ROOT) / top;
        if (!std::filesystem::exists(root)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            const std::string path = entry.path().string();
            const std::string ext = entry.path().extension().string();
            if ((ext != ".cpp" && ext != ".h") || path.find("/tests/") != std::string::npos) continue;
            std::ifstream in(entry.path());
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (std::sregex_iterator it(text.begin(), text.end(), key), end; it != end; ++it) {
                const std::string k = std::regex_replace((*it)[1].str(), std::regex(R"(\\\\)"), "\\");
                const std::string file = k.substr(k.rfind('\\') + 1);
                if (file.find('%') == std::string::npos) {
                    EXPECT_FALSE(Drawn(k).isNull()) << k << " named in " << path;
                    ++literal;
                    continue;
                }
                const std::string listed = "\\" + k;
                auto line = std::find_if(list.begin(), list.end(), [&](const ListLine& l) { return l.key == listed; });
                ASSERT_NE(line, list.end()) << k << " named in " << path << " has no pattern line";
                EXPECT_FALSE(line->values.empty()) << k;
                for (const std::string& one : Keys(*line)) EXPECT_FALSE(Drawn(one).isNull()) << one;
                ++pattern;
            }
        }
    }
    EXPECT_GT(literal, 100);
    EXPECT_GT(pattern, 2);
}

// Pictures that controls cut by fixed coordinates: each must have the layout
// its reader expects, not only exist.
struct Layout {
    const char* key;
    int minW, maxW, minH, maxH; // 0: no bound
    int frames;                 // looks side by side (>0) or stacked (<0), each of its own colours
};

bool Differ(const QImage& img, QRect a, QRect b)
{
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (img.pixel(a.left() + x, a.top() + y) != img.pixel(b.left() + x, b.top() + y)) return true;
    return false;
}

bool HasInk(const QImage& img, QRect r)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixelColor(x, y).alpha() > 128) return true;
    return false;
}

TEST(SkinPictures, PicturesCutAtFixedPlacesHaveTheirReadersLayout)
{
    vel::testing::EnsureApplication();
    const Layout table[] = {
        // button cell and app action button: normal, hover, pressed one above the other
        {"\\mainframe\\skin\\AppStore\\added.png", 0, 0, 0, 0, -3},
        // stepping buttons: three 49-pixel frames
        {"\\images\\customer\\PN_Left.png", 147, 147, 0, 0, 3},
        {"\\images\\customer\\PN_Right.png", 147, 147, 0, 0, 3},
        // glyphs read from x 18 to 232 and y 22 to 47
        {"\\images\\customer\\Arrow.png", 232, 0, 47, 0, 0},
        // the tool bar's arrow glyph at 5 pixels into a 20-pixel part, from y 16 in a bar 27 high
        {"\\images\\toolbar\\dropdown.png", 1, 10, 1, 17, 0},
        // nine-grids with 4- and 8-pixel borders
        {"\\mainframe\\skin\\dialog\\selectwnd_prod.png", 9, 0, 9, 0, 0},
        {"\\mainframe\\skin\\dialog\\tipwnd_bg.png", 17, 0, 17, 0, 0},
        // dialog background: six pieces from x 0 to 11, or a nine-grid with a 220-pixel bottom
        {"\\mainframe\\skin\\dialog\\dialog_bg.png", 11, 0, 226, 0, 0},
        // menu frame (2 pixels, 4-pixel corners) around a 26-pixel icon column and a body
        {"\\images\\main\\btn\\menu_item_background.bmp", 36, 0, 12, 0, 0},
    };
    for (const Layout& l : table) {
        SCOPED_TRACE(l.key);
        const QImage img = Drawn(l.key).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(img.isNull());
        if (l.minW) EXPECT_GE(img.width(), l.minW);
        if (l.maxW) EXPECT_LE(img.width(), l.maxW);
        if (l.minH) EXPECT_GE(img.height(), l.minH);
        if (l.maxH) EXPECT_LE(img.height(), l.maxH);
        const int n = std::abs(l.frames);
        if (n < 2) continue;
        const bool stacked = l.frames < 0;
        EXPECT_EQ((stacked ? img.height() : img.width()) % n, 0);
        const int fw = stacked ? img.width() : img.width() / n, fh = stacked ? img.height() / n : img.height();
        for (int i = 0; i < n; ++i) {
            const QRect frame(stacked ? 0 : i * fw, stacked ? i * fh : 0, fw, fh);
            // Each frame is a whole face: its middle and its own border are drawn.
            EXPECT_TRUE(HasInk(img, QRect(frame.center(), QSize(1, 1)))) << i;
            EXPECT_TRUE(HasInk(img, QRect(frame.left() + fw / 2, frame.top() + 1, 1, 1))) << i;
            for (int j = i + 1; j < n; ++j)
                EXPECT_TRUE(Differ(img, frame, frame.translated(stacked ? 0 : (j - i) * fw, stacked ? (j - i) * fh : 0)))
                    << i << " and " << j << " look alike";
        }
    }
}

TEST(SkinPictures, TheGlyphSheetHoldsAGlyphWhereverAControlCopiesOne)
{
    vel::testing::EnsureApplication();
    const QImage img = Drawn("\\images\\customer\\Arrow.png").convertToFormat(QImage::Format_ARGB32);
    ASSERT_GE(img.width(), 232);
    ASSERT_GE(img.height(), 47);
    // Stepping buttons: 14 x 25 from y 22; next normal, hover, pressed, then previous.
    // Expand button: 16 x 12 from y 27; expand looks, then collapse looks.
    const std::vector<QRect> cells = {
        {18, 22, 14, 25}, {32, 22, 14, 25}, {46, 22, 14, 25}, {93, 22, 14, 25},   {78, 22, 14, 25},
        {64, 22, 14, 25}, {122, 27, 16, 12}, {139, 27, 16, 12}, {156, 27, 16, 12}, {182, 27, 16, 12},
        {199, 27, 16, 12}, {216, 27, 16, 12}};
    for (const QRect& c : cells) EXPECT_TRUE(HasInk(img, c)) << c.x() << "," << c.y();
    // Looks of one glyph differ; the expand and collapse glyphs differ.
    EXPECT_TRUE(Differ(img, cells[0], cells[1]));
    EXPECT_TRUE(Differ(img, cells[3], cells[4]));
    EXPECT_TRUE(Differ(img, cells[6], cells[7]));
    EXPECT_TRUE(Differ(img, cells[6], cells[9]));
    EXPECT_TRUE(Differ(img, cells[0], cells[3]));
    // Nothing lies outside the cells the controls read (the rows above 22 stay empty).
    EXPECT_FALSE(HasInk(img, QRect(0, 0, img.width(), 22)));
}

TEST(SkinPictures, MenuBitmapsCarryTheKeyColourWhereTheMenuCutsAndRecolours)
{
    vel::testing::EnsureApplication();
    const QRgb magenta = qRgb(255, 0, 255);
    const QImage bg = Drawn("\\images\\main\\btn\\menu_item_background.bmp").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(bg.isNull());
    const int w = bg.width(), h = bg.height();
    // Corners outside the rounded frame are cut from the window's region.
    for (QPoint p : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
        EXPECT_EQ(bg.pixel(p), magenta) << p.x() << "," << p.y();
    // The frame's edges are drawn (no hole in the middle of a side).
    EXPECT_NE(bg.pixel(0, h / 2), magenta);
    EXPECT_NE(bg.pixel(w / 2, 0), magenta);
    // The icon column (26 pixels from x 2) differs from the body column at x 28 that rows stretch.
    EXPECT_EQ(bg.pixel(2, h / 2), bg.pixel(27, h / 2));
    EXPECT_NE(bg.pixel(27, h / 2), bg.pixel(28, h / 2));
    EXPECT_EQ(bg.pixel(28, h / 2), bg.pixel(w - 7, h / 2));
    // Rows are cut from y 4 at the highlight bar's height.
    const QImage hot = Drawn("\\images\\main\\btn\\menu_item_hot.bmp");
    ASSERT_FALSE(hot.isNull());
    EXPECT_GE(h, 4 + hot.height() + 4);
    EXPECT_GE(hot.height(), 16); // one 12-pixel line of text with room around it

    // The sub-menu arrow: black on the key colour, nothing in between, so that
    // its recolouring by the menu's text colour leaves no fringe.
    const QImage arrow = Drawn("\\images\\main\\btn\\menu_item_pup.bmp").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(arrow.isNull());
    int black = 0, key = 0, other = 0;
    for (int y = 0; y < arrow.height(); ++y)
        for (int x = 0; x < arrow.width(); ++x) {
            const QRgb c = arrow.pixel(x, y);
            (c == qRgb(0, 0, 0) ? black : c == magenta ? key : other)++;
        }
    EXPECT_GT(black, 8);
    EXPECT_GT(key, black);
    EXPECT_EQ(other, 0);
}

} // namespace
