// Scroll bars, up-down controls, tab controls and month calendars: their
// messages and what they tell their parent.
#include "UiTest.h"
#include "UiQt.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QWidget>

using namespace vel::testing;

namespace {

// A parent that writes down scroll messages and notifications, and may
// refuse an up-down step or a change of tab.
class PagingControlTestHost : public CWnd {
public:
    // One scroll message, with the code and position already split. The bar tells apart several
    // bars that share this parent.
    struct Scroll {
        UINT msg;
        UINT code;
        UINT pos;
        CScrollBar* bar;
    };
    std::vector<Scroll> scrolls;
    // Codes in order of arrival, whether or not the host refused what they asked.
    std::vector<UINT> notes;
    // Copies, because the structure behind the lParam belongs to the sender and need not outlive
    // the call.
    std::vector<NMUPDOWN> deltas;
    std::vector<NMSELCHANGE> dates;
    // Read afresh at each notification, so a test can switch it between two clicks.
    bool refuse = false;
    // A scroll bar's parent moves it as the original's parents do.
    CScrollBar* follow = nullptr;

    BOOL Make() { return CreateEx(0, nullptr, L"host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr); }
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar) override { Note(WM_VSCROLL, code, pos, bar); }
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override { Note(WM_HSCROLL, code, pos, bar); }
    // Answers the two notifications that ask for leave, where a nonzero result forbids the step or
    // the change of tab. Others go on to CWnd, after calendar selections have been copied.
    BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* r) override
    {
        auto* h = reinterpret_cast<NMHDR*>(lp);
        // Recorded before any branch returns, since the tab test also counts the request that was
        // refused.
        notes.push_back(h->code);
        if (h->code == UDN_DELTAPOS) {
            deltas.push_back(*reinterpret_cast<NMUPDOWN*>(lp));
            *r = refuse;
            return TRUE;
        }
        if (h->code == TCN_SELCHANGING) {
            *r = refuse;
            return TRUE;
        }
        if (h->code == MCN_SELCHANGE || h->code == MCN_SELECT) dates.push_back(*reinterpret_cast<NMSELCHANGE*>(lp));
        return CWnd::OnNotify(wp, lp, r);
    }

private:
    // Records every message first, then moves the bar only if it is the followed one. SB_LINEDOWN
    // at 50 sets 51, SB_PAGEUP at 50 would set 40, and SB_THUMBPOSITION takes the position sent.
    // Other codes, SB_ENDSCROLL among them, are just recorded.
    void Note(UINT msg, UINT code, UINT pos, CScrollBar* bar)
    {
        scrolls.push_back({msg, code, pos, bar});
        if (!follow || bar != follow) return;
        const int now = follow->GetScrollPos();
        if (code == SB_LINEDOWN) follow->SetScrollPos(now + 1);
        if (code == SB_PAGEUP) follow->SetScrollPos(now - 10);
        if (code == SB_THUMBPOSITION) follow->SetScrollPos(static_cast<int>(pos));
    }
};

class PagingControlTest : public UiTest {};

// The highest position is nMax - nPage + 1, here 99 - 10 + 1 = 90, so the 95 asked for below
// becomes 90.
TEST_F(PagingControlTest, ScrollBarKeepsRangePageAndPosition)
{
    PagingControlTestHost host;
    ASSERT_TRUE(host.Make());
    CScrollBar bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(0, 0, 16, 200), &host, 30));
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 95, 0};
    bar.SetScrollInfo(&si);
    // The position stops where the last page begins.
    EXPECT_EQ(bar.GetScrollPos(), 90);
    EXPECT_EQ(bar.GetScrollLimit(), 90);
    // One value below the range, one inside and one above. The last leaves the bar at 90, which
    // the nPos check further down relies on.
    struct Case {
        int set;
        int expected;
    } cases[] = {{-5, 0}, {45, 45}, {500, 90}};
    for (const Case& c : cases) {
        bar.SetScrollPos(c.set);
        EXPECT_EQ(bar.GetScrollPos(), c.expected) << c.set;
    }
    // The mask in the structure is zero because GetScrollInfo gets it as an argument.
    SCROLLINFO out{sizeof(SCROLLINFO), 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(bar.GetScrollInfo(&out, SIF_ALL));
    EXPECT_EQ(out.nMin, 0);
    EXPECT_EQ(out.nMax, 99);
    EXPECT_EQ(out.nPage, 10u);
    EXPECT_EQ(out.nPos, 90);
    int lo = -1, hi = -1;
    bar.SetScrollRange(5, 20);
    bar.GetScrollRange(&lo, &hi);
    EXPECT_EQ(lo, 5);
    EXPECT_EQ(hi, 20);
    // The bar stood at 90, outside the new range of 5 to 20, so changing the range must also pull
    // the position in. Only the upper bound is checked, not the exact place.
    EXPECT_LE(bar.GetScrollPos(), 20);
}

