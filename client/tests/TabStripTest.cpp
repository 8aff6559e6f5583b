// The tab strip on its own, under a parent that answers its messages.
#include "UiTest.h"

#include "MainTabCtrl.h"
#include "MenuMgr.h"

#include <functional>
#include <memory>

namespace vel::testing {
namespace {

class CStripParent : public CWnd {
public:
    CStripParent()
    {
        MapMessage(WM_TAB_PAGECLOSE, &CStripParent::OnClose);
        MapMessage(WM_TAB_PAGESHOWN, &CStripParent::OnShown);
    }
    LRESULT OnClose(WPARAM w, LPARAM)
    {
        auto* item = reinterpret_cast<MAINTABITEM*>(w);
        asked.push_back(item ? item->strFuncCode : CString());
        if (!allowClose) return 0;
        if (item && item->pWnd) {
            item->pWnd->DestroyWindow();
            delete item->pWnd;
            item->pWnd = nullptr;
        }
        return 1;
    }
    LRESULT OnShown(WPARAM w, LPARAM)
    {
        auto* item = reinterpret_cast<MAINTABITEM*>(w);
        shown.push_back(item ? item->strFuncCode : CString(L"-"));
        return 1;
    }
    int allowClose = 1;
    std::vector<CString> asked;
    std::vector<CString> shown;
};

class TabStrip : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        parent.CreateEx(0, nullptr, L"strip", WS_POPUP | WS_VISIBLE, CRect(0, 0, 650, 400), nullptr, 0);
        strip = std::make_unique<CMainTabCtrl>(&parent);
        strip->Create(&parent, CRect(0, 104, 650, 128), 1234);
    }
    void TearDown() override
    {
        strip.reset();
        parent.DestroyWindow();
        UiTest::TearDown();
    }
    CWnd* NewPage()
    {
        auto* page = new CWnd;
        page->Create(nullptr, L"", WS_CHILD, CRect(0, 0, 10, 10), &parent, 0);
        return page;
    }
    void Open(int n)
    {
        for (int i = 1; i <= n; ++i) {
            CString code, name;
            code.Format(L"F%02d", i);
            name.Format(L"功能%d", i);
            ASSERT_EQ(1, strip->AddTab(name, name, code, NewPage(), L"", 0));
            strip->ActivateTab(name);
        }
    }
    std::vector<CString> Codes() const
    {
        std::vector<CString> out;
        for (MAINTABITEM* p : strip->Tabs()) out.push_back(p->strFuncCode);
        return out;
    }
    CString Current() const { return strip->GetCurTab() ? strip->GetCurTab()->strFuncCode : CString(L"home"); }

    CStripParent parent;
    std::unique_ptr<CMainTabCtrl> strip;
};

TEST_F(TabStrip, SixTabsFitIn650PixelsAndTheOldestOverflow)
{
    Open(6);
    EXPECT_EQ(6, strip->VisibleCount());
    Pump();
    EXPECT_TRUE(strip->ArrowRect().IsRectEmpty());
    ASSERT_EQ(1, strip->AddTab(L"功能7", L"功能7", L"F07", NewPage(), L"", 0));
    strip->ActivateTab(L"功能7");
    strip->UpdateWindow();
    Pump();
    // The arrow takes its room: two of the oldest go behind it.
    EXPECT_FALSE(strip->IsTabVisible(0));
    EXPECT_FALSE(strip->IsTabVisible(1));
    EXPECT_TRUE(strip->IsTabVisible(2));
    EXPECT_FALSE(strip->ArrowRect().IsRectEmpty());

    // The overflow menu lists the hidden tab; choosing it moves it to the end.
    std::vector<CString> offered;
    ScriptedAnswers answers;
    answers.Menu([&](HMENU menu, QWidget*) -> UINT {
        wchar_t text[64];
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            ::GetMenuString(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
            offered.push_back(text);
        }
        // Skinned while it is tracked, for the strip.
        EXPECT_EQ(1, CMenuMgr::GetInstance()->IsEnabled());
        EXPECT_EQ(strip->m_hWnd, CMenuMgr::GetInstance()->GetOwner());
        return ID_TAB_OVERFLOW_FIRST + 0;
    });
    // The arrow lies inside the strip; its press is told to the strip itself.
    const CPoint arrow = strip->ArrowRect().CenterPoint();
    CRect client;
    strip->GetClientRect(&client);
    EXPECT_TRUE(client.PtInRect(arrow));
    strip->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(arrow.x, arrow.y));
    strip->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(arrow.x, arrow.y));
    EXPECT_TRUE(PumpUntilSettled(strip->m_hWnd));
    EXPECT_EQ((std::vector<CString>{L"功能1", L"功能2"}), offered);
    EXPECT_EQ(0, CMenuMgr::GetInstance()->IsEnabled()) << "the skin is off once the menu is gone";
    EXPECT_EQ((std::vector<CString>{L"F02", L"F03", L"F04", L"F05", L"F06", L"F07", L"F01"}), Codes());
    EXPECT_EQ(CString(L"F01"), Current());
}

