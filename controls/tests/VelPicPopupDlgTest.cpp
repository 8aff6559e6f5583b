// The picture pop-up: where it shows, its shape with the pointer on either
// side, and the picture painted inside the margins.
#include "SkinTest.h"
#include "VelPicPopupDlg.h"

#include <QImage>

using namespace vel::testing;

namespace {

// QRgb holds red in the high byte and COLORREF holds it in the low one. Rebuilding the colour with
// RGB keeps red and blue from being swapped in comparisons.
COLORREF At(const QImage& img, int x, int y)
{
    const QRgb c = img.pixel(x, y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

// Pixels of the rectangle that are not white.
int Inked(const QImage& img, QRect r)
{
    // The right and bottom of a QRect are the last pixels inside it, hence the <= in both loops.
    // Those of a CRect lie one past the end, which is why the picture rectangle is compared with 1
    // added.
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (At(img, x, y) != RGB(255, 255, 255)) ++n;
    return n;
}

class VelPicPopupDlgTest : public SkinTest {};

TEST_F(VelPicPopupDlgTest, ShowsBesideThePointWithThePointerOnTheFacingSide)
{
    RecordingParent owner;
    ASSERT_TRUE(owner.Make(400, 300));
    constexpr int cx = 260, cy = 195;
    // With direction 1 the window starts at the point, x 300. With direction 0 it ends there, so
    // its left is 300 - 260 = 40. The picture keeps 15 pixels free on the pointer's side and 10 on
    // the other three, which makes it 235 by 175 in both cases.
    struct Case {
        int direction;
        int left;            // window left for the point (300, 100)
        QRect picture;       // client rectangle the picture fills
        QPoint tip;          // the pointer's tip, inside the shape
        QPoint outsideCorner;
        QPoint outline;      // on the outline, across from the pointer
    } cases[] = {
        {1, 300, QRect(15, 10, cx - 25, cy - 20), QPoint(1, cy / 2), QPoint(1, 3), QPoint(cx - 1, cy / 2)},
        {0, 40, QRect(10, 10, cx - 25, cy - 20), QPoint(cx - 2, cy / 2), QPoint(cx - 2, 3), QPoint(0, cy / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        CVelPicPopupDlg pop;
        // As the lists make it.
        ASSERT_TRUE(pop.CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, CVelPicPopupDlg::kClassName, nullptr, WS_POPUP,
                                 CRect(0, 0, 0, 0), &owner, 0));
        // Must come before ShowPicture, which places and shapes the window by it.
        pop.m_nDirection = c.direction;
        EXPECT_EQ(pop.ShowPicture(L"\\images\\ProdDeft.jpg", CPoint(300, 100), cx, cy), 1);
        Pump();
        EXPECT_TRUE(pop.IsWindowVisible());
        CRect wr;
        pop.GetWindowRect(&wr);
        EXPECT_EQ(wr, CRect(c.left, 100, c.left + cx, 100 + cy));

        // GetWindowRgn copies into a region that already exists, so an empty one is made first.
        CRgn shape;
        shape.CreateRectRgn(0, 0, 0, 0);
        ASSERT_NE(GetWindowRgn(pop.m_hWnd, static_cast<HRGN>(shape.GetSafeHandle())), ERROR);
        EXPECT_TRUE(shape.PtInRegion(c.tip.x(), c.tip.y()));
        EXPECT_FALSE(shape.PtInRegion(c.outsideCorner.x(), c.outsideCorner.y()));
        // The body meets the pointer without a notch between them.
        const int join = c.direction == 1 ? 6 : cx - 6;
        // Checks 13 rows around the middle, 91 to 103, at the column where pointer and body join:
        // 6 for direction 1 and 254 for direction 0.
        for (int dy = -6; dy <= 6; ++dy) EXPECT_TRUE(shape.PtInRegion(join, cy / 2 + dy)) << dy;

        const QImage shot = Grab(pop.m_hWnd);
        EXPECT_EQ(pop.GetPictureRect(), CRect(c.picture.left(), c.picture.top(), c.picture.right() + 1,
                                              c.picture.bottom() + 1));
        // At least a twentieth of the area, about 2056 of 41125 pixels, must not be white. That
        // proves a picture was painted without tying the test to its content.
        EXPECT_GT(Inked(shot, c.picture), c.picture.width() * c.picture.height() / 20);
        // The margins stay white but for the outline.
        EXPECT_EQ(Inked(shot, QRect(c.picture.left(), 2, c.picture.width(), 7)), 0);
        // Rows 186 to 192, like rows 2 to 8 above, lie between the picture and the outline and
        // leave out the outline's own rows.
        EXPECT_EQ(Inked(shot, QRect(c.picture.left(), cy - 9, c.picture.width(), 7)), 0);
        EXPECT_EQ(At(shot, c.outline.x(), c.outline.y()), RGB(200, 213, 229));
        if (c.direction == 1) GrabToPng(pop.m_hWnd, OutputFolder() + "/VelPicPopupDlg.png");
    }
}

TEST_F(VelPicPopupDlgTest, AMissingPictureLeavesTheWindowWhite)
{
    RecordingParent owner;
    ASSERT_TRUE(owner.Make());
    CVelPicPopupDlg pop;
    ASSERT_TRUE(pop.Create(&owner, 5));
    // The return value is 1 here too, so it says nothing about whether the picture could be
    // loaded.
    EXPECT_EQ(pop.ShowPicture(L"\\images\\no such picture.png", CPoint(10, 10), 120, 90), 1);
    Pump();
    const QImage shot = Grab(pop.m_hWnd);
    // The picture area of a 120 by 90 window with the pointer on the left: 120 - 25 = 95 wide and
    // 90 - 20 = 70 high.
    EXPECT_EQ(Inked(shot, QRect(15, 10, 95, 70)), 0);
    pop.ShowWindow(SW_HIDE);
    EXPECT_FALSE(pop.IsWindowVisible());
}

} // namespace

#include "VelListCtrl.h"

namespace {

class PicPopupInListTest : public SkinTest {};

TEST_F(PicPopupInListTest, AReportListShowsTheCellsPictureBesideIt)
{
    RecordingParent owner;
    ASSERT_TRUE(owner.Make(700, 400));
    auto list = std::make_unique<CVelListCtrl>();
    ASSERT_TRUE(Attach(*list, owner, L"SysListView32", L"", LVS_REPORT | LVS_SINGLESEL, CRect(10, 10, 660, 300), 100));
    list->InsertColumn(0, L"编号", LVCFMT_LEFT, 80);
    list->InsertColumn(1, L"图片", LVCFMT_LEFT, 80);
    list->InsertColumn(2, L"商品", LVCFMT_LEFT, 200);
    list->InsertItem(0, L"1");
    list->SetItemImage(0, 1, L"", L"\\mainframe\\skin\\dialog\\default_app_logo.png");
    list->SetItemText(0, 2, L"农夫山泉");
    list->SetShowProdPic(1, 1);
    Pump();
    // This finds any top-level window of the class, so no other pop-up may be alive. Those of the
    // tests above are local objects and gone by now.
    HWND popup = ::FindWindow(CVelPicPopupDlg::kClassName, nullptr);
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(::IsWindowVisible(popup));
    CRect cell;
    list->GetSubItemRect(0, 1, LVIR_BOUNDS, cell);
    Click(list->m_hWnd, cell.CenterPoint());
    Pump();
    EXPECT_TRUE(::IsWindowVisible(popup));
    CRect wr;
    ::GetWindowRect(popup, &wr);
    EXPECT_EQ(wr.Width(), 520);
    EXPECT_EQ(wr.Height(), 390);
    // Near the left of the screen it opens to the right of the cell.
    CRect cellOnScreen = cell;
    // GetSubItemRect gives client coordinates of the list, while the pop-up's rectangle is in
    // screen coordinates.
    list->ClientToScreen(&cellOnScreen);
    EXPECT_EQ(wr.left, cellOnScreen.right + 5);
    // The permanent map holds only objects attached to their windows, never temporary wrappers, so
    // the cast reaches the list's real pop-up object.
    auto* dlg = dynamic_cast<CVelPicPopupDlg*>(CWnd::FromHandlePermanent(popup));
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->GetDirection(), 1);
    EXPECT_TRUE(dlg->GetPicture()->IsValid());
    // Destroys the list while its owner window still exists.
    list.reset();
}

} // namespace
