// The line editor's arithmetic, kinds, loading and records, without windows.
#include "DBAdapterFixture.h"

#include "Encode.h"
#include "Util.h"
#include "salebill/BillLineModel.h"

#include <gtest/gtest.h>

namespace vel::testing {
namespace {

using namespace vel::saleentry;

// Fixes counts and prices at two decimals, so that expected texts such as 180.00 don't depend on
// stored settings. A test that needs another precision sets it again at its start.
class BillLineModelTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        SetValue(L"_COUNTDOT", L"2");
        SetValue(L"_PRICEDOT", L"2");
    }
    // A key missing from the record reads as empty text, the same as an empty value. Tests that
    // care about the difference ask isMember.
    static CString S(const Json::Value& v, const char* k) { return CString(v[k].asString().c_str()); }
};

// One table covers five rules. An empty expected text means that the rule leaves that field unset,
// so the caller has nothing to write there.
TEST_F(BillLineModelTest, ArithmeticBetweenTheFields)
{
    struct Case {
        const char* what;
        int rule; // 0 price/rate, 1 count, 2 discount price left, 3 amount left, 4 second unit left
        // What x holds depends on the rule: the rate for 0, the discount price for 1 and 2, the
        // amount for 3 and the second unit's count for 4, where y is its price.
        double count, price, x, y;
        const wchar_t *rate, *disc, *amount, *newPrice, *secAmount;
    } cases[] = {
        {"price 100 at 90%", 0, 2, 100, 90, 0, L"", L"90.00", L"180.00", L"", L""},
        {"rate works on p x r, not the rounded price", 0, 3, 10, 33.33, 0, L"", L"3.33", L"10.00", L"", L""},
        {"count 4 of 72", 1, 4, 0, 72, 0, L"", L"", L"288.00", L"", L""},
        {"discount price 8 of 10", 2, 3, 10, 8, 0, L"80.00", L"", L"24.00", L"", L""},
        {"discount price without a price", 2, 5, 0, 12, 0, L"100.00", L"", L"60.00", L"", L""},
        {"amount 24 for 3 of 10", 3, 3, 10, 24, 0, L"80.00", L"8.00", L"", L"", L""},
        {"amount 0", 3, 3, 10, 0, 0, L"100.00", L"0.00", L"", L"", L""},
        {"amount on a return line", 3, -2, 10, -16, 0, L"100.00", L"0.00", L"", L"", L""},
        {"second unit 2.5 x 4 over count 5", 4, 5, 0, 2.5, 4, L"", L"", L"", L"2.00", L"10.00"},
        {"second unit with count 0", 4, 0, 0, 2, 3, L"", L"", L"", L"0.00", L"6.00"},
    };
    for (const Case& c : cases) {
        Amounts a;
        switch (c.rule) {
        // The amount is taken from the unrounded product. 3 x 10 x 33.33 percent is 9.999 and
        // gives 10.00, while three times the rounded price of 3.33 would give 9.99.
        case 0: a = OnPriceOrRateChanged(c.count, c.price, c.x); break;
        case 1: a = OnCountChanged(c.count, c.x); break;
        // 8 of 10 is a rate of 80. With a price of 0 there is nothing to divide by, so the rate
        // stays 100 and the amount still follows, 5 x 12 = 60.
        case 2: a = OnDiscountPriceLeft(c.count, c.price, c.x); break;
        // 24 / 3 is 8 a piece, or 80 percent of 10. An amount of 0 or a negative one isn't
        // divided: the rate goes to 100 and the discount price to 0.
        case 3: a = OnAmountLeft(c.count, c.price, c.x); break;
        // The second unit sets the main price: 2.5 x 4 = 10, spread over a count of 5, is 2.00.
        // With a count of 0 the price is 0.00, but the second amount of 6.00 is kept.
        default: a = OnSecondLeft(c.count, c.x, c.y); break;
        }
        EXPECT_EQ(CString(c.rate), a.rate) << c.what;
        EXPECT_EQ(CString(c.disc), a.discPrice) << c.what;
        EXPECT_EQ(CString(c.amount), a.amount) << c.what;
        EXPECT_EQ(CString(c.newPrice), a.price) << c.what;
        EXPECT_EQ(CString(c.secAmount), a.secAmount) << c.what;
    }
}

