// The week and month calendar: cell layout, items, the painted cells and the
// click notices to the owner.
#include "SkinTest.h"
#include "WMDateCtrl.h"

using namespace vel::testing;

namespace {

class WMDateCtrlTest : public SkinTest {};

COleDateTime Day(int y, int m, int d, int hh = 0, int mm = 0)
{
    return COleDateTime(y, m, d, hh, mm, 0);
}

// Compares the calendar day and leaves out the time, which the cells' dates and the expected ones
// need not share.
bool SameDay(const COleDateTime& a, const COleDateTime& b)
{
    return a.GetYear() == b.GetYear() && a.GetMonth() == b.GetMonth() && a.GetDay() == b.GetDay();
}

// Stands in for the calendar's parent: it keeps a record of each WM_NOTIFY and answers 0 without
// passing it to the base class.
class Owner : public CWnd {
public:
    struct Seen {
        UINT code;
        long item;
        int overflow;
        COleDateTime day;
    };
    std::vector<Seen> seen;
    BOOL Make() { return CreateEx(0, nullptr, L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 700, 500, nullptr, nullptr); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFY) {
            auto* nm = reinterpret_cast<WMDATECTRL_NOTIFY*>(lParam);
            // The values are copied out during the message, because the structure belongs to the
            // sender. A notice without a cell gets a default date instead of a read through a null
            // pointer.
            seen.push_back({nm->hdr.code, nm->nItemID, nm->bOverflowClick,
                            nm->pCell ? nm->pCell->GetCellDate() : COleDateTime()});
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// A month is laid out as six weeks, 42 cells, whatever its length. February 2024 begins on a
// Thursday, so cell 0 goes back three days to 29 January.
TEST_F(WMDateCtrlTest, CellsStartOnTheMondayOnOrBeforeTheFirstOfTheMonth)
{
    struct Case {
        COleDateTime date;
        COleDateTime first;
    };
    const Case cases[] = {
        {Day(2026, 6, 17), Day(2026, 6, 1)},  // June 2026 begins on a Monday
        {Day(2026, 3, 15), Day(2026, 2, 23)}, // March 2026 begins on a Sunday
        {Day(2024, 2, 29), Day(2024, 1, 29)},
    };
    // No window is created here: dates and cell colours can be read without one.
    CWMDateCtrl cal;
    for (const Case& c : cases) {
        cal.SetCurrentDate(c.date, 0, CWMDateCtrl::VIEW_MONTH);
        EXPECT_TRUE(SameDay(cal.GetCell(0)->GetCellDate(), c.first)) << c.date.Format(L"%Y-%m-%d").GetString();
        // Cell 41 is 41 days after cell 0; for June 2026 that is 12 July.
        EXPECT_TRUE(SameDay(cal.GetCell(41)->GetCellDate(), c.first + COleDateTimeSpan(41, 0, 0, 0)));
        for (int i = 0; i < 42; ++i) {
            // Comparing the month number alone is enough, since 42 days cannot reach the same
            // month of another year.
            const bool inMonth = cal.GetCell(i)->GetCellDate().GetMonth() == c.date.GetMonth();
            EXPECT_EQ(cal.GetCell(i)->GetBkColor(), inMonth ? RGB(255, 255, 213) : RGB(255, 244, 188));
        }
    }
    EXPECT_EQ(cal.GetView(), CWMDateCtrl::VIEW_MONTH);
    COleDateTime first, last;
    cal.GetDateRange(&first, &last);
    // The calendar still holds the last case of the loop, February 2024, and 41 days after 29
    // January is 10 March.
    EXPECT_TRUE(SameDay(first, Day(2024, 1, 29)));
    EXPECT_TRUE(SameDay(last, Day(2024, 3, 10)));

    // The week of a Sunday runs from the Monday before to the Saturday after.
    cal.SetCurrentDate(Day(2026, 3, 15, 10, 30), 1, CWMDateCtrl::VIEW_WEEK);
    EXPECT_EQ(cal.GetView(), CWMDateCtrl::VIEW_WEEK);
    EXPECT_EQ(cal.GetDay(), 15);
    // The 10:30 passed in is dropped; the stored date starts at midnight.
    EXPECT_EQ(cal.GetCurrentDate().GetHour(), 0);
    cal.GetDateRange(&first, &last);
    EXPECT_TRUE(SameDay(first, Day(2026, 3, 9)));
    EXPECT_TRUE(SameDay(last, Day(2026, 3, 21)));
    // 7 is not a view the calendar has, so the call leaves the week view in place.
    cal.SetView(7, FALSE);
    EXPECT_EQ(cal.GetView(), CWMDateCtrl::VIEW_WEEK);
}

// Ids come from one counter for the whole calendar and not one per cell: three items in three
// cells get 1, 2 and 3.
TEST_F(WMDateCtrlTest, ItemsGoToTheirDayAndIdsGrowAcrossCells)
{
    CWMDateCtrl cal;
    cal.SetCurrentDate(Day(2026, 3, 15), 1, CWMDateCtrl::VIEW_MONTH);
    const long a = cal.InsertItem(Day(2026, 3, 16, 9), Day(2026, 3, 16, 10), L"护理预约");
    const long b = cal.InsertItem(Day(2026, 3, 20, 14), Day(2026, 3, 20, 15), L"回访");
    const long far = cal.InsertItem(Day(2027, 1, 1, 8), Day(2027, 1, 1, 9), L"明年");
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(far, 3);
    EXPECT_NE(cal.FindCell(Day(2026, 3, 16))->GetItem(a), nullptr);
    EXPECT_NE(cal.FindCell(Day(2026, 3, 20))->GetItem(b), nullptr);
    EXPECT_NE(cal.GetCell(41)->GetItem(far), nullptr); // kept, but outside the shown days

    cal.SetItemData(b, 77);
    EXPECT_EQ(cal.GetItemData(b), 77u);
    // An id that does not exist gives 0, the same as an item whose data is 0, so the result cannot
    // tell the two apart.
    EXPECT_EQ(cal.GetItemData(99), 0u);
    // Form 1 gives the start time alone, form 0 both start and end. Hours and minutes are written
    // without a colon.
    EXPECT_EQ(cal.FindCell(Day(2026, 3, 20))->GetItem(b)->GetRowText(1), CString(L"1400  回访"));
    EXPECT_EQ(cal.FindCell(Day(2026, 3, 20))->GetItem(b)->GetRowText(0), CString(L"1400 - 1500  回访"));
    cal.DeleteItem(a);
    EXPECT_EQ(cal.FindCell(Day(2026, 3, 16))->GetItem(a), nullptr);
}

TEST_F(WMDateCtrlTest, MonthViewPaintsCellColoursAndTodaysHeader)
{
    Owner owner;
    ASSERT_TRUE(owner.Make());
    CWMDateCtrl cal;
    ASSERT_TRUE(cal.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 480), &owner, 500));
    cal.SetCurrentDate(Day(2026, 3, 15), 1, CWMDateCtrl::VIEW_MONTH);
    const long id = cal.InsertItem(Day(2026, 3, 2, 9), Day(2026, 3, 2, 10), L"护理预约");
    const long far = cal.InsertItem(Day(2027, 1, 1, 8), Day(2027, 1, 1, 9), L"明年");
    // The items are inserted before the grab, because the colours and row rectangles checked below
    // belong to what it paints.
    QImage img = Grab(cal.m_hWnd);
    auto inside = [&](int index) {
        CRect r = cal.GetCell(index)->GetCellRect();
        // Three pixels in from the lower left corner keeps clear of the cell's edge and of the
        // header and rows above.
        return img.pixelColor(r.left + 3, r.bottom - 3);
    };
    EXPECT_EQ(inside(0), QColor(255, 244, 188)); // 23 February
    // Cell 15 is 15 days after 23 February, that is 10 March, and so has the colour of the shown
    // month.
    EXPECT_EQ(inside(15), QColor(255, 255, 213));
    // Today's header ends in its line; the item of 2 March has a row.
    const CRect today = cal.FindCell(Day(2026, 3, 15))->GetCellHdrRect();
    // The marked day is the one given to SetCurrentDate, not the clock's, so the result does not
    // depend on when the test runs. CRect's bottom is exclusive, so the header's last line is at
    // bottom - 1.
    EXPECT_EQ(img.pixelColor(today.left + 2, today.bottom - 1), QColor(187, 85, 3));
    EXPECT_FALSE(cal.FindCell(Day(2026, 3, 2))->GetItem(id)->GetRectArea().IsRectEmpty());
    ASSERT_NE(cal.GetCell(41)->GetItem(far), nullptr);
    // The item is held by the last cell but has an empty rectangle, so there is no row a click
    // could hit.
    EXPECT_TRUE(cal.GetCell(41)->GetItem(far)->GetRectArea().IsRectEmpty());
}

TEST_F(WMDateCtrlTest, ClicksSelectAndNotifyTheOwner)
{
    Owner owner;
    ASSERT_TRUE(owner.Make());
    CWMDateCtrl cal;
    ASSERT_TRUE(cal.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 480), &owner, 501));
    cal.SetCurrentDate(Day(2026, 3, 18), 1, CWMDateCtrl::VIEW_WEEK);
    const long id = cal.InsertItem(Day(2026, 3, 18, 9), Day(2026, 3, 18, 10), L"护理预约");
    // The picture itself is not used. The call paints the calendar so that the row's rectangle is
    // there to aim at.
    Grab(cal.m_hWnd);
    CWVCellData* wed = cal.FindCell(Day(2026, 3, 18));
    const CRect row = wed->GetItem(id)->GetRectArea();
    ASSERT_FALSE(row.IsRectEmpty());
    // Wednesday sits in the left column, third row.
    EXPECT_EQ(wed->GetCellRect().left, 0);
    // Three rows share the height of 480, 160 each, so the third begins at 320, plus 1.
    EXPECT_EQ(wed->GetCellRect().top, 2 * 480 / 3 + 1);

    cal.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(row.CenterPoint().x, row.CenterPoint().y));
    ASSERT_EQ(owner.seen.size(), 1u);
    EXPECT_EQ(owner.seen[0].code, static_cast<UINT>(NM_CLICK));
    EXPECT_EQ(owner.seen[0].item, id);
    EXPECT_EQ(cal.GetSelectedCell(), wed);
    // Pressing a row does three things: it notifies the owner, selects the cell and highlights the
    // item.
    EXPECT_TRUE(wed->GetItem(id)->IsHighlighted());

    // A click beside the items selects the cell without a notice.
    const CRect cell = wed->GetCellRect();
    cal.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cell.left + 10, cell.bottom - 5));
    // The count stays at 1, and the highlight goes although the cell is the same one.
    EXPECT_EQ(owner.seen.size(), 1u);
    EXPECT_FALSE(wed->GetItem(id)->IsHighlighted());

    // Unlike the left press, a right click on the empty part of a cell does notify, and it carries
    // the cell's day.
    cal.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(cell.left + 10, cell.bottom - 5));
    cal.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(row.CenterPoint().x, row.CenterPoint().y));
    // One left press, one right click and one double click have been recorded; the press beside
    // the items added nothing.
    ASSERT_EQ(owner.seen.size(), 3u);
    EXPECT_EQ(owner.seen[1].code, static_cast<UINT>(NM_RCLICK));
    EXPECT_TRUE(SameDay(owner.seen[1].day, Day(2026, 3, 18)));
    EXPECT_EQ(owner.seen[2].code, static_cast<UINT>(NM_DBLCLK));
    EXPECT_EQ(owner.seen[2].item, id);
}

