// The touch grid (paging, presses, the two looks, a grid too small for one
// button) and the key pad typing into the focused edit.
#include <gtest/gtest.h>

#include "Edit.h"
#include "SkinTest.h"
#include "Util.h"
#include "VelItemWnd.h"
#include "VelNumberEdit.h"
#include "VelTest.h"

#include <QImage>

using namespace vel::testing;

namespace {

// The tests put a touch grid or a key pad on a recording parent window, send it clicks and mouse
// moves, and check the item rectangles, the messages the parent received, the text of an edit or
// the painted pixels. The parent is also registered as the main dialog, so it has to exist before
// the controls and outlive them. KeyPadTest builds on this fixture and adds the pad and an edit
// that holds the focus.
class ItemWndTest : public SkinTest {
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        main.Make(640, 420);
        CUtil::SetVelMainDlgHwnd(main.m_hWnd);
    }
    void TearDown() override
    {
        // The controls go before their parent window, and the registered handle is cleared before
        // that window is destroyed, so it never names a dead window.
        grid.reset();
        pad.reset();
        CUtil::SetVelMainDlgHwnd(nullptr);
        if (::IsWindow(main.m_hWnd)) main.DestroyWindow();
        SkinTest::TearDown();
    }
    // A text grid of 4 x 3 buttons of 60 x 24.
    void MakeGrid(int count, int w = 280, int h = 102)
    {
        // A second call in one test replaces the earlier grid, which is how PagesOfTwelve tries
        // several item counts.
        grid = std::make_unique<CVelItemWnd>();
        ASSERT_TRUE(grid->Create(&main, 31));
        // Each button takes its size plus 10 pixels, 70 x 34, so the default 280 x 102 holds
        // exactly 4 columns and 3 rows.
        grid->MoveWindow(0, 0, w, h);
        std::vector<tagITEMWND> items;
        for (int i = 1; i <= count; ++i) {
            tagITEMWND it;
            it.strName.Format(L"分类%d", i);
            items.push_back(it);
        }
        grid->SetAllItems(items);
        Pump();
    }
    // Numbers, counted from 1, of the items on the current page. It relies on the grid leaving an
    // empty rectangle on each item that is not shown.
    std::vector<int> Shown() const
    {
        std::vector<int> r;
        const auto all = grid->GetAllItems();
        for (size_t i = 0; i < all.size(); ++i)
            if (!all[i]->rcItem.IsRectEmpty()) r.push_back(static_cast<int>(i) + 1);
        return r;
    }
    // Both ends are included; from above to gives an empty list.
    static std::vector<int> Range(int from, int to)
    {
        std::vector<int> r;
        for (int i = from; i <= to; ++i) r.push_back(i);
        return r;
    }
    // Declared before the controls, so it is destroyed after them.
    RecordingParent main;
    std::unique_ptr<CVelItemWnd> grid;
    std::unique_ptr<CVelVKeyWordCtrl> pad;
};

TEST_F(ItemWndTest, PagesOfTwelve)
{
    MakeGrid(25);
    ASSERT_EQ(grid->GetPageSize(), 12);
    EXPECT_EQ(Shown(), Range(1, 12));
    // Paging back from the first page stays there.
    grid->SetPItem();
    EXPECT_EQ(grid->GetFirstIndex(), 0);
    grid->SetNItem();
    EXPECT_EQ(Shown(), Range(13, 24));
    grid->SetNItem();
    EXPECT_EQ(Shown(), Range(25, 25));
    // The 25 items make pages starting at index 0, 12 and 24. A further step must not leave the
    // last page, which holds a single item.
    grid->SetNItem();
    EXPECT_EQ(Shown(), Range(25, 25));
    grid->SetFirst();
    grid->SetLast();
    EXPECT_EQ(Shown(), Range(25, 25));
    grid->SetPItem();
    EXPECT_EQ(Shown(), Range(13, 24));

    // A count that fills its pages exactly: the last page starts at index 12, not at an empty page
    // from 24.
    MakeGrid(24);
    grid->SetLast();
    EXPECT_EQ(Shown(), Range(13, 24));
    // With no items the last page is index 0; it must not become negative.
    MakeGrid(0);
    grid->SetLast();
    EXPECT_EQ(grid->GetFirstIndex(), 0);
}

