// The tree view's state pictures: an index kept per item and drawn from the
// state image list, the hit test on it, the check-box style stepping it, and
// keys told to the parent.
#include "UiTest.h"

#include <QImage>

using namespace vel::testing;

namespace {

// The same value fills picture 0 and is passed to Add as the mask colour, so the two must stay
// equal for that picture to be transparent.
constexpr COLORREF kKey = RGB(255, 0, 255);
// The pictures of indexes 1, 2 and 3 (index 0 is the transparent key).
const COLORREF kStateColour[4] = {kKey, RGB(220, 0, 0), RGB(0, 170, 0), RGB(0, 0, 220)};

// A strip of four 13-pixel pictures, one colour each, magenta transparent.
void MakeStates(CImageList& list, int count = 4)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    // The pictures lie side by side in one bitmap, 52 by 13 for a count of 4, and the image list
    // cuts it into pieces 13 wide.
    bmp.CreateBitmap(13 * count, 13, 1, 32, nullptr);
    CBitmap* old = dc.SelectObject(&bmp);
    // The count may not exceed 4, the number of colours in kStateColour.
    for (int i = 0; i < count; ++i) dc.FillSolidRect(13 * i, 0, 13, 13, kStateColour[i]);
    // The bitmap has to leave the device context before Add reads it, as an image list cannot take
    // a bitmap that is still selected.
    dc.SelectObject(old);
    ASSERT_TRUE(list.Create(13, 13, ILC_COLOR24 | ILC_MASK, count, 0));
    ASSERT_EQ(list.Add(&bmp, kKey), 0);
}

// A parent window that copies each TVN_KEYDOWN it is notified of, so that a test can look at the
// keys after the messages have been pumped.
class TreeCtrlTestHost : public CWnd {
public:
    std::vector<NMTVKEYDOWN> keys;
    BOOL Make() { return CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 300, 240, nullptr, nullptr); }
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* r) override
    {
        auto* h = reinterpret_cast<NMHDR*>(lp);
        // NMTVKEYDOWN begins with an NMHDR, so once the code matches, the same pointer can be read
        // as the larger structure. It is copied because the sender's structure need not outlive
        // the call.
        if (h->code == TVN_KEYDOWN) keys.push_back(*reinterpret_cast<NMTVKEYDOWN*>(lp));
        return CWnd::OnNotify(wp, lp, r);
    }
};

// The index sits in bits 12 to 15 of the item state: index 2 is held as 0x2000, and the shift
// brings it back to 2.
UINT Index(const CTreeCtrl& t, HTREEITEM i) { return t.GetItemState(i, TVIS_STATEIMAGEMASK) >> 12; }

// Rebuilds the pixel as a COLORREF, which has red in its low byte where QRgb has blue, so the two
// cannot be compared directly. The alpha is dropped.
COLORREF TreeCtrlTestAt(const QImage& img, int x, int y)
{
    const QRgb c = img.pixel(x, y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

class TreeCtrlTest : public UiTest {};

TEST_F(TreeCtrlTest, StateIndexesAreKeptPerItemAndDrawnFromTheStateList)
{
    TreeCtrlTestHost host;
    ASSERT_TRUE(host.Make());
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, CRect(0, 0, 280, 220), &host, 7));
    CImageList states;
    MakeStates(states);
    EXPECT_EQ(tree.SetImageList(&states, TVSIL_STATE), nullptr);
    EXPECT_EQ(tree.GetImageList(TVSIL_STATE), &states);

    HTREEITEM items[4];
    const wchar_t* names[4] = {L"无框", L"未选", L"部分", L"全选"};
    for (UINT i = 0; i < 4; ++i) {
        items[i] = tree.InsertItem(names[i]);
        // The mask limits the change to the index bits and leaves the item's other states as they
        // were.
        tree.SetItemState(items[i], INDEXTOSTATEIMAGEMASK(i), TVIS_STATEIMAGEMASK);
    }
    Pump();
    const QImage shot = Grab(tree.m_hWnd);
    CRect row0;
    ASSERT_TRUE(tree.GetItemRect(items[0], &row0, TRUE));
    for (UINT i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Index(tree, items[i]), i);
        CRect text;
        ASSERT_TRUE(tree.GetItemRect(items[i], &text, TRUE));
        // The picture sits in front of the text; index 0 keeps no room for one.
        EXPECT_EQ(text.left, row0.left + (i ? 13 : 0));
        const int mid = (text.top + text.bottom) / 2;
        // A picture covers the 13 pixels from text.left - 13 to text.left - 1, so 7 to the left is
        // its middle column.
        if (i) EXPECT_EQ(TreeCtrlTestAt(shot, text.left - 7, mid), kStateColour[i]);
        UINT flags = 0;
        // The same x serves for all four rows: it falls on the picture where there is one, and on
        // the text in row 0, whose text starts at row0.left.
        EXPECT_EQ(tree.HitTest(CPoint(row0.left + 6, mid), &flags), items[i]);
        EXPECT_EQ(flags, i ? UINT(TVHT_ONITEMSTATEICON) : UINT(TVHT_ONITEMLABEL));
    }
    // Without the check-box style a press on the picture changes nothing.
    CRect text;
    tree.GetItemRect(items[2], &text, TRUE);
    Click(tree.m_hWnd, CPoint(text.left - 6, (text.top + text.bottom) / 2));
    Pump();
    EXPECT_EQ(Index(tree, items[2]), 2u);
    // The image list is declared after the tree and so is destroyed before it; taking it off here
    // keeps the tree from holding a list that is gone.
    tree.SetImageList(nullptr, TVSIL_STATE);
}

