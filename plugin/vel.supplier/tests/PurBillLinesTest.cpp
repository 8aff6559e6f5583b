// The purchase bill's lines without a window: which arriving line merges
// into which row, replacing a row, the in-place edits, deleting and
// emptying rows, totals and what a save and the line editor read back.
#include "PurEditorFixture.h"

#include "purbill/PurBillLines.h"

namespace vel::testing {
namespace {

using namespace vel::purbill;
using vel::purline::PurBillLine;

// Feeds purchase lines into CPurBillLines objects and reads the resulting rows back as formatted
// texts. Each test fills a lines object of its own through AddLine, changes it by row index, and
// then compares cells, totals or the lists handed to the line editor and the save. The merge and
// edit rules are tables of cases, so a new rule is a new table row. The last test calls free
// functions for discount and balance and needs no rows.
class PurBillLinesTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        // The expected texts, such as 5.00 or 120.00, rest on these two settings of two decimals;
        // another value here changes nearly every comparison below.
        SetValue(L"_COUNTDOT", L"2");
        SetValue(L"_PRICEDOT", L"2");
    }
    // Passes disc as both the undiscounted and the discounted price and 1 as the unit's ratio, so
    // shown count and base count agree and the rate is 100%. The item id is set afterwards because
    // it is not among the arguments given to PurLine.
    static PurBillLine L(const wchar_t* name, const wchar_t* prod, double count, double disc, const wchar_t* remark = L"",
                         const wchar_t* unit = L"个", const wchar_t* sno = L"", const wchar_t* item = L"")
    {
        PurBillLine l = PurLine(name, prod, count, disc, disc, remark, unit, 1, sno);
        l.prodItemID = item;
        return l;
    }
};

// One arriving line and what it must leave behind: rows is 1 when it merged and 2 when it stood
// alone, and firstCount is row 0's shown count afterwards.
struct MergeCase {
    const char* what;
    PurBillLine second;
    int rows;          // after the second line
    const wchar_t* firstCount;
};

TEST_F(PurBillLinesTest, AnAppendedLineMergesOnlyIntoAnEqualRow)
{
    // The first line is 2 pieces at 10 and the second brings 3, so a merge shows 5.00 and a
    // separate row leaves 2.00. The 9.5 case differs in the undiscounted price as well, since L
    // sets both.
    const MergeCase cases[] = {
        {"same line", L(L"茶", L"P1", 3, 10), 1, L"5.00"},
        {"other remark", L(L"茶", L"P1", 3, 10, L"赠品"), 2, L"2.00"},
        {"other discounted price", L(L"茶", L"P1", 3, 9.5), 2, L"2.00"},
        {"other unit", L(L"茶", L"P1", 3, 10, L"", L"箱"), 2, L"2.00"},
        {"other serial numbers", L(L"茶", L"P1", 3, 10, L"", L"个", L"SN1"), 2, L"2.00"},
        {"other item", L(L"茶", L"P1", 3, 10, L"", L"个", L"", L"I1"), 2, L"2.00"},
        {"other product", L(L"茶", L"P9", 3, 10), 2, L"2.00"},
        // Products not in the shop yet have no id: another name is another line.
        {"new product of another name", L(L"咖啡", L"", 3, 10), 2, L"2.00"},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.what);
        CPurBillLines lines;
        // When the second line has no product id the first must have none either, so that the name
        // is the one difference tested.
        const PurBillLine first = c.second.prodID.IsEmpty() ? L(L"茶", L"", 2, 10) : L(L"茶", L"P1", 2, 10);
        lines.AddLine(-1, first);
        const AddResult r = lines.AddLine(-1, c.second);
        ASSERT_EQ(c.rows, lines.RowCount());
        EXPECT_EQ(c.rows == 1, r.merged);
        EXPECT_EQ(CString(c.firstCount), lines.Cell(0, COL_SHOWCOUNT));
        if (c.rows == 1) {
            // A merge has to recompute the base count and the amount too: 2 + 3 = 5 pieces at 10
            // give 50.00.
            EXPECT_EQ(CString(L"5.00"), lines.Cell(0, COL_COUNT));
            EXPECT_EQ(CString(L"50.00"), lines.Cell(0, COL_AMOUNT));
        } else {
            EXPECT_EQ(CString(L"2"), lines.Cell(1, COL_NO));
        }
    }
}

