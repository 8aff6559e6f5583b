// Assembly lists, assembling and dismantling.
#include "StockFixture.h"

namespace vel::testing {
namespace {

// Saves assembly lists with SaveProdBom, then assembles and dismantles with AssembleProd and
// checks stock, flags and ledger. Assembling takes ratio times count from each component and adds
// the count to the main product or item; dismantling does the reverse. AssembleProd works from the
// stored list, so a list has to be saved first. Every test starts with the stock set in SetUp, and
// the figures expected below are worked out from it.
class StockBomTest : public StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        AddProd(L"KIT", L"套装", 1);
        AddProd(L"X", L"配件X", 10);
        AddItem(L"Y", L"Y1", 5);
        AddItem(L"Y", L"Y2", 7);
    }
    // Returns the stored list as product/item/ratio in the order of the IDs. The doubled percent
    // sign survives Format as one, so SQLite's printf gets %g and shows 3.0 as 3. IFNULL turns the
    // NULL of a list without rows into an empty text.
    CString BomRows(const wchar_t* main, const wchar_t* item = L"")
    {
        CString sql;
        sql.Format(L"SELECT IFNULL(GROUP_CONCAT(RelProdID||'/'||RelProdItemID||'/'||printf('%%g',NumCount),','),'') "
                   L"FROM (SELECT * FROM T_ProdBOM WHERE MainProdID='%s' AND MainProdItemID='%s' ORDER BY ID)",
                   main, item);
        return Scalar(sql);
    }
};

TEST_F(StockBomTest, SavingReplacesTheListAndSetsTheFlags)
{
    CStringArray lines;
    // A line is product|item|ratio. An empty item means the product itself, and an empty ratio is
    // stored as 1, as the second line shows.
    lines.Add(L"X||3");
    lines.Add(L"Y|Y1|");
    lines.Add(L"Y|Y2|0.5");
    ASSERT_TRUE(bll.SaveProdBom(L"KIT", L"", 0, lines));
    EXPECT_EQ(BomRows(L"KIT"), L"X//3,Y/Y1/1,Y/Y2/0.5");
    EXPECT_TRUE(bll.ExistsProdBomItem(L"KIT", L"", L"Y", L"Y2"));
    EXPECT_FALSE(bll.ExistsProdBomItem(L"KIT", L"", L"Y", L"Y3"));

    lines.RemoveAll();
    lines.Add(L"Y|Y1|2");
    ASSERT_TRUE(bll.SaveProdBom(L"KIT", L"", 1, lines));
    EXPECT_EQ(BomRows(L"KIT"), L"Y/Y1/2");

    // A short line, or a ratio that is no number, keeps the stored list and
    // flags as they were.
    for (const wchar_t* bad : {L"X", L"X||2);DELETE FROM T_Prod;--"}) {
        CStringArray withBad;
        // A good line goes before the bad one, so a save that stopped halfway would show up as a
        // ratio of 5.
        withBad.Add(L"Y|Y1|5");
        withBad.Add(bad);
        EXPECT_FALSE(bll.SaveProdBom(L"KIT", L"", 0, withBad)) << bad;
        EXPECT_EQ(BomRows(L"KIT"), L"Y/Y1/2");
        // 0xC1 is the product's own 0x01, 0x40 for having a list and 0x80 from the last good save,
        // which passed 1. The refused saves passed 0, so a flag written too early would show as
        // 0x41.
        EXPECT_EQ(Count(L"SELECT TypeFlag FROM T_Prod WHERE ProdID='KIT'"), 0xC1);
    }
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Prod"), 3);

    // An empty list stores nothing but still marks the product.
    lines.RemoveAll();
    ASSERT_TRUE(bll.SaveProdBom(L"KIT", L"", 0, lines));
    EXPECT_EQ(BomRows(L"KIT"), L"");
    EXPECT_EQ(Count(L"SELECT TypeFlag FROM T_Prod WHERE ProdID='KIT'"), 0x41);
}

