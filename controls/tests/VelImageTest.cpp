// Skin pictures: format sniffing, the cache and nine-grid drawing.
#include <gtest/gtest.h>

#include <QColor>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <regex>
#include <set>
#include <string>
#include <vector>
#include <QImage>

#include "MemDC.h"
#include "ProgramFolder.h"
#include "UiTest.h"
#include "VelImageMgr.h"
#include "VelTest.h"

namespace {

// Each test gets a program folder it fills itself and an empty picture cache, so a key such as
// \images\a.png resolves to a file the test has just written. Tests write pictures, fetch them
// through the CVelImageMgr singleton and draw them onto a Canvas whose pixels are read back. The
// singleton and the program folder are shared by the whole process, so both are set before a test
// and cleared after it.
class VelImageTest : public vel::testing::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        vel::testing::EnsureApplication();
        vel::SetProgramFolder(Folder());
        // Several tests use the same key for different files, such as a 7x5 and a 9x9
        // \images\a.png. An instance left from an earlier test would answer with the old picture.
        CVelImageMgr::DestroyInstance();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, with the base class last.
        CVelImageMgr::DestroyInstance();
        vel::ResetProgramFolder();
        ProgramFolderTest::TearDown();
    }
    // A picture file below the program folder, filled with one colour.
    void WritePicture(const std::string& rel, int w, int h, QColor c, const char* fmt = "PNG")
    {
        QImage img(w, h, QImage::Format_ARGB32);
        img.fill(c);
        // QImage::save does not create folders, so the parent is made first; a folder that already
        // exists is no error.
        std::filesystem::create_directories(std::filesystem::path(Path(rel)).parent_path());
        // A failed ASSERT leaves only this helper. The calling test runs on and fails later on the
        // picture it does not find.
        ASSERT_TRUE(img.save(QString::fromStdString(Path(rel)), fmt));
    }
};

// A memory context over a white bitmap, read back pixel by pixel.
struct Canvas {
    CDC dc;
    CBitmap bmp;
    CBitmap* old = nullptr;
    Canvas(int w, int h)
    {
        CDC screen;
        screen.CreateCompatibleDC(nullptr);
        dc.CreateCompatibleDC(&screen);
        bmp.CreateCompatibleBitmap(&screen, w, h);
        // The bitmap the context started with is kept, because the destructor has to put it back.
        old = dc.SelectObject(&bmp);
        // White is the colour of an untouched pixel, which the tests compare against.
        dc.FillSolidRect(0, 0, w, h, RGB(255, 255, 255));
    }
    // Members are destroyed in reverse order, so bmp goes while dc still exists. GDI does not
    // delete a bitmap that is still selected into a context, so it is deselected here first.
    ~Canvas() { dc.SelectObject(old); }
};

TEST_F(VelImageTest, FormatIsSniffedFromTheFirstBytes)
{
    // The explicit lengths matter for the jpg rows: they contain zero bytes, and a plain C string
    // would stop at the first one, after four bytes. Code 1 is shared by GIF87a, BM and an empty
    // file, so it does not identify a format by itself.
    struct Case {
        const char* name;
        std::string bytes;
        unsigned long code;
    } cases[] = {
        {"a.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(24, 'x'), 4},
        {"b.gif", "GIF87a" + std::string(26, 'x'), 1},
        {"c.gif", "GIF89a" + std::string(26, 'x'), 2},
        {"d.jpg", std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11), 3},
        {"e.jpg", std::string("\xff\xd8\xff\xe1\x12\x34\x45xif\x00", 11), 3},
        {"f.bmp", "BM" + std::string(30, '\x01'), 1},
        {"g.bin", "", 1},
    };
    for (const Case& c : cases) {
        vel::testing::WriteFileBytes(Path(c.name), c.bytes);
        EXPECT_EQ(CVelImage::GetImageType(CString(Path(c.name).c_str())), c.code) << c.name;
    }
    // Zero is kept for a file that is not there; an empty file that exists gives 1, as the g.bin
    // row shows.
    EXPECT_EQ(CVelImage::GetImageType(CString(Path("missing.png").c_str())), 0u);
}

