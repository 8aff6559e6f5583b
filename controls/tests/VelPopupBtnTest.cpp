// The floating pop-up button: it follows the main window's moves and page
// switches, keeps its pressed look until the pointer leaves, and is keyed
// see-through where its picture does not cover it.
#include <gtest/gtest.h>

#include "MainTabItem.h"
#include "SkinTest.h"
#include "UiQt.h"

#include <QWidget>
#include "VelPopupBtn.h"

using namespace vel::testing;

namespace {

class VelPopupBtnTest : public SkinTest {};

// A panel of a page: re-places its button on WM_SIZE and hears its clicks.
class VelPopupBtnTestPanel : public RecordingParent {
public:
    int sized = 0;
    std::vector<CString> clicks;
    CVelPopupBtn* button = nullptr;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SIZE && button && ::IsWindow(button->m_hWnd)) {
            ++sized;
            CRect r;
            GetWindowRect(&r);
            button->MoveWindow(r.right - 110, r.top + 10, 100, 26);
        }
        if (message == CVelPopupBtn::MSG_CLICK) clicks.push_back(reinterpret_cast<const wchar_t*>(wParam));
        return RecordingParent::WindowProc(message, wParam, lParam);
    }
};

// A main window, a panel and its button "会员卡" (gone in that order's reverse).
struct VelPopupBtnTestScene {
    RecordingParent main;
    VelPopupBtnTestPanel panel;
    CVelPopupBtn btn;
    bool Make(int mainWidth, int mainHeight)
    {
        main.Make(mainWidth, mainHeight);
        panel.Make(300, 200);
        panel.button = &btn;
        return btn.Create(L"会员卡", &panel, main.m_hWnd, 0) != 0;
    }
};

TEST_F(VelPopupBtnTest, FollowsTheMainWindowAndItsPages)
{
    VelPopupBtnTestPanel other;
    other.Make(300, 200);
    VelPopupBtnTestScene scene;
    ASSERT_TRUE(scene.Make(800, 600));
    RecordingParent& main = scene.main;
    VelPopupBtnTestPanel& panel = scene.panel;
    CVelPopupBtn& btn = scene.btn;
    btn.ShowWindowEx(1);
    // The main window moves: the panel re-places its button.
    main.MoveWindow(50, 40, 800, 600);
    EXPECT_GE(panel.sized, 1);
    CRect r, p;
    btn.GetWindowRect(&r);
    panel.GetWindowRect(&p);
    EXPECT_EQ(r.right, p.right - 10);
    // Page switches: shown over its own page only, and not when its owner hid it.
    tagMainTabItem page;
    page.strCaption = L"客户";
    page.pWnd = &other;
    main.SendMessage(CVelPopupBtn::MSG_PAGE, reinterpret_cast<WPARAM>(&page), 0);
    EXPECT_FALSE(btn.IsWindowVisible());
    page.pWnd = &panel;
    main.SendMessage(CVelPopupBtn::MSG_PAGE2, reinterpret_cast<WPARAM>(&page), 0);
    EXPECT_TRUE(btn.IsWindowVisible());
    btn.ShowWindowEx(0);
    main.SendMessage(CVelPopupBtn::MSG_PAGE, reinterpret_cast<WPARAM>(&page), 0);
    EXPECT_FALSE(btn.IsWindowVisible());
    // No page (the home page): nothing changes.
    btn.ShowWindowEx(1);
    main.SendMessage(CVelPopupBtn::MSG_PAGE, 0, 0);
    EXPECT_TRUE(btn.IsWindowVisible());
}

// Buttons made for one main window and gone leave nothing watched: buttons
// made later follow the main window they are made for.
TEST_F(VelPopupBtnTest, ButtonsMadeAfterTheLastWentFollowTheirOwnMainWindow)
{
    for (int round = 0; round < 2; ++round) {
        VelPopupBtnTestScene scene;
        ASSERT_TRUE(scene.Make(800, 600));
        scene.btn.ShowWindowEx(1);
        scene.main.MoveWindow(60 + round * 10, 40, 800, 600);
        EXPECT_EQ(1, scene.panel.sized) << round;
        tagMainTabItem page;
        scene.main.SendMessage(CVelPopupBtn::MSG_PAGE, reinterpret_cast<WPARAM>(&page), 0);
        EXPECT_FALSE(scene.btn.IsWindowVisible()) << round;
    }
}

TEST_F(VelPopupBtnTest, AClickKeepsThePressedLookUntilThePointerLeaves)
{
    VelPopupBtnTestScene scene;
    ASSERT_TRUE(scene.Make(400, 300));
    VelPopupBtnTestPanel& panel = scene.panel;
    CVelPopupBtn& btn = scene.btn;
    btn.MoveWindow(100, 100, 100, 26);
    btn.ShowWindowEx(1);
    ::UpdateWindow(btn.m_hWnd);
    Pump();
    GrabToPng(btn.m_hWnd, OutputFolder() + "/popup-button.png");
    // Keyed: what the picture leaves uncovered is see-through.
    COLORREF key = 0;
    DWORD flags = 0;
    ASSERT_TRUE(::GetLayeredWindowAttributes(btn.m_hWnd, &key, nullptr, &flags));
    EXPECT_EQ(key, RGB(248, 249, 254));
    EXPECT_EQ(flags, static_cast<DWORD>(LWA_COLORKEY));
    // The picture's rounded corners leave the fill colour: out of the window's shape there.
    QWidget* q = vel::ui::WindowWidget(btn.m_hWnd);
    ASSERT_TRUE(PumpUntil([&] { return !q->mask().isEmpty(); }));
    EXPECT_FALSE(q->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(q->mask().contains(QPoint(50, 13)));
    MouseMove(btn.m_hWnd, POINT{50, 13});
    Click(btn.m_hWnd, POINT{50, 13});
    EXPECT_EQ(panel.clicks, std::vector<CString>{L"会员卡"});
    EXPECT_TRUE(btn.IsPressed());
    MouseAway();
    Pump();
    EXPECT_TRUE(PumpUntil([&] { return !btn.IsPressed(); }));
}

} // namespace
