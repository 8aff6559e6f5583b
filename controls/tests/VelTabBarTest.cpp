// The vertical tab bar and the previous/next record buttons.
#include <gtest/gtest.h>

#include "SkinTest.h"
#include "VelPreviousNextBtn.h"
#include "VelTabBar.h"

#include <QImage>

using namespace vel::testing;

namespace {

// Covers two ways of moving between things: a vertical bar whose tabs are hovered and clicked, and
// a manager that steps through a list of records with a previous and a next button. Both report to
// the parent by message, and the recording parent keeps the parameters for comparison. The bar is
// also checked in a grabbed picture, and the manager by a table of steps run in order on one
// instance.
class VelTabBarTest : public SkinTest {};

TEST_F(VelTabBarTest, TabsShareTheSpareHeightAndReportTheHoveredTab)
{
    RecordingParent parent;
    parent.Make(200, 200);
    CVelTabBar bar;
    ASSERT_TRUE(bar.Create(CRect(10, 10, 40, 110), &parent, 501));
    bar.AddItem(1, L"资料");
    bar.AddItem(2, L"消费记录");
    ::UpdateWindow(bar.m_hWnd);
    Pump();
    // 100 high, 6 characters: 72 of text, 28 spare, 14 more for each tab.
    EXPECT_EQ(bar.GetSpareHeight(), 28);
    // Each character takes 12 pixels. The first tab has 2 x 12 + 14 = 38, the second 4 x 12 + 14 =
    // 62, and together they fill the 100 exactly.
    EXPECT_EQ(bar.GetItem(0)->rcItem, CRect(0, 0, 30, 38));
    EXPECT_EQ(bar.GetItem(1)->rcItem, CRect(0, 38, 30, 100));
    EXPECT_EQ(bar.GetSelected(), bar.GetItem(0));
    // The captions start 9 pixels down (2 + 28 / 4): the first ink of the second tab.
    const QImage img = Grab(bar.m_hWnd);
    // Looks down the second tab, row by row, for the first dark pixel. The break leaves only the
    // inner loop; the outer one stops because firstInk is no longer negative. If nothing is found
    // it stays at -1 and the lower bound fails.
    int firstInk = -1;
    for (int y = 38; y < 100 && firstInk < 0; ++y)
        for (int x = 8; x < 22; ++x)
            if (img.pixelColor(x, y).lightness() < 140) {
                firstInk = y;
                break;
            }
    EXPECT_GE(firstInk, 38 + 9);
    // Allows three pixels for the blank rows a glyph may have at its top.
    EXPECT_LE(firstInk, 38 + 9 + 3);

    // Released while no tab is hovered: 0.
    ::SendMessage(bar.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    ASSERT_EQ(parent.Of(CVelTabBar::MSG_CLICK).size(), 1u);
    EXPECT_EQ(parent.Of(CVelTabBar::MSG_CLICK)[0].wParam, 0u);
    // The bar reports the hovered tab, so the pointer has to be moved there before the click.
    MouseMove(bar.m_hWnd, POINT{15, 60});
    Click(bar.m_hWnd, POINT{15, 60});
    ASSERT_EQ(parent.Of(CVelTabBar::MSG_CLICK).size(), 2u);
    // The message carries the address of the bar's item in wParam, so it is only read while the
    // bar exists.
    const auto* tab = reinterpret_cast<const tagTabBarItem*>(parent.Of(CVelTabBar::MSG_CLICK)[1].wParam);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->nID, 2);
    EXPECT_EQ(bar.GetSelected(), bar.GetItem(1));
}

TEST_F(VelTabBarTest, EscapeAndEnterStopAtTheBar)
{
    CVelTabBar bar;
    RecordingParent parent;
    parent.Make();
    bar.Create(CRect(0, 0, 30, 100), &parent, 1);
    // TRUE means the key is used up and goes no further; a dialog would otherwise take Escape as
    // cancel and Enter as its default button.
    for (WPARAM vk : {VK_ESCAPE, VK_RETURN}) {
        MSG msg{bar.m_hWnd, WM_KEYDOWN, vk, 0, 0, {}};
        EXPECT_TRUE(bar.PreTranslateMessage(&msg));
    }
    MSG other{bar.m_hWnd, WM_KEYDOWN, 'A', 0, 0, {}};
    EXPECT_FALSE(bar.PreTranslateMessage(&other));
}

class StepDialog : public RecordingParent {};

TEST_F(VelTabBarTest, SteppingThroughRecordsMovesTheButtonsTargets)
{
    RecordingParent parent;
    parent.Make(400, 400);
    CVelPreviousNextBtnMgr mgr;
    mgr.Init(L"客户", &parent, 700);
    std::list<tagBaseData*> records;
    for (const wchar_t* n : {L"A", L"B", L"C"}) records.push_back(new tagBaseData{0, n, n});
    mgr.AddItemList(records);
    // Shows a missing record as "-", so that the table can state that a button leads nowhere.
    auto name = [](tagBaseData* d) { return d ? std::string(CString(d->strName).ToUtf8()) : std::string("-"); };
    // Each step starts from the state the one before left, so their order matters. SetNextItem
    // goes forward with 1 and back with 0. It returns 0 when it lands on a record and 1 when it
    // steps off either end, from where the opposite step comes back: back from A leaves none
    // current with A next, and forward then returns to A. With an empty name, the second argument
    // picks the place after the last record (1) or before the first (0).
    struct Step {
        const char* what;
        std::function<int()> act;
        int result;
        const char* current;
        const char* previous;
        const char* next;
    } steps[] = {
        {"A current", [&] { mgr.SetCurrentItem(L"A", 0); return 0; }, 0, "A", "-", "B"},
        {"back from A", [&] { return mgr.SetNextItem(0); }, 1, "-", "-", "A"},
        {"forward again", [&] { return mgr.SetNextItem(1); }, 0, "A", "-", "B"},
        {"C current", [&] { mgr.SetCurrentItemByCode(L"C", 0); return 0; }, 0, "C", "B", "-"},
        {"forward from C", [&] { return mgr.SetNextItem(1); }, 1, "-", "C", "-"},
        {"back again", [&] { return mgr.SetNextItem(0); }, 0, "C", "B", "-"},
        {"after the last", [&] { mgr.SetCurrentItem(L"", 1); return 0; }, 0, "-", "C", "-"},
        {"before the first", [&] { mgr.SetCurrentItem(L"", 0); return 0; }, 0, "-", "-", "A"},
        {"unknown name", [&] { mgr.SetCurrentItem(L"Z", 0); return 0; }, 0, "-", "-", "A"},
        {"one record", [&] { mgr.ClearAll(); mgr.AddItem(5, L"D"); return mgr.SetNextItem(1); }, 0, "D", "-", "-"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // The step runs here, so this check has to stay ahead of the three that read the new
        // state.
        EXPECT_EQ(s.act(), s.result);
        EXPECT_EQ(name(mgr.GetCurrentItem()), s.current);
        EXPECT_EQ(name(mgr.PreviousButton().GetItem()), s.previous);
        EXPECT_EQ(name(mgr.NextButton().GetItem()), s.next);
    }
    // A button that leads nowhere still reports its release, with 0.
    mgr.PreviousButton().MoveWindow(10, 10, 44, 300);
    Click(mgr.PreviousButton().m_hWnd, POINT{20, 100});
    ASSERT_EQ(parent.Of(CVelPreviousNextBtn::MSG_STEP).size(), 1u);
    EXPECT_EQ(parent.Of(CVelPreviousNextBtn::MSG_STEP)[0].wParam, 0u);
    EXPECT_EQ(parent.Of(CVelPreviousNextBtn::MSG_STEP)[0].lParam, 0);
    EXPECT_EQ(mgr.NextButton().GetCaption(), CString(L"下一个客户"));
}

} // namespace
