/*
 * Puts CxImage through loading, saving, drawing, cropping and memory coding, using small pictures
 * written into the test's program folder. Path gives the full name of a file there for Qt, and
 * Wide gives the same name as a CString for CxImage. Several tests start from the half-red,
 * half-blue picture of WriteAlphaPng, whose two rows are alike, so a column number is enough to
 * know the expected colour. Within a test the order matters, as later steps load files or change
 * images left by earlier ones.
 */
#include "GdiTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using vel::testing::Canvas;

namespace {

class ImageTest : public vel::testing::ProgramFolderTest {
protected:
    void SetUp() override
    {
        // This fixture does not derive from GdiTest, so it has to start the Qt application itself.
        vel::testing::EnsureGuiApp();
        ProgramFolderTest::SetUp();
    }
    CString Wide(const std::string& relative) const { return CString(Path(relative)); }
    // A 4x2 picture: left half opaque red, right half blue at alpha 128.
    std::string WriteAlphaPng(const std::string& name)
    {
        QImage img(4, 2, QImage::Format_ARGB32);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) img.setPixel(x, y, x < 2 ? qRgba(255, 0, 0, 255) : qRgba(0, 0, 255, 128));
        const std::string path = Path(name);
        // QImage::save makes no folders, so a name such as images/a.png needs its folder first.
        QDir().mkpath(QFileInfo(QString::fromStdString(path)).path());
        // A function that returns a value cannot use ASSERT_TRUE, so a failed save is reported
        // here and the test runs on.
        EXPECT_TRUE(img.save(QString::fromStdString(path), "PNG"));
        return path;
    }
};

TEST_F(ImageTest, LoadsAPngWithItsAlpha)
{
    WriteAlphaPng("images/a.png");
    CxImage img;
    ASSERT_TRUE(img.Load(Wide("images/a.png"), CXIMAGE_FORMAT_PNG));
    EXPECT_TRUE(img.IsValid());
    EXPECT_EQ(img.GetWidth(), 4u);
    EXPECT_EQ(img.GetHeight(), 2u);
    EXPECT_EQ(img.GetType(), static_cast<DWORD>(CXIMAGE_FORMAT_PNG));
    EXPECT_TRUE(img.AlphaIsValid());
    EXPECT_EQ(img.GetPixelColor(3, 0).rgbReserved, 128);
    EXPECT_EQ(img.GetPixelColor(3, 0).rgbBlue, 255);

    // Drawn with alpha: the half-transparent blue mixes with the white below.
    Canvas c(8, 4);
    ASSERT_EQ(img.Draw(c.dc, 0, 0), 1);
    EXPECT_EQ(c.At(0, 0), RGB(255, 0, 0));
    // Column 3 is blue at alpha 128 over white: red comes to 255 * 127 / 255 = 127, while blue
    // stays 255 from both sides. The tolerance of 2 leaves room for rounding.
    const COLORREF mixed = c.At(3, 1);
    EXPECT_NEAR(GetRValue(mixed), 127, 2);
    EXPECT_EQ(GetBValue(mixed), 255);
    // The picture covers only 4x2 pixels at its own size, so this one keeps the canvas colour.
    EXPECT_EQ(c.At(5, 3), RGB(255, 255, 255));

    // Drawn stretched into a rectangle.
    ASSERT_EQ(img.Draw(c.dc, CRect(0, 2, 8, 4)), 1);
    // Stretching 4 columns to 8 doubles each one, so red fills columns 0 to 3 and this is its last
    // column.
    EXPECT_EQ(c.At(3, 3), RGB(255, 0, 0));
}

TEST_F(ImageTest, SavesAJpegThatLoadsAgain)
{
    WriteAlphaPng("a.png");
    CxImage img(Wide("a.png"), CXIMAGE_FORMAT_PNG);
    ASSERT_TRUE(img.IsValid());
    // At 40x20 the red half is 20 columns wide, so the pixel read later at (5, 10) lies well away
    // from the red and blue border, where JPEG loss would mix the colours.
    ASSERT_TRUE(img.Resample(40, 20, 0));
    img.SetJpegQuality(99);
    // No folder is made on the way.
    EXPECT_FALSE(img.Save(Wide("userPicFolder/x.jpg"), CXIMAGE_FORMAT_JPG));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path("userPicFolder"))));
    ASSERT_TRUE(img.Save(Wide("userPicFolder/x.jpg"), CXIMAGE_FORMAT_JPG));
    const std::string bytes = vel::testing::ReadFileBytes(Path("userPicFolder/x.jpg"));
    // Stops the test before the byte reads below could run past the end of a short file.
    ASSERT_GE(bytes.size(), 4u);
    // 0xFF 0xD8 is the marker that opens every JPEG file.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD8);

    CxImage back;
    ASSERT_TRUE(back.Load(Wide("userPicFolder/x.jpg"), CXIMAGE_FORMAT_JPG));
    EXPECT_EQ(back.GetWidth(), 40u);
    EXPECT_EQ(back.GetHeight(), 20u);
    EXPECT_FALSE(back.AlphaIsValid());
    const RGBQUAD red = back.GetPixelColor(5, 10);
    EXPECT_GT(red.rgbRed, 230);
    EXPECT_LT(red.rgbBlue, 30);

    // A lower quality gives a smaller file.
    img.SetJpegQuality(10);
    ASSERT_TRUE(img.Save(Wide("userPicFolder/low.jpg"), CXIMAGE_FORMAT_JPG));
    // Only the quality differs between the two saves, so the sizes can be compared directly.
    EXPECT_LT(vel::testing::ReadFileBytes(Path("userPicFolder/low.jpg")).size(), bytes.size());
}