TEST_F(PagingControlTest, ScrollBarAsksItsParentAndMovesOnlyWhenTold)
{
    PagingControlTestHost host;
    ASSERT_TRUE(host.Make());
    CScrollBar bar, still;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(0, 0, 200, 16), &host, 31));
    ASSERT_TRUE(still.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(0, 40, 200, 56), &host, 32));
    // Both start at 50 before any bar is followed. These calls must send the parent nothing, or
    // the first recorded message below would not be SB_LINEDOWN.
    for (CScrollBar* b : {&bar, &still}) {
        b->SetScrollRange(0, 100);
        b->SetScrollPos(50);
    }
    // Only this bar gets a parent that moves it; the other one's messages are recorded and left at
    // that.
    host.follow = &bar;
    auto* qbar = static_cast<QScrollBar*>(vel::ui::WindowWidget(bar.m_hWnd));
    auto* qstill = static_cast<QScrollBar*>(vel::ui::WindowWidget(still.m_hWnd));
    // Takes the path of a user's click on the arrow, unlike SetScrollPos, which is the program's
    // own move.
    qbar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    qstill->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    Pump();

    // The followed bar was triggered first, so the first two entries are its step and the
    // SB_ENDSCROLL that closes it.
    ASSERT_GE(host.scrolls.size(), 2u);
    EXPECT_EQ(host.scrolls[0].msg, static_cast<UINT>(WM_HSCROLL));
    EXPECT_EQ(host.scrolls[0].code, static_cast<UINT>(SB_LINEDOWN));
    EXPECT_EQ(host.scrolls[0].bar, &bar);
    EXPECT_EQ(host.scrolls[1].code, static_cast<UINT>(SB_ENDSCROLL));
    EXPECT_EQ(bar.GetScrollPos(), 51);
    // The control's position and the Qt widget's value are checked apart, since a step Qt made by
    // itself would show only in the widget.
    EXPECT_EQ(qbar->value(), 51);
    // Nobody moved the other bar: it stays where it was.
    EXPECT_EQ(still.GetScrollPos(), 50);
    EXPECT_EQ(qstill->value(), 50);
}

