/*
 * Checks the text class by comparing finished results with literal expected texts. Formatting is
 * tested mainly through a table that is built first and compared in one loop, while the other
 * tests work step by step on local strings. In those that edit a string, each expectation depends
 * on the edits before it, so the order of the lines matters. No state passes from one test to
 * another.
 */
#include "VelTest.h"

#include <set>
#include <utility>
#include <vector>

namespace {

struct FormatCase {
    const wchar_t* expected;
    CString actual;
};

TEST(CStringFormat, ConversionsOfTheClassLibrary)
{
    CString name(L"张三");
    std::string narrow = "abc";
    // Parameters taken by value turn wide literals into plain pointers while name stays a CString
    // object, so the first case passes the object itself to %s.
    auto fmt = [](auto... args) { CString s; s.Format(args...); return s; };
    // In a wide format %S takes narrow text. A null pointer prints as (null), but the integer 0
    // given to %s prints as the digit 0.
    const FormatCase cases[] = {
        {L"张三|abc", fmt(L"%s|%S", name, narrow.c_str())},
        {L"[  42][42  ][0042]", fmt(L"[%4d][%-4d][%04d]", 42, 42, 42)},
        {L"-7 4294967295", fmt(L"%ld %u", -7L, 4294967295u)},
        {L"9223372036854775807", fmt(L"%I64d", 9223372036854775807LL)},
        {L"ff FF", fmt(L"%x %X", 255, 255)},
        {L"A", fmt(L"%c", L'A')},
        {L"3.141593 3.14 1e+06", fmt(L"%f %.2f %g", 3.1415926, 3.1415926, 1000000.0)},
        {L"100%", fmt(L"%d%%", 100)},
        {L"[ab   ][   ab][a]", fmt(L"[%-5s][%5s][%.1s]", L"ab", L"ab", L"ab")},
        {L"-1.50", fmt(L"%.2f", -1.5)},
        {L"x=(null)", fmt(L"x=%s", static_cast<const wchar_t*>(nullptr))},
        {L"only 0", fmt(L"only %s", 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(CString(c.expected), c.actual) << c.expected;
}

TEST(CStringFormat, MissingAndMismatchedArgumentsNeverCrash)
{
    CString s;
    // Two arguments are missing here: %d then gives 0 and %f gives 0.000000.
    s.Format(L"%s %d %f", L"a");
    EXPECT_EQ(CString(L"a 0 0.000000"), s);
    s.Format(L"%d", L"text");
    EXPECT_EQ(CString(L"0"), s);
    // The fraction is cut off, not rounded: 2.9 becomes 2.
    s.Format(L"%d", 2.9);
    EXPECT_EQ(CString(L"2"), s);
    s.Format(L"trailing %");
    EXPECT_EQ(CString(L"trailing "), s);
}

TEST(CStringFormat, AppendFormatAddsToTheText)
{
    CString s(L"SELECT * FROM T_Sale WHERE 1=1");
    s.AppendFormat(L" AND ID=%d AND Code='%s'", 12, CString(L"XS201"));
    EXPECT_EQ(CString(L"SELECT * FROM T_Sale WHERE 1=1 AND ID=12 AND Code='XS201'"), s);
}

TEST(CString, ExtractionAtTheEdges)
{
    CString s(L"abcdef");
    EXPECT_EQ(CString(L"ab"), s.Left(2));
    // Counts and positions out of range are clamped: Left(-1) is empty, Left(100) is the whole
    // text, Mid(-3) starts at 0.
    EXPECT_EQ(CString(L""), s.Left(-1));
    EXPECT_EQ(CString(L"abcdef"), s.Left(100));
    EXPECT_EQ(CString(L"ef"), s.Right(2));
    EXPECT_EQ(CString(L"abcdef"), s.Right(10));
    EXPECT_EQ(CString(L"cd"), s.Mid(2, 2));
    EXPECT_EQ(CString(L""), s.Mid(10));
    EXPECT_EQ(CString(L"abcdef"), s.Mid(-3));
    EXPECT_EQ(0, s.GetAt(99));
}

TEST(CString, TokenizeSkipsEmptyFieldsAndEndsWithMinusOne)
{
    CString s(L"|a||b|");
    int pos = 0;
    std::vector<CString> parts;
    // pos is both the next start and the end flag. The check comes after each call, so the empty
    // text returned together with -1 is not stored.
    for (CString t = s.Tokenize(L"|", pos); pos != -1; t = s.Tokenize(L"|", pos)) parts.push_back(t);
    ASSERT_EQ(2u, parts.size());
    EXPECT_EQ(CString(L"a"), parts[0]);
    EXPECT_EQ(CString(L"b"), parts[1]);
}

TEST(CString, ChangesReportCounts)
{
    CString s(L"a'b'c");
    // Inserted text is not searched again: two quotes become four, which Remove then counts.
    EXPECT_EQ(2, s.Replace(L"'", L"''"));
    EXPECT_EQ(CString(L"a''b''c"), s);
    EXPECT_EQ(4, s.Remove(L'\''));
    EXPECT_EQ(CString(L"abc"), s);
    // Insert and Delete return the new length, not the number of characters changed.
    EXPECT_EQ(5, s.Insert(1, L"XY"));
    EXPECT_EQ(CString(L"aXYbc"), s);
    EXPECT_EQ(3, s.Delete(1, 2));
    CString t(L"  \t x y \r\n");
    EXPECT_EQ(CString(L"x y"), t.Trim());
    CString u(L"--x--");
    // Trimming changes the string itself, so a copy is trimmed and u keeps its leading dashes for
    // the next check.
    EXPECT_EQ(CString(L"x--"), CString(u).TrimLeft(L'-'));
    EXPECT_EQ(CString(L"x"), u.Trim(L"-"));
}

TEST(CString, ComparisonAndCase)
{
    CString s(L"Hello");
    EXPECT_TRUE(s == L"Hello");
    EXPECT_TRUE(L"Hello" == s);
    EXPECT_FALSE(s != CString(L"Hello"));
    EXPECT_EQ(0, s.CompareNoCase(L"hELLO"));
    EXPECT_LT(s.Compare(L"Help"), 0);
    EXPECT_EQ(CString(L"HELLO"), CString(s).MakeUpper());
    EXPECT_EQ(CString(L"hello"), CString(s).MakeLower());
}

TEST(CString, PairsAndTuplesOrderByText)
{
    // Built from separate buffers, so address order and text order differ.
    std::vector<CString> texts = {CString(L"b"), CString(L"a"), CString(L"c")};
    std::set<std::pair<CString, CString>> set;
    for (const auto& t : texts) set.insert({t, t});
    set.insert({CString(L"a"), CString(L"a")});
    ASSERT_EQ(3u, set.size()) << "an equal text is found, not added again";
    EXPECT_EQ(CString(L"a"), set.begin()->first);
    EXPECT_EQ(CString(L"c"), set.rbegin()->first);
    EXPECT_TRUE((std::pair<CString, int>(L"x", 1) < std::pair<CString, int>(L"y", 0)));
}

TEST(CString, BufferRoundTrip)
{
    CString s;
    wchar_t* p = s.GetBuffer(16);
    wcscpy(p, L"abc");
    // Without an argument the length is taken from the terminating zero, here 3 of the 16 places.
    s.ReleaseBuffer();
    EXPECT_EQ(3, s.GetLength());
    EXPECT_EQ(CString(L"abc"), s);
}

TEST(CString, Utf8RoundTripAndBadBytes)
{
    CString s("中文 text");
    EXPECT_EQ(7, s.GetLength());
    EXPECT_EQ(std::string("中文 text"), s.ToUtf8());
    // C3 lacks its second byte and gives one U+FFFD; the cut-off sequence E4 B8 gives one for each
    // byte.
    CString bad("a\xC3(b\xE4\xB8");
    EXPECT_EQ(CString(L"a\xFFFD(b\xFFFD\xFFFD"), bad);
}

} // namespace
