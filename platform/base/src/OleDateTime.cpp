/*
 * Implements Windows and MFC style date calls on top of POSIX time functions. COleDateTime holds a
 * double of days counted from 1899-12-30 plus a status, while CTime holds seconds since 1970, with
 * a negative value standing for no time. Setting or parsing a COleDateTime ends in SetDateTime,
 * which checks the fields and builds the number; reading goes back through Fields, which refuses a
 * value that is not valid. Arithmetic has to pass through Linear and FromLinear, because the
 * stored number is not continuous before the epoch. Both classes share FormatTm for text.
 */
#include "OleDateTime.h"

#include <cmath>
#include <cwctype>
#include <sys/time.h>
#include <vector>

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    // The year is counted from March, so that a leap day is its last day and needs no special
    // case. January and February therefore belong to the year before.
    y -= m <= 2;
    // Division truncates toward zero, so a negative year is first moved down by 399 to reach the
    // 400-year block below: -1 gives era -1, not 0.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year, from 0. The formula spreads the 30 and 31 day months: April has
    // index 1, so (153 + 2) / 5 = 31, the length of March.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& y, int& m, int& d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last term keeps day 146096, the leap day
    // that closes the block, in year 399 instead of 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return (m == 2 && IsLeap(y)) ? 29 : days[m - 1];
}

constexpr long long kOleEpoch = -25569; // 1899-12-30 in days since 1970-01-01
constexpr double kMinDate = -657434.0;  // 0100-01-01
constexpr double kMaxDate = 2958466.0;  // just past 9999-12-31 23:59:59

const wchar_t* const kDayShort[] = {L"Sun", L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat"};
const wchar_t* const kDayLong[] = {L"Sunday", L"Monday", L"Tuesday", L"Wednesday", L"Thursday", L"Friday", L"Saturday"};
const wchar_t* const kMonShort[] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                    L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
const wchar_t* const kMonLong[] = {L"January", L"February", L"March", L"April", L"May", L"June",
                                   L"July", L"August", L"September", L"October", L"November", L"December"};

void TmFromLocal(time_t t, struct tm& out) { localtime_r(&t, &out); }

} // namespace

// A null pointer is ignored. The initialiser follows the member order year, month, weekday, day,
// and microseconds are cut to milliseconds.
void GetLocalTime(LPSYSTEMTIME st)
{
    if (!st) return;
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    struct tm t;
    localtime_r(&tv.tv_sec, &t);
    *st = SYSTEMTIME{static_cast<WORD>(t.tm_year + 1900), static_cast<WORD>(t.tm_mon + 1), static_cast<WORD>(t.tm_wday),
                     static_cast<WORD>(t.tm_mday),         static_cast<WORD>(t.tm_hour),    static_cast<WORD>(t.tm_min),
                     static_cast<WORD>(t.tm_sec),          static_cast<WORD>(tv.tv_usec / 1000)};
}

void GetSystemTime(LPSYSTEMTIME st)
{
    if (!st) return;
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    struct tm t;
    gmtime_r(&tv.tv_sec, &t);
    *st = SYSTEMTIME{static_cast<WORD>(t.tm_year + 1900), static_cast<WORD>(t.tm_mon + 1), static_cast<WORD>(t.tm_wday),
                     static_cast<WORD>(t.tm_mday),         static_cast<WORD>(t.tm_hour),    static_cast<WORD>(t.tm_min),
                     static_cast<WORD>(t.tm_sec),          static_cast<WORD>(tv.tv_usec / 1000)};
}

