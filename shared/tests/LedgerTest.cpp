// The cost ledger's arithmetic, the parts-list walk and the stock journal.
#include "DBAdapterFixture.h"

#include "Util.h"

#include <thread>

namespace vel::testing {
namespace {

// Checks against a test database how purchases and set costs change the stored cost of a product
// or item, how that cost climbs a parts list, and what the cost and stock journals keep. A test
// puts rows in with plain SQL, calls the adapter, then reads the tables back as one number or one
// joined string. Stock is seeded as it stands after the purchase, since the cost update is called
// with the goods already counted in. Tables left unseeded are taken to be empty.
class LedgerTest : public DBAdapterTest {
protected:
    // std::stod throws on text that does not start with a number, so such a result fails the test
    // instead of passing as 0.
    double Number(const CString& sql) { return std::stod(Scalar(sql).ToUtf8()); }
    double Cost(const wchar_t* prod) { return Number(CString(L"SELECT CostPrice FROM T_Prod WHERE ProdID='") + prod + L"'"); }
};

// The average is (last cost x earlier stock + price x count) / (earlier stock + count), rounded to
// cents. On stock: (5 x 10 + 8 x 10) / 20 = 6.5. A negative earlier stock enters without its sign:
// (4 x 5 + 6 x 10) / 15 = 5.333, kept as 5.33.
TEST_F(LedgerTest, PurchaseCostIsTheWeightedAverage)
{
    struct Case {
        const wchar_t* name;
        double lastCost; // < 0: no earlier cost row
        double stockBefore, count, price;
        double expected;
    } cases[] = {
        {L"first purchase", -1, 0, 10, 8, 8},
        {L"on stock", 5, 10, 10, 8, 6.5},
        {L"negative stock counts by size", 4, -5, 10, 6, 5.33},
        {L"empty stock", 5, 0, 4, 7, 7},
    };
    for (const Case& c : cases) {
        // Every case books the same bill JHD1, so rows of the case before would be read as its
        // result.
        Exec(L"DELETE FROM T_Prod; DELETE FROM T_ProdCost;");
        CString sql;
        sql.Format(L"INSERT INTO T_Prod(ProdID,CostPrice,CurStock) VALUES ('P1',0,%f)", c.stockBefore + c.count);
        Exec(sql);
        if (c.lastCost >= 0) {
            sql.Format(L"INSERT INTO T_ProdCost(ChangeDate,ChangeType,ProdID,ProdItemID,Price,Status) VALUES "
                       L"('2014-09-01','采购进货','P1','',%f,1)",
                       c.lastCost);
            Exec(sql);
        }
        EXPECT_TRUE(db().UpdateProdCostPrice(L"P1", L"", c.count, c.price, L"采购进货", L"JHD1", L"2014-09-06 10:00:00", L""));
        EXPECT_DOUBLE_EQ(Number(L"SELECT Price FROM T_ProdCost WHERE BillCode='JHD1'"), c.expected) << CString(c.name);
        EXPECT_DOUBLE_EQ(Cost(L"P1"), c.expected) << CString(c.name);
        // The two comparisons print 1 or 0 side by side, so 11 means that both price and count
        // were kept. The date must have lost its time of day.
        sql.Format(L"SELECT ChangeDate||'|'||Status||'|'||(abs(InPrice-%f)<1e-9)||(abs(ProdCount-%f)<1e-9) FROM T_ProdCost "
                   L"WHERE BillCode='JHD1'",
                   c.price, c.count);
        EXPECT_EQ(Scalar(sql), L"2014-09-06|1|11")
            << CString(c.name);
    }
}

TEST_F(LedgerTest, SkuItemsAreCostedOnTheirOwnRow)
{
    // I1 holds 20 with the 10 just bought: (5 x 10 + 8 x 10) / 20 = 6.5. I2 shares the product and
    // must keep its 9.
    Exec(L"INSERT INTO T_ProdItem(ProdID,ProdItemID,CostPrice,CurStock) VALUES ('P1','I1',5,20),('P1','I2',9,1)");
    Exec(L"INSERT INTO T_ProdCost(ChangeDate,ChangeType,ProdID,ProdItemID,Price) VALUES ('2014-09-01','采购进货','P1','I1',5)");
    EXPECT_TRUE(db().UpdateProdCostPrice(L"P1", L"I1", 10, 8, L"采购进货", L"JHD1", L"2014-09-06", L""));
    EXPECT_EQ(Scalar(L"SELECT CostPrice FROM T_ProdItem WHERE ProdItemID='I1'"), L"6.5");
    EXPECT_EQ(Scalar(L"SELECT CostPrice FROM T_ProdItem WHERE ProdItemID='I2'"), L"9");
}

TEST_F(LedgerTest, ZeroPriceWritesNothing)
{
    Exec(L"INSERT INTO T_Prod(ProdID,CostPrice,CurStock) VALUES ('P1',3,10)");
    // All 10 in stock come from this purchase, so averaging in a price of 0 would wipe out the
    // cost of 3.
    EXPECT_TRUE(db().UpdateProdCostPrice(L"P1", L"", 10, 0, L"采购进货", L"JHD1", L"2014-09-06", L""));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdCost"), 0);
    EXPECT_EQ(Scalar(L"SELECT CostPrice FROM T_Prod"), L"3");
}

TEST_F(LedgerTest, AnOlderPurchaseIsMarkedButStillSetsTheCost)
{
    Exec(L"INSERT INTO T_Prod(ProdID,CostPrice,CurStock) VALUES ('P1',5,10)");
    Exec(L"INSERT INTO T_ProdCost(ChangeDate,ChangeType,ProdID,ProdItemID,Price,Status) VALUES "
         L"('2014-10-01','采购进货','P1','',5,1)");
    EXPECT_TRUE(db().UpdateProdCostPrice(L"P1", L"", 10, 9, L"采购进货", L"JHD0", L"2014-09-06", L""));
    // This reads the Status value itself, not a number of rows: 0 because a row dated 2014-10-01
    // is already there.
    EXPECT_EQ(Count(L"SELECT Status FROM T_ProdCost WHERE BillCode='JHD0'"), 0);
    EXPECT_EQ(Scalar(L"SELECT CostPrice FROM T_Prod"), L"9");
}

TEST_F(LedgerTest, ASetCostReplacesThatDaysRow)
{
    Exec(L"INSERT INTO T_Prod(ProdID,CostPrice,CurStock) VALUES ('P1',5,10)");
    EXPECT_TRUE(db().UpdateProdCostPrice(L"P1", L"", 0, 6, L"手动调整", L"", L"2014-09-06 08:00:00", L"初始化成本价"));
    // Same day as the call before, so one row is left for it, with 7.126 rounded to 7.13; the next
    // day gets its own row.
    EXPECT_TRUE(db().UpdateProdCostPrice(L"P1", L"", 0, 7.126, L"手动调整", L"", L"2014-09-06 18:00:00", L""));
    EXPECT_TRUE(db().UpdateProdCostPrice(L"P1", L"", 0, 8, L"手动调整", L"", L"2014-09-07", L""));
    EXPECT_EQ(Scalar(L"SELECT group_concat(ChangeDate||'='||Price) FROM (SELECT * FROM T_ProdCost ORDER BY ID)"),
              L"2014-09-06=7.13,2014-09-07=8");
    // The caller sets CostPrice for a set cost.
    EXPECT_EQ(Scalar(L"SELECT CostPrice FROM T_Prod"), L"5");
}

TEST_F(LedgerTest, ComponentCostsTravelUpThePartsList)
{
    SetValue(L"_COMPRODCOST", L"1");
    // Kit contains 2 x Box; Box contains 3 x Screw and 1 x Panel.
    Exec(L"INSERT INTO T_Prod(ProdID,CostPrice,CurStock) VALUES ('Screw',1,0),('Panel',4,0),('Box',0,0),('Kit',0,0)");
    Exec(L"INSERT INTO T_ProdBOM(MainProdID,MainProdItemID,RelProdID,RelProdItemID,NumCount) VALUES "
         L"('Box','','Screw','',3),('Box','','Panel','',1),('Kit','','Box','',2)");
    EXPECT_TRUE(db().UpdateProdCostPrice(L"Screw", L"", 0, 2, L"手动调整", L"", L"2014-09-06", L""));
    // The caller's own CostPrice of Screw is still 1: Box = 3 x 1 + 4 = 7, Kit = 14.
    EXPECT_DOUBLE_EQ(Cost(L"Box"), 7);
    // Box has to be stored before Kit is worked out: from Box's old cost of 0, Kit would come to
    // 0.
    EXPECT_DOUBLE_EQ(Cost(L"Kit"), 14);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdCost WHERE Remark='配件成本变动'"), 2);
}

TEST_F(LedgerTest, APartsListThatContainsItselfEnds)
{
    SetValue(L"_COMPRODCOST", L"1");
    Exec(L"INSERT INTO T_Prod(ProdID,CostPrice,CurStock) VALUES ('A',2,0),('B',3,0),('C',1,0)");
    // A contains B, B contains A (through each other) and C contains itself.
    Exec(L"INSERT INTO T_ProdBOM(MainProdID,MainProdItemID,RelProdID,RelProdItemID,NumCount) VALUES "
         L"('A','','B','',1),('B','','A','',2),('C','','C','',1)");
    EXPECT_TRUE(db().UpdateProdCostPrice(L"A", L"", 0, 5, L"手动调整", L"", L"2014-09-06", L""));
    EXPECT_DOUBLE_EQ(Cost(L"B"), 4); // 2 x A's stored cost 2
    EXPECT_TRUE(db().SetProdCostPrice(L"C", L""));
    EXPECT_DOUBLE_EQ(Cost(L"C"), 1);
    // The walk must not only end but also leave the product it met again in the log.
    EXPECT_NE(LogText().find(L"ProdID=A"), std::wstring::npos);
}

TEST_F(LedgerTest, StockJournalRows)
{
    EXPECT_TRUE(db().InsertProdStock(L"P1", L"I1", L"销售出库", L"XSD2014090001", L"2014-09-06 10:20:30", L"备注", -2, 9.5));
    // The quote in the remark must come back unchanged, and only this form of the call fills
    // FileKey; the other leaves it null, shown as a dash.
    EXPECT_TRUE(db().InsertProdStockEx(L"fk1", L"P2", L"", 3, 1.25, L"导入", L"", L"2014-09-07", L"it's"));
    EXPECT_EQ(Scalar(L"SELECT group_concat(IFNULL(FileKey,'-')||'|'||ChangeDate||'|'||ProdID||'|'||Count||'|'||Price||'|'||Remark,';') "
                     L"FROM (SELECT * FROM T_ProdStock ORDER BY ID)"),
              L"-|2014-09-06|P1|-2|9.5|备注;fk1|2014-09-07|P2|3|1.25|it's");
    EXPECT_EQ(Scalar(L"SELECT length(CreateDate) FROM T_ProdStock LIMIT 1"), L"19");
}

// A journal row carries the time it was written, also when the one before
// it was written in an earlier second.
TEST_F(LedgerTest, EachJournalRowCarriesTheTimeItWasWritten)
{
    CString written[2];
    for (CString& stamp : written) {
        // The stamp must lie between two clock readings taken around the insert. Comparing them as
        // text works because date and time run from year to second in fixed width.
        const CString before = CUtil::GetCurDateTimeString(TRUE);
        ASSERT_TRUE(db().InsertProdStock(L"P1", L"", L"销售出库", L"XSD1", L"2014-09-06", L"", -1, 1));
        const CString after = CUtil::GetCurDateTimeString(TRUE);
        stamp = Scalar(L"SELECT CreateDate FROM T_ProdStock ORDER BY ID DESC LIMIT 1");
        EXPECT_LE(before.Compare(stamp), 0) << stamp.ToUtf8() << " before " << before.ToUtf8();
        EXPECT_LE(stamp.Compare(after), 0) << stamp.ToUtf8() << " after " << after.ToUtf8();
        // The next row in the next second.
        while (CUtil::GetCurDateTimeString(TRUE) == after) std::this_thread::yield();
    }
    EXPECT_GT(written[1].Compare(written[0]), 0);
}

TEST_F(LedgerTest, DeletingABillsCostRows)
{
    Exec(L"INSERT INTO T_ProdCost(ChangeDate,ChangeType,BillCode,ProdID,ProdItemID,Price) VALUES "
         L"('2014-09-01','采购进货','JHD1','P1','I1',5),('2014-09-01','手动调整','JHD1','P1','I1',5),"
         L"('2014-09-01','采购进货','JHD1','P1','I2',5),('2014-09-01','采购进货','JHD2','P1','I1',5)");
    // The second row goes too, although its change type differs: product, item and bill choose the
    // rows here, not the type.
    EXPECT_TRUE(db().DeleteProdCostByBill(L"P1", L"I1", L"采购进货", L"JHD1"));
    EXPECT_EQ(Scalar(L"SELECT group_concat(ProdItemID||BillCode) FROM (SELECT * FROM T_ProdCost ORDER BY ID)"),
              L"I2JHD1,I1JHD2");
    // An empty item does not mean rows without an item: the I2 row of the bill is deleted as well,
    // while JHD2 stays.
    EXPECT_TRUE(db().DeleteProdCostByBill(L"P1", L"", L"采购进货", L"JHD1"));
    EXPECT_EQ(Scalar(L"SELECT group_concat(ProdItemID||BillCode) FROM T_ProdCost"), L"I1JHD2");
    EXPECT_TRUE(db().InsertProdPriceLog(L"P1", L"", L"销售零售价", L"1", L"2", L""));
}

} // namespace
} // namespace vel::testing
