// Skinned pop-up menus on tracked menus: item sizes from the skin, the menu's
// width for every item, right-aligned accelerators, grey grayed items, the
// icon column, the frame's shaped corners, sub-menus, and switching off.
#include <gtest/gtest.h>

#include "Menu.h"
#include "MenuMgr.h"
#include "SkinTest.h"
#include "UiQt.h"
#include "VelImageMgr.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QMenu>
#include <QWidgetAction>

using namespace vel::testing;

namespace {

const wchar_t* const kBack = L"\\images\\main\\btn\\menu_item_background.bmp";
const wchar_t* const kHot = L"\\images\\main\\btn\\menu_item_hot.bmp";
const wchar_t* const kSeparator = L"\\images\\main\\btn\\menu_item_seperator.bmp";
const wchar_t* const kArrow = L"\\images\\main\\btn\\menu_item_pup.bmp";

class MenuMgrTest : public SkinTest {
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        CVelImageMgr* images = CVelImageMgr::GetInstance();
        // The skin has to be in place before a test enables skinned menus, since the sizes and
        // pixels checked come from these bitmaps.
        CMenuMgr::GetInstance()->SetMenuBitmapSkin(images->GetItemHandle(kBack), images->GetItemHandle(kHot),
                                                   images->GetItemHandle(kSeparator), images->GetItemHandle(kArrow));
        owner.Make(400, 300);
    }
    void TearDown() override
    {
        // The manager is a singleton, so it is destroyed after each test to keep its skin and menu
        // state out of the next one.
        CMenuMgr::DestroyInstance();
        SkinTest::TearDown();
    }
    RecordingParent owner;
};

// Reads a pixel by its place within the item, so the checks do not depend on where the item lies
// in the menu.
QColor Pixel(const QImage& img, QWidget* item, int x, int y)
{
    return img.pixelColor(item->geometry().left() + x, item->geometry().top() + y);
}