// Several flags may be set, and the first match wins: attributes come before serials, serials
// before the second unit, and a card before the deduct count. Without a product the flags don't
// matter and the line is plain.
TEST_F(BillLineModelTest, FirstKindThatAppliesChoosesRowsAndHeight)
{
    struct Case {
        int flags;
        bool product;
        // The number of attribute names changes the height but not the kind: three names need 230,
        // none leaves the plain 160.
        int names;
        bool deduct, order;
        LineKind kind;
        int height;
    } cases[] = {
        {0x10 | 8, true, 3, false, false, LineKind::SkuAttrs, 230},
        {0x10, true, 0, false, false, LineKind::SkuAttrs, 160},
        {8 | 0x20, true, 0, true, false, LineKind::Serials, 200},
        {0x20, true, 0, false, false, LineKind::SecUnit, 200},
        {0x200, true, 0, true, false, LineKind::Card, 230},
        {0, true, 0, true, false, LineKind::DeductCount, 200},
        {0, true, 0, true, true, LineKind::Plain, 160},
        {0x10 | 0x400, false, 2, true, false, LineKind::Plain, 160},
        {64 | 128, true, 0, false, false, LineKind::Plain, 160},
    };
    for (const Case& c : cases) {
        const KindChoice k = ChooseKind(c.flags, c.product, c.names, c.deduct, c.order);
        EXPECT_EQ(c.kind, k.kind) << "flags " << c.flags;
        EXPECT_EQ(c.height, k.height) << "flags " << c.flags;
    }
}

// The setting is two numbers parted by a bar. 1|50 takes a percentage, so 3 gives 1.5, while 0|2
// gives 2 for a count of 3 and of 40 alike. A setting without its second number, or none at all,
// gives 0.
TEST_F(BillLineModelTest, DeductCountFollowsTheSetting)
{
    SetValue(L"_COUNTDOT", L"1");
    struct Case {
        const wchar_t* setting;
        double count;
        const wchar_t* expected;
    } cases[] = {
        {L"1|50", 3, L"1.5"}, {L"0|2", 3, L"2.0"}, {L"0|2", 40, L"2.0"}, {L"3|10", 20, L"2.0"}, {L"1", 3, L"0.0"}, {L"", 3, L"0.0"},
    };
    for (const Case& c : cases) {
        const CString plain(c.setting);
        // An absent setting is passed on as an empty string, not as encoded empty text.
        const CString encoded = plain.IsEmpty() ? CString() : CEncode::EncodeBase64(plain, plain.GetLength());
        EXPECT_EQ(CString(c.expected), CountText(DeductCountFor(ParseDeductSetting(encoded), c.count)))
            << CString(c.setting).ToUtf8();
    }
}

// Full-width and plain separators, including both kinds of full stop, end up as commas. Outer
// spaces and empty entries are dropped, so X,,Y, counts as 2. A plain apostrophe is replaced by a
// typographic one.
TEST_F(BillLineModelTest, SerialsAreJoinedByPlainCommas)
{
    struct Case {
        const wchar_t* typed;
        const wchar_t* joined;
        int n;
    } cases[] = {
        {L"A1，B2;C3", L"A1,B2,C3", 3}, {L" S1；S2。S3.S4 ", L"S1,S2,S3,S4", 4}, {L"X,,Y,", L"X,Y", 2},
        {L"", L"", 0},                  {L"O'Neil", L"O’Neil", 1},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that the count is written even when there are no serials.
        int n = -1;
        EXPECT_EQ(CString(c.joined), CleanSerials(c.typed, n)) << CString(c.typed).ToUtf8();
        EXPECT_EQ(c.n, n) << CString(c.typed).ToUtf8();
    }
}

// The start day counts as the first day: 30 days from 1 March end on 30 March, and 1 day ends on
// the day it starts. 0 days stand for a hundred years, where 29 February falls back to the 28th,
// as 2100 is no leap year.
TEST_F(BillLineModelTest, CardEndDates)
{
    struct Case {
        const wchar_t* start;
        int days;
        const wchar_t* end;
    } cases[] = {
        {L"2025-03-01", 30, L"2025-03-30"}, {L"2025-03-01", 0, L"2125-03-01"}, {L"2025-01-10", 365, L"2026-01-09"},
        {L"2025-03-01", 1, L"2025-03-01"},  {L"2000-02-29", 0, L"2100-02-28"}, {L"2024-12-31", 2, L"2025-01-01"},
    };
    for (const Case& c : cases) EXPECT_EQ(CString(c.end), CardEndDate(c.start, c.days)) << CString(c.start).ToUtf8();
}

