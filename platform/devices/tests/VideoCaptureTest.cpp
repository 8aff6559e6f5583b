// The capture window over a stand-in camera, and the real path without one.
#include <gtest/gtest.h>

#include "UiTest.h"
#include "VelTest.h"
#include "VideoCapture.h"

#include <QImage>

#include <string>

using namespace vel::testing;

namespace {

// Gives each test a temporary folder, a parent window and a picture to serve as camera frame. The
// picture has one colour, so any pixel can be checked, and at 64 by 48 it is much smaller than the
// capture window, so scaling can be seen.
class VideoCaptureTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_dir = MakeTempFolder("velcap");
        m_parent = ::CreateWindowEx(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                                    nullptr, nullptr);
        QImage pic(64, 48, QImage::Format_RGB32);
        pic.fill(QColor(200, 30, 40));
        m_picture = pic;
    }
    void TearDown() override
    {
        vel::devices::ClearCaptureStandIns();
        // Destroying the parent also destroys a capture window that a failed test left behind.
        if (::IsWindow(m_parent)) ::DestroyWindow(m_parent);
        RemoveTree(m_dir);
        UiTest::TearDown();
    }
    HWND Capture() { return capCreateCaptureWindowW(L"摄像头", WS_CHILD | WS_VISIBLE, 0, 0, 320, 240, m_parent, 0); }
    std::wstring File(const char* name) const { return QString::fromStdString(m_dir + "/" + name).toStdWString(); }

    std::string m_dir;
    HWND m_parent = nullptr;
    QImage m_picture;
};

TEST_F(VideoCaptureTest, WithoutADeviceNothingAnswersOrConnects)
{
    wchar_t name[80] = {}, ver[80] = {};
    // The sizes are passed in bytes, as the function expects, not in characters.
    EXPECT_FALSE(capGetDriverDescriptionW(250, name, sizeof name, ver, sizeof ver));
    HWND cap = Capture();
    ASSERT_TRUE(::IsWindow(cap));
    EXPECT_FALSE(::SendMessage(cap, WM_CAP_DRIVER_CONNECT, 250, 0));
    const std::wstring bmp = File("f.bmp");
    // With no source connected the save is refused before a file is written.
    EXPECT_FALSE(::SendMessage(cap, WM_CAP_FILE_SAVEDIBW, 0, reinterpret_cast<LPARAM>(bmp.c_str())));
    ::DestroyWindow(cap);
}

TEST_F(VideoCaptureTest, AStandInPreviewsSavesAFrameAndRecords)
{
    vel::devices::SetCaptureStandIn(7, m_picture);
    wchar_t name[80] = {}, ver[80] = {};
    ASSERT_TRUE(capGetDriverDescriptionW(7, name, sizeof name, ver, sizeof ver));
    EXPECT_NE(std::wstring(name), L"");
    HWND cap = Capture();
    ASSERT_TRUE(::SendMessage(cap, WM_CAP_DRIVER_CONNECT, 7, 0));
    ::SendMessage(cap, WM_CAP_SET_SCALE, TRUE, 0);
    ::SendMessage(cap, WM_CAP_SET_PREVIEWRATE, 50, 0);
    ::SendMessage(cap, WM_CAP_SET_PREVIEW, TRUE, 0);
    ::UpdateWindow(cap);
    Pump();
    // Scaled over the whole window.
    const QImage shown = Grab(cap);
    // This point lies outside the 64 by 48 pixels an unscaled picture would cover, where the
    // window would be black.
    EXPECT_EQ(shown.pixelColor(300, 220), QColor(200, 30, 40));

    const std::wstring bmp = File("frame.bmp");
    ASSERT_TRUE(::SendMessage(cap, WM_CAP_FILE_SAVEDIBW, 0, reinterpret_cast<LPARAM>(bmp.c_str())));
    const std::string bytes = ReadFileBytes(m_dir + "/frame.bmp");
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    // The file has the size of the frame, not the 320 by 240 of the window.
    EXPECT_EQ(QImage(QString::fromStdString(m_dir + "/frame.bmp")).size(), QSize(64, 48));

    const std::wstring avi = File("clip.cap");
    // The path must be set before WM_CAP_SEQUENCE, which refuses to start without one.
    ASSERT_TRUE(::SendMessage(cap, WM_CAP_FILE_SET_CAPTURE_FILEW, 0, reinterpret_cast<LPARAM>(avi.c_str())));
    ASSERT_TRUE(::SendMessage(cap, WM_CAP_SEQUENCE, 0, 0));
    const std::string magic = vel::devices::kCaptureFileMagic;
    // The preview timer adds a second frame.
    const size_t one = ReadFileBytes(m_dir + "/clip.cap").size();
    // The size was taken after the start had written the magic line and a first frame, so growth
    // means that a further frame was added.
    EXPECT_TRUE(PumpUntil([&] { return ReadFileBytes(m_dir + "/clip.cap").size() > one; }));
    ::SendMessage(cap, WM_CAP_STOP, 0, 0);
    const std::string clip = ReadFileBytes(m_dir + "/clip.cap");
    // More than the magic line and one length, so at least part of a picture follows.
    ASSERT_GT(clip.size(), magic.size() + 4);
    EXPECT_EQ(clip.substr(0, magic.size()), magic);
    const auto* p = reinterpret_cast<const unsigned char*>(clip.data()) + magic.size();
    // Puts the length together low byte first: 88 13 00 00 gives 5000. The top byte is widened
    // before the shift, so it cannot run into the sign bit of an int.
    const size_t first = p[0] | (p[1] << 8) | (p[2] << 16) | (size_t(p[3]) << 24);
    QImage frame;
    ASSERT_TRUE(frame.loadFromData(p + 4, static_cast<int>(first), "JPG"));
    // Only the size is compared, since JPEG does not keep colours exactly.
    EXPECT_EQ(frame.size(), QSize(64, 48));
    // Nothing is added after the stop, over two of the preview's periods.
    const size_t size = clip.size();
    // The preview timer still runs after the stop, so a recording that had not ended would grow in
    // this time.
    ASSERT_TRUE(PumpPastTicks(50, 2));
    EXPECT_EQ(ReadFileBytes(m_dir + "/clip.cap").size(), size);

    ::SendMessage(cap, WM_CAP_DRIVER_DISCONNECT, 0, 0);
    const std::wstring after = File("after.bmp");
    // The window still holds its last frame after the disconnect, but saving requires a connected
    // source.
    EXPECT_FALSE(::SendMessage(cap, WM_CAP_FILE_SAVEDIBW, 0, reinterpret_cast<LPARAM>(after.c_str())));
    ::DestroyWindow(cap);
}

} // namespace
