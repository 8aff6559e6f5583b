// Applying received transfer bills: refused goods back at the sender, goods
// and prices at the receiver, products created on the way.
#include "StockFixture.h"
#include "NewKeyCheck.h"

namespace vel::testing {
namespace {

// One goods record of a transfer bill. The defaults describe a simple product, so a test sets just
// the fields it is about.
struct Rec {
    CString prodID, itemID, code, name, itemCode, skuVal, typeName = L"默认类别", unitName = L"个", sale = L"10",
        whole = L"8", in = L"6", price = L"7.5", flag = L"1", service, rule;
    CString Text() const
    {
        // Fifteen fields joined by single quotes, found by position, so their order is fixed and
        // an empty field keeps its place. An untouched Rec begins with six quotes, for the six
        // empty fields ahead of the category.
        return prodID + L"'" + itemID + L"'" + code + L"'" + name + L"'" + itemCode + L"'" + skuVal + L"'" + typeName +
               L"'" + unitName + L"'" + sale + L"'" + whole + L"'" + in + L"'" + price + L"'" + flag + L"'" + service +
               L"'" + rule;
    }
};

class StockTransferApplyTest : public StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        SetValue(L"SKUID", L"DFT100");
        SetValue(L"_CURUSERNAME", L"店长");
        AddProd(L"P1", L"甲", 4, 1, 10, 8, 6);
        Exec(L"UPDATE T_Prod SET ProdCode='C1' WHERE ProdID='P1'");
        // 0x11 is 17, the service bit 16 plus 1; such a product keeps no stock.
        AddProd(L"SV", L"洗护", 0, 0x11, 30, 30, 0);
        // The lengths of the two item ids matter: a test below relies on Y2 being too short to be
        // taken for a real item id.
        AddItem(L"Y", L"ITEM01", 5, L"1", L"{\"规格\":\"红\"}");
        AddItem(L"Y", L"Y2", 1, L"1", L"{\"规格\":\"蓝\"}");
    }
    // Queues one line as three texts: the record, its status and the count. Nothing is applied
    // until Apply is called.
    void AddLine(const Rec& r, int status, const wchar_t* count)
    {
        CStringArray a;
        a.Add(r.Text());
        CString s;
        s.Format(L"%d", status);
        a.Add(s);
        a.Add(count);
        lines.push_back(a);
    }
    // Sends the queued lines with fixed file key, bill code and store name. Type "1" is the bill
    // back at the sender and "2" the bill at the receiver; data type "0" moves goods and "1"
    // carries prices. The queue is emptied afterwards, so each call applies its own lines.
    BOOL Apply(const wchar_t* type, const wchar_t* dataType)
    {
        // A leftover text shows whether the call clears the message on success.
        message = L"old";
        const BOOL ok = bll.SaveProdStockByRecStore(L"FK1", type, dataType, L"DBD1", L"分店", message, lines);
        lines.clear();
        return ok;
    }
    // Two products of the same name would come back as two ids joined by a comma, so comparing the
    // result with one id also proves that no duplicate was made.
    CString ProdOf(const wchar_t* name)
    {
        return Scalar(CString(L"SELECT GROUP_CONCAT(ProdID) FROM T_Prod WHERE ProdName='") + name + L"'");
    }
    std::vector<CStringArray> lines;
    CString message;
};

TEST_F(StockTransferApplyTest, PriceBillsBackAtTheSenderChangeNothing)
{
    Rec r;
    r.prodID = L"P1";
    // Status 5 marks refused goods. On a goods bill this line would bring 3 pieces back; on a
    // price bill the stock stays at 4.
    AddLine(r, 5, L"3");
    EXPECT_TRUE(Apply(L"1", L"1"));
    EXPECT_EQ(message, L"");
    EXPECT_DOUBLE_EQ(ProdStock(L"P1"), 4);
    EXPECT_NE(LogText().find(L"SaveProdStockByRecStore BACK Type=1 DataType=1"), std::wstring::npos);
}

