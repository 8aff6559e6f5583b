// The main window's skinned system menu and the broadcast strip of its
// status bar.
#include "ShellFixture.h"

#include "CodePage.h"
#include "MenuMgr.h"
#include "Util.h"
#include "VelBroadCastWnd.h"
#include "VelMainApp.h"

#include <QImage>
#include <QWidget>

namespace vel::testing {
namespace {

// Drives the real main window with simulated clicks and checks what its menu, dialogs, strip and
// tabs then report. Replies to a menu or dialog are queued on m_answers before the click that
// raises it, because they run while it is up. Their findings go into captured locals that are
// checked after the window settles. Input files are written before OpenMainWindow.
class MainWindowBars : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        AddTestFunctions();
    }
    void TearDown() override
    {
        ShellTest::TearDown();
        // The menu manager is one instance for the process, so it is dropped here to keep its
        // state from the next test.
        CMenuMgr::DestroyInstance();
    }
};

TEST_F(MainWindowBars, TheSystemMenuIsSkinnedWhileItShows)
{
    CVelMainApp::LoadMenuSkin();
    OpenMainWindow();
    const QImage hot(QString::fromStdString(std::string(std::getenv("VEL_BIN_DIR")) + "/images/main/btn/menu_item_hot.bmp"));
    // A picture that failed to load has height 0, which would make the row height check
    // meaningless.
    ASSERT_FALSE(hot.isNull());
    size_t rows = 0;
    m_answers->Menu([&](HMENU, QWidget* shown) -> UINT {
        CMenuMgr* mgr = CMenuMgr::GetInstance();
        EXPECT_EQ(1, mgr->IsEnabled());
        EXPECT_EQ(m_dlg->m_hWnd, mgr->GetOwner());
        // #32768 is the system's window class for popup menus, so this finds the menu now open.
        EXPECT_NE(nullptr, mgr->FindMenuWnd(::FindWindow(L"#32768", nullptr))) << "the menu window wears the skin";
        const std::vector<QWidget*> items = MenuItemWidgets(shown);
        rows = items.size();
        // Items take the skin's row height.
        if (!items.empty()) EXPECT_EQ(hot.height(), items[0]->height());
        shown->repaint();
        Pump();
        shown->grab().toImage().save(QString::fromStdString(OutputFolder() + "/system_menu.png"));
        return ID_SYS_WELCOME;
    });
    CString caption;
    m_answers->Dialog([&](CDialog* d) {
        d->GetWindowText(caption);
        // Ends the modal dialog at once; otherwise its loop would go on waiting for a user.
        d->EndDialog(IDCANCEL);
    });
    Click(m_dlg->GetDlgItem(IDC_MAIN_SYSMENU)->m_hWnd);
    EXPECT_TRUE(PumpUntilSettled(m_dlg->m_hWnd));
    // rows stays 0 if the menu never opened, so this also proves the handler ran.
    EXPECT_EQ(9u, rows);
    EXPECT_EQ(0, CMenuMgr::GetInstance()->IsEnabled()) << "off once the menu is gone";
    EXPECT_EQ(CString(L"欢迎使用Brenmora！"), caption) << "the chosen command ran";
}

TEST_F(MainWindowBars, TheBroadcastStripShowsTheMessagesAndOpensWhatOneNames)
{
    // The file is in the shop PC's code page.
    WriteFileBytes(Path("BroadCast.txt"),
                   vel::ToGbk(CString(LR"({"contents":[{"title":"新功能上线","content":"x","url":"FTEST01","isGotoUrl":"2"},)"
                                      LR"({"title":"第二条","content":"y","url":"https://www.brenmora.example/a","isGotoUrl":"1"}]})")));
    OpenMainWindow();
    CWnd* strip = m_dlg->GetDlgItem(IDC_MAIN_BROADCAST);
    ASSERT_TRUE(strip);
    ASSERT_EQ(strip, m_dlg->m_pBroadCastWnd);
    ASSERT_TRUE(PumpUntilSettled(m_dlg->m_hWnd));
    CRect rc, client;
    strip->GetWindowRect(&rc);
    m_dlg->ScreenToClient(&rc);
    m_dlg->GetClientRect(&client);
    // The strip is 430 wide and 26 high, flush with the bottom: a client height of 700 gives 175,
    // 674, 605, 700.
    EXPECT_EQ(CRect(175, client.bottom - 26, 605, client.bottom), rc);
    EXPECT_TRUE(strip->IsWindowVisible());
    EXPECT_EQ(2, m_dlg->m_pBroadCastWnd->GetCount());
    EXPECT_TRUE(GrabToPng(m_dlg->m_hWnd, OutputFolder() + "/main_window_broadcast.png"));

    // A click on the first message opens the function it names.
    EXPECT_EQ(nullptr, m_dlg->TabCtrl().GetTabPage(L"FTEST01"));
    // The point is relative to the strip, and 13 is half its height of 26.
    Click(strip->m_hWnd, POINT{60, 13});
    PumpUntil([&] { return m_dlg->TabCtrl().GetTabPage(L"FTEST01") != nullptr; });
    EXPECT_NE(nullptr, m_dlg->TabCtrl().GetTabPage(L"FTEST01"));
}

TEST_F(MainWindowBars, WithoutMessagesTheStripStaysHidden)
{
    OpenMainWindow();
    ASSERT_TRUE(PumpUntilSettled(m_dlg->m_hWnd));
    // The strip object exists even with nothing to show; only its visibility differs.
    ASSERT_TRUE(m_dlg->m_pBroadCastWnd);
    EXPECT_FALSE(m_dlg->m_pBroadCastWnd->IsWindowVisible());
}

} // namespace
} // namespace vel::testing
