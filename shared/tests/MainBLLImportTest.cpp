// Import rows: unit and category look-up, service items, categories, coupons
// and the stock alarm.
#include "DBAdapterFixture.h"
#include "NewKeyCheck.h"

#include "Util.h"
#include "VelMainBLL.h"


namespace vel::testing {
namespace {

// Signs in an operator, whose name the cost change remarks carry, and sets the machine number and
// _ISCLIENT to 0 before the import calls run on the fixture's database.
class MainBLLImportTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        SetValue(L"_CURUSERNAME", L"老板");
        SetValue(L"MACHNO", L"1");
        SetValue(L"_ISCLIENT", L"0");
    }
};

// The number of cells matters to the callee: ImportServiceItem gets nine here and turns down a row
// of two.
CStringArray Row(std::initializer_list<const wchar_t*> cells)
{
    CStringArray arr;
    for (const wchar_t* c : cells) arr.Add(c);
    return arr;
}

TEST_F(MainBLLImportTest, UnitLookUpCreatesOnce)
{
    // An empty name gives the default unit 111, and a name already in the table gives its existing
    // key. Neither creates a row.
    EXPECT_EQ(CVelMainBLL::GetUnitID(L""), L"111");
    EXPECT_EQ(CVelMainBLL::GetUnitID(L"瓶"), L"114");
    // The quote is part of the name and is stored as it stands. The second call must find the same
    // row, so both the look-up and the insert have to escape it.
    const CString id = CVelMainBLL::GetUnitID(L"桶'");
    EXPECT_TRUE(IsNewKey(id)) << id.ToUtf8();
    EXPECT_EQ(CVelMainBLL::GetUnitID(L"桶'"), id);
    CString sql;
    sql.Format(L"SELECT SortID||'/'||UnitName FROM T_Unit WHERE UnitID='%s'", id);
    EXPECT_EQ(Scalar(sql), L"10/桶'");
    EXPECT_NE(CVelMainBLL::GetUnitID(L"桶' "), id); // exact comparison: a trailing blank is another unit
}

TEST_F(MainBLLImportTest, CategoryLookUpCleansAndCreates)
{
    EXPECT_EQ(CVelMainBLL::GetProdTypeID(L"", 0), L"121");
    EXPECT_EQ(CVelMainBLL::GetProdTypeID(L"默认类别", 0), L"121");
    const CString id = CVelMainBLL::GetProdTypeID(L"Men's|Wear", 0);
    CString sql;
    sql.Format(L"SELECT ProdTypeName||'/'||ParentID||'/'||Remark||'/'||SortID FROM T_ProdType WHERE ProdTypeID='%s'", id);
    EXPECT_EQ(Scalar(sql), L"Men\u2019s\uFF5CWear/0/Men\u2019s\uFF5CWear/2");
    // The name has to be cleaned before the look-up as well. Searching for the raw text would miss
    // the stored one and create a second category.
    EXPECT_EQ(CVelMainBLL::GetProdTypeID(L"Men's|Wear", 0), id);
}

TEST_F(MainBLLImportTest, ServiceItemRows)
{
    // code, name, category, unit, retail, wholesale, purchase, cost, remark
    const CString id = CVelMainBLL::ImportServiceItem(
        Row({L"AB1", L"洗车", L"服务", L"次", L"30", L"0.00", L"12.5", L"0.00", L"r'1"}));
    ASSERT_TRUE(IsNewKey(id)) << id.ToUtf8();
    CString sql;
    sql.Format(L"SELECT TypeFlag||'/'||InPrice||'/'||CostPrice||'/'||CurStock||'/'||Img||'/'||SearchCode||'/'||Remark "
               L"FROM T_Prod WHERE ProdID='%s'",
               id);
    // The cost cell "0.00" counts as not given, so CostPrice takes the purchase price of 12.5.
    // SearchCode is the code in lower case followed by the pinyin initials of the name, ab1 and
    // xc, and Img holds the item's own key.
    EXPECT_EQ(Scalar(sql), L"16/12.5/12.5/0/" + id + L"/ab1xc/r'1");
    // The item's own unit is also listed as a unit of it, with a rate of 1.
    sql.Format(L"SELECT COUNT(*) FROM T_MultiUnit WHERE ProdID='%s' AND UnitID=MuUnitID AND ExRate=1", id);
    EXPECT_EQ(Count(sql), 1);
    sql.Format(L"SELECT COUNT(*) FROM T_ProdCost WHERE ProdID='%s'", id);
    const int costRows = Count(sql);
    // Only a lower bound is checked, as the test is about the changes recorded later and these are
    // told apart by their Remark.
    EXPECT_GE(costRows, 1);

    // Same name again: the service item is updated, not duplicated.
    EXPECT_EQ(CVelMainBLL::ImportServiceItem(Row({L"AB1", L"洗车", L"服务", L"次", L"35", L"", L"12.5", L"12.5", L""})), id);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Prod WHERE ProdName='洗车'"), 1);
    sql.Format(L"SELECT SalePrice FROM T_Prod WHERE ProdID='%s'", id);
    EXPECT_EQ(Scalar(sql), L"35");
    // Format turns the doubled percent sign into one, which is then the LIKE wildcard after "从[".
    sql.Format(L"SELECT COUNT(*) FROM T_ProdCost WHERE ProdID='%s' AND Remark LIKE '从[%%'", id);
    EXPECT_EQ(Count(sql), 0); // cost unchanged: no cost change recorded
    // A cost cell of 14 against the stored 12.5 is a real change and adds a cost row. Its remark
    // gives both prices with two decimals and the operator set in SetUp.
    CVelMainBLL::ImportServiceItem(Row({L"AB1", L"洗车", L"服务", L"次", L"35", L"", L"12.5", L"14", L""}));
    sql.Format(L"SELECT Price||'/'||Remark FROM T_ProdCost WHERE ProdID='%s' ORDER BY ID DESC LIMIT 1", id);
    EXPECT_EQ(Scalar(sql), L"14/从[12.50]调整为[14.00] 导入操作:老板");
}

