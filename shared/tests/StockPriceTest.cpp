// Batch price changes.
#include "StockFixture.h"

namespace vel::testing {
namespace {

class StockPriceTest : public StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        AddProd(L"P1", L"甲", 0, 1, 100, 80, 50);
        AddProd(L"P2", L"乙", 0, 1, 10, 8, 5);
        AddItem(L"Y", L"Y1", 0);
        // No WHERE is needed, as Y1 is the only item. Its prices differ from those of product Y
        // below, so a change to the wrong table would show.
        Exec(L"UPDATE T_ProdItem SET SalePrice=20,WholeSalePrice=18,InPrice=12");
        Exec(L"UPDATE T_Prod SET SalePrice=1,WholeSalePrice=1,InPrice=1 WHERE ProdID='Y'");
    }
    CString Prices(const wchar_t* table, const wchar_t* keyCol, const wchar_t* key)
    {
        CString sql;
        // The doubled percent signs leave %g for SQLite, so the prices compare as short text such
        // as "105.5/80/50".
        sql.Format(L"SELECT printf('%%g/%%g/%%g',SalePrice,WholeSalePrice,InPrice) FROM %s WHERE %s='%s'", table, keyCol,
                   key);
        return Scalar(sql);
    }
};

TEST_F(StockPriceTest, EachModeAndKindOnAProduct)
{
    struct Case {
        // Mode 1 takes a per cent of the price itself, 2 adds to it, 3 sets it, 4 takes a per cent
        // of the purchase price and 5 adds to the purchase price. Kind 1 is the sale, 2 the
        // wholesale and 3 the purchase price. From 100/80/50, mode 4 with 150 gives a sale price
        // of 50 * 1.5 = 75, and mode 5 with 20 a wholesale price of 50 + 20 = 70.
        int mode, kind;
        double value;
        const wchar_t* prices; // sale/wholesale/purchase of P1 afterwards
        // The remark rounds the value to two decimals while the price keeps all of them, so 0.001
        // is stored as a price but described as 0.00.
        const wchar_t* log;    // ChangeType|Price|Remark
    } cases[] = {
        {1, 1, 110, L"110/80/50", L"手动调整零售价|110|批量调整销售价*110.00%"},
        {1, 2, 10, L"100/8/50", L"手动调整批发价|8|批量调整批发价*10.00%"},
        {1, 3, 12.34, L"100/80/6.17", L"手动调整进货价|6.17|批量调整进货价*12.34%"}, // every decimal of the per cent
        {2, 1, 5.5, L"105.5/80/50", L"手动调整零售价|105.5|批量调整销售价+(5.50)"},
        {2, 3, 1, L"100/80/51", L"手动调整进货价|51|批量调整进货价+1.00"},
        {3, 2, 66, L"100/66/50", L"手动调整批发价|66|批量调整批发价66.00"},
        {3, 3, 0.001, L"100/80/0.001", L"手动调整进货价|0.001|批量调整进货价0.00"},
        {4, 1, 150, L"75/80/50", L"手动调整零售价|75|批量调整销售价=进货价*150.00%"},
        {5, 2, 20, L"100/70/50", L"手动调整批发价|70|批量调整批发价=进货价+20.00"},
        {6, 1, 20, L"100/80/50", L""}, // no such mode: nothing changes
    };
    for (const Case& c : cases) {
        // Each case starts from the same prices and an empty price log, so the log afterwards
        // holds just the row of that case.
        Exec(L"UPDATE T_Prod SET SalePrice=100,WholeSalePrice=80,InPrice=50 WHERE ProdID='P1'; DELETE FROM T_ProdPrice");
        // "P1-" is a product id, a dash and no item id. The unknown mode 6 also returns TRUE,
        // although it changes and logs nothing.
        EXPECT_TRUE(bll.ChangeProdPrice(c.mode, L"P1-", c.kind, c.value)) << c.mode << "/" << c.kind;
        EXPECT_EQ(Prices(L"T_Prod", L"ProdID", L"P1"), c.prices) << c.mode << "/" << c.kind;
        // The WHERE is part of the check: a log row with an item id, a bill code or a count would
        // drop out and leave an empty text.
        EXPECT_EQ(Scalar(L"SELECT IFNULL(GROUP_CONCAT(ChangeType||'|'||printf('%g',Price)||'|'||Remark),'') FROM "
                         L"T_ProdPrice WHERE ProdID='P1' AND ProdItemID='' AND BillCode='' AND ProdCount=0"),
                  c.log)
            << c.mode << "/" << c.kind;
    }
    EXPECT_EQ(Prices(L"T_Prod", L"ProdID", L"P2"), L"10/8/5");
}

