// The slide-out panel over a bill dialog: the tab, the close button and
// Escape, the usage events, the relayed messages, page changes of the main
// window and the shared hook.
#include <gtest/gtest.h>

#include <memory>

#include "Edit.h"
#include "MainTabItem.h"
#include "SkinTest.h"
#include "Util.h"
#include "VelEditPanel.h"

using namespace vel::testing;

namespace {

// A window that keeps the numbered messages it gets, with the usage texts.
class Recorder : public CWnd {
public:
    // One received message. The text is filled for MSG_USAGE and empty for the others.
    struct Msg {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        CString text;
    };
    std::vector<Msg> got;
    BOOL Make(int x, int w, int h)
    {
        return CreateEx(0, nullptr, L"rec", WS_POPUP | WS_VISIBLE, x, 0, w, h, nullptr, nullptr);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SIZE) sizes++;
        // Takes the range from WM_USER up to the start of the registered messages. System messages
        // such as WM_SIZE lie below it and go on to the base class.
        if (message >= 0x0400 && message < 0xC000) {
            // For a usage event wParam points to text of the sender, so it is copied now; Usage
            // can then be asked long after the call has ended.
            got.push_back({message, wParam, lParam,
                           message == CVelEditPanel::MSG_USAGE ? CString(reinterpret_cast<const wchar_t*>(wParam)) : CString()});
            // An answer unlike the usual 0, so that a test can tell whether the panel passes the
            // receiver's result back to the sender.
            return 77;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<CString> Usage() const
    {
        std::vector<CString> r;
        for (const Msg& m : got)
            if (m.message == CVelEditPanel::MSG_USAGE) r.push_back(m.text);
        return r;
    }
    // Counts from creation on, so a test has to compare with a value taken beforehand.
    int sizes = 0;
};

class VelEditPanelTest : public SkinTest {
protected:
    // The order matters: the main window is registered before the panel is made, the panel exists
    // before the content that is its child, and the content before its edit. SetWnd then hands the
    // finished content to the panel.
    void SetUp() override
    {
        SkinTest::SetUp();
        ASSERT_TRUE(m_main.Make(0, 200, 100));
        ASSERT_TRUE(m_bill.Make(0, 700, 460));
        CUtil::SetVelMainDlgHwnd(m_main.m_hWnd);
        m_own = std::make_unique<CVelEditPanel>();
        ASSERT_TRUE(Panel().Create(L"记销售", &m_bill, m_main.m_hWnd, 0));
        ASSERT_TRUE(m_content.CreateEx(0, nullptr, L"content", WS_CHILD, 0, 0, 10, 10, Panel().m_hWnd, nullptr));
        ASSERT_TRUE(m_edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 200, 34), &m_content, 5001));
        ASSERT_TRUE(Panel().SetWnd(&m_content));
        // 360 plus 340 gives 700, so the panel lies flush with the right edge of the bill window.
        // The tests count from its width of 340 and its height of 420.
        Panel().MoveWindow(360, 20, 340, 420);
        Panel().ShowWindow(SW_SHOWNOACTIVATE);
        Paint();
    }
    // The panel goes first, while the bill window it sits in and the main window it watches still
    // exist. Its child windows go with it.
    void TearDown() override
    {
        m_own.reset();
        m_bill.DestroyWindow();
        m_main.DestroyWindow();
        CUtil::SetVelMainDlgHwnd(nullptr);
        SkinTest::TearDown();
    }
    void Paint()
    {
        ::UpdateWindow(Panel().m_hWnd);
        Pump();
    }
    // Paints before the tab's rectangle is read, so that the click lands where the tab stands in
    // the current state, and again afterwards so that the caller sees the new one.
    void ClickTab()
    {
        Paint();
        const CPoint c = Panel().GetTabRect().CenterPoint();
        Click(Panel().m_hWnd, POINT{c.x, c.y});
        Paint();
    }
    // The message goes to the main window and not to the panel, which has to notice it there. The
    // item lives on the stack, which is enough because SendMessage returns after the handling.
    void Page(CWnd* page)
    {
        tagMainTabItem item;
        item.pWnd = page;
        m_main.SendMessage(CVelEditPanel::MSG_PAGE, reinterpret_cast<WPARAM>(&item), 0);
    }
    Recorder m_main, m_bill;
    // Made after the picture cache is fresh.
    std::unique_ptr<CVelEditPanel> m_own;
    CVelEditPanel& Panel() { return *m_own; }
    CWnd m_content;
    CEdit m_edit;
};