TEST_F(VelImageTest, CacheLoadsEachKeyOnceAndRemembersMissingFiles)
{
    WritePicture("images/a.png", 7, 5, Qt::red);
    CVelImageMgr* mgr = CVelImageMgr::GetInstance();
    CVelImage* a = mgr->GetImage(L"\\images\\a.png");
    ASSERT_TRUE(a->IsValid());
    EXPECT_EQ(a->GetWidth(), 7);
    EXPECT_EQ(a->GetHeight(), 5);
    // The same pointer proves the second request came from the cache.
    EXPECT_EQ(mgr->GetImage(L"\\images\\a.png"), a);
    // Keys are compared case-sensitively: another spelling gets its own entry, whatever the file
    // system thinks of the name.
    EXPECT_NE(mgr->GetImage(L"\\images\\A.png"), a);

    // A missing file still yields an object, never null here, which reports itself invalid with
    // width 0. Callers test IsValid rather than the pointer.
    CVelImage* late = mgr->GetImage(L"\\images\\late.png");
    ASSERT_NE(late, nullptr);
    EXPECT_FALSE(late->IsValid());
    EXPECT_EQ(late->GetWidth(), 0);
    // The failed load is cached too, so writing the file afterwards changes nothing until the key
    // is removed.
    WritePicture("images/late.png", 3, 3, Qt::blue);
    EXPECT_FALSE(mgr->GetImage(L"\\images\\late.png")->IsValid());
    // The result counts what was dropped: 0 for a key that was never requested, 1 for a cached
    // one, even an invalid one.
    EXPECT_EQ(mgr->RemoveItem(L"\\images\\never.png"), 0);
    EXPECT_EQ(mgr->RemoveItem(L"\\images\\late.png"), 1);
    EXPECT_TRUE(mgr->GetImage(L"\\images\\late.png")->IsValid());
}

TEST_F(VelImageTest, ReloadKeepsPointersHeldByControlsValid)
{
    WritePicture("images/user.png", 4, 4, Qt::red);
    CVelImageMgr* mgr = CVelImageMgr::GetInstance();
    CVelImage* held = mgr->GetImage(L"\\images\\user.png");
    WritePicture("images/user.png", 9, 6, Qt::green);
    // Overwriting the file is not enough; RemoveItem is what makes the cached object take up the
    // new content, 9x6 instead of 4x4.
    EXPECT_EQ(mgr->RemoveItem(L"\\images\\user.png"), 1);
    // The pointer a control kept reads the new file, not freed memory.
    EXPECT_EQ(held->GetWidth(), 9);
    EXPECT_EQ(mgr->GetImage(L"\\images\\user.png"), held);
    // The canvas is larger than the picture, so both the last picture pixel (8,5) and the first
    // one past the corner (9,6) can be read.
    Canvas c(12, 12);
    EXPECT_TRUE(held->Draw(c.dc.GetSafeHdc(), 0, 0, 0, 0));
    EXPECT_EQ(c.dc.GetPixel(8, 5), RGB(0, 255, 0));
    EXPECT_EQ(c.dc.GetPixel(9, 6), RGB(255, 255, 255));
}

TEST_F(VelImageTest, DrawWithZeroSizeUsesTheOwnSizeAndInvalidDrawsNothing)
{
    WritePicture("images/p.png", 6, 4, QColor(10, 20, 30));
    CVelImage* p = CVelImageMgr::GetInstance()->GetImage(L"\\images\\p.png");
    Canvas c(20, 20);
    // Width and height 0 stand for the picture's own 6x4. Drawn at (2,3) it covers x 2 to 7 and y
    // 3 to 6, so (7,6) is its last pixel while (8,6) and (7,7) stay white.
    EXPECT_TRUE(p->Draw(c.dc.GetSafeHdc(), 2, 3, 0, 0));
    EXPECT_EQ(c.dc.GetPixel(2, 3), RGB(10, 20, 30));
    EXPECT_EQ(c.dc.GetPixel(7, 6), RGB(10, 20, 30));
    EXPECT_EQ(c.dc.GetPixel(8, 6), RGB(255, 255, 255));
    EXPECT_EQ(c.dc.GetPixel(7, 7), RGB(255, 255, 255));
    CVelImage* none = CVelImageMgr::GetInstance()->GetImage(L"\\images\\none.png");
    EXPECT_FALSE(none->Draw(c.dc.GetSafeHdc(), 0, 0, 10, 10));
    // For an invalid picture Draw reports failure but Draw9grid reports success, though neither
    // paints. The result of Draw9grid therefore does not tell whether anything was drawn.
    EXPECT_TRUE(none->Draw9grid(c.dc.GetSafeHdc(), CRect(0, 0, 10, 10), CRect(2, 2, 2, 2)));
    EXPECT_EQ(c.dc.GetPixel(0, 0), RGB(255, 255, 255));
}

// A 9x9 bitmap: magenta corner pixels, magenta in the middle of the top edge
// and the whole 3x3 centre; red elsewhere.
void WriteKeyedGrid(const std::string& path, const char* fmt)
{
    QImage img(9, 9, QImage::Format_RGB32);
    img.fill(Qt::red);
    // With borders of 3 the bitmap splits into nine 3x3 cells. The first four points lie in the
    // corner cells, while (4,0) lies in the top edge cell.
    for (QPoint p : {QPoint(0, 0), QPoint(8, 0), QPoint(0, 8), QPoint(8, 8), QPoint(4, 0)})
        img.setPixelColor(p, QColor(255, 0, 255));
    for (int y = 3; y < 6; ++y)
        for (int x = 3; x < 6; ++x) img.setPixelColor(x, y, QColor(255, 0, 255));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(img.save(QString::fromStdString(path), fmt));
}