TEST_F(ImageTest, SavesAPngWithAlphaAndRefusesGif)
{
    WriteAlphaPng("a.png");
    CxImage img(Wide("a.png"), CXIMAGE_FORMAT_UNKNOWN);
    ASSERT_TRUE(img.Save(Wide("b.png"), CXIMAGE_FORMAT_PNG));
    CxImage back(Wide("b.png"), CXIMAGE_FORMAT_PNG);
    ASSERT_TRUE(back.IsValid());
    // Column 2 is the first of the half-transparent ones, so the alpha has survived the save and
    // the load.
    EXPECT_EQ(back.GetPixelColor(2, 1).rgbReserved, 128);
    EXPECT_FALSE(img.Save(Wide("c.gif"), CXIMAGE_FORMAT_GIF));
    // The refusal must not leave an empty file behind either.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("c.gif"))));
}

TEST_F(ImageTest, LoadsEachFormatWhateverTheHint)
{
    // A 1x1 GIF89a whose one pixel is red.
    const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                          ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                          35);
    vel::testing::WriteFileBytes(Path("p.gif"), gif);
    QImage bmp(3, 3, QImage::Format_RGB32);
    bmp.fill(qRgb(0, 255, 0));
    ASSERT_TRUE(bmp.save(QString::fromStdString(Path("p.bmp")), "BMP"));
    ASSERT_TRUE(bmp.save(QString::fromStdString(Path("p.jpg")), "JPEG"));
    struct Case {
        const char* file;
        DWORD hint;
        DWORD type;
        int width;
    };
    // The type expected is that of the file's real content, not of the hint. The widths differ
    // too, 1 for the GIF and 3 for the others.
    const Case cases[] = {
        {"p.gif", CXIMAGE_FORMAT_GIF, CXIMAGE_FORMAT_GIF, 1},
        {"p.gif", CXIMAGE_FORMAT_BMP, CXIMAGE_FORMAT_GIF, 1}, // a wrong hint does not stop it
        {"p.bmp", CXIMAGE_FORMAT_BMP, CXIMAGE_FORMAT_BMP, 3},
        {"p.jpg", CXIMAGE_FORMAT_UNKNOWN, CXIMAGE_FORMAT_JPG, 3},
    };
    for (const Case& k : cases) {
        // A fresh image each time, so no result can be left over from the case before.
        CxImage img;
        ASSERT_TRUE(img.Load(Wide(k.file), k.hint)) << k.file;
        EXPECT_EQ(img.GetType(), k.type) << k.file;
        EXPECT_EQ(static_cast<int>(img.GetWidth()), k.width) << k.file;
    }
    CxImage gifImage(Wide("p.gif"), CXIMAGE_FORMAT_GIF);
    EXPECT_EQ(CxImage::RGBQUADtoRGB(gifImage.GetPixelColor(0, 0)), RGB(255, 0, 0));

    vel::testing::WriteFileBytes(Path("junk.png"), "not a picture at all");
    CxImage bad;
    EXPECT_FALSE(bad.Load(Wide("junk.png"), CXIMAGE_FORMAT_PNG));
    EXPECT_FALSE(bad.IsValid());
    EXPECT_EQ(bad.GetWidth(), 0u);
    EXPECT_FALSE(bad.Load(Wide("missing.png"), CXIMAGE_FORMAT_PNG));
    // An image that holds nothing answers 0, here even with a null context.
    EXPECT_EQ(bad.Draw(nullptr, 0, 0), 0);
}

TEST_F(ImageTest, PathsWithBackslashesAndAnotherLetterCaseAreFound)
{
    WriteAlphaPng("images/Toolbar/Btn_On.png");
    CxImage img;
    // The file was written as images/Toolbar/Btn_On.png, so on a file system that tells letter
    // cases apart both the separators and the case have to be matched up.
    EXPECT_TRUE(img.Load(Wide("images\\toolbar\\btn_on.png"), CXIMAGE_FORMAT_PNG));
    EXPECT_TRUE(img.Load(L"images\\toolbar\\btn_on.png", CXIMAGE_FORMAT_PNG)); // below the program folder
}