// Loads 20, 38 and 36 texts into the same line object one after another, then a refused size and
// an empty name. Reusing the object shows that values of an earlier load don't survive the next
// one.
TEST_F(BillLineModelTest, LoadingVectorsOfEachAllowedSize)
{
    std::vector<CString> v20 = {L"茶",  L"红",  L"个",  L"箱",  L"12", L"24", L"2",   L"5",  L"60", L"90",
                                L"54", L"108", L"备", L"p.jpg", L"7", L"3",  L"1.5", L"0.5", L"8", L"S1,S2"};
    CBillLine line;
    ASSERT_TRUE(line.Load(L"茶", v20));
    EXPECT_EQ(CString(L"箱"), line.Get("SaleShowUnit"));
    EXPECT_EQ(CString(L"S1,S2"), line.Get("SNO"));
    EXPECT_EQ(CString(L"8"), line.Get("SNOFlag"));
    EXPECT_TRUE(line.Get("SKUVal0").IsEmpty());
    // Fields beyond the twenty texts get defaults instead of being left out.
    EXPECT_TRUE(line.Get("RowID").IsEmpty());
    EXPECT_EQ(CString(L"0.00"), line.Get("DeductCount"));
    EXPECT_EQ(CString(L"0"), line.Get("AddAmount"));

    std::vector<CString> v38 = v20;
    // Texts 20 to 27 are the eight attribute values, the first of them filled. The ten that follow
    // bring the vector to 38, with the row ID and the deduct count last.
    for (int i = 20; i < 28; ++i) v38.push_back(i == 20 ? L"红色" : L"");
    for (const wchar_t* s : {L"kg", L"2.5", L"4", L"10", L"0", L"10.00", L"2025-03-01", L"2025-03-30", L"R9", L"1.5"})
        v38.push_back(s);
    ASSERT_TRUE(line.Load(L"茶", v38));
    EXPECT_EQ(CString(L"红色"), line.Get("SKUVal0"));
    EXPECT_EQ(CString(L"kg"), line.Get("SecUnitName"));
    EXPECT_EQ(CString(L"2025-03-30"), line.Get("EndDate"));
    EXPECT_EQ(CString(L"R9"), line.Get("RowID"));
    // The text 1.5 is brought to the configured two decimals while loading.
    EXPECT_EQ(CString(L"1.50"), line.Get("DeductCount"));

    // 36 texts: no row id, deduct count 0.
    ASSERT_TRUE(line.Load(L"茶", std::vector<CString>(v38.begin(), v38.begin() + 36)));
    EXPECT_TRUE(line.Get("RowID").IsEmpty());
    EXPECT_EQ(CString(L"0.00"), line.Get("DeductCount"));

    // 21 to 35 texts are refused and leave an empty line.
    EXPECT_FALSE(line.Load(L"茶", std::vector<CString>(v38.begin(), v38.begin() + 25)));
    EXPECT_TRUE(line.Get("SaleContent").IsEmpty());
    // An empty name loads the empty line whatever the vector holds.
    ASSERT_TRUE(line.Load(L"", v38));
    // The first ten characters are the date without the time. An empty line starts and ends today,
    // with a count of 1 and the full rate.
    const CString today = CUtil::GetCurDateTimeString(1).Left(10);
    EXPECT_EQ(today, line.Get("StartDate"));
    EXPECT_EQ(today, line.Get("EndDate"));
    EXPECT_EQ(CString(L"100.00"), line.Get("SaleDiscountRate"));
    EXPECT_EQ(CString(L"1.00"), line.Get("SaleShowCount"));
    EXPECT_EQ(CString(L"0"), line.Get("ProdID"));
}

TEST_F(BillLineModelTest, RecordHoldsEveryKey)
{
    CBillLine line;
    // Twelve fields are the least a product row may have. The price is fifth, the product ID ninth
    // and the flags twelfth.
    ASSERT_TRUE(line.TakeProductRow(L"x|茶|红;P01|个|12.50|甜|pic.jpg|7|3|a|b|16"));
    const Json::Value r = line.Record(true);
    for (const std::string& k : LineKeys()) EXPECT_TRUE(r.isMember(k)) << k;
    // The one key beyond the list is bNewModel, which belongs to the hand-over and not to the
    // line.
    EXPECT_EQ(LineKeys().size() + 1, r.getMemberNames().size());
    EXPECT_EQ(CString(L"1"), S(r, "bNewModel"));
    EXPECT_EQ(CString(L"16"), S(r, "SNOFlag"));
    // The row holds no amount; it comes from the price of 12.50 and the default count of 1.
    EXPECT_EQ(CString(L"12.50"), S(r, "SaleAmount"));
    EXPECT_EQ(CString(L"0"), S(r, "AddAmount"));
    EXPECT_EQ(CString(L"3"), S(r, "ProdID"));
    EXPECT_EQ(CString(L"0"), S(line.Record(false), "bNewModel"));
    // A row of fewer than twelve fields is not a product.
    CBillLine other;
    EXPECT_FALSE(other.TakeProductRow(L"x|茶|红|个|12"));
    // The text is one array of the record, keys in order.
    const CString text = RecordText(r);
    EXPECT_EQ(L'[', text[0]);
    EXPECT_LT(text.Find(L"\"AddAmount\""), text.Find(L"\"Bonus\""));
    // Chinese text is written as it is, without escape sequences.
    EXPECT_GE(text.Find(L"\"SaleContent\":\"茶\""), 0);
}