TEST_F(StockTransferApplyTest, RefusedGoodsComeBackIntoStockAtTheSender)
{
    struct Case {
        const wchar_t* prod;
        const wchar_t* item;
        int status;
        const wchar_t* flag;
        double prodAfter, itemAfter; // itemAfter < -1000: no item
    } cases[] = {
        {L"P1", L"", 5, L"1", 6, -99999},
        {L"P1", L"", 2, L"1", 4, -99999},     // only refused lines
        {L"SV", L"", 5, L"17", 0, -99999},    // keeps no stock
        {L"Y", L"ITEM01", 5, L"3", 8, 7},     // the item too
        {L"Y", L"Y2", 5, L"3", 8, 1},         // a short item id leaves the item alone
    };
    for (const Case& c : cases) {
        // Every case starts from the same stocks and an empty ledger. Y has 6, the sum of its
        // items 5 and 1, so 2 returned pieces make the product 8 and ITEM01 7. For Y2 the product
        // still rises to 8 while the item stays at 1.
        Exec(L"UPDATE T_Prod SET CurStock=6 WHERE ProdID='Y'; UPDATE T_Prod SET CurStock=4 WHERE ProdID='P1'; "
             L"UPDATE T_ProdItem SET CurStock=5 WHERE ProdItemID='ITEM01'; DELETE FROM T_ProdStock");
        Rec r;
        r.prodID = c.prod;
        r.itemID = c.item;
        r.flag = c.flag;
        AddLine(r, c.status, L"2");
        ASSERT_TRUE(Apply(L"1", L"0")) << c.prod << c.status;
        EXPECT_DOUBLE_EQ(ProdStock(c.prod), c.prodAfter) << c.prod << c.item << c.status;
        if (c.itemAfter > -1000) {
            EXPECT_DOUBLE_EQ(ItemStock(c.item), c.itemAfter) << c.item;
        }
        // A returned line writes a single ledger row, even when both the product and its item
        // move. Other statuses and service products write none.
        const bool moved = c.status == 5 && CString(c.flag) != L"17";
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdStock"), moved ? 1 : 0) << c.prod << c.status;
    }
    Rec r;
    r.prodID = L"P1";
    AddLine(r, 5, L"2");
    ASSERT_TRUE(Apply(L"1", L"0"));
    // The price in the ledger is the record's own 7.5, not its sale price of 10.
    EXPECT_EQ(Scalar(L"SELECT FileKey||'|'||ChangeType||'|'||BillCode||'|'||printf('%g',Count)||'|'||printf('%g',Price)||"
                     L"'|'||Remark FROM T_ProdStock"),
              L"FK1|调拨入库|DBD1|2|7.5|调拨单拒签确认回库[DBD1 分店]");
}

