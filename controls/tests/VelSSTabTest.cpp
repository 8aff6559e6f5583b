// The page tab strip: duplicate names, tabs that fit and the overflow menu,
// the expand button's question to the parent, and the report lists of pages
// told when their page shows or hides.
#include <gtest/gtest.h>

#include "Menu.h"
#include "SkinTest.h"
#include "VelSSTab.h"

using namespace vel::testing;

namespace {

// Builds a tab strip with real child pages on a recording parent and checks which page is current,
// where tabs and pages lie, and which messages go out. The pages' lists are subclassed by a spy,
// so a switch of tabs can be followed from the strip through the page to its list. Menu choices
// come from a scripted answer, and the expand button's state comes from the reply the parent is
// set to give.
class VelSSTabTest : public SkinTest {};

// A report list on a page: keeps the 0x0BD5 it is sent.
class ListSpy : public CWnd {
public:
    // The wParam values in order of arrival. The tests expect 5 when the page shows and 0 when it
    // hides, the values of SW_SHOW and SW_HIDE.
    std::vector<WPARAM> told;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CVelSSTab::MSG_LIST_SHOWN) told.push_back(wParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Makes a page as a child of the strip without WS_VISIBLE, so a page found visible later was shown
// by the strip. If a spy is given, a real list view is created inside the page and subclassed,
// which lets the spy see the messages sent to it.
CWnd* Page(CVelSSTab& strip, ListSpy* list = nullptr)
{
    auto* page = new CWnd;
    page->Create(nullptr, L"page", WS_CHILD, CRect(0, 24, 100, 100), &strip, 0);
    if (list) {
        HWND h = ::CreateWindowEx(0, L"SysListView32", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, page->m_hWnd, nullptr,
                                  nullptr, nullptr);
        list->SubclassWindow(h);
    }
    return page;
}

TEST_F(VelSSTabTest, DuplicateNamesAreNumberedAndPagesTellTheirLists)
{
    RecordingParent parent;
    parent.Make(600, 300);
    CVelSSTab strip;
    ASSERT_TRUE(strip.Create(CRect(0, 0, 600, 300), &parent, 800));
    ListSpy first, second;
    // An item without a page is refused with 0 and uses up no name: after four calls the count is
    // 3, and the first accepted tab is still plain N.
    EXPECT_EQ(strip.AddItem(L"N", L"", nullptr), 0);
    strip.AddItem(L"N", L"明细", Page(strip, &first));
    strip.AddItem(L"N", L"历史", Page(strip, &second));
    strip.AddItem(L"N", L"", Page(strip));
    ASSERT_EQ(strip.GetItemCount(), 3);
    EXPECT_EQ(strip.GetItem(0).strName, CString(L"N"));
    EXPECT_EQ(strip.GetItem(1).strName, CString(L"N_1"));
    EXPECT_EQ(strip.GetItem(2).strName, CString(L"N_2"));
    EXPECT_EQ(strip.GetCurrentWndName(), CString(L"N"));
    EXPECT_TRUE(strip.GetItem(0).pWnd->IsWindowVisible());
    // The first page added becomes current at once, so its list has already been told 5. The
    // second list hears nothing until its tab is chosen.
    EXPECT_EQ(first.told, std::vector<WPARAM>{5});
    strip.SetCurrentWnd(L"N_1");
    EXPECT_EQ(first.told, (std::vector<WPARAM>{5, 0}));
    EXPECT_EQ(second.told, std::vector<WPARAM>{5});
    EXPECT_FALSE(strip.GetItem(0).pWnd->IsWindowVisible());
    // Pages lie under the strip.
    CRect page;
    strip.GetItem(1).pWnd->GetWindowRect(&page);
    strip.ScreenToClient(&page);
    // The tabs take the top 24 pixels; the page fills the rest of the 600 x 300 strip.
    EXPECT_EQ(page, CRect(0, 24, 600, 300));
    // Hiding the current tab: the one before it (the first tab hands over to the second).
    strip.HideWnd(L"N_1", 1);
    EXPECT_EQ(strip.GetCurrentWndName(), CString(L"N"));
    strip.HideWnd(L"N", 1);
    EXPECT_EQ(strip.GetCurrentWndName(), CString(L"N_1"));
    EXPECT_EQ(strip.GetShowItemCount(), 1);
}

TEST_F(VelSSTabTest, HidingTheOnlyTabLeavesNoCurrentTab)
{
    RecordingParent parent;
    parent.Make(600, 300);
    CVelSSTab strip;
    strip.Create(CRect(0, 0, 600, 300), &parent, 800);
    ListSpy list;
    strip.AddItem(L"明细", L"", Page(strip, &list));
    strip.HideWnd(L"明细", 1);
    EXPECT_EQ(strip.GetCurrentWndName(), CString());
    EXPECT_FALSE(strip.GetItem(0).pWnd->IsWindowVisible());
    // With no other tab to take over, the page is still hidden and its list told 0, just as in an
    // ordinary switch.
    EXPECT_EQ(list.told, (std::vector<WPARAM>{5, 0}));
}

TEST_F(VelSSTabTest, TabsThatDoNotFitAreOfferedBehindTheArrow)
{
    RecordingParent parent;
    parent.Make(600, 300);
    CVelSSTab strip;
    strip.Create(CRect(0, 0, 380, 200), &parent, 800);
    for (const wchar_t* n : {L"详细资料", L"销售记录", L"收款记录", L"服务记录", L"积分记录"}) strip.AddItem(n, n, Page(strip));
    // These tabs are 100 wide and start 102 apart from x = 4. The third ends at 308; a fourth
    // would end at 410, past the strip's width of 380.
    EXPECT_EQ(strip.GetFitCount(), 3);
    ::UpdateWindow(strip.m_hWnd);
    Pump();
    // The strip shows the last tabs, not the first: items 0 and 1 have empty rectangles and item 2
    // takes the leftmost place.
    EXPECT_TRUE(strip.GetItem(0).rcItem.IsRectEmpty());
    EXPECT_TRUE(strip.GetItem(1).rcItem.IsRectEmpty());
    EXPECT_EQ(strip.GetItem(2).rcItem, CRect(4, 1, 104, 24));
    const CRect arrow = strip.GetArrowRect();
    ASSERT_FALSE(arrow.IsRectEmpty());
    GrabToPng(strip.m_hWnd, OutputFolder() + "/page-tab-strip.png");
    std::vector<CString> offered;
    ScriptedAnswers answers;
    // Answers for the user when the menu opens, so it has to be set before the click. It notes the
    // captions, then returns the command of the second entry; commands count up from MENU_FIRST.
    answers.Menu([&](HMENU menu, QWidget*) -> UINT {
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            CString s;
            CMenu::FromHandle(menu)->GetMenuString(i, s, MF_BYPOSITION);
            offered.push_back(s);
        }
        return CVelSSTab::MENU_FIRST + 1;
    });
    const POINT at{arrow.CenterPoint().x, arrow.CenterPoint().y};
    MouseMove(strip.m_hWnd, at);
    Click(strip.m_hWnd, at);
    Pump();
    EXPECT_EQ(offered, (std::vector<CString>{L"详细资料", L"销售记录"}));
    // The chosen tab went to the end, is current and drawn at the right.
    EXPECT_EQ(strip.GetItem(4).strName, CString(L"销售记录"));
    EXPECT_EQ(strip.GetCurrentWndName(), CString(L"销售记录"));
    EXPECT_TRUE(strip.GetItem(4).pWnd->IsWindowVisible());
    ::UpdateWindow(strip.m_hWnd);
    Pump();
    // Item 1 moved to index 4 and the others closed up, so it now stands in the third visible
    // place, at x = 208.
    EXPECT_EQ(strip.GetItem(4).rcItem.left, 4 + 2 * 102);
}

TEST_F(VelSSTabTest, TheExpandButtonAsksTheParentForItsState)
{
    RecordingParent parent;
    parent.Make(600, 300);
    CVelSSTab strip;
    strip.Create(CRect(0, 0, 500, 200), &parent, 800);
    strip.AddItem(L"明细", L"", Page(strip));
    ::UpdateWindow(strip.m_hWnd);
    Pump();
    parent.answer = 0; // shows its extra fields
    // This call itself asks the parent, with wParam 1, while the later click sends 0. In both
    // cases the strip takes the reply as its state instead of toggling by itself.
    strip.SetExpandInfo(0, L"", L"");
    ASSERT_EQ(parent.Of(CVelSSTab::MSG_EXPAND).size(), 1u);
    EXPECT_EQ(parent.Of(CVelSSTab::MSG_EXPAND)[0].wParam, 1u);
    EXPECT_EQ(strip.GetExpandState(), 0);
    const CRect button = strip.GetExpandRect();
    ASSERT_FALSE(button.IsRectEmpty());
    parent.answer = 1;
    const POINT at{button.CenterPoint().x, button.CenterPoint().y};
    MouseMove(strip.m_hWnd, at);
    Click(strip.m_hWnd, at);
    ASSERT_EQ(parent.Of(CVelSSTab::MSG_EXPAND).size(), 2u);
    EXPECT_EQ(parent.Of(CVelSSTab::MSG_EXPAND)[1].wParam, 0u);
    EXPECT_EQ(strip.GetExpandState(), 1);
    // Disabled: the right end does nothing, a double click on a tab still asks.
    strip.SetDisableExpand();
    Click(strip.m_hWnd, at);
    EXPECT_EQ(parent.Of(CVelSSTab::MSG_EXPAND).size(), 2u);
    const CRect tab = strip.GetItem(0).rcItem;
    DoubleClick(strip.m_hWnd, POINT{tab.CenterPoint().x, tab.CenterPoint().y});
    // Only a lower bound, because the number of messages one double click causes is not fixed
    // here.
    EXPECT_GE(parent.Of(CVelSSTab::MSG_EXPAND).size(), 3u);
}

} // namespace
