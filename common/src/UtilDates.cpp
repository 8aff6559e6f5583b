// Dates and times as the database and the data files write them.
#include "Util.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <cwchar>

namespace {

std::tm LocalNow()
{
    std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    return tm;
}

// Local wall-clock time to seconds since the epoch; dates before 1970 work
// (a birthday in 1960 stays in 1960).
bool LocalToTime(int y, int mo, int d, int h, int mi, int s, std::time_t& out)
{
    if (y < 1900 || y > 3000 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 ||
        s < 0 || s > 59)
        return false;
    std::tm tm {};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // Lets mktime find out whether summer time applies on that date.
    tm.tm_isdst = -1;
    out = std::mktime(&tm);
    // mktime moves 31 April to 1 May: such a date does not exist.
    return tm.tm_mday == d && tm.tm_mon == mo - 1 && tm.tm_year == y - 1900;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// m must be 1..12, as it indexes the table directly.
int DaysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

} // namespace

CString CUtil::GetCurDateTimeString(int iWithSeparators)
{
    std::tm tm = LocalNow();
    char buf[32];
    std::strftime(buf, sizeof(buf), iWithSeparators ? "%Y-%m-%d %H:%M:%S" : "%Y%m%d%H%M%S", &tm);
    return CString(buf);
}

// Seconds and milliseconds come from the same reading of the clock, so they belong together. The
// fields are not padded (2024-1-5 9:7:3 45), so these strings don't sort by time.
CString CUtil::GetMiliSecondTimeStr()
{
    auto now = std::chrono::system_clock::now();
    std::time_t secs = std::chrono::system_clock::to_time_t(now);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm {};
    localtime_r(&secs, &tm);
    CString s;
    s.Format(L"%4d-%d-%d %d:%d:%d %d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
             tm.tm_sec, static_cast<int>(ms));
    return s;
}

// A text under 8 characters, shorter than "2024-1-5", gives the valid date 1970-01-01, while a
// longer one that can't be parsed gives a date marked invalid. Callers have to tell the two apart.
COleDateTime CUtil::CString2COleDateTime(CString strDate)
{
    if (strDate.GetLength() < 8) return COleDateTime(1970, 1, 1, 0, 0, 0);
    COleDateTime dt;
    if (!dt.ParseDateTime(strDate)) dt.SetStatus(COleDateTime::invalid);
    return dt;
}

CString CUtil::COleDateTime2CString(const COleDateTime& dt, int iWithTime)
{
    CString s;
    if (iWithTime)
        s.Format(L"%d-%02d-%02d %02d:%02d:%02d", dt.GetYear(), dt.GetMonth(), dt.GetDay(), dt.GetHour(),
                 dt.GetMinute(), dt.GetSecond());
    else
        s.Format(L"%d-%02d-%02d", dt.GetYear(), dt.GetMonth(), dt.GetDay());
    return s;
}

CString CUtil::COleDateTime2CStringLong(const COleDateTime& dt)
{
    CString s;
    s.Format(L"%d%02d%02d%02d%02d%02d", dt.GetYear(), dt.GetMonth(), dt.GetDay(), dt.GetHour(), dt.GetMinute(),
             dt.GetSecond());
    return s;
}

// Takes the fields as local time, with summer time left to mktime.
int64_t CUtil::COleDateTime2TimeStamp(const COleDateTime& dt)
{
    std::tm tm {};
    tm.tm_year = dt.GetYear() - 1900;
    tm.tm_mon = dt.GetMonth() - 1;
    tm.tm_mday = dt.GetDay();
    tm.tm_hour = dt.GetHour();
    tm.tm_min = dt.GetMinute();
    tm.tm_sec = dt.GetSecond();
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

// A date alone means midnight. Fields that swscanf can't read stay 0, so a broken text fails the
// range check for the year and gives CTime(-1).
CTime CUtil::CStringToCTime(CString strDateTime)
{
    if (strDateTime.GetLength() == 10) strDateTime += L" 00:00:00";
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    std::swscanf(strDateTime.GetString(), L"%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    std::time_t t = -1;
    return LocalToTime(y, mo, d, h, mi, s, t) ? CTime(t) : CTime(static_cast<std::time_t>(-1));
}

// Reads the date and ignores any time after it: in "2024-1-5 10:00" wcstol stops at the dash and
// at the space, which gives midnight of 5 January. Text that is too short, lacks a dash or names
// no real date gives noon on 1 January 1975, not the -1 of CStringToCTime.
CTime CUtil::CString2CTime(CString strDate)
{
    std::time_t fallback = -1;
    LocalToTime(1975, 1, 1, 12, 0, 0, fallback);
    int firstDash = strDate.Find(L'-');
    if (strDate.GetLength() <= 7 || firstDash < 0) return CTime(fallback);
    int secondDash = strDate.Find(L'-', firstDash + 1);
    if (secondDash < 0) return CTime(fallback);
    int year = static_cast<int>(std::wcstol(strDate.Left(firstDash).GetString(), nullptr, 10));
    int month = static_cast<int>(std::wcstol(strDate.Mid(firstDash + 1).GetString(), nullptr, 10));
    int day = static_cast<int>(std::wcstol(strDate.Mid(secondDash + 1).GetString(), nullptr, 10));
    // Real dates outside 1975..2038 are kept as they are: clamping the year
    // moved birthdays and expiry dates to another year.
    std::time_t t = -1;
    return LocalToTime(year, month, day, 0, 0, 0, t) ? CTime(t) : CTime(fallback);
}

CString CUtil::CTime2CString(CTime t)
{
    std::time_t v = t.GetTime();
    std::tm tm {};
    // A time that can't be converted is shown as today's date.
    if (!localtime_r(&v, &tm)) tm = LocalNow();
    CString s;
    s.Format(L"%d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return s;
}

CTime CUtil::GetCTimeByDays(CTime t, int iDays)
{
    // Widened before the multiplication, since 30000 days already exceed a 32-bit int. A day is
    // 86400 seconds here, so the local hour can shift across a clock change.
    return CTime(t.GetTime() + static_cast<std::time_t>(iDays) * 86400);
}

// Splits a plain count of seconds from 1970 by the calendar, without a time zone. 2682061 is 31
// days and 3661 s; January takes the 31 days, which leaves 1970-2-1 1:1:1.
CString CUtil::GetCTimeFromSecondNumber(uint32_t uSeconds)
{
    uint32_t days = uSeconds / 86400;
    uint32_t rest = uSeconds % 86400;
    int year = 1970;
    while (days >= static_cast<uint32_t>(IsLeap(year) ? 366 : 365)) {
        days -= IsLeap(year) ? 366 : 365;
        ++year;
    }
    int month = 1;
    while (days >= static_cast<uint32_t>(DaysInMonth(year, month))) {
        days -= DaysInMonth(year, month);
        ++month;
    }
    CString s;
    s.Format(L"%d-%d-%d %d:%d:%d", year, month, static_cast<int>(days) + 1, static_cast<int>(rest / 3600),
             static_cast<int>(rest % 3600 / 60), static_cast<int>(rest % 60));
    return s;
}

// The reverse of GetCTimeFromSecondNumber: it counts the local date and time as if there were no
// time zone, so 1 February 1970 01:01:01 gives 2682061 again. Years before 1970 and times that
// can't be converted give 0.
uint32_t CUtil::GetSecondNumberFromCTime(CTime t)
{
    std::time_t v = t.GetTime();
    std::tm tm {};
    if (!localtime_r(&v, &tm)) return 0;
    int year = tm.tm_year + 1900;
    if (year < 1970) return 0;
    uint64_t days = 0;
    for (int y = 1970; y < year; ++y) days += IsLeap(y) ? 366 : 365;
    for (int m = 1; m < tm.tm_mon + 1; ++m) days += DaysInMonth(year, m);
    days += tm.tm_mday - 1;
    // Summed in 64 bits and then cut to 32, so the number starts again from 0 in February 2106.
    return static_cast<uint32_t>(days * 86400 + tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec);
}
