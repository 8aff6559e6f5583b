// The order editor's lines without a window: what the save gets from what
// the list shows.
#include "CustTestFixture.h"

#include "order/OrderLines.h"

namespace vel::testing {
namespace {

using namespace vel::order;

// Fixture for the tests of COrderLines. Each test makes its own COrderLines, puts rows in with
// PutLine and then reads cells, totals or the saved lines back.
class OrderLinesTest : public CustWindowTest {
protected:
    void SetUp() override
    {
        CustWindowTest::SetUp();
        // The expected texts below take the two decimals set here, such as 4.00 and 20.00.
        SetValue(L"_COUNTDOT", L"2");
        SetValue(L"_PRICEDOT", L"2");
    }
    // Wraps one line in an array, the form PutLine is given. SaleAmount is "0" whatever the count
    // and price, so a row shows an amount other than zero only after CommitQuantity has worked it
    // out.
    static Json::Value Line(const char* name, const char* count, const char* rate, const char* price)
    {
        Json::Value l;
        l["SaleContent"] = name;
        l["SaleCount"] = count;
        l["SaleShowCount"] = count;
        l["Coffient"] = "1";
        l["SaleDiscountRate"] = rate;
        l["SaleDiscountPrice"] = price;
        l["SaleAmount"] = "0";
        l["SKUVal0"] = name;
        Json::Value a(Json::arrayValue);
        a.append(l);
        return a;
    }
};

TEST_F(OrderLinesTest, TheSaveGetsTheRowsWithAProductAndTheirRates)
{
    struct Case {
        const char* rate;
        const wchar_t* saved;
    };
    // The list holds the rate as a percentage and the save gets a fraction with four decimals:
    // 12.5 becomes 0.1250. An empty rate becomes 0.0000, not 1.0000.
    const Case cases[] = {{"85", L"0.8500"}, {"100", L"1.0000"}, {"", L"0.0000"}, {"12.5", L"0.1250"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        COrderLines lines;
        lines.PutLine(-1, Line("绿茶", "2", c.rate, "30"));
        lines.PutLine(-1, Line("", "3", "100", "10"));
        const auto saved = lines.SaveLines();
        ASSERT_EQ(1u, saved.size()) << "a row without a product is not saved, even with a quantity";
        ASSERT_EQ(17u, saved[0].size());
        EXPECT_EQ(CString(c.saved), saved[0][9]);
        EXPECT_EQ(CString(L""), saved[0][16]) << "the save makes the row key";
        ASSERT_EQ(1u, lines.Extras().size());
        EXPECT_EQ("绿茶", lines.Extras()[0]["SKUVal0"].asString()) << "each saved line keeps its own extras";
    }
}

TEST_F(OrderLinesTest, RowsMoveTogetherWithTheirExtras)
{
    COrderLines lines;
    for (const char* n : {"甲", "乙", "丙"}) lines.PutLine(-1, Line(n, "1", "100", "5"));
    // One commit changes three cells: both counts become 4.00 and the amount 4 × 5 = 20.00.
    lines.CommitQuantity(1, L"4");
    EXPECT_EQ(CString(L"4.00"), lines.Cell(1, OC_SHOWCOUNT));
    EXPECT_EQ(CString(L"4.00"), lines.Cell(1, OC_COUNT));
    EXPECT_EQ(CString(L"20.00"), lines.Cell(1, OC_AMOUNT));
    lines.DeleteRow(0);
    ASSERT_EQ(2, lines.RowCount());
    EXPECT_EQ(CString(L"1"), lines.Cell(0, OC_NO));
    EXPECT_EQ("乙", lines.Row(0).extra["SKUVal0"].asString());
    // Clearing empties the row but keeps its place, so two rows remain and 丙 is still row 1.
    lines.ClearRow(0);
    CString count, amount;
    lines.Totals(count, amount);
    EXPECT_EQ(CString(L"1.00"), count);
    EXPECT_EQ(CString(L"0.00"), amount) << "the cleared row counts no more; 丙's amount was never given";
    // A line put over a row replaces it.
    EXPECT_EQ(1, lines.PutLine(1, Line("丁", "2", "100", "5")));
    EXPECT_EQ(CString(L"丁"), lines.Cell(1, OC_NAME));
    EXPECT_EQ(2, lines.RowCount());
}

} // namespace
} // namespace vel::testing
