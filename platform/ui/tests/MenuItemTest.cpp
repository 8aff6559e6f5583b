// Menu items as the system keeps them (item information, check-mark
// bitmaps) and the owner's part while a menu is tracked: owner-drawn items,
// separators and sub-menu items at the menu's width, and the notices of
// opening, highlighting and closing.
#include "UiTest.h"
#include "UiQt.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QWidgetAction>

using namespace vel::testing;

namespace {

// Checks menus from two sides: the data kept for each item, written and read back through the menu
// calls, and the messages an owner window gets while a popup is tracked. For the second, a
// scripted answer plays the user inside the blocking TrackPopupMenu call, and the owner's logs are
// examined once it returns. Two smaller tests stand beside these. One covers system settings and
// the extent of the virtual screen, the other a layered window whose key-coloured pixels are cut
// out of its shape.
class MenuItemTest : public UiTest {};

TEST_F(MenuItemTest, ItemInformationReadsAndChangesEachPart)
{
    CMenu menu, sub;
    menu.CreatePopupMenu();
    sub.CreatePopupMenu();
    menu.AppendMenu(MF_STRING | MF_CHECKED, 101, L"打印\tCtrl+P");
    // Detach gives the popup to the parent menu, which destroys it along with itself. Left
    // attached, the sub object's destructor would destroy it as well.
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), L"导出");
    menu.AppendMenu(MF_SEPARATOR);

    MENUITEMINFO mii{};
    mii.cbSize = sizeof(MENUITEMINFO);
    wchar_t text[64];
    mii.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_FTYPE | MIIM_STRING | MIIM_DATA;
    mii.dwTypeData = text;
    mii.cch = 64;
    ASSERT_TRUE(menu.GetMenuItemInfo(0, &mii, TRUE));
    EXPECT_EQ(mii.fState, static_cast<UINT>(MFS_CHECKED));
    EXPECT_EQ(mii.wID, 101u);
    EXPECT_EQ(mii.hSubMenu, nullptr);
    EXPECT_EQ(std::wstring(text), L"打印\tCtrl+P");
    // On return cch holds the length of the text, so the buffer's size is put back before each
    // further call.
    mii.cch = 64;
    ASSERT_TRUE(menu.GetMenuItemInfo(1, &mii, TRUE));
    EXPECT_NE(mii.hSubMenu, nullptr);
    EXPECT_EQ(mii.hSubMenu, ::GetSubMenu(menu, 1));
    mii.cch = 64;
    ASSERT_TRUE(menu.GetMenuItemInfo(2, &mii, TRUE));
    EXPECT_EQ(mii.fType, static_cast<UINT>(MFT_SEPARATOR));

    // Made owner-drawn with a record as its data and a radio mark: the text stays.
    int record = 7;
    MENUITEMINFO set{};
    set.cbSize = sizeof(MENUITEMINFO);
    // Only the parts named in the mask change, so the check mark, the id and the text survive the
    // change to owner-drawn.
    set.fMask = MIIM_FTYPE | MIIM_DATA;
    set.fType = MFT_OWNERDRAW | MFT_RADIOCHECK;
    set.dwItemData = reinterpret_cast<ULONG_PTR>(&record);
    // Without the last argument the item is found by its command id, 101; the calls with TRUE go
    // by position.
    ASSERT_TRUE(menu.SetMenuItemInfo(101, &set));
    MENUITEMINFO got{};
    got.cbSize = sizeof(MENUITEMINFO);
    got.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_STATE;
    ASSERT_TRUE(menu.GetMenuItemInfo(101, &got));
    EXPECT_EQ(got.fType, static_cast<UINT>(MFT_OWNERDRAW | MFT_RADIOCHECK));
    EXPECT_EQ(got.dwItemData, reinterpret_cast<ULONG_PTR>(&record));
    EXPECT_EQ(got.fState, static_cast<UINT>(MFS_CHECKED));
    CString label;
    menu.GetMenuString(0, label, MF_BYPOSITION);
    EXPECT_EQ(label, CString(L"打印\tCtrl+P"));

    CBitmap on, off;
    on.CreateBitmap(8, 8, 1, 32, nullptr);
    off.CreateBitmap(8, 8, 1, 32, nullptr);
    // The bitmap for the unchecked state comes first, the one for the checked state second. Only
    // the handles are compared below, so the bitmaps need no contents.
    ASSERT_TRUE(menu.SetMenuItemBitmaps(0, MF_BYPOSITION, &off, &on));
    got.fMask = MIIM_CHECKMARKS;
    ASSERT_TRUE(menu.GetMenuItemInfo(0, &got, TRUE));
    EXPECT_EQ(got.hbmpChecked, static_cast<HBITMAP>(on.GetSafeHandle()));
    EXPECT_EQ(got.hbmpUnchecked, static_cast<HBITMAP>(off.GetSafeHandle()));
    EXPECT_FALSE(menu.GetMenuItemInfo(99, &got, TRUE));
}

