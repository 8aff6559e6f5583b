// The line and totals arithmetic every bill editor shares, with the shop's
// decimals as a test shop sets them.
#include "BillGridMath.h"

#include "Util.h"

#include <gtest/gtest.h>

namespace {

using namespace vel::billedit;

class BillGridMathTest : public ::testing::Test {
protected:
    // The decimals are settings kept outside the test object, so the old values are read before 3
    // and 2 are set, and TearDown writes them back for whatever runs next.
    void SetUp() override
    {
        m_count = CUtil::GetMemoryValue(L"_COUNTDOT");
        m_price = CUtil::GetMemoryValue(L"_PRICEDOT");
        CUtil::CreateMemoryMapping(L"_COUNTDOT", L"3");
        CUtil::CreateMemoryMapping(L"_PRICEDOT", L"2");
    }
    void TearDown() override
    {
        CUtil::CreateMemoryMapping(L"_COUNTDOT", m_count);
        CUtil::CreateMemoryMapping(L"_PRICEDOT", m_price);
    }
    CString m_count, m_price;
};

TEST_F(BillGridMathTest, AQuantitySetsTheCountInBaseUnitsAndTheAmount)
{
    // The price belongs to the unit sold, not the base unit: 1.5 boxes of twelve at 30 count 18
    // pieces but cost 1.5 x 30 = 45. For 0.3333 x 3 the count is 0.9999, shown as 1.000;
    // multiplying the shown 0.333 would give 0.999.
    struct Case {
        double quantity, coefficient, price;
        const wchar_t *shown, *count, *amount;
    } const cases[] = {
        {2, 1, 9.5, L"2.000", L"2.000", L"19.00"},
        {1.5, 12, 30, L"1.500", L"18.000", L"45.00"},  // boxes of twelve
        {0.3333, 3, 3, L"0.333", L"1.000", L"1.00"},    // the typed value is multiplied, not the shown one
        {0, 6, 5, L"0.000", L"0.000", L"0.00"},
        {-2, 1, 4.25, L"-2.000", L"-2.000", L"-8.50"},  // a returned line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.quantity << " x " << c.price);
        const QuantityCells cells = QuantityChanged(c.quantity, c.coefficient, c.price);
        EXPECT_EQ(CString(c.shown), cells.showCount);
        EXPECT_EQ(CString(c.count), cells.count);
        EXPECT_EQ(CString(c.amount), cells.amount);
    }
}

TEST_F(BillGridMathTest, ADiscountedPriceSetsTheRateOrBecomesThePriceOfALineWithout)
{
    // The rate is the new price over the one before, 8 / 10 = 80%, and the amount is price times
    // quantity, 8 x 3 = 24. With no price before, the typed one becomes the list price at 100%,
    // and the base price is its share per base unit, 24 / 12 = 2; a coefficient of 0 counts as 1
    // there, so 7 stays 7.
    struct Case {
        const char* what;
        double price, before, coefficient, quantity;
        bool adopt;
        const wchar_t *rate, *amount;
        bool adopted;
        const wchar_t *list, *base;
    } const cases[] = {
        {"discount", 8, 10, 1, 3, true, L"80.00%", L"24.00", false, L"", L""},
        {"mark-up", 12.5, 10, 1, 2, true, L"125.00%", L"25.00", false, L"", L""},
        {"no price before: taken over", 24, 0, 12, 2, true, L"100.00%", L"48.00", true, L"24.00", L"2.00"},
        {"no price before, no unit coefficient", 7, 0, 0, 1, true, L"100.00%", L"7.00", true, L"7.00", L"7.00"},
        {"no price before, nothing typed", 0, 0, 1, 4, false, L"100.00%", L"0.00", false, L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PriceCells cells = DiscountPriceChanged(c.price, PriceText(c.price), c.before, c.coefficient, c.quantity, c.adopt);
        EXPECT_EQ(CString(c.rate), cells.rate);
        EXPECT_EQ(CString(c.amount), cells.amount);
        EXPECT_EQ(c.adopted, cells.adopted);
        EXPECT_EQ(CString(c.list), cells.listPrice);
        EXPECT_EQ(CString(c.base), cells.basePrice);
    }
}

TEST_F(BillGridMathTest, TotalsAndWholeBillDiscount)
{
    CTotals sums;
    EXPECT_EQ(CString(L"0.000"), sums.Count());
    EXPECT_EQ(CString(L"0.00"), sums.Amount());
    // The cells are added as text: 19.25 + 0.125 = 19.375, which reads 19.38 with two decimals.
    sums.Add(L"2", L"19.25");
    sums.Add(L"1.5", L"0.125");
    sums.Add(L"", L"");  // an empty cell adds nothing
    EXPECT_EQ(CString(L"3.500"), sums.Count());
    EXPECT_EQ(CString(L"19.38"), sums.Amount());

    // Rate and amount undo each other: 90% of 200 is 180, and 180 of 200 is 90% again, written
    // with six decimals.
    EXPECT_DOUBLE_EQ(180, DiscountedAmount(200, 90));
    EXPECT_EQ(CString(L"90.000000"), RateFromDiscounted(200, 180));
    EXPECT_EQ(CString(L"100.000000"), RateFromDiscounted(0, 50)) << "no total: the rate reads 100%";
    // The balance covers what is still unpaid, but no more than it holds: 100 - 30 leaves 70, so
    // 50 covers 50 and 500 covers 70.
    struct Cover {
        double discounted, paid, balance, covered;
    } const covers[] = {{100, 30, 50, 50}, {100, 30, 500, 70}, {100, 100, 50, 0}, {100, 0, 0, 0}};
    for (const Cover& c : covers) EXPECT_DOUBLE_EQ(c.covered, BalanceCover(c.discounted, c.paid, c.balance));
}

} // namespace
