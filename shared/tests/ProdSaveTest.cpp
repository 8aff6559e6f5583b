// Saving, loading, costing and deleting products and SKU items.
#include "ProdFixture.h"
#include "NewKeyCheck.h"

#include <limits>
#include <regex>

namespace vel::testing {
namespace {

// Saves, loads, recalculates and deletes products and items, then reads the tables to see what was
// written besides the main row: stock and cost entries, unit rows, attribute values and the names
// on bill lines. Records are built in memory without keys. A successful save puts the new keys and
// the adjusted prices back into the record, and the later steps use it to find rows, save again or
// add a second item. So a record must be saved before its ids are used. Some tests add a trigger
// or drop a table to make a write fail halfway.
class ProdSaveTest : public ProdTest {
protected:
    ProdInfo Simple(const wchar_t* name, const wchar_t* code)
    {
        ProdInfo p;
        p.ProdName = name;
        p.ProdCode = code;
        p.TypeID = L"121";
        p.UnitID = L"111";
        return p;
    }
    // The code goes to the item, and the product's own code stays empty. As ProdID is empty too,
    // saving creates a product along with the item, unless the caller first sets ProdID to that of
    // an existing product.
    ProdInfo NewItem(const wchar_t* name, const wchar_t* code, const wchar_t* values)
    {
        ProdInfo p = Simple(name, L"");
        p.TypeFlag = 1 | 2;
        p.SKUID = L"DFT100";
        p.ProdItemCode = code;
        p.ProdItemName = name;
        p.SKUVal = values;
        return p;
    }
    // The column and condition go into the SQL as they stand, so a column can also be an
    // expression that joins several fields with bars. One value comes back, so the condition
    // should fit a single row.
    CString Field(const wchar_t* table, const wchar_t* column, const wchar_t* where)
    {
        CString sql;
        sql.Format(L"SELECT %s FROM %s WHERE %s", column, table, where);
        return Scalar(sql);
    }
    // Receives the message when a save or deletion is refused. Tests that compare the text look at
    // it right after the refused call.
    CString Error;
};

TEST_F(ProdSaveTest, NewSimpleProductGetsItsUnitRowOpeningStockAndCostEntry)
{
    ProdInfo p = Simple(L"Green tea", L"6901");
    p.CurStock = 5;
    p.InPrice = 3;
    // A sale price of 0 next to a wholesale price of 8 is stored as 8 for both.
    p.SalePrice = 0;
    p.WholeSalePrice = 8;
    ASSERT_TRUE(bll.SaveProd(p, Error)) << Error;
    EXPECT_TRUE(IsNewKey(p.ProdID));
    // The condition can be built only now, because the save has just created the key.
    const CString where = L"ProdID='" + p.ProdID + L"'";
    // The cost on the product stays 0. The purchase price of 3 shows up in the cost entry checked
    // below, not in this column.
    EXPECT_EQ(L"0|5|8|8|green tea", std::wstring(Field(L"T_Prod", L"CostPrice||'|'||CurStock||'|'||SalePrice||'|'||"
                                                                   L"WholeSalePrice||'|'||SearchCode",
                                                        where)));
    // The opening stock entry takes the quantity of 5 but carries a price of 0.
    EXPECT_EQ(L"初始库存|5|0", std::wstring(Field(L"T_ProdStock", L"ChangeType||'|'||Count||'|'||Price", where)));
    EXPECT_EQ(L"手动调整|3", std::wstring(Field(L"T_ProdCost", L"ChangeType||'|'||Price", where)));
    EXPECT_EQ(L"111|111|1|1", std::wstring(Field(L"T_MultiUnit", L"UnitID||'|'||MuUnitID||'|'||ExRate||'|'||"
                                                                  L"IsShowStock",
                                                 where)));
}

TEST_F(ProdSaveTest, ANumberThatIsNoNumberIsRefusedAndWritesNothing)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        // A pointer to a member lets one loop put the bad value into a different field for each
        // case.
        double ProdInfo::*field;
        double value;
        bool item;
    } cases[] = {
        {"infinite sale price", &ProdInfo::SalePrice, inf, false},
        {"no stock", &ProdInfo::CurStock, nan, false},
        {"minus infinite purchase price of an item", &ProdInfo::InPrice, -inf, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both tables are counted because saving a new item also creates its product, and a
        // refusal must leave neither behind.
        const int prods = Count(L"SELECT COUNT(*) FROM T_Prod"), items = Count(L"SELECT COUNT(*) FROM T_ProdItem");
        ProdInfo p = c.item ? NewItem(L"衬衫", L"A1", L"{\"颜色\":\"红\"}") : Simple(L"绿茶", L"6901");
        p.*c.field = c.value;
        // Emptied first, so that the message compared below cannot be the one from the previous
        // case.
        Error.Empty();
        EXPECT_FALSE(c.item ? bll.SaveProdItem(p, Error) : bll.SaveProd(p, Error));
        EXPECT_EQ(CString(L"货品资料的数值无效，无法保存！"), Error);
        EXPECT_EQ(prods, Count(L"SELECT COUNT(*) FROM T_Prod"));
        EXPECT_EQ(items, Count(L"SELECT COUNT(*) FROM T_ProdItem"));
    }
}

TEST_F(ProdSaveTest, PriceFallbacksAndPictureKey)
{
    // A missing price is taken from the other one: 0 and 8 give 8 and 8, 6 and 0 give 6 and 6. Two
    // given prices stay as they are, even with wholesale below sale, and two zeros stay zero.
    struct {
        double sale, whole, expSale, expWhole;
    } cases[] = {{0, 8, 8, 8}, {6, 0, 6, 6}, {5, 4, 5, 4}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        ProdInfo p = Simple(L"X", L"");
        p.SalePrice = c.sale;
        p.WholeSalePrice = c.whole;
        // The given text does not survive: the stored picture key is the product's own id.
        p.Img = L"anything";
        ASSERT_TRUE(bll.SaveProd(p, Error));
        // The prices are read from the record and not from the table, which shows that the save
        // writes its adjustments back.
        EXPECT_DOUBLE_EQ(c.expSale, p.SalePrice);
        EXPECT_DOUBLE_EQ(c.expWhole, p.WholeSalePrice);
        EXPECT_EQ(p.ProdID, Field(L"T_Prod", L"Img", L"ProdID='" + p.ProdID + L"'"));
    }
}

TEST_F(ProdSaveTest, NewItemCarriesTheOpeningEntriesAndTheProductTheTotals)
{
    // The values are stored by position, whatever the attribute is called. The empty second value
    // keeps its place, which gives "红||L" below and not "红|L".
    ProdInfo p = NewItem(L"Shirt", L"S-RED", L"{\"颜色\":\"红\",\"尺码\":\"\",\"x\":\"L\"}");
    p.InPrice = 3;
    p.CurStock = 4;
    p.CheckStock = L"已盘点";
    ASSERT_TRUE(bll.SaveProdItem(p, Error)) << Error;
    ASSERT_TRUE(IsNewKey(p.ProdItemID));
    const CString prod = L"ProdID='" + p.ProdID + L"'";
    // The new item's cost stays 0, while the product created with it takes over the purchase price
    // of 3.
    EXPECT_EQ(L"0", std::wstring(Field(L"T_ProdItem", L"CostPrice", prod)));
    EXPECT_EQ(L"3|4|已盘点", std::wstring(Field(L"T_Prod", L"CostPrice||'|'||CurStock||'|'||CheckStock", prod)));
    // The product itself has no opening entries; its item has.
    EXPECT_EQ(L"I", Joined(L"SELECT CASE WHEN ProdItemID='' THEN 'P' ELSE 'I' END FROM T_ProdStock WHERE " + prod));
    EXPECT_EQ(L"I", Joined(L"SELECT CASE WHEN ProdItemID='' THEN 'P' ELSE 'I' END FROM T_ProdCost WHERE " + prod));
    EXPECT_EQ(L"红||L", std::wstring(Field(L"T_ProdSKU", L"SKUVal0||'|'||SKUVal1||'|'||SKUVal2",
                                           L"ProdItemID='" + p.ProdItemID + L"'")));

    // A second item: the product's stock is the sum of its active items.
    ProdInfo second = NewItem(L"Shirt", L"S-BLUE", L"{\"颜色\":\"蓝\"}");
    // Without this id the save would create a second product instead of adding an item to the
    // first.
    second.ProdID = p.ProdID;
    second.CurStock = 2;
    ASSERT_TRUE(bll.SaveProdItem(second, Error));
    // The stock is 4 + 2 = 6. The product has lost its check mark because the new item has none.
    EXPECT_EQ(L"6|", std::wstring(Field(L"T_Prod", L"CurStock||'|'||CheckStock", prod)));

    // Marking the last unmarked item marks the product; unmarking clears it.
    second.CheckStock = L"已盘点";
    // The first save filled in the item id, so this one updates the same item and does not add a
    // third.
    ASSERT_TRUE(bll.SaveProdItem(second, Error));
    EXPECT_EQ(L"已盘点", std::wstring(Field(L"T_Prod", L"CheckStock", prod)));
    p.CheckStock = L"";
    ASSERT_TRUE(bll.SaveProdItem(p, Error));
    EXPECT_EQ(L"", std::wstring(Field(L"T_Prod", L"CheckStock", prod)));
}

TEST_F(ProdSaveTest, RenamingCarriesTheNameIntoBillLinesAndWritesTheCostChange)
{
    ProdInfo p = Simple(L"Old", L"1");
    p.CostPrice = 2;
    ASSERT_TRUE(bll.SaveProd(p, Error));
    // The bill lines need the product id, so they can be added only after the first save.
    AddSaleLine(p.ProdID, L"", L"XS1", L"2020-01-01", 1);
    AddPurchaseLine(p.ProdID, L"", L"CG1", L"2020-01-01", 1);
    // The plain apostrophe is replaced by a typographic one on saving, and the bill lines take
    // that form too.
    p.ProdName = L"O'New";
    p.CostPrice = 2.5;
    p.SalePrice = 9;
    ASSERT_TRUE(bll.SaveProd(p, Error)) << Error;
    EXPECT_EQ(L"O’New", std::wstring(Field(L"T_SaleList", L"SaleContent", L"SaleBillCode='XS1'")));
    EXPECT_EQ(L"O’New", std::wstring(Field(L"T_PurchaseList", L"ProdName", L"PurBillCode='CG1'")));
    // The remark names the old and the new cost. Asking for the price 2.5 picks the entry of this
    // change.
    EXPECT_EQ(L"从[2.00]调整为[2.50] 操作:boss",
              Joined(L"SELECT Remark FROM T_ProdCost WHERE Price=2.5 AND ProdID='" + p.ProdID + L"'"));
    // The new price must also reach the base unit row.
    EXPECT_EQ(L"9", std::wstring(Field(L"T_MultiUnit", L"SalePrice", L"ProdID='" + p.ProdID + L"'")));
}

TEST_F(ProdSaveTest, ADeletedProductOrItemCannotBeSavedBack)
{
    ProdInfo p = NewItem(L"Shirt", L"S1", L"{\"c\":\"r\"}");
    ASSERT_TRUE(bll.SaveProdItem(p, Error));
    // A second item is needed because deleting the last active one would delete the product too,
    // and the two refusals could not be told apart.
    ProdInfo other = NewItem(L"Shirt", L"S2", L"{\"c\":\"b\"}");
    other.ProdID = p.ProdID;
    ASSERT_TRUE(bll.SaveProdItem(other, Error));
    ASSERT_TRUE(bll.DeleteProdItem(p.ProdID, other.ProdItemID, Error));
    EXPECT_TRUE(bll.IsProdItemDeleted(other.ProdItemID));
    EXPECT_FALSE(bll.SaveProdItem(other, Error));
    EXPECT_EQ(L"该货品明细项目已经被删除，无法保存！", std::wstring(Error));
    // The refused save must not have set the status back to active.
    EXPECT_EQ(L"0", std::wstring(Field(L"T_ProdItem", L"Status", L"ProdItemID='" + other.ProdItemID + L"'")));

    ASSERT_TRUE(bll.DeleteProd(p.ProdID, Error));
    EXPECT_TRUE(bll.IsProdDeleted(p.ProdID));
    EXPECT_FALSE(bll.SaveProd(p, Error));
    EXPECT_EQ(L"该货品资料已经被删除，无法保存！", std::wstring(Error));
    EXPECT_EQ(L"0", std::wstring(Field(L"T_Prod", L"Status", L"ProdID='" + p.ProdID + L"'")));
    // An id that does not exist counts as deleted as well, so a true result does not prove that
    // there ever was such a product.
    EXPECT_TRUE(bll.IsProdDeleted(L"nothing"));
}

TEST_F(ProdSaveTest, LoadingFillsTheRecordBack)
{
    ProdInfo p = NewItem(L"Shirt", L"S1", L"{\"c\":\"r\"}");
    p.SalePrice = 12;
    p.ProdSup = L"Mill";
    ASSERT_TRUE(bll.SaveProdItem(p, Error));
    // Loading needs just the id in an otherwise empty record and fills in the rest.
    ProdInfo item;
    item.ProdItemID = p.ProdItemID;
    ASSERT_TRUE(bll.LoadProdItemInfo(item));
    // The item's code comes back in ProdCode, although it was saved through ProdItemCode.
    EXPECT_EQ(L"S1", item.ProdCode.str());
    EXPECT_EQ(L"{\"c\":\"r\"}", item.SKUVal.str());
    EXPECT_DOUBLE_EQ(12, item.SalePrice);
    EXPECT_EQ(p.ProdItemID, item.Img);
    ProdInfo prod;
    prod.ProdID = p.ProdID;
    ASSERT_TRUE(bll.LoadProdInfo(prod));
    EXPECT_EQ(L"DFT100", prod.SKUID.str());
    // This is the 1 | 2 set by NewItem, now read from the product's row.
    EXPECT_EQ(3, prod.TypeFlag);
    ProdInfo none;
    EXPECT_FALSE(bll.LoadProdInfo(none));
    none.ProdItemID = L"missing";
    EXPECT_FALSE(bll.LoadProdItemInfo(none));
}

TEST_F(ProdSaveTest, ManualCostChangeOfAnItemReplacesTheEntryOfTheSameDay)
{
    AddProd(L"A1", L"Shirt", L"", L"111", L"DFT100");
    AddItem(L"A1", L"I1", L"S1", L"{}");
    Exec(L"UPDATE T_ProdItem SET CostPrice=4");
    ASSERT_TRUE(bll.ChangeProdCostPrice(L"A1", L"I1", 5.5, L"2020-05-01"));
    // Same item and same day: the entry with 6 takes the place of the one with 5.5, so a single
    // row is expected below.
    ASSERT_TRUE(bll.ChangeProdCostPrice(L"A1", L"I1", 6, L"2020-05-01"));
    EXPECT_EQ(L"I1|手动调整|6|手工调整为[6.00] 操作:boss",
              Joined(L"SELECT ProdItemID||'|'||ChangeType||'|'||Price||'|'||Remark FROM T_ProdCost"));
    // The manual change is written to the cost entries alone; the item keeps its cost of 4.
    EXPECT_EQ(L"4", std::wstring(Scalar(L"SELECT CostPrice FROM T_ProdItem WHERE ProdItemID='I1'")));
    EXPECT_FALSE(bll.ChangeProdCostPrice(L"", L"I1", 6, L"2020-05-01"));
}

TEST_F(ProdSaveTest, CostRecalculationReplaysPurchasesAndKeepsOtherEntries)
{
    // The stock of 10 is the divisor of both steps. The old cost is weighted with what remains
    // after taking off the line's quantity, 10 - 4 = 6 and then 10 - 6 = 4.
    AddProd(L"P1", L"Tea", L"1", L"111", L"", 10);
    // The three entries have different fates. The manual 1 is the starting cost, the purchase
    // entry with 100 is replaced by the replayed ones, and the entry of item I1 is left alone.
    Exec(L"INSERT INTO T_ProdCost(ProdID,ProdItemID,ChangeDate,ChangeType,Price) VALUES "
         L"('P1','','2019-12-01','手动调整',1),('P1','','2019-12-15','采购进货',100),('P1','I1','2020-02-01','手动调整',7)");
    // Same bill date: replayed in line order. 1 -> (6*1+4*2)/10=1.4 -> (4*1.4+6*3)/10=2.36.
    AddPurchaseLine(L"P1", L"", L"CG1", L"2020-01-01", 4, 2);
    // The order matters for the result. With this line first the cost would go from 1 to
    // (4*1+6*3)/10 = 2.2 and then to (6*2.2+4*2)/10 = 2.12, not 2.36.
    AddPurchaseLine(L"P1", L"", L"CG2", L"2020-01-01", 6, 3);
    ASSERT_TRUE(bll.RecalcProdCost(L"P1"));
    EXPECT_DOUBLE_EQ(2.36, Num(L"SELECT CostPrice FROM T_Prod WHERE ProdID='P1'"));
    EXPECT_EQ(L"手动调整 |采购进货 CG1|采购进货 CG2|手动调整 ",
              Joined(L"SELECT ChangeType||' '||IFNULL(BillCode,'') FROM T_ProdCost ORDER BY ChangeDate,ID"));
}

TEST_F(ProdSaveTest, CostRecalculationWithoutPurchasesKeepsTheLedger)
{
    AddProd(L"P1", L"Tea");
    Exec(L"INSERT INTO T_ProdCost(ProdID,ProdItemID,ChangeDate,ChangeType,Price) VALUES "
         L"('P1','','2019-12-01','手动调整',1)");
    // With no purchase to replay the call reports false, and it must not have removed the manual
    // entry by then.
    EXPECT_FALSE(bll.RecalcProdCost(L"P1"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_ProdCost"));
    EXPECT_FALSE(bll.RecalcProdCost(L""));
}

TEST_F(ProdSaveTest, CostRecalculationIsAllOrNothing)
{
    AddProd(L"P1", L"Tea", L"1", L"111", L"", 10);
    Exec(L"INSERT INTO T_ProdCost(ProdID,ProdItemID,ChangeDate,ChangeType,Price) VALUES "
         L"('P1','','2019-12-15','采购进货',100)");
    AddPurchaseLine(L"P1", L"", L"CG1", L"2020-01-01", 4, 2);
    // The new cost cannot be written to the product, so the recalculation fails while it is under
    // way.
    Exec(L"CREATE TRIGGER NoCost BEFORE UPDATE ON T_Prod BEGIN SELECT RAISE(ABORT,'refused'); END");
    // The error reaches the caller as an exception and not as a false result. The old purchase
    // entry must be back afterwards, so removing it and writing the new cost have to stand or fall
    // together.
    EXPECT_THROW(bll.RecalcProdCost(L"P1"), CppSQLite3Exception);
    EXPECT_EQ(L"采购进货|100", Joined(L"SELECT ChangeType||'|'||Price FROM T_ProdCost"));
}

TEST_F(ProdSaveTest, DeletingAProductRenamesItSoItsNameAndCodeAreFreeAgain)
{
    ProdInfo p = Simple(L"A", L"100");
    p.CurStock = 3;
    ASSERT_TRUE(bll.SaveProd(p, Error));
    AddSaleLine(p.ProdID, L"", L"XS1", L"2020-01-01", 1);
    // This row belongs to the product through its id, which is the first part of the key, and it
    // must go when the product is deleted.
    Exec(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES ('" + p.ProdID + L"-CARDRULE','x','1|2|3|4',4)");
    ASSERT_TRUE(bll.DeleteProd(p.ProdID, Error));
    const std::wstring row = Joined(L"SELECT ProdName||'|'||ProdCode||'|'||Status||'|'||CurStock FROM T_Prod");
    // The \1 demands the same 14 digits in the code as in the name, so both must get one and the
    // same time stamp. The stock falls from 3 to 0.
    EXPECT_TRUE(std::regex_match(row, std::wregex(LR"(A-(\d{14})删除\|100-\1删除\|0\|0)"))) << row;
    // The bill line follows the renaming, so it still shows the same name as the deleted product.
    EXPECT_EQ(Scalar(L"SELECT ProdName FROM T_Prod"), Scalar(L"SELECT SaleContent FROM T_SaleList"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_SKU WHERE Type=4"));
    EXPECT_FALSE(bll.ExistsProdName(L"A", L"100", L""));
    ProdInfo again = Simple(L"A", L"100");
    EXPECT_TRUE(bll.SaveProd(again, Error));

    // An empty code stays empty and does not become a bare suffix.
    ProdInfo noCode = Simple(L"B", L"");
    ASSERT_TRUE(bll.SaveProd(noCode, Error));
    ASSERT_TRUE(bll.DeleteProd(noCode.ProdID, Error));
    EXPECT_EQ(L"", std::wstring(Field(L"T_Prod", L"ProdCode", L"ProdID='" + noCode.ProdID + L"'")));
    EXPECT_FALSE(bll.DeleteProd(L"missing", Error));
}

TEST_F(ProdSaveTest, DeletingItems)
{
    // The items differ in what deletion has to handle: I1 has stock and a code, I2 has neither,
    // and I3 has a code and will be the last one active.
    AddProd(L"A1", L"Shirt", L"", L"111", L"DFT100", 4);
    AddItem(L"A1", L"I1", L"S1", L"{\"c\":\"r\"}", 4);
    AddItem(L"A1", L"I2", L"", L"{\"c\":\"b\"}", 0);
    AddItem(L"A1", L"I3", L"S3", L"{\"c\":\"g\"}", 0);
    AddSaleLine(L"A1", L"I1", L"XS1", L"2020-01-01", 1);
    AddSaleLine(L"A1", L"I2", L"XS2", L"2020-01-01", 1);
    CString e;

    ASSERT_TRUE(bll.DeleteProdItem(L"A1", L"I2", e));
    // The suffix goes inside the quoted attribute value, so the text remains valid JSON. I2's
    // empty code stays empty.
    EXPECT_TRUE(std::regex_match(Joined(L"SELECT SKUVal||'|'||ProdItemCode||'|'||Status FROM T_ProdItem WHERE "
                                        L"ProdItemID='I2'"),
                                 std::wregex(LR"(\{"c":"b-\d{14}删除"\}\|\|0)")));
    // I2 had no stock, so there is nothing to book out.
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_ProdStock"));
    EXPECT_EQ(L"", std::wstring(Scalar(L"SELECT IFNULL(SaleProperty,'') FROM T_SaleList WHERE SaleItemID='I2'")));

    ASSERT_TRUE(bll.DeleteProdItem(L"A1", L"I1", e));
    // The 4 pieces of I1 are booked out as -4, and the product's stock falls from 4 to 0 with
    // them.
    EXPECT_EQ(L"删除货品|-4", Joined(L"SELECT ChangeType||'|'||Count FROM T_ProdStock"));
    EXPECT_DOUBLE_EQ(0, ProdStock(L"A1"));
    EXPECT_TRUE(std::regex_match(Joined(L"SELECT SaleProperty FROM T_SaleList WHERE SaleItemID='I1'"),
                                 std::wregex(LR"(r-\d{14}删除)")));
    // I3 is still active, so the product stays active although its stock is now 0.
    EXPECT_EQ(L"1", std::wstring(Scalar(L"SELECT Status FROM T_Prod")));

    // The last active item takes its product with it.
    ASSERT_TRUE(bll.DeleteProdItem(L"A1", L"I3", e));
    EXPECT_EQ(L"0", std::wstring(Scalar(L"SELECT Status FROM T_Prod")));
    // When the item goes together with its product, the word comes before the digits; in the
    // single deletions above it comes after them. Code that reads these names has to accept both
    // forms.
    EXPECT_TRUE(std::regex_match(Joined(L"SELECT SKUVal||'|'||ProdItemCode FROM T_ProdItem WHERE ProdItemID='I3'"),
                                 std::wregex(LR"(\{"c":"g-删除\d{14}"\}\|S3-删除\d{14})")));
    // Deleting an item that is already deleted reports success, even without a product id.
    EXPECT_TRUE(bll.DeleteProdItem(L"", L"I3", e));
}

TEST_F(ProdSaveTest, PurgeRemovesEveryRowOfTheProduct)
{
    ProdInfo p = NewItem(L"Shirt", L"S1", L"{\"c\":\"r\"}");
    p.CurStock = 2;
    ASSERT_TRUE(bll.SaveProdItem(p, Error));
    // Here the product is the part and not the main product of a parts list, and the purge must
    // remove such rows too.
    Exec(L"INSERT INTO T_ProdBOM(MainProdID,RelProdID) VALUES('X','" + p.ProdID + L"')");
    ASSERT_TRUE(bll.PurgeProd(p.ProdID, Error));
    for (const wchar_t* t : {L"T_Prod", L"T_ProdItem", L"T_ProdStock", L"T_ProdCost", L"T_MultiUnit", L"T_ProdBOM"})
        EXPECT_EQ(0, Count(CString(L"SELECT COUNT(*) FROM ") + t)) << t;
    // With one of its tables missing the purge cannot finish. It reports false and sets a message,
    // and no exception reaches the caller.
    Exec(L"DROP TABLE T_ProdPrice");
    EXPECT_FALSE(bll.PurgeProd(L"x", Error));
    EXPECT_EQ(L"删除货品错误！", std::wstring(Error));
}

} // namespace
} // namespace vel::testing