TEST_F(StockBomTest, FlagsOfProductOrItem)
{
    // 0x40 is set in each case, 0x80 follows the expand argument, and the other bits stay: 0xC3
    // with expand 0 becomes 0x43.
    struct Case {
        const wchar_t* item;
        int before, expand, after;
    } cases[] = {
        {L"", 0x1, 0, 0x41},  {L"", 0xC3, 0, 0x43}, {L"", 0x3, 1, 0xC3},
        {L"Y1", 0x0, 1, 0xC0}, {L"Y1", 0xC0, 0, 0x40}, {L"Y", 0x1, 1, 0xC1}, // a one-letter item id means the product
    };
    for (const Case& c : cases) {
        const bool onItem = CString(c.item).GetLength() >= 2;
        CString sql;
        // All rows of both tables get the same starting flags. As each case ends with a different
        // value, a change that reached a neighbouring row would be seen below.
        sql.Format(L"UPDATE T_Prod SET TypeFlag=%d; UPDATE T_ProdItem SET TypeFlag=%d", c.before, c.before);
        Exec(sql);
        EXPECT_TRUE(bll.SetProdBomFlag(onItem ? L"Y" : L"KIT", c.item, c.expand));
        if (onItem)
            sql.Format(L"SELECT TypeFlag FROM T_ProdItem WHERE ProdItemID='%s'", c.item);
        else
            sql = L"SELECT TypeFlag FROM T_Prod WHERE ProdID='KIT'";
        EXPECT_EQ(Count(sql), c.after) << c.item << " " << c.before << " " << c.expand;
        // Only the one row changes.
        EXPECT_EQ(Count(L"SELECT TypeFlag FROM T_ProdItem WHERE ProdItemID='Y2'"), c.before);
        EXPECT_EQ(Count(L"SELECT TypeFlag FROM T_Prod WHERE ProdID='X'"), c.before);
    }
}

TEST_F(StockBomTest, AssemblingAndDismantlingMoveStockAndWriteTheLedger)
{
    CStringArray lines;
    lines.Add(L"X||3");
    lines.Add(L"Y|Y1|-0.5"); // a negative ratio counts by its size
    ASSERT_TRUE(bll.SaveProdBom(L"KIT", L"", 0, lines));

    // 1 assembles, 0 dismantles. Two kits take 3 x 2 = 6 of X, leaving 4 of 10, and 0.5 x 2 = 1 of
    // Y1, leaving 4 of 5; KIT goes from 1 to 3.
    ASSERT_TRUE(bll.AssembleProd(L"KIT", L"", 1, 2));
    EXPECT_DOUBLE_EQ(ProdStock(L"X"), 4);
    EXPECT_DOUBLE_EQ(ItemStock(L"Y1"), 4);
    EXPECT_DOUBLE_EQ(ProdStock(L"Y"), 11); // the sum of its items
    EXPECT_DOUBLE_EQ(ProdStock(L"KIT"), 3);
    EXPECT_EQ(Ledger(L"X"), L"组装消耗:-6");
    EXPECT_EQ(Ledger(L"Y", L"Y1"), L"组装消耗:-1");
    EXPECT_EQ(Ledger(L"KIT"), L"组装增加:2");
    EXPECT_EQ(Scalar(L"SELECT Remark FROM T_ProdStock WHERE ProdID='X'"), L"该货品为组装配件");
    EXPECT_EQ(Scalar(L"SELECT Remark FROM T_ProdStock WHERE ProdID='KIT'"), L"该货品为组装货品");

    // Three kits give back 9 of X (4 + 9 = 13) and 1.5 of Y1 (4 + 1.5 = 5.5), and KIT falls to 0.
    ASSERT_TRUE(bll.AssembleProd(L"KIT", L"", 0, 3));
    EXPECT_DOUBLE_EQ(ProdStock(L"X"), 13);
    EXPECT_DOUBLE_EQ(ItemStock(L"Y1"), 5.5);
    EXPECT_DOUBLE_EQ(ProdStock(L"KIT"), 0);
    EXPECT_EQ(Ledger(L"X"), L"组装消耗:-6,拆卸增加:9");
    EXPECT_EQ(Ledger(L"KIT"), L"组装增加:2,拆卸减少:-3");

    // No stock check: dismantling more than there is goes negative.
    ASSERT_TRUE(bll.AssembleProd(L"KIT", L"", 0, 1));
    EXPECT_DOUBLE_EQ(ProdStock(L"KIT"), -1);
}

