// The date and time picker class and CDateTimeCtrl.
#include "DateTimeCtrl.h"
#include "ControlImpl.h"

#include <QDateTimeEdit>

namespace vel::ui {
namespace {

// The weekday field is not read, since QDate works it out from the date. Fields out of range, such
// as month 13, give an invalid QDateTime, which DTM_SETSYSTEMTIME tests for before it touches the
// widget.
QDateTime FromSystemTime(const SYSTEMTIME& st)
{
    return QDateTime(QDate(st.wYear, st.wMonth, st.wDay), QTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds));
}

SYSTEMTIME ToSystemTime(const QDateTime& dt)
{
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(dt.date().year());
    st.wMonth = static_cast<WORD>(dt.date().month());
    st.wDay = static_cast<WORD>(dt.date().day());
    // Qt counts Monday as 1 to Sunday as 7, while SYSTEMTIME counts Sunday as 0. So 7 % 7 gives 0
    // for Sunday, and Wednesday stays 3.
    st.wDayOfWeek = static_cast<WORD>(dt.date().dayOfWeek() % 7);
    st.wHour = static_cast<WORD>(dt.time().hour());
    st.wMinute = static_cast<WORD>(dt.time().minute());
    st.wSecond = static_cast<WORD>(dt.time().second());
    st.wMilliseconds = static_cast<WORD>(dt.time().msec());
    return st;
}

// The original's format letters (yyyy, MM, dd, HH, hh, mm, ss, tt) are Qt's,
// except tt for the AM/PM mark and text in single quotes, which both read alike.
QString QtFormat(const QString& f)
{
    QString out = f;
    // "hh:mm tt" becomes "hh:mm AP".
    out.replace("tt", "AP");
    return out;
}

// Set only around the setDateTime call in DTM_SETSYSTEMTIME. The dateTimeChanged slot runs inside
// that call and reads the flag, so the parent hears of the user's changes and not of the program's
// own.
bool g_programChange = false;

LRESULT DateTimeProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* e = ControlWidget<QDateTimeEdit>(h);
    if (!e) return ::DefWindowProc(h, msg, wp, lp);
    switch (msg) {
    case DTM_GETSYSTEMTIME:
        if (!lp) return GDT_ERROR;
        *reinterpret_cast<SYSTEMTIME*>(lp) = ToSystemTime(e->dateTime());
        return GDT_VALID;
    case DTM_SETSYSTEMTIME: {
        // Only a real date is taken: there is no "no date" state here, so GDT_NONE is refused and
        // the shown value stays.
        if (wp != GDT_VALID || !lp) return FALSE;
        const QDateTime dt = FromSystemTime(*reinterpret_cast<const SYSTEMTIME*>(lp));
        if (!dt.isValid()) return FALSE;
        g_programChange = true;
        e->setDateTime(dt);
        g_programChange = false;
        return TRUE;
    }
    case DTM_SETFORMAT:
        if (lp) e->setDisplayFormat(QtFormat(TextArg(lp)));
        return TRUE;
    case DTM_SETRANGE: {
        auto* r = reinterpret_cast<const SYSTEMTIME*>(lp);
        if (!r) return FALSE;
        // The array holds the lower bound first and the upper second. An entry is read only when
        // its flag is set, so the caller may leave the other one zeroed.
        if (wp & GDTR_MIN) e->setMinimumDateTime(FromSystemTime(r[0]));
        if (wp & GDTR_MAX) e->setMaximumDateTime(FromSystemTime(r[1]));
        return TRUE;
    }
    case WM_GETTEXT:
        return CopyText(e->text().toStdWString(), reinterpret_cast<LPTSTR>(lp), static_cast<int>(wp));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(e->text().toStdWString().size());
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    }
    return ControlDefault(h, msg, wp, lp);
}