TEST_F(StockTransferApplyTest, AMissingSimpleProductIsCreatedOnceWithUnitCategoryAndPrices)
{
    Rec r;
    r.prodID = L"P1"; // taken here by another product
    r.code = L"N-01";
    r.name = L"新品";
    r.typeName = L"饮料";
    r.unitName = L"盒";
    r.sale = L"12.5";
    r.whole = L"9.5";
    r.in = L"7";
    AddLine(r, 2, L"3");
    ASSERT_TRUE(Apply(L"2", L"0")) << message;
    const CString id = ProdOf(L"新品");
    // P1 already belongs to 甲 here, so the id in the record is dropped and the new product gets a
    // fresh key.
    ASSERT_TRUE(IsNewKey(id)) << id;
    CString sql;
    sql.Format(L"SELECT A.ProdCode||'|'||A.SearchCode||'|'||U.UnitName||'|'||T.ProdTypeName||'|'||T.Remark||'|'||"
               L"A.SalePrice||'|'||A.WholeSalePrice||'|'||A.InPrice||'|'||A.CostPrice||'|'||A.CurStock||'|'||A.Status||"
               L"'|'||A.TypeFlag FROM T_Prod A JOIN T_Unit U ON U.UnitID=A.UnitID JOIN T_ProdType T ON "
               L"T.ProdTypeID=A.TypeID WHERE A.ProdID='%s'",
               id.GetString());
    // The search code xp comes from the pinyin initials of 新品, the new category has its name as
    // remark too, and the cost price starts as the purchase price 7. The record's 7.5 appears
    // nowhere in this row.
    EXPECT_EQ(Scalar(sql), L"N-01|xp|盒|饮料|饮料|12.5|9.5|7|7|3|1|1");
    // Count reads the SortID itself here, not a number of rows.
    EXPECT_EQ(Count(L"SELECT SortID FROM T_Unit WHERE UnitName='盒'"), 10);
    // The base unit row carries the wholesale price, not the retail one.
    sql.Format(L"SELECT ExRate||'|'||SalePrice||'|'||WholeSalePrice||'|'||InPrice FROM T_MultiUnit WHERE ProdID='%s' "
               L"AND UnitID=MuUnitID",
               id.GetString());
    EXPECT_EQ(Scalar(sql), L"1|12.5|9.5|7");
    // The product is made with an opening row of 0, and the transfer then adds the 3, so the
    // ledger adds up to the stock.
    EXPECT_EQ(Ledger(id), L"初始库存:0,调拨入库:3");
    sql.Format(L"SELECT Remark FROM T_ProdStock WHERE ProdID='%s' AND ChangeType='初始库存'", id.GetString());
    EXPECT_EQ(Scalar(sql), L"初始化库存 导入操作:店长");
    sql.Format(L"SELECT ChangeType||'|'||Price FROM T_ProdCost WHERE ProdID='%s'", id.GetString());
    EXPECT_EQ(Scalar(sql), L"手动调整|7");

    // The next bill finds it by name and code.
    AddLine(r, 3, L"2");
    ASSERT_TRUE(Apply(L"2", L"0"));
    EXPECT_EQ(ProdOf(L"新品"), id);
    // 3 + 2 = 5: status 3 brings goods in just as status 2 does.
    EXPECT_DOUBLE_EQ(ProdStock(id), 5);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Unit WHERE UnitName='盒'"), 1);
}

TEST_F(StockTransferApplyTest, CardAndServiceSettingsTravelWithANewProduct)
{
    Rec card;
    card.name = L"十次卡";
    // 257 is 256 + 1, a card; the service product below has 16. The flag decides under which type
    // the service text is stored.
    card.flag = L"257";
    card.service = L"10|0|0";
    card.rule = L"5|1|C|12";
    AddLine(card, 2, L"1");
    Rec svc;
    svc.name = L"护理";
    svc.flag = L"16";
    svc.service = L"cfg";
    AddLine(svc, 2, L"4");
    ASSERT_TRUE(Apply(L"2", L"0")) << message;
    const CString cardID = ProdOf(L"十次卡"), svcID = ProdOf(L"护理");
    CString sql;
    // The rule is stored under the product id with "-CARDRULE" added, so LIKE with a trailing
    // percent finds both rows of the card. Sorting by type puts the service product's row first.
    sql.Format(L"SELECT GROUP_CONCAT(SKUID||'|'||SKUName||'|'||SKUVal||'|'||Type,';') FROM (SELECT * FROM T_SKU "
               L"WHERE SKUID LIKE '%s%%' OR SKUID='%s' ORDER BY Type)",
               cardID.GetString(), svcID.GetString());
    // The service text of a service product is type 2 and that of a card type 3, while the rule is
    // type 4. The bars within "10|0|0" belong to the value.
    EXPECT_EQ(Scalar(sql), svcID + L"|护理|cfg|2;" + cardID + L"|十次卡|10|0|0|3;" + cardID + L"-CARDRULE|" + cardID +
                               L"|5|1|C|12|4");
    // A service item keeps no stock and gets no opening rows.
    EXPECT_DOUBLE_EQ(ProdStock(svcID), 0);
    // The 4 pieces on the service line are dropped without a ledger row, while the card below does
    // take its 1 into stock.
    EXPECT_EQ(Ledger(svcID), L"");
    EXPECT_DOUBLE_EQ(ProdStock(cardID), 1);
}