namespace vel {

CString FormatTm(LPCTSTR pFormat, const struct tm& t)
{
    std::wstring out;
    if (!pFormat) return CString();
    wchar_t buf[64];
    for (const wchar_t* p = pFormat; *p; ++p) {
        if (*p != L'%') {
            out += *p;
            continue;
        }
        ++p;
        bool noPad = false;
        if (*p == L'#') {
            noPad = true;
            ++p;
        }
        // The format ended after the percent sign, so stop here; otherwise the loop's increment
        // would step past the terminator.
        if (!*p) break;
        auto num = [&](int v, int width) {
            if (noPad) swprintf(buf, 64, L"%d", v);
            else swprintf(buf, 64, L"%0*d", width, v);
            out += buf;
        };
        // Weekday and month index the name tables, so they are wrapped into range even when
        // negative: -1 becomes 6 and 11.
        const int wday = (t.tm_wday % 7 + 7) % 7;
        const int mon = (t.tm_mon % 12 + 12) % 12;
        switch (*p) {
        case L'Y': swprintf(buf, 64, L"%d", t.tm_year + 1900); out += buf; break;
        case L'y': num((t.tm_year + 1900) % 100, 2); break;
        case L'm': num(t.tm_mon + 1, 2); break;
        case L'd': num(t.tm_mday, 2); break;
        case L'H': num(t.tm_hour, 2); break;
        case L'I': num(t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12, 2); break;
        case L'M': num(t.tm_min, 2); break;
        case L'S': num(t.tm_sec, 2); break;
        case L'j': num(t.tm_yday + 1, 3); break;
        case L'w': num(wday, 1); break;
        case L'p': out += t.tm_hour < 12 ? L"AM" : L"PM"; break;
        case L'a': out += kDayShort[wday]; break;
        case L'A': out += kDayLong[wday]; break;
        case L'b': out += kMonShort[mon]; break;
        case L'B': out += kMonLong[mon]; break;
        case L'x': out += FormatTm(noPad ? L"%#m/%#d/%y" : L"%m/%d/%y", t).str(); break;
        case L'X': out += FormatTm(L"%H:%M:%S", t).str(); break;
        case L'c': out += FormatTm(L"%m/%d/%y %H:%M:%S", t).str(); break;
        case L'%': out += L'%'; break;
        default: out += L'%'; out += *p; break;
        }
    }
    return CString(std::move(out));
}

} // namespace vel

// ---- COleDateTimeSpan ----

void COleDateTimeSpan::SetDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs)
{
    // The parts may be negative or exceed their usual range, since they are just added up: 1 day
    // and 30 hours gives 2.25.
    m_span = lDays + ((nHours * 60.0 + nMins) * 60.0 + nSecs) / 86400.0;
    m_status = valid;
}

namespace {
// Whole seconds of a span, rounded so that 0.1 days is exactly 8640 s.
long long SpanSeconds(double days) { return std::llround(days * 86400.0); }
} // namespace

// Division truncates toward zero and remainders keep the sign, so the parts of a negative span
// share it: -1.25 days is -108000 s, which reads as -1 day and -6 hours.
LONG COleDateTimeSpan::GetDays() const { return static_cast<LONG>(SpanSeconds(m_span) / 86400); }
LONG COleDateTimeSpan::GetHours() const { return static_cast<LONG>(SpanSeconds(m_span) / 3600 % 24); }
LONG COleDateTimeSpan::GetMinutes() const { return static_cast<LONG>(SpanSeconds(m_span) / 60 % 60); }
LONG COleDateTimeSpan::GetSeconds() const { return static_cast<LONG>(SpanSeconds(m_span) % 60); }

CString COleDateTimeSpan::Format(LPCTSTR pFormat) const
{
    std::wstring out;
    if (!pFormat) return CString();
    wchar_t buf[32];
    for (const wchar_t* p = pFormat; *p; ++p) {
        if (*p != L'%') {
            out += *p;
            continue;
        }
        ++p;
        if (!*p) break;
        switch (*p) {
        case L'D': swprintf(buf, 32, L"%ld", GetDays()); out += buf; break;
        case L'H': swprintf(buf, 32, L"%02ld", GetHours()); out += buf; break;
        case L'M': swprintf(buf, 32, L"%02ld", GetMinutes()); out += buf; break;
        case L'S': swprintf(buf, 32, L"%02ld", GetSeconds()); out += buf; break;
        case L'%': out += L'%'; break;
        default: out += L'%'; out += *p; break;
        }
    }
    return CString(std::move(out));
}

// ---- COleDateTime ----

