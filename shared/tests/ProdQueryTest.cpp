// Product queries, look-ups, checks and the product-list query.
#include "ProdFixture.h"

namespace vel::testing {
namespace {

// Checks which rows the product queries return, in what order and with which computed values. Most
// tests fill the same small catalogue by writing table rows directly, call a query and join one
// column of its result with "|", so that a single comparison covers the rows, their number and
// their order. Settings and flags are then changed to see how the same data is listed differently.
// A bar with nothing beside it in an expected text stands for a row whose column is empty.
class ProdQueryTest : public ProdTest {
protected:
    // Tea (simple, base unit), Shirt (two active items and a deleted one),
    // Box (shown per box of 12), NoUnit (saved without a unit row).
    void Catalogue()
    {
        AddProd(L"P1", L"Tea", L"6901", L"111", L"", 5);
        AddUnitRow(L"P1", L"111", L"111", 1);
        // Shirt has no code of its own, so it appears as an empty entry in product-level lists.
        // Its stock of 3 is that of its items, 3 + 0.
        AddProd(L"A1", L"Shirt", L"", L"111", L"DFT100", 3);
        AddItem(L"A1", L"I1", L"S-RED", L"{\"颜色\":\"红\"}", 3);
        AddItem(L"A1", L"I2", L"S-BLUE", L"{\"颜色\":\"蓝\"}", 0);
        AddItem(L"A1", L"I3", L"S-OLD", L"{\"颜色\":\"绿\"}", 0, L"0");
        AddUnitRow(L"A1", L"111", L"111", 1);
        AddProd(L"B1", L"Beer", L"6902", L"111", L"", 24);
        // Both values are per single piece and divide or multiply evenly by the box of 12, which
        // makes the conversion easy to see in the list.
        Exec(L"UPDATE T_Prod SET SalePrice=2.5,HightStock=120 WHERE ProdID='B1'");
        AddUnitRow(L"B1", L"111", L"111", 0);
        // The base unit is not marked for display, but the next row is. That makes the box the
        // unit in which Beer is shown.
        AddUnitRow(L"B1", L"111", L"116", 1, 12);
        // A product without a unit must still be listed. A query that insisted on a matching unit
        // row would lose it.
        AddProd(L"N1", L"Nails", L"6903", L"", L"", 0);
    }
    // With itemLevel 1 a product with items gives one row per item, with 0 it gives one row for
    // the product. The defaults leave the rows unfiltered and unlimited.
    std::wstring List(const wchar_t* keyword, int itemLevel, int nonZero = 0, int limit = 0,
                      const wchar_t* type = L"", const wchar_t* field = L"ProdCode")
    {
        return Joined(bll.QueryProdList(keyword, type, itemLevel, nonZero, limit), field);
    }
};

TEST_F(ProdQueryTest, ItemLevelListShowsActiveRowsInTheirStockDisplayUnit)
{
    Catalogue();
    // The rows follow the names Beer, Nails, Shirt, Tea, not the codes. The deleted S-OLD is
    // missing.
    EXPECT_EQ(L"6902|6903|S-RED|S-BLUE|6901", List(L"", 1));
    CppSQLite3Query q = bll.QueryProdList(L"Beer", L"", 1, 0, 0);
    ASSERT_FALSE(q.eof());
    // The price and the upper stock limit are converted to boxes, 2.5 * 12 = 30 and 120 / 12 = 10,
    // but the current stock stays at 24 pieces.
    EXPECT_DOUBLE_EQ(30, q.getFloatField(L"SalePrice"));
    EXPECT_DOUBLE_EQ(10, q.getFloatField(L"HightStock"));
    EXPECT_DOUBLE_EQ(24, q.getFloatField(L"CurStock"));
    EXPECT_EQ(L"箱", q.getStringField(L"MUnitName").str());
    EXPECT_EQ(L"个", q.getStringField(L"UnitName").str());
    EXPECT_EQ(L"默认类别", q.getStringField(L"ProdTypeName").str());
    // The result is closed before a row is added to a table it was read from.
    q.finalize();
    // Two rows marked as display unit (older data): listed once, with the first.
    AddUnitRow(L"P1", L"111", L"116", 1, 10);
    EXPECT_EQ(L"1", List(L"Tea", 1, 0, 0, L"", L"ExRate"));
}

TEST_F(ProdQueryTest, ProductLevelListAndFilters)
{
    Catalogue();
    EXPECT_EQ(L"6902|6903||6901", List(L"", 0));
    EXPECT_EQ(L"6902||6901", List(L"", 0, 1));
    // The stock filter looks at the level that is listed. S-BLUE has none and drops out here,
    // while Shirt as a product stays in the list above with its 3.
    EXPECT_EQ(L"6902|S-RED|6901", List(L"", 1, 1));
    // The keyword is also looked for in the items' attribute values, and it picks the matching
    // item, not the whole product.
    EXPECT_EQ(L"S-BLUE", List(L"蓝", 1));
    EXPECT_EQ(L"", List(L"绿", 1)); // deleted item
}

TEST_F(ProdQueryTest, LimitCountsProductsAndAppliesToMatchingOnes)
{
    Catalogue();
    // Table order: P1, A1, B1, N1; two products give all their rows.
    EXPECT_EQ(L"S-RED|S-BLUE|6901", List(L"", 1, 0, 2));
    // A search finds products beyond the first page of the table.
    EXPECT_EQ(L"6903", List(L"Nail", 1, 0, 2));
}

TEST_F(ProdQueryTest, KeywordWordsWithTheQueryModel)
{
    AddProd(L"P1", L"red big cup", L"1");
    AddProd(L"P2", L"red big", L"2");
    AddProd(L"P3", L"big cup red plate", L"3");
    for (const wchar_t* p : {L"P1", L"P2", L"P3"}) AddUnitRow(p, L"111", L"111", 1);
    EXPECT_EQ(L"", List(L"red  big cup plate", 1)); // one phrase
    SetValue(L"_QUERYMODEL", L"1");
    // Now the words count one by one and in any order. P1 is found with three of the four words
    // although it lacks "plate"; P2 has just "red" and "big" and is not.
    EXPECT_EQ(L"3|1", List(L"red  big cup plate", 1));
    EXPECT_EQ(L"3|1", List(L"red  big cup plate", 0));
}

TEST_F(ProdQueryTest, CategoryFilterTakesSubCategories)
{
    Catalogue();
    // T2 lies under T1, so asking for T1 must find Tea directly and Beer through T2.
    Exec(L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,ParentID) VALUES (0,'T1','Drinks','0'),"
         L"(0,'T2','Beer','T1'),(0,'T3','Other','0')");
    Exec(L"UPDATE T_Prod SET TypeID='T2' WHERE ProdID='B1'");
    Exec(L"UPDATE T_Prod SET TypeID='T1' WHERE ProdID='P1'");
    EXPECT_EQ(L"6902|6901", List(L"", 1, 0, 0, L"T1"));
    EXPECT_EQ(L"6902", List(L"", 0, 0, 0, L"T2"));
    // This text in place of a type id means no filter, which gives the same five rows as an empty
    // type.
    EXPECT_EQ(5, Rows(bll.QueryProdList(L"", L"所有类别", 1, 0, 0)));
    EXPECT_EQ(L"6902|6901", Joined(bll.SearchProdList(L"T1", L"", L"", 0), L"ProdCode"));
    EXPECT_EQ(L"6902", Joined(bll.GetProdExportList(L"", L"T2", 0), L"ProdCode"));
}

TEST_F(ProdQueryTest, SearchAndExportLeaveOutServiceItems)
{
    Catalogue();
    // The 16 in the type flag marks the service item. A last argument of 0 hides it from the
    // search and 1 lets it in.
    AddProd(L"S1", L"Haircut", L"7001", L"111", L"", 0, 1 | 16);
    EXPECT_EQ(L"", Joined(bll.SearchProdList(L"", L"Hair", L"", 0), L"ProdCode"));
    EXPECT_EQ(L"7001", Joined(bll.SearchProdList(L"", L"Hair", L"", 1), L"ProdCode"));
    EXPECT_EQ(L"S-RED", Joined(bll.SearchProdList(L"", L"红", L"", 0), L"ProdCode"));
    // The third argument is a piece of SQL condition added to the query, which is why it starts
    // with AND.
    EXPECT_EQ(L"6901", Joined(bll.SearchProdList(L"", L"", L"AND ProdCode='6901'", 0), L"ProdCode"));
    EXPECT_EQ(L"6902|6903|6901", Joined(bll.GetProdExportList(L"", L"", 1), L"ProdCode"));
    EXPECT_EQ(L"", Joined(bll.GetProdExportList(L"Hair", L"", 0), L"ProdCode"));
}

TEST_F(ProdQueryTest, CommonValueRowsDoNotRepeatListRows)
{
    Catalogue();
    // This row shares the template id DFT100 with Shirt's items. A join that picked it up as well
    // would list both items twice.
    ASSERT_EQ(1, bll.SaveSKUValueRow(L"DFT100", L"颜色", L"红|蓝"));
    EXPECT_EQ(L"S-RED|S-BLUE", Joined(bll.SearchProdList(L"", L"Shirt", L"", 0), L"ProdCode"));
    EXPECT_EQ(L"S-RED|S-BLUE", List(L"Shirt", 1));
}

TEST_F(ProdQueryTest, CodeNameAndAttributeChecks)
{
    Catalogue();
    // An item does not clash with its own code, but another item or product using that code does.
    // The first row shows that an empty code is never a clash, although Shirt itself has none.
    // With both ids empty, as for a new product, any holder of the code counts.
    struct {
        const wchar_t *prod, *item, *code;
        BOOL exists;
    } codes[] = {
        {L"A1", L"I1", L"", FALSE},          {L"A1", L"I1", L"S-RED", FALSE}, {L"A1", L"I2", L"S-RED", TRUE},
        {L"P1", L"", L"S-RED", TRUE},        {L"P1", L"", L"6901", FALSE},    {L"", L"", L"6901", TRUE},
        {L"P1", L"", L"nothing", FALSE},
    };
    for (const auto& c : codes) EXPECT_EQ(c.exists, bll.ExistsProdCode(c.prod, c.item, c.code)) << c.code;
    EXPECT_TRUE(bll.ExistsProdName(L"Tea", L"", L"B1"));
    // The last argument is the product left out of the comparison, and the spaces around it are
    // ignored.
    EXPECT_FALSE(bll.ExistsProdName(L"Tea", L"", L" P1 "));
    // The name is free, but Beer already has this code, and that alone is enough.
    EXPECT_TRUE(bll.ExistsProdName(L"Other", L"6902", L"P1"));
    EXPECT_TRUE(bll.ExistsSKUVal(L"A1", L"I2", L"{\"颜色\":\"红\"}"));
    EXPECT_FALSE(bll.ExistsSKUVal(L"A1", L"I1", L"{\"颜色\":\"红\"}"));
}

TEST_F(ProdQueryTest, AdjacentProductsInSearchCodeOrder)
{
    AddProd(L"P1", L"b");
    AddProd(L"P2", L"a");
    AddProd(L"P3", L"c");
    // P4 is deleted. It would come between "b" and "c", so the step from P1 to P3 shows that it is
    // passed over.
    AddProd(L"P4", L"bb", L"", L"111", L"", 0, 1, L"0");
    EXPECT_EQ(L"P2", bll.GetAdjacentProdID(L"", 1).str());
    // With no current product, going forward starts at the first one, and going back finds
    // nothing.
    EXPECT_EQ(L"", bll.GetAdjacentProdID(L"", 0).str());
    EXPECT_EQ(L"P3", bll.GetAdjacentProdID(L"P1", 1).str());
    EXPECT_EQ(L"P2", bll.GetAdjacentProdID(L"P1", 0).str());
    EXPECT_EQ(L"", bll.GetAdjacentProdID(L"P3", 1).str());
}

TEST_F(ProdQueryTest, ItemListOrderAndExpiryManagement)
{
    AddProd(L"A1", L"Milk", L"", L"111", L"DFT100");
    AddItem(L"A1", L"I1", L"M1", L"{\"a\":\"2\",\"b\":\"x\",\"c\":\"2021-01-01\"}", 1);
    AddItem(L"A1", L"I2", L"M2", L"{\"a\":\"1\",\"b\":\"x\",\"c\":\"2022-01-01\"}", 0);
    AddItem(L"A1", L"I3", L"M3", L"{\"a\":\"3\",\"b\":\"x\",\"c\":\"2020-01-01\"}", 2);
    // The attribute values are also stored split up, here for I1 and I2 but not for I3.
    m_db->SaveProdSKU(L"I1", L"{\"a\":\"2\",\"b\":\"x\",\"c\":\"2021-01-01\"}");
    m_db->SaveProdSKU(L"I2", L"{\"a\":\"1\",\"b\":\"x\",\"c\":\"2022-01-01\"}");
    EXPECT_EQ(L"M2|M1|M3", Joined(bll.GetProdItemList(L"A1", 0), L"ProdItemCode"));
    // The second argument of 1 leaves out items without stock, here M2.
    EXPECT_EQ(L"M1|M3", Joined(bll.GetProdItemList(L"A1", 1), L"ProdItemCode"));
    ASSERT_TRUE(m_db->SaveSysSetting(L"PRODDATELIMIT", L"1"));
    // With this setting on, the order follows the dates in "c", 2021 before 2022. M3, whose values
    // were not stored split up, is no longer listed.
    EXPECT_EQ(L"M1|M2", Joined(bll.GetProdItemList(L"A1", 0), L"ProdItemCode"));
    EXPECT_EQ(L"规格|型号|规格|型号", Joined(bll.GetProdItemList(L"A1", 0), L"SKUItemName"));
}

TEST_F(ProdQueryTest, SmallLookUpsAndWrites)
{
    Catalogue();
    CStringArray titles;
    // The old entry must disappear: the array is emptied before it is filled, and an unknown id
    // leaves it empty.
    titles.Add(L"stale");
    bll.GetSKUTitles(L"DFT100", titles);
    ASSERT_EQ(2, titles.GetSize());
    EXPECT_EQ(L"型号", titles[1].str());
    bll.GetSKUTitles(L"none", titles);
    EXPECT_EQ(0, titles.GetSize());

    Json::Value row = bll.GetProdRowJson(L"P1");
    ASSERT_EQ(1u, row.size());
    EXPECT_EQ("Tea", row[0]["ProdName"].asString());
    EXPECT_EQ(L"P1", Joined(bll.GetProdPrices(L"P1"), L"ProdID"));
    EXPECT_EQ(L"S-RED", Joined(bll.GetProdItemInfo(L"A1", L"I1"), L"ProdCode"));
    EXPECT_EQ(L"个", Joined(bll.GetProdLabelInfo(L"A1", L"I1"), L"UnitName"));

    Exec(L"UPDATE T_Prod SET CheckStock='已盘点'");
    Exec(L"UPDATE T_ProdItem SET CheckStock='已盘点'");
    ASSERT_TRUE(bll.ClearCheckStock());
    // Neither count looks at the status, so the mark must be gone from the deleted item as well.
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Prod WHERE CheckStock<>''") +
                     Count(L"SELECT COUNT(*) FROM T_ProdItem WHERE CheckStock<>''"));

