// Dates and times of the class library: COleDateTime (days since
// 1899-12-30 as a double, years 100 to 9999, with a status) and CTime (seconds
// since 1970 in local time), with their spans.
#pragma once

#include "AfxString.h"

#include <ctime>

// Keeps calendar values in two separate families of small value types. In the day-based pair a
// status travels beside the number, so a caller checks GetStatus before trusting a result; the
// seconds-based pair has no status and marks a failed construction by the value alone. Subtracting
// two moments gives the matching span, and adding a span to a moment gives a new moment. The
// compound operators of the day-based pair go through the plain ones, so both take the same path.
typedef double DATE;

// Field order and widths follow the Win32 structure, where months count from 1 but wDayOfWeek
// counts from 0 for Sunday, one less than the GetDayOfWeek methods below.
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
typedef SYSTEMTIME* LPSYSTEMTIME;

// As in Win32, this one gives local time and GetSystemTime gives UTC.
void GetLocalTime(LPSYSTEMTIME st);
void GetSystemTime(LPSYSTEMTIME st);

#define VAR_TIMEVALUEONLY 0x00000001u
#define VAR_DATEVALUEONLY 0x00000002u
// Cannot be mistaken for a real field, since years, months, days and clock parts are never
// negative here.
#define AFX_OLE_DATETIME_ERROR (-1)

// A signed length of time in days: 1.5 is a day and twelve hours, -0.25 is six hours back.
class COleDateTimeSpan {
public:
    enum DateTimeSpanStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTimeSpan() = default;
    COleDateTimeSpan(double dblSpanSrc) : m_span(dblSpanSrc) {}
    COleDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) { SetDateTimeSpan(lDays, nHours, nMins, nSecs); }

    void SetDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs);
    DateTimeSpanStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeSpanStatus s) { m_status = s; }

    double GetTotalDays() const { return m_span; }
    double GetTotalHours() const { return m_span * 24.0; }
    double GetTotalMinutes() const { return m_span * 24.0 * 60.0; }
    double GetTotalSeconds() const { return m_span * 86400.0; }
    // The four parts share the span's sign: -1.25 gives -1 day and -6 hours, not -2 days and 18
    // hours.
    LONG GetDays() const;     // whole days, toward zero
    LONG GetHours() const;    // hours of the part day, -23 .. 23
    LONG GetMinutes() const;  // -59 .. 59
    LONG GetSeconds() const;  // -59 .. 59
    // Hands out the bare number; the status is lost, so an invalid span still converts.
    operator double() const { return m_span; }

    // %D days, %H hours, %M minutes, %S seconds of the span; %% a percent sign.
    CString Format(LPCTSTR pFormat) const;

    COleDateTimeSpan operator+(const COleDateTimeSpan& o) const { return Combine(m_span + o.m_span, o); }
    COleDateTimeSpan operator-(const COleDateTimeSpan& o) const { return Combine(m_span - o.m_span, o); }
    // The constructor makes a valid span, so the status has to be copied over by hand or negating
    // an invalid span would hide the error.
    COleDateTimeSpan operator-() const { COleDateTimeSpan r(-m_span); r.m_status = m_status; return r; }
    COleDateTimeSpan& operator+=(const COleDateTimeSpan& o) { return *this = *this + o; }
    COleDateTimeSpan& operator-=(const COleDateTimeSpan& o) { return *this = *this - o; }
    bool operator==(const COleDateTimeSpan& o) const { return m_status == o.m_status && m_span == o.m_span; }
    bool operator!=(const COleDateTimeSpan& o) const { return !(*this == o); }
    // The ordering operators look at the number alone, while == also wants equal statuses. Check
    // GetStatus before ordering spans that may be invalid.
    bool operator<(const COleDateTimeSpan& o) const { return m_span < o.m_span; }
    bool operator>(const COleDateTimeSpan& o) const { return m_span > o.m_span; }
    bool operator<=(const COleDateTimeSpan& o) const { return m_span <= o.m_span; }
    bool operator>=(const COleDateTimeSpan& o) const { return m_span >= o.m_span; }

    double m_span = 0.0;
    DateTimeSpanStatus m_status = valid;

private:
    // Gives the sum or difference its status. One operand that is invalid or null is enough to
    // make the result invalid; null is not carried on as null.
    COleDateTimeSpan Combine(double v, const COleDateTimeSpan& o) const
    {
        COleDateTimeSpan r(v);
        if (m_status != valid || o.m_status != valid) r.m_status = invalid;
        return r;
    }
};

