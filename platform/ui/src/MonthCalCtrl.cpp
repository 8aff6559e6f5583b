// The month calendar class and CMonthCalCtrl.
#include "MonthCalCtrl.h"
#include "ControlImpl.h"

#include <QCalendarWidget>

namespace vel::ui {
namespace {

// The time fields are ignored. A zeroed SYSTEMTIME gives an invalid QDate, which the handlers
// below catch with isValid().
QDate ToQDate(const SYSTEMTIME& st) { return QDate(st.wYear, st.wMonth, st.wDay); }

SYSTEMTIME FromQDate(const QDate& d)
{
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(d.year());
    st.wMonth = static_cast<WORD>(d.month());
    st.wDay = static_cast<WORD>(d.day());
    // Qt counts Monday 1 to Sunday 7 and SYSTEMTIME Sunday 0 to Saturday 6, so only Sunday
    // changes: 7 % 7 = 0.
    st.wDayOfWeek = static_cast<WORD>(d.dayOfWeek() % 7);
    return st;
}

// The original counts days of the week from Monday (0) to Sunday (6).
Qt::DayOfWeek QtDay(int day) { return static_cast<Qt::DayOfWeek>(day % 7 + 1); }
// Undoes QtDay: Sunday is 6 here, 6 % 7 + 1 = 7 in Qt, and 7 - 1 = 6 again.
int OriginalDay(Qt::DayOfWeek day) { return static_cast<int>(day) - 1; }

// A Qt calendar that passes selection changes and clicks to the window's parent as notifications.
// It also holds what MonthCalProc must remember beside the widget's own state: the date taken as
// today, and whether a first day of the week was set.
class Calendar : public QCalendarWidget {
public:
    explicit Calendar(HWND h) : m_h(h)
    {
        setGridVisible(false);
        setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        // This signal also fires when code changes the selection, which is why the message
        // handlers block signals around their own changes.
        connect(this, &QCalendarWidget::selectionChanged, this, [this] { Tell(MCN_SELCHANGE); });
        connect(this, &QCalendarWidget::clicked, this, [this](QDate) { Tell(MCN_SELECT); });
        connect(this, &QCalendarWidget::activated, this, [this](QDate) { Tell(MCN_SELECT); });
    }
    // Read once at creation and then changed only by MCM_SETTODAY, so it does not move on at
    // midnight.
    QDate today = QDate::currentDate();
    bool firstDaySet = false;

private:
    void Tell(UINT code)
    {
        if (!IsWindow(m_h)) return;
        NMSELCHANGE nm{};
        // One day is selected at a time, so both ends of the range carry the same date.
        nm.stSelStart = nm.stSelEnd = FromQDate(selectedDate());
        NotifyParent(m_h, &nm.nmhdr, code);
    }
    HWND m_h;
};

// Null when the window has no widget or one of another type; MonthCalProc then leaves the message
// to DefWindowProc.
Calendar* Cal(HWND h) { return dynamic_cast<Calendar*>(WidgetOf(h)); }

LRESULT MonthCalProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    Calendar* c = Cal(h);
    if (!c) return ::DefWindowProc(h, msg, wp, lp);
    // Cast for every message but used only where lp carries dates: for MCM_SETFIRSTDAYOFWEEK it is
    // a plain day number, and for MCM_GETMINREQRECT a RECT pointer.
    auto* st = reinterpret_cast<SYSTEMTIME*>(lp);
    switch (msg) {
    case MCM_GETCURSEL:
        if (!st) return FALSE;
        *st = FromQDate(c->selectedDate());
        return TRUE;
    case MCM_SETCURSEL: {
        if (!st) return FALSE;
        const QDate d = ToQDate(*st);
        // A date outside the range is refused, not moved to the nearest bound, and the selection
        // stays as it was.
        if (!d.isValid() || d < c->minimumDate() || d > c->maximumDate()) return FALSE;
        // Without the blocker the parent would get MCN_SELCHANGE for a selection made by message.
        const QSignalBlocker block(c);
        c->setSelectedDate(d);
        c->setCurrentPage(d.year(), d.month());
        return TRUE;
    }
    case MCM_GETTODAY:
        if (!st) return FALSE;
        *st = FromQDate(c->today);
        return TRUE;
    case MCM_SETTODAY:
        // A null pointer or an invalid date goes back to the system date.
        c->today = st && ToQDate(*st).isValid() ? ToQDate(*st) : QDate::currentDate();
        return 0;
    case MCM_SETRANGE: {
        if (!st) return FALSE;
        // Each call replaces both bounds: a side without its flag opens to the limit date instead
        // of keeping its earlier value, so a call with no flags removes the range.
        const QDate lo = (wp & GDTR_MIN) ? ToQDate(st[0]) : QDate(1752, 9, 14);
        const QDate hi = (wp & GDTR_MAX) ? ToQDate(st[1]) : QDate(9999, 12, 31);
        if (!lo.isValid() || !hi.isValid() || hi < lo) return FALSE;
        // Narrowing the range can move the selected date, and that must not reach the parent as a
        // change by the user.
        const QSignalBlocker block(c);
        c->setDateRange(lo, hi);
        return TRUE;
    }
    case MCM_GETRANGE: {
        if (!st) return 0;
        DWORD flags = 0;
        // A bound at the limit date counts as not set: its flag stays clear and its entry in st is
        // not written.
        if (c->minimumDate() > QDate(1752, 9, 14)) {
            st[0] = FromQDate(c->minimumDate());
            flags |= GDTR_MIN;
        }
        if (c->maximumDate() < QDate(9999, 12, 31)) {
            st[1] = FromQDate(c->maximumDate());
            flags |= GDTR_MAX;
        }
        return flags;
    }
    case MCM_GETMINREQRECT: {
        auto* r = reinterpret_cast<RECT*>(lp);
        if (!r) return FALSE;
        const QSize s = c->minimumSizeHint();
        *r = RECT{0, 0, s.width(), s.height()};
        return TRUE;
    }
    case MCM_SETFIRSTDAYOFWEEK: {
        // Read before the change, because the reply carries the previous day.
        const int old = OriginalDay(c->firstDayOfWeek());
        c->setFirstDayOfWeek(QtDay(static_cast<int>(lp)));
        c->firstDaySet = true;
        return MAKELONG(static_cast<WORD>(old), 0);
    }
    case MCM_GETFIRSTDAYOFWEEK:
        return MAKELONG(static_cast<WORD>(OriginalDay(c->firstDayOfWeek())), c->firstDaySet ? 1 : 0);
    case MCM_SETCOLOR: return static_cast<LRESULT>(-1);
    // Asks a dialog to leave the arrow keys to the calendar, where they move between days, instead
    // of moving the focus.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    }
    return ControlDefault(h, msg, wp, lp);
}

QWidget* MakeMonthCal(HWND h, const CREATESTRUCT& cs)
{
    auto* c = new Calendar(h);
    if (cs.style & MCS_WEEKNUMBERS) c->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    // Clicks on the days reach the calendar's table, a child of its own.
    for (QWidget* child : c->findChildren<QWidget*>()) AddControlWidget(h, child);
    return c;
}

} // namespace

void RegisterMonthCalClass()
{
    WindowClass c;
    c.name = MONTHCAL_CLASS;
    c.proc = MonthCalProc;
    c.native = true;
    c.makeWidget = MakeMonthCal;
    RegisterBuiltinClass(std::move(c));
}

} // namespace vel::ui

