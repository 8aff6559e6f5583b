// The layout check of the tests' pictures: which neighbours count as lying
// over one another and which are meant to (group boxes, frames that hold
// controls, child dialogs).
#include "UiTest.h"

#include "Button.h"
#include "Dialog.h"
#include "Edit.h"
#include "Static.h"

using namespace vel::testing;

namespace {

class OverlapCheckTest : public UiTest {};

TEST_F(OverlapCheckTest, TellsAControlOverItsNeighbourFromMeantOnes)
{
    CWnd top;
    ASSERT_TRUE(top.CreateEx(0, nullptr, L"top", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    CEdit edit;
    CButton save, group, hidden;
    CStatic frame;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 110, 35), &top, 1));
    ASSERT_TRUE(group.Create(L"组", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, CRect(0, 0, 200, 120), &top, 3));
    ASSERT_TRUE(frame.Create(L"", WS_CHILD | WS_VISIBLE, CRect(5, 5, 190, 100), &top, 4));
    ASSERT_TRUE(hidden.Create(L"隐藏", WS_CHILD, CRect(20, 20, 60, 40), &top, 5));
    Pump();
    EXPECT_TRUE(OverlappingControls(top.m_hWnd).empty());

    // A button partly over the edit is a fault, and named with both.
    ASSERT_TRUE(save.Create(L"保存", WS_CHILD | WS_VISIBLE, CRect(100, 30, 180, 60), &top, 2));
    Pump();
    const std::vector<std::string> found = OverlappingControls(top.m_hWnd);
    ASSERT_EQ(1u, found.size());
    EXPECT_NE(std::string::npos, found[0].find("id 1 ")) << found[0];
    EXPECT_NE(std::string::npos, found[0].find("保存")) << found[0];
    // Moved clear of the edit (touching is not lying over), nothing is left.
    save.MoveWindow(110, 35, 80, 30);
    Pump();
    EXPECT_TRUE(OverlappingControls(top.m_hWnd).empty());
    // The same at a deeper level: children of a child window are checked too.
    CWnd panel;
    ASSERT_TRUE(panel.CreateEx(0, nullptr, L"panel", WS_CHILD | WS_VISIBLE, 210, 10, 150, 150, top.m_hWnd, nullptr));
    CButton a, b;
    ASSERT_TRUE(a.Create(L"甲", WS_CHILD | WS_VISIBLE, CRect(0, 0, 60, 30), &panel, 11));
    ASSERT_TRUE(b.Create(L"乙", WS_CHILD | WS_VISIBLE, CRect(50, 0, 110, 30), &panel, 12));
    Pump();
    EXPECT_EQ(1u, OverlappingControls(top.m_hWnd).size());
    top.DestroyWindow();
}

} // namespace
