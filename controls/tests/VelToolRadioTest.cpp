// Tool items: checked on the press, the group unchecks on the posted notice,
// and the pictures of the tool and tab layouts.
#include "SkinTest.h"
#include "VelToolRadio.h"

using namespace vel::testing;

namespace {

const char* kHover = "\\images\\appicons\\tab_button1_hove.png";
const char* kChosen = "\\images\\appicons\\tab_button1_chosen.png";
const char* kIcon = "\\images\\main\\edit\\addnew.png"; // 24 x 24

class VelToolRadioTest : public SkinTest {
protected:
    // One tool item with the icon, id 210, in a parent that records commands.
    static void MakeItem(RecordingParent& parent, CVelToolRadio& item, const wchar_t* caption, const CRect& rc)
    {
        ASSERT_TRUE(parent.Make());
        ASSERT_TRUE(item.Create(caption, WS_CHILD | WS_VISIBLE | WS_GROUP, rc, &parent, 210));
        item.SetItemImage(CString(kIcon));
    }
};

// Whether the caption's ink shows in the region: its darkest pixel is the
// caption grey, give or take the smoothing of the glyph edges.
bool CaptionInk(const QImage& img, QRect r)
{
    const QColor best = Darkest(img, r);
    return std::abs(best.red() - 60) <= 6 && best.red() == best.green() && best.green() == best.blue();
}

TEST_F(VelToolRadioTest, PressChecksAtOnceAndTheGroupFollowsWhenThePostArrives)
{
    RecordingParent parent;
    ASSERT_TRUE(parent.Make());
    CVelToolRadio item[3];
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(item[i].Create(L"功能", WS_CHILD | WS_VISIBLE | (i == 0 ? WS_GROUP : 0),
                                   CRect(10 + 90 * i, 10, 90 + 90 * i, 80), &parent, 200 + i));
    item[0].SendMessage(BM_SETCHECK, 1);
    Pump();
    item[1].SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    EXPECT_EQ(item[1].GetRadioCheck(), 1);
    EXPECT_TRUE(item[1].IsPressed());
    EXPECT_EQ(item[0].GetRadioCheck(), 1); // not yet: the notice is posted
    Pump();
    EXPECT_EQ(item[0].GetRadioCheck(), 0);
    item[1].SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
    EXPECT_FALSE(item[1].IsPressed());

    parent.commands.clear();
    Click(item[2].m_hWnd);
    Pump();
    EXPECT_EQ(item[2].GetRadioCheck(), 1);
    EXPECT_EQ(item[1].GetRadioCheck(), 0);
    EXPECT_EQ(parent.commands, (std::vector<std::pair<UINT, UINT>>{{202u, static_cast<UINT>(BN_CLICKED)}}));

    item[0].SetFocus();
    KeyPress(item[0].m_hWnd, VK_SPACE);
    Pump();
    EXPECT_EQ(item[0].GetRadioCheck(), 1);
    EXPECT_EQ(item[2].GetRadioCheck(), 0);
}

// A click anywhere on the item counts, as on a button of the window system:
// on its icon at the top, on its caption, and at its corners.
TEST_F(VelToolRadioTest, AClickAnywhereOnTheItemIsAClick)
{
    RecordingParent parent;
    CVelToolRadio item;
    ASSERT_NO_FATAL_FAILURE(MakeItem(parent, item, L"供应商", CRect(10, 10, 86, 81)));
    Pump();
    const struct {
        const char* where;
        POINT at;
    } cases[] = {{"the icon", {38, 12}}, {"the caption", {38, 60}}, {"the top left corner", {2, 2}},
                 {"the bottom right corner", {73, 68}}, {"the middle", {38, 35}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        parent.commands.clear();
        Click(item.m_hWnd, c.at);
        Pump();
        EXPECT_EQ(parent.commands, (std::vector<std::pair<UINT, UINT>>{{210u, static_cast<UINT>(BN_CLICKED)}}));
    }
}

TEST_F(VelToolRadioTest, ToolLayoutDrawsIconAboveCaptionOverTheStateBackground)
{
    RecordingParent parent;
    CVelToolRadio t;
    ASSERT_NO_FATAL_FAILURE(MakeItem(parent, t, L"销售单", CRect(0, 0, 80, 70)));
    // Icon centred across and inside the 49-pixel icon area: at (28, 12).
    const QPoint plate(28 + 2, 12 + 12), fill(8, 40);
    QImage img = Grab(t.m_hWnd);
    EXPECT_EQ(img.pixelColor(plate), SkinPixel(kIcon, 2, 12));
    const QColor plain = img.pixelColor(fill);
    EXPECT_NE(plain, SkinPixel(kHover, 8, 14));
    EXPECT_TRUE(CaptionInk(img, QRect(0, 50, 80, 19)));
    EXPECT_EQ(t.GetTip(), CString(L"销售单"));

    Hover(t.m_hWnd, POINT{40, 30}, 60);
    ASSERT_TRUE(PumpUntil([&] { return t.IsHovered() != 0; }));
    EXPECT_EQ(Grab(t.m_hWnd).pixelColor(fill), SkinPixel(kHover, 8, 14));

    t.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 30));
    EXPECT_EQ(Grab(t.m_hWnd).pixelColor(fill), SkinPixel(kChosen, 8, 14));
    t.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(40, 30));
    MouseAway();
    ASSERT_TRUE(PumpUntil([&] { return t.IsHovered() == 0; }));
    // Checked shows the hover picture even without the mouse.
    EXPECT_EQ(Grab(t.m_hWnd).pixelColor(fill), SkinPixel(kHover, 8, 14));
    t.SendMessage(BM_SETCHECK, 0);
    EXPECT_EQ(Grab(t.m_hWnd).pixelColor(fill), plain);

    // An icon taller than the area sits at y = 2.
    t.SetYPos(10);
    EXPECT_EQ(Grab(t.m_hWnd).pixelColor(28 + 2, 2 + 12), SkinPixel(kIcon, 2, 12));

    // The hot badge goes to the top right corner.
    const char* hot = "\\images\\appicons\\hotItem.png";
    const QPoint badge(80 - 28 + 1, 7); // inside the 28 x 14 pill, left of its word
    EXPECT_NE(Grab(t.m_hWnd).pixelColor(badge), SkinPixel(hot, 1, 7));
    t.SetHotStatus(1);
    EXPECT_EQ(Grab(t.m_hWnd).pixelColor(badge), SkinPixel(hot, 1, 7));
}

