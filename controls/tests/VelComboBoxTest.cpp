// The skinned combo box's closed face: frame, selection text and the arrow
// in its mouse states.
#include "SkinTest.h"
#include "VelComboBox.h"
#include "UiQt.h"

#include <QAbstractItemView>
#include <QComboBox>

using namespace vel::testing;

namespace {

class VelComboBoxTest : public SkinTest {};

// The arrow image's pixel (10, 4) is expected at (150, 3) of the 160 pixel wide face. Both places
// are fixed by hand, so they have to move together if the arrow is laid out anew.
QColor Arrow(const char* name)
{
    return SkinPixel((std::string("\\images\\main\\edit\\dropArrow_") + name + ".png").c_str(), 10, 4);
}

TEST_F(VelComboBoxTest, FaceShowsSelectionFrameAndArrowOfTheMouseState)
{
    RecordingParent parent;
    ASSERT_TRUE(parent.Make());
    CVelComboBox c;
    ASSERT_TRUE(c.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 10, 170, 34), &parent, 400));
    // The caller asked only for a drop-down list; the control adds these styles itself. Without
    // CBS_HASSTRINGS an owner-drawn combo box would not keep the added texts.
    EXPECT_EQ(c.GetStyle() & (CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS), DWORD(CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS));
    c.AddString(L"现金");
    c.AddString(L"银行卡");
    // The frame is read on the left border at half the height of 24.
    const QPoint frame(0, 12), arrow(160 - 10, 3);
    // The area stops at x 104, well short of the arrow, so its darkest pixel can only be text.
    const QRect text(5, 4, 100, 16);

    QImage img = Grab(c.m_hWnd);
    EXPECT_EQ(img.pixelColor(frame), SkinPixel("\\images\\main\\edit\\edit_normal.png", 0, 12));
    EXPECT_EQ(img.pixelColor(arrow), Arrow("normal"));
    EXPECT_GT(Darkest(img, text).lightness(), 200); // nothing chosen: no text

    c.SetCurSel(1);
    // The darkest pixel of smoothed text is its full colour, here the normal text grey.
    EXPECT_EQ(Darkest(Grab(c.m_hWnd), text), QColor(60, 60, 60));

    MouseMove(c.m_hWnd, POINT{50, 10});
    EXPECT_TRUE(c.IsHovered());
    img = Grab(c.m_hWnd);
    EXPECT_EQ(img.pixelColor(frame), SkinPixel("\\images\\main\\edit\\edit_on.png", 0, 12));
    EXPECT_EQ(img.pixelColor(arrow), Arrow("on"));
    c.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 10));
    EXPECT_EQ(Grab(c.m_hWnd).pixelColor(arrow), Arrow("press"));
    c.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(50, 10));
    EXPECT_FALSE(c.IsPressed());
    // Closes a list that the press may have opened, before the pointer is moved away.
    c.ShowDropDown(FALSE);

    MouseAway();
    ASSERT_TRUE(PumpUntil([&] { return !c.IsHovered(); }));
    img = Grab(c.m_hWnd);
    EXPECT_EQ(img.pixelColor(arrow), Arrow("normal"));
    EXPECT_EQ(img.pixelColor(frame), SkinPixel("\\images\\main\\edit\\edit_normal.png", 0, 12));
    // The three arrows must differ at the pixel read, or the state checks above would prove
    // nothing.
    EXPECT_NE(Arrow("normal"), Arrow("on"));
    EXPECT_NE(Arrow("on"), Arrow("press"));
}

// The open list paints every entry where it stands, not only the first
// (an operator list showed 老板 and blank space below it).
TEST_F(VelComboBoxTest, TheOpenListShowsEveryEntry)
{
    RecordingParent parent;
    ASSERT_TRUE(parent.Make());
    CVelComboBox c;
    ASSERT_TRUE(c.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 10, 170, 34), &parent, 400));
    for (const wchar_t* name : {L"老板", L"店员", L"收银员"}) c.AddString(name);
    // The open list is a Qt view without a handle in this test, so it is reached through the
    // widget behind the combo box's window.
    auto* combo = qobject_cast<QComboBox*>(vel::ui::WindowWidget(c.m_hWnd));
    ASSERT_NE(combo, nullptr);
    Click(c.m_hWnd, POINT{150, 12});
    QAbstractItemView* view = combo->view();
    ASSERT_TRUE(PumpUntil([&] { return view->isVisible(); })) << "a click opens the list";
    // The viewport is grabbed rather than the whole view because visualRect answers in viewport
    // coordinates.
    const QImage shown = view->viewport()->grab().toImage();
    for (int row = 0; row < 3; ++row) {
        const QRect r = view->visualRect(combo->model()->index(row, 0));
        ASSERT_FALSE(r.isEmpty());
        // Two pixels are cut off on each side so that a border line can't pass for text. An entry
        // left blank stays light and fails the limit of 120.
        EXPECT_LT(Darkest(shown, r.adjusted(2, 2, -2, -2)).lightness(), 120) << "entry " << row << " has its text";
    }
    // The list is closed while its combo box still exists.
    combo->hidePopup();
}

} // namespace
