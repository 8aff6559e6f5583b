// The check-box tree: states carried down the subtree and up the ancestors,
// by the host, by a press on the box and by the space key.
#include "SkinTest.h"
#include "VelTreeCtrl.h"

#include <QImage>

using namespace vel::testing;

namespace {

// This colour is handed to the image list as its mask, so pixels painted with it come out
// transparent.
constexpr COLORREF kKey = RGB(255, 0, 255);
// What the centre of each state picture shows (index 0 is transparent).
const COLORREF kCentre[4] = {kKey, RGB(255, 255, 255), RGB(150, 150, 150), RGB(0, 102, 204)};

// Thirteen-pixel pictures as the dialogs make them: an empty box, a box
// with a grey square and a box with a blue square, magenta around.
void MakeStates(CImageList& list)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    // Four cells of 13 pixels side by side give the width of 52, one cell for each state index.
    bmp.CreateBitmap(52, 13, 1, 32, nullptr);
    CBitmap* old = dc.SelectObject(&bmp);
    // Cell 0 is not painted again, so it remains entirely in the mask colour and state 0 shows
    // nothing.
    dc.FillSolidRect(0, 0, 52, 13, kKey);
    for (int i = 1; i < 4; ++i) {
        const int x = 13 * i;
        // For i = 2 the cell starts at x = 26: border from 26 to 38, white from 27 to 37, square
        // from 29 to 35. Its centre, 32, has the colour kCentre[2]. Cell 1 gets no square and
        // stays white in the middle.
        dc.FillSolidRect(x, 0, 13, 13, RGB(120, 130, 150));
        dc.FillSolidRect(x + 1, 1, 11, 11, RGB(255, 255, 255));
        if (i > 1) dc.FillSolidRect(x + 3, 3, 7, 7, kCentre[i]);
    }
    // The bitmap must be out of the device context before it goes to the image list, since GDI
    // does not let a selected bitmap be used freely elsewhere.
    dc.SelectObject(old);
    ASSERT_TRUE(list.Create(13, 13, ILC_COLOR24 | ILC_MASK, 4, 0));
    list.Add(&bmp, kKey);
}