TEST_F(MenuMgrTest, ATrackedMenuIsDrawnWithTheSkin)
{
    // The expected heights are read from the bitmaps themselves, so a redrawn skin of another size
    // does not break the test.
    const int hotHeight = QImage(QString::fromStdString(std::string(VEL_BIN_FOLDER) + "/images/main/btn/menu_item_hot.bmp")).height();
    const int sepHeight =
        QImage(QString::fromStdString(std::string(VEL_BIN_FOLDER) + "/images/main/btn/menu_item_seperator.bmp")).height();
    // Kept to show later that enabling replaces the owner's window procedure and that switching
    // off puts this very one back.
    const LONG_PTR ownerProc = ::GetWindowLongPtr(owner.m_hWnd, GWLP_WNDPROC);
    CMenu menu, sub;
    menu.CreatePopupMenu();
    sub.CreatePopupMenu();
    sub.AppendMenu(MF_STRING, 201, L"导出到表格");
    sub.AppendMenu(MF_STRING | MF_CHECKED, 202, L"打印全部商品资料");
    menu.AppendMenu(MF_STRING, 101, L"修改\tCtrl+E");
    menu.AppendMenu(MF_STRING | MF_GRAYED, 102, L"删除");
    menu.AppendMenu(MF_SEPARATOR);
    // Detach hands the sub-menu to its parent. Otherwise both sub's destructor and the parent's
    // DestroyMenu would try to destroy the same handle.
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), L"导出");

    CMenuMgr* mgr = CMenuMgr::GetInstance();
    mgr->EnableSkinMenu(1, menu, owner.m_hWnd);
    EXPECT_NE(::GetWindowLongPtr(owner.m_hWnd, GWLP_WNDPROC), ownerProc);
    ScriptedAnswers answers;
    // Runs while TrackPopupMenu below is waiting, the only time the menu's window and widgets
    // exist. The value returned here becomes the chosen command.
    answers.Menu([&](HMENU, QWidget* shown) -> UINT {
        // #32768 is the system's window class for pop-up menus.
        const HWND h = ::FindWindow(L"#32768", nullptr);
        EXPECT_NE(mgr->FindMenuWnd(h), nullptr);
        const std::vector<QWidget*> items = MenuItemWidgets(shown);
        EXPECT_EQ(items.size(), 4u);
        // EXPECT_EQ carries on after a failure, so this return protects the fixed indexes 0 to 3
        // used below.
        if (items.size() != 4) return 0;
        for (QWidget* w : items) EXPECT_EQ(w->width(), items[0]->width());
        EXPECT_EQ(items[0]->height(), hotHeight);
        EXPECT_EQ(items[2]->height(), sepHeight);
        // Painted and pumped first so that the picture taken next shows the finished menu.
        shown->repaint();
        Pump();
        const QImage img = shown->grab().toImage();
        GrabToPng(h, OutputFolder() + "/skinned-menu.png");
        // The icon column, 26 pixels from the skin's x 2, then the body column from x 28.
        EXPECT_EQ(Pixel(img, items[1], 12, 2).rgb(), SkinPixel("\\images\\main\\btn\\menu_item_background.bmp", 14, 10).rgb());
        // The two columns map differently: in the icon column item x 12 is the skin's x 12 + 2 =
        // 14, while here item x 60 is compared with skin x 30, inside the body column.
        EXPECT_EQ(Pixel(img, items[1], 60, 2).rgb(), SkinPixel("\\images\\main\\btn\\menu_item_background.bmp", 30, 10).rgb());
        // The frame: the skin's 2-pixel edge down the menu's left side.
        EXPECT_EQ(img.pixelColor(0, img.height() / 2).rgb(),
                  SkinPixel("\\images\\main\\btn\\menu_item_background.bmp", 0, 24).rgb());
        // The accelerator stands right-aligned: ink close to the item's right end.
        const int w = items[0]->width();
        // The strip runs from 14 to 4 pixels before the item's right end, so a dark pixel there
        // can come from the accelerator but not from left-aligned text.
        const QColor right = Darkest(img, QRect(items[0]->geometry().left() + w - 14, items[0]->geometry().top(), 10,
                                                items[0]->height()));
        EXPECT_LT(right.lightness(), 100);
        // A grayed item is written in grey.
        const QColor grey = Darkest(img, QRect(items[1]->geometry().left() + 29, items[1]->geometry().top(), 30,
                                               items[1]->height()));
        // The darkest pixel may lie from 104 to 152, which rules out both black text and a strip
        // without ink.
        EXPECT_NEAR(grey.red(), 128, 24);
        EXPECT_GT(grey.red(), 90);
        // The frame's magenta corners are cut from the window's region.
        HRGN region = ::CreateRectRgn(0, 0, 0, 0);
        // GetWindowRgn gives ERROR for a window without a region, so this shows that the menu has
        // been shaped at all.
        EXPECT_NE(::GetWindowRgn(h, region), ERROR);
        EXPECT_FALSE(::PtInRegion(region, 0, 0));
        EXPECT_TRUE(::PtInRegion(region, 1, shown->height() / 2));
        EXPECT_TRUE(::PtInRegion(region, shown->width() / 2, shown->height() / 2));
        ::DeleteObject(region);
        // The sub-menu opens skinned too.
        HoverMenuItem(items[3]);
        // The open sub-menu may be found among the top-level widgets or as a child of the shown
        // menu, so both places are searched.
        QMenu* subShown = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMenu*>(top); m && m != shown && m->isVisible()) subShown = m;
        for (QObject* child : shown->children())
            if (auto* m = qobject_cast<QMenu*>(child); m && m->isVisible()) subShown = m;
        EXPECT_NE(subShown, nullptr);
        if (subShown) {
            // The manager counts the parent menu and the sub-menu as separate windows.
            EXPECT_EQ(mgr->GetMenuWndCount(), 2u);
            const std::vector<QWidget*> subItems = MenuItemWidgets(subShown);
            EXPECT_EQ(subItems.size(), 2u);
            subShown->repaint();
            Pump();
            subShown->grab().toImage().save(QString::fromStdString(OutputFolder() + "/skinned-submenu.png"));
            // A picture of both as a user sees them.
            QImage both(shown->width() + subShown->width(),
                        std::max(shown->height(), items[3]->geometry().top() + subShown->height()) + 4,
                        QImage::Format_ARGB32);
            both.fill(Qt::white);
            QPainter p(&both);
            p.drawImage(0, 0, shown->grab().toImage());
            // The sub-menu overlaps its parent by 4 pixels and starts level with the item that
            // opens it.
            p.drawImage(shown->width() - 4, items[3]->geometry().top(), subShown->grab().toImage());
            p.end();
            both.save(QString::fromStdString(OutputFolder() + "/skinned-menu-with-sub.png"));
        }
        // 201 belongs to the sub-menu, so the outer TrackPopupMenu must return a sub-menu's
        // command as well as its own.
        return 201;
    });
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 20, 20, &owner), 201);
    menu.DestroyMenu();
    // No menu is needed to switch off; the owner's window is enough to get its procedure back.
    mgr->EnableSkinMenu(0, nullptr, owner.m_hWnd);
    EXPECT_EQ(::GetWindowLongPtr(owner.m_hWnd, GWLP_WNDPROC), ownerProc);
    EXPECT_EQ(mgr->GetMenuWndCount(), 0u);

    // Switched off: a later menu is the system's own.
    CMenu later;
    later.CreatePopupMenu();
    later.AppendMenu(MF_STRING, 301, L"刷新");
    answers.Menu([&](HMENU, QWidget*) -> UINT {
        EXPECT_EQ(mgr->FindMenuWnd(::FindWindow(L"#32768", nullptr)), nullptr);
        return 301;
    });
    EXPECT_EQ(later.TrackPopupMenu(TPM_RETURNCMD, 20, 20, &owner), 301);
    MENUITEMINFO mii{};
    // GetMenuItemInfo needs the structure's size filled in before the call. TRUE below means that
    // 0 is a position, not a command.
    mii.cbSize = sizeof(MENUITEMINFO);
    mii.fMask = MIIM_FTYPE;
    later.GetMenuItemInfo(0, &mii, TRUE);
    EXPECT_EQ(mii.fType & MFT_OWNERDRAW, 0u);
}