TEST_F(StockTransferApplyTest, AttributeLinesFindOrCreateProductAndItem)
{
    Rec r;
    r.prodID = L"Y"; // taken here
    r.itemID = L"ITEM01";
    r.code = L"SH-W";
    r.name = L"衬衫";
    r.skuVal = L"{\"规格\":\"白\"}";
    r.flag = L"194"; // 0xC2: assembly bits move to the item
    AddLine(r, 2, L"2");
    // Only the code and the attribute change. The name stays the same, so this line has to become
    // a second item of the product the first line creates.
    Rec black = r;
    black.code = L"SH-B";
    black.skuVal = L"{\"规格\":\"黑\"}";
    AddLine(black, 2, L"1");
    AddLine(r, 3, L"5"); // the white item again
    ASSERT_TRUE(Apply(L"2", L"0")) << message;
    const CString id = ProdOf(L"衬衫");
    ASSERT_TRUE(IsNewKey(id));
    CString sql;
    sql.Format(L"SELECT TypeFlag||'|'||SKUID||'|'||ProdCode||'|'||CurStock FROM T_Prod WHERE ProdID='%s'", id.GetString());
    // 194 is 128 + 64 + 2, and the product keeps 130 = 128 + 2. Its code is empty because the
    // codes belong to the items, and its stock is 2 + 1 + 5 = 8.
    EXPECT_EQ(Scalar(sql), L"130|DFT100||8");
    // The last two columns check the item id: 19 to 32 characters in lower case, and not the
    // ITEM01 of the record, which already belongs to product Y.
    sql.Format(L"SELECT GROUP_CONCAT(ProdItemCode||'|'||TypeFlag||'|'||SearchCode||'|'||CurStock||'|'||(length(ProdItemID) "
               L"BETWEEN 19 AND 32 AND ProdItemID=lower(ProdItemID))||'|'||(ProdItemID='ITEM01'),';') FROM (SELECT * FROM T_ProdItem WHERE ProdID='%s' ORDER BY ID)",
               id.GetString());
    // The items get 192 = 128 + 64. White has 2 + 5 = 7 from its two lines and black has 1, so the
    // third line found the first item instead of making another.
    EXPECT_EQ(Scalar(sql), L"SH-W|192|sh-w|7|1|0;SH-B|192|sh-b|1|1|0");
    sql.Format(L"SELECT COUNT(*) FROM T_ProdSKU A JOIN T_ProdItem B ON A.ProdItemID=B.ProdItemID WHERE B.ProdID='%s' "
               L"AND A.SKUVal0 IN ('白','黑')",
               id.GetString());
    // Each item also has its attribute value unpacked from the JSON text into a column of
    // T_ProdSKU.
    EXPECT_EQ(Count(sql), 2);
    sql.Format(L"SELECT COUNT(*) FROM T_MultiUnit WHERE ProdID='%s'", id.GetString());
    // The base unit row belongs to the product, so two items and three lines still leave one.
    EXPECT_EQ(Count(sql), 1);
    sql.Format(L"SELECT Remark FROM T_ProdStock WHERE ProdID='%s' AND ChangeType='初始库存' LIMIT 1", id.GetString());
    EXPECT_EQ(Scalar(sql), L"初始化库存 库存调拨 操作:店长");
}

TEST_F(StockTransferApplyTest, LinesOfTheOtherKindOfProductAreRefused)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* code;
        const wchar_t* skuVal;
        const wchar_t* message;
    } cases[] = {
        {L"甲", L"", L"{\"规格\":\"白\"}", L"货品名称[甲]为简单货品，不能添加高级货品明细[{\"规格\":\"白\"}]！"},
        {L"货品Y", L"", L"", L"货品名称[货品Y]为高级货品，不能添加为简单货品！"},
    };
    for (const Case& c : cases) {
        Rec r;
        r.name = c.name;
        r.code = c.code;
        r.skuVal = c.skuVal;
        AddLine(r, 2, L"1");
        // The record has no product id, so the clash is found through the name of the existing
        // product.
        EXPECT_FALSE(Apply(L"2", L"0"));
        EXPECT_EQ(message, c.message);
        EXPECT_NE(LogText().find(c.message), std::wstring::npos);
    }
    // These are P1, SV and Y from SetUp; a refused line leaves behind neither a product nor a
    // ledger row.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Prod"), 3);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdStock"), 0);
}

