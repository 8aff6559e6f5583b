// A bill's numbers read as finite exactly when the library reads them so.
#include "BillNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <string>

namespace vel::testing {
namespace {

TEST(BillNumbersTest, FiniteAsTheLibraryReadsIt)
{
    // Length alone must not decide: 400 nines are beyond a double's range of about 1.8e308, 1
    // followed by 299 zeros is within it, and 500 zeros before a 7 are just 7.
    const std::wstring many(400, L'9'), most = L"1" + std::wstring(299, L'0'),
        leadingZeros = std::wstring(500, L'0') + L"7";
    const struct {
        const wchar_t* text;
        bool finite;
    } cases[] = {
        {L"", true},         {L"0", true},           {L"12.50", true},        {L"-3", true},
        {L"+.5", true},      {L".", true},           {L"-", true},            {L"12abc", true},
        {L"1.5e3", true},    {L"1e999", false},      {L"-1E400", false},      {L"  1e999", false},
        {L"inf", false},     {L"-inf", false},       {L"nan", false},         {L"INFINITY", false},
        {L"0x1p99999", false}, {L"0x10", true},      {L"1.e999", false},      {L"abc", true},
        {many.c_str(), false}, {most.c_str(), true}, {leadingZeros.c_str(), true},
    };
    for (const auto& c : cases) {
        // The texts are plain ASCII, so copying them character by character is enough; the cut
        // keeps the long ones readable in a failure message.
        SCOPED_TRACE(std::string(c.text, c.text + std::wcslen(c.text)).substr(0, 40));
        EXPECT_EQ(c.finite, vel::bill::ReadsFinite(c.text));
        // Checked against wcstod as well, so a wrong expectation in the table shows up too.
        EXPECT_EQ(std::isfinite(std::wcstod(c.text, nullptr)) != 0, vel::bill::ReadsFinite(c.text));
    }
}

} // namespace
} // namespace vel::testing