TEST_F(VelEditPanelTest, TheTabCloseAndEscapeExpandAndCollapseWithOneEventEach)
{
    EXPECT_FALSE(Panel().IsExpanded());
    EXPECT_FALSE(m_content.IsWindowVisible());
    // Collapsed, the tab stands at the right edge.
    EXPECT_GE(Panel().GetTabRect().left, 340 - 25);
    ClickTab();
    EXPECT_TRUE(Panel().IsExpanded());
    EXPECT_TRUE(m_content.IsWindowVisible());
    EXPECT_LE(Panel().GetTabRect().right, 23);
    // Laid out inside the panel.
    CRect content;
    m_content.GetWindowRect(&content);
    Panel().ScreenToClient(&content);
    // Of the panel's 340 by 420, the content leaves 25 on the left, where the expanded tab stands,
    // 20 on the right and 10 above and below.
    EXPECT_EQ(content, CRect(25, 10, 340 - 20, 410));
    GrabToPng(Panel().m_hWnd, OutputFolder() + "/edit-panel-expanded.png");
    Panel().ShowEditWnd(TRUE, FALSE); // already so: nothing
    ClickTab();
    EXPECT_FALSE(Panel().IsExpanded());
    EXPECT_FALSE(m_content.IsWindowVisible());
    KeyPress(Panel().m_hWnd, VK_ESCAPE); // collapsed: nothing
    Panel().ShowEditWnd(TRUE, TRUE);
    Paint();
    const CPoint close = Panel().GetCloseRect().CenterPoint();
    Click(Panel().m_hWnd, POINT{close.x, close.y});
    EXPECT_FALSE(Panel().IsExpanded());
    Panel().ShowEditWnd(TRUE, FALSE);
    // The key goes to the edit inside the content, two levels below the panel, and must still
    // collapse it.
    KeyPress(m_edit.m_hWnd, VK_ESCAPE);
    EXPECT_FALSE(Panel().IsExpanded());
    // Three pairs: tab and tab, code and close button, code and Escape. 010320 goes with expanding
    // and 010319 with collapsing. The repeated ShowEditWnd and the Escape while collapsed would
    // show up here as extra entries.
    EXPECT_EQ(m_main.Usage(), (std::vector<CString>{L"010320", L"010319", L"010320", L"010319", L"010320", L"010319"}));
}

TEST_F(VelEditPanelTest, TheCollapsedTabWidensWhileThePointerRestsOnIt)
{
    const CRect still = Panel().GetTabRect();
    EXPECT_EQ(still.left, 340 - 21);
    Hover(Panel().m_hWnd, POINT{still.CenterPoint().x, still.CenterPoint().y}, 300);
    Paint();
    // The tab grows to the left by four pixels, from 319 to 315, and ends at 337, three short of
    // the panel's edge.
    EXPECT_EQ(Panel().GetTabRect().left, 340 - 25);
    EXPECT_EQ(Panel().GetTabRect().right, 340 - 3);
    MouseAway();
    Paint();
    EXPECT_EQ(Panel().GetTabRect().left, 340 - 21);
    EXPECT_FALSE(Panel().IsExpanded());
    // Resting on the tab is not a use of the panel: it neither expands nor reports an event.
    EXPECT_TRUE(m_main.Usage().empty());
}

