// The product import row of the advanced template.
#include "DBAdapterFixture.h"

#include "VelMainBLL.h"

namespace vel::testing {
namespace {

// SetUp fixes the operator, the machine number and the duplicate-code setting; Row builds an
// import line with defaults and Import sends it to ImportProductEx, so each test spells out just
// the cells it is about.
class MainBLLImportProdTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        SetValue(L"_CURUSERNAME", L"老板");
        SetValue(L"MACHNO", L"1");
        // With "1" a code already held by another product is refused. RefusedRows switches it to
        // "0" at its end and the same row then goes in.
        SetValue(L"ProdCodeRepeat", L"1");
    }
    // code, name, category, unit, retail, wholesale, purchase, cost, stock, high, low, remark, template, SKU json, supplier
    static CStringArray Row(const wchar_t* code, const wchar_t* name, const wchar_t* cost, const wchar_t* stock,
                            const wchar_t* sku = L"", const wchar_t* purchase = L"6")
    {
        // The cells are read by position, so the order here must stay that of the list above. The
        // template cell follows the SKU cell: DFT100 when there is SKU text, otherwise empty. sku
        // is dereferenced to decide this, so it must not be null.
        CStringArray arr;
        for (const wchar_t* c : {code, name, L"121", L"111", L"10", L"8", purchase, cost, stock, L"0", L"0", L"r",
                                 *sku ? L"DFT100" : L"", sku, L"sup"})
            arr.Add(c);
        return arr;
    }
    BOOL Import(const CStringArray& row, BOOL addStock, int& kind, CString& error)
    {
        // The 7 is the row number that comes back in the messages as "第7行". On return kind is 1
        // for a row that created something and 2 for one that updated.
        return CVelMainBLL::ImportProductEx(row, addStock, kind, error, 7);
    }
};

TEST_F(MainBLLImportProdTest, NewSimpleProductGetsOpeningRows)
{
    int kind = -1;
    // Starts as "x" so that the check for an empty text proves a successful import clears the old
    // message.
    CString error = L"x";
    ASSERT_TRUE(Import(Row(L"690001", L"杯子", L"0", L"0"), FALSE, kind, error));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(error, L"");
    // The cost cell is 0, so CostPrice is taken from the purchase cell, 6.
    EXPECT_EQ(Scalar(L"SELECT TypeFlag||'/'||CostPrice||'/'||CurStock||'/'||InitStock FROM T_Prod WHERE ProdName='杯子'"),
              L"1/6/0/0");
    // The opening stock row is written even when the opening count is 0.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdStock s JOIN T_Prod p ON p.ProdID=s.ProdID WHERE p.ProdName='杯子' AND "
                    L"s.ChangeType='初始库存' AND s.Count=0"),
              1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_MultiUnit m JOIN T_Prod p ON p.ProdID=m.ProdID WHERE p.ProdName='杯子'"), 1);
}

TEST_F(MainBLLImportProdTest, ExistingSimpleProductStock)
{
    // Each case begins with a stock of 3. Without addStock the cell is the new stock: 5 gives 5
    // and a change of 5-3=2. With addStock it is added: 3+5=8 and a change of 5. A cell of 3
    // without addStock changes nothing and writes no adjustment.
    struct Case {
        BOOL addStock;
        const wchar_t* stock;
        const wchar_t* expect;   // CurStock/InitStock
        const wchar_t* change;   // the manual stock change written, if any
    } cases[] = {{FALSE, L"5", L"5/5", L"2"}, {TRUE, L"5", L"8/8", L"5"}, {FALSE, L"3", L"3/3", L""}};
    for (const Case& c : cases) {
        Exec(L"DELETE FROM T_Prod");
        Exec(L"DELETE FROM T_ProdStock");
        int kind = 0;
        CString error;
        // The code is empty in both imports, so the second one finds the product by its name.
        ASSERT_TRUE(Import(Row(L"", L"盘子", L"6", L"3"), FALSE, kind, error));
        ASSERT_TRUE(Import(Row(L"", L"盘子", L"6", c.stock), c.addStock, kind, error));
        EXPECT_EQ(kind, 2);
        EXPECT_EQ(Scalar(L"SELECT CurStock||'/'||InitStock FROM T_Prod"), c.expect);
        // group_concat over no rows is NULL in SQLite, which is compared here as an empty text.
        // That is how the third case shows that no adjustment was written.
        EXPECT_EQ(Scalar(L"SELECT group_concat(Count) FROM T_ProdStock WHERE ChangeType='手动调整'"), c.change);
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Prod"), 1);
    }
}