TEST_F(MainBLLImportTest, ServiceImportNeverTouchesAStockedProduct)
{
    // TypeFlag 1 marks a simple product that holds stock. The service row below has the same name.
    Exec(L"INSERT INTO T_Prod(ProdID,ProdName,SearchCode,TypeID,UnitID,TypeFlag,CurStock,InitStock,SalePrice,Status) "
         L"VALUES ('P1','螺丝','ls','121','111',1,40,40,2,'1')");
    // An empty key reports the refusal. The row's price of 9 must not replace the 2, and neither
    // the stock nor the type may change.
    EXPECT_EQ(CVelMainBLL::ImportServiceItem(Row({L"", L"螺丝", L"", L"", L"9", L"", L"", L"", L""})), L"");
    EXPECT_EQ(Scalar(L"SELECT CurStock||'/'||InitStock||'/'||SalePrice||'/'||TypeFlag FROM T_Prod WHERE ProdID='P1'"),
              L"40/40/2/1");
    EXPECT_EQ(CVelMainBLL::ImportServiceItem(Row({L"", L"short"})), L""); // malformed row
}

TEST_F(MainBLLImportTest, CategoryRows)
{
    // Bolts starts as a child of category 121, with the full path in Remark, so that the import
    // has something to move.
    Exec(L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,SearchCode,ParentID,SortID,Remark) VALUES "
         L"(0,'sub1','Bolts','b','121',3,'默认类别/Bolts')");
    CString key;
    // The category is found by name and keeps its key, but the row makes it a top-level one:
    // ParentID is emptied and Remark shrinks to the name. The code is kept as text, so the zeros
    // of 007 survive.
    ASSERT_TRUE(CVelMainBLL::ImportProdType(L"Bolts", L"007", key));
    EXPECT_EQ(key, L"sub1");
    EXPECT_EQ(Scalar(L"SELECT ParentID||'/'||Remark||'/'||SNOCode FROM T_ProdType WHERE ProdTypeID='sub1'"), L"/Bolts/007");
    ASSERT_TRUE(CVelMainBLL::ImportProdType(L"Nuts'", L"008", key));
    CString sql;
    sql.Format(L"SELECT ProdTypeName||'/'||SortID FROM T_ProdType WHERE ProdTypeID='%s'", key);
    EXPECT_EQ(Scalar(sql), L"Nuts\u2019/3");
    // A name of blanks alone counts as empty and is refused.
    EXPECT_FALSE(CVelMainBLL::ImportProdType(L"  ", L"1", key));
}

TEST_F(MainBLLImportTest, CouponRows)
{
    // A coupon's ShopName does not come from the row but from this setting, as the last comparison
    // shows.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L"Main St");
    ASSERT_TRUE(CVelMainBLL::ImportCoupon(L"Q1", L"满减", L"10.5", L"2024-01-01", L"2024-12-31", L"r"));
    // Key and creation date are noted before the second import, because updating a coupon must
    // keep both.
    const CString key = Scalar(L"SELECT FileKey FROM T_Coupons WHERE CouponNo='Q1'");
    const CString created = Scalar(L"SELECT CreateDate FROM T_Coupons WHERE CouponNo='Q1'");
    ASSERT_TRUE(CVelMainBLL::ImportCoupon(L"Q1", L"折扣", L"x", L"", L"", L"it's"));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Coupons"), 1);
    EXPECT_EQ(Scalar(L"SELECT FileKey FROM T_Coupons"), key);
    EXPECT_EQ(Scalar(L"SELECT CreateDate FROM T_Coupons"), created);
    EXPECT_EQ(Scalar(L"SELECT CouponType||'/'||Amount||'/'||ShopName||'/'||Remark FROM T_Coupons"), L"折扣/0/Main St/it\u2019s");
    EXPECT_FALSE(CVelMainBLL::ImportCoupon(L"", L"a", L"1", L"", L"", L""));
}