TEST_F(ItemWndTest, ButtonsAreCentredAndArrowStripsPage)
{
    grid = std::make_unique<CVelItemWnd>();
    ASSERT_TRUE(grid->Create(&main, 31));
    // The arrow strips take 20 pixels on each side, which leaves 380 of the 420 for buttons.
    grid->ShowPNBtn(1);
    grid->SetItemSize(CSize(110, 40));
    grid->MoveWindow(0, 0, 420, 110);
    std::vector<tagITEMWND> items(9);
    for (size_t i = 0; i < items.size(); ++i) items[i].strName.Format(L"类别%d", int(i) + 1);
    grid->SetAllItems(items);
    Pump();
    // Usable width 380: three columns of 120, two rows of 50.
    ASSERT_EQ(grid->GetPageSize(), 6);
    // The left-over space is halved: x0 is 20 / 2 + 20 = 30 and y0 is 10 / 2 = 5. Item 0 is then
    // at (35,10)-(145,50), and item 4, second column of the second row, at (155,60)-(265,100).
    const int x0 = (380 - 3 * 120) / 2 + 20, y0 = (110 - 2 * 50) / 2;
    EXPECT_EQ(grid->GetAllItems()[0]->rcItem, CRect(x0 + 5, y0 + 5, x0 + 115, y0 + 45));
    EXPECT_EQ(grid->GetAllItems()[4]->rcItem, CRect(x0 + 125, y0 + 55, x0 + 235, y0 + 95));
    GrabToPng(grid->m_hWnd, OutputFolder() + "/item-grid-text.png");
    // x 410 lies in the right strip and x 5 in the left one. Nine items make two pages of six, so
    // the second click on the right changes nothing.
    Click(grid->m_hWnd, POINT{410, 55});
    EXPECT_EQ(grid->GetFirstIndex(), 6);
    Click(grid->m_hWnd, POINT{410, 55});
    EXPECT_EQ(grid->GetFirstIndex(), 6);
    Click(grid->m_hWnd, POINT{5, 55});
    EXPECT_EQ(grid->GetFirstIndex(), 0);
    // Paging is the grid's own business: the parent gets no press message for it.
    EXPECT_TRUE(main.Of(0x0FFA).empty());
}

TEST_F(ItemWndTest, MultiSelectPressedTwiceEndsUnselected)
{
    MakeGrid(3);
    grid->SetMultiSel(1);
    // The list holds pointers to the grid's own items, so the selection can be followed through
    // this one pointer across both clicks.
    tagITEMWND* second = grid->GetAllItems()[1];
    const CPoint at = second->rcItem.CenterPoint();
    Click(grid->m_hWnd, at);
    EXPECT_TRUE(second->bSelected);
    Click(grid->m_hWnd, at);
    EXPECT_FALSE(second->bSelected);
    // The parent is told of both presses, the one that selects and the one that deselects. wParam
    // is the item itself and lParam the control id given to Create.
    const auto got = main.Of(0x0FFA);
    ASSERT_EQ(got.size(), 2u);
    for (const auto& m : got) {
        EXPECT_EQ(reinterpret_cast<tagITEMWND*>(m.wParam), second);
        EXPECT_EQ(m.lParam, 31);
    }
}

TEST_F(ItemWndTest, EachButtonShowsItsOwnTip)
{
    MakeGrid(3);
    grid->GetAllItems()[0]->strTip = L"库存 12 件";
    grid->GetAllItems()[2]->strTip = L"库存 3 件";
    MouseMove(grid->m_hWnd, grid->GetAllItems()[1]->rcItem.CenterPoint());
    // The second item has no tip text, so hovering over it shows nothing.
    EXPECT_EQ(grid->GetToolTip(), nullptr);
    MouseMove(grid->m_hWnd, grid->GetAllItems()[0]->rcItem.CenterPoint());
    ASSERT_TRUE(PumpUntil([&] { return grid->GetToolTip() != nullptr; }));
    // The window handle is kept instead of the tip object, since the object may be gone by the
    // time the old tip is checked.
    const HWND first = grid->GetToolTip()->m_hWnd;
    EXPECT_TRUE(::IsWindow(first));
    // Another button: the old tip goes once the 10 ms timer runs, and the next one comes.
    MouseMove(grid->m_hWnd, grid->GetAllItems()[2]->rcItem.CenterPoint());
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(first); }));
    ASSERT_TRUE(PumpUntil([&] { return grid->GetToolTip() != nullptr; }));
    EXPECT_NE(grid->GetToolTip()->m_hWnd, first);
    // Clearing the items takes the tip down at once, without waiting for a timer.
    grid->ClearAllItems();
    EXPECT_EQ(grid->GetToolTip(), nullptr);
}