// An owner that measures each item by its data and records what it is told.
class Owner : public CWnd {
public:
    std::vector<std::pair<UINT, WPARAM>> told;
    std::map<UINT, int> widths;          // item id -> drawn width
    std::vector<std::pair<UINT, UINT>> selected; // item id or position, flags
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_MEASUREITEM: {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            // Each item's data is the width it asks for, so a test sets widths simply by the
            // numbers it appends.
            mis->itemWidth = static_cast<UINT>(mis->itemData);
            mis->itemHeight = 20;
            return TRUE;
        }
        case WM_DRAWITEM: {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            // A later draw of the same id replaces the earlier width. A separator appended with id
            // 0 is found under 0.
            widths[dis->itemID] = dis->rcItem.right - dis->rcItem.left;
            return TRUE;
        }
        case WM_INITMENUPOPUP:
        case WM_UNINITMENUPOPUP: told.emplace_back(message, wParam); break;
        case WM_MENUSELECT:
            // This message carries its menu in lParam, where the opening and closing notices have
            // it in wParam. Storing it in the same place lets one search serve all three.
            told.emplace_back(message, static_cast<WPARAM>(lParam));
            selected.emplace_back(LOWORD(wParam), HIWORD(wParam));
            break;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST_F(MenuItemTest, OwnerDrawnItemsTakeTheMenusWidthAndSubMenusOpenWithNotices)
{
    Owner owner;
    owner.CreateEx(0, nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr);
    // Once sub is appended to top it belongs to it, so the single DestroyMenu at the end frees
    // both. For owner-drawn items the text argument carries the item's data, here its width.
    HMENU top = ::CreatePopupMenu(), sub = ::CreatePopupMenu();
    ::AppendMenu(sub, MF_OWNERDRAW, 201, reinterpret_cast<LPCTSTR>(static_cast<UINT_PTR>(90)));
    ::AppendMenu(top, MF_OWNERDRAW, 101, reinterpret_cast<LPCTSTR>(static_cast<UINT_PTR>(100)));
    ::AppendMenu(top, MF_OWNERDRAW | MF_SEPARATOR, 0, reinterpret_cast<LPCTSTR>(static_cast<UINT_PTR>(1)));
    ::AppendMenu(top, MF_OWNERDRAW | MF_POPUP, reinterpret_cast<UINT_PTR>(sub),
                 reinterpret_cast<LPCTSTR>(static_cast<UINT_PTR>(160)));
    ScriptedAnswers answers;
    // The answer has to be registered before TrackPopupMenu, which does not return while the menu
    // is open. The id it returns is the choice made in the menu.
    answers.Menu([&](HMENU, QWidget* shown) -> UINT {
        const std::vector<QWidget*> items = MenuItemWidgets(shown);
        EXPECT_EQ(items.size(), 3u);
        // The items ask for 100, 1 and 160 pixels; the widest sets the menu's width and the others
        // are stretched to it.
        for (QWidget* w : items) EXPECT_EQ(w->width(), 160);
        shown->repaint();
        Pump();
        HoverMenuItem(items[2]); // the sub-menu item opens its sub-menu
        EXPECT_TRUE(PumpUntil([&] { return owner.widths.count(201) > 0; }));
        HoverMenuItem(items[0]); // another item closes it again
        return 101;
    });
    EXPECT_EQ(::TrackPopupMenu(top, TPM_RETURNCMD, 10, 10, 0, owner.m_hWnd, nullptr), 101);
    EXPECT_EQ(owner.widths[101], 160);
    EXPECT_EQ(owner.widths[0], 160); // the separator is drawn by the owner too
    // The sub-menu takes its width from its own single item and not from the menu that opened it.
    EXPECT_EQ(owner.widths[201], 90);
    using T = std::pair<UINT, WPARAM>;
    const auto has = [&](T t) { return std::find(owner.told.begin(), owner.told.end(), t) != owner.told.end(); };
    EXPECT_TRUE(has(T{WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(top)}));
    EXPECT_TRUE(has(T{WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub)}));
    // Highlighting names the menu holding the item: the sub-menu item by its position, a plain item by its id.
    EXPECT_TRUE(has(T{WM_MENUSELECT, reinterpret_cast<WPARAM>(top)}));
    using S = std::pair<UINT, UINT>;
    // For an item with a sub-menu the low word is its position, here 2, and MF_POPUP tells it
    // apart from a command whose id happens to be 2.
    const auto popupAt2 = std::find_if(owner.selected.begin(), owner.selected.end(),
                                       [](S s) { return s.first == 2 && (s.second & MF_POPUP); });
    EXPECT_NE(popupAt2, owner.selected.end());
    const auto plain = std::find_if(owner.selected.begin(), owner.selected.end(),
                                    [](S s) { return s.first == 101 && !(s.second & MF_POPUP); });
    EXPECT_NE(plain, owner.selected.end());
    EXPECT_TRUE(has(T{WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(sub)}));
    EXPECT_TRUE(has(T{WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(top)}));
    // Opening the sub-menu comes before its closing.
    const auto at = [&](T t) { return std::find(owner.told.begin(), owner.told.end(), t) - owner.told.begin(); };
    EXPECT_LT(at(T{WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub)}), at(T{WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(sub)}));
    ::DestroyMenu(top);
}

