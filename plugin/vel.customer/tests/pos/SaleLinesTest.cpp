/*
 * Checks how the rows of a sale grid become the string lines the cashier works with. Each test
 * fills a fake grid, passes its Cell through a lambda as the reader, and compares what
 * BuildSaleLines or BuildEditLines returns with the cells expected. No window or database is
 * involved, so a failure points at the mapping itself.
 */
#include <gtest/gtest.h>

#include "CustomerBLL.h"
#include "pos/PosSaleLines.h"

#include <map>
#include <utility>
#include <vector>

namespace {

using B = CCustomerBLL;

// A grid whose cell (row, col) reads "r<row>c<col>" unless set otherwise, with
// columns scattered so a slot filled from the wrong column shows.
struct SaleLinesGrid {
    // An entry holding an empty string still counts as set, which is how the tests blank a product
    // cell.
    std::map<std::pair<int, int>, CString> set;
    CString Cell(int r, int c) const
    {
        if (auto it = set.find({r, c}); it != set.end()) return it->second;
        CString s;
        s.Format(L"r%dc%d", r, c);
        return s;
    }
};

// Filled by position, with no number repeated; the literal columns 30 to 46 in the tests depend on
// this order.
const vel::pos::SaleLineColumns kSaleLinesCols{30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46};

TEST(SaleLinesTest, EachSlotComesFromItsColumnAndTheRateBecomesAFraction)
{
    struct Case {
        const wchar_t* rate;
        const wchar_t* fraction;
    } cases[] = {{L"85%", L"0.8500"}, {L"100.00%", L"1.0000"}, {L"12.5%", L"0.1250"}, {L"", L"0.0000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.rate).ToUtf8());
        SaleLinesGrid grid;
        grid.set[{0, kSaleLinesCols.rate}] = c.rate;
        const auto lines =
            vel::pos::BuildSaleLines(1, [&](int r, int col) { return grid.Cell(r, col); }, kSaleLinesCols);
        ASSERT_EQ(lines.size(), 1u);
        const auto& l = lines[0];
        ASSERT_EQ(l.size(), static_cast<size_t>(B::SALELINE_COUNT_ALL));
        // Column 39 is absent because the rate is converted, not copied, and is checked on its own
        // below.
        const std::pair<int, int> slotCols[] = {
            {B::SALELINE_NAME, 30},     {B::SALELINE_PROPERTY, 31},      {B::SALELINE_UNIT, 32},
            {B::SALELINE_SHOWUNIT, 33}, {B::SALELINE_COEFFICIENT, 34},   {B::SALELINE_COUNT, 35},
            {B::SALELINE_SHOWCOUNT, 36}, {B::SALELINE_PRICE, 37},        {B::SALELINE_SHOWPRICE, 38},
            {B::SALELINE_DISCOUNTPRICE, 40}, {B::SALELINE_AMOUNT, 41},   {B::SALELINE_REMARK, 42},
            {B::SALELINE_ITEMID, 43},   {B::SALELINE_PRODID, 44},        {B::SALELINE_TYPEFLAG, 45},
            {B::SALELINE_SNO, 46}};
        for (const auto& [slot, col] : slotCols) EXPECT_EQ(l[slot], grid.Cell(0, col)) << "slot " << slot;
        EXPECT_EQ(l[B::SALELINE_DISCOUNTRATE], CString(c.fraction));
        // From here on the slots have no grid column: they hold fixed values or stay empty.
        EXPECT_EQ(l[B::SALELINE_COPIES], CString(L"1"));
        EXPECT_EQ(l[B::SALELINE_COST], CString(L"0"));
        EXPECT_EQ(l[B::SALELINE_BONUS], CString(L"0"));
        EXPECT_TRUE(l[B::SALELINE_PICTURE].IsEmpty());
        EXPECT_TRUE(l[B::SALELINE_ROWID].IsEmpty());
    }
}

TEST(SaleLinesTest, ARowWithoutAProductGivesAnEmptyLineInItsPlace)
{
    SaleLinesGrid grid;
    grid.set[{1, kSaleLinesCols.product}] = L"";
    const auto lines = vel::pos::BuildSaleLines(3, [&](int r, int col) { return grid.Cell(r, col); }, kSaleLinesCols);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0][B::SALELINE_NAME], grid.Cell(0, 30));
    // The fixed "1" and "0" values must be missing here too.
    for (const CString& s : lines[1]) EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(lines[2][B::SALELINE_PRODID], grid.Cell(2, 44));
}

TEST(SaleLinesTest, TheEditLinesCarryTheTenCellsTheLineEditorShowsAndBlankRowsStayBlank)
{
    SaleLinesGrid grid;
    grid.set[{0, kSaleLinesCols.rate}] = L"85.00%";
    grid.set[{1, kSaleLinesCols.product}] = L"";
    const auto lines = vel::pos::BuildEditLines(2, [&](int r, int col) { return grid.Cell(r, col); }, kSaleLinesCols);
    ASSERT_EQ(lines.size(), 2u);
    // Order matters. The rate stays a percentage without its sign, 85.00, where a sale line would
    // hold 0.8500.
    const std::vector<CString> want = {grid.Cell(0, 30), grid.Cell(0, 31), grid.Cell(0, 33), grid.Cell(0, 36),
                                       grid.Cell(0, 38), L"85.00",          grid.Cell(0, 40), grid.Cell(0, 42),
                                       grid.Cell(0, 43), grid.Cell(0, 44)};
    EXPECT_EQ(lines[0], want);
    // A blank row still has ten cells, all empty.
    EXPECT_EQ(lines[1], std::vector<CString>(10));
}

} // namespace