double COleDateTime::Linear() const
{
    // Before the epoch the day part counts back but the time of day counts
    // forward (-1.25 is 1899-12-29 06:00), so fold it into one line.
    if (m_dt >= 0) return m_dt;
    // For -1.25 the day is -1 and the rest is -0.25, so the result is -0.75, a quarter day after
    // -1. A stored -0.25 and 0.25 both give 0.25, the same moment on day 0.
    const double day = std::ceil(m_dt);
    return day - (m_dt - day);
}

// Undoes Linear: -0.75 has floor -1 and fraction 0.25, which is stored as -1.25.
DATE COleDateTime::FromLinear(double linear)
{
    if (linear >= 0) return linear;
    const double day = std::floor(linear);
    const double frac = linear - day;
    return frac == 0 ? day : day - frac;
}

// Sets the status after arithmetic, where no fields were checked. The upper bound is exclusive,
// and NaN or infinity is invalid.
void COleDateTime::CheckRange()
{
    m_status = (std::isfinite(m_dt) && m_dt >= kMinDate && m_dt < kMaxDate) ? valid : invalid;
}

COleDateTime::COleDateTime(const SYSTEMTIME& st)
{
    SetDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

// Stores local wall clock time, not UTC, so later formatting applies no zone.
COleDateTime::COleDateTime(time_t t)
{
    struct tm lt;
    if (!localtime_r(&t, &lt)) {
        m_status = invalid;
        return;
    }
    SetDateTime(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec);
}

COleDateTime COleDateTime::GetCurrentTime() { return COleDateTime(time(nullptr)); }

int COleDateTime::SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec)
{
    // The month test must stand before DaysInMonth, which uses the month as an array index;
    // short-circuit evaluation keeps a bad month from reaching it.
    if (nYear < 100 || nYear > 9999 || nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > DaysInMonth(nYear, nMonth) ||
        nHour < 0 || nHour > 23 || nMin < 0 || nMin > 59 || nSec < 0 || nSec > 59) {
        m_dt = 0;
        m_status = invalid;
        return 1;
    }
    // Rebases the days from 1970 to 1899-12-30. For 1900-01-01 06:00 this is -25567 + 25569 = 2,
    // and the time makes it 2.25.
    const long long days = DaysFromCivil(nYear, nMonth, nDay) - kOleEpoch;
    const double linear = static_cast<double>(days) + (nHour * 3600 + nMin * 60 + nSec) / 86400.0;
    m_dt = FromLinear(linear);
    m_status = valid;
    return 0;
}

// Splits the value into calendar fields for the getters and formatters. On false, t has not been
// written.
bool COleDateTime::Fields(struct tm& t) const
{
    if (m_status != valid) return false;
    const double linear = Linear();
    long long days = static_cast<long long>(std::floor(linear));
    // A second has no exact binary fraction of a day, so the time is rounded, not cut. Within half
    // a second of midnight that gives 86400, which must move to the next day or the hour would
    // read 24.
    long long secs = std::llround((linear - static_cast<double>(days)) * 86400.0);
    if (secs >= 86400) {
        ++days;
        secs -= 86400;
    }
    int y, m, d;
    CivilFromDays(days + kOleEpoch, y, m, d);
    t = {};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    t.tm_hour = static_cast<int>(secs / 3600);
    t.tm_min = static_cast<int>(secs / 60 % 60);
    t.tm_sec = static_cast<int>(secs % 60);
    // 1899-12-30 was a Saturday.
    t.tm_wday = static_cast<int>(((days % 7) + 7 + 6) % 7);
    t.tm_yday = static_cast<int>(DaysFromCivil(y, m, d) - DaysFromCivil(y, 1, 1));
    t.tm_isdst = -1;
    return true;
}

