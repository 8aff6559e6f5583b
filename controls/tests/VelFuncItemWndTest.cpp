// The function rings (places on the ring, clicks, the set-up menu), the
// related-function list and the settings navigation.
#include <gtest/gtest.h>

#include "SkinTest.h"
#include "Util.h"
#include "VelFuncItemWnd.h"
#include "VelRelFuncItemWnd.h"
#include "VelTest.h"

#include <QImage>

#include <algorithm>
#include <map>
#include <numeric>

using namespace vel::testing;

namespace {

// Keeps the texts of 0x1D67, which live only during the call.
class MenuParent : public RecordingParent {
public:
    // The function's code and the choice made for it, in the order they came.
    std::vector<std::pair<CString, CString>> choices;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == 0x1D67)
            choices.emplace_back(reinterpret_cast<const wchar_t*>(wParam), reinterpret_cast<const wchar_t*>(lParam));
        return RecordingParent::WindowProc(message, wParam, lParam);
    }
};

// Each text serves as the display name and as part of the icon's file name, so it has to match a
// picture on disk.
const wchar_t* kIcons[] = {L"客户", L"客户列表", L"新建客户", L"客户收款", L"应收款", L"客户对账单",
                           L"会员卡", L"客户预约", L"发短信", L"生日提醒", L"消费记录", L"客户配镜"};

class FuncRingTest : public SkinTest {
protected:
    void SetUp() override
    {
        SkinTest::SetUp();
        main.Make(480, 480);
        CUtil::SetVelMainDlgHwnd(main.m_hWnd);
    }
    // The ring is a child of the main window and goes first. The main window is destroyed only if
    // it still exists.
    void TearDown() override
    {
        ring.reset();
        CUtil::SetVelMainDlgHwnd(nullptr);
        if (::IsWindow(main.m_hWnd)) main.DestroyWindow();
        SkinTest::TearDown();
    }
    // Adds F1, F2 and so on; names and icons repeat after twelve, so F13 looks like F1 but keeps
    // its own code. The size letter picks the icon file.
    template <class Ring> void Fill(Ring& r, int count, const wchar_t* size)
    {
        for (int i = 1; i <= count; ++i) {
            CString code, icon;
            code.Format(L"F%d", i);
            icon.Format(L"images\\appicons\\%s_%s.png", kIcons[(i - 1) % 12], size);
            r.AddItem(kIcons[(i - 1) % 12], code, 0, 0, L"", L"FKHGL", icon, L"", 0);
        }
        // Called once after the last item, because the places depend on how many tiles there are
        // in all.
        r.SetFuncItemRect();
    }
    void MakeRing(int count)
    {
        auto* r = new CVelFuncItemWnd(1);
        // Taking ownership before Create destroys the former ring first, so that two windows with
        // the id 51 do not stand in the main window together, and a failed Create leaks nothing.
        ring.reset(r);
        ASSERT_TRUE(r->Create(CRect(30, 30, 450, 450), &main, 51));
        r->SetCenterImage(L"images\\module\\客户.png");
        Fill(*r, count, L"B");
        Pump();
    }
    // Copies the places by code, so the result can still be compared after the ring has been
    // replaced. Placeholders are left out.
    std::map<CString, int> Positions() const
    {
        std::map<CString, int> m;
        for (tagPLUGINFUNCITEM* p : ring->GetAllItems())
            if (!p->bPlaceholder) m[p->strCode] = p->nPosition;
        return m;
    }
    std::vector<int> PlaceholderPositions() const
    {
        std::vector<int> r;
        for (tagPLUGINFUNCITEM* p : ring->GetAllItems())
            if (p->bPlaceholder) r.push_back(p->nPosition);
        std::sort(r.begin(), r.end());
        return r;
    }
    MenuParent main;
    std::unique_ptr<CVelFuncRingWnd> ring;
};