// The summary replaces what stands in the brackets and keeps the text before them, so applying it
// again doesn't pile up. P01(旧) becomes P01(红;XL;), with the empty SKUVal1 skipped. Without a
// matching flag the old text stays.
TEST_F(BillLineModelTest, PropertySummaries)
{
    struct Case {
        int flags;
        const wchar_t* before;
        const wchar_t* after;
    } cases[] = {
        {0x10, L"P01(旧)", L"P01(红;XL;)"},
        {0x20, L"P02", L"P02(单位:kg 数量:2.5 价格:4 金额:10.00)"},
        {0x400, L"卡", L"卡(卡:C001充:500.00送:50.00起:2025-03-01止:2025-03-30)"},
        {0, L"P03(留)", L"P03(留)"},
    };
    for (const Case& c : cases) {
        CBillLine line;
        // All cases fill in the same values below, so the flags alone decide which of them appear.
        line.SetFlags(c.flags);
        line["SaleProperty"] = c.before;
        line["SKUVal0"] = L"红";
        line["SKUVal2"] = L"XL";
        line["SecUnitName"] = L"kg";
        line["SecCount"] = L"2.5";
        line["SecPrice"] = L"4";
        line["LeaveAmount"] = L"10.00";
        line["SNO"] = L"C001";
        line["AddAmount"] = L"500.00";
        line["FreeAmount"] = L"50.00";
        line["StartDate"] = L"2025-03-01";
        line["EndDate"] = L"2025-03-30";
        line.ApplyPropertySummary();
        EXPECT_EQ(CString(c.after), line.Get("SaleProperty")) << c.flags;
    }
}

// A part's record mixes two sources: the number of sets and the row ID come from the main line,
// while name, IDs, flags, price and attributes come from the part.
TEST_F(BillLineModelTest, PartsOfAnAssembledProduct)
{
    CBillLine line;
    ASSERT_TRUE(line.TakeProductRow(L"x|套装||套|100|||0|9|a|b|192"));
    line["SaleCount"] = L"6.00"; // 3 in a unit of 2
    line["RowID"] = L"R1";
    BomPart a{L"杯", L"", L"", L"个", L"配", L"11", L"0", 0, 1, 5.5, {}};
    // Two of these go into each set at 1.25 apiece, which gives the 12 pieces and 15.00 below: 6 x
    // 2 = 12 and 12 x 1.25 = 15. The first part needs one a set, so 6 x 5.5 = 33.
    BomPart b{L"碟", L"", L"", L"只", L"", L"12", L"4", 2, 2, 1.25, {L"白", L"大"}};
    const Json::Value ra = PartRecord(line, a, true), rb = PartRecord(line, b, true);
    EXPECT_EQ(CString(L"6.00"), S(ra, "SaleCount"));
    EXPECT_EQ(CString(L"12.00"), S(rb, "SaleShowCount"));
    EXPECT_EQ(CString(L"33.00"), S(ra, "SaleAmount"));
    EXPECT_EQ(CString(L"15.00"), S(rb, "SaleAmount"));
    // Parts carry no discount, so the discount price is the part's own price and the rate is 100.
    EXPECT_EQ(CString(L"1.25"), S(rb, "SaleDiscountPrice"));
    EXPECT_EQ(CString(L"100"), S(rb, "SaleDiscountRate"));
    EXPECT_EQ(CString(L"白"), S(rb, "SKUVal0"));
    EXPECT_TRUE(S(ra, "SKUVal0").IsEmpty());
    EXPECT_EQ(CString(L"R1"), S(ra, "RowID"));
    EXPECT_EQ(CString(L"12"), S(rb, "ProdID"));
    EXPECT_EQ(CString(L"4"), S(rb, "ProdItemID"));
    // The flags are the part's own 2, not the 192 of the assembled product.
    EXPECT_EQ(CString(L"2"), S(rb, "SNOFlag"));
    // The start date of a part is 0, unlike that of an empty line, which holds today.
    EXPECT_EQ(CString(L"0"), S(rb, "StartDate"));
    for (const std::string& k : LineKeys()) EXPECT_TRUE(rb.isMember(k)) << k;
}

} // namespace
} // namespace vel::testing
