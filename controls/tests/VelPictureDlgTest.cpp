// The picture chooser run through ShowPictureDlg: scripted file choices, the
// crop frame dragged with the mouse, and the files OK and delete leave.
#include <gtest/gtest.h>

#include <optional>

#include "PictureFolder.h"
#include "VelControlApi.h"
#include "VelPictureDlg.h"
#include "xImage.h"

#include <fstream>

using namespace vel::testing;

namespace {

// Each test queues its answers first and then runs the real chooser, which works inside a modal
// call. Run supplies the action that plays the user, and the path it returns is the result to
// check.
class VelPictureDlgTest : public PictureFolderTest {
protected:
    void SetUp() override
    {
        PictureFolderTest::SetUp();
        m_scripted.emplace();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the scripted answers go while what the base class set up is still
        // there.
        m_scripted.reset();
        PictureFolderTest::TearDown();
    }
    // Runs the chooser over the path with one action inside it.
    CString Run(CString path, std::function<void(CVelPictureDlg*)> act, int freeAspect = 1)
    {
        // ShowPictureDlg returns only when the dialog has closed, so the action is queued
        // beforehand. It must end the dialog itself, by OK, cancel, close or delete.
        Answers().Dialog([act](CDialog* d) {
            ::UpdateWindow(d->m_hWnd);
            Pump();
            act(static_cast<CVelPictureDlg*>(d));
        });
        // The path is Run's own copy. The call may replace it, and the caller gets the copy back
        // as the outcome.
        ShowPictureDlg(nullptr, path, freeAspect);
        return path;
    }
    // Chooses a file through the dialog's button and paints the result.
    void Choose(CVelPictureDlg* d, const std::string& file)
    {
        // The answer must be queued before the click, because the click opens the file choice and
        // waits for it.
        Answers().File(QString::fromStdString(file).toStdWString());
        Click(d->GetDlgItem(CVelPictureDlg::IDC_CHOOSE)->m_hWnd);
        ::UpdateWindow(d->m_hWnd);
        Pump();
    }
    // Made after the test's application is up.
    std::optional<ScriptedAnswers> m_scripted;
    ScriptedAnswers& Answers() { return *m_scripted; }
};

CPoint Corner(const CRect& r) { return CPoint(r.right, r.bottom); }

TEST_F(VelPictureDlgTest, SignaturesNameTheFormat)
{
    // Samples with zero bytes that matter give their length. Built from a bare literal, the string
    // would end at the first zero and the case would test something else.
    struct Case {
        const char* what;
        std::string bytes;
        DWORD format;
    } cases[] = {
        {"bitmap", std::string("BM\x36\x10\0\0", 6), CXIMAGE_FORMAT_BMP},
        {"BM anywhere before a zero", "xxBMyy", CXIMAGE_FORMAT_BMP},
        {"JFIF", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\0", 11), CXIMAGE_FORMAT_JPG},
        {"JFIF only in the first bytes", "JFIF", CXIMAGE_FORMAT_UNKNOWN},
        {"Exif", std::string("\xFF\xD8\xFF\xE1\x12\x00" "Exif\0\0", 12), CXIMAGE_FORMAT_JPG},
        {"GIF89a", "GIF89a\x10\x00", CXIMAGE_FORMAT_GIF},
        {"GIF87a is not known", "GIF87a", CXIMAGE_FORMAT_UNKNOWN},
        {"PNG", std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16), CXIMAGE_FORMAT_PNG},
        {"text", "hello there, a plain text", CXIMAGE_FORMAT_UNKNOWN},
        {"BM after a zero byte", std::string("ab\0BM", 5), CXIMAGE_FORMAT_UNKNOWN},
        {"NG beyond 32 bytes", std::string(33, 'a') + "NG", CXIMAGE_FORMAT_UNKNOWN},
        {"empty", "", CXIMAGE_FORMAT_UNKNOWN},
    };
    // The search for BM ends at the first zero byte, so xxBMyy counts as a bitmap and ab, zero, BM
    // doesn't. JFIF counts after the leading bytes of a real header but not at the very start. NG
    // at offset 33 is too far in to be seen.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CVelPictureDlg::FormatOfHeader(reinterpret_cast<const BYTE*>(c.bytes.data()), c.bytes.size()),
                  c.format);
    }
}