TEST_F(StockPriceTest, ASelectionOfProductsAndItems)
{
    // Entries are split at the bars and trimmed. "bad" has no dash and is passed over without
    // failing the rest, which leaves the three log rows counted below.
    ASSERT_TRUE(bll.ChangeProdPrice(2, L" P1- | Y-Y1|bad|P2-", 1, 1));
    EXPECT_EQ(Prices(L"T_Prod", L"ProdID", L"P1"), L"101/80/50");
    EXPECT_EQ(Prices(L"T_Prod", L"ProdID", L"P2"), L"11/8/5");
    EXPECT_EQ(Prices(L"T_ProdItem", L"ProdItemID", L"Y1"), L"21/18/12");
    EXPECT_EQ(Prices(L"T_Prod", L"ProdID", L"Y"), L"1/1/1"); // an item entry leaves its product alone
    EXPECT_EQ(Scalar(L"SELECT Remark FROM T_ProdPrice WHERE ProdItemID='Y1'"), L"批量调整销售价+1.00");
    // For the same mode and kind, a product's remark has the amount in brackets and an item's has
    // not.
    EXPECT_EQ(Scalar(L"SELECT Remark FROM T_ProdPrice WHERE ProdID='P1'"), L"批量调整销售价+(1.00)");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdPrice"), 3);
    // Ten characters is the length of yyyy-mm-dd, so the date is kept without a time.
    EXPECT_EQ(Scalar(L"SELECT ChangeDate FROM T_ProdPrice LIMIT 1").GetLength(), 10);
}

TEST_F(StockPriceTest, RefusedChangesLeaveEverything)
{
    struct Case {
        int kind;
        const wchar_t* selection;
        double value;
    } cases[] = {
        {1, L"P1-", 0}, {1, L"P1-", -5}, {1, L"P1-", 0.0009}, {1, L"", 10}, {1, L"   ", 10},
        {0, L"P1-", 10}, {4, L"P1-", 10}, // only the three prices exist
    };
    // Mode 3 sets the price outright, so the value is the new price itself. 0.0009 is refused
    // here, while 0.001 is accepted in the table of modes above.
    for (const Case& c : cases) EXPECT_FALSE(bll.ChangeProdPrice(3, c.selection, c.kind, c.value)) << c.kind << c.value;
    EXPECT_EQ(Prices(L"T_Prod", L"ProdID", L"P1"), L"100/80/50");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdPrice"), 0);
}

TEST_F(StockPriceTest, AFailureRollsBackTheWholeSelection)
{
    // The trigger lets P1 through and fails at P2. As P1 comes first in the selection, its new
    // price and log row have to be undone.
    Exec(L"CREATE TRIGGER NoP2 BEFORE UPDATE OF SalePrice ON T_Prod WHEN NEW.ProdID='P2' BEGIN "
         L"SELECT RAISE(ABORT,'locked'); END");
    EXPECT_FALSE(bll.ChangeProdPrice(3, L"P1-|P2-", 1, 7));
    EXPECT_EQ(Prices(L"T_Prod", L"ProdID", L"P1"), L"100/80/50");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdPrice"), 0);
    EXPECT_NE(LogText().find(L"Mu ChangeProdPrice ERROR"), std::wstring::npos);
    // The adapter is usable again afterwards.
    EXPECT_TRUE(bll.ChangeProdPrice(3, L"P1-", 1, 7));
}

} // namespace
} // namespace vel::testing
