/*
 * Checks COleDateTime and CTime against fixed expected values for parsing, day numbers, range
 * limits, arithmetic and formatting. The COleDateTime tests build their values directly, while the
 * CTime test runs in a fixture that sets the process time zone first and restores it afterwards,
 * because its expected second count depends on the zone.
 */
#include "VelTest.h"

#include "OleDateTime.h"

#include <cstdlib>

namespace {

TEST(COleDateTime, ParsesTheTextsShopsType)
{
    // Rejected rows carry zeros only as filler, since the loop leaves them before comparing
    // fields. A text with only a time gets day zero, 1899-12-30, and 2023-02-29 must be refused,
    // not rolled over to March.
    struct Case {
        const wchar_t* text;
        bool ok;
        int y, mo, d, h, mi, s;
    } cases[] = {
        {L"2024-03-05", true, 2024, 3, 5, 0, 0, 0},
        {L"2024-03-05 09:07:02", true, 2024, 3, 5, 9, 7, 2},
        {L"  2024/3/5 9:07  ", true, 2024, 3, 5, 9, 7, 0},
        {L"2024.12.31", true, 2024, 12, 31, 0, 0, 0},
        {L"2024年3月5日", true, 2024, 3, 5, 0, 0, 0},
        {L"2024-03-05T23:59:59", true, 2024, 3, 5, 23, 59, 59},
        {L"1960-07-01", true, 1960, 7, 1, 0, 0, 0},
        {L"13:45", true, 1899, 12, 30, 13, 45, 0},
        {L"2024-02-29", true, 2024, 2, 29, 0, 0, 0},
        {L"2023-02-29", false, 0, 0, 0, 0, 0, 0},
        {L"2024-13-01", false, 0, 0, 0, 0, 0, 0},
        {L"2024-03-05 24:00:00", false, 0, 0, 0, 0, 0, 0},
        {L"2024-03", false, 0, 0, 0, 0, 0, 0},
        {L"abc", false, 0, 0, 0, 0, 0, 0},
        {L"", false, 0, 0, 0, 0, 0, 0},
        {L"0099-01-01", false, 0, 0, 0, 0, 0, 0},
        {L"2024-03-05 garbage", false, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        COleDateTime dt;
        EXPECT_EQ(c.ok, dt.ParseDateTime(c.text)) << CString(c.text);
        if (!c.ok) {
            // A failed parse must also mark the object itself, so that a caller who ignores the
            // result reads -1 and no plausible year.
            EXPECT_EQ(COleDateTime::invalid, dt.GetStatus());
            EXPECT_EQ(-1, dt.GetYear());
            continue;
        }
        EXPECT_EQ(c.y, dt.GetYear()) << CString(c.text);
        EXPECT_EQ(c.mo, dt.GetMonth());
        EXPECT_EQ(c.d, dt.GetDay());
        EXPECT_EQ(c.h, dt.GetHour());
        EXPECT_EQ(c.mi, dt.GetMinute());
        EXPECT_EQ(c.s, dt.GetSecond());
    }
    EXPECT_FALSE(COleDateTime().ParseDateTime(nullptr));
}

TEST(COleDateTime, OleDayNumbersAndRangeEdges)
{
    EXPECT_DOUBLE_EQ(0.0, static_cast<DATE>(COleDateTime(1899, 12, 30, 0, 0, 0)));
    EXPECT_DOUBLE_EQ(2.0, static_cast<DATE>(COleDateTime(1900, 1, 1, 0, 0, 0)));
    // Before day zero the time still adds to the size of the number: 29 December is -1 and 06:00
    // is a quarter of a day, giving -1.25, not -0.75.
    EXPECT_DOUBLE_EQ(-1.25, static_cast<DATE>(COleDateTime(1899, 12, 29, 6, 0, 0)));
    // Both ends of the range are valid themselves; one second past the last or one day before the
    // first is not.
    COleDateTime first(100, 1, 1, 0, 0, 0), last(9999, 12, 31, 23, 59, 59);
    EXPECT_EQ(COleDateTime::valid, first.GetStatus());
    EXPECT_EQ(COleDateTime::valid, last.GetStatus());
    EXPECT_EQ(COleDateTime::invalid, (last + COleDateTimeSpan(0, 0, 0, 1)).GetStatus());
    EXPECT_EQ(COleDateTime::invalid, (first - COleDateTimeSpan(1, 0, 0, 0)).GetStatus());
    EXPECT_EQ(COleDateTime::invalid, COleDateTime(10000, 1, 1, 0, 0, 0).GetStatus());
}

TEST(COleDateTime, FieldsWeekdaysAndArithmetic)
{
    COleDateTime dt(2024, 3, 5, 9, 7, 2);  // a Tuesday
    EXPECT_EQ(3, dt.GetDayOfWeek());
    // Days are counted from 1: 31 in January, 29 in the leap February and 5 in March make 65.
    // Weekdays also start at 1, with Sunday.
    EXPECT_EQ(65, dt.GetDayOfYear());
    COleDateTime old(1960, 7, 1, 12, 0, 0);  // a Friday, before the epoch of both classes
    EXPECT_EQ(6, old.GetDayOfWeek());
    EXPECT_EQ(1960, old.GetYear());
    EXPECT_EQ(12, old.GetHour());
    // Thirty days lead to 4 April 09:07:02, and 15 hours more cross midnight to 5 April 00:07:02.
    // In total that is 30 * 24 + 15 = 735 hours.
    COleDateTime later = dt + COleDateTimeSpan(30, 15, 0, 0);
    EXPECT_EQ(CString(L"2024-04-05 00:07:02"), later.Format(L"%Y-%m-%d %H:%M:%S"));
    COleDateTimeSpan span = later - dt;
    EXPECT_EQ(30, span.GetDays());
    EXPECT_EQ(15, span.GetHours());
    EXPECT_DOUBLE_EQ(735.0, span.GetTotalHours());
    EXPECT_TRUE(dt < later);
    COleDateTime leap(2024, 2, 28, 23, 0, 0);
    EXPECT_EQ(CString(L"2024-02-29"), (leap + COleDateTimeSpan(0, 1, 0, 0)).Format(L"%Y-%m-%d"));
}

TEST(COleDateTime, FormatPatternsAndDefault)
{
    COleDateTime dt(2024, 3, 5, 9, 7, 2);
    EXPECT_EQ(CString(L"2024/3/5 9:07:02"), dt.Format());
    // The default format leaves out a time of exactly midnight.
    EXPECT_EQ(CString(L"2024/3/5"), COleDateTime(2024, 3, 5, 0, 0, 0).Format());
    EXPECT_EQ(CString(L"2024/3/5"), dt.Format(VAR_DATEVALUEONLY));
    EXPECT_EQ(CString(L"20240305090702"), dt.Format(L"%Y%m%d%H%M%S"));
    // The # flag drops leading zeros, so month 03 prints as 3, while %j keeps its three digits.
    EXPECT_EQ(CString(L"3/5 Tue March 09AM 065 100%"), dt.Format(L"%#m/%#d %a %B %I%p %j 100%%"));
    COleDateTime bad;
    bad.SetStatus(COleDateTime::invalid);
    EXPECT_EQ(CString(L"Invalid DateTime"), bad.Format(L"%Y"));
    COleDateTime nul;
    nul.SetStatus(COleDateTime::null);
    EXPECT_EQ(CString(L""), nul.Format());
}

class CTimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = getenv("TZ");
        // Copied, because the setenv call below may invalidate the pointer from getenv. m_hadTz
        // keeps an unset variable apart from an empty one, so TearDown can restore either.
        m_oldTz = tz ? tz : "";
        m_hadTz = tz != nullptr;
        setenv("TZ", "Asia/Shanghai", 1);
        tzset();
    }
    void TearDown() override
    {
        if (m_hadTz) setenv("TZ", m_oldTz.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    std::string m_oldTz;
    bool m_hadTz = false;
};

TEST_F(CTimeTest, LocalTimeAndRange)
{
    CTime t(2024, 3, 5, 9, 7, 2);
    // 09:07:02 in Shanghai is 01:07:02 UTC, which is 4022 seconds after the UTC midnight at
    // 1709596800.
    EXPECT_EQ(1709600822, t.GetTime());
    EXPECT_EQ(CString(L"2024-03-05 09:07:02"), t.Format(L"%Y-%m-%d %H:%M:%S"));
    EXPECT_EQ(3, t.GetDayOfWeek());
    EXPECT_EQ(-1, CTime(1960, 1, 1, 0, 0, 0).GetTime()) << "before the local epoch";
    EXPECT_EQ(-1, CTime(3001, 1, 1, 0, 0, 0).GetTime());
    EXPECT_EQ(-1, CTime(2024, 13, 1, 0, 0, 0).GetTime());
    EXPECT_EQ(CString(L""), CTime(-1).Format(L"%Y"));
    CTime next = t + CTimeSpan(1, 2, 3, 4);
    EXPECT_EQ(CString(L"2024-03-06 11:10:06"), next.Format(L"%Y-%m-%d %H:%M:%S"));
    CTimeSpan d = next - t;
    EXPECT_EQ(1, d.GetDays());
    EXPECT_EQ(2, d.GetHours());
    // The total includes the whole day, 24 + 2, where GetHours gives only the 2 left over.
    EXPECT_EQ(26, d.GetTotalHours());
    EXPECT_EQ(CString(L"1 02:03:04"), d.Format(L"%D %H:%M:%S"));
}

} // namespace
