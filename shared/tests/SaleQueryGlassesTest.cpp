// Optician prescription sets and the cashiers' product look-ups.
#include "SaleQueryFixture.h"

#include <gtest/gtest.h>

namespace vel::testing {
namespace {

// Checks how a set of prescription rows is saved, numbered and read back, and how products and
// their option groups are looked up. SetUp stores one customer and four row texts, which
// SaveGlassesHistory writes as types 1 to 4. The bill code passed by reference carries the state
// between saves: empty asks for a new number, filled replaces that set, and the call writes the
// resulting number back. Counter reads the last number drawn in a month, so a test can see the
// counter move even when the code stays the same.
class GlassesTest : public SaleQueryTest {
protected:
    void SetUp() override
    {
        SaleQueryTest::SetUp();
        AddCustomer(L"C1", L"甲");
        m_rows.Add(L"R 右|-1.25|-0.50|180|32|||");
        m_rows.Add(L"L 左|-1.00|0|0|32|||");
        // A row with only a label is saved too, which is why four types come back and not two.
        m_rows.Add(L"近R|||||");
        m_rows.Add(L"近L|||||");
    }
    int Counter(const wchar_t* ym)
    {
        // A month that has not drawn a number yet has no row; IFNULL turns that into 0.
        return Count(CString(L"SELECT IFNULL(MAX(LastNO),0) FROM T_BillCode WHERE BillType='PJLS' AND YearMonth='") +
                     ym + L"'");
    }
    CStringArray m_rows;
};

TEST_F(GlassesTest, NewSetDrawsANumberOfItsMonthAndRaisesTheCounter)
{
    CString code;
    ASSERT_TRUE(cust.SaveGlassesHistory(code, L"甲", L"2024-03-15", L"框架A", m_rows));
    // The prefix, the year and month of the date passed in, and a four-digit running number: PJLS,
    // 202403, 0001.
    EXPECT_EQ(code, L"PJLS2024030001");
    EXPECT_EQ(Counter(L"202403"), 1);
    EXPECT_EQ(Joined(cust.GetGlassesHistoryQ(L"甲", code), L"GlassesInfoType"), L"1|2|3|4");
    EXPECT_EQ(Joined(cust.GetGlassesHistoryQ(L"甲", code), L"GlassesInfo"),
              L"R 右|-1.25|-0.50|180|32||||L 左|-1.00|0|0|32||||近R||||||近L|||||");
    // The customer code was not passed in, so the save has to find it by name. DISTINCT gives a
    // single value only if all four rows agree.
    EXPECT_EQ(Joined(L"SELECT DISTINCT CompanyCode||'/'||GlassesModel||'/'||GlassesDate FROM T_GlassesHistory"),
              L"C1/框架A/2024-03-15");

    CString second;
    ASSERT_TRUE(cust.SaveGlassesHistory(second, L"甲", L"2024-03-20", L"", m_rows));
    EXPECT_EQ(second, L"PJLS2024030002");
    // The latest set when no number is named; every number, newest first.
    EXPECT_EQ(Joined(cust.GetGlassesHistoryQ(L"甲", L""), L"BillCode"),
              L"PJLS2024030002|PJLS2024030002|PJLS2024030002|PJLS2024030002");
    EXPECT_EQ(Joined(cust.GetGlassesBillCodeListQ(L"甲"), L"BillCode"), L"PJLS2024030002|PJLS2024030001");
}

TEST_F(GlassesTest, SavingAgainReplacesTheRowsAndMovesTheNumberWithTheMonth)
{
    CString code;
    ASSERT_TRUE(cust.SaveGlassesHistory(code, L"甲", L"2024-03-15", L"A", m_rows));
    const CString march = code;

    // Same month: the number stays, the counter still moves on.
    m_rows[0] = L"R 右|-2.00";
    ASSERT_TRUE(cust.SaveGlassesHistory(code, L"甲", L"2024-03-28", L"B", m_rows));
    EXPECT_EQ(code, march);
    // A save with the month unchanged draws a number and does not use it, so the codes of a month
    // can have gaps.
    EXPECT_EQ(Counter(L"202403"), 2);
    // Four and not eight: the old rows are deleted before the new ones go in.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_GlassesHistory"), 4);
    EXPECT_EQ(Scalar(L"SELECT GlassesInfo FROM T_GlassesHistory WHERE GlassesInfoType=1"), L"R 右|-2.00");

    // Another month: the old rows go, the set gets an April number.
    ASSERT_TRUE(cust.SaveGlassesHistory(code, L"甲", L"2024-04-02", L"B", m_rows));
    // Each month counts for itself, so April starts at 0001 although March already stands at 2.
    EXPECT_EQ(code, L"PJLS2024040001");
    EXPECT_EQ(Counter(L"202404"), 1);
    EXPECT_EQ(Joined(L"SELECT DISTINCT BillCode FROM T_GlassesHistory"), L"PJLS2024040001");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_GlassesHistory"), 4);
}

TEST_F(GlassesTest, FailedRowRollsTheWholeSaveBack)
{
    CString code;
    ASSERT_TRUE(cust.SaveGlassesHistory(code, L"甲", L"2024-03-15", L"A", m_rows));
    // Rows after the second cannot be written.
    Exec(L"CREATE TRIGGER no_third BEFORE INSERT ON T_GlassesHistory WHEN NEW.GlassesInfoType>2 "
         L"BEGIN SELECT RAISE(ABORT,'full'); END");
    // A copy, since the save takes the code by reference and could change it.
    CString again = code;
    EXPECT_FALSE(cust.SaveGlassesHistory(again, L"甲", L"2024-03-16", L"B", m_rows));
    // Two new rows were already written when the third failed. Four times the old model shows that
    // those are gone and that the deleted rows are back.
    EXPECT_EQ(Joined(L"SELECT GlassesModel FROM T_GlassesHistory"), L"A|A|A|A");
    // The number drawn by the failed save is undone together with the rows.
    EXPECT_EQ(Counter(L"202403"), 1);
    // The connection is usable again afterwards.
    Exec(L"DROP TRIGGER no_third");
    EXPECT_TRUE(cust.SaveGlassesHistory(again, L"甲", L"2024-03-16", L"B", m_rows));
}

TEST_F(GlassesTest, InsideSomeoneElsesTransactionNothingIsSavedOrEnded)
{
    db().BeginTransaction();
    Exec(L"INSERT INTO T_Log(ModelName) VALUES('caller')");
    CString code;
    // SQLite does not nest BEGIN, so the save cannot open a transaction of its own here. It has to
    // give up without a rollback, which would throw away the caller's row.
    EXPECT_FALSE(cust.SaveGlassesHistory(code, L"甲", L"2024-03-15", L"A", m_rows));
    // The caller's transaction is still open and still holds its row.
    EXPECT_EQ(db().CommitTransaction(), 0);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Log WHERE ModelName='caller'"), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_GlassesHistory"), 0);
}

