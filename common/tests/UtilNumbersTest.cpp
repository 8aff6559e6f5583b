/*
 * Checks number formatting, the reading of typed numbers, the character tests for numeric text and
 * the check digit of product codes. Fixed tables give exact expected texts, while the digits of
 * vel::AppendFixed are compared with those snprintf prints for the same double, so that a large
 * random sweep needs no stored answers. The currency symbol is asked for at run time, which keeps
 * the expected texts independent of the symbol in use. The tests share no variables and can run in
 * any order.
 */
#include "Util.h"

#include "FixedDigits.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

namespace {

TEST(Numbers, FormatWithDecimals)
{
    struct Case { double value; int decimals; const wchar_t* text; };
    // A count of -1 stands for two decimals, so 3.14159 becomes "3.14", while 0 drops the point as
    // well.
    const Case cases[] = {
        {3.14159, 3, L"3.142"}, {3.14159, -1, L"3.14"}, {3.14159, 0, L"3"},
        {-2.5, 1, L"-2.5"},     {1234.5, 2, L"1234.50"}, {0.0, 4, L"0.0000"},
    };
    for (const Case& c : cases) EXPECT_EQ(CUtil::GetFormatString(c.value, c.decimals, 0), c.text) << c.value;
    CString symbol = CUtil::GetCurrencySymbol();
    EXPECT_FALSE(symbol.IsEmpty());
    EXPECT_EQ(CUtil::GetFormatString(1234.5, 2, 1), symbol + L"1234.50");
}

// The digits of "%.<n>lf", which round the exact value of the double: ties
// as stored (2.675 is 2.67499..., 0.125 is exact), signs of values that
// round to zero, values too large for the short road, and a sweep of list
// amounts, prices and quantities.
TEST(Numbers, FixedDigitsAreThoseOfPrintf)
{
    auto printed = [](double v, int decimals) {
        // The longest text here is 1e300 with 12 decimals: 301 digits, the point and 12 more make
        // 314 characters, so 512 is enough.
        char buf[512];
        std::snprintf(buf, sizeof(buf), "%.*f", decimals, v);
        return std::wstring(buf, buf + std::char_traits<char>::length(buf));
    };
    auto appended = [](double v, int decimals) {
        // The two characters already in the string must survive the call; if it overwrote them,
        // substr(2) would cut off real digits and the comparison would fail.
        std::wstring out = L"原：";
        vel::AppendFixed(out, v, decimals);
        return out.substr(2);
    };
    const double values[] = {0,      -0.0,     0.5,     1.5,       2.5,         -2.5,       0.125,     0.375,
                             2.675,  1.005,    1.115,   -1.115,    0.0049999,   -0.001,     999.995,   0.045,
                             1e11,   123456789012.345, 1e15 + 0.5, 4503599627370497.0, 1e300, -1e22, 5e-324, 0.1};
    for (double v : values)
        for (int d = 0; d <= 12; ++d) EXPECT_EQ(appended(v, d), printed(v, d)) << v << " with " << d;
    EXPECT_EQ(appended(1.005, -1), printed(1.005, 2));

    // The fixed seed repeats the same sweep on each run, so a failing value can be found again.
    std::mt19937_64 rnd(34);
    std::uniform_int_distribution<long long> cents(-100000000, 100000000);
    std::uniform_real_distribution<double> any(-1e7, 1e7);
    for (int i = 0; i < 200000; ++i) {
        // Amounts of whole cents and their products with counts and rates,
        // as a list multiplies them, and plain doubles.
        const double amount = static_cast<double>(cents(rnd)) / 100.0;
        // Since 3 and 7 share no factor, the three kinds of value meet all seven decimal counts
        // within 21 rounds. For i = 1 an amount of 10.00 is multiplied by 1.9 and compared with
        // one decimal.
        const double v = i % 3 == 0 ? amount : i % 3 == 1 ? amount * (static_cast<double>(i % 7) + 0.9) : any(rnd);
        const int d = i % 7;
        // ASSERT ends the test at the first difference instead of reporting up to 200000 of them.
        ASSERT_EQ(appended(v, d), printed(v, d)) << v << " with " << d;
    }
}

// What is shown never carries the sign of a value that rounds to nothing.
TEST(Numbers, AShownValueThatRoundsToNothingHasNoSign)
{
    // The sign goes by the rounded text and not by the value: -0.004999 shows as "0.00", but
    // -0.005001 rounds to "-0.01" and keeps it. A null text marks the case whose expectation is
    // built from the currency symbol.
    const struct {
        double value;
        int decimals;
        int symbol;
        const wchar_t* shown;
    } cases[] = {
        {-0.0, 2, 0, L"0.00"},      {-0.001, 2, 0, L"0.00"},   {-0.004999, 2, 0, L"0.00"}, {-0.005001, 2, 0, L"-0.01"},
        {-0.4, 0, 0, L"0"},         {-1e-300, 8, 0, L"0.00000000"}, {-1e-20, 20, 0, L"-0.00000000000000000001"},
        {0.0, 2, 0, L"0.00"},       {-12.5, 2, 0, L"-12.50"},  {-0.0, 2, 1, nullptr},
    };
    for (const auto& c : cases) {
        const CString shown = CUtil::GetFormatString(c.value, c.decimals, c.symbol);
        if (c.shown) EXPECT_EQ(CString(c.shown), shown) << c.value << " with " << c.decimals;
        else EXPECT_EQ(CUtil::GetCurrencySymbol() + L"0.00", shown);
    }
}

TEST(Numbers, DecimalAndNumberTexts)
{
    // IsIntNum lets several points pass where IsDecimal does not, as "1.2.3" shows. Passing either
    // test doesn't prove there is a digit: "." and "-" pass both.
    struct Case { const wchar_t* text; int isDecimal; int isIntNum; };
    const Case cases[] = {
        {L"12.5", 1, 1}, {L"-3", 1, 1}, {L".", 1, 1}, {L"-", 1, 1},
        {L"1.2.3", 0, 1}, {L"1e5", 0, 0}, {L"", 0, 0}, {L"--1", 0, 0},
        {L"+1", 0, 0}, {L" 1", 0, 0}, {L"１２", 0, 0}, {L"12a", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CUtil::IsDecimal(c.text), c.isDecimal) << CString(c.text);
        EXPECT_EQ(CUtil::IsIntNum(c.text), c.isIntNum) << CString(c.text);
    }
}

TEST(Numbers, FloatValueOfTypedAndImportedTexts)
{
    // The text is also an output: currency sign and commas are gone afterwards, while "12.5kg"
    // yields 12.5 and stays as typed. Words, hex and overflow give 0, and the result is 1 even
    // then, so callers can't detect bad input by it.
    struct Case { const wchar_t* text; double value; const wchar_t* left; };
    const Case cases[] = {
        {L"￥1,234.50", 1234.5, L"1234.50"},
        {L"$12", 12.0, L"12"},
        {L"-7.25", -7.25, L"-7.25"},
        {L"12.5kg", 12.5, L"12.5kg"},
        {L"1e3", 1000.0, L"1e3"},
        {L"", 0.0, L""},
        {L"abc", 0.0, L"abc"},
        {L"nan", 0.0, L"nan"},
        {L"inf", 0.0, L"inf"},
        {L"0x10", 0.0, L"0x10"},
        {L"1e999", 0.0, L"1e999"},
    };
    for (const Case& c : cases) {
        CString text = c.text;
        // A start value that no case expects shows that the call really writes the 0 for
        // unreadable text.
        double v = -99;
        EXPECT_EQ(CUtil::GetFloatVal(text, v), 1);
        EXPECT_DOUBLE_EQ(v, c.value) << CString(c.text);
        EXPECT_EQ(text, c.left);
    }
}

TEST(Numbers, ProductCodeCheckDigit)
{
    // Codes are padded with zeros to 12 places before the digit is added. The digits fit the
    // EAN-13 weights 1 and 3: "123" gives 1*3 + 2*1 + 3*3 = 14, and 6 completes 20. The 5 for
    // "12A" fits a letter counted as 0.
    struct Case { const wchar_t* in; const wchar_t* out; };
    const Case cases[] = {
        {L"690123456789", L"6901234567892"},
        {L"123", L"0000000001236"},
        {L"000000000000", L"0000000000000"},
        {L"", L"0000000000000"},
        {L"12A", L"00000000012A5"},
        {L"400638133393", L"4006381333931"},
    };
    for (const Case& c : cases) EXPECT_EQ(CUtil::MakeProdCode(c.in), c.out) << CString(c.in);
}

} // namespace
