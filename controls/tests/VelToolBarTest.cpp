// The tool bar: the save button, items that do not fit and the "更多操作"
// menu, split buttons with their checkable menu, the check box; and a
// skinned dialog holding the frame, tool bar, both tab bars and the stepping
// buttons, grabbed as a picture.
#include <gtest/gtest.h>

#include "Menu.h"
#include "SkinTest.h"
#include "VelPreviousNextBtn.h"
#include "VelSSTab.h"
#include "VelSubClassWnd.h"
#include "VelTabBar.h"
#include "VelToolBar.h"

using namespace vel::testing;

namespace {

class VelToolBarTest : public SkinTest {};

// The width sums further down count 84 for such an item: its 80 pixels plus 4.
const CSize kButton(80, 27);

// The save button is an entry of the bar like the others, so it takes part in GetItemCount and
// GetItem. The three calls therefore give three entries: ids 1 and 3, then the button, with the
// second call adding nothing.
TEST_F(VelToolBarTest, TheSaveButtonComesWithTheFirstItemAndStaysLast)
{
    CVelToolBar bar;
    bar.AddItem(1, L"新增", L"\\images\\toolbar\\add.png", L"新增客户", kButton, 0, 0, 1);
    bar.AddItem(2, L"新增", L"\\images\\toolbar\\add.png", L"", kButton, 0, 0, 1); // same caption: refused
    bar.AddItem(3, L"删除", L"\\images\\toolbar\\delete.png", L"", kButton, 0, 0, 1);
    ASSERT_EQ(bar.GetItemCount(), 3);
    EXPECT_EQ(bar.GetItem(0).nID, 1);
    EXPECT_EQ(bar.GetItem(1).nID, 3);
    // Index 2 lies behind id 3, so an item added later goes in front of the save button, not after
    // it.
    const tagToolBarItem& save = bar.GetItem(2);
    EXPECT_EQ(save.nID, 911);
    EXPECT_EQ(save.strCaption, CString(L"保存"));
    EXPECT_EQ(CSize(save.nWidth, save.nHeight), CSize(66, 27));
    EXPECT_TRUE(save.bHighlight);
    // Switching the button off once it is in the list takes its entry out again, from 3 entries to
    // 2.
    bar.SetSaveBtn(0);
    EXPECT_EQ(bar.GetItemCount(), 2);
    CVelToolBar plain;
    // Switched off before the first item, the button does not come at all: one AddItem gives one
    // entry.
    plain.SetSaveBtn(0);
    plain.AddItem(1, L"新增", L"", L"", kButton, 0, 0, 1);
    EXPECT_EQ(plain.GetItemCount(), 1);
}

// One bar and one parent serve the whole test, and the recorded commands are not cleared between
// steps. The expected sizes 1, 2, 3, 3 and 4 and the indexes 0 to 3 depend on the order of the
// blocks, so a click put in between shifts those after it.
TEST_F(VelToolBarTest, ClicksOverflowSplitMenusAndTheCheckBoxReachTheParent)
{
    RecordingParent parent;
    parent.Make(800, 200);
    CVelToolBar bar;
    bar.EnableCheckBox(1);
    bar.AddItem(1, L"新增", L"\\images\\toolbar\\add.png", L"", kButton, 0, 0, 1);
    // The 1 after the 0 makes this a split item. Id 3, added right after it, becomes its partner
    // part: a click there reports 3, and the item is missing from the overflow menu although ids 4
    // and 5 are in it.
    bar.AddItem(2, L"打印", L"\\images\\toolbar\\print.png", L"", CSize(110, 27), 0, 1, 1);
    bar.AddItem(3, L"预览", L"", L"", CSize(40, 27), 0, 0, 1);
    bar.AddItem(4, L"导出", L"\\images\\toolbar\\export.png", L"", kButton, 0, 0, 1);
    bar.AddItem(5, L"刷新", L"\\images\\toolbar\\refresh.png", L"", kButton, 0, 0, 1);
    // Entries are attached by the id of the split item, 2, which has to be in the bar by then. The
    // fourth argument is the initial check mark.
    EXPECT_EQ(bar.AddDropDownList(2, 1001, L"销售单模板", 1, 0), 1);
    EXPECT_EQ(bar.AddDropDownList(2, 1002, L"小票模板", 0, 0), 1);
    // Entries are told apart by id: 1002 is taken, so the call returns 0 even though the text is
    // new. Items of the bar are refused by caption instead.
    EXPECT_EQ(bar.AddDropDownList(2, 1002, L"重复", 0, 0), 0);
    // 160 for the check box and the save button; 84 + 114 fit in 440, 84 more leave -20 or less.
    ASSERT_TRUE(bar.Create(CRect(0, 0, 440, 40), &parent, 900));
    // The bar is sized and painted before a rectangle is read, because the clicks below are aimed
    // at rectangles the bar has worked out itself.
    bar.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(440, 40));
    ::UpdateWindow(bar.m_hWnd);
    Pump();
    EXPECT_TRUE(bar.IsMoreShown());
    GrabToPng(bar.m_hWnd, OutputFolder() + "/tool-bar.png");