TEST_F(GlassesTest, ProductLookUpsByCodeAndID)
{
    AddProd(L"P1", L"Frame", L"FR’01");
    AddProd(L"P2", L"Lens", L"", L"111", L"DFT100");
    AddItem(L"P2", L"P2A", L"LN01", L"1.56");
    // Codes are cleaned the way the counter cleans them: a plain quote reads
    // as the typographic one the product was saved with.
    EXPECT_EQ(Joined(cust.GetProdByCodeQ(L"FR'01"), L"ProdName"), L"Frame");
    // Read as SQL, this text would be true for every product; no rows means it was compared as a
    // plain code.
    EXPECT_EQ(Rows(cust.GetProdByCodeQ(L"x' OR '1'='1")), 0);
    // The blanks around the code are dropped, and the code belongs to the item, as P2 itself has
    // none.
    EXPECT_EQ(Joined(cust.GetProdByCodeQ(L" LN01 "), L"ProdItemID"), L"P2A");
    EXPECT_EQ(Joined(cust.GetProdByIDQ(L"P2", L"P2A"), L"ProdCode"), L"LN01");
    EXPECT_EQ(Joined(cust.GetProdByIDQ(L"P1", L""), L"ProdName"), L"Frame");
}

TEST_F(GlassesTest, OptionGroupsOfTouchCashierProducts)
{
    AddProd(L"TEA", L"Tea", L"", L"111", L"", 0, 1 | 16);
    AddProd(L"CAKE", L"Cake", L"", L"111", L"", 0, 1 | 16);
    AddProd(L"MILK", L"Milk", L"", L"111", L"", 0, 1);
    Exec(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES('TEA','groups','甜度|温度|杯型|加料|包装',2),"
         L"('TEA','甜度','全糖|半糖',5),('TEA','温度','热|冰',5),('TEA','杯型','大|小',5),('TEA','加料','珍珠',5),"
         L"('TEA','包装','袋',5),('MILK','groups','甜度',2),('MILK','甜度','全糖',5)");
    // The row of type 2 lists the groups and their order, and the rows of type 5 hold the values.
    // Of the five groups the first three come back.
    EXPECT_EQ(Joined(cust.GetProdSerItem(L"TEA"), L"SKUName"), L"甜度|温度|杯型");
    // MILK has a group but lacks bit 16; CAKE below has the bit but no groups. Both are needed.
    EXPECT_EQ(Rows(cust.GetProdSerItem(L"MILK")), 0);
    EXPECT_EQ(Rows(cust.GetProdSerItem(L"CAKE")), 0);
    EXPECT_EQ(Rows(cust.GetProdSerItem(L"NONE")), 0);
}

} // namespace
} // namespace vel::testing
