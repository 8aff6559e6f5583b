// The sale-bill editor's lines and amounts without a window: merging,
// in-place edits, totals, the whole-bill discount and the extras that stay
// with their lines.
#include "DBAdapterFixture.h"

#include "JsonHelper.h"
#include "Util.h"
#include "saleeditor/SaleBillLines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace vel::testing {
namespace {

using namespace vel::saleeditor;

// Feeds JSON shaped like the line editor's output into a fresh CSaleBillLines and checks the cell
// texts, row counts and saved fields that result. Line() builds a one-element array, AddLine or
// ReplaceAll turns such arrays into rows, and the Commit calls, DeleteRow and ClearRow then change
// those rows. What is compared is mostly display text, so prefixes, percent signs and the number
// of decimals are part of what is pinned. The last test needs no rows and calls the free amount
// and date functions directly. The tests share only the settings written in SetUp, which must be
// in place before a row is built.
class SaleBillLinesTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        // The expected texts depend on these two settings: merged quantities read "2.00" and
        // padded prices "1.80" because both are set to 2.
        SetValue(L"_COUNTDOT", L"2");
        SetValue(L"_PRICEDOT", L"2");
    }
    // A line as the line editor sends it.
    static Json::Value Line(const char* prod, const char* item, const char* count, const char* disc,
                            const char* remark = "", const char* unit = "个", const char* sno = "")
    {
        Json::Value l;
        l["SaleContent"] = std::string("茶") + prod;
        l["ProdID"] = prod;
        l["ProdItemID"] = item;
        l["SaleCount"] = count;
        l["SaleShowCount"] = count;
        l["SaleUnit"] = "个";
        l["SaleShowUnit"] = unit;
        l["Coffient"] = "1";
        l["SalePrice"] = "10.00";
        l["SaleShowPrice"] = "10.00";
        l["SaleDiscountPrice"] = disc;
        l["SaleDiscountRate"] = "100.00";
        char amount[32];
        // The amount is worked out here so that a line agrees with itself: count "1.5" at "40.00"
        // gives "60.00". The list price stays at 10.00 whatever disc is, so a test that needs
        // another one must overwrite it.
        std::snprintf(amount, sizeof amount, "%.2f", std::atof(count) * std::atof(disc));
        l["SaleAmount"] = amount;
        l["Remark"] = remark;
        l["SNO"] = sno;
        // A value that differs by product and has no column in these tests; it comes back as
        // EditorFields index 20, which shows whose extras a row holds.
        l["SKUVal0"] = std::string("色") + prod;
        // AddLine is given an array even for a single line, which is why tests reach the line's
        // fields through arr[0u].
        Json::Value arr(Json::arrayValue);
        arr.append(l);
        return arr;
    }
};

