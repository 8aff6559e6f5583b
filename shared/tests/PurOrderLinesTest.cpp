// The bill-line record that purchase windows hand to the bill editors, the
// editors' look-ups of saved bills and orders, and the lines an order hands
// to a new purchase bill.
#include "DBAdapterFixture.h"

#include "PurBillLine.h"
#include "SupplierBll.h"

namespace vel::testing {
namespace {

using vel::purline::PurBillLine;

// A return line whose numbers agree: -2 boxes of 12 are -24 pieces, 20.00 at 90% is 18.00, -2
// times 18.00 is -36.00, and 18.00 / 12 is 1.50. The apostrophe, double quote and backslashes are
// there because they must survive being written as JSON and read back. The six fields not set here
// are the optional ones.
PurBillLine Sample()
{
    PurBillLine l;
    l.content = L"茶'叶";
    l.picture = L"\\images\\p1.jpg";
    l.property = L"红;A01";
    l.unit = L"个";
    l.showUnit = L"箱";
    l.coefficient = L"12.000";
    l.count = L"-24.00";
    l.showCount = L"-2.00";
    l.price = L"1.50";
    l.showPrice = L"20.00";
    l.discountRate = L"90.00";
    l.discountPrice = L"18.00";
    l.amount = L"-36.00";
    l.remark = L"退\"货";
    l.prodItemID = L"I1";
    l.prodID = L"P1";
    return l;
}

// Sends a line without the optional fields and one with all six through both text forms, the
// single added line and the list, and expects equal records back.
TEST(BillLineRecordTest, ALineTravelsWhole)
{
    PurBillLine full = Sample();
    full.orderID = L"3";
    full.rowID = L"OK3-1";
    full.snoFlag = L"8";
    full.sno = L"SN1,SN2";
    full.newModel = L"0";
    full.custName = L"供应商";
    for (const PurBillLine& sent : {Sample(), full}) {
        PurBillLine got;
        ASSERT_TRUE(vel::purline::ReadAddLineText(vel::purline::WriteAddLineText(sent), got));
        EXPECT_EQ(got, sent);
        std::vector<PurBillLine> lines;
        // The same line twice must come back as two lines, so equal lines are not merged.
        ASSERT_TRUE(vel::purline::ReadLinesText(vel::purline::WriteLinesText({sent, sent}), lines));
        EXPECT_EQ(lines, (std::vector<PurBillLine>{sent, sent}));
    }
    // Every value is a string; the optional keys only when set.
    const Json::Value written = vel::purline::ToJson(Sample());
    // Sample sets 16 fields and leaves the six optional ones empty, so a seventeenth key would
    // mean that an empty optional field was written.
    EXPECT_EQ(written.size(), 16u);
    for (const std::string& key : written.getMemberNames()) EXPECT_TRUE(written[key].isString()) << key;
    // A line without a product name is not sent.
    PurBillLine unnamed = Sample();
    // The unnamed line stands first, so dropping it must not end the writing: the named line after
    // it still has to come out.
    unnamed.content.Empty();
    EXPECT_EQ(vel::purline::WriteLinesText({unnamed, Sample()}), vel::purline::WriteLinesText({Sample()}));
}

TEST(BillLineRecordTest, MissingKeysReadEmptyAndOnlyTheFirstElementIsAdded)
{
    // The record starts out filled, so that a value kept from before would show: keys the text
    // lacks must end up empty.
    PurBillLine line = Sample();
    ASSERT_TRUE(vel::purline::ReadAddLineText(
        L"[{\"SaleContent\":\"糖\",\"SaleCount\":5,\"SaleShowCount\":\"-2\",\"SNO\":[\"x\"]},{\"SaleContent\":\"盐\"}]",
        line));
    // The number 5 is read as the text "5", the array under SNO as empty, and the second element,
    // 盐, is ignored.
    PurBillLine want;
    want.content = L"糖";
    want.count = L"5";
    want.showCount = L"-2";
    EXPECT_EQ(line, want);
}

TEST(BillLineRecordTest, TextThatIsNoArrayOfLinesChangesNothing)
{
    // In the mixed text the first element is a good line, yet the 2 after it makes the whole text
    // fail; the good line is not handed out on its own.
    const wchar_t* texts[] = {L"", L"[]", L"null", L"{\"SaleContent\":\"糖\"}", L"[1]", L"[{\"SaleContent\":\"糖\"},2]",
                              L"[\"SaleContent\"]", L"[{", L"not json"};
    for (const wchar_t* text : texts) {
        // The list holds a line beforehand, so the check below shows that a failed read neither
        // clears it nor adds to it.
        std::vector<PurBillLine> lines{Sample()};
        EXPECT_FALSE(vel::purline::ReadLinesText(text, lines)) << CString(text);
        EXPECT_EQ(lines, std::vector<PurBillLine>{Sample()}) << CString(text);
    }
    // For a single added line the first element decides: in [3,{}] the object in second place
    // doesn't help.
    for (const wchar_t* text : {L"", L"[]", L"{}", L"[3,{}]", L"null"}) {
        PurBillLine line = Sample();
        EXPECT_FALSE(vel::purline::ReadAddLineText(text, line)) << CString(text);
        EXPECT_EQ(line, Sample());
    }
}

// Each test works on order 3 of supplier S1 or adds a bill or order of its own beside it. Both
// lines of order 3 are of the same product, P1, once by the piece and once by the box, so they can
// be told apart only by unit and RowID.
class PurOrderLinesTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        // The expected counts and prices further down are written with two decimals, such as 6.00
        // and 4.50, so these values have to be set before the calls.
        SetValue(L"_COUNTDOT", L"2");
        SetValue(L"_PRICEDOT", L"2");
        // Tea is bought by the piece (5) or by the box of 12 (54); a shirt
        // has a red item; order 3 of S1 (deposit FKD1 paid in two lines)
        // ordered 10 tea (4 received) and 2 boxes (3 received).
        Exec(L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('U1','个'),('U12','箱');"
             L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,UnitID,SKUID,TypeFlag,InPrice,Img) VALUES "
             L"('P1','A01','茶','c','U1','',1,5,''),('P2','B01','衫','s','U1','DFT100',3,30,'');"
             L"INSERT INTO T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUID,SKUVal,InPrice) VALUES "
             L"('P2','I1','B01-1','DFT100','{\"颜色\":\"红\"}',30);"
             L"INSERT INTO T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate,InPrice) VALUES ('P1','U1','U12',12,54);"
             L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurAmount,InitAmount,BalanceAmount) VALUES "
             L"(2,'S1','供应商','gys',0,0,30);"
             L"INSERT INTO T_PurOrderMain(PurID,BillCode,FileKey,CompanyCode,GetAmount) VALUES (3,'CGDD3','OK3','S1',30);"
             L"INSERT INTO T_PurOrderItem(PurID,PurBillCode,CompanyCode,ProdCode,ProdItemID,ProdName,ProdShowUnitCode,"
             L"Coefficient,OrderCount,RecCount,ProdPrice,ProdShowPrice,ProdDiscountPrice,ProdDiscountRate,RowID,IsSystem) "
             L"VALUES (3,'CGDD3','S1','P1','','茶','U1',1,10,4,5,5,4.5,0.9,'OK3-1',0),"
             L"(3,'CGDD3','S1','P1','','茶','U12',12,2,3,4.5,54,50,0.926,'OK3-2',0);"
             L"INSERT INTO T_ReceiptsMain(ID,RecCode,BillID,BillCode,BillType,CompanyCode,RecAmount) VALUES "
             L"(1,'FKD1',3,'CGDD3',18,'S1',-30);"
             L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,CompanyCode,AmountType,AccountID,"
             L"RecAmount,BalanceAmount) VALUES (1,'FKD1',3,'CGDD3',18,'S1',2,2,0,-20),(1,'FKD1',3,'CGDD3',18,'S1',2,1,0,-10);");
    }
    CSupplierBll bll;
};