class COleDateTime {
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTime() = default;                           // 1899-12-30 00:00:00, valid
    COleDateTime(DATE dtSrc) : m_dt(dtSrc) { CheckRange(); }
    COleDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) { SetDateTime(nYear, nMonth, nDay, nHour, nMin, nSec); }
    COleDateTime(const SYSTEMTIME& st);
    // Explicit, because seconds and days are both plain numbers: an implicit conversion from a
    // time_t takes the DATE constructor instead and reads the seconds as days.
    explicit COleDateTime(time_t t);

    static COleDateTime GetCurrentTime();

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus s) { m_status = s; }
    // Returns the stored number whatever the status is.
    operator DATE() const { return m_dt; }

    // 0 on success; an impossible date leaves the value invalid.
    int SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec);
    // Replaces the whole value: the time of day becomes midnight.
    int SetDate(int nYear, int nMonth, int nDay) { return SetDateTime(nYear, nMonth, nDay, 0, 0, 0); }
    // Replaces the whole value too: the date becomes day zero, so 06:00 is stored as 0.25.
    int SetTime(int nHour, int nMin, int nSec) { return SetDateTime(1899, 12, 30, nHour, nMin, nSec); }

    // AFX_OLE_DATETIME_ERROR (-1) when the value is not a valid date.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 = Sunday
    int GetDayOfYear() const;  // 1 = 1 January
    bool GetAsSystemTime(SYSTEMTIME& st) const;
    bool GetAsTm(struct tm& t) const;

    // Dates as "2024-03-05", "2024/3/5", "2024.03.05" or "2024年3月5日", optionally
    // followed by a time "9:07[:02]"; or a time alone. FALSE and an invalid
    // value for anything else.
    bool ParseDateTime(LPCTSTR lpszDate, DWORD dwFlags = 0, DWORD lcid = 0);

    // strftime-style patterns (%Y %m %d %H %M %S %y %j %a %A %b %B %p %I %c %x %X
    // and the '#' flag that drops leading zeros). Without a pattern the date,
    // the time or both are shown as the Chinese locale does ("2024/3/5 9:07:02").
    CString Format(LPCTSTR pFormat) const;
    CString Format(DWORD dwFlags = 0, DWORD lcid = 0) const;

    COleDateTime operator+(const COleDateTimeSpan& s) const;
    COleDateTime operator-(const COleDateTimeSpan& s) const;
    COleDateTime& operator+=(const COleDateTimeSpan& s) { return *this = *this + s; }
    COleDateTime& operator-=(const COleDateTimeSpan& s) { return *this = *this - s; }
    COleDateTimeSpan operator-(const COleDateTime& o) const;

    bool operator==(const COleDateTime& o) const { return m_status == o.m_status && Linear() == o.Linear(); }
    bool operator!=(const COleDateTime& o) const { return !(*this == o); }
    // Ordering ignores the status, and goes through Linear() because raw OLE dates before day zero
    // do not sort by time.
    bool operator<(const COleDateTime& o) const { return Linear() < o.Linear(); }
    bool operator>(const COleDateTime& o) const { return Linear() > o.Linear(); }
    bool operator<=(const COleDateTime& o) const { return Linear() <= o.Linear(); }
    bool operator>=(const COleDateTime& o) const { return Linear() >= o.Linear(); }

    // Public, so a direct write skips CheckRange and leaves m_status as it was.
    DATE m_dt = 0.0;
    DateTimeStatus m_status = valid;

private:
    // A continuous day count for comparing. In an OLE date the fraction counts forward even when
    // the number is negative: -1.25 is 29 December 1899 06:00 and -1.75 is 18:00 that day, though
    // -1.75 is the smaller number. On a continuous scale they are -0.75 and -0.25, in the right
    // order.
    double Linear() const;
    static DATE FromLinear(double linear);
    void CheckRange();
    bool Fields(struct tm& t) const;
};