    // A plain item: posted.
    const CRect add = bar.GetItem(0).rcItem;
    MouseMove(bar.m_hWnd, POINT{add.CenterPoint().x, add.CenterPoint().y});
    Click(bar.m_hWnd, POINT{add.CenterPoint().x, add.CenterPoint().y});
    // The command is posted, so it reaches the parent's record when the queue is pumped, not
    // during the click.
    Pump();
    ASSERT_EQ(parent.Of(CVelToolBar::MSG_COMMAND).size(), 1u);
    EXPECT_EQ(parent.Of(CVelToolBar::MSG_COMMAND)[0].wParam, 1u);

    // The split button's arrow: a menu of its entries, the checked one with the mark.
    CRect main, partner, arrow;
    // SplitParts fills the three rectangles by reference. An empty arrow would make its centre a
    // meaningless place to click, hence the ASSERT before it is used.
    bar.SplitParts(bar.GetItem(1), main, partner, arrow);
    ASSERT_FALSE(arrow.IsRectEmpty());
    HBITMAP markOfFirst = nullptr;
    ScriptedAnswers answers;
    // The callback stands in for the user: it receives the menu while it is open, and the number
    // it returns is taken as the chosen command. What is needed from the menu has to be read in
    // here.
    answers.Menu([&](HMENU menu, QWidget*) -> UINT {
        EXPECT_EQ(::GetMenuItemCount(menu), 2);
        MENUITEMINFO mii{};
    // Windows rejects the structure when cbSize is not set. The mask below limits the query to the
    // check mark bitmaps.
    mii.cbSize = sizeof(MENUITEMINFO);
        mii.fMask = MIIM_CHECKMARKS;
        ::GetMenuItemInfo(menu, 0, TRUE, &mii);
        // Position 0 is entry 1001, added as checked, so a bitmap is expected here.
        markOfFirst = mii.hbmpChecked;
        // The entry that is not checked is chosen, so that the mark has to move.
        return 1002;
    });
    const POINT onArrow{arrow.CenterPoint().x, arrow.CenterPoint().y};
    MouseMove(bar.m_hWnd, onArrow);
    Click(bar.m_hWnd, onArrow);
    Pump();
    EXPECT_NE(markOfFirst, nullptr);
    ASSERT_EQ(parent.Of(CVelToolBar::MSG_COMMAND).size(), 2u);
    // A wParam of 0 tells a menu choice from a click on an item, which carries the item's id. The
    // entry itself comes in lParam.
    EXPECT_EQ(parent.Of(CVelToolBar::MSG_COMMAND)[1].wParam, 0u);
    // lParam is a pointer and not a copy of the entry, so it may be read only while the bar still
    // holds that entry.
    const auto* entry = reinterpret_cast<const tagToolBarDropDown*>(parent.Of(CVelToolBar::MSG_COMMAND)[1].lParam);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->strText, CString(L"小票模板"));
    // The entries behave like radio buttons: choosing 1002 checks it and clears 1001.
    EXPECT_TRUE(bar.GetDropDown(1002)->bChecked);
    EXPECT_FALSE(bar.GetDropDown(1001)->bChecked);
    // The partner part: its own id.
    const POINT onPartner{partner.CenterPoint().x, partner.CenterPoint().y};
    MouseMove(bar.m_hWnd, onPartner);
    Click(bar.m_hWnd, onPartner);
    Pump();
    ASSERT_EQ(parent.Of(CVelToolBar::MSG_COMMAND).size(), 3u);
    EXPECT_EQ(parent.Of(CVelToolBar::MSG_COMMAND)[2].wParam, 3u);

    // "更多操作": the caption only changes its look; the arrow offers the items left out.
    const CRect caption = bar.GetMoreCaptionRect();
    Click(bar.m_hWnd, POINT{caption.CenterPoint().x, caption.CenterPoint().y});
    Pump();
    EXPECT_EQ(parent.Of(CVelToolBar::MSG_COMMAND).size(), 3u);
    std::vector<CString> offered;
    answers.Menu([&](HMENU menu, QWidget*) -> UINT {
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            CString s;
            CMenu::FromHandle(menu)->GetMenuString(i, s, MF_BYPOSITION);
            offered.push_back(s);
        }
        // The overflow menu numbers its commands from MORE_FIRST in the order offered, so +1 is
        // the second one, "刷新". The parent still receives that item's own id, 5, and not the menu
        // number.
        return CVelToolBar::MORE_FIRST + 1;
    });
    const CRect more = bar.GetMoreArrowRect();
    MouseMove(bar.m_hWnd, POINT{more.CenterPoint().x, more.CenterPoint().y});
    Click(bar.m_hWnd, POINT{more.CenterPoint().x, more.CenterPoint().y});
    Pump();
    EXPECT_EQ(offered, (std::vector<CString>{L"导出", L"刷新"}));
    ASSERT_EQ(parent.Of(CVelToolBar::MSG_COMMAND).size(), 4u);
    EXPECT_EQ(parent.Of(CVelToolBar::MSG_COMMAND)[3].wParam, 5u);

    // The check box.
    const CRect check = bar.GetCheckRect();
    MouseMove(bar.m_hWnd, POINT{check.left + 5, check.CenterPoint().y});
    Click(bar.m_hWnd, POINT{check.left + 5, check.CenterPoint().y});
    // There is no Pump before this line, so the check notice has to arrive within the click
    // itself, unlike the commands above.
    ASSERT_EQ(parent.Of(CVelToolBar::MSG_CHECK).size(), 1u);
    EXPECT_EQ(parent.Of(CVelToolBar::MSG_CHECK)[0].wParam, 1u);
    EXPECT_EQ(bar.GetCheckBox(), 1);
}

