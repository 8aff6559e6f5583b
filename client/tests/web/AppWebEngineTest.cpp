// The app detail's web page in the real browser engine: opened from a card
// of the app market page, it loads the app's page from the stand-in server
// and shows the view at full size once the page finished loading.
#include "AppMarketTestSupport.h"

#include "web/AppWebEngine.h"

#include <cstdlib>

// The engine's own allocations: sized deletes of its objects by a base
// type, and what its threads and the font library keep until the process
// ends. Neither is this program's code.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\n";
}

namespace vel::testing {
namespace {

class AppWebEngineTest : public AppMarketTest {
protected:
    void SetUp() override
    {
        // Chromium's sandbox needs privileges a test machine does not give;
        // the offscreen platform has no OpenGL, so pages are drawn in software.
        setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 0);
        setenv("QT_QUICK_BACKEND", "software", 0);
        AppMarketTest::SetUp();
        vel::appmarket::InstallWebEngineView();
        StoreApp({.code = L"a1", .name = L"会员积分助手", .url = AppUrl("a1.exe"), .newVersion = L"2.1.0.3",
                  .size = L"2048", .price = L"30", .dicPrice = L"25", .grade = L"4.5"});
    }
};

TEST_F(AppWebEngineTest, TheEngineLoadsTheAppsPageFromTheServer)
{
    CRightChild* page = OpenMarket();
    ASSERT_NE(page, nullptr);
    const int row = Row(page, L"a1");
    ASSERT_GE(row, 0);
    CRect item;
    page->AppList().GetItemRect(row, &item, LVIR_BOUNDS);
    Click(page->AppList().GetSafeHwnd(), CPoint(item.left + 30, item.top + 36));
    Pump();
    CAppMarketParts* parts = CAppMarketParts::Find(page);
    ASSERT_NE(parts, nullptr);
    CAppWebDetail* web = parts->Detail()->WebPage();
    ASSERT_NE(web, nullptr);
    ASSERT_NE(web->View(), nullptr);
    const CString url(m_server.Url("/dodirUV/ct_appDetail?appCode=a1").c_str());
    EXPECT_EQ(web->Url(), url);
    // Out of sight until the page is complete, then the whole page less a pixel.
    ASSERT_TRUE(PumpUntil([&] { return !web->Loading(); }));
    CRect full;
    web->GetClientRect(&full);
    full.DeflateRect(1, 1);
    EXPECT_EQ(web->View()->Place(), full);
    const StandInRequest seen = m_server.Last("/dodirUV/ct_appDetail");
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.Query("appCode"), "a1");
    page->UpdateWindow();
    EXPECT_TRUE(GrabToPng(page->GetSafeHwnd(), OutputFolder() + "/app-detail-engine.png"));
}

} // namespace
} // namespace vel::testing