// Whatever the width, every tab shown lies whole inside the strip, the
// arrow shows exactly when a tab is hidden and lies inside too, and the tab
// just opened is one of those shown.
TEST_F(TabStrip, ShownTabsAndTheArrowStayInsideTheStripAtEveryWidth)
{
    for (int width : {650, 853, 1252, 1893}) {
        SCOPED_TRACE(width);
        while (!strip->Tabs().empty()) strip->OnCloseFuncTab(reinterpret_cast<WPARAM>(strip->Tabs().back()->strFuncCode.GetString()), 0);
        ASSERT_TRUE(strip->Tabs().empty());
        strip->MoveWindow(27, 104, width, 24);
        for (int i = 1; i <= 24; ++i) {
            CString code, name;
            code.Format(L"F%02d", i);
            name.Format(L"功能%d", i);
            ASSERT_EQ(1, strip->AddTab(name, name, code, NewPage(), L"", 0));
            strip->ActivateTab(name);
            strip->Invalidate(FALSE);
            strip->UpdateWindow();
            Pump();
            CRect client;
            strip->GetClientRect(&client);
            int hidden = 0;
            for (int k = 0; k < i; ++k) {
                if (!strip->IsTabVisible(k)) {
                    ++hidden;
                    continue;
                }
                const CRect r = strip->Tabs()[static_cast<size_t>(k)]->rcItem;
                EXPECT_LE(r.right, client.right) << "tab " << k << " of " << i;
            }
            EXPECT_EQ(hidden > 0, !strip->ArrowRect().IsRectEmpty()) << i;
            if (hidden > 0) EXPECT_LE(strip->ArrowRect().right, client.right) << i;
            EXPECT_EQ(CString(code), Current());
            EXPECT_TRUE(strip->IsTabVisible(i - 1));
        }
        if (width == 1252) GrabToPng(strip->m_hWnd, OutputFolder() + "/tab_strip_1280.png");
    }
}

TEST_F(TabStrip, OpeningAnOpenCodeActivatesIt)
{
    Open(3);
    CWnd* extra = NewPage();
    EXPECT_EQ(0, strip->AddTab(L"功能1", L"功能1", L"F01", extra, L"", 0));
    extra->DestroyWindow();
    delete extra;
    EXPECT_EQ(3u, strip->Tabs().size());
    EXPECT_EQ(CString(L"F01"), Current());
    EXPECT_EQ(0, strip->AddTab(L"无页", L"无页", L"F09", nullptr, L"", 0));
    strip->ActivateTab(L"没有这个");
    EXPECT_EQ(CString(L"F01"), Current());
}