TEST_F(VelPictureDlgTest, BadChoicesSayWhyAndKeepThePicture)
{
    WritePicture("in/old.png", 120, 90);
    WriteFileBytes(At("text.jpg"), "just some words, no picture here");
    // The header is a valid JFIF one and the rest is rubbish, so the file passes the signature
    // check and fails only on loading. By then the old picture has been let go, which is why this
    // case alone expects none to be left.
    WriteFileBytes(At("broken.jpg"), std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\0\x01\x02", 13) + std::string(200, 'z'));
    struct Case {
        std::string file;
        const wchar_t* message;
        bool keepsPicture;
    } cases[] = {
        {At("missing.jpg"), L"加载图片文件不存在！", true},
        {At("text.jpg"), L"图片文件格式错误！", true},
        {At("broken.jpg"), L"加载图片文件失败！文件格式错误。", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The message list grows over all the cases, so each one checks for exactly one more than
        // before.
        const size_t before = Answers().MessageTexts().size();
        const CString got = Run(L"\\in\\old.png", [&](CVelPictureDlg* d) {
            ASSERT_TRUE(d->HasPicture());
            Answers().ShowMessageBox(1);
            Choose(d, c.file);
            EXPECT_EQ(d->HasPicture(), c.keepsPicture);
            Click(d->GetDlgItem(IDOK)->m_hWnd);
        });
        ASSERT_EQ(Answers().MessageTexts().size(), before + 1);
        EXPECT_EQ(Answers().MessageTexts().back(), CString(c.message));
        // Holds for the broken file too: OK with no picture left returns the incoming path and
        // doesn't clear it.
        EXPECT_EQ(got, CString(L"\\in\\old.png"));
    }
    EXPECT_TRUE(FilesIn("userPicFolder").empty());
}

TEST_F(VelPictureDlgTest, OkAfterADragSavesTheShownCrop)
{
    const std::string file = WritePicture("big.png", 1200, 900);
    // Kept outside the action because the saved file is compared with the crop after the dialog
    // has gone.
    CRect shown, crop;
    const CString got = Run(L"", [&](CVelPictureDlg* d) {
        EXPECT_FALSE(d->HasPicture());
        Choose(d, file);
        ASSERT_TRUE(d->HasPicture());
        shown = d->GetShownRect();
        const CRect area = d->GetPictureArea();
        // Shrunk to fit, keeping its proportions, centred in the area.
        EXPECT_LE(shown.Width(), area.Width() - 6);
        EXPECT_LE(shown.Height(), area.Height() - 6);
        // The source is 4 to 3, so a shown width of 400 would need a height of 300. Two pixels are
        // allowed for rounding.
        EXPECT_NEAR(shown.Width() * 3.0 / 4.0, shown.Height(), 2.0);
        EXPECT_EQ(d->GetCropRect(), shown);
        // The bottom-right handle dragged in and the frame then moved.
        Drag(d->m_hWnd, Corner(shown), Corner(shown) - CSize(60, 40));
        // Starts 30 pixels inside the corner, clear of the handles, so the whole frame moves and
        // keeps its size.
        Drag(d->m_hWnd, shown.TopLeft() + CPoint(30, 30), shown.TopLeft() + CPoint(50, 42));
        crop = d->GetCropRect();
        // The first drag takes 60 and 40 off the right and bottom, and the second moves all the
        // sides by 20 and 12. The right side ends at -60 + 20 = -40 and the bottom at -40 + 12 =
        // -28.
        EXPECT_EQ(crop, CRect(shown.left + 20, shown.top + 12, shown.right - 40, shown.bottom - 28));
        ::UpdateWindow(d->m_hWnd);
        Pump();
        GrabToPng(d->m_hWnd, OutputFolder() + "/picture-chooser.png");
        // The frame is drawn where it now is, in blue.
        const QImage img = Grab(d->m_hWnd);
        // Taken 10 pixels below the middle of the left side, because a handle sits at the middle
        // itself.
        EXPECT_EQ(img.pixelColor(crop.left, crop.CenterPoint().y + 10), QColor(0, 0, 255));
        // The crop is measured in shown pixels, so the result has the size of the frame on screen
        // and isn't scaled back up to the 1200 by 900 source.
        EXPECT_EQ(static_cast<int>(d->GetCropped().GetWidth()), crop.Width());
        Click(d->GetDlgItem(IDOK)->m_hWnd);
    });
    ASSERT_EQ(got.Left(15), CString(L"\\userPicFolder\\"));
    ASSERT_EQ(FilesIn("userPicFolder").size(), 1u);
    CxImage saved;
    ASSERT_TRUE(saved.Load(CString(At("").c_str()) + got, CXIMAGE_FORMAT_JPG));
    EXPECT_EQ(static_cast<int>(saved.GetWidth()), crop.Width());
    EXPECT_EQ(static_cast<int>(saved.GetHeight()), crop.Height());
    // Its top-left quarter is the picture's red one.
    const RGBQUAD px = saved.GetPixelColor(3, 3);
    // JPEG changes colours slightly, so the test asks for clearly red instead of an exact value.
    EXPECT_GT(px.rgbRed, 150);
    EXPECT_LT(px.rgbBlue, 90);
}

TEST_F(VelPictureDlgTest, UntouchedOkAndCancelKeepTheIncomingPath)
{
    WritePicture("userPicFolder/a.png", 200, 100);
    const std::string other = WritePicture("other.png", 100, 100);
    EXPECT_EQ(Run(L"\\userPicFolder\\a.png", [](CVelPictureDlg* d) {
        EXPECT_TRUE(d->HasPicture());
        EXPECT_EQ(d->GetShownRect().Size(), CSize(200, 100)); // smaller than the area: its own size
        Click(d->GetDlgItem(IDOK)->m_hWnd);
    }), CString(L"\\userPicFolder\\a.png"));
    // With no picture and an empty path, OK returns the empty path.
    EXPECT_EQ(Run(L"", [](CVelPictureDlg* d) { Click(d->GetDlgItem(IDOK)->m_hWnd); }), CString(L""));
    // A chosen picture then cancelled, by the button and by the close box.
    for (UINT id : {UINT(IDCANCEL), UINT(CVelPictureDlg::IDC_CLOSE)}) {
        EXPECT_EQ(Run(L"\\userPicFolder\\a.png", [&](CVelPictureDlg* d) {
            Choose(d, other);
            Click(d->GetDlgItem(id)->m_hWnd);
        }), CString(L"\\userPicFolder\\a.png"));
    }
    // Just the file written at the start is there, so none of these runs saved a copy.
    EXPECT_EQ(FilesIn("userPicFolder"), std::vector<std::string>{"a.png"});
}

TEST_F(VelPictureDlgTest, AFrameLeavingTheAreaIsRefused)
{
    const std::string file = WritePicture("p.png", 300, 300);
    Run(L"", [&](CVelPictureDlg* d) {
        Choose(d, file);
        const CRect start = d->GetCropRect();
        const CRect area = d->GetPictureArea();
        // Moves the frame by the full width of the area, which must take it outside. The drag is
        // dropped as a whole: the frame stays where it was and doesn't stop at the edge.
        Drag(d->m_hWnd, start.CenterPoint(), start.CenterPoint() - CSize(area.Width(), 0));
        EXPECT_EQ(d->GetCropRect(), start);
        // The same rule for resizing, with the bottom-right handle pulled down by the full height
        // of the area.
        Drag(d->m_hWnd, Corner(start), Corner(start) + CPoint(0, area.Height()));
        EXPECT_EQ(d->GetCropRect(), start);
        Click(d->GetDlgItem(IDCANCEL)->m_hWnd);
    });
}

// Run gets 0 for freeAspect here, which ties the width to the height. The drags follow one another
// in a single dialog, so each handle starts from the frame the last one left.
TEST_F(VelPictureDlgTest, SquareFrameStaysSquareAtEveryHandle)
{
    const std::string file = WritePicture("sq.png", 200, 200);
    Run(L"", [&](CVelPictureDlg* d) {
        Choose(d, file);
        const CRect s = d->GetCropRect();
        ASSERT_EQ(s.Width(), s.Height());
        const LONG mx = (s.left + s.right) / 2, my = (s.top + s.bottom) / 2;
        // These points lie on the frame as it first was. Later they serve only to tell which
        // handle is meant, as the frame changes with each drag.
        const POINT handles[] = {{s.left, my}, {s.right, my}, {mx, s.top}, {mx, s.bottom},
                                 {s.left, s.top}, {s.right, s.bottom}, {s.left, s.bottom}, {s.right, s.top}};
        for (CPoint h : handles) {
            const CRect before = d->GetCropRect();
            // Toward the middle, so the frame stays inside the area.
            const CPoint c = before.CenterPoint();
            // Each part is 1, 0 or -1, the direction from the handle to the centre. The first
            // handle, in the middle of the left side, gives (1, 0) and is dragged 8 pixels to the
            // right.
            const CPoint step((c.x > h.x) - (c.x < h.x), (c.y > h.y) - (c.y < h.y));
            const int mxb = (before.left + before.right) / 2, myb = (before.top + before.bottom) / 2;
            CPoint at = h;
            // From here to the last of these tests the handle is carried over to the present
            // frame: a coordinate equal to a side or middle of the first frame takes the same side
            // or middle of the current one.
            if (h.x == mx) at.x = mxb;
            if (h.y == my) at.y = myb;
            if (h.x == s.left) at.x = before.left;
            if (h.x == s.right) at.x = before.right;
            if (h.y == s.top) at.y = before.top;
            if (h.y == s.bottom) at.y = before.bottom;
            Drag(d->m_hWnd, at, at + CPoint(step.x * 8, step.y * 8));
            const CRect after = d->GetCropRect();
            // Shows that the drag really caught a handle. A missed one would leave the frame
            // square and pass the next check for nothing.
            EXPECT_NE(after, before) << at.x << "," << at.y;
            EXPECT_EQ(after.Width(), after.Height()) << at.x << "," << at.y;
        }
        Click(d->GetDlgItem(IDCANCEL)->m_hWnd);
    }, 0);
}

TEST_F(VelPictureDlgTest, DeleteGivesTheDefaultHead)
{
    // An older file is already in place, so the default head has to replace it.
    WriteFileBytes(At("userPicFolder/costomer_head.jpg"), "old");
    EXPECT_EQ(Run(L"\\in\\x.png", [](CVelPictureDlg* d) {
        Click(d->GetDlgItem(CVelPictureDlg::IDC_DELETE)->m_hWnd);
    }), CString(L"\\userPicFolder\\costomer_head.jpg"));
    // The bytes are those of the PNG, unconverted, although the copy is named .jpg.
    EXPECT_EQ(ReadFileBytes(At("userPicFolder/costomer_head.jpg")),
              ReadFileBytes(std::string(VEL_BIN_FOLDER) + "/images/customer/costomer_head.png"));
}

TEST_F(VelPictureDlgTest, ACropThatCannotBeWrittenKeepsTheIncomingPath)
{
    WritePicture("in/old.png", 300, 200);
    // A plain file holds the folder's name, so no picture can be written below it.
    WriteFileBytes(At("userPicFolder"), "a file where the folder should be");
    EXPECT_EQ(Run(L"\\in\\old.png", [](CVelPictureDlg* d) {
        const CRect s = d->GetCropRect();
        // Without a drag OK would keep the incoming path anyway, and the test would prove nothing
        // about a failed save. The check for a valid crop below guards the same point.
        Drag(d->m_hWnd, Corner(s), Corner(s) - CSize(20, 20));
        ::UpdateWindow(d->m_hWnd);
        Pump();
        ASSERT_TRUE(d->GetCropped().IsValid());
        Click(d->GetDlgItem(IDOK)->m_hWnd);
    }), CString(L"\\in\\old.png"));
}

} // namespace