// An existing row's index overwrites that row even when the result equals another row, so row 0
// keeps 2.00 here and does not grow to 6.00. Both -1 and the row count append.
TEST_F(PurBillLinesTest, ALineSentToARowReplacesItAndNeverMerges)
{
    CPurBillLines lines;
    lines.AddLine(-1, L(L"茶", L"P1", 2, 10));
    lines.AddLine(-1, L(L"咖啡", L"P2", 1, 30));
    // Row 1 becomes a line equal to row 0: it is replaced, not merged.
    const AddResult r = lines.AddLine(1, L(L"茶", L"P1", 4, 10));
    EXPECT_FALSE(r.merged);
    ASSERT_EQ(2, lines.RowCount());
    EXPECT_EQ(CString(L"2.00"), lines.Cell(0, COL_SHOWCOUNT));
    EXPECT_EQ(CString(L"茶"), lines.Cell(1, COL_NAME));
    EXPECT_EQ(CString(L"4.00"), lines.Cell(1, COL_SHOWCOUNT));
    EXPECT_EQ(CString(L"2"), lines.Cell(1, COL_NO));
    // The row count as index appends (the line editor's new line).
    lines.AddLine(2, L(L"糖", L"P4", 1, 1));
    EXPECT_EQ(3, lines.RowCount());
    EXPECT_EQ(CString(L"3"), lines.Cell(2, COL_NO));
    // A record's texts are shown as they came; a missing picture is the default one.
    EXPECT_EQ(CString(L"原：10.00"), lines.Cell(0, COL_SHOWPRICE));
    EXPECT_EQ(CString(L"折：10.00"), lines.Cell(0, COL_DISCPRICE));
    EXPECT_EQ(CString(L"100.00%"), lines.Cell(0, COL_DISCRATE));
    EXPECT_EQ(CString(kDefaultPic), lines.Cell(0, COL_PIC));
    EXPECT_EQ(CString(L"修改"), lines.Cell(0, COL_MODIFY));
}

TEST_F(PurBillLinesTest, DeletingAndEmptyingRows)
{
    CPurBillLines lines;
    // The name also serves as product id, which keeps the four lines from merging.
    for (const wchar_t* name : {L"甲", L"乙", L"丙", L"丁"}) lines.AddLine(-1, L(name, name, 1, 10));
    lines.DeleteRow(1);
    ASSERT_EQ(3, lines.RowCount());
    // Numbers are closed up after a deletion: rows 1, 3 and 4 become 1, 2 and 3.
    for (int r = 0; r < 3; ++r) {
        CString no;
        no.Format(L"%d", r + 1);
        EXPECT_EQ(no, lines.Cell(r, COL_NO));
    }
    EXPECT_EQ(CString(L"丙"), lines.Cell(1, COL_NAME));
    // Unlike DeleteRow, ClearRow keeps the row and its number and blanks the contents.
    lines.ClearRow(0);
    EXPECT_EQ(CString(L"1"), lines.Cell(0, COL_NO));
    EXPECT_TRUE(lines.Cell(0, COL_NAME).IsEmpty());
    CString count, amount;
    lines.Totals(count, amount);
    // Two filled rows of 1 piece at 10 remain, hence 2.00 and 20.00.
    EXPECT_EQ(CString(L"2.00"), count) << "an empty row counts for nothing";
    EXPECT_EQ(CString(L"20.00"), amount);
    // A save gets an empty entry for the empty row, 22 texts for the others.
    const auto save = lines.SaveLines();
    ASSERT_EQ(3u, save.size());
    // The cleared row's entry has 22 texts as well, with the name and the product id at index 15
    // blank. Entry and row indexes therefore stay in step, and 丙 is found at 1.
    EXPECT_EQ(22u, save[0].size());
    EXPECT_TRUE(save[0][0].IsEmpty() && save[0][15].IsEmpty());
    EXPECT_EQ(CString(L"丙"), save[1][0]);
}

struct EditCase {
    const char* what;
    double price; // undiscounted price of the row
    int col;
    const wchar_t* typed;
    const wchar_t* showCount;
    const wchar_t* count;
    const wchar_t* showPrice;
    const wchar_t* basePrice;
    const wchar_t* disc;
    const wchar_t* rate;
    const wchar_t* amount;
};

