// The photo dialog run through ShowCameraDlg, without a camera and over a
// stand-in one: the tip, the keys, the files left and what the caller hears.
#include <gtest/gtest.h>

#include <optional>

#include "PictureFolder.h"
#include "VelCamera.h"
#include "VelCameraDlg.h"
#include "VelControlApi.h"
#include "VelToolTips.h"
#include "VideoCapture.h"
#include "xImage.h"

using namespace vel::testing;

namespace {

// The caller: keeps copies of the photo messages' texts.
class Caller : public CWnd {
public:
    // hasText keeps a null lParam apart from an empty text, since both would leave an empty string
    // in text.
    struct Got {
        CString path;
        bool hasText;
        CString text;
    };
    std::vector<Got> got;
    BOOL Make() { return CreateEx(0, nullptr, L"caller", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr); }
    // Both texts are copied while the message is being handled, so the checks made after the
    // dialog has closed don't lean on the sender's pointers. wParam is read as a string each time,
    // lParam only when it is not null.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CVelCameraDlg::MSG_PHOTO) {
            got.push_back({reinterpret_cast<const wchar_t*>(wParam), lParam != 0,
                           lParam ? CString(reinterpret_cast<const wchar_t*>(lParam)) : CString()});
            return 1;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Each test gets a visible caller window of its own and drives the dialog from a script, then
// reads in m_caller.got what the caller was told.
class VelCameraDlgTest : public PictureFolderTest {
protected:
    void SetUp() override
    {
        PictureFolderTest::SetUp();
        m_scripted.emplace();
        ASSERT_TRUE(m_caller.Make());
    }
    void TearDown() override
    {
        vel::devices::ClearCaptureStandIns();
        CVelToolTips::DestroyInstance();
        m_caller.DestroyWindow();
        m_scripted.reset();
        PictureFolderTest::TearDown();
    }
    // The script has to be queued before ShowCameraDlg, which comes back only once the dialog has
    // closed. So act must end with a click that closes it. The result is 0 with and without a
    // photo; only the message tells the two apart.
    void Run(std::function<void(CVelCameraDlg*)> act)
    {
        Answers().Dialog([act](CDialog* d) { act(static_cast<CVelCameraDlg*>(d)); });
        EXPECT_EQ(ShowCameraDlg(&m_caller, L"客户-7"), 0);
    }
    static CWnd* Take(CDialog* d) { return d->GetDlgItem(CVelCameraDlg::IDC_TAKE); }
    // A camera object means that the start was tried, not that a device answered: without a camera
    // this turns true while the take button stays disabled.
    static bool Started(CVelCameraDlg* d) { return d->GetCamera() != nullptr; }
    // One flat colour lets a single pixel prove that the picture on screen is this one, and 320 x
    // 240 is the size of the video area.
    void StandIn(int index)
    {
        QImage pic(320, 240, QImage::Format_RGB32);
        pic.fill(QColor(40, 160, 90));
        vel::devices::SetCaptureStandIn(index, pic);
    }
    Caller m_caller;
    // Made after the test's application is up.
    std::optional<ScriptedAnswers> m_scripted;
    ScriptedAnswers& Answers() { return *m_scripted; }
};

TEST_F(VelCameraDlgTest, WithoutACameraTheTipShowsAndCancelTellsNothingWasTaken)
{
    Run([](CVelCameraDlg* d) {
        EXPECT_FALSE(Take(d)->IsWindowEnabled());
        ASSERT_TRUE(PumpUntil([&] { return Started(d); }));
        // The same check as before the wait, but only this one tells of a failed start: the button
        // is disabled at first in any case.
        EXPECT_FALSE(Take(d)->IsWindowEnabled());
        ASSERT_NE(CVelToolTips::GetInstance(), nullptr);
        EXPECT_EQ(CVelToolTips::GetInstance()->GetText(), CString(L"摄像头打开失败，请确认是否成功连接摄像头！"));
        // Enter and Escape leave it open.
        KeyPress(d->m_hWnd, VK_RETURN);
        KeyPress(d->m_hWnd, VK_ESCAPE);
        EXPECT_TRUE(d->IsWindowVisible());
        Click(d->GetDlgItem(CVelCameraDlg::IDC_CANCEL_PHOTO)->m_hWnd);
    });
    // Cancelling still sends exactly one message, with an empty path and a null lParam.
    ASSERT_EQ(m_caller.got.size(), 1u);
    EXPECT_EQ(m_caller.got[0].path, CString(L""));
    EXPECT_FALSE(m_caller.got[0].hasText);
}

TEST_F(VelCameraDlgTest, APhotoLeavesOnlyItsJpegAndTheCallerHearsItsPath)
{
    StandIn(3);
    // The folder must be missing at first: then the dialog has to make it, and the one file found
    // later can only come from this photo.
    ASSERT_FALSE(std::filesystem::exists(At("userPicFolder")));
    Run([&](CVelCameraDlg* d) {
        // The button is enabled only once the camera delivers, so waiting for it also waits for
        // the live picture.
        ASSERT_TRUE(PumpUntil([&] { return Take(d)->IsWindowEnabled() != FALSE; }));
        ::UpdateWindow(d->m_hWnd);
        Pump();
        GrabToPng(d->m_hWnd, OutputFolder() + "/camera-dialog.png");
        // The live picture fills the 320 x 240 video area.
        CRect video;
        // GetWindowRect gives screen coordinates, while the grabbed picture is read from the
        // dialog's own corner, hence the conversion before the centre pixel is looked up.
        d->GetDlgItem(CVelCameraDlg::IDC_VIDEO)->GetWindowRect(&video);
        d->ScreenToClient(&video);
        EXPECT_EQ(video.Size(), CSize(320, 240));
        EXPECT_EQ(Grab(d->m_hWnd).pixelColor(video.CenterPoint().x, video.CenterPoint().y), QColor(40, 160, 90));
        KeyPress(d->m_hWnd, VK_ESCAPE);
        EXPECT_TRUE(d->IsWindowVisible());
        Click(Take(d)->m_hWnd);
    });
    ASSERT_EQ(m_caller.got.size(), 1u);
    const CString path = m_caller.got[0].path;
    // The text handed to ShowCameraDlg comes back unchanged beside the path.
    EXPECT_EQ(m_caller.got[0].text, CString(L"客户-7"));
    // 15 is the length of the prefix: 13 letters and a backslash on either side.
    ASSERT_EQ(path.Left(15), CString(L"\\userPicFolder\\"));
    EXPECT_EQ(path.Right(4), CString(L".jpg"));
    // One file in the folder means that no working file was left beside the JPEG.
    const std::vector<std::string> files = FilesIn("userPicFolder");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(CString(("\\userPicFolder\\" + files[0]).c_str()), path);
    CxImage photo;
    // The path starts with a backslash and is relative to the test's folder, so that folder goes
    // in front. Loading it as a JPEG checks the content and not just the extension.
    ASSERT_TRUE(photo.Load(CString(At("").c_str()) + path, CXIMAGE_FORMAT_JPG));
    EXPECT_EQ(photo.GetWidth(), 320u);
}

TEST_F(VelCameraDlgTest, APhotoThatCannotBeWrittenTellsTheCallerNothingWasTaken)
{
    StandIn(0);
    // A plain file under the folder's name keeps the folder from being made, so the camera works
    // and the saving fails.
    WriteFileBytes(At("userPicFolder"), "not a folder");
    Run([&](CVelCameraDlg* d) {
        ASSERT_TRUE(PumpUntil([&] { return Take(d)->IsWindowEnabled() != FALSE; }));
        Click(Take(d)->m_hWnd);
    });
    ASSERT_EQ(m_caller.got.size(), 1u);
    EXPECT_EQ(m_caller.got[0].path, CString(L""));
    EXPECT_FALSE(m_caller.got[0].hasText);
}

// Devices 2 and 9 both answer, the first with a green picture and the second with a white one;
// white on the screen shows that 9 was taken.
TEST_F(VelCameraDlgTest, TheCameraTakesTheHighestDeviceThatAnswers)
{
    StandIn(2);
    QImage other(10, 10, QImage::Format_RGB32);
    other.fill(Qt::white);
    vel::devices::SetCaptureStandIn(9, other);
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 100, 80, nullptr, nullptr));
    CVelCamera camera(host.m_hWnd, 0, 0, 100, 80);
    EXPECT_NE(camera.Start(), 0);
    // Starting a running camera again is no error and answers 1.
    EXPECT_EQ(camera.Start(), 1);
    ::UpdateWindow(camera.GetCaptureWnd());
    Pump();
    EXPECT_EQ(Grab(camera.GetCaptureWnd()).pixelColor(50, 40), QColor(Qt::white));
    // A recording holds the frames between start and stop.
    ASSERT_TRUE(camera.Kinescope(CString(At("clip.cap").c_str())));
    camera.StopKinescope();
    const std::string clip = ReadFileBytes(At("clip.cap"));
    EXPECT_EQ(clip.substr(0, 8), std::string(vel::devices::kCaptureFileMagic));
    // The magic takes the first 8 bytes; a length above 12 shows that more than the file's opening
    // was written.
    EXPECT_GT(clip.size(), 12u);
    camera.Stop();
    // Once stopped, the camera has no picture to give, so grabbing reports failure.
    EXPECT_FALSE(camera.GrabImage(CString(At("x.bmp").c_str())));
    host.DestroyWindow();
}

} // namespace
