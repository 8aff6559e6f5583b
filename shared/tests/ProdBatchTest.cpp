// Batch product changes, automatic product codes, common attribute values and
// barcode label rows.
#include "ProdFixture.h"

namespace vel::testing {
namespace {

using ProdBatchTest = ProdTest;

TEST_F(ProdBatchTest, MovingProductsToAnotherCategory)
{
    AddProd(L"P1", L"a");
    AddProd(L"P2", L"b");
    AddProd(L"P3", L"c");
    EXPECT_EQ(1, bll.MuChangeProdType(L"'P1','P3'", L"T9"));
    EXPECT_EQ(L"P1|P3", Joined(L"SELECT ProdID FROM T_Prod WHERE TypeID='T9' ORDER BY ProdID"));
    // The list carries ids only: anything else stays inside its quotes.
    EXPECT_EQ(1, bll.MuChangeProdType(L"'x') OR ('1'='1'", L"T8"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_Prod WHERE TypeID='T8'"));
    EXPECT_EQ(0, bll.MuChangeProdType(L"", L"T8"));

    Exec(L"CREATE TRIGGER NoMove BEFORE UPDATE ON T_Prod BEGIN SELECT RAISE(ABORT,'refused'); END");
    EXPECT_EQ(0, bll.MuChangeProdType(L"'P2'", L"T7"));
    EXPECT_NE(std::wstring::npos, LogText().find(L"MuChangeProdType ERROR ProdID='P2',TYPEID=T7"));
}

TEST_F(ProdBatchTest, AddingAnAuxiliaryUnitToEveryProductOfAMainUnit)
{
    AddProd(L"P1", L"a");
    AddProd(L"P2", L"b");
    AddProd(L"P3", L"c", L"", L"119");
    Exec(L"UPDATE T_Prod SET SalePrice=2.5,WholeSalePrice=2,InPrice=1.255");
    AddUnitRow(L"P2", L"111", L"116", 0, 10);
    EXPECT_EQ(1, bll.BatchAddMultiUnit(L"111", L"116", 12));
    EXPECT_EQ(L"P1|12|30|24|15.06|0", Joined(L"SELECT ProdID||'|'||ExRate||'|'||SalePrice||'|'||WholeSalePrice||'|'||"
                                             L"InPrice||'|'||IsShowStock FROM T_MultiUnit WHERE ExRate=12"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_MultiUnit WHERE ProdID='P2'"));
    EXPECT_EQ(0, Count(L"SELECT COUNT(*) FROM T_MultiUnit WHERE ProdID='P3'"));
    EXPECT_EQ(1, bll.BatchAddMultiUnit(L"111", L"116", 12)); // nothing left to add
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_MultiUnit"));
}

TEST_F(ProdBatchTest, CategoryNumbersClimbToTheNearestAncestor)
{
    Exec(L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,ParentID,SNOCode) VALUES "
         L"(0,'T1','a','0','7'),(0,'T2','b','T1',''),(0,'T3','c','T2',''),(0,'T4','d','0',''),(0,'T5','e','0','1234'),"
         L"(0,'L1','f','L2',''),(0,'L2','g','L1','')");
    struct {
        const wchar_t *type, *code;
    } cases[] = {{L"T1", L"007"}, {L"T3", L"007"}, {L"T4", L"000"}, {L"T5", L"1234"}, {L"none", L"000"}, {L"L1", L"000"}};
    for (const auto& c : cases) EXPECT_EQ(c.code, bll.GetProdTypeSNOCode(c.type).str()) << c.type;
}

TEST_F(ProdBatchTest, MissingCodesContinueTheCategorySequence)
{
    Exec(L"INSERT INTO T_ProdType(TypeType,ProdTypeID,ProdTypeName,ParentID,SNOCode) VALUES "
         L"(0,'T1','a','0','7'),(0,'T2','b','T1','')");
    AddProd(L"P1", L"a", L"");
    Exec(L"UPDATE T_Prod SET TypeID='T2' WHERE ProdID='P1'");
    ASSERT_EQ(1, bll.FillMissingProdCodes());
    // "290" + "007" + "000001" and the EAN-13 check digit.
    EXPECT_EQ(L"2900070000017", std::wstring(Scalar(L"SELECT ProdCode FROM T_Prod WHERE ProdID='P1'")));

    AddProd(L"A1", L"b", L"", L"111", L"DFT100");
    Exec(L"UPDATE T_Prod SET TypeID='T1' WHERE ProdID='A1'");
    AddItem(L"A1", L"I1", L"2900070000411", L"{\"c\":\"r\"}");
    AddItem(L"A1", L"I2", L"", L"{\"c\":\"b\"}");
    AddProd(L"A2", L"c", L"", L"111", L"DFT100"); // advanced without items: nothing to number
    ASSERT_EQ(1, bll.FillMissingProdCodes());
    EXPECT_EQ(L"2900070000420", std::wstring(Scalar(L"SELECT ProdItemCode FROM T_ProdItem WHERE ProdItemID='I2'")));
    EXPECT_EQ(L"|", Joined(L"SELECT ProdCode FROM T_Prod WHERE ProdID IN('A1','A2')"));
    EXPECT_EQ(0, bll.FillMissingProdCodes());
}

TEST_F(ProdBatchTest, CommonValuesOfATitle)
{
    EXPECT_EQ(1, bll.SaveSKUValueRow(L"DFT100", L"颜色", L"红|蓝"));
    EXPECT_EQ(1, bll.SaveSKUValueRow(L"DFT100", L"颜色", L"红|蓝|O'黑"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_SKU WHERE Type=5"));
    EXPECT_EQ(L"红|蓝|O'黑", bll.GetSKUValueRow(L"DFT100", L"颜色").str());
    EXPECT_EQ(L"", bll.GetSKUValueRow(L"DFT100", L"尺码").str());

    EXPECT_EQ(1, bll.SaveSKUValueRow(L"T2", L"颜色", L"红|蓝|O'黑"));
    EXPECT_EQ(1, bll.SaveSKUValueRow(L"T3", L"颜色", L"白"));
    EXPECT_EQ(L"红|蓝|O'黑|白", Joined(bll.GetSKUValuesByName(L"颜色"), L"SKUVal"));

    EXPECT_EQ(1, bll.SaveSKUValueRow(L"T3", L"色", L"灰"));
    EXPECT_EQ(1, bll.RenameSKUValueRow(L"T3", L"颜色", L"色"));
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_SKU WHERE SKUID='T3' AND SKUName='色' AND Type=5"));
    EXPECT_EQ(1, bll.DeleteSKUValueRow(L"T3", L"色"));
    EXPECT_EQ(2, Count(L"SELECT COUNT(*) FROM T_SKU WHERE Type=5"));
    EXPECT_EQ(1, Count(L"SELECT COUNT(*) FROM T_SKU WHERE Type=1")); // the template itself stays
}

TEST_F(ProdBatchTest, BarcodeLabelRows)
{
    SetValue(L"SKUVAL", L"颜色|尺码");
    AddProd(L"P1", L"Tea", L"6901");
    Exec(L"UPDATE T_Prod SET ProdName='O''Tea'");
    AddProd(L"A1", L"Shirt", L"", L"111", L"DFT100");
    AddItem(L"A1", L"I1", L"S1", L"{\"颜色\":\"红\",\"尺码\":\"L\"}");
    Exec(L"UPDATE T_Prod SET SalePrice=3.456");
    Exec(L"UPDATE T_ProdItem SET SalePrice=9");
    Exec(L"CREATE TABLE R_BARCODE(IndexNo,ProdName,ProdCode,UnitName,ProdTypeName,Remark,SalePrice,SKUVal,PROP_1,"
         L"PROP_2,PROP_3,PROP_4,PROP_5,PROP_6,PROP_7,PROP_8)");
    for (const wchar_t* prod : {L"P1", L"A1"}) {
        CppSQLite3Query q = bll.GetProdLabelInfo(prod, prod == CString(L"A1") ? L"I1" : L"");
        CString sql;
        ASSERT_FALSE(bll.MakeBarcodePrintSQL(q, sql).IsEmpty());
        Exec(sql);
        q.nextRow();
        EXPECT_TRUE(bll.MakeBarcodePrintSQL(q, sql).IsEmpty());
        q.finalize();
    }
    EXPECT_EQ(L"1|O'Tea|6901|个|默认类别|3.46|||", Joined(L"SELECT IndexNo||'|'||ProdName||'|'||ProdCode||'|'||UnitName||"
                                                        L"'|'||ProdTypeName||'|'||SalePrice||'|'||SKUVal||'|'||PROP_1||'|'||"
                                                        L"PROP_8 FROM R_BARCODE WHERE ProdCode='6901'"));
    EXPECT_EQ(L"9.0|红|L|", Joined(L"SELECT SalePrice||'|'||PROP_1||'|'||PROP_2||'|'||PROP_3 FROM R_BARCODE WHERE "
                                 L"ProdCode='S1'"));
    EXPECT_EQ(L"红;L", Joined(L"SELECT SKUVal FROM R_BARCODE WHERE ProdCode='S1'"));
    CppSQLite3Query none;
    CString sql = L"stale";
    EXPECT_TRUE(bll.MakeBarcodePrintSQL(none, sql).IsEmpty());
    EXPECT_TRUE(sql.IsEmpty());
}

} // namespace
} // namespace vel::testing
