// The welcome page as it shows: its three large buttons with their pictures
// side by side, its grey page under the skinned frame, and its texts that
// open the maker's pages.
#include "ShellFixture.h"

#include "Alpha.h"
#include "ProcessRecorder.h"
#include "SysWelcomeDlg.h"
#include "UiQt.h"

#include <QImage>
#include <QWidget>

namespace vel::testing {
namespace {

class WelcomePage : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        AddTestFunctions();
        OpenMainWindow();
    }
};

QColor SkinAt(const char* relative, int x, int y)
{
    return QImage(QString::fromStdString(std::string(std::getenv("VEL_BIN_DIR")) + relative)).pixelColor(x, y);
}

TEST_F(WelcomePage, ButtonsShowTheirPicturesOnTheGreyPageAndTheTextsOpenTheSite)
{
    ProcessRecorder processes;
    m_answers->Dialog([&](CDialog* d) {
        ASSERT_TRUE(PumpUntil([] { return CAlpha::GetCurrent() == nullptr; })) << "the fade ends";
        ASSERT_TRUE(PumpUntilSettled(d->m_hWnd));
        CRect client;
        d->GetClientRect(&client);
        const QImage img = Grab(d->m_hWnd);
        GrabToPng(d->m_hWnd, OutputFolder() + "/welcome_page.png");
        struct Button {
            UINT id;
            LONG left;
            const char* picture;
        };
        const Button buttons[] = {{CSysWelcomeDlg::IDC_VIDEO, client.left + 55, "/images/btn/public/shiping.png"},
                                  {CSysWelcomeDlg::IDC_HELP, client.left + 224, "/images/btn/public/bangzhu.png"},
                                  // 151 from the right of the page as it was laid out (544 wide;
                                  // the skinned frame widens the client area afterwards).
                                  {CSysWelcomeDlg::IDC_CHAT, client.left + 544 - 151, "/images/btn/public/kefu.png"}};
        int previousRight = client.left;
        for (const Button& b : buttons) {
            CRect rc;
            d->GetDlgItem(b.id)->GetWindowRect(&rc);
            d->ScreenToClient(&rc);
            EXPECT_EQ(CRect(b.left, client.top + 150, b.left + 96, client.top + 246), rc) << b.id;
            EXPECT_GE(rc.left, previousRight) << "buttons side by side, not over each other";
            previousRight = rc.right;
            // The picture's plate, away from its glyph.
            EXPECT_EQ(SkinAt(b.picture, 12, 48), img.pixelColor(rc.left + 12, rc.top + 48)) << b.picture;
        }
        EXPECT_LE(previousRight, client.right);
        EXPECT_EQ(QColor(113, 117, 128), img.pixelColor(client.left + 20, client.top + 200)) << "the grey page";

        // While the page is up the main window under it takes no clicks.
        CVelToolRadio* module = m_dlg->ModuleButtons().at(1)->pBtn;
        EXPECT_EQ(0, module->GetRadioCheck());
        Click(module->m_hWnd);
        EXPECT_TRUE(PumpUntilSettled(m_dlg->m_hWnd));
        EXPECT_EQ(0, module->GetRadioCheck()) << "a module button under the modal page";

        Click(d->GetDlgItem(CSysWelcomeDlg::IDC_SLOGAN)->m_hWnd);
        d->EndDialog(IDCANCEL);
    });
    m_dlg->SendMessage(WM_COMMAND, ID_SYS_WELCOME, 0);
    const std::vector<std::string> opened = processes.OpenedTargets();
    ASSERT_EQ(1u, opened.size());
    EXPECT_EQ("https://www.brenmora.example", opened[0]);
}

// Each button says what it opens: its title is written under it, in white
// on the grey page, where the user sees it.
TEST_F(WelcomePage, EachButtonShowsItsTitleUnderIt)
{
    bool shown = false;
    m_answers->Dialog([&](CDialog* d) {
        shown = true;
        ASSERT_TRUE(PumpUntil([] { return CAlpha::GetCurrent() == nullptr; })) << "the fade ends";
        ASSERT_TRUE(PumpUntilSettled(d->m_hWnd));
        const QImage img = Grab(d->m_hWnd);
        GrabToPng(d->m_hWnd, OutputFolder() + "/welcome_page_titles.png");
        const struct {
            UINT button;
            const wchar_t* title;
        } cases[] = {{CSysWelcomeDlg::IDC_VIDEO, L"视频教程"}, {CSysWelcomeDlg::IDC_HELP, L"帮助中心"},
                     {CSysWelcomeDlg::IDC_CHAT, L"在线客服"}};
        for (const auto& c : cases) {
            SCOPED_TRACE(CString(c.title).ToUtf8());
            CRect button;
            d->GetDlgItem(c.button)->GetWindowRect(&button);
            d->ScreenToClient(&button);
            // Light pixels of the written title in the band under the button.
            int light = 0;
            for (int y = button.bottom + 2; y < button.bottom + 26 && y < img.height(); ++y)
                for (int x = button.left - 10; x < button.right + 10 && x < img.width(); ++x)
                    if (img.pixelColor(x, y).lightness() > 200) ++light;
            EXPECT_GT(light, 20) << "nothing written under the button";
            // And the text written there is the button's title.
            CWnd* under = nullptr;
            for (CWnd* k = d->GetWindow(GW_CHILD); k; k = k->GetWindow(GW_HWNDNEXT)) {
                CRect r;
                k->GetWindowRect(&r);
                d->ScreenToClient(&r);
                if (k->IsWindowVisible() && r.top >= button.bottom && r.top < button.bottom + 26 &&
                    r.CenterPoint().x == button.CenterPoint().x)
                    under = k;
            }
            EXPECT_NE(nullptr, under) << "no title under the button";
            if (!under) continue;
            CString text;
            under->GetWindowText(text);
            EXPECT_EQ(CString(c.title), text);
        }
        d->EndDialog(IDCANCEL);
    });
    m_dlg->SendMessage(WM_COMMAND, ID_SYS_WELCOME, 0);
    EXPECT_TRUE(shown);
}

// The desktop's close (Alt+F4, the window list) ends the page as its own
// close button does: the main window takes clicks again.
TEST_F(WelcomePage, ClosedByTheDesktopItGivesTheMainWindowBack)
{
    bool shown = false;
    m_answers->Dialog([&](CDialog* d) {
        shown = true;
        QWidget* top = vel::ui::WindowWidget(d->m_hWnd);
        ASSERT_NE(nullptr, top);
        top->close();
    });
    m_dlg->SendMessage(WM_COMMAND, ID_SYS_WELCOME, 0);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(PumpUntilSettled(m_dlg->m_hWnd));
    EXPECT_TRUE(m_dlg->IsWindowEnabled());
    // The module's plug-in is not installed here: its message shows that the
    // click came through.
    Answer(1);
    Click(m_dlg->ModuleButtons().at(1)->pBtn->m_hWnd);
    PumpUntil([&] { return !m_boxTexts.empty(); });
    ASSERT_EQ(1u, m_boxTexts.size()) << "a module button after the page is gone";
    EXPECT_EQ(CString(L"调用的插件不存在或者没有安装！"), m_boxTexts[0]);
}

} // namespace
} // namespace vel::testing