QWidget* MakeDateTime(HWND h, const CREATESTRUCT& cs)
{
    const DWORD s = static_cast<DWORD>(cs.style);
    auto* e = new QDateTimeEdit(QDateTime::currentDateTime());
    // DTS_TIMEFORMAT covers more than one bit and includes the DTS_UPDOWN one. Testing for a
    // nonzero result would take a date picker with up-down arrows for a time picker, so the whole
    // mask is compared.
    const bool time = (s & DTS_TIMEFORMAT) == DTS_TIMEFORMAT;
    e->setDisplayFormat(time ? "HH:mm:ss" : "yyyy-MM-dd");
    e->setCalendarPopup(!time && !(s & DTS_UPDOWN));
    QObject::connect(e, &QDateTimeEdit::dateTimeChanged, e, [h](const QDateTime& dt) {
        if (!IsWindow(h) || g_programChange) return;
        NMDATETIMECHANGE nm{};
        nm.dwFlags = GDT_VALID;
        nm.st = ToSystemTime(dt);
        NotifyParent(h, &nm.nmhdr, DTN_DATETIMECHANGE);
    });
    return e;
}

} // namespace

void RegisterDateTimeClass()
{
    WindowClass c;
    c.name = L"SysDateTimePick32";
    c.style = CS_DBLCLKS;
    c.proc = DateTimeProc;
    c.native = true;
    c.makeWidget = MakeDateTime;
    RegisterBuiltinClass(std::move(c));
}

} // namespace vel::ui

BOOL CDateTimeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(L"SysDateTimePick32", nullptr, style, rect, parent, id);
}

// Success is GDT_VALID, which is zero, so the result must be compared and not used as a truth
// value. A null pointer comes back as GDT_ERROR.
DWORD CDateTimeCtrl::GetTime(LPSYSTEMTIME st) const
{
    return static_cast<DWORD>(SendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(st)));
}

DWORD CDateTimeCtrl::GetTime(COleDateTime& t) const
{
    SYSTEMTIME st{};
    const DWORD r = GetTime(&st);
    // On failure the caller's value is left as it was.
    if (r == GDT_VALID) t = COleDateTime(st);
    return r;
}

DWORD CDateTimeCtrl::GetTime(CTime& t) const
{
    SYSTEMTIME st{};
    const DWORD r = GetTime(&st);
    if (r == GDT_VALID) t = CTime(st);
    return r;
}

BOOL CDateTimeCtrl::SetTime(const LPSYSTEMTIME st)
{
    if (!st) return FALSE;
    return static_cast<BOOL>(SendMessage(DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(st)));
}

BOOL CDateTimeCtrl::SetTime(const COleDateTime& t)
{
    SYSTEMTIME st{};
    if (!t.GetAsSystemTime(st)) return FALSE;
    return SetTime(&st);
}

BOOL CDateTimeCtrl::SetTime(const CTime* t)
{
    SYSTEMTIME st{};
    // A null pointer is refused here and does not clear the date.
    if (!t || !t->GetAsSystemTime(st)) return FALSE;
    return SetTime(&st);
}

BOOL CDateTimeCtrl::SetFormat(LPCTSTR f) { return static_cast<BOOL>(SendMessage(DTM_SETFORMAT, 0, reinterpret_cast<LPARAM>(f))); }

// A bound that is null or can't be converted leaves its flag unset, so the widget keeps the bound
// it had. With lo alone, flags is GDTR_MIN and the zeroed r[1] is not read; with neither, nothing
// changes and the result is still TRUE.
BOOL CDateTimeCtrl::SetRange(const COleDateTime* lo, const COleDateTime* hi)
{
    SYSTEMTIME r[2]{};
    WPARAM flags = 0;
    if (lo && lo->GetAsSystemTime(r[0])) flags |= GDTR_MIN;
    if (hi && hi->GetAsSystemTime(r[1])) flags |= GDTR_MAX;
    return static_cast<BOOL>(SendMessage(DTM_SETRANGE, flags, reinterpret_cast<LPARAM>(r)));
}