// Each of these getters redoes the whole split in Fields; to read several fields, GetAsTm does it
// once.
int COleDateTime::GetYear() const { struct tm t; return Fields(t) ? t.tm_year + 1900 : AFX_OLE_DATETIME_ERROR; }
int COleDateTime::GetMonth() const { struct tm t; return Fields(t) ? t.tm_mon + 1 : AFX_OLE_DATETIME_ERROR; }
int COleDateTime::GetDay() const { struct tm t; return Fields(t) ? t.tm_mday : AFX_OLE_DATETIME_ERROR; }
int COleDateTime::GetHour() const { struct tm t; return Fields(t) ? t.tm_hour : AFX_OLE_DATETIME_ERROR; }
int COleDateTime::GetMinute() const { struct tm t; return Fields(t) ? t.tm_min : AFX_OLE_DATETIME_ERROR; }
int COleDateTime::GetSecond() const { struct tm t; return Fields(t) ? t.tm_sec : AFX_OLE_DATETIME_ERROR; }
int COleDateTime::GetDayOfWeek() const { struct tm t; return Fields(t) ? t.tm_wday + 1 : AFX_OLE_DATETIME_ERROR; }
int COleDateTime::GetDayOfYear() const { struct tm t; return Fields(t) ? t.tm_yday + 1 : AFX_OLE_DATETIME_ERROR; }

bool COleDateTime::GetAsTm(struct tm& t) const { return Fields(t); }

bool COleDateTime::GetAsSystemTime(SYSTEMTIME& st) const
{
    struct tm t;
    if (!Fields(t)) return false;
    st = SYSTEMTIME{static_cast<WORD>(t.tm_year + 1900), static_cast<WORD>(t.tm_mon + 1), static_cast<WORD>(t.tm_wday),
                    static_cast<WORD>(t.tm_mday),         static_cast<WORD>(t.tm_hour),    static_cast<WORD>(t.tm_min),
                    static_cast<WORD>(t.tm_sec),          0};
    return true;
}

namespace {

// Reads the numbers of a date or time text and the separators between them.
struct Scanner {
    const wchar_t* p;
    void Spaces() { while (*p && std::iswspace(*p)) ++p; }
    bool Number(int& v, int maxDigits)
    {
        int n = 0;
        long long acc = 0;
        while (*p >= L'0' && *p <= L'9' && n < maxDigits) {
            acc = acc * 10 + (*p - L'0');
            ++p;
            ++n;
        }
        // A digit left after maxDigits is a failure, so 123 with a limit of 2 is refused, not
        // split into 12 and 3. On failure v is unchanged, though p may have moved.
        if (n == 0 || (*p >= L'0' && *p <= L'9')) return false;
        v = static_cast<int>(acc);
        return true;
    }
    bool Eat(wchar_t c)
    {
        if (*p != c) return false;
        ++p;
        return true;
    }
};

bool ParseTimePart(Scanner& s, int& h, int& mi, int& sec)
{
    sec = 0;
    if (!s.Number(h, 2) || !s.Eat(L':') || !s.Number(mi, 2)) return false;
    if (s.Eat(L':')) {
        if (!s.Number(sec, 2)) return false;
        if (s.Eat(L'.')) {
            // The fraction is checked for form and then dropped, as the result holds whole
            // seconds.
            int ms;
            if (!s.Number(ms, 3)) return false;
        }
    }
    s.Spaces();
    if (s.Eat(L'P') || s.Eat(L'p')) {
        // With a marker the hour must be 1 to 12, so 13 PM is refused. 12 PM stays 12, 3 PM
        // becomes 15 and 12 AM becomes 0.
        if (!(s.Eat(L'M') || s.Eat(L'm')) || h < 1 || h > 12) return false;
        if (h != 12) h += 12;
    } else if (s.Eat(L'A') || s.Eat(L'a')) {
        if (!(s.Eat(L'M') || s.Eat(L'm')) || h < 1 || h > 12) return false;
        if (h == 12) h = 0;
    }
    return true;
}

} // namespace