TEST_F(WMDateCtrlTest, AFullCellShowsTheOverflowBoxAndItsClickTurnsNoticesToDoubleClicks)
{
    Owner owner;
    ASSERT_TRUE(owner.Make());
    CWMDateCtrl cal;
    // In a height of 240 a week cell gets 80 pixels, too few for twelve rows.
    ASSERT_TRUE(cal.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 240), &owner, 502));
    cal.SetCurrentDate(Day(2026, 3, 16), 1, CWMDateCtrl::VIEW_WEEK);
    // The hours run from 8 to 9 up to 19 to 20, so all items stay on the same day. Their ids are 1
    // to 12, which makes 12 the last one and the one left without a row.
    for (int i = 0; i < 12; ++i) cal.InsertItem(Day(2026, 3, 16, 8 + i), Day(2026, 3, 16, 9 + i), L"预约");
    Grab(cal.m_hWnd);
    CWVCellData* mon = cal.FindCell(Day(2026, 3, 16));
    ASSERT_TRUE(mon->HasOverflow());
    EXPECT_TRUE(mon->GetItem(12)->GetRectArea().IsRectEmpty());
    const CRect box = mon->GetDNFRect();
    EXPECT_EQ(box.bottom, mon->GetCellRect().bottom - 1);

    cal.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(box.left + 2, box.top + 4));
    // The press on the box sets a flag in the cell that changes the code of the next notice: the
    // right click below arrives as NM_DBLCLK.
    EXPECT_EQ(mon->GetDNFClick(), 1);
    cal.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(box.left + 2, box.top + 4));
    // A single record shows that the press on the box itself told the owner nothing.
    ASSERT_EQ(owner.seen.size(), 1u);
    EXPECT_EQ(owner.seen[0].code, static_cast<UINT>(NM_DBLCLK));
    EXPECT_EQ(owner.seen[0].overflow, 1);
}

} // namespace