    // Bits 64 and 128 go when the parts list is deleted, and the others must survive: 64|128|4
    // becomes 4, and 1|64|128 becomes 1.
    Exec(L"UPDATE T_ProdItem SET TypeFlag=64|128|4 WHERE ProdItemID='I1'");
    Exec(L"UPDATE T_Prod SET TypeFlag=1|64|128 WHERE ProdID='P1'");
    Exec(L"INSERT INTO T_ProdBOM(MainProdID,MainProdItemID,RelProdID,RelProdItemID,NumCount) VALUES "
         L"('A1','I1','P1','',2),('A1','I1','B1','',1),('P1','','B1','',1)");
    EXPECT_EQ(L"Tea|Beer", Joined(bll.GetProdBomList(L"A1", L"I1"), L"ProdName"));
    ASSERT_TRUE(bll.DeleteProdBom(L"A1", L"I1"));
    EXPECT_EQ(4, Count(L"SELECT TypeFlag FROM T_ProdItem WHERE ProdItemID='I1'"));
    ASSERT_TRUE(bll.DeleteProdBom(L"P1", L""));
    EXPECT_EQ(1, Count(L"SELECT TypeFlag FROM T_Prod WHERE ProdID='P1'"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_ProdBOM"));
}

TEST_F(ProdQueryTest, ScaleListHoldsWeighedGoodsOnly)
{
    Catalogue();
    // The flag is set on the products, yet Shirt is listed through its active items. Unlike in the
    // lists above, S-BLUE comes before S-RED.
    Exec(L"UPDATE T_Prod SET TypeFlag=1|4 WHERE ProdID IN('B1','A1')");
    EXPECT_EQ(L"6902|S-BLUE|S-RED", Joined(bll.GetScaleProdList(), L"ProdCode"));
}

} // namespace
} // namespace vel::testing