// Each case makes a fresh host, buddy and spin, clicks one arrow once and compares the position,
// the buddy's text, the messages to the parent and the placement.
TEST_F(PagingControlTest, UpDownStepsThroughItsRangeIntoTheBuddy)
{
    struct Case {
        DWORD style;
        int lower, upper, start;
        bool upArrow;
        int expected;
        LPCTSTR buddyText;
    } cases[] = {
        {UDS_SETBUDDYINT, 0, 10, 5, true, 6, L"6"},
        {UDS_SETBUDDYINT, 0, 10, 10, true, 10, L"10"},  // stops at the end
        {UDS_SETBUDDYINT | UDS_WRAP, 0, 10, 10, true, 0, L"0"},
        {UDS_SETBUDDYINT, 10, 0, 5, true, 4, L"4"},  // a reversed range: up lowers
        {UDS_SETBUDDYINT, 0, 5000, 999, true, 1000, L"1,000"},
        {UDS_SETBUDDYINT | UDS_NOTHOUSANDS, 0, 5000, 999, true, 1000, L"1000"},
        {0, 0, 10, 5, false, 4, L"原文"},  // without UDS_SETBUDDYINT the buddy keeps its text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.lower << ".." << c.upper << " from " << c.start);
        PagingControlTestHost host;
        ASSERT_TRUE(host.Make());
        CEdit buddy;
        // Must be created just before the spin: UDS_AUTOBUDDY takes the window that precedes it as
        // buddy.
        ASSERT_TRUE(buddy.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 110, 34), &host, 40));
        buddy.SetWindowText(L"原文");
        CSpinButtonCtrl spin;
        ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | UDS_ALIGNRIGHT | c.style, CRect(0, 0, 16, 24),
                                &host, 41));
        EXPECT_EQ(spin.GetBuddy(), &buddy);
        // The range comes before the position, as a start of 999 lies outside the default range of
        // 100 to 0.
        spin.SetRange32(c.lower, c.upper);
        spin.SetPos32(c.start);
        // Written again after SetPos32, so the text compared at the end depends on the click
        // alone.
        if (!(c.style & UDS_SETBUDDYINT)) buddy.SetWindowText(L"原文");
        QWidget* arrows = vel::ui::WindowWidget(spin.m_hWnd);
        auto buttons = arrows->findChildren<QAbstractButton*>();
        ASSERT_EQ(buttons.size(), 2);
        // The first button found is the up arrow and the second the down arrow; the test relies on
        // that order.
        buttons[c.upArrow ? 0 : 1]->click();
        Pump();
        EXPECT_EQ(spin.GetPos32(), c.expected);
        CString text;
        buddy.GetWindowText(text);
        EXPECT_EQ(text, CString(c.buddyText));
        // The parent is asked even when the step leads nowhere, as from 10 in a range ending at
        // 10. iPos holds the position before the step.
        ASSERT_FALSE(host.deltas.empty());
        EXPECT_EQ(host.deltas[0].iPos, c.start);
        // At the end of the range 10 stays 10, and no scroll message is demanded for that case.
        if (c.expected != c.start) {
            ASSERT_FALSE(host.scrolls.empty());
            EXPECT_EQ(host.scrolls[0].msg, static_cast<UINT>(WM_VSCROLL));
            EXPECT_EQ(host.scrolls[0].code, static_cast<UINT>(SB_THUMBPOSITION));
            // The position travels in 16 bits of the message, so it is read back as a signed
            // short.
            EXPECT_EQ(static_cast<short>(host.scrolls[0].pos), c.expected);
        }
        // UDS_ALIGNRIGHT: on the buddy's right edge, inside its old rectangle.
        CRect b, s;
        buddy.GetWindowRect(&b);
        spin.GetWindowRect(&s);
        // The buddy has given up the spin's width, so the spin starts where the buddy now ends.
        // The second check holds the pair to the buddy's first right edge, 110; the host sits at
        // 0, 0 without a border, so screen and host coordinates agree.
        EXPECT_EQ(s.right, b.right + s.Width());
        EXPECT_EQ(s.right, 110);
    }
}

TEST_F(PagingControlTest, ArrowKeysInTheBuddyStepOnlyWithUdsArrowKeys)
{
    for (const bool arrowKeys : {true, false}) {
        SCOPED_TRACE(arrowKeys ? "UDS_ARROWKEYS" : "without");
        PagingControlTestHost host;
        ASSERT_TRUE(host.Make());
        CEdit buddy;
        ASSERT_TRUE(buddy.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 110, 34), &host, 40));
        CSpinButtonCtrl spin;
        ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT |
                                    (arrowKeys ? UDS_ARROWKEYS : 0),
                                CRect(0, 0, 16, 24), &host, 41));
        spin.SetRange32(0, 10);
        spin.SetPos32(5);
        KeyPress(buddy.m_hWnd, VK_UP);
        KeyPress(buddy.m_hWnd, VK_UP);
        KeyPress(buddy.m_hWnd, VK_DOWN);
        // Up, up, down from 5 goes 6, 7, 6. Without the style the keys leave the position at 5.
        EXPECT_EQ(spin.GetPos32(), arrowKeys ? 6 : 5);
        CString text;
        buddy.GetWindowText(text);
        EXPECT_EQ(text, CString(arrowKeys ? L"6" : L"5"));
        // Other keys still reach the edit.
        KeyPress(buddy.m_hWnd, 'A');
        buddy.GetWindowText(text);
        // The key code is the capital letter, but without Shift the edit receives a small one.
        EXPECT_NE(text.Find(L'a'), -1);
    }
}

TEST_F(PagingControlTest, UpDownStepRefusedByTheParentOrInTheDefaultRange)
{
    PagingControlTestHost host;
    ASSERT_TRUE(host.Make());
    CSpinButtonCtrl spin;
    ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 16, 24), &host, 42));
    int lo = 0, hi = 0;
    // No range was set, so this is the default: lower 100, upper 0. It is reversed, and the up
    // arrow therefore counts down.
    spin.GetRange32(lo, hi);
    EXPECT_EQ(lo, 100);
    EXPECT_EQ(hi, 0);
    spin.SetPos32(50);
    auto buttons = vel::ui::WindowWidget(spin.m_hWnd)->findChildren<QAbstractButton*>();
    buttons[0]->click();  // up, in a range from 100 down to 0
    EXPECT_EQ(spin.GetPos32(), 49);
    host.refuse = true;
    buttons[0]->click();
    EXPECT_EQ(spin.GetPos32(), 49);
    // Both clicks asked the parent; the second was turned down and the position stayed at 49.
    EXPECT_EQ(host.deltas.size(), 2u);
}