TEST_F(ImageTest, TransparentColourKeysOutWhenDrawn)
{
    QImage bmp(2, 1, QImage::Format_RGB32);
    bmp.setPixel(0, 0, qRgb(255, 0, 255));
    bmp.setPixel(1, 0, qRgb(0, 0, 0));
    ASSERT_TRUE(bmp.save(QString::fromStdString(Path("k.bmp")), "BMP"));
    CxImage img(Wide("k.bmp"), CXIMAGE_FORMAT_BMP);
    ASSERT_TRUE(img.IsValid());
    // Holding magenta is not enough: without a key set, the pixel is painted like any other.
    EXPECT_FALSE(img.IsTransparent());
    Canvas plain(2, 1, RGB(0, 255, 0));
    img.Draw(plain.dc, 0, 0);
    EXPECT_EQ(plain.At(0, 0), RGB(255, 0, 255));

    img.SetTransIndex(0);
    img.SetTransColor(CxImage::RGBtoRGBQUAD(RGB(255, 0, 255)));
    Canvas keyed(2, 1, RGB(0, 255, 0));
    img.Draw(keyed.dc, 0, 0);
    // With the key set, pixel 0 lets the green canvas through, while the black pixel 1 does not
    // match the key and is still painted.
    EXPECT_EQ(keyed.At(0, 0), RGB(0, 255, 0));
    EXPECT_EQ(keyed.At(1, 0), RGB(0, 0, 0));
}

TEST_F(ImageTest, CropResampleAndMakeBitmap)
{
    WriteAlphaPng("a.png");
    CxImage img(Wide("a.png"), CXIMAGE_FORMAT_PNG);
    CxImage part;
    // Right and bottom are exclusive: columns 2 and 3 give a width of 2, which is just the blue
    // half.
    ASSERT_TRUE(img.Crop(2, 0, 4, 2, &part));
    EXPECT_EQ(img.GetWidth(), 4u); // the source stays whole
    EXPECT_EQ(part.GetWidth(), 2u);
    EXPECT_EQ(part.GetPixelColor(0, 0).rgbBlue, 255);
    EXPECT_FALSE(img.Crop(10, 10, 20, 20, &part)); // nothing of the picture inside

    // Resample changes img itself, so the bitmaps made below are 8x6.
    ASSERT_TRUE(img.Resample(8, 6, 1));
    EXPECT_EQ(img.GetWidth(), 8u);
    EXPECT_EQ(img.GetHeight(), 6u);

    // The bitmap carries no alpha: the blue half is plain blue.
    HBITMAP h = img.MakeBitmap();
    ASSERT_NE(h, nullptr);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    HGDIOBJ old = dc.SelectObject(h);
    EXPECT_EQ(dc.GetPixel(7, 5), RGB(0, 0, 255));
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(255, 0, 0));
    // The bitmap has to leave the context before DeleteObject below; the test owns the handle that
    // MakeBitmap returned.
    dc.SelectObject(old);
    BITMAP bm{};
    GetObject(h, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 8);
    EXPECT_TRUE(DeleteObject(h));

    CxImage round;
    CBitmap bitmapCopy;
    // This second bitmap belongs to the CBitmap, which deletes it, so there is no DeleteObject
    // here.
    bitmapCopy.Attach(img.MakeBitmap());
    ASSERT_TRUE(round.CreateFromHBITMAP(bitmapCopy));
    EXPECT_EQ(round.GetWidth(), 8u);
    EXPECT_FALSE(round.AlphaIsValid());
}

TEST_F(ImageTest, EncodeAndDecodeInMemory)
{
    WriteAlphaPng("a.png");
    CxImage img(Wide("a.png"), CXIMAGE_FORMAT_PNG);
    BYTE* buffer = nullptr;
    long size = 0;
    // Encode sets both the buffer and its size through the references. The buffer must stay until
    // Decode has read it and then goes back through FreeMemory; back is still read after that, so
    // it cannot rely on the buffer.
    ASSERT_TRUE(img.Encode(buffer, size, CXIMAGE_FORMAT_PNG));
    ASSERT_GT(size, 8);
    CxImage back;
    EXPECT_TRUE(back.Decode(buffer, static_cast<DWORD>(size), CXIMAGE_FORMAT_UNKNOWN));
    CxImage::FreeMemory(buffer);
    EXPECT_EQ(back.GetWidth(), 4u);
    EXPECT_EQ(back.GetType(), static_cast<DWORD>(CXIMAGE_FORMAT_PNG));
}

} // namespace