COLORREF VelTreeCtrlTestAt(const QImage& img, int x, int y)
{
    // QRgb and COLORREF keep red and blue in opposite places, so the channels are taken apart and
    // put together again.
    const QRgb c = img.pixel(x, y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

// A parent stands before its children, which Build relies on. NODES is the count and not an item.
enum Node { ROOT, A, A1, A2, B, B1, C, C1, NODES };
const wchar_t* const kNames[NODES] = {L"全部权限", L"客户管理", L"新增客户", L"删除客户",
                                      L"说明（无勾选框）", L"查看说明", L"商品管理", L"新增商品"};
// The root's entry is a filler: Build checks for ROOT first and inserts it at the top level.
const Node kParents[NODES] = {ROOT, ROOT, A, A, ROOT, B, ROOT, C};

class VelTreeCtrlTest : public SkinTest {
protected:
    void Build(DWORD style = 0)
    {
        ASSERT_TRUE(host.Make(320, 260));
        ASSERT_TRUE(Attach(tree, host, L"SysTreeView32", L"", TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | style,
                           CRect(0, 0, 300, 240), 1201));
        MakeStates(states);
        tree.SetImageList(&states, TVSIL_STATE);
        for (int n = 0; n < NODES; ++n) {
            // The parent's handle must already be stored: A1, at index 2, needs item[A], at index
            // 1.
            item[n] = tree.InsertItem(kNames[n], n == ROOT ? TVI_ROOT : item[kParents[n]]);
            // The qualified call goes straight to the base class and so past the spreading under
            // test. B gets index 0, which means no box.
            tree.CTreeCtrl::SetItemState(item[n], INDEXTOSTATEIMAGEMASK(n == B ? 0 : 1), TVIS_STATEIMAGEMASK);
        }
        // Collapsed children have no place on screen to be clicked or grabbed, so the four parents
        // are opened.
        for (int n : {ROOT, A, B, C}) tree.Expand(item[n], TVE_EXPAND);
        Pump();
    }
    // Writes the states one by one through the base class, so a starting pattern stays exactly as
    // given and nothing spreads to parents or children.
    void Set(const std::array<UINT, NODES>& indexes)
    {
        for (int n = 0; n < NODES; ++n)
            tree.CTreeCtrl::SetItemState(item[n], INDEXTOSTATEIMAGEMASK(indexes[n]), TVIS_STATEIMAGEMASK);
    }
    std::array<UINT, NODES> Indexes() const
    {
        std::array<UINT, NODES> r{};
        for (int n = 0; n < NODES; ++n) r[n] = tree.GetCheckIndex(item[n]);
        return r;
    }
    CPoint Box(Node n) const
    {
        CRect text;
        tree.GetItemRect(item[n], &text, TRUE);
        // The state picture ends where the label begins. Being 13 pixels wide, it covers 13 to 1
        // pixels left of the text, and 7 is its middle.
        return CPoint(text.left - 7, (text.top + text.bottom) / 2);
    }
    CPoint Label(Node n) const
    {
        CRect text;
        tree.GetItemRect(item[n], &text, TRUE);
        return CPoint(text.left + 6, (text.top + text.bottom) / 2);
    }

    RecordingParent host;
    CVelTreeCtrl tree;
    CImageList states;
    HTREEITEM item[NODES] = {};
};

enum VelTreeCtrlTestAction { SET_CHECK_SUBTREE, SET_CHECK_ITEM, SET_UNCHECK_SUBTREE, PRESS_BOX, PRESS_LABEL, SPACE };

// The states are 0 for no box, 1 unchecked, 2 partly checked and 3 checked. In the first case A1
// becomes 3 beside A2 at 1, so A turns 2, and so does the root. In the second, A and C are both 3
// and the root follows, although B has no box and B1 below it is still 1.
TEST_F(VelTreeCtrlTest, StatesSpreadDownAndUp)
{
    using S = std::array<UINT, NODES>;
    //                                  ROOT A  A1 A2 B  B1 C  C1
    const S unchecked = {1, 1, 1, 1, 0, 1, 1, 1};
    struct Case {
        const char* name;
        S before;
        VelTreeCtrlTestAction action;
        Node on;
        S after;
    } cases[] = {
        {"a leaf whose sibling is unchecked makes the parent and every ancestor partly checked", unchecked,
         SET_CHECK_SUBTREE, A1, {2, 2, 3, 1, 0, 1, 1, 1}},
        {"the last leaf checks its parent and up while each level agrees; boxless items are ignored",
         {1, 1, 1, 3, 0, 1, 3, 3}, SET_CHECK_SUBTREE, A1, {3, 3, 3, 3, 0, 1, 3, 3}},
        {"the root checks everything below, through an item without a box", unchecked, SET_CHECK_SUBTREE, ROOT,
         {3, 3, 3, 3, 0, 3, 3, 3}},
        {"without the subtree flag the children keep their states", unchecked, SET_CHECK_ITEM, A,
         {2, 3, 1, 1, 0, 1, 1, 1}},
        {"unchecking the only child unchecks its parent; the root is partly checked",
         {3, 3, 3, 3, 0, 3, 3, 3}, SET_UNCHECK_SUBTREE, C1, {2, 3, 3, 3, 0, 3, 1, 1}},
        {"a press on a partly checked item's box checks it and its subtree", {2, 2, 3, 1, 0, 1, 1, 1}, PRESS_BOX, A,
         {2, 3, 3, 3, 0, 1, 1, 1}},
        {"a press on a checked item's box unchecks its subtree", {3, 3, 3, 3, 0, 3, 3, 3}, PRESS_BOX, C,
         {2, 3, 3, 3, 0, 3, 1, 1}},
        {"a press on the label changes no state", {2, 2, 3, 1, 0, 1, 1, 1}, PRESS_LABEL, A2,
         {2, 2, 3, 1, 0, 1, 1, 1}},
        {"space on the selected item toggles and spreads it", {2, 2, 3, 1, 0, 1, 1, 1}, SPACE, A2,
         {2, 3, 3, 3, 0, 1, 1, 1}},
    };
    Build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Set(c.before);
        switch (c.action) {
        // 0x3000 is state index 3 shifted left by 12 bits, 0xF000 is the mask for that field, and
        // the last argument says whether the subtree follows.
        case SET_CHECK_SUBTREE: tree.SetItemState(item[c.on], 0x3000, 0xF000, 1); break;
        case SET_CHECK_ITEM: tree.SetItemState(item[c.on], 0x3000, 0xF000, 0); break;
        case SET_UNCHECK_SUBTREE: tree.SetItemState(item[c.on], 0x1000, 0xF000, 1); break;
        case PRESS_BOX: Click(tree.m_hWnd, Box(c.on)); break;
        case PRESS_LABEL: Click(tree.m_hWnd, Label(c.on)); break;
        case SPACE:
            // The space key goes to the window with the focus and acts on the selected item, so
            // both are set first.
            tree.SelectItem(item[c.on]);
            tree.SetFocus();
            KeyPress(tree.m_hWnd, VK_SPACE);
            break;
        }
        Pump();
        EXPECT_EQ(Indexes(), c.after);
        if (c.action == PRESS_BOX || c.action == PRESS_LABEL) {
            LRESULT r = -1;
            // The handler is called directly to see what it makes of the press just sent: 1 for a
            // box, 0 for a label. Starting r at -1 shows up a handler that leaves the result
            // unset.
            tree.OnStateIconClick(nullptr, &r);
            EXPECT_EQ(r, c.action == PRESS_BOX ? 1 : 0);
        }
        // Each box shows the picture of its state; the boxless item none.
        const QImage shot = Grab(tree.m_hWnd);
        for (int n = 0; n < NODES; ++n) {
            if (n == B) continue;
            const CPoint p = Box(static_cast<Node>(n));
            // One pixel right of the box's middle is still inside the 7-pixel square, so this
            // reads the colour that tells the states apart.
            EXPECT_EQ(VelTreeCtrlTestAt(shot, p.x + 1, p.y), kCentre[c.after[static_cast<size_t>(n)]]) << n;
        }
        // c is a reference into the array, so comparing addresses finds the first case and the
        // picture is saved once.
        if (&c == &cases[0]) GrabToPng(host.m_hWnd, OutputFolder() + "/VelTreeCtrl.png");
    }
}

TEST_F(VelTreeCtrlTest, SpaceOnAnItemWithoutABoxIsDropped)
{
    // With the check-box style the tree's own space handling would give the
    // item a box: it must not run.
    Build(TVS_CHECKBOXES);
    // Cleared once more after Build, so the item starts without a box even with the check-box
    // style on.
    tree.CTreeCtrl::SetItemState(item[B], 0, TVIS_STATEIMAGEMASK);
    const auto before = Indexes();
    tree.SelectItem(item[B]);
    tree.SetFocus();
    KeyPress(tree.m_hWnd, VK_SPACE);
    Pump();
    // The whole set is compared, so a change that spread to another item would be caught too.
    EXPECT_EQ(Indexes(), before);
    EXPECT_EQ(tree.GetSelectedItem(), item[B]);
    // Other keys keep the tree's own handling.
    KeyPress(tree.m_hWnd, VK_DOWN);
    Pump();
    // Build opened B, so the next visible item below it is its child B1.
    EXPECT_EQ(tree.GetSelectedItem(), item[B1]);
}

} // namespace