// A second line is added to the quantity of an existing row only when product, item, remark, shown
// unit, discounted price and serial number all agree. Each case changes one of these against the
// same first line, so a dropped comparison fails under its own name.
TEST_F(SaleBillLinesTest, ArrivingLineMergesOnlyIntoAnEqualFilledRow)
{
    struct Case {
        const char* what;
        Json::Value second;
        int atRow;
        int rows;           // rows afterwards
        // "2.00" against "1" is deliberate: a merge recalculates the quantity and formats it,
        // while an untouched row keeps the text it arrived with.
        const wchar_t* qty; // row 0 quantity afterwards
        const wchar_t* amount;
    } cases[] = {
        {"same product scanned twice", Line("P1", "", "1", "10.00"), -1, 1, L"2.00", L"20.00"},
        {"another remark", Line("P1", "", "1", "10.00", "赠品"), -1, 2, L"1", L"10.00"},
        {"another discounted price", Line("P1", "", "1", "9.00"), -1, 2, L"1", L"10.00"},
        {"another shown unit", Line("P1", "", "1", "10.00", "", "箱"), -1, 2, L"1", L"10.00"},
        {"another item", Line("P1", "7", "1", "10.00"), -1, 2, L"1", L"10.00"},
        {"another serial number", Line("P1", "", "1", "10.00", "", "个", "SN9"), -1, 2, L"1", L"10.00"},
        {"sent for the filled row itself replaces it", Line("P1", "", "3", "10.00"), 0, 1, L"3", L"30.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSaleBillLines lines;
        lines.AddLine(-1, Line("P1", "", "1", "10.00"));
        const AddResult r = lines.AddLine(c.atRow, c.second);
        EXPECT_EQ(lines.RowCount(), c.rows);
        EXPECT_EQ(lines.Cell(0, COL_SHOWCOUNT), CString(c.qty));
        EXPECT_EQ(lines.Cell(0, COL_AMOUNT), CString(c.amount));
        // Replacing a filled row also leaves one row, but it does not count as a merge, hence the
        // extra test on atRow.
        EXPECT_EQ(r.merged, c.rows == 1 && c.atRow < 0);
    }
}

// Padding only ever adds zeros: "3" becomes 3.00, but "1.234" keeps its third decimal, since
// rounding the text would alter the price it stands for.
TEST_F(SaleBillLinesTest, PricesShowTheirDecimalsWithoutChangingTheirValue)
{
    struct Case {
        const char *price, *disc;
        const wchar_t *shownPrice, *shownDisc;
    } const cases[] = {
        {"1.8", "1.80", L"原：1.80", L"折：1.80"},
        {"3", "2.5", L"原：3.00", L"折：2.50"},
        // Finer than the price decimals: shown as it is stored.
        {"1.234", "1.2", L"原：1.234", L"折：1.20"},
    };
    for (const Case& c : cases) {
        CSaleBillLines lines;
        Json::Value arr = Line("P1", "", "2", c.disc);
        arr[0u]["SaleShowPrice"] = c.price;
        lines.AddLine(-1, arr);
        ASSERT_EQ(1, lines.RowCount());
        EXPECT_EQ(CString(c.shownPrice), lines.Cell(0, COL_SHOWPRICE)) << c.price;
        EXPECT_EQ(CString(c.shownDisc), lines.Cell(0, COL_DISCPRICE)) << c.disc;
    }
}

TEST_F(SaleBillLinesTest, LineForABlankRowMergesElsewhereAndLeavesTheBlankRow)
{
    CSaleBillLines lines;
    lines.AddLine(-1, Line("P1", "", "1", "10.00"));
    lines.AddLine(-1, Json::Value()); // unparsed text: a row of empty texts
    ASSERT_EQ(lines.RowCount(), 2);
    // A blank row is not empty in every column: it still has the default picture and a bare
    // percent sign. The product name is what the tests look at to tell it is blank.
    EXPECT_EQ(lines.Cell(1, COL_PIC), CString(kDefaultPic));
    EXPECT_EQ(lines.Cell(1, COL_DISCRATE), CString(L"%"));
    // Row 1 is named as the target, yet the equal line in row 0 takes the quantity, 1 + 2 = 3.00,
    // and row 1 stays blank instead of being removed.
    lines.AddLine(1, Line("P1", "", "2", "10.00"));
    EXPECT_EQ(lines.Cell(0, COL_SHOWCOUNT), CString(L"3.00"));
    EXPECT_TRUE(lines.Cell(1, COL_NAME).IsEmpty());
    // A product typed without a stored id never merges into another such one.
    Json::Value a = Line("", "", "1", "5.00");
    a[0u]["SaleContent"] = "新货甲";
    Json::Value b = a;
    b[0u]["SaleContent"] = "新货乙";
    lines.AddLine(-1, a);
    lines.AddLine(-1, b);
    EXPECT_EQ(lines.RowCount(), 4);
    // With both ids empty the product name decides: the repeated first name joins row 2, giving 1
    // + 1 = 2.00, while the second name kept a row of its own. Adding at -1 also leaves the blank
    // row 1 unfilled, so the count stays at 4.
    lines.AddLine(-1, a);
    EXPECT_EQ(lines.RowCount(), 4);
    EXPECT_EQ(lines.Cell(2, COL_SHOWCOUNT), CString(L"2.00"));
}

// Rows and extras are parallel lists matched by index, so an operation that changes one must
// change the other, or the editor would show one product's extras on another line.
TEST_F(SaleBillLinesTest, ExtrasStayWithTheirLinesThroughDeleteAndClear)
{
    CSaleBillLines lines;
    SaleLineRow taken; // a purchase-bill line: no extras of its own
    taken.col[COL_NAME] = L"茶P0";
    lines.Append(taken);
    lines.AddLine(-1, Line("P1", "", "1", "10.00"));
    lines.AddLine(-1, Line("P2", "", "1", "10.00"));
    ASSERT_EQ(lines.Extras().size(), 3u);
    // Append stores an empty object for a row without extras. Without that placeholder, the extras
    // of the lines behind it would sit one index too low.
    EXPECT_TRUE(lines.Extra(0).isObject());
    EXPECT_EQ(lines.Extra(0).size(), 0u);
    EXPECT_EQ(lines.EditorFields(2)[20], CString(L"色P2"));

    lines.DeleteRow(0);
    ASSERT_EQ(lines.RowCount(), 2);
    EXPECT_EQ(lines.Extras().size(), 2u);
    // Row numbers are renewed after a delete: the former third line now shows "2" and still brings
    // its own extras along.
    EXPECT_EQ(lines.Cell(1, COL_NO), CString(L"2"));
    EXPECT_EQ(lines.EditorFields(1)[20], CString(L"色P2"));

    // Clearing, unlike deleting, keeps the row, its number and its slot in the extras, and
    // SaveLines still returns an entry for it, so saved entries keep the row indexes.
    lines.ClearRow(0);
    EXPECT_TRUE(lines.Cell(0, COL_NAME).IsEmpty());
    EXPECT_EQ(lines.Cell(0, COL_NO), CString(L"1"));
    EXPECT_EQ(lines.Extras().size(), 2u);
    const auto saved = lines.SaveLines(L"1");
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_TRUE(saved[0][0].IsEmpty());
    EXPECT_EQ(saved[1][0], CString(L"茶P2"));
}

// A new quantity recalculates base quantity and amount: 3 boxes of 12 give 36.00 base units, and 3
// x 10.00 gives 30.00. A new discounted price recalculates rate and amount, 8 / 10 = 80.00% and 2
// x 8 = 16.00, and leaves both quantities as they were. Without a list price the discounted price
// becomes the list price at 100%, and the base price is it divided by the coefficient, 8 / 4 =
// 2.00; a coefficient of 0 leaves it at 8.00.
TEST_F(SaleBillLinesTest, InPlaceQuantityAndDiscountedPrice)
{
    struct Case {
        const char* what;
        int col;
        const wchar_t* text;
        const wchar_t* showPrice; // column 10 before
        const wchar_t* coef;
        const wchar_t *qty, *baseQty, *price, *basePrice, *disc, *rate, *amount;
    } cases[] = {
        {"quantity 3 in boxes of 12", COL_SHOWCOUNT, L"3", L"原：10.00", L"12", L"3.00", L"36.00", L"原：10.00", L"10.00",
         L"折：10.00", L"100.00%", L"30.00"},
        {"quantity cleared", COL_SHOWCOUNT, L"", L"原：10.00", L"1", L"0.00", L"0.00", L"原：10.00", L"10.00",
         L"折：10.00", L"100.00%", L"0.00"},
        {"discounted 8 of 10", COL_DISCPRICE, L"8", L"原：10.00", L"1", L"2", L"2", L"原：10.00", L"10.00", L"折：8.00",
         L"80.00%", L"16.00"},
        {"discounted 8 without a price", COL_DISCPRICE, L"8", L"原：0.00", L"4", L"2", L"2", L"原：8.00", L"2.00",
         L"折：8.00", L"100.00%", L"16.00"},
        {"discounted 8 without a price or rate", COL_DISCPRICE, L"8", L"原：", L"0", L"2", L"2", L"原：8.00", L"8.00",
         L"折：8.00", L"100.00%", L"16.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSaleBillLines lines;
        lines.AddLine(-1, Line("P1", "", "2", "10.00"));
        // SetCell writes the text alone and derives nothing from it, so the starting state can be
        // set up cell by cell before the commit under test.
        lines.SetCell(0, COL_SHOWPRICE, c.showPrice);
        lines.SetCell(0, COL_COEF, c.coef);
        lines.SetCell(0, COL_PRICE, L"10.00");
        if (c.col == COL_SHOWCOUNT) lines.CommitQuantity(0, c.text);
        else lines.CommitDiscountPrice(0, c.text);
        EXPECT_EQ(lines.Cell(0, COL_SHOWCOUNT), CString(c.qty));
        EXPECT_EQ(lines.Cell(0, COL_COUNT), CString(c.baseQty));
        EXPECT_EQ(lines.Cell(0, COL_SHOWPRICE), CString(c.price));
        EXPECT_EQ(lines.Cell(0, COL_PRICE), CString(c.basePrice));
        EXPECT_EQ(lines.Cell(0, COL_DISCPRICE), CString(c.disc));
        EXPECT_EQ(lines.Cell(0, COL_DISCRATE), CString(c.rate));
        EXPECT_EQ(lines.Cell(0, COL_AMOUNT), CString(c.amount));
    }
}

TEST_F(SaleBillLinesTest, TotalsSkipBlankRowsAndSaveLinesCarryTheDoses)
{
    CSaleBillLines lines;
    CString count, amount;
    lines.Totals(count, amount);
    EXPECT_EQ(count, CString(L"0.00"));
    EXPECT_EQ(amount, CString(L"0.00"));
    lines.AddLine(-1, Line("P1", "", "2", "10.00"));
    lines.AddLine(-1, Line("P2", "", "1.5", "40.00"));
    lines.AddLine(-1, Json::Value());
    lines.SetCell(2, COL_SHOWCOUNT, L"99"); // blank row: ignored
    // 2 + 1.5 = 3.50 and 20.00 + 60.00 = 80.00; the 99 in the nameless row must not be counted.
    lines.Totals(count, amount);
    EXPECT_EQ(count, CString(L"3.50"));
    EXPECT_EQ(amount, CString(L"80.00"));
    // Line() gave this row a list price of 10.00; with 40.00 in place, the 30 committed next
    // yields a rate of 30 / 40.
    lines.SetCell(1, COL_SHOWPRICE, L"原：40.00");
    lines.CommitDiscountPrice(1, L"30");
    const auto saved = lines.SaveLines(L"3");
    // The rate is saved as a fraction with four decimals, not as the percentage shown in the cell,
    // and the prices are saved without their display prefix.
    EXPECT_EQ(saved[1][9], CString(L"0.7500"));
    EXPECT_EQ(saved[1][8], CString(L"40.00"));
    EXPECT_EQ(saved[1][10], CString(L"30.00"));
    EXPECT_EQ(saved[1][16], CString(L"3"));
    // A blank row is saved as 23 empty texts; even the argument that fills field 16 of the other
    // rows is left out.
    EXPECT_EQ(saved[2], std::vector<CString>(23));
}

TEST_F(SaleBillLinesTest, AllLinesHandedOverReplaceTheRows)
{
    CSaleBillLines lines;
    lines.AddLine(-1, Line("P9", "", "1", "10.00"));
    CString cust;
    // An empty array is refused and the existing rows survive, so the return value must be checked
    // before relying on the customer name.
    EXPECT_FALSE(lines.ReplaceAll(Json::Value(Json::arrayValue), cust));
    EXPECT_EQ(lines.RowCount(), 1);
    Json::Value arr = CJsonHelper::ParseJsonData(
        L"[{\"SaleContent\":\"甲\",\"SaleDiscountRate\":0.9,\"SaleUnit\":\"个\",\"SaleShowUnit\":\"箱\",\"Coffient\":\"6\","
        L"\"SKUVal1\":\"红\",\"CustName\":\"张三\"},{\"SaleContent\":\"乙\",\"CustName\":\"李四\",\"DeductCount\":2}]");
    ASSERT_TRUE(lines.ReplaceAll(arr, cust));
    // Both entries name a customer, and the later one wins.
    EXPECT_EQ(cust, CString(L"李四"));
    ASSERT_EQ(lines.RowCount(), 2);
    // Here the rate arrives as a fraction, so 0.9 shows as 90.0%, and a missing rate shows as
    // 0.0%, not as full price.
    EXPECT_EQ(lines.Cell(0, COL_DISCRATE), CString(L"90.0%"));
    EXPECT_EQ(lines.Cell(1, COL_DISCRATE), CString(L"0.0%"));
    EXPECT_EQ(lines.Cell(0, COL_COEF), CString(L"6"));
    // Missing fields do not share one default: cost and serial number become "0", while the deduct
    // count stays empty.
    EXPECT_EQ(lines.Cell(0, COL_COST), CString(L"0"));
    EXPECT_EQ(lines.Cell(0, COL_SNO), CString(L"0"));
    EXPECT_TRUE(lines.Cell(0, COL_DEDUCT).IsEmpty());
    EXPECT_EQ(lines.Cell(1, COL_DEDUCT), CString(L"2"));
    EXPECT_EQ(lines.EditorFields(0)[21], CString(L"红"));
    EXPECT_EQ(lines.Extras().size(), 2u);
}

TEST_F(SaleBillLinesTest, WholeBillDiscountAndBalance)
{
    // Total 200 at 90 %: 180 after discount, received 180 with recall on.
    EXPECT_DOUBLE_EQ(DiscountedAmount(200, 90), 180);
    // The received amount is the discounted amount times the second argument, 180 x 2 = 360.00;
    // with recall off it is a plain "0" without decimals.
    EXPECT_EQ(RecalledReceived(180, 1, true), CString(L"180.00"));
    EXPECT_EQ(RecalledReceived(180, 2, true), CString(L"360.00"));
    EXPECT_EQ(RecalledReceived(180, 1, false), CString(L"0"));
    EXPECT_EQ(RateFromDiscounted(200, 150), CString(L"75.000000"));
    // A total of zero yields a rate of 100 instead of a division by zero.
    EXPECT_EQ(RateFromDiscounted(0, 150), CString(L"100.000000"));
    struct Deduct {
        double discounted, received, balance, suggested;
    } suggestions[] = {{80, 20, 50, 50}, {80, 20, 100, 60}};
    // The suggestion is the smaller of the balance and what is still unpaid: 80 - 20 = 60, so a
    // balance of 50 caps it and a balance of 100 does not.
    for (const Deduct& d : suggestions)
        EXPECT_DOUBLE_EQ(SuggestedDeduct(d.discounted, d.received, d.balance), d.suggested);
    EXPECT_DOUBLE_EQ(DeductLimit(100, 30, L"0"), 100);
    // The second amount raises the limit only when the text is not "0": 100 + 30 = 130.
    EXPECT_DOUBLE_EQ(DeductLimit(100, 30, L"12"), 130);
    const COleDateTime now(2026, 3, 20, 12, 0, 0);
    EXPECT_EQ(DaysApart(COleDateTime(2026, 3, 12, 12, 0, 0), now), 8);
    EXPECT_EQ(DaysApart(COleDateTime(2026, 3, 13, 12, 0, 0), now), 7);
    // The result is signed: a first date later than the second gives a negative count, so callers
    // cannot treat it as a plain distance.
    EXPECT_EQ(DaysApart(COleDateTime(2026, 3, 28, 12, 0, 0), now), -8);
}

} // namespace
} // namespace vel::testing