TEST_F(FuncRingTest, PositionsOnTheRing)
{
    struct Case {
        int functions;
        std::map<CString, int> places;
        std::vector<int> placeholders;
    };
    // Place 10 is the bottom of the ring. In these values, with k tiles including "more", the
    // first function stands at 10 + (k - 1) / 2 in whole numbers and the others follow downwards,
    // wrapping from 1 to 12. Two functions make three tiles: 11, 10 and 9. Eleven make twelve
    // tiles and start at 15, which is 3.
    const Case cases[] = {
        {0, {{L"FUNITEMMORE", 10}}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12}},
        {2, {{L"FUNITEMMORE", 9}, {L"F2", 10}, {L"F1", 11}}, {1, 2, 3, 4, 5, 6, 7, 8, 12}},
        {11,
         {{L"FUNITEMMORE", 4}, {L"F11", 5}, {L"F10", 6}, {L"F9", 7}, {L"F8", 8}, {L"F7", 9}, {L"F6", 10},
          {L"F5", 11}, {L"F4", 12}, {L"F3", 1}, {L"F2", 2}, {L"F1", 3}},
         {}},
        // Twelve fill the ring without "more"; a thirteenth is not taken.
        {13,
         {{L"F12", 4}, {L"F11", 5}, {L"F10", 6}, {L"F9", 7}, {L"F8", 8}, {L"F7", 9}, {L"F6", 10}, {L"F5", 11},
          {L"F4", 12}, {L"F3", 1}, {L"F2", 2}, {L"F1", 3}},
         {}},
    };
    for (const Case& c : cases) {
        MakeRing(c.functions);
        EXPECT_EQ(Positions(), c.places) << c.functions;
        EXPECT_EQ(PlaceholderPositions(), c.placeholders) << c.functions;
    }
    // Two functions: the arc is centred at the bottom, 157 below the centre.
    MakeRing(2);
    const CPoint centre = ring->GetCentre();
    EXPECT_EQ(centre, CPoint(210, 210));
    // The tile is 56 by 56 and reaches 26 to the left of and above its point on the ring but 30 to
    // the right and below: 184 to 240 across and 341 to 397 down.
    EXPECT_EQ(ring->GetItem(L"F2")->rcItem, CRect(210 - 26, 210 + 157 - 26, 210 + 30, 210 + 157 + 30));
    EXPECT_EQ(ring->GetItem(L"FUNITEMMORE")->strName, CString(L"更多"));
    EXPECT_EQ(ring->GetItem(L"FUNITEMMORE")->strDesp, CString(L"点击查看更多功能"));
}

TEST_F(FuncRingTest, ClicksPostTheTileAndMoreCarriesTheCentre)
{
    MakeRing(2);
    GrabToPng(ring->m_hWnd, OutputFolder() + "/function-ring-two.png");
    Click(ring->m_hWnd, ring->GetItem(L"F1")->rcItem.CenterPoint());
    Pump();
    Click(ring->m_hWnd, ring->GetItem(L"FUNITEMMORE")->rcItem.CenterPoint());
    Pump();
    // With two functions, place 1 holds a placeholder. Clicking it must post nothing, which the
    // count of two messages below confirms.
    for (tagPLUGINFUNCITEM* p : ring->GetAllItems())
        if (p->bPlaceholder && p->nPosition == 1) Click(ring->m_hWnd, p->rcItem.CenterPoint());
    Pump();
    const auto got = main.Of(0x1D66);
    ASSERT_EQ(got.size(), 2u);
    // The message carries the ring's own tile and not a copy, so the pointer holds only as long as
    // the ring keeps that tile.
    EXPECT_EQ(reinterpret_cast<tagPLUGINFUNCITEM*>(got[0].wParam), ring->GetItem(L"F1"));
    EXPECT_EQ(got[0].lParam, 0);
    EXPECT_EQ(reinterpret_cast<tagPLUGINFUNCITEM*>(got[1].wParam), ring->GetItem(L"FUNITEMMORE"));
    // The centre is packed as x and y in the ring's client coordinates: half of 420 each way.
    EXPECT_EQ(got[1].lParam, MAKELPARAM(210, 210));
    EXPECT_EQ(ring->GetItemId(), 51u);
}

TEST_F(FuncRingTest, FullRingPicture)
{
    MakeRing(9);
    MouseMove(ring->m_hWnd, ring->GetItem(L"F3")->rcItem.CenterPoint());
    GrabToPng(ring->m_hWnd, OutputFolder() + "/function-ring.png");
    QImage img = Grab(ring->m_hWnd);
    // The hover overlay darkens the hovered icon's corner, not another one's.
    const CRect hovered = ring->GetItem(L"F3")->rcItem, other = ring->GetItem(L"F4")->rcItem;
    EXPECT_LT(img.pixelColor(hovered.left + 1, hovered.top + 1).lightness(),
              img.pixelColor(other.left + 1, other.top + 1).lightness());
}