// The stored rectangle of an item pushed into the menu must be emptied. If the old one stayed, a
// press where the item used to be could still be taken for a click on it.
TEST_F(VelToolBarTest, ANarrowedBarLeavesNoClickableRectangleOfItemsThatNoLongerFit)
{
    RecordingParent parent;
    parent.Make(800, 200);
    CVelToolBar bar;
    // Without the save button and the check box the sum is about the items alone: 6 times 84 is
    // 504, which fits in 700 but not in 400.
    bar.SetSaveBtn(0);
    for (int id = 1; id <= 6; ++id) {
        CString caption;
        // The captions have to differ, because a repeated one is refused and the bar would end up
        // with fewer than six items.
        caption.Format(L"操作%d", id);
        bar.AddItem(id, caption, L"\\images\\toolbar\\add.png", L"", kButton, 0, 0, 1);
    }
    ASSERT_TRUE(bar.Create(CRect(0, 0, 700, 40), &parent, 900));
    bar.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(700, 40));
    ::UpdateWindow(bar.m_hWnd);
    Pump();
    ASSERT_FALSE(bar.IsMoreShown());
    // The last item must have a rectangle at the full width; otherwise finding it empty after the
    // narrowing would prove nothing.
    const CRect wideLast = bar.GetItem(5).rcItem;
    ASSERT_FALSE(wideLast.IsRectEmpty());
    // Narrowed so that the last items go behind "更多操作".
    bar.MoveWindow(0, 0, 400, 40);
    bar.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(400, 40));
    bar.Invalidate(FALSE);
    ::UpdateWindow(bar.m_hWnd);
    Pump();
    ASSERT_TRUE(bar.IsMoreShown());
    EXPECT_TRUE(bar.GetItem(4).rcItem.IsRectEmpty());
    EXPECT_TRUE(bar.GetItem(5).rcItem.IsRectEmpty());
    // A click on the caption where an item once lay sends nothing.
    const CPoint onCaption = bar.GetMoreCaptionRect().CenterPoint();
    MouseMove(bar.m_hWnd, onCaption);
    Click(bar.m_hWnd, onCaption);
    Pump();
    EXPECT_TRUE(parent.Of(CVelToolBar::MSG_COMMAND).empty());
}