// A signed length of time in whole seconds, with no status.
class CTimeSpan {
public:
    CTimeSpan() = default;
    CTimeSpan(time_t t) : m_span(t) {}
    // The days are widened to time_t before multiplying; 25000 days are 2,160,000,000 seconds, too
    // many for 32 bits. The parts need not be in clock range, so 36 hours is fine. 1 day, 2:03:04
    // gives ((1 * 24 + 2) * 60 + 3) * 60 + 4 = 93784.
    CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs)
        : m_span(((static_cast<time_t>(lDays) * 24 + nHours) * 60 + nMins) * 60 + nSecs) {}

    LONGLONG GetDays() const { return m_span / 86400; }
    LONGLONG GetTotalHours() const { return m_span / 3600; }
    // Each part is its own total less the next larger total in the same unit. For 93784 seconds:
    // 26 total hours - 24 = 2, 1563 total minutes - 1560 = 3, and 93784 - 93780 = 4 seconds.
    // Division truncates toward zero, so -90 seconds gives -1 minute and -30 seconds.
    LONG GetHours() const { return static_cast<LONG>(GetTotalHours() - GetDays() * 24); }
    LONGLONG GetTotalMinutes() const { return m_span / 60; }
    LONG GetMinutes() const { return static_cast<LONG>(GetTotalMinutes() - GetTotalHours() * 60); }
    LONGLONG GetTotalSeconds() const { return m_span; }
    LONG GetSeconds() const { return static_cast<LONG>(m_span - GetTotalMinutes() * 60); }
    time_t GetTimeSpan() const { return m_span; }
    CString Format(LPCTSTR pFormat) const;

    CTimeSpan operator+(CTimeSpan o) const { return CTimeSpan(m_span + o.m_span); }
    CTimeSpan operator-(CTimeSpan o) const { return CTimeSpan(m_span - o.m_span); }
    CTimeSpan& operator+=(CTimeSpan o) { m_span += o.m_span; return *this; }
    CTimeSpan& operator-=(CTimeSpan o) { m_span -= o.m_span; return *this; }
    bool operator==(CTimeSpan o) const { return m_span == o.m_span; }
    bool operator!=(CTimeSpan o) const { return m_span != o.m_span; }
    bool operator<(CTimeSpan o) const { return m_span < o.m_span; }
    bool operator>(CTimeSpan o) const { return m_span > o.m_span; }
    bool operator<=(CTimeSpan o) const { return m_span <= o.m_span; }
    bool operator>=(CTimeSpan o) const { return m_span >= o.m_span; }

private:
    time_t m_span = 0;
};

// A moment as a bare time_t; the time zone matters only when it is built from or split into
// fields.
class CTime {
public:
    CTime() = default;
    CTime(time_t t) : m_time(t) {}
    // Local time; a date outside 1900..3000 or an impossible date gives -1,
    // the value the class library's callers test for.
    CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);
    CTime(const SYSTEMTIME& st, int nDST = -1);

    static CTime GetCurrentTime();
    static bool IsValidFILETIME() { return true; }

    time_t GetTime() const { return m_time; }
    struct tm* GetLocalTm(struct tm* ptm) const;
    struct tm* GetGmtTm(struct tm* ptm) const;
    bool GetAsSystemTime(SYSTEMTIME& st) const;
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 = Sunday

    CString Format(LPCTSTR pFormat) const;
    CString FormatGmt(LPCTSTR pFormat) const;

    // Adds elapsed seconds, not calendar days: a day added across a daylight-saving change shows a
    // different local hour. Test for -1 first, since the mark does not survive arithmetic: -1 plus
    // one day is 86399, an ordinary time.
    CTime operator+(CTimeSpan s) const { return CTime(m_time + s.GetTimeSpan()); }
    CTime operator-(CTimeSpan s) const { return CTime(m_time - s.GetTimeSpan()); }
    CTimeSpan operator-(CTime o) const { return CTimeSpan(m_time - o.m_time); }
    CTime& operator+=(CTimeSpan s) { m_time += s.GetTimeSpan(); return *this; }
    CTime& operator-=(CTimeSpan s) { m_time -= s.GetTimeSpan(); return *this; }
    bool operator==(CTime o) const { return m_time == o.m_time; }
    bool operator!=(CTime o) const { return m_time != o.m_time; }
    bool operator<(CTime o) const { return m_time < o.m_time; }
    bool operator>(CTime o) const { return m_time > o.m_time; }
    bool operator<=(CTime o) const { return m_time <= o.m_time; }
    bool operator>=(CTime o) const { return m_time >= o.m_time; }

private:
    // The default is the start of 1970 UTC, a real moment and not an "unset" mark.
    time_t m_time = 0;
};

namespace vel {
// The shared strftime-style formatter of the date classes.
CString FormatTm(LPCTSTR pFormat, const struct tm& t);
}