TEST_F(MainBLLImportTest, StockRecalculationKeepsManualAdjustments)
{
    // The stored 99 is wrong on purpose. The right figure comes from the movements that are kept:
    // opening 5 and manual -2 give 3, while the sale of 7 has no bill line behind it.
    Exec(L"INSERT INTO T_Prod(ProdID,ProdName,SearchCode,TypeID,UnitID,TypeFlag,CurStock,Status,SKUID) VALUES "
         L"('P1','n','n','121','111',1,99,'1','')");
    Exec(L"INSERT INTO T_ProdStock(ProdID,ProdItemID,ChangeDate,ChangeType,Count) VALUES "
         L"('P1','','2024-01-01','初始库存',5),('P1','','2024-01-02','手动调整',-2),('P1','','2024-01-03','销售出货',-7)");
    // Returns 1 when the whole run succeeded and 0 when it was undone, as the next test shows.
    EXPECT_EQ(CVelMainBLL::RecalcAllProdStock(), 1);
    // No sale lines: the stale sale row goes, the opening and counted rows stay.
    EXPECT_EQ(Scalar(L"SELECT group_concat(ChangeType||Count) FROM T_ProdStock WHERE ProdID='P1'"), L"初始库存5,手动调整-2");
    EXPECT_EQ(Scalar(L"SELECT CurStock FROM T_Prod WHERE ProdID='P1'"), L"3");
}

TEST_F(MainBLLImportTest, StockRecalculationIsAllOrNothing)
{
    Exec(L"INSERT INTO T_Prod(ProdID,ProdName,SearchCode,TypeID,UnitID,TypeFlag,CurStock,Status,SKUID) VALUES "
         L"('P1','a','a','121','111',1,99,'1',''),('P2','b','b','121','111',1,42,'1','')");
    // The trigger makes the update of P2 fail. P1 must then keep its 99 too, although nothing is
    // wrong with it, so all products have to share one transaction.
    Exec(L"CREATE TRIGGER stop_p2 BEFORE UPDATE ON T_Prod WHEN OLD.ProdID='P2' BEGIN SELECT RAISE(ABORT,'no'); END");
    EXPECT_EQ(CVelMainBLL::RecalcAllProdStock(), 0);
    EXPECT_EQ(Scalar(L"SELECT group_concat(CurStock) FROM T_Prod"), L"99,42");
    // The request made through VelClient.ini stays until a run succeeds.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"_RECALSTOCK_", L"TRUE");
    // P2 still blocks the run, so the request must stay TRUE. Clearing it before the run has
    // succeeded would lose it.
    CVelMainBLL::RunPendingMaintenance();
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"_RECALSTOCK_", L""), L"TRUE");
    Exec(L"DROP TRIGGER stop_p2");
    CVelMainBLL::RunPendingMaintenance();
    // The default is "x", so an empty answer cannot come from the default.
    EXPECT_EQ(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"_RECALSTOCK_", L"x"), L"");
    // Neither product has a movement row, so both are recalculated to 0.
    EXPECT_EQ(Scalar(L"SELECT group_concat(CurStock) FROM T_Prod"), L"0,0");
}

TEST_F(MainBLLImportTest, StockAlarm)
{
    // A normal product alarms when its stock is below the low limit or above a high limit that is
    // set: -1 is under 0, 3 is under 4 and 11 is over 10. A high limit of 0 means none, so a stock
    // of 5 is fine. Service items (16) and products with Status 0 do not alarm.
    struct Case {
        const wchar_t* values; // TypeFlag,CurStock,LowStock,HightStock,Status
        bool alarm;
    } cases[] = {
        {L"1,-1,0,0,'1'", true},  {L"1,5,0,0,'1'", false}, {L"1,11,0,10,'1'", true},
        {L"16,-5,0,0,'1'", false}, {L"1,-1,0,0,'0'", false}, {L"1,3,4,0,'1'", true},
    };
    for (const Case& c : cases) {
        // HasStockAlarm answers for the whole table, so the product of the case before must go
        // first.
        Exec(L"DELETE FROM T_Prod");
        CString sql;
        // The single placeholder receives five column values at once, in the order given in the
        // struct.
        sql.Format(L"INSERT INTO T_Prod(ProdID,ProdName,SearchCode,TypeID,UnitID,TypeFlag,CurStock,LowStock,HightStock,"
                   L"Status) VALUES ('P','n','n','121','111',%s)",
                   c.values);
        Exec(sql);
        EXPECT_EQ(CVelMainBLL::HasStockAlarm() != FALSE, c.alarm) << CString(c.values).ToUtf8();
    }
}

} // namespace
} // namespace vel::testing