TEST_F(ItemWndTest, ACardBelowZeroIsGreyAndSilent)
{
    grid = std::make_unique<CVelItemWnd>();
    ASSERT_TRUE(grid->Create(&main, 32));
    // Mode 0 draws cards with a picture and captions instead of plain text buttons.
    grid->SetShowMode(0);
    grid->SetItemSize(CSize(128, 118));
    grid->MoveWindow(0, 0, 460, 250);
    std::vector<tagITEMWND> items(4);
    const wchar_t* names[] = {L"拿铁咖啡", L"美式咖啡", L"抹茶蛋糕", L"芒果布丁"};
    for (int i = 0; i < 4; ++i) {
        items[i].strName = names[i];
        items[i].strLeftCaption = L"库存 12";
        items[i].strRightCaption = L"18.00";
        items[i].strPicture = L"\\images\\ProdDeft_POS.jpg";
    }
    // A negative state turns the card grey and stops its messages. State 0 still draws a normal
    // card, but with a paler band than the cards left at their default state.
    items[1].nState = -1;
    items[2].nState = 0;
    grid->SetAllItems(items);
    Pump();
    const CRect grey = grid->GetAllItems()[1]->rcItem;
    // Clicks near the bottom left corner, inside the card. The same spot on the first card does
    // send a message, so the silence comes from the state and not from the position.
    Click(grid->m_hWnd, CPoint(grey.left + 10, grey.bottom - 3));
    EXPECT_TRUE(main.Of(0x0FFA).empty());
    const CRect first = grid->GetAllItems()[0]->rcItem;
    Click(grid->m_hWnd, CPoint(first.left + 10, first.bottom - 3));
    EXPECT_EQ(main.Of(0x0FFA).size(), 1u);
    QImage img = Grab(grid->m_hWnd);
    GrabToPng(grid->m_hWnd, OutputFolder() + "/item-grid-cards.png");
    // The bottom strip of the grey card, then the caption band of a default card and of a card
    // with state 0, and last the border on the left side.
    EXPECT_EQ(img.pixelColor(grey.left + 4, grey.bottom - 3), QColor(168, 168, 168));
    EXPECT_EQ(img.pixelColor(first.left + 4, first.bottom - 18), QColor(219, 230, 247));
    const CRect third = grid->GetAllItems()[2]->rcItem;
    EXPECT_EQ(img.pixelColor(third.left + 4, third.bottom - 18), QColor(237, 241, 250));
    EXPECT_EQ(img.pixelColor(first.left, first.top + 50), QColor(191, 196, 218));
}

TEST_F(ItemWndTest, AGridSmallerThanOneButtonNeitherDividesNorPages)
{
    // At 50 x 20 not even one 60 x 24 button fits, so the page size is 0. Paging must cope with
    // that without dividing by it or moving the first index.
    MakeGrid(5, 50, 20);
    EXPECT_EQ(grid->GetPageSize(), 0);
    grid->SetNItem();
    grid->SetLast();
    grid->SetPItem();
    EXPECT_EQ(grid->GetFirstIndex(), 0);
    EXPECT_TRUE(Shown().empty());
    Click(grid->m_hWnd, POINT{25, 10});
    EXPECT_TRUE(main.Of(0x0FFA).empty());
    // The items were kept all along: growing the window lays them out again, without a new
    // SetAllItems.
    grid->MoveWindow(0, 0, 280, 102);
    EXPECT_EQ(Shown(), Range(1, 5));
}