// Worked from 2 boxes of 12 at 120: 3 boxes are 36 pieces and 360.00. A discounted price of 90 is
// 90 / 120 = 75%, and 2 x 90 = 180.00, while the base price stays 120 / 12 = 10.00. On a line
// without a price, 60 becomes the price itself, so the base price is 60 / 12 = 5.00 and the rate
// stays 100%. Emptied text counts as zero.
TEST_F(PurBillLinesTest, EditsInPlaceFollowTheirArithmetic)
{
    // A box of 12 at 120 a box, 2 boxes.
    const EditCase cases[] = {
        {"count", 120, COL_SHOWCOUNT, L"3", L"3.00", L"36.00", L"原：120.00", L"10.00", L"折：120.00", L"100.00%", L"360.00"},
        {"count emptied", 120, COL_SHOWCOUNT, L"", L"0.00", L"0.00", L"原：120.00", L"10.00", L"折：120.00", L"100.00%", L"0.00"},
        {"discounted price", 120, COL_DISCPRICE, L"90", L"2.00", L"24.00", L"原：120.00", L"10.00", L"折：90.00", L"75.00%", L"180.00"},
        // Without a price the typed one becomes the price and the base price.
        {"price on a free line", 0, COL_DISCPRICE, L"60", L"2.00", L"24.00", L"原：60.00", L"5.00", L"折：60.00", L"100.00%", L"120.00"},
        {"price emptied on a free line", 0, COL_DISCPRICE, L"", L"2.00", L"24.00", L"原：0.00", L"0.00", L"折：0.00", L"100.00%", L"0.00"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        CPurBillLines lines;
        lines.AddLine(-1, PurLine(L"茶", L"P1", 2, c.price, c.price, L"", L"箱", 12));
        if (c.col == COL_SHOWCOUNT) lines.CommitCount(0, c.typed);
        else lines.CommitDiscountPrice(0, c.typed);
        EXPECT_EQ(CString(c.showCount), lines.Cell(0, COL_SHOWCOUNT));
        EXPECT_EQ(CString(c.count), lines.Cell(0, COL_COUNT));
        EXPECT_EQ(CString(c.showPrice), lines.Cell(0, COL_SHOWPRICE));
        EXPECT_EQ(CString(c.basePrice), lines.Cell(0, COL_PRICE));
        EXPECT_EQ(CString(c.disc), lines.Cell(0, COL_DISCPRICE));
        EXPECT_EQ(CString(c.rate), lines.Cell(0, COL_DISCRATE));
        EXPECT_EQ(CString(c.amount), lines.Cell(0, COL_AMOUNT));
    }
}

TEST_F(PurBillLinesTest, TheLineEditorAndTheSaveReadTheRowsTexts)
{
    CPurBillLines lines;
    PurBillLine l = PurLine(L"手机", L"P3", 1, 1000, 900, L"样机", L"个", 1, L"SN1", L"9");
    l.prodItemID = L"I7";
    l.orderID = L"4";
    l.rowID = L"K-1";
    l.property = L"黑";
    lines.AddLine(-1, l);
    const std::vector<CString> ed = lines.EditorFields(0);
    // Whole lists are compared because the readers go by position: a text moved or added shifts
    // all that follow. The row id K-1 appears twice, at indexes 17 and 20.
    const std::vector<CString> want{L"手机", L"黑", L"个", L"个", L"1.00", L"1.00", L"1.00", L"1000.00", L"1000.00",
                                    L"90.00", L"900.00", L"900.00", L"样机", kDefaultPic, L"I7", L"P3", L"4", L"K-1",
                                    L"9", L"SN1", L"K-1"};
    EXPECT_EQ(want, ed);
    const auto save = lines.SaveLines();
    ASSERT_EQ(1u, save.size());
    // Same order as the editor's list, with two differences: the discount is the fraction 0.9000
    // where the editor gets 90.00, and a blank 22nd text follows.
    const std::vector<CString> saved{L"手机", L"黑", L"个", L"个", L"1.00", L"1.00", L"1.00", L"1000.00", L"1000.00",
                                     L"0.9000", L"900.00", L"900.00", L"样机", kDefaultPic, L"I7", L"P3", L"4", L"K-1",
                                     L"9", L"SN1", L"K-1", L""};
    EXPECT_EQ(saved, save[0]);
}

TEST_F(PurBillLinesTest, WholeBillArithmetic)
{
    // 180 of 200 is 90%, kept to six decimals. A total of zero cannot be divided by and yields
    // 100.
    EXPECT_EQ(CString(L"90.000000"), RateFromDiscounted(200, 180));
    EXPECT_EQ(CString(L"100.000000"), RateFromDiscounted(0, 50)) << "no total: the rate shows 100%";
    // The balance button proposes what the unpaid part allows.
    EXPECT_DOUBLE_EQ(50, ProposedBalanceUse(100, 30, 50));
    // The proposal is the smaller of the balance and the unpaid part: 100 - 30 leaves 70, so a
    // balance of 50 is used whole and one of 500 is cut to 70.
    EXPECT_DOUBLE_EQ(70, ProposedBalanceUse(100, 30, 500));
    // With a bill id the 30 already used is added back to the 50 left, giving 80; the id 0 stands
    // for a bill not saved yet and gets 50.
    EXPECT_DOUBLE_EQ(80, BalanceUseLimit(50, 30, L"7")) << "a saved bill may use again what it used";
    EXPECT_DOUBLE_EQ(50, BalanceUseLimit(50, 30, L"0"));
}

} // namespace
} // namespace vel::testing