// The deposit was paid in two lines, and a plain join to them would return each order line twice.
// Two rows are expected, each with account 2, that of the first deposit line. LeaveCount is
// ordered less received, 10 - 4 = 6 and 2 - 3 = -1, and is not cut off at zero here.
TEST_F(PurOrderLinesTest, AnOrderReadsOneRowPerLine)
{
    CppSQLite3Query q = bll.GetPurOrderByID(L"3");
    std::vector<CString> rows;
    for (; !q.eof(); q.nextRow()) {
        CString row;
        row.Format(L"%s|%g|%s|%s", q.getStringField(L"RowID", L""), q.getFloatField(L"LeaveCount", 0.0),
                   q.getStringField(L"ShowUnitName", L""), q.getStringField(L"AccountID", L""));
        rows.push_back(row);
    }
    EXPECT_EQ(rows, (std::vector<CString>{L"OK3-1|6|个|2", L"OK3-2|-1|箱|2"}));
}

// Adds an order with a plain product, an item product and a product id without a T_Prod row; all
// three lines must be read.
TEST_F(PurOrderLinesTest, AnOrderKeepsTheLinesOfDeletedProductsWithTheProductsColumns)
{
    Exec(L"INSERT INTO T_PurOrderMain(PurID,BillCode,CompanyCode) VALUES (8,'CGDD8','S1');"
         L"INSERT INTO T_PurOrderItem(PurID,PurBillCode,CompanyCode,ProdCode,ProdItemID,ProdName,ProdShowUnitCode,"
         L"OrderCount,RowID,IsSystem) VALUES (8,'CGDD8','S1','P1','','茶','U12',1,'OK8-1',0),"
         L"(8,'CGDD8','S1','P2','I1','衫','U1',1,'OK8-2',0),(8,'CGDD8','S1','GONE','','旧货','U1',1,'OK8-3',0);");
    CppSQLite3Query q = bll.GetPurOrderByID(L"8");
    std::vector<CString> rows;
    for (; !q.eof(); q.nextRow())
        rows.push_back(CString(q.getStringField(L"ProdName", L"")) + L"|" + q.getStringField(L"ProdCode", L"") + L"|" +
                       q.getStringField(L"UnitName", L"") + L"|" + q.getStringField(L"ShowUnitName", L"") + L"|" +
                       q.getStringField(L"ProdPicture", L"") + L"|" + q.getStringField(L"SKUVal", L"") + L"|" +
                       q.getStringField(L"RowID", L""));
    // For an item product the code and picture are those of the item, B01-1 and I1; for a plain
    // one they are A01 and the product id. The deleted product has no code, unit or picture, but
    // its shown unit still comes, since that is looked up by the unit code kept in the line.
    EXPECT_EQ(rows, (std::vector<CString>{L"茶|A01|个|箱|P1||OK8-1", L"衫|B01-1|个|个|I1|{\"颜色\":\"红\"}|OK8-2",
                                          L"旧货|||个|||OK8-3"}));
}