// In a window lower or narrower than its frame picture (the home page of the
// smallest main window) the frame shows all four edges: each side of the
// frame has its border line inside the window.
TEST_F(FuncRingTest, TheFrameKeepsItsEdgesInASmallWindow)
{
    const QColor edge = SkinPixel("\\images\\funitem\\bk.png", 0, 210);
    const QColor inside = SkinPixel("\\images\\funitem\\bk.png", 210, 210);
    ASSERT_NE(edge, inside) << "the frame picture has a border";
    // Adds up the differences of the three channels and allows a little, so that slight rounding
    // in the painting does not count as another colour.
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 8;
    };
    const struct {
        const char* what;
        CSize size;
    } cases[] = {{"lower", {440, 380}}, {"narrower", {380, 440}}, {"both", {360, 360}}, {"larger", {460, 460}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* r = new CVelFuncItemWnd(1);
        ring.reset(r);
        ASSERT_TRUE(r->Create(CRect(CPoint(5, 5), c.size), &main, 51));
        Fill(*r, 4, L"B");
        Pump();
        const QImage img = Grab(r->m_hWnd);
        if (std::string(c.what) == "both") img.save(QString::fromStdString(OutputFolder() + "/function-ring-small.png"));
        // Walking in from each side's middle, the border comes before the fill.
        auto edgeFrom = [&](QPoint from, QPoint step) {
            // Pixels that match neither colour are stepped over. Meeting the fill first, or
            // leaving the image without a match, means that the border is missing on this side.
            for (QPoint p = from; img.rect().contains(p); p += step) {
                if (near(img.pixelColor(p), edge)) return true;
                if (near(img.pixelColor(p), inside)) return false;
            }
            return false;
        };
        // A tile may lie over a side's middle: a quarter along does as well.
        auto side = [&](bool across, int at, int dir) {
            // Tries the half and then the quarter of the side's length: in a window 440 wide, x
            // 220 and then x 110.
            for (int k : {2, 4}) {
                const int along = (across ? img.width() : img.height()) / k;
                const QPoint from = across ? QPoint(along, at) : QPoint(at, along);
                if (edgeFrom(from, across ? QPoint(0, dir) : QPoint(dir, 0))) return true;
            }
            return false;
        };
        EXPECT_TRUE(side(true, 0, 1)) << "top";
        EXPECT_TRUE(side(true, img.height() - 1, -1)) << "bottom";
        EXPECT_TRUE(side(false, 0, 1)) << "left";
        EXPECT_TRUE(side(false, img.width() - 1, -1)) << "right";
    }
}

class FuncSetTest : public FuncRingTest {
protected:
    CVelFuncSetWnd* MakeSet(int count)
    {
        auto* r = new CVelFuncSetWnd(1);
        ring.reset(r);
        // EXPECT instead of ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(r->Create(CRect(10, 10, 410, 410), &main, 52));
        r->SetCenterImage(L"images\\module\\供应商.png");
        Fill(*r, count, L"S");
        Pump();
        return r;
    }
};

TEST_F(FuncSetTest, FunctionsBeyondTwelvePlacesStayOffTheRing)
{
    for (int count : {15, 25}) {
        MakeSet(count);
        std::vector<int> seen;
        for (tagPLUGINFUNCITEM* p : ring->GetAllItems()) {
            // A function without a place is kept in the list with position -2 and an empty
            // rectangle, so a click cannot hit it.
            if (p->nPosition > 0) {
                seen.push_back(p->nPosition);
                EXPECT_FALSE(p->rcItem.IsRectEmpty());
            } else {
                EXPECT_EQ(p->nPosition, -2) << CString(p->strCode).GetString();
                EXPECT_TRUE(p->rcItem.IsRectEmpty());
            }
        }
        std::sort(seen.begin(), seen.end());
        std::vector<int> all(12);
        std::iota(all.begin(), all.end(), 1);
        // The sorted places must be exactly 1 to 12, which rules out both gaps and two tiles on
        // one place. With 15 functions, F4 to F15 fill them and F1 to F3 stay off.
        EXPECT_EQ(seen, all) << count;
        // The last twelve added are on the ring, the first ones not.
        EXPECT_EQ(ring->GetItem(L"F1")->nPosition, -2);
        EXPECT_GT(ring->GetItem(CString(L"F") + std::to_wstring(count).c_str())->nPosition, 0);
        EXPECT_EQ(ring->GetItem(L"FUNITEMMORE"), nullptr);
    }
}