class KeyPadTest : public ItemWndTest {
protected:
    void SetUp() override
    {
        ItemWndTest::SetUp();
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(300, 10, 500, 34), &main, 40));
        pad = std::make_unique<CVelVKeyWordCtrl>();
        ASSERT_TRUE(pad->Create(&main, 41));
        pad->MoveWindow(10, 10, 250, 320);
        Pump();
        // The pad types into whichever edit has the focus, so this has to come last.
        edit.SetFocus();
    }
    void Press(const wchar_t* label)
    {
        // Keys are found by caption, so a test does not depend on their positions. An unknown
        // label fails the test instead of clicking nowhere.
        for (const tagITEMWND& k : pad->GetKeys())
            if (k.strName == label) return Click(pad->m_hWnd, k.rcItem.CenterPoint());
        ADD_FAILURE() << "no key";
    }
    CString Text()
    {
        CString s;
        edit.GetWindowText(s);
        return s;
    }
    CEdit edit;
};

TEST_F(KeyPadTest, KeysAreLaidOutFourToARow)
{
    const auto& keys = pad->GetKeys();
    ASSERT_EQ(keys.size(), 16u);
    CString order;
    for (const tagITEMWND& k : keys) order += k.strName + L" ";
    EXPECT_EQ(order, CString(L"7 8 9 10 4 5 6 20 1 2 3 50 0 00 . 100 "));
    // Keys are 55 pixels square with gaps of 5, so each column or row is 60 further on: the last
    // key starts at 10 + 3 * 60 = 190 and 70 + 3 * 60 = 250.
    EXPECT_EQ(keys[0].rcItem, CRect(10, 70, 65, 125));
    EXPECT_EQ(keys[15].rcItem, CRect(190, 250, 245, 305));
    // The top row is shared by two wide keys, each 2 * 55 + 5 = 115 pixels across. They are not
    // part of GetKeys.
    EXPECT_EQ(pad->GetBackRect(), CRect(10, 10, 125, 65));
    EXPECT_EQ(pad->GetClearRect(), CRect(130, 10, 245, 65));
    // The state tells the kinds of key apart: 2 on the amount "10", 3 on "00", 1 on the point.
    EXPECT_EQ(keys[3].nState, 2);
    EXPECT_EQ(keys[13].nState, 3);
    EXPECT_EQ(keys[14].nState, 1);
}

TEST_F(KeyPadTest, AmountsReplaceDigitsAppend)
{
    edit.SetWindowText(L"12");
    edit.SetSel(2, 2);
    // An amount key replaces the whole text: "12" becomes "50", not "1250", and the caret ends up
    // behind it.
    Press(L"50");
    EXPECT_EQ(Text(), CString(L"50"));
    int start = 0, end = 0;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 2);
    edit.SetWindowText(L"");
    Press(L"5");
    // "00" counts as digits, so it is appended: "5" becomes "500".
    Press(L"00");
    EXPECT_EQ(Text(), CString(L"500"));
    Press(L".");
    Press(L"7");
    EXPECT_EQ(Text(), CString(L"500.7"));
    Click(pad->m_hWnd, pad->GetBackRect().CenterPoint());
    EXPECT_EQ(Text(), CString(L"500."));
    Click(pad->m_hWnd, pad->GetClearRect().CenterPoint());
    EXPECT_EQ(Text(), CString(L""));
    // Clicking the pad must leave the focus in the edit, or the next key would have nowhere to
    // type.
    EXPECT_EQ(CWnd::GetFocus()->m_hWnd, edit.m_hWnd);
}

TEST_F(KeyPadTest, AClickOutsideEveryKeyDoesNothing)
{
    edit.SetWindowText(L"3");
    edit.SetSel(1, 1);
    Press(L"9");
    EXPECT_EQ(Text(), CString(L"39"));
    // The first column ends at x 65 and the second starts at 70, while y 200 lies within the third
    // row, so only the gap is hit.
    Click(pad->m_hWnd, POINT{67, 200}); // in the gap between two keys
    Click(pad->m_hWnd, POINT{5, 5});
    EXPECT_EQ(Text(), CString(L"39"));
}

TEST_F(KeyPadTest, WithoutAFocusedEditKeysDoNothing)
{
    edit.SetWindowText(L"8");
    // The focus moves to the parent, which is no edit. Neither an amount key nor the clear key may
    // then touch the edit that had it before.
    main.SetFocus();
    Press(L"20");
    Click(pad->m_hWnd, pad->GetClearRect().CenterPoint());
    EXPECT_EQ(Text(), CString(L"8"));
}