TEST_F(VelImageTest, BitmapNineGridKeysMagentaOnlyInTheCorners)
{
    WriteKeyedGrid(Path("images/g.bmp"), "BMP");
    CVelImage* g = CVelImageMgr::GetInstance()->GetImage(L"\\images\\g.bmp");
    ASSERT_TRUE(g->IsValid());
    Canvas c(30, 20);
    // Blue occurs nowhere in the bitmap, so a blue pixel after drawing can only be background
    // showing through.
    c.dc.FillSolidRect(0, 0, 30, 20, RGB(0, 0, 255));
    // The corners keep their 3x3 size, so (29,19) shows source pixel (8,8). The top edge stretches
    // from 3 to 24 pixels, eight per source column, so column 4 covers x 11 to 18 and the probe at
    // x 15 hits its magenta.
    EXPECT_TRUE(g->Draw9grid(c.dc.GetSafeHdc(), CRect(0, 0, 30, 20), CRect(3, 3, 3, 3)));
    EXPECT_EQ(c.dc.GetPixel(0, 0), RGB(0, 0, 255));    // corner: background shows
    EXPECT_EQ(c.dc.GetPixel(29, 19), RGB(0, 0, 255));
    EXPECT_EQ(c.dc.GetPixel(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(c.dc.GetPixel(15, 10), RGB(255, 0, 255)); // centre keeps magenta
    EXPECT_EQ(c.dc.GetPixel(15, 0), RGB(255, 0, 255));  // so does the top edge
    EXPECT_EQ(c.dc.GetPixel(29, 10), RGB(255, 0, 0));
}

TEST_F(VelImageTest, PngNineGridKeepsAlphaUntilAHandleIsMade)
{
    QImage img(9, 9, QImage::Format_ARGB32);
    // Only two pixels are opaque: a red one in the centre cell and a magenta one in the top left
    // corner cell. Every edge cell is fully transparent.
    img.fill(Qt::transparent);
    img.setPixelColor(4, 4, Qt::red);
    img.setPixelColor(1, 1, QColor(255, 0, 255));
    std::filesystem::create_directories(std::filesystem::path(Path("images/a.png")).parent_path());
    ASSERT_TRUE(img.save(QString::fromStdString(Path("images/a.png")), "PNG"));
    CVelImage* a = CVelImageMgr::GetInstance()->GetImage(L"\\images\\a.png");
    {
        Canvas c(20, 20);
        a->Draw9grid(c.dc.GetSafeHdc(), CRect(0, 0, 20, 20), CRect(3, 3, 3, 3));
        EXPECT_EQ(c.dc.GetPixel(10, 10), RGB(255, 0, 0));
        EXPECT_EQ(c.dc.GetPixel(1, 1), RGB(255, 0, 255));  // no key colour on the alpha path
        EXPECT_EQ(c.dc.GetPixel(0, 10), RGB(255, 255, 255)); // transparent edge shows through
    }
    // Asking for the handle changes how this cached object draws from now on, so the alpha check
    // has to come before it. Afterwards corners are keyed by colour and the edges no longer let
    // the background through.
    ASSERT_NE(a->GetImageHandle(), nullptr);
    Canvas c(20, 20);
    c.dc.FillSolidRect(0, 0, 20, 20, RGB(0, 0, 255));
    a->Draw9grid(c.dc.GetSafeHdc(), CRect(0, 0, 20, 20), CRect(3, 3, 3, 3));
    EXPECT_EQ(c.dc.GetPixel(1, 1), RGB(0, 0, 255)); // corner magenta now keyed out
    EXPECT_NE(c.dc.GetPixel(0, 10), RGB(0, 0, 255)); // alpha lost in the edges
}

TEST_F(VelImageTest, MemDCFillsThenCopiesItsRectangleOnce)
{
    Canvas c(40, 30);
    {
        // The inner scope matters: the buffer is copied to the target when mem is destroyed.
        // Drawing uses the target's coordinates, so (12,7) in the buffer ends up at (12,7) on the
        // canvas.
        CMemDC mem(&c.dc, CRect(10, 5, 30, 25), 1);
        EXPECT_TRUE(mem.IsMemDC());
        mem->FillSolidRect(12, 7, 2, 2, RGB(1, 2, 3));
        EXPECT_EQ(c.dc.GetPixel(12, 7), RGB(255, 255, 255)); // nothing reaches the target yet
    }
    EXPECT_EQ(c.dc.GetPixel(12, 7), RGB(1, 2, 3));
    // Pixels inside the rectangle that nobody painted carry the buffer's fill colour; (9,20), one
    // column left of it, stays white.
    EXPECT_EQ(c.dc.GetPixel(20, 20), RGB(248, 249, 254));
    EXPECT_EQ(c.dc.GetPixel(9, 20), RGB(255, 255, 255));
    {
        CMemDC mem(&c.dc, CRect(0, 0, 0, 0), 0); // all zeros: the clip box
        mem->FillSolidRect(0, 0, 1, 1, RGB(9, 9, 9));
    }
    EXPECT_EQ(c.dc.GetPixel(0, 0), RGB(9, 9, 9));
    // The last pixel of the 40x30 canvas has been filled, so the clip box covered all of it.
    EXPECT_EQ(c.dc.GetPixel(39, 29), RGB(248, 249, 254));
    // On a printing context CMemDC does not buffer and hands drawing straight through, so the
    // pixel can be read before mem goes out of scope.
    c.dc.SetPrinting(TRUE);
    {
        CMemDC mem(&c.dc, CRect(0, 0, 10, 10), 0);
        EXPECT_FALSE(mem.IsMemDC());
        mem->FillSolidRect(3, 3, 1, 1, RGB(7, 7, 7));
        EXPECT_EQ(c.dc.GetPixel(3, 3), RGB(7, 7, 7)); // straight to the target
    }
    EXPECT_EQ(c.dc.GetPixel(4, 4), RGB(248, 249, 254));
}

// Collects every key the skin list allows, then searches the control sources for picture names and
// checks that each is listed and that its file loads. It uses no fixture, because it reads the
// real list, sources and pictures rather than files made by a test.
TEST(SkinPictures, EveryPictureTheControlsNameIsListedAndDrawn)
{
    vel::testing::EnsureApplication();
    std::set<std::string> listed;
    std::ifstream list(VEL_SKIN_LIST);
    for (std::string line; std::getline(list, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string f; std::getline(split, f, '|');) fields.push_back(f);
        // With fewer than seven fields the first one is the finished key. Otherwise it is a
        // pattern and the seventh field holds the values to insert.
        if (fields.size() < 7) {
            listed.insert(fields[0]);
            continue;
        }
        // A pattern line names one picture per value: "a,b,c" or a range "0-5".
        std::vector<std::string> values;
        const std::string& v = fields[6];
        const size_t dash = v.find('-');
        // A range needs a dash after the first character and no comma: "0-5" gives the six values
        // 0 to 5. Anything else is split at commas.
        if (v.find(',') == std::string::npos && dash != std::string::npos && dash > 0)
            for (int i = std::stoi(v.substr(0, dash)); i <= std::stoi(v.substr(dash + 1)); ++i) values.push_back(std::to_string(i));
        else
            for (std::stringstream vs(v); std::getline(vs, values.emplace_back(), ',');) {}
        for (const std::string& value : values) {
            // The comma loop adds an element before each read, so the failing last read leaves an
            // empty string: "a,b" gives a, b and "".
            if (value.empty()) continue;
            std::string k = fields[0];
            const size_t at = k.find('%');
            // Two characters are replaced, the percent sign and the letter after it, so "x%d.png"
            // with value 3 becomes "x3.png".
            if (at != std::string::npos) k.replace(at, 2, value);
            listed.insert(k);
        }
    }
    // This runs over source text, where each backslash of a path is written twice. Names
    // containing a percent sign are left out, since the source does not hold their final form.
    const std::regex key(R"re(L"((?:\\\\(?:images|mainframe))[^"%]*\.(?:png|bmp|jpg))")re");
    int named = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VEL_CONTROL_SOURCES)) {
        std::ifstream in(entry.path());
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator it(text.begin(), text.end(), key), end; it != end; ++it) {
            // Turns the doubled backslashes of the literal into single ones, the form the key is
            // looked up in.
            std::string k = std::regex_replace((*it)[1].str(), std::regex(R"(\\\\)"), "\\");
            EXPECT_TRUE(listed.count(k)) << k << " named in " << entry.path();
            std::string rel = k;
            std::replace(rel.begin(), rel.end(), '\\', '/');
            // rel begins with a slash, so the folder is joined without a separator.
            EXPECT_FALSE(QImage(QString::fromStdString(std::string(VEL_BIN_FOLDER) + rel)).isNull()) << k;
            ++named;
        }
    }
    // Without this the test would pass when the folder or the expression matched nothing at all.
    EXPECT_GT(named, 10);
}

} // namespace