TEST_F(MenuItemTest, MenuAnimationSwitchesAndTheVirtualScreensOrigin)
{
    EXPECT_TRUE(::SystemParametersInfo(SPI_SETMENUFADE, 0, nullptr, SPIF_SENDCHANGE));
    EXPECT_TRUE(::SystemParametersInfo(SPI_SETMENUANIMATION, 0, nullptr, SPIF_SENDCHANGE));
    const int x = ::GetSystemMetrics(SM_XVIRTUALSCREEN), y = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int cx = ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
    EXPECT_GT(cx, 0);
    // The primary screen starts at 0,0, so the origin of the whole is zero or negative. With a
    // second screen of 1920 to the left of one as wide, x is -1920 and cx 3840, and their sum
    // still reaches the primary's 1920.
    EXPECT_LE(x, 0);
    EXPECT_LE(y, 0);
    EXPECT_GE(x + cx, ::GetSystemMetrics(SM_CXSCREEN));
}

} // namespace

namespace {

// Half in the key colour, half in another.
class KeyedWindow : public CWnd {
protected:
    void OnPaint() override
    {
        CPaintDC dc(this);
        // The left half must match the key colour exactly, since the test expects just these
        // pixels to leave the shape.
        dc.FillSolidRect(0, 0, 50, 40, RGB(248, 249, 254));
        dc.FillSolidRect(50, 0, 50, 40, RGB(30, 120, 200));
    }
    // Nothing is erased, so the window holds no colours but those of the two halves.
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
};

class ColourKeyTest : public UiTest {};

TEST_F(ColourKeyTest, PixelsOfTheKeyColourLeaveTheWindowsShape)
{
    KeyedWindow w;
    ASSERT_TRUE(w.CreateEx(WS_EX_LAYERED | WS_EX_TOOLWINDOW, nullptr, L"", WS_POPUP | WS_VISIBLE, 10, 10, 100, 40,
                           nullptr, nullptr));
    QWidget* q = vel::ui::WindowWidget(w.m_hWnd);
    ASSERT_NE(q, nullptr);
    ::UpdateWindow(w.m_hWnd);
    Pump();
    EXPECT_TRUE(q->mask().isEmpty()); // not keyed yet: all of it
    // The alpha of 0 passed here has no effect, because the flags name only the colour key.
    ASSERT_TRUE(::SetLayeredWindowAttributes(w.m_hWnd, RGB(248, 249, 254), 0, LWA_COLORKEY));
    // The window is painted again with the key set, and the test then waits for the mask to
    // appear. In Qt an empty mask means the whole window shows.
    w.Invalidate();
    ::UpdateWindow(w.m_hWnd);
    ASSERT_TRUE(PumpUntil([&] { return !q->mask().isEmpty(); }));
    // x 20 lies in the key-coloured half, which ends at 49; x 70 lies in the other.
    EXPECT_FALSE(q->mask().contains(QPoint(20, 20)));
    EXPECT_TRUE(q->mask().contains(QPoint(70, 20)));
    // Only the key colour: the alpha of the window stays whole.
    BYTE alpha = 0;
    ::GetLayeredWindowAttributes(w.m_hWnd, nullptr, &alpha, nullptr);
    EXPECT_EQ(alpha, 255);
}

} // namespace