TEST_F(StockBomTest, AnItemIsAssembledIntoItsProductsTotal)
{
    AddItem(L"Y", L"Y3", 100, L"0"); // deleted items do not count
    CStringArray lines;
    lines.Add(L"X||1");
    ASSERT_TRUE(bll.SaveProdBom(L"Y", L"Y2", 0, lines));
    ASSERT_TRUE(bll.AssembleProd(L"Y", L"Y2", 1, 4));
    EXPECT_DOUBLE_EQ(ItemStock(L"Y2"), 11);
    // The total is summed anew from the items: 5 of Y1 and 7 + 4 = 11 of Y2 make 16. With the
    // deleted Y3 it would be 116.
    EXPECT_DOUBLE_EQ(ProdStock(L"Y"), 16);
    EXPECT_EQ(Ledger(L"Y", L"Y2"), L"组装增加:4");
    EXPECT_DOUBLE_EQ(ProdStock(L"X"), 6);
}

TEST_F(StockBomTest, RefusedAssembliesChangeNothing)
{
    CStringArray lines;
    lines.Add(L"X||2");
    ASSERT_TRUE(bll.SaveProdBom(L"KIT", L"", 0, lines));
    // A count must be above zero by more than a rounding error: 0.00005 is positive but still
    // refused.
    for (double count : {0.0, -2.0, 0.00005}) EXPECT_FALSE(bll.AssembleProd(L"KIT", L"", 1, count)) << count;
    // No list.
    EXPECT_FALSE(bll.AssembleProd(L"X", L"", 1, 1));
    EXPECT_NE(LogText().find(L"获取BOM清单失败=空！"), std::wstring::npos);
    // A stored component without a ratio stops the whole assembly, also the
    // components before it.
    Exec(L"INSERT INTO T_ProdBOM(MainProdID,MainProdItemID,RelProdID,RelProdItemID,NumCount) VALUES "
         L"('KIT','','Y','Y1','')");
    // The row had to be put in by SQL, because SaveProdBom would have stored an empty ratio as 1.
    EXPECT_FALSE(bll.AssembleProd(L"KIT", L"", 1, 1));
    EXPECT_DOUBLE_EQ(ProdStock(L"X"), 10);
    EXPECT_DOUBLE_EQ(ProdStock(L"KIT"), 1);
    // Covers every refused call of this test: none of them may leave a ledger row.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdStock"), 0);
}

TEST_F(StockBomTest, ADatabaseErrorRollsBackAndIsLogged)
{
    CStringArray lines;
    lines.Add(L"X||2");
    ASSERT_TRUE(bll.SaveProdBom(L"KIT", L"", 0, lines));
    // The trigger refuses only KIT's stock update. The update of X can go through, and the
    // rollback then has to undo it along with any ledger rows.
    Exec(L"CREATE TRIGGER NoKit BEFORE UPDATE OF CurStock ON T_Prod WHEN NEW.ProdID='KIT' BEGIN "
         L"SELECT RAISE(ABORT,'kit locked'); END");
    EXPECT_FALSE(bll.AssembleProd(L"KIT", L"", 1, 1));
    EXPECT_DOUBLE_EQ(ProdStock(L"X"), 10);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdStock"), 0);
    // The log must hold both the statement that failed and the database's own message, here the
    // text raised by the trigger.
    EXPECT_NE(LogText().find(L"配件组装失败 sql=UPDATE T_Prod SET CurStock="), std::wstring::npos);
    EXPECT_NE(LogText().find(L"kit locked"), std::wstring::npos);
}

} // namespace
} // namespace vel::testing
