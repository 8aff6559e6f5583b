/*
 * Checks the conversions between date values, texts and second counts, including how bad input is
 * answered. Tests whose results depend on the local zone create a guard object that fixes it to
 * UTC+8, so the expected second counts hold on any machine. The converters treat failure
 * differently: one gives an invalid date, one gives -1 and one gives a fixed fallback date, and
 * the tables pin down which input leads where.
 */
#include "Util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>

namespace {

// Runs a block with a fixed time zone (China, no daylight saving) and puts
// the old one back.
class ChinaTime {
public:
    ChinaTime()
    {
        // The value is copied because setenv may invalidate the pointer from getenv. The flag
        // tells an empty TZ from a missing one, so the destructor can restore either case.
        if (const char* tz = std::getenv("TZ")) m_old = tz, m_had = true;
        // POSIX counts the offset westwards, so CST-8 means eight hours ahead of UTC. tzset then
        // makes the C library take it over.
        setenv("TZ", "CST-8", 1);
        tzset();
    }
    ~ChinaTime()
    {
        if (m_had) setenv("TZ", m_old.c_str(), 1); else unsetenv("TZ");
        tzset();
    }
private:
    std::string m_old;
    bool m_had = false;
};

TEST(DateTexts, OleDateToText)
{
    COleDateTime dt(2024, 3, 5, 9, 7, 2);
    EXPECT_EQ(CUtil::COleDateTime2CString(dt), L"2024-03-05");
    EXPECT_EQ(CUtil::COleDateTime2CString(dt, 1), L"2024-03-05 09:07:02");
    EXPECT_EQ(CUtil::COleDateTime2CStringLong(dt), L"20240305090702");
    EXPECT_EQ(CUtil::COleDateTime2CString(COleDateTime(1960, 5, 17, 0, 0, 0)), L"1960-05-17");
}

TEST(DateTexts, TextToOleDate)
{
    struct Case { const wchar_t* text; bool valid; const wchar_t* shown; };
    // Fewer than 8 characters, including none, give a valid 1970-01-01; "2024-3-5" has exactly 8
    // and is parsed. Longer text that is no date gives an invalid value, whose fields all print as
    // -1.
    const Case cases[] = {
        {L"2024-03-05", true, L"2024-03-05 00:00:00"},
        {L"2024-03-05 13:14:15", true, L"2024-03-05 13:14:15"},
        {L"1960-05-17", true, L"1960-05-17 00:00:00"},
        {L"24-3-5", true, L"1970-01-01 00:00:00"},     // fewer than 8 characters
        {L"2024-3-5", true, L"2024-03-05 00:00:00"},
        {L"", true, L"1970-01-01 00:00:00"},
        {L"2024-13-45 99:00", false, L"-1--1--1 -1:-1:-1"},
        {L"not a date at all", false, L"-1--1--1 -1:-1:-1"},
    };
    for (const Case& c : cases) {
        COleDateTime dt = CUtil::CString2COleDateTime(c.text);
        EXPECT_EQ(dt.GetStatus() == COleDateTime::valid, c.valid) << CString(c.text);
        EXPECT_EQ(CUtil::COleDateTime2CString(dt, 1), c.shown) << CString(c.text);
    }
}

TEST(DateTexts, TimeStampOfLocalTime)
{
    ChinaTime zone;
    EXPECT_EQ(CUtil::COleDateTime2TimeStamp(COleDateTime(2024, 3, 5, 9, 7, 2)), 1709600822);
    // 08:00 in UTC+8 is midnight UTC, so the first of January 1970 at that hour is second 0.
    EXPECT_EQ(CUtil::COleDateTime2TimeStamp(COleDateTime(1970, 1, 1, 8, 0, 0)), 0);
}

TEST(DateTexts, TextToCTime)
{
    ChinaTime zone;
    struct Case { const wchar_t* text; time_t expected; };
    // An impossible day such as 30 February gives -1 and does not roll over into March. The second
    // entry is the first plus 47655 seconds, which is 13:14:15.
    const Case cases[] = {
        {L"2024-03-05", 1709568000},              // midnight of that day
        {L"2024-03-05 13:14:15", 1709615655},
        {L"1960-05-17 00:00:00", -303811200},     // kept, not moved or refused
        {L"2024-02-30", -1},
        {L"garbage", -1},
        {L"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(CUtil::CStringToCTime(c.text).GetTime(), c.expected) << CString(c.text);
}

TEST(DateTexts, DateTextToCTimeKeepsRealDates)
{
    ChinaTime zone;
    const time_t fallback = 157780800;  // 1975-01-01 12:00:00 in China
    struct Case { const wchar_t* text; time_t expected; };
    // Dates need at least 8 characters, two dashes and a real calendar day from a year after 1899;
    // anything else gives the fallback. 2023-02-29 fails because 2023 is no leap year.
    const Case cases[] = {
        {L"2024-03-05 13:14:15", 1709568000},    // the time of day is dropped
        {L"1960-05-17", -303811200},             // a birthday stays in 1960
        {L"2050-01-01", 2524579200},             // and a date after 2038 stays too
        {L"2024-13-01", fallback},
        {L"2023-02-29", fallback},
        {L"1899-12-31", fallback},
        {L"2024-03", fallback},                  // 7 characters
        {L"20240305", fallback},                 // no dash
        {L"2024-0305", fallback},                // one dash
        {L"abcd-ef-gh", fallback},
    };
    for (const Case& c : cases) EXPECT_EQ(CUtil::CString2CTime(c.text).GetTime(), c.expected) << CString(c.text);
}

TEST(DateTexts, CTimeToTextAndDays)
{
    ChinaTime zone;
    EXPECT_EQ(CUtil::CTime2CString(CTime(static_cast<time_t>(1709615655))), L"2024-03-05");
    EXPECT_EQ(CUtil::CTime2CString(CTime(static_cast<time_t>(-303811200))), L"1960-05-17");
    CUtil util;
    // A day is counted as 86400 seconds, and a negative count goes backwards.
    EXPECT_EQ(util.GetCTimeByDays(CTime(static_cast<time_t>(1709568000)), 3).GetTime(), 1709568000 + 3 * 86400);
    EXPECT_EQ(util.GetCTimeByDays(CTime(static_cast<time_t>(1709568000)), -1).GetTime(), 1709568000 - 86400);
}

TEST(DateTexts, SecondCountsWithoutTimeZone)
{
    struct Case { uint32_t seconds; const wchar_t* text; };
    // The fields carry no leading zeros. 951868799 is 951782400 plus 86399, the last second of the
    // leap day, and the final entry is the largest 32-bit value, which must not turn negative.
    const Case cases[] = {
        {0, L"1970-1-1 0:0:0"},
        {86400, L"1970-1-2 0:0:0"},
        {951782400, L"2000-2-29 0:0:0"},
        {951868799, L"2000-2-29 23:59:59"},
        {978307199, L"2000-12-31 23:59:59"},
        {4294967295u, L"2106-2-7 6:28:15"},
    };
    for (const Case& c : cases) EXPECT_EQ(CUtil::GetCTimeFromSecondNumber(c.seconds), c.text) << c.seconds;

    ChinaTime zone;  // the local wall clock counts, whatever the zone
    EXPECT_EQ(CUtil::GetSecondNumberFromCTime(CTime(2000, 2, 29, 0, 0, 0)), 951782400u);
    // 28800 more than 1709615655, the true time stamp of this moment in UTC+8, because the wall
    // clock is read as if it were UTC.
    EXPECT_EQ(CUtil::GetSecondNumberFromCTime(CTime(2024, 3, 5, 13, 14, 15)), 1709644455u);
}

TEST(DateTexts, CurrentTimeTexts)
{
    std::string withSep = CUtil::GetCurDateTimeString(1).ToUtf8();
    std::string plain = CUtil::GetCurDateTimeString(0).ToUtf8();
    std::string millis = CUtil::GetMiliSecondTimeStr().ToUtf8();
    EXPECT_TRUE(std::regex_match(withSep, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << withSep;
    EXPECT_TRUE(std::regex_match(plain, std::regex(R"(\d{14})"))) << plain;
    // The millisecond text is not padded, so one to three digits are accepted, while the first two
    // layouts have fixed widths.
    EXPECT_TRUE(std::regex_match(millis, std::regex(R"(\d{4}-\d{1,2}-\d{1,2} \d{1,2}:\d{1,2}:\d{1,2} \d{1,3})"))) << millis;
}

} // namespace