TEST_F(MenuMgrTest, SwitchingOffGivesTheProcedureBackOnlyToItsOwnWindow)
{
    RecordingParent other;
    other.Make(100, 100);
    const LONG_PTR ownerProc = ::GetWindowLongPtr(owner.m_hWnd, GWLP_WNDPROC);
    const LONG_PTR otherProc = ::GetWindowLongPtr(other.m_hWnd, GWLP_WNDPROC);
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 101, L"修改");
    CMenuMgr* mgr = CMenuMgr::GetInstance();
    mgr->EnableSkinMenu(1, menu, owner.m_hWnd);
    // Switched off naming another window: that window keeps its procedure.
    mgr->EnableSkinMenu(0, menu, other.m_hWnd);
    // The call ends skinning for the real owner although it names another window, and neither
    // window is left with a wrong procedure.
    EXPECT_EQ(::GetWindowLongPtr(other.m_hWnd, GWLP_WNDPROC), otherProc);
    EXPECT_EQ(::GetWindowLongPtr(owner.m_hWnd, GWLP_WNDPROC), ownerProc);
    // Off twice: nothing to give back.
    mgr->EnableSkinMenu(0, menu, owner.m_hWnd);
    EXPECT_EQ(::GetWindowLongPtr(owner.m_hWnd, GWLP_WNDPROC), ownerProc);
    // Items converted once stay converted once.
    mgr->ModifyMenuDrawOwner(menu);
    MENUITEMINFO mii{};
    mii.cbSize = sizeof(MENUITEMINFO);
    mii.fMask = MIIM_DATA;
    menu.GetMenuItemInfo(0, &mii, TRUE);
    // The item's data after one conversion. Converting again must find the item already done and
    // leave this value alone, not attach new data.
    const ULONG_PTR data = mii.dwItemData;
    mgr->ModifyMenuDrawOwner(menu);
    menu.GetMenuItemInfo(0, &mii, TRUE);
    EXPECT_EQ(mii.dwItemData, data);
}

} // namespace