// Reads the text back with the same reader the first tests check, so the comparison covers the
// values and not the layout of the JSON.
TEST_F(PurOrderLinesTest, TheOrderHandsOverWhatIsStillToCome)
{
    std::vector<PurBillLine> lines;
    ASSERT_TRUE(vel::purline::ReadLinesText(bll.MakeOrderLinesText(L"3", L"供应商"), lines));
    ASSERT_EQ(lines.size(), 2u);
    CString got;
    for (const PurBillLine& l : lines)
        got += l.content + L"|" + l.picture + L"|" + l.showUnit + L"|" + l.count + L"|" + l.showCount + L"|" +
               l.amount + L"|" + l.orderID + L"|" + l.rowID + L"|" + l.custName + L";";
    // The box line got 3 of 2: nothing more to come, and no return.
    EXPECT_EQ(got, L"茶|P1|个|6.00|6.00|27.00|3|OK3-1|供应商;茶|P1|箱|0.00|0.00|0.00|3|OK3-2|供应商;");
    // There is no order 99, so what is returned must not read as a list of lines.
    std::vector<PurBillLine> none{Sample()};
    EXPECT_FALSE(vel::purline::ReadLinesText(bll.MakeOrderLinesText(L"99", L""), none));
}

// A serial-number product's line comes marked, so that the purchase bill
// it is received into asks for the serial numbers.
TEST_F(PurOrderLinesTest, AReceivedLineOfASerialNumberProductIsMarkedForItsSerialNumbers)
{
    // The mark isn't a copy of TypeFlag: 8 and 9 both give "8", and 1 gives "0" rather than an
    // empty text.
    const struct {
        int typeFlag;
        const wchar_t* mark;
    } cases[] = {{1, L"0"}, {8, L"8"}, {9, L"8"}};
    for (const auto& c : cases) {
        CString sql;
        sql.Format(L"UPDATE T_Prod SET TypeFlag=%d WHERE ProdID='P1'", c.typeFlag);
        Exec(sql);
        std::vector<PurBillLine> lines;
        ASSERT_TRUE(vel::purline::ReadLinesText(bll.MakeOrderLinesText(L"3", L"供应商"), lines));
        ASSERT_EQ(lines.size(), 2u);
        // Both lines of order 3 are of P1, so the changed flag must show on each of them.
        for (const PurBillLine& l : lines) EXPECT_EQ(CString(c.mark), l.snoFlag) << c.typeFlag;
    }
}