TEST_F(VelToolRadioTest, CaptionShowsInTabsModeAndNeverInPictureOnlyMode)
{
    RecordingParent parent;
    ASSERT_TRUE(parent.Make());
    CVelToolRadio t;
    ASSERT_TRUE(t.Create(L"明细", WS_CHILD | WS_VISIBLE | WS_GROUP, CRect(0, 0, 80, 28), &parent, 220));
    const char* icon = "\\images\\main\\edit\\add_Item_normal.png";
    t.SetItemImage(CString(icon));
    t.SetTextVisable(0);
    QImage img = Grab(t.m_hWnd);
    EXPECT_FALSE(CaptionInk(img, QRect(20, 4, 40, 20)));
    // Stretched over the whole item: the plate colour at the middle's left.
    EXPECT_EQ(img.pixelColor(8, 14), SkinPixel(icon, 2, 12));
    EXPECT_EQ(img.pixelColor(72, 14), SkinPixel(icon, 21, 12));

    t.SetTabs(1);
    const char* tab = "\\images\\try_active\\try_tab_normal.png";
    img = Grab(t.m_hWnd);
    EXPECT_EQ(img.pixelColor(3, 14), SkinPixel(tab, 3, 14));
    EXPECT_TRUE(CaptionInk(img, QRect(20, 4, 40, 20)));
    t.SendMessage(BM_SETCHECK, 1);
    EXPECT_EQ(Grab(t.m_hWnd).pixelColor(3, 14), SkinPixel("\\images\\try_active\\try_tab_press.png", 3, 14));
}

} // namespace