TEST_F(MainBLLImportProdTest, SKURowsBuildOneAdvancedProduct)
{
    int kind = 0;
    CString error;
    const wchar_t* red = L"{\"颜色\":\"红\",\"尺码\":\"L\"}";
    const wchar_t* blue = L"{\"颜色\":\"蓝\",\"尺码\":\"L\"}";
    const wchar_t* redReordered = L"{\"尺码\":\"L\",\"颜色\":\"红\"}";
    ASSERT_TRUE(Import(Row(L"S-R", L"T恤", L"0", L"4", red), FALSE, kind, error));
    EXPECT_EQ(kind, 1);
    // The product itself has no code, since S-R belongs to the item. LowSalePrice is 6, the
    // purchase cell of the row, not its wholesale price of 8.
    EXPECT_EQ(Scalar(L"SELECT TypeFlag||'/'||ProdCode||'/'||SKUID||'/'||CurStock||'/'||LowSalePrice FROM T_Prod"),
              L"2//DFT100/4/6");
    ASSERT_TRUE(Import(Row(L"S-B", L"T恤", L"0", L"6", blue, L"7"), FALSE, kind, error));
    EXPECT_EQ(kind, 1);
    // The product's stock is the sum of its items, 4+6=10, and InPrice follows the purchase price
    // of the latest row, 7.
    EXPECT_EQ(Scalar(L"SELECT CurStock||'/'||InPrice FROM T_Prod"), L"10/7");
    ASSERT_TRUE(Import(Row(L"S-R", L"T恤", L"0", L"1", red), FALSE, kind, error));
    EXPECT_EQ(kind, 2);
    // Only the item's current stock is set to 1 and its InitStock stays 4, unlike a simple
    // product, where both move together. The product's total falls by the same 3, from 10 to 7.
    EXPECT_EQ(Scalar(L"SELECT CurStock||'/'||InitStock FROM T_ProdItem WHERE ProdItemCode='S-R'"), L"1/4");
    EXPECT_EQ(Scalar(L"SELECT CurStock FROM T_Prod"), L"7");
    // The same two properties in another key order, under a new code, make a third item. Sorting
    // the keys of a SKU text before import would therefore change which item a row reaches.
    ASSERT_TRUE(Import(Row(L"S-R2", L"T恤", L"0", L"1", redReordered), FALSE, kind, error));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdItem"), 3);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Prod"), 1);
}

TEST_F(MainBLLImportProdTest, AnItemsBarCodeBelongsToOneProductAndItemOnly)
{
    int kind = 0;
    CString error;
    ASSERT_TRUE(Import(Row(L"S1", L"Simple", L"1", L"1"), FALSE, kind, error));
    ASSERT_TRUE(Import(Row(L"A-RED", L"Adv", L"1", L"1", L"{\"颜色\":\"红\"}"), FALSE, kind, error));
    struct Case {
        const wchar_t* code;
        const wchar_t* name;
        const wchar_t* sku;
        bool stored;
    } cases[] = {
        {L"S1", L"Adv", L"{\"颜色\":\"黑\"}", false},     // a simple product's code
        {L"A-RED", L"Adv", L"{\"颜色\":\"蓝\"}", false},  // another item's code
        {L"A-RED", L"Adv2", L"{\"颜色\":\"红\"}", false}, // an item of another product
        {L"A-RED", L"Adv", L"{\"颜色\":\"红\"}", true},   // the item's own code again
        {L"A-NEW", L"Adv", L"{\"颜色\":\"白\"}", true},
    };
    // The cases run in order on one database. The refused rows must leave nothing behind, because
    // the fourth case needs A-RED to belong still to the red item of Adv.
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.code).ToUtf8() + " " + CString(c.name).ToUtf8());
        const BOOL ok = Import(Row(c.code, c.name, L"1", L"1", c.sku), FALSE, kind, error);
        EXPECT_EQ(ok != FALSE, c.stored) << error.ToUtf8();
        // Stays empty for a stored row, so the comparison below also checks that the message of
        // the preceding refused case has been cleared.
        CString want;
        if (!c.stored) want.Format(L"第7行 货品[%s]的条码[%s]已经存在！", c.name, c.code);
        EXPECT_EQ(error, want);
    }
}

TEST_F(MainBLLImportProdTest, RefusedRows)
{
    int kind = 0;
    CString error;
    ASSERT_TRUE(Import(Row(L"C1", L"Simple", L"1", L"1"), FALSE, kind, error));
    ASSERT_TRUE(Import(Row(L"C2", L"Adv", L"1", L"1", L"{\"颜色\":\"红\"}"), FALSE, kind, error));
    // Written by SQL because the test needs a service item, TypeFlag 16, that a product row then
    // meets by name.
    Exec(L"INSERT INTO T_Prod(ProdID,ProdName,SearchCode,TypeID,UnitID,TypeFlag,Status) VALUES ('svc','Svc','s','121','111',16,'1')");
    struct Case {
        CStringArray row;
        const wchar_t* error;
    } cases[] = {
        {Row(L"C1", L"Other", L"1", L"1"), L"第7行 货品[Other]的条码[C1]已经存在！"},
        {Row(L"C2", L"Other2", L"1", L"1"), L"第7行 货品[Other2]的条码[C2]已经存在！"},
        {Row(L"", L"Adv", L"1", L"1"), L"第7行 [Adv]为高级货品，货品属性全部为空！"},
        {Row(L"", L"Simple", L"1", L"1", L"{\"颜色\":\"蓝\"}"), L"第7行 [Simple]该名称已存在，且为简单货品！"},
        {Row(L"", L"Svc", L"1", L"1"), L"第7行 [Svc]该货品名称已经存在，且为服务项目！"},
    };
    for (const Case& c : cases) {
        // Refilled for each case so that a message left from the case before cannot pass for the
        // expected one.
        error = L"x";
        EXPECT_FALSE(Import(c.row, FALSE, kind, error));
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(Scalar(L"SELECT TypeFlag||'/'||IFNULL(CurStock,0) FROM T_Prod WHERE ProdID='svc'"), L"16/0");
    // Simple, Adv and Svc. A refused row must not leave a half-made product behind.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Prod"), 3);
    SetValue(L"ProdCodeRepeat", L"0");
    // The row refused in the first case is accepted now, which ties that refusal to the setting
    // alone.
    EXPECT_TRUE(Import(Row(L"C1", L"Other", L"1", L"1"), FALSE, kind, error));
    // A row with one cell is refused instead of being read past its end.
    CStringArray malformed;
    malformed.Add(L"x");
    EXPECT_FALSE(CVelMainBLL::ImportProductEx(malformed, FALSE, kind, error, 9));
}

} // namespace
} // namespace vel::testing