// A typed number in the buddy is where the next step starts.
TEST_F(PagingControlTest, UpDownReadsATypedNumberFromItsBuddy)
{
    PagingControlTestHost host;
    ASSERT_TRUE(host.Make());
    CEdit buddy;
    ASSERT_TRUE(buddy.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 110, 34), &host, 43));
    CSpinButtonCtrl spin;
    // Made without UDS_AUTOBUDDY, so SetBuddy has to tie the two together.
    ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT, CRect(120, 10, 136, 34), &host, 44));
    spin.SetBuddy(&buddy);
    spin.SetRange32(0, 100);
    spin.SetPos32(3);
    buddy.SetWindowText(L"40");
    // Starts as TRUE so that the FALSE expected below proves the call wrote it.
    BOOL error = TRUE;
    // The text outranks the position set earlier: 40 is returned, not 3.
    EXPECT_EQ(spin.GetPos32(&error), 40);
    EXPECT_FALSE(error);
    buddy.SetWindowText(L"abc");
    // Text that is no number raises the error flag. The returned position is not checked here.
    spin.GetPos32(&error);
    EXPECT_TRUE(error);
}

TEST_F(PagingControlTest, TabControlAsksBeforeChangingAndKeepsItemData)
{
    PagingControlTestHost host;
    ASSERT_TRUE(host.Make());
    CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &host, 50));
    EXPECT_EQ(tabs.InsertItem(TCIF_TEXT | TCIF_PARAM, 0, L"销售", 0, 111), 0);
    EXPECT_EQ(tabs.InsertItem(TCIF_TEXT | TCIF_PARAM, 1, L"库存", 0, 222), 1);
    EXPECT_EQ(tabs.InsertItem(TCIF_TEXT | TCIF_PARAM, 9, L"会员", 0, 333), 2);  // past the end: appended
    EXPECT_EQ(tabs.GetItemCount(), 3);
    // The first tab inserted becomes the selected one without any call to SetCurSel, and later
    // insertions leave it so.
    EXPECT_EQ(tabs.GetCurSel(), 0);

    wchar_t buf[16]{};
    // The caller supplies the buffer and its size in characters, and GetItem copies the text into
    // it.
    TCITEM item{TCIF_TEXT | TCIF_PARAM, 0, 0, buf, 16, 0, 0};
    ASSERT_TRUE(tabs.GetItem(1, &item));
    EXPECT_STREQ(buf, L"库存");
    EXPECT_EQ(item.lParam, 222);

    // SetCurSel tells nobody.
    EXPECT_EQ(tabs.SetCurSel(2), 0);
    EXPECT_TRUE(host.notes.empty());

    CRect r;
    ASSERT_TRUE(tabs.GetItemRect(1, &r));
    // With the refusal on, the click on tab 1 must leave tab 2 selected.
    host.refuse = true;
    Click(tabs.m_hWnd, r.CenterPoint());
    EXPECT_EQ(tabs.GetCurSel(), 2);
    host.refuse = false;
    Click(tabs.m_hWnd, r.CenterPoint());
    EXPECT_EQ(tabs.GetCurSel(), 1);
    // The refused click gives TCN_SELCHANGING and NM_CLICK. The accepted one gives
    // TCN_SELCHANGING, TCN_SELCHANGE and NM_CLICK, so the click is reported last in both.
    const std::vector<UINT> expected{TCN_SELCHANGING, NM_CLICK, TCN_SELCHANGING, TCN_SELCHANGE, NM_CLICK};
    EXPECT_EQ(host.notes, expected);

    TCHITTESTINFO hit{{r.CenterPoint().x, r.CenterPoint().y}, 0};
    EXPECT_EQ(tabs.HitTest(&hit), 1);
    EXPECT_EQ(hit.flags, static_cast<UINT>(TCHT_ONITEMLABEL));
    // The page area lies inside the control, below the tabs, and back again.
    CRect page(0, 0, 300, 200);
    // FALSE turns the control's rectangle into the page area and TRUE does the reverse. The two
    // must cancel exactly, or a window laid out by them would drift.
    tabs.AdjustRect(FALSE, &page);
    EXPECT_GE(page.top, r.bottom);
    EXPECT_GT(page.left, 0);
    tabs.AdjustRect(TRUE, &page);
    EXPECT_EQ(page, CRect(0, 0, 300, 200));

    EXPECT_TRUE(tabs.DeleteItem(0));
    EXPECT_EQ(tabs.GetItemCount(), 2);
}