TEST_F(KeyPadTest, GridBesideThePad)
{
    grid = std::make_unique<CVelItemWnd>();
    ASSERT_TRUE(grid->Create(&main, 31));
    grid->ShowPNBtn(1);
    grid->SetItemSize(CSize(80, 30));
    // With the strips, 320 pixels remain for columns of 90, giving 3 columns and 5 rows, so all 14
    // items fit on one page and the items used below are visible.
    grid->MoveWindow(270, 50, 360, 200);
    std::vector<tagITEMWND> items(14);
    const wchar_t* names[] = {L"红色", L"蓝色", L"黑色", L"白色", L"S", L"M", L"L", L"XL", L"XXL", L"均码", L"灰色", L"粉色", L"绿色", L"黄色"};
    for (size_t i = 0; i < items.size(); ++i) items[i].strName = names[i];
    grid->SetAllItems(items);
    grid->SetMultiSel(1);
    Pump();
    Click(grid->m_hWnd, grid->GetAllItems()[1]->rcItem.CenterPoint());
    // Leaves one button selected and another under the mouse, so the saved picture shows both
    // looks beside the filled edit.
    MouseMove(grid->m_hWnd, grid->GetAllItems()[5]->rcItem.CenterPoint());
    edit.SetWindowText(L"128.5");
    Pump();
    GrabToPng(main.m_hWnd, OutputFolder() + "/touch-grid-and-key-pad.png");
    EXPECT_TRUE(grid->GetAllItems()[1]->bSelected);
}

// The pad types as the keyboard does, so an amount edit refuses what it
// would refuse from the keyboard: a second point, a third decimal, a sign.
TEST_F(KeyPadTest, AnAmountEditFiltersThePadAsItFiltersTheKeyboard)
{
    CVelNumberEdit amount;
    ASSERT_TRUE(amount.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(300, 40, 500, 64), &main, 42));
    amount.SetPositiveNumber(1);
    amount.SetDecimalDigits(2);
    // Focused, the edit selects its amount a moment later, so the first key replaces it.
    amount.SetWindowTextW(L"9.99");
    amount.SetFocus();
    // Waits until all four characters of "9.99" are selected. A key pressed earlier would be typed
    // into the old amount instead of replacing it.
    ASSERT_TRUE(PumpUntil([&] {
        int start = -1, end = -1;
        amount.GetSel(start, end);
        return start == 0 && end == 4;
    }, 5000));
    Press(L"3");
    CString replaced;
    amount.GetWindowText(replaced);
    EXPECT_EQ(replaced, CString(L"3"));
    // The refused keys leave the text as it was: the 9 after "1.25" and the second point in "3..5"
    // vanish. "20" then "5" gives "205", because an amount replaces only what was there before it.
    // In the last row two steps back turn "4.5" into "4", and 6 makes it "46".
    const struct {
        std::vector<const wchar_t*> keys;
        const wchar_t* expected;
    } cases[] = {
        {{L"1", L".", L"2", L"5"}, L"1.25"},
        {{L"1", L".", L"2", L"5", L"9"}, L"1.25"},
        {{L"3", L".", L".", L"5"}, L"3.5"},
        {{L"7", L"00", L".", L"00", L"0"}, L"700.00"},
        {{L"20", L"5"}, L"205"},
        {{L"4", L".", L"5", L"退格", L"退格", L"6"}, L"46"},
    };
    for (const auto& c : cases) {
        amount.SetWindowTextW(L"");
        for (const wchar_t* k : c.keys) {
            // This label stands for the back key, which Press cannot find because it is not among
            // GetKeys.
            if (CString(k) == L"退格")
                Click(pad->m_hWnd, pad->GetBackRect().CenterPoint());
            else
                Press(k);
        }
        CString text;
        amount.GetWindowText(text);
        CString keys;
        for (const wchar_t* k : c.keys) keys += CString(k) + L" ";
        // The key sequence is printed on failure, since the cases have no names.
        EXPECT_EQ(text, CString(c.expected)) << keys.ToUtf8();
    }
    amount.DestroyWindow();
}

} // namespace