TEST_F(PurOrderLinesTest, ABillKeepsTheLinesOfDeletedProducts)
{
    Exec(L"INSERT INTO T_Purchase(PurID,BillCode,CompanyCode) VALUES (7,'JHD7','S1');"
         L"INSERT INTO T_PurchaseList(PurID,PurBillCode,CompanyCode,ProdCode,ProdItemID,ProdName,ProdShowUnitCode,"
         L"IsSystem) VALUES (7,'JHD7','S1','P1','','茶','U1',0),(7,'JHD7','S1','GONE','','旧货','U1',0);");
    CppSQLite3Query q = bll.GetPurBillByID(L"7");
    CString got;
    for (; !q.eof(); q.nextRow())
        got += CString(q.getStringField(L"ProdName", L"")) + L":" + q.getStringField(L"UnitName", L"") + L":" +
               q.getStringField(L"BillCode", L"") + L";";
    // The deleted product's unit is empty although its line holds U1: UnitName follows the
    // product, not the line's shown unit. The bill code comes with both rows.
    EXPECT_EQ(got, L"茶:个:JHD7;旧货::JHD7;");
}

TEST_F(PurOrderLinesTest, ATickedLineBecomesABillLineAtTheCurrentPurchasePrice)
{
    // The price passed in is the discounted one, and the rate is worked out against the current
    // purchase price: 4.5 of 5 is 90%, and 6 times 4.50 is 27.00. An empty unit means the
    // product's base unit. For boxes, 2 times 12 gives 24.00 pieces, 54 / 12 gives 4.50 a piece,
    // and 2 times 48.60 gives 97.20. The property is the item's value and code, or the code alone
    // for a plain product.
    struct Case {
        const wchar_t *code, *name, *sku, *unit, *count, *price;
        bool ok;
        const wchar_t* want; // property|unit|shown unit|coefficient|count|shown count|price|shown price|rate|disc|amount
    } cases[] = {
        {L"A01", L"茶", L"", L"个", L"6", L"4.5", true, L"A01|个|个|1|6|6|5.00|5.00|90.00|4.50|27.00"},
        {L"A01", L"茶", L"", L"", L"6", L"4.5", true, L"A01|个|个|1|6|6|5.00|5.00|90.00|4.50|27.00"},
        // A box of 12 at 54: the base price follows the box's discount.
        {L"A01", L"茶", L"", L"箱", L"2", L"48.6", true, L"A01|个|箱|12.000|24.00|2|4.50|54|90.00|48.60|97.20"},
        {L"B01-1", L"衫", L"{\"颜色\":\"红\"}", L"个", L"1", L"30", true, L"红;B01-1|个|个|1|1|1|30.00|30.00|100.00|30.00|30.00"},
    };
    for (const Case& c : cases) {
        PurBillLine l;
        CString error;
        ASSERT_EQ(bll.BuildOrderLine(c.code, c.name, c.sku, c.unit, c.count, c.price, l, error), c.ok) << error;
        EXPECT_EQ(l.property + L"|" + l.unit + L"|" + l.showUnit + L"|" + l.coefficient + L"|" + l.count + L"|" +
                      l.showCount + L"|" + l.price + L"|" + l.showPrice + L"|" + l.discountRate + L"|" +
                      l.discountPrice + L"|" + l.amount,
                  c.want);
        EXPECT_EQ(l.content, c.name);
    }
    // An unknown product and an unknown unit each give a message, while a line without a name is
    // refused with an empty one, so a caller must go by the result and not by the text.
    struct Refused {
        const wchar_t *code, *name, *unit, *error;
    } refused[] = {
        {L"Z9", L"无", L"个", L"改名称[Z9 无 ]不存在,请先添加到货品资料中！"},
        {L"A01", L"茶", L"桶", L"货品[茶]的单位[桶]不存在！"},
        {L"A01", L"", L"个", L""},
    };
    for (const Refused& r : refused) {
        // The record starts out filled to show that a refused line leaves it as it was, even when
        // the product was found and only the unit failed.
        PurBillLine l = Sample();
        CString error;
        EXPECT_FALSE(bll.BuildOrderLine(r.code, r.name, L"", r.unit, L"1", L"1", l, error));
        EXPECT_EQ(error, r.error);
        EXPECT_EQ(l, Sample());
    }
}

} // namespace
} // namespace vel::testing
