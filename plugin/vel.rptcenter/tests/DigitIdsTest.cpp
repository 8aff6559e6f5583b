// The value the report readers key a digit id by: digits alone up to a
// bound, every other text left to the readers' text keys.
#include "RptSqlText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace vel::testing {
namespace {

TEST(DigitTextValueTest, DigitsUpToTheBoundHaveTheirValueAndNothingElseHasOne)
{
    constexpr uint64_t kIds = (1ULL << 57) - 1;           // the sales readers' bound
    constexpr uint64_t kPairs = 9999999999999999999ULL;   // nineteen digits, the profit readers'
    struct Case {
        std::string_view text;
        uint64_t most;
        bool digits;
        uint64_t value;
    } const cases[] = {
        {"", kIds, true, 0},
        {"0", kIds, true, 0},
        {"007", kIds, true, 7},
        {"00000000000000000000000000000000000000000001", kPairs, true, 1},
        {"144115188075855871", kIds, true, kIds},        // 2^57 - 1
        {"144115188075855872", kIds, false, 0},          // one more
        {"9999999999999999999", kPairs, true, kPairs},
        {"10000000000000000000", kPairs, false, 0},      // twenty significant digits
        {"18446744073709551616", UINT64_MAX, false, 0},  // past 64 bits
        {"12a4", kIds, false, 0},
        {"-12", kIds, false, 0},
        {" 12", kIds, false, 0},
        {"１２", kIds, false, 0},                         // full-width digits are text
    };
    for (const Case& c : cases) {
        uint64_t value = 12345;
        EXPECT_EQ(c.digits, vel::rpt::DigitTextValue(c.text, c.most, value)) << c.text;
        if (c.digits) EXPECT_EQ(c.value, value) << c.text;
    }
}

} // namespace
} // namespace vel::testing
