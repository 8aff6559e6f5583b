#include "Util.h"

#include <gtest/gtest.h>

namespace {

TEST(Numbers, FormatWithDecimals)
{
    struct Case { double value; int decimals; const wchar_t* text; };
    const Case cases[] = {
        {3.14159, 3, L"3.142"}, {3.14159, -1, L"3.14"}, {3.14159, 0, L"3"},
        {-2.5, 1, L"-2.5"},     {1234.5, 2, L"1234.50"}, {0.0, 4, L"0.0000"},
    };
    for (const Case& c : cases) EXPECT_EQ(CUtil::GetFormatString(c.value, c.decimals, 0), c.text) << c.value;
    CString symbol = CUtil::GetCurrencySymbol();
    EXPECT_FALSE(symbol.IsEmpty());
    EXPECT_EQ(CUtil::GetFormatString(1234.5, 2, 1), symbol + L"1234.50");
}

TEST(Numbers, DecimalAndNumberTexts)
{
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
        double v = -99;
        EXPECT_EQ(CUtil::GetFloatVal(text, v), 1);
        EXPECT_DOUBLE_EQ(v, c.value) << CString(c.text);
        EXPECT_EQ(text, c.left);
    }
}

TEST(Numbers, ProductCodeCheckDigit)
{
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