TEST_F(StockTransferApplyTest, PriceBillsOverwriteThePricesWithNumbersOnly)
{
    // The records leave the product id empty, so the name, the code and the attribute text have to
    // find the rows.
    Rec simple;
    simple.name = L"甲";
    simple.code = L"C1";
    simple.sale = L"11.5";
    simple.whole = L"9";
    simple.in = L"6.5";
    AddLine(simple, 2, L"3");
    Rec svc;
    svc.name = L"洗护";
    svc.flag = L"17";
    svc.sale = L"35";
    svc.whole = L"33";
    svc.in = L"1";
    AddLine(svc, 3, L"3");
    Rec item;
    item.name = L"货品Y";
    item.skuVal = L"{\"规格\":\"红\"}";
    item.sale = L"21";
    item.whole = L"19";
    item.in = L"13";
    AddLine(item, 2, L"3");
    ASSERT_TRUE(Apply(L"2", L"1")) << message;
    // The three prices are replaced, but the count of 3 on each line is ignored: P1 stays at 4 and
    // SV at 0.
    EXPECT_EQ(Scalar(L"SELECT GROUP_CONCAT(SalePrice||'/'||WholeSalePrice||'/'||InPrice||'/'||CurStock) FROM "
                     L"(SELECT * FROM T_Prod WHERE ProdID IN ('P1','SV') ORDER BY ProdID)"),
              L"11.5/9/6.5/4,35/33/1/0");
    // The name 货品Y and the attribute 红 lead to ITEM01, whose stock stays at 5.
    EXPECT_EQ(Scalar(L"SELECT SalePrice||'/'||WholeSalePrice||'/'||InPrice||'/'||CurStock FROM T_ProdItem WHERE "
                     L"ProdItemID='ITEM01'"),
              L"21/19/13/5");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdStock"), 0);

    // A price field that is no number cannot carry SQL with it.
    Rec evil = simple;
    // Pasted into the UPDATE as it stands, this text would also set the stock to 999.
    evil.sale = L"1,CurStock=999";
    AddLine(evil, 2, L"1");
    ASSERT_TRUE(Apply(L"2", L"1"));
    EXPECT_DOUBLE_EQ(ProdStock(L"P1"), 4);
    // The whole text counts as 0, not as its leading 1. The bill is still accepted, and the
    // wholesale price of 9 is written as usual.
    EXPECT_EQ(Scalar(L"SELECT SalePrice||'/'||WholeSalePrice FROM T_Prod WHERE ProdID='P1'"), L"0/9");
}

TEST_F(StockTransferApplyTest, OtherStatusesTypesAndShortRecords)
{
    Rec r;
    r.name = L"甲";
    r.code = L"C1";
    // At the receiver only statuses 2 and 3 bring goods in. Lines with another status are passed
    // over and the call still succeeds, even for 5, which moves stock at the sender.
    for (int status : {0, 1, 4, 5, 6}) AddLine(r, status, L"2");
    EXPECT_TRUE(Apply(L"2", L"0"));
    AddLine(r, 2, L"2");
    // A type other than "1" or "2" does nothing and returns TRUE, even with a status that would
    // count at the receiver.
    EXPECT_TRUE(Apply(L"3", L"0"));
    EXPECT_TRUE(Apply(L"2", L"0")); // no lines
    EXPECT_DOUBLE_EQ(ProdStock(L"P1"), 4);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdStock"), 0);

    CStringArray shortLine;
    // The closing quote ends an empty fourteenth field, the service text, so the card rule is
    // absent. Rec::Text writes fifteen fields, and a record with fewer makes the call fail
    // although its status is valid.
    shortLine.Add(L"P1''C1'甲''''个'1'1'1'1'1'"); // 14 fields
    shortLine.Add(L"2");
    shortLine.Add(L"1");
    lines.push_back(shortLine);
    EXPECT_FALSE(Apply(L"2", L"0"));
}

} // namespace
} // namespace vel::testing