// The function set-up's preview shows the home page's ring: "更多" where the
// home page has it, for any number of functions.
TEST_F(FuncSetTest, ThePreviewHasTheMoreTileWhereTheHomePageHasIt)
{
    // The counts surround the limit: eleven functions leave one place for "more", twelve take it.
    for (int count : {0, 6, 10, 11, 12, 13}) {
        SCOPED_TRACE(count);
        MakeRing(count);
        // Both results are taken now, because MakeSet replaces the home ring.
        const bool home = ring->GetItem(L"FUNITEMMORE") != nullptr;
        const std::map<CString, int> homePlaces = Positions();
        MakeSet(count);
        EXPECT_EQ(home, ring->GetItem(L"FUNITEMMORE") != nullptr);
        // Beyond twelve the two differ on purpose: the home ring refuses the thirteenth function,
        // while the preview keeps it and leaves F1 without a place.
        if (count <= 12) EXPECT_EQ(homePlaces, Positions());
        if (count == 11) GrabToPng(ring->m_hWnd, OutputFolder() + "/function-set-preview-eleven.png");
    }
}

TEST_F(FuncSetTest, TheMarkOpensTheMenuTheBodyDoesNothing)
{
    CVelFuncSetWnd* set = MakeSet(4);
    ScriptedAnswers answers;
    const CRect tile = set->GetItem(L"F2")->rcItem;
    // Near the lower left corner, on the tile but away from its mark. Like the click on "more"
    // after it, it must lead to no choice.
    Click(set->m_hWnd, CPoint(tile.left + 3, tile.bottom - 3));
    Click(set->m_hWnd, set->GetItem(L"FUNITEMMORE")->rcItem.CenterPoint());
    EXPECT_TRUE(main.choices.empty());
    std::vector<CString> items;
    // Stands in for the user: it notes the menu's texts while the menu exists and then picks 8001.
    // The answer is set before the click, since the menu is handled during it.
    answers.Menu([&](HMENU menu, QWidget*) {
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            wchar_t text[64] = {};
            ::GetMenuString(menu, i, text, 64, MF_BYPOSITION);
            items.emplace_back(text);
        }
        return 8001u;
    });
    const CRect square = CVelFuncSetWnd::HotSquare(tile);
    Click(set->m_hWnd, square.CenterPoint());
    answers.Menu(8002);
    Click(set->m_hWnd, square.CenterPoint());
    // 0 stands for a menu closed without a choice.
    answers.Menu(0u);
    Click(set->m_hWnd, square.CenterPoint());
    EXPECT_EQ(items, (std::vector<CString>{L"显示到[更多]中", L"停 用 该 功 能"}));
    using P = std::pair<CString, CString>;
    // 8001 arrives as "1" and 8002 as "0", both with the code of the tile whose mark was clicked.
    // The dismissed menu added nothing.
    EXPECT_EQ(main.choices, (std::vector<P>{P(L"F2", L"1"), P(L"F2", L"0")}));
    MouseMove(set->m_hWnd, CVelFuncSetWnd::HotSquare(set->GetItem(L"F1")->rcItem).CenterPoint());
    GrabToPng(set->m_hWnd, OutputFolder() + "/function-set-ring.png");
}

class NavigationTest : public FuncRingTest {};

