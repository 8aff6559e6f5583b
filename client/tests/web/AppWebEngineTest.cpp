// The app detail's web page in the real browser engine: opened from a card
// of the app market page, it loads the app's page from the stand-in server
// and shows the view at full size once the page finished loading.
#include "AppMarketTestSupport.h"

#include "UiQt.h"
#include "web/AppWebEngine.h"

#include <QImage>
#include <QString>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include <cstdlib>

// Every check of the sanitizers runs but two, both the engine's own: the
// sized deletes of its objects by a base type (new and delete both within
// libQt6WebEngineCore, seen with the check on), and what its threads and the
// font library keep until the process ends. Neither is this program's code.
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
    // The app's card clicked on the market page: its detail's web page.
    CAppWebDetail* OpenWebPage(CRightChild*& page)
    {
        page = OpenMarket();
        if (!page) return nullptr;
        const int row = Row(page, L"a1");
        EXPECT_GE(row, 0);
        if (row < 0) return nullptr;
        CRect item;
        page->AppList().GetItemRect(row, &item, LVIR_BOUNDS);
        Click(page->AppList().GetSafeHwnd(), CPoint(item.left + 30, item.top + 36));
        Pump();
        CAppMarketParts* parts = CAppMarketParts::Find(page);
        return parts ? parts->Detail()->WebPage() : nullptr;
    }
};

TEST_F(AppWebEngineTest, TheEngineLoadsTheAppsPageFromTheServer)
{
    CRightChild* page = nullptr;
    CAppWebDetail* web = OpenWebPage(page);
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

// The page is there for the person, not only loaded: its text reads back
// from the engine, and the view's picture shows the text drawn (pixels of
// the text's colour on the page's white).
TEST_F(AppWebEngineTest, TheLoadedPageShowsItsText)
{
    CRightChild* page = nullptr;
    CAppWebDetail* web = OpenWebPage(page);
    ASSERT_NE(web, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !web->Loading(); }));
    QWidget* host = vel::ui::WindowWidget(web->GetSafeHwnd());
    ASSERT_NE(host, nullptr);
    auto* view = host->findChild<QWebEngineView*>();
    ASSERT_NE(view, nullptr);

    bool read = false;
    QString text;
    view->page()->toPlainText([&](const QString& t) {
        text = t;
        read = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return read; }));
    EXPECT_TRUE(text.contains(QStringLiteral("应用简介"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("a1"))) << text.toStdString();

    // The engine draws a frame after the load: the picture is waited for.
    int dark = 0;
    ASSERT_TRUE(PumpUntil([&] {
        const QImage shot = view->grab().toImage();
        dark = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                dark += qGray(shot.pixel(x, y)) < 128;
        return dark > 20;
    })) << "the view's picture has no text drawn";
    EXPECT_TRUE(view->grab().save(QString::fromStdString(OutputFolder() + "/app-detail-text.png")));
}

} // namespace
} // namespace vel::testing
