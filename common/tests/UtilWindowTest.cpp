// Window shapes, layered windows and stray input-method windows.
#include "Util.h"

#include "UiTest.h"
#include "VelTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

using namespace vel::testing;

namespace {

class WindowServices : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_folder = MakeTempFolder("velwin");
        // The log that the input-method test reads, log1.txt, is looked for in this folder.
        vel::SetProgramFolder(CString(m_folder.c_str()));
    }
    void TearDown() override
    {
        UiTest::TearDown();
        vel::SetProgramFolder(CString());
        RemoveTree(m_folder);
    }
    std::string m_folder;
};

TEST_F(WindowServices, RoundedCornersCoverTheClientArea)
{
    CWnd w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, L"tip", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr, nullptr));
    CUtil::SetWindowRgnByPixel(w.GetSafeHwnd(), 10, 10);
    CRgn rgn;
    rgn.CreateRectRgn(0, 0, 0, 0);
    // GetWindowRgn copies into an existing region, hence the empty one made above. ERROR would
    // mean that the window has no region.
    ASSERT_NE(::GetWindowRgn(w.GetSafeHwnd(), rgn), ERROR);
    EXPECT_FALSE(rgn.PtInRegion(0, 0));
    EXPECT_FALSE(rgn.PtInRegion(59, 0));
    EXPECT_TRUE(rgn.PtInRegion(30, 0));
    EXPECT_TRUE(rgn.PtInRegion(0, 20));
    // Row 34 is already whole at the right edge, which fits corner ellipses 10 pixels across, a
    // radius of 5.
    EXPECT_TRUE(rgn.PtInRegion(59, 39 - 5));
    EXPECT_TRUE(rgn.PtInRegion(30, 20));
    w.DestroyWindow();
}

TEST_F(WindowServices, RegionKeepsThePixelsThatAreNotTheKey)
{
    const COLORREF key = RGB(255, 0, 255);
    CWnd w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, L"shape", WS_POPUP | WS_VISIBLE, 0, 0, 8, 4, nullptr, nullptr));
    CDC screen;
    screen.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&screen, 9, 5);
    CBitmap* old = screen.SelectObject(&bmp);
    screen.FillSolidRect(0, 0, 9, 5, key);
    // Two runs on row 1 and a lone pixel on row 3.
    screen.FillSolidRect(1, 1, 2, 1, RGB(10, 20, 30));
    // This run covers x 5 to 7 and so ends on the last column of the 8 pixel wide window.
    screen.FillSolidRect(5, 1, 3, 1, RGB(10, 20, 30));
    screen.SetPixel(4, 3, RGB(0, 0, 0));
    CUtil::SetupRegion(w.GetSafeHwnd(), &screen, key);
    // The bitmap is destroyed before the DC, being declared later, and GDI does not delete a
    // bitmap that is still selected.
    screen.SelectObject(old);

    CRgn rgn;
    rgn.CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(::GetWindowRgn(w.GetSafeHwnd(), rgn), ERROR);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 9; ++x) {
            const bool inside = (y == 1 && (x == 1 || x == 2 || (x >= 5 && x <= 7))) || (y == 3 && x == 4);
            EXPECT_EQ(static_cast<bool>(rgn.PtInRegion(x, y)), inside) << x << "," << y;
        }
    }
    CUtil::SetupRegion(w.GetSafeHwnd(), nullptr, key); // nothing happens
    w.DestroyWindow();
}

TEST_F(WindowServices, LayeredStyleAndAlpha)
{
    CWnd w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, L"fade", WS_POPUP | WS_VISIBLE, 0, 0, 30, 30, nullptr, nullptr));
    // The window was created without extended styles, so the call itself must add WS_EX_LAYERED.
    EXPECT_EQ(CUtil::SetLayeredWindowAplha(w.GetSafeHwnd(), 150, LWA_ALPHA, 0), 1);
    EXPECT_TRUE(::GetWindowLong(w.GetSafeHwnd(), GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_EQ(CUtil::SetLayeredWindowAplha(nullptr, 150, LWA_ALPHA, 0), 0);
    w.DestroyWindow();
}

TEST_F(WindowServices, DestroysOnlyTheThreadsDefaultImeWindows)
{
    WNDCLASS wc {};
    wc.lpszClassName = L"IME";
    ::RegisterClass(&wc);
    // Each of the other two windows matches in one respect only, class or title; both must match
    // for a window to be destroyed.
    CWnd ime, otherTitle, plain;
    ASSERT_TRUE(ime.CreateEx(0, L"IME", L"Default IME", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
    ASSERT_TRUE(otherTitle.CreateEx(0, L"IME", L"Other", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
    ASSERT_TRUE(plain.CreateEx(0, nullptr, L"Default IME", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
    // The handle is kept apart because the CWnd lets go of its own when the window is destroyed.
    const HWND imeHandle = ime.GetSafeHwnd();
    CUtil::FreeIMEWindow();
    EXPECT_FALSE(::IsWindow(imeHandle));
    EXPECT_TRUE(::IsWindow(otherTitle.GetSafeHwnd()));
    EXPECT_TRUE(::IsWindow(plain.GetSafeHwnd()));
    const std::wstring log = ReadTextFile(m_folder + "/log1.txt");
    EXPECT_NE(log.find(L"FreeIMEWindow successfully."), std::wstring::npos);
    otherTitle.DestroyWindow();
    plain.DestroyWindow();
}

TEST_F(WindowServices, AWorkerFreesOnlyItsOwnImeWindowsWithoutAskingTheWindowThread)
{
    WNDCLASS wc {};
    wc.lpszClassName = L"IME";
    ::RegisterClass(&wc);
    CWnd ime;
    ASSERT_TRUE(ime.CreateEx(0, L"IME", L"Default IME", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
    // This thread waits for the worker without handling messages, as a
    // window that stops its workers at close does.
    auto done = std::async(std::launch::async, [] { CUtil::FreeIMEWindow(); });
    // The time limit turns a worker stuck on this thread into a failed check instead of a test
    // that hangs.
    const bool finished = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(finished) << "the worker waited for this thread";
    // The future from std::async waits for its task when destroyed. A worker that still needs this
    // thread's messages would block that for good, so they are handled here until it ends.
    if (!finished) PumpUntil([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60000);
    EXPECT_TRUE(::IsWindow(ime.GetSafeHwnd())) << "another thread's window stays";
    ime.DestroyWindow();
}

} // namespace