bool COleDateTime::ParseDateTime(LPCTSTR lpszDate, DWORD dwFlags, DWORD /*lcid*/)
{
    m_dt = 0;
    m_status = invalid;
    if (!lpszDate) return false;
    Scanner s{lpszDate};
    s.Spaces();
    // The default date is day 0, so a time alone gives a plain fraction: 06:00 is stored as 0.25.
    int y = 1899, mo = 12, d = 30, h = 0, mi = 0, sec = 0;
    bool haveDate = false, haveTime = false;

    // A time alone: digits followed by ':'.
    const wchar_t* q = s.p;
    while (*q >= L'0' && *q <= L'9') ++q;
    if (*q == L':') {
        if (!ParseTimePart(s, h, mi, sec)) return false;
        haveTime = true;
    } else {
        if (!s.Number(y, 4)) return false;
        wchar_t sep = *s.p;
        // The first separator decides the second, so 2024-1/2 is refused. After the year sign the
        // month sign is required, the day sign optional.
        if (sep != L'-' && sep != L'/' && sep != L'.' && sep != L'\x5E74' /* 年 */) return false;
        ++s.p;
        if (!s.Number(mo, 2)) return false;
        wchar_t sep2 = sep == L'\x5E74' ? L'\x6708' /* 月 */ : sep;
        if (!s.Eat(sep2) || !s.Number(d, 2)) return false;
        if (sep == L'\x5E74') s.Eat(L'\x65E5'); // 日
        haveDate = true;
        if (!s.Eat(L'T')) s.Spaces();
        if (*s.p) {
            if (!ParseTimePart(s, h, mi, sec)) return false;
            haveTime = true;
        }
    }
    s.Spaces();
    if (*s.p) return false;
    if (y < 100) return false;
    // The flags blank one half of the value: a date alone gets midnight, a time alone moves to day
    // 0. With both set the result is 0.
    if (dwFlags & VAR_DATEVALUEONLY) h = mi = sec = 0;
    if (dwFlags & VAR_TIMEVALUEONLY) {
        y = 1899;
        mo = 12;
        d = 30;
    }
    (void)haveDate;
    (void)haveTime;
    return SetDateTime(y, mo, d, h, mi, sec) == 0;
}

CString COleDateTime::Format(LPCTSTR pFormat) const
{
    if (m_status == null) return CString();
    struct tm t;
    if (!Fields(t)) return CString(L"Invalid DateTime");
    return vel::FormatTm(pFormat, t);
}

CString COleDateTime::Format(DWORD dwFlags, DWORD /*lcid*/) const
{
    if (m_status == null) return CString();
    struct tm t;
    if (!Fields(t)) return CString(L"Invalid DateTime");
    const bool hasTime = t.tm_hour || t.tm_min || t.tm_sec;
    // Day 0 counts as no date. Without flags, 0.25 gives 6:00:00, 2.0 gives 1900/1/1, 2.25 gives
    // both parts and 0.0 gives 1899/12/30.
    const bool hasDate = std::floor(Linear()) != 0;
    if (dwFlags & VAR_DATEVALUEONLY) return vel::FormatTm(L"%Y/%#m/%#d", t);
    if (dwFlags & VAR_TIMEVALUEONLY) return vel::FormatTm(L"%#H:%M:%S", t);
    if (!hasDate && hasTime) return vel::FormatTm(L"%#H:%M:%S", t);
    if (!hasTime) return vel::FormatTm(L"%Y/%#m/%#d", t);
    return vel::FormatTm(L"%Y/%#m/%#d %#H:%M:%S", t);
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& s) const
{
    COleDateTime r;
    if (m_status != valid || s.GetStatus() != COleDateTimeSpan::valid) {
        r.m_status = invalid;
        return r;
    }
    // The sum is taken on the linear scale: -1.25 plus half a day is -0.75 + 0.5 = -0.25, stored
    // as -1.75, which is 18:00 on the same day. Adding to m_dt directly would give -0.75, a time
    // on day 0.
    r.m_dt = FromLinear(Linear() + s.m_span);
    r.CheckRange();
    return r;
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& s) const { return *this + (-s); }

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& o) const
{
    // Linear on both sides gives true elapsed days: 0.25 minus a stored -1.25 is 0.25 + 0.75 = 1,
    // not 1.5.
    COleDateTimeSpan r(Linear() - o.Linear());
    if (m_status != valid || o.m_status != valid) r.SetStatus(COleDateTimeSpan::invalid);
    return r;
}