// A customer dialog as the modules build it, for the picture.
class CustomerDialog : public CDialog {
public:
    CustomerDialog() : CDialog(0, nullptr) {}
    // The dialog has no resource; its template is built here. With inPixels set, the 760 by 520
    // are pixels and not dialog units.
    DialogTemplate GetTemplate() const override
    {
        DialogTemplate t;
        t.rect = CRect(0, 0, 760, 520);
        t.inPixels = true;
        t.style = WS_POPUP;
        t.caption = L"客户资料";
        return t;
    }
    BOOL OnInitDialog() override
    {
        // The base class runs first. The dialog's window already exists at this point, so it can
        // be skinned and serve as parent for the controls.
        CDialog::OnInitDialog();
        CVelSubClassWnd::SubClassWnd(m_hWnd, true, true, true, true, L"");
        bar.EnableCheckBox(1);
        bar.AddItem(1, L"新增", L"\\images\\toolbar\\add.png", L"", CSize(70, 27), 0, 0, 1);
        bar.AddItem(2, L"删除", L"\\images\\toolbar\\delete.png", L"", CSize(70, 27), 0, 0, 1);
        bar.AddItem(3, L"打印", L"\\images\\toolbar\\print.png", L"", CSize(100, 27), 0, 1, 1);
        bar.AddItem(4, L"预览", L"", L"", CSize(40, 27), 0, 0, 1);
        bar.AddDropDownList(3, 1001, L"销售单模板", 1, 0);
        bar.Create(CRect(8, 34, 752, 74), this, 900);
        bar.SendMessage(WM_SIZE, SIZE_RESTORED, 0);
        side.Create(CRect(60, 80, 90, 500), this, 901);
        side.AddItem(1, L"基本资料");
        side.AddItem(2, L"消费");
        strip.Create(CRect(96, 80, 700, 500), this, 902);
        // The pages are children of the strip, so strip.Create has to come before this loop. They
        // are made without WS_VISIBLE and so start hidden.
        for (const wchar_t* n : {L"详细资料", L"销售记录", L"收款记录"}) {
            auto* page = new CWnd;
            page->Create(nullptr, L"page", WS_CHILD, CRect(0, 24, 10, 10), &strip, 0);
            strip.AddItem(n, n, page);
        }
        steps.Init(L"客户", this, 910);
        steps.AddItem(1, L"张三");
        steps.AddItem(2, L"李四");
        // The current entry is picked by its text, so it has to be set after the entries are
        // added.
        steps.SetCurrentItem(L"张三", 0);
        steps.PreviousButton().MoveWindow(8, 80, 44, 300);
        steps.NextButton().MoveWindow(708, 80, 44, 300);
        // TRUE leaves the initial focus to the dialog manager.
        return TRUE;
    }
    // The controls are members because their windows must outlive OnInitDialog and last until the
    // dialog closes.
    CVelToolBar bar;
    CVelTabBar side;
    CVelSSTab strip;
    CVelPreviousNextBtnMgr steps;
};

TEST_F(VelToolBarTest, ASkinnedDialogWithItsBars)
{
    CustomerDialog dlg;
    ScriptedAnswers answers;
    // DoModal does not return until the dialog ends, so the answer is registered beforehand. It
    // paints and grabs the open dialog, then calls EndDialog; without that call the test would
    // hang.
    answers.Dialog([](CDialog* d) {
        ::RedrawWindow(d->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump();
        EXPECT_TRUE(GrabToPng(d->m_hWnd, OutputFolder() + "/skinned-dialog.png"));
        d->EndDialog(IDOK);
    });
    dlg.DoModal();
}

} // namespace