TEST_F(VelEditPanelTest, TheContentsMessagesAreRelayed)
{
    const wchar_t* text = L"张三";
    // The content reaches the panel as its parent. The 77 is the main window's answer, handed back
    // through the panel.
    EXPECT_EQ(m_content.GetParent()->SendMessage(CVelEditPanel::MSG_OPEN_BASE, reinterpret_cast<WPARAM>(text),
                                                 reinterpret_cast<LPARAM>(L"FKHGL02")), 77);
    ASSERT_EQ(m_main.got.size(), 1u);
    EXPECT_EQ(m_main.got[0].message, UINT(CVelEditPanel::MSG_OPEN_BASE));
    // The pointer itself is compared, so the panel must forward the parameter as it came and not a
    // copy of the text.
    EXPECT_EQ(m_main.got[0].wParam, reinterpret_cast<WPARAM>(text));
    Panel().SendMessage(CVelEditPanel::MSG_USAGE, reinterpret_cast<WPARAM>(L"010404"), 0);
    EXPECT_EQ(m_main.Usage(), std::vector<CString>{L"010404"});

    // The first two values are the lParam and the wParam, in that order, as the checks below show:
    // 5 arrives as lParam and 6 as wParam. A null window as the last value means the panel's
    // parent, here the bill window.
    tagEditPanelRelay toParent{5, 6, 0x0BD7, nullptr};
    EXPECT_EQ(Panel().SendMessage(CVelEditPanel::MSG_RELAY, 0, reinterpret_cast<LPARAM>(&toParent)), 77);
    ASSERT_EQ(m_bill.got.size(), 1u);
    EXPECT_EQ(m_bill.got[0].message, 0x0BD7u);
    EXPECT_EQ(m_bill.got[0].wParam, 6u);
    EXPECT_EQ(m_bill.got[0].lParam, 5);
    // With a window given, the message goes there instead of to the parent.
    tagEditPanelRelay toMain{1, 2, 0x0BD0, m_main.m_hWnd};
    Panel().SendMessage(CVelEditPanel::MSG_RELAY, 0, reinterpret_cast<LPARAM>(&toMain));
    EXPECT_EQ(m_main.got.back().message, 0x0BD0u);

    Panel().SendMessage(CVelEditPanel::MSG_SHOW_EDIT, TRUE, 0);
    EXPECT_TRUE(Panel().IsExpanded());
    Panel().SendMessage(CVelEditPanel::MSG_SHOW_EDIT, FALSE, 0);
    EXPECT_FALSE(Panel().IsExpanded());
}

TEST_F(VelEditPanelTest, MainWindowPagesAndMovesReachThePanel)
{
    // Expanded first, so that coming back to the bill page can be seen to keep that state.
    ClickTab();
    Recorder other;
    ASSERT_TRUE(other.Make(0, 50, 50));
    Page(&other);
    EXPECT_FALSE(Panel().IsWindowVisible());
    Page(&m_bill);
    EXPECT_TRUE(Panel().IsWindowVisible());
    EXPECT_TRUE(Panel().IsExpanded());
    m_main.SendMessage(CVelEditPanel::MSG_PAGE2, 0, 0); // the home page: ignored
    EXPECT_TRUE(Panel().IsWindowVisible());
    // Hiding by ShowWindowEx outlasts page changes: the bill page becoming current does not bring
    // the panel back until ShowWindowEx(TRUE).
    Panel().ShowWindowEx(FALSE);
    Page(&m_bill);
    EXPECT_FALSE(Panel().IsWindowVisible());
    Panel().ShowWindowEx(TRUE);
    const int sizes = m_bill.sizes;
    // The main window does not really move; the message alone must make the bill window get
    // exactly one WM_SIZE.
    m_main.SendMessage(WM_MOVE, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(m_bill.sizes, sizes + 1);
    other.DestroyWindow();
}

TEST_F(VelEditPanelTest, TheLastPanelTakesTheHookAway)
{
    EXPECT_TRUE(CVelEditPanel::HookInstalled());
    {
        // While this second panel lives, destroying the first must leave the hook in place. The
        // end of the block destroys the second one too, and with it the hook.
        CVelEditPanel second;
        ASSERT_TRUE(second.Create(L"订单", &m_bill, m_main.m_hWnd, 0));
        Panel().DestroyWindow();
        EXPECT_TRUE(CVelEditPanel::HookInstalled());
    }
    EXPECT_FALSE(CVelEditPanel::HookInstalled());
    // A panel made after the hook was taken away installs it anew, and DestroyWindow is enough to
    // remove it, without waiting for the destructor.
    CVelEditPanel third;
    ASSERT_TRUE(third.Create(L"报价", &m_bill, m_main.m_hWnd, 0));
    EXPECT_TRUE(CVelEditPanel::HookInstalled());
    third.DestroyWindow();
    EXPECT_FALSE(CVelEditPanel::HookInstalled());
}

} // namespace