TEST_F(TreeCtrlTest, CheckBoxStyleStepsTheIndexOnAPressOfThePictureAndOnSpace)
{
    // One way of pressing with one set of pictures. The steps are the indexes expected after each
    // press, starting from 1: two boxes go 2, 1, 2, while four pictures go 2, 3, 1 and pass over
    // index 0.
    struct Case {
        const char* name;
        int pictures; // 0: no state list
        bool space;
        std::vector<UINT> steps;
    } cases[] = {
        {"boxes by mouse", 0, false, {2, 1, 2}},
        {"boxes by space", 0, true, {2, 1}},
        {"three states by mouse", 4, false, {2, 3, 1}},
        {"three states by space", 4, true, {2, 3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TreeCtrlTestHost host;
        ASSERT_TRUE(host.Make());
        CTreeCtrl tree;
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_CHECKBOXES, CRect(0, 0, 280, 220), &host, 8));
        CImageList states;
        if (c.pictures) {
            MakeStates(states, c.pictures);
            tree.SetImageList(&states, TVSIL_STATE);
        }
        HTREEITEM item = tree.InsertItem(L"商品");
        tree.InsertItem(L"客户");
        EXPECT_EQ(Index(tree, item), 1u);
        // A space carries no position, so the selection has to name the item it acts on.
        tree.SelectItem(item);
        Pump();
        CRect text;
        ASSERT_TRUE(tree.GetItemRect(item, &text, TRUE));
        const CPoint box(text.left - 6, (text.top + text.bottom) / 2);
        for (UINT expected : c.steps) {
            if (c.space) KeyPress(tree.m_hWnd, VK_SPACE);
            else Click(tree.m_hWnd, box);
            Pump();
            EXPECT_EQ(Index(tree, item), expected);
        }
        // A press on the text leaves the box alone.
        const UINT before = Index(tree, item);
        Click(tree.m_hWnd, CPoint(text.left + 8, box.y));
        Pump();
        EXPECT_EQ(Index(tree, item), before);
        // Index 2 is the checked box: the mouse case ends on 2 and must read as checked, the space
        // case ends on 1 and must not.
        if (!c.pictures) EXPECT_EQ(tree.GetCheck(item), before == 2);
        // The window goes while the state list is still alive, since that list is destroyed before
        // the tree at the end of each round.
        tree.DestroyWindow();
    }
}

TEST_F(TreeCtrlTest, KeysAreToldToTheParentBeforeTheTreeMoves)
{
    TreeCtrlTestHost host;
    ASSERT_TRUE(host.Make());
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 280, 220), &host, 9));
    HTREEITEM a = tree.InsertItem(L"甲");
    HTREEITEM b = tree.InsertItem(L"乙");
    tree.SelectItem(a);
    tree.SetFocus();
    KeyPress(tree.m_hWnd, VK_DOWN);
    Pump();
    ASSERT_EQ(host.keys.size(), 1u);
    EXPECT_EQ(host.keys[0].wVKey, VK_DOWN);
    // The sender's id is the one given to Create above.
    EXPECT_EQ(host.keys[0].hdr.idFrom, 9u);
    EXPECT_EQ(host.keys[0].hdr.code, UINT(TVN_KEYDOWN));
    EXPECT_EQ(tree.GetSelectedItem(), b);
}

} // namespace