BOOL CMonthCalCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(MONTHCAL_CLASS, nullptr, style, rect, parent, id);
}
BOOL CMonthCalCtrl::Create(DWORD style, const POINT& pt, CWnd* parent, UINT id)
{
    // The minimum size comes from the calendar widget, which exists only after creation. The
    // window is therefore made one pixel large, asked for its size and then resized in place.
    if (!Create(style, CRect(pt.x, pt.y, pt.x + 1, pt.y + 1), parent, id)) return FALSE;
    RECT r{};
    GetMinReqRect(&r);
    MoveWindow(pt.x, pt.y, r.right - r.left, r.bottom - r.top);
    return TRUE;
}
BOOL CMonthCalCtrl::GetCurSel(LPSYSTEMTIME st) const
{
    return static_cast<BOOL>(SendMessage(MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(st)));
}
BOOL CMonthCalCtrl::GetCurSel(COleDateTime& t) const
{
    SYSTEMTIME st{};
    // On failure t keeps its earlier value.
    if (!GetCurSel(&st)) return FALSE;
    t = COleDateTime(st);
    return TRUE;
}
BOOL CMonthCalCtrl::GetCurSel(CTime& t) const
{
    SYSTEMTIME st{};
    if (!GetCurSel(&st)) return FALSE;
    t = CTime(st);
    return TRUE;
}
BOOL CMonthCalCtrl::SetCurSel(const LPSYSTEMTIME st)
{
    return static_cast<BOOL>(SendMessage(MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(st)));
}
BOOL CMonthCalCtrl::SetCurSel(const COleDateTime& t)
{
    SYSTEMTIME st{};
    // A time that cannot be converted ends here with FALSE, and no message is sent.
    return t.GetAsSystemTime(st) && SetCurSel(&st);
}
BOOL CMonthCalCtrl::SetCurSel(const CTime& t)
{
    SYSTEMTIME st{};
    return t.GetAsSystemTime(st) && SetCurSel(&st);
}
BOOL CMonthCalCtrl::GetToday(LPSYSTEMTIME st) const
{
    return static_cast<BOOL>(SendMessage(MCM_GETTODAY, 0, reinterpret_cast<LPARAM>(st)));
}
BOOL CMonthCalCtrl::GetToday(COleDateTime& t) const
{
    SYSTEMTIME st{};
    if (!GetToday(&st)) return FALSE;
    t = COleDateTime(st);
    return TRUE;
}
// A null st makes the handler return to the system date.
void CMonthCalCtrl::SetToday(const LPSYSTEMTIME st) { SendMessage(MCM_SETTODAY, 0, reinterpret_cast<LPARAM>(st)); }
void CMonthCalCtrl::SetToday(const COleDateTime& t)
{
    SYSTEMTIME st{};
    if (t.GetAsSystemTime(st)) SetToday(&st);
}
BOOL CMonthCalCtrl::SetRange(const LPSYSTEMTIME lo, const LPSYSTEMTIME hi)
{
    // Both entries are sent even when one bound is null, since the handler finds the upper bound
    // at st[1] whatever the flags say about the lower one.
    SYSTEMTIME r[2]{};
    WPARAM flags = 0;
    if (lo) {
        r[0] = *lo;
        flags |= GDTR_MIN;
    }
    if (hi) {
        r[1] = *hi;
        flags |= GDTR_MAX;
    }
    return static_cast<BOOL>(SendMessage(MCM_SETRANGE, flags, reinterpret_cast<LPARAM>(r)));
}
BOOL CMonthCalCtrl::SetRange(const COleDateTime* lo, const COleDateTime* hi)
{
    SYSTEMTIME r[2]{};
    // A bound that is null or cannot be converted is passed on as null, which opens that side of
    // the range.
    const bool hasLo = lo && lo->GetAsSystemTime(r[0]);
    const bool hasHi = hi && hi->GetAsSystemTime(r[1]);
    return SetRange(hasLo ? &r[0] : nullptr, hasHi ? &r[1] : nullptr);
}
DWORD CMonthCalCtrl::GetRange(LPSYSTEMTIME lo, LPSYSTEMTIME hi) const
{
    SYSTEMTIME r[2]{};
    const DWORD flags = static_cast<DWORD>(SendMessage(MCM_GETRANGE, 0, reinterpret_cast<LPARAM>(r)));
    // A bound that is not set comes back zeroed, because r starts zeroed and the handler writes
    // only the set ones; the flags tell which dates count.
    if (lo) *lo = r[0];
    if (hi) *hi = r[1];
    return flags;
}
DWORD CMonthCalCtrl::GetRange(COleDateTime* lo, COleDateTime* hi) const
{
    SYSTEMTIME r[2]{};
    const DWORD flags = GetRange(&r[0], &r[1]);
    // Unlike the SYSTEMTIME overload, this one leaves the output alone when its bound is not set.
    if (lo && (flags & GDTR_MIN)) *lo = COleDateTime(r[0]);
    if (hi && (flags & GDTR_MAX)) *hi = COleDateTime(r[1]);
    return flags;
}
BOOL CMonthCalCtrl::GetMinReqRect(RECT* r) const
{
    return static_cast<BOOL>(SendMessage(MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(r)));
}
BOOL CMonthCalCtrl::SetFirstDayOfWeek(int day, int* old)
{
    const LRESULT r = SendMessage(MCM_SETFIRSTDAYOFWEEK, 0, day);
    if (old) *old = LOWORD(r);
    return TRUE;
}
int CMonthCalCtrl::GetFirstDayOfWeek(BOOL* local) const
{
    const LRESULT r = SendMessage(MCM_GETFIRSTDAYOFWEEK);
    // The high word is 1 once a first day was set by message, so local is TRUE only until then.
    if (local) *local = HIWORD(r) == 0;
    return LOWORD(r);
}