// ---- CTimeSpan / CTime ----

CString CTimeSpan::Format(LPCTSTR pFormat) const
{
    // Borrows the day-based formatter; its rounding to seconds brings back the whole number that
    // the division blurs.
    return COleDateTimeSpan(static_cast<double>(m_span) / 86400.0).Format(pFormat);
}

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST)
{
    // The day is tested only against 31, and mktime carries any excess over, so April 31 becomes
    // May 1.
    if (nYear < 1900 || nYear > 3000 || nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > 31 || nHour < 0 ||
        nHour > 23 || nMin < 0 || nMin > 59 || nSec < 0 || nSec > 59) {
        m_time = -1;
        return;
    }
    struct tm t = {};
    t.tm_year = nYear - 1900;
    t.tm_mon = nMonth - 1;
    t.tm_mday = nDay;
    t.tm_hour = nHour;
    t.tm_min = nMin;
    t.tm_sec = nSec;
    // Positive means the given time is daylight time, zero that it is not, and negative lets
    // mktime decide.
    t.tm_isdst = nDST;
    const time_t v = mktime(&t);
    // The class library's time starts at the local epoch: earlier times do not exist.
    m_time = v < 0 ? -1 : v;
}

CTime::CTime(const SYSTEMTIME& st, int nDST) : CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, nDST) {}

CTime CTime::GetCurrentTime() { return CTime(time(nullptr)); }

// Returns ptm itself, or null when ptm is null or the object holds no time, so callers test the
// result before reading fields.
struct tm* CTime::GetLocalTm(struct tm* ptm) const
{
    if (!ptm || m_time < 0) return nullptr;
    return localtime_r(&m_time, ptm);
}

struct tm* CTime::GetGmtTm(struct tm* ptm) const
{
    if (!ptm || m_time < 0) return nullptr;
    return gmtime_r(&m_time, ptm);
}

bool CTime::GetAsSystemTime(SYSTEMTIME& st) const
{
    struct tm t;
    if (!GetLocalTm(&t)) return false;
    st = SYSTEMTIME{static_cast<WORD>(t.tm_year + 1900), static_cast<WORD>(t.tm_mon + 1), static_cast<WORD>(t.tm_wday),
                    static_cast<WORD>(t.tm_mday),         static_cast<WORD>(t.tm_hour),    static_cast<WORD>(t.tm_min),
                    static_cast<WORD>(t.tm_sec),          0};
    return true;
}

namespace {
// Gives the getters below fixed answers for a negative time. The values cancel the offsets they
// add, so year, month, day and weekday read 0, while hour, minute and second read -1.
struct tm LocalOrZero(time_t v)
{
    struct tm t = {};
    if (v >= 0) TmFromLocal(v, t);
    else {
        t.tm_year = -1900;
        t.tm_mon = -1;
        t.tm_mday = 0;
        t.tm_hour = t.tm_min = t.tm_sec = -1;
        t.tm_wday = -1;
    }
    return t;
}
} // namespace

int CTime::GetYear() const { return LocalOrZero(m_time).tm_year + 1900; }
int CTime::GetMonth() const { return LocalOrZero(m_time).tm_mon + 1; }
int CTime::GetDay() const { return LocalOrZero(m_time).tm_mday; }
int CTime::GetHour() const { return LocalOrZero(m_time).tm_hour; }
int CTime::GetMinute() const { return LocalOrZero(m_time).tm_min; }
int CTime::GetSecond() const { return LocalOrZero(m_time).tm_sec; }
int CTime::GetDayOfWeek() const { return LocalOrZero(m_time).tm_wday + 1; }

CString CTime::Format(LPCTSTR pFormat) const
{
    struct tm t;
    if (!GetLocalTm(&t)) return CString();
    return vel::FormatTm(pFormat, t);
}

CString CTime::FormatGmt(LPCTSTR pFormat) const
{
    struct tm t;
    if (!GetGmtTm(&t)) return CString();
    return vel::FormatTm(pFormat, t);
}