TEST_F(NavigationTest, RelatedListPaintsWholeRowsOnlyAndPostsByType)
{
    for (int type : {0, 1}) {
        CVelRelFuncItemWnd list(1);
        ASSERT_TRUE(list.Create(CRect(0, 0, 220, 180), &main, 60));
        list.SetShowDataType(type);
        const wchar_t* names[] = {L"客户销售报表", L"客户对账单", L"应收款", L"消费记录", L"生日提醒"};
        for (const wchar_t* n : names)
            list.AddItem(n, n, 0, 0, L"按客户查看一段时间内的销售和收款情况", L"", CString(L"images\\appicons\\") + n + L"_B.png");
        Pump();
        // The rows are 51 high: three end at 153 and fit into 180, while the fourth would end at
        // 204.
        EXPECT_EQ(list.GetVisibleRows(), 3);
        // The main window outlives the list of the first pass, so its messages have to be dropped
        // before the second.
        main.got.clear();
        Click(list.m_hWnd, POINT{100, 51 + 20});
        Click(list.m_hWnd, POINT{100, 170}); // the fourth row, cut off: not painted, not hit
        Pump();
        // The data type decides the message number, 0x1D68 for 0 and 0x1D69 for 1. The other
        // number must stay unused.
        const auto got = main.Of(type == 0 ? 0x1D68 : 0x1D69);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(reinterpret_cast<tagPLUGINFUNCITEM*>(got[0].wParam), list.GetItem(L"客户对账单"));
        EXPECT_TRUE(main.Of(type == 0 ? 0x1D69 : 0x1D68).empty());
        if (type == 1) {
            list.MoveWindow(0, 0, 220, 400);
            // A height of 400 has room for seven rows, so the number of items is the limit now.
            EXPECT_EQ(list.GetVisibleRows(), 5);
            MouseMove(list.m_hWnd, POINT{100, 20});
            GrabToPng(list.m_hWnd, OutputFolder() + "/related-functions.png");
        }
    }
}

TEST_F(NavigationTest, SettingsNavigation)
{
    CVelSettingCtrl nav;
    ASSERT_TRUE(nav.Create(CRect(0, 0, 160, 300), &main, 61));
    // The last argument marks a group with 1 and an entry with 0; an entry names its group by id
    // in the argument before it.
    nav.AddItem(L"G1", L"基本设置", L"基本设置", L"\\images\\sysset\\rclick.png", L"", 1);
    nav.AddItem(L"S11", L"店铺信息", L"店铺信息", L"", L"G1", 0);
    nav.AddItem(L"S12", L"小数位数", L"小数位数", L"", L"G1", 0);
    nav.AddItem(L"G2", L"打印设置", L"打印设置", L"", L"", 1);
    nav.AddItem(L"S21", L"小票打印", L"小票打印", L"", L"G2", 0);
    nav.AddItem(L"G3", L"数据备份", L"数据备份", L"", L"", 1);
    Pump();
    // The first group is current with its entries below it.
    EXPECT_EQ(nav.GetItem(L"G2")->rcItem, CRect(1, 91, 159, 121));
    EXPECT_TRUE(nav.GetItem(L"S21")->rcItem.IsRectEmpty());
    EXPECT_EQ(nav.GetSelectedItem(), CString(L"S11"));
    // Clicking a group selects and posts its first entry, here S21. G3 has no entries and is
    // posted itself.
    Click(nav.m_hWnd, nav.GetItem(L"G2")->rcItem.CenterPoint());
    Pump();
    Click(nav.m_hWnd, nav.GetItem(L"G3")->rcItem.CenterPoint());
    Pump();
    auto got = main.Of(0x1D66);
    // Two clicks, two messages: the selection of S11 made while the items were added was not
    // posted.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(reinterpret_cast<tagSettingItem*>(got[0].wParam)->strID, CString(L"S21"));
    EXPECT_EQ(reinterpret_cast<tagSettingItem*>(got[1].wParam)->strID, CString(L"G3"));
    EXPECT_EQ(nav.GetSelectedItem(), CString(L"G3"));
    EXPECT_TRUE(nav.GetItem(L"S11")->rcItem.IsRectEmpty());
    main.got.clear();
    // An unknown id clears the selection and posts nothing.
    nav.SetSelectedItemByID(L"NOPE");
    Pump();
    EXPECT_TRUE(main.Of(0x1D66).empty());
    EXPECT_EQ(nav.GetSelectedItem(), CString(L""));
    nav.MoveWindow(0, 0, 160, 300);
    // The window keeps its size, so the message is sent by hand. Sizing with nothing selected
    // falls back to the first entry, again without a message, as the single one found below shows.
    nav.SendMessage(WM_SIZE, 0, MAKELPARAM(160, 300));
    EXPECT_EQ(nav.GetSelectedItem(), CString(L"S11"));
    nav.SetSelectedItemByName(L"小数位数");
    Pump();
    got = main.Of(0x1D66);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(reinterpret_cast<tagSettingItem*>(got[0].wParam)->strID, CString(L"S12"));
    MouseMove(nav.m_hWnd, nav.GetItem(L"G2")->rcItem.CenterPoint());
    GrabToPng(nav.m_hWnd, OutputFolder() + "/settings-navigation.png");
    EXPECT_EQ(nav.GetItemId(), 61u);
}

} // namespace
