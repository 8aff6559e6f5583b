// Attribute template rows, card-number rules and remembered attribute values.
#include "StockFixture.h"
#include "NewKeyCheck.h"

namespace vel::testing {
namespace {

class StockTemplateTest : public StockTest {
protected:
    // Reads a rule as four fields joined by bars. They start as "?", so a field that GetCardRule
    // left unset would show in the comparison. The rules below are saved with an empty second key
    // and read with "x", so the product id alone is enough to find them.
    CString Rule(const wchar_t* prod, const wchar_t* key2 = L"x")
    {
        CString a = L"?", b = L"?", c = L"?", d = L"?";
        bll.GetCardRule(prod, key2, a, b, c, d);
        return a + L"|" + b + L"|" + c + L"|" + d;
    }
};

TEST_F(StockTemplateTest, TemplateRowsAreKeyedByIdNameAndType)
{
    CString id;
    // An empty name is refused, and the id stays empty.
    EXPECT_FALSE(bll.SaveSKUTemplate(L"", L"a|b", 1, id));
    EXPECT_EQ(id, L"");
    ASSERT_TRUE(bll.SaveSKUTemplate(L"鞋类", L"颜色|码数", 1, id));
    EXPECT_TRUE(IsNewKey(id));
    const CString first = id;
    // The same id, name and type update the row in place, so the joined text below has one entry
    // with the new value.
    ASSERT_TRUE(bll.SaveSKUTemplate(L"鞋类", L"颜色|码数|款", 1, id));
    EXPECT_EQ(id, first);
    CString sql;
    sql.Format(L"SELECT GROUP_CONCAT(SKUName||':'||SKUVal||':'||Type,';') FROM T_SKU WHERE SKUID='%s'", first.GetString());
    EXPECT_EQ(Scalar(sql), L"鞋类:颜色|码数|款:1");
    // Another name under the same id is a second row.
    ASSERT_TRUE(bll.SaveSKUTemplate(L"童鞋", L"码数", 1, id));
    EXPECT_EQ(Count(CString(L"SELECT COUNT(*) FROM T_SKU WHERE SKUID='") + first + L"'"), 2);
}

TEST_F(StockTemplateTest, CardRulesReadWithDefaults)
{
    // With nothing stored the defaults are 5, 1, an empty third field and 12.
    EXPECT_EQ(Rule(L"C1"), L"5|1||12");
    struct Case {
        // Three or four parts are accepted, and a missing fourth becomes 12. Two or five parts
        // make the whole text unusable, so the defaults come back instead of a mixture.
        const wchar_t* stored;
        const wchar_t* read;
    } cases[] = {
        {L"3|2|VIP|16", L"3|2|VIP|16"},
        {L"3|2|VIP", L"3|2|VIP|12"},
        {L"3|2", L"5|1||12"},
        {L"3|2|VIP|16|9", L"5|1||12"},
    };
    for (const Case& c : cases) {
        // Card rules are the rows of type 4; clearing them lets each case start with nothing
        // stored.
        Exec(L"DELETE FROM T_SKU WHERE Type=4");
        ASSERT_TRUE(bll.SaveCardRule(L"C1", L"", c.stored));
        EXPECT_EQ(Rule(L"C1"), c.read) << CString(c.stored);
    }
    // Without both keys nothing is read or stored.
    EXPECT_EQ(Rule(L"", L""), L"5|1||12");
    EXPECT_FALSE(bll.SaveCardRule(L"", L"", L"1|1|A|10"));
}

TEST_F(StockTemplateTest, TwoCardProductsCannotShareARule)
{
    ASSERT_TRUE(bll.SaveCardRule(L"A", L"", L"5|1|A|12"));
    // The rule is already held by A, so B is refused and still reads the defaults. A itself may
    // save the same text again.
    EXPECT_FALSE(bll.SaveCardRule(L"B", L"", L"5|1|A|12"));
    EXPECT_EQ(Rule(L"B"), L"5|1||12");
    EXPECT_TRUE(bll.SaveCardRule(L"A", L"", L"5|1|A|12"));
    ASSERT_TRUE(bll.SaveCardRule(L"A", L"", L"5|1|B|12"));
    // The key is the product id with "-CARDRULE" added, and three successful saves of A leave one
    // row.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_SKU WHERE SKUID='A-CARDRULE' AND SKUName='A' AND Type=4"), 1);
    // A moved on to another rule, which frees this one for B.
    EXPECT_TRUE(bll.SaveCardRule(L"B", L"", L"5|1|A|12"));
    EXPECT_EQ(Rule(L"B"), L"5|1|A|12");
}

TEST_F(StockTemplateTest, RememberedValuesMostRecentFirstAtMostFifty)
{
    CStringArray rows;
    EXPECT_FALSE(bll.SaveSKUFilterValue(L"DFT100", L"颜色", L""));
    EXPECT_FALSE(bll.SaveSKUFilterValue(L"", L"颜色", L"红"));
    // Sixty values, ten more than the list returns. They are inserted directly to control their
    // times, under a name made of the template id and the attribute name.
    for (int i = 0; i < 60; ++i) {
        CString v;
        v.Format(L"v%02d", i);
        CString sql;
        // Each value used a minute after the one before.
        sql.Format(L"INSERT INTO T_SKUFilter(SKUName,SKUVal,UpdateDate) VALUES ('DFT100颜色','%s','2026-01-01 10:%02d:00')",
                   v.GetString(), i);
        Exec(sql);
    }
    // Saving v03 again refreshes its time rather than adding a second row, which puts it ahead of
    // the fifty-nine others.
    ASSERT_TRUE(bll.SaveSKUFilterValue(L"DFT100", L"颜色", L"v03")); // used again now
    ASSERT_TRUE(bll.SaveSKUFilterValue(L"DFT100", L"尺码", L"红色"));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_SKUFilter WHERE SKUVal='v03'"), 1);
    EXPECT_TRUE(bll.GetSKUFilterValues(L"DFT100", L"颜色", rows));
    ASSERT_EQ(rows.GetSize(), 50);
    EXPECT_EQ(rows[0], L"v03|v03|v03|");
    EXPECT_EQ(rows[1], L"v59|v59|v59|");
    // After v03 the rows run down from v59, so row i holds v(60 - i) and row 49 is v11. The older
    // values fall off the end.
    EXPECT_EQ(rows[49], L"v11|v11|v11|");
    EXPECT_TRUE(bll.GetSKUFilterValues(L"DFT100", L"尺码", rows));
    ASSERT_EQ(rows.GetSize(), 1);
    // A row is the value twice and then its search code, here the pinyin initials hs. For plain
    // text such as v03 the code equals the value.
    EXPECT_EQ(rows[0], L"红色|红色|hs|");
    // An unknown attribute still returns TRUE, and the row left from the call before has to be
    // cleared.
    EXPECT_TRUE(bll.GetSKUFilterValues(L"X", L"Y", rows));
    EXPECT_EQ(rows.GetSize(), 0);
}

} // namespace
} // namespace vel::testing