TEST_F(TabStrip, ClosingRules)
{
    struct Case {
        int open;
        const wchar_t* current;
        const wchar_t* close;
        int allow;
        std::vector<CString> left;
        const wchar_t* nowCurrent;
    };
    const Case cases[] = {
        {3, L"功能3", L"F03", 1, {L"F01", L"F02"}, L"F02"},        // the last: the one before it
        {3, L"功能2", L"F02", 1, {L"F01", L"F03"}, L"F03"},        // the next takes its place
        {1, L"功能1", L"F01", 1, {}, L"home"},                     // the only: the home page
        {3, L"功能2", L"F02", 0, {L"F01", L"F02", L"F03"}, L"F02"}, // refused: nothing changes
        {2, L"功能2", L"F09", 1, {L"F01", L"F02"}, L"F02"},        // no such tab
    };
    for (const Case& c : cases) {
        strip.reset();
        strip = std::make_unique<CMainTabCtrl>(&parent);
        strip->Create(&parent, CRect(0, 104, 650, 128), 1234);
        Open(c.open);
        strip->ActivateTab(c.current);
        parent.allowClose = c.allow;
        strip->SendMessage(WM_TAB_CLOSEFUNC, reinterpret_cast<WPARAM>(c.close), 0);
        EXPECT_EQ(c.left, Codes()) << c.close;
        EXPECT_EQ(CString(c.nowCurrent), Current()) << c.close;
    }
}

TEST_F(TabStrip, TheCloseButtonOfATabNotCurrentOnlyActivatesIt)
{
    Open(3);
    strip->ActivateTab(L"功能3");
    strip->UpdateWindow();
    Pump();
    MAINTABITEM* first = strip->Tabs()[0];
    const CRect rc = first->rcItem;
    const POINT close{rc.right - 10, (rc.bottom - rc.top - 9) / 2 + 4};
    MouseMove(strip->m_hWnd, close);
    Click(strip->m_hWnd, close);
    Pump();
    EXPECT_EQ(3u, strip->Tabs().size());
    EXPECT_EQ(CString(L"F01"), Current());
    // Now current: the same click closes it.
    strip->UpdateWindow();
    Pump();
    MouseMove(strip->m_hWnd, close);
    Click(strip->m_hWnd, close);
    Pump();
    EXPECT_EQ((std::vector<CString>{L"F02", L"F03"}), Codes());
}

// Tabs may share a caption (two functions of one name, pages opened without
// one): a click, or opening a function again, makes current the very tab
// meant, and the strip keeps its order, so no tab moves from under the
// mouse. (By caption the first, hidden tab of that name came to the end
// instead, shifting every shown tab one place left.)
TEST_F(TabStrip, TheTabClickedOrOpenedIsTheOneShownThoughAnotherSharesItsCaption)
{
    const wchar_t* const names[] = {L"销售单", L"功能2", L"功能3", L"功能4", L"功能5", L"功能6", L"功能7", L"销售单"};
    for (int i = 0; i < 8; ++i) {
        CString code;
        code.Format(L"F%02d", i + 1);
        ASSERT_EQ(1, strip->AddTab(names[i], names[i], code, NewPage(), L"", 0));
    }
    const std::vector<CString> order = Codes();
    ASSERT_EQ(CString(L"F08"), order.back());
    ASSERT_FALSE(strip->IsTabVisible(0)) << "the first one of the name is behind the arrow";
    struct Case {
        const char* how;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"a click on it",
         [&] {
             strip->UpdateWindow();
             Pump();
             const CRect rc = strip->Tabs()[7]->rcItem;
             ASSERT_FALSE(rc.IsRectEmpty());
             Click(strip->m_hWnd, rc.CenterPoint());
         }},
        {"its function opened again",
         [&] {
             CWnd* extra = NewPage();
             EXPECT_EQ(0, strip->AddTab(L"销售单", L"销售单", L"F08", extra, L"", 0));
             extra->DestroyWindow();
             delete extra;
         }},
        {"activated by its code", [&] { strip->ActivateCode(L"F08"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        strip->ActivateCode(L"F05");
        ASSERT_EQ(CString(L"F05"), Current());
        c.act();
        Pump();
        EXPECT_EQ(CString(L"F08"), Current());
        EXPECT_EQ(order, Codes());
    }
}

TEST_F(TabStrip, PagesAreLaidOutBelowTheStrip)
{
    Open(1);
    CRect rc;
    strip->Tabs()[0]->pWnd->GetWindowRect(&rc);
    parent.ScreenToClient(&rc);
    CRect client;
    parent.GetClientRect(&client);
    EXPECT_EQ(CRect(27, 128, client.right - 1, client.bottom - 28), rc);
}

} // namespace
} // namespace vel::testing