TEST_F(PagingControlTest, MonthCalendarSelectsWithinItsRangeAndReportsTheUsersChoice)
{
    PagingControlTestHost host;
    ASSERT_TRUE(host.Make());
    CMonthCalCtrl cal;
    // Only a corner is given, so the control chooses its own size; the width check below makes
    // sure it has one.
    ASSERT_TRUE(cal.Create(WS_CHILD | WS_VISIBLE, CPoint(0, 0), &host, 60));
    CRect r;
    cal.GetWindowRect(&r);
    EXPECT_GT(r.Width(), 100);

    COleDateTime lo(2024, 3, 1, 0, 0, 0), hi(2024, 3, 31, 0, 0, 0);
    ASSERT_TRUE(cal.SetRange(&lo, &hi));
    COleDateTime gotLo, gotHi;
    // The result tells which of the two limits are set, here both.
    EXPECT_EQ(cal.GetRange(&gotLo, &gotHi), static_cast<DWORD>(GDTR_MIN | GDTR_MAX));
    EXPECT_EQ(gotLo.GetDay(), 1);
    EXPECT_EQ(gotHi.GetDay(), 31);

    struct Case {
        COleDateTime date;
        BOOL accepted;
    } cases[] = {{COleDateTime(2024, 3, 15, 0, 0, 0), TRUE}, {COleDateTime(2024, 4, 2, 0, 0, 0), FALSE}};
    // 2 April lies past the upper limit, so it is refused and the selection stays on the 15th.
    for (const Case& c : cases) EXPECT_EQ(cal.SetCurSel(c.date), c.accepted);
    COleDateTime sel;
    ASSERT_TRUE(cal.GetCurSel(sel));
    EXPECT_EQ(sel.GetDay(), 15);
    EXPECT_TRUE(host.dates.empty());  // the program's choice tells nobody

    // The user picks the 20th.
    auto* view = vel::ui::WindowWidget(cal.m_hWnd)->findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    // Stays invalid until the cell is found. The break leaves only the inner loop, so the outer
    // one tests it as well.
    QModelIndex day;
    for (int row = 0; row < view->model()->rowCount() && !day.isValid(); ++row)
        for (int col = 0; col < view->model()->columnCount(); ++col) {
            const QModelIndex i = view->model()->index(row, col);
            // Days of the neighbouring months fill the edges of the grid, but none of them is a
            // 20, so the text picks out one cell. The first row is passed over.
            if (view->model()->data(i).toString() == "20" && row > 0) {
                day = i;
                break;
            }
        }
    ASSERT_TRUE(day.isValid());
    const QRect cell = view->visualRect(day);
    // visualRect answers in viewport coordinates, while Click is given a point in the calendar's
    // own.
    const QPoint at = view->viewport()->mapTo(vel::ui::WindowWidget(cal.m_hWnd), cell.center());
    Click(cal.m_hWnd, POINT{at.x(), at.y()});
    ASSERT_TRUE(cal.GetCurSel(sel));
    EXPECT_EQ(sel.GetDay(), 20);
    ASSERT_FALSE(host.dates.empty());
    // The last entry is the one to look at, since a single pick adds one for MCN_SELCHANGE and one
    // for MCN_SELECT.
    EXPECT_EQ(host.dates.back().stSelStart.wDay, 20);
    // Other notifications may come between, so only the two about the selection are compared, in
    // their order.
    std::vector<UINT> codes;
    for (UINT n : host.notes)
        if (n == MCN_SELCHANGE || n == MCN_SELECT) codes.push_back(n);
    EXPECT_EQ(codes, (std::vector<UINT>{MCN_SELCHANGE, MCN_SELECT}));

    // Days of the week count from Monday (0) to Sunday (6).
    int old = -1;
    cal.SetFirstDayOfWeek(6, &old);
    EXPECT_EQ(cal.GetFirstDayOfWeek(), 6);
}

} // namespace
