// Attribute templates, SKU attribute columns and category serials.
#include "DBAdapterFixture.h"

namespace vel::testing {
namespace {

class ProductTemplateTest : public DBAdapterTest {};

TEST_F(ProductTemplateTest, CurrentTemplate)
{
    // With no rows the call must fail and also clear both outputs. They start as "x" so that
    // leaving them untouched would be noticed.
    Exec(L"DELETE FROM T_SKU");
    CString id = L"x", val = L"x";
    EXPECT_FALSE(db().GetCurSKUTemplate(id, val));
    EXPECT_EQ(id, L"");
    EXPECT_EQ(val, L"");
    // ZZZZ is the last row and sorts highest, but its Type is 2, so it must be passed over. FUZ101
    // and then DFT100 take over below as each is added, although both sort before ZZZ9.
    Exec(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES ('AAA1','a','甲|乙',1),('ZZZ9','z','丙',1),('ZZZZ','q','丁',2)");
    EXPECT_TRUE(db().GetCurSKUTemplate(id, val));
    EXPECT_EQ(id, L"ZZZ9");
    EXPECT_EQ(val, L"丙");
    Exec(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES ('FUZ101','服装','颜色|尺码',1)");
    EXPECT_TRUE(db().GetCurSKUTemplate(id, val));
    EXPECT_EQ(id, L"FUZ101");
    Exec(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES ('DFT100','默认行业模版','规格|型号',1)");
    EXPECT_TRUE(db().GetCurSKUTemplate(id, val));
    EXPECT_EQ(id, L"DFT100");
    EXPECT_EQ(val, L"规格|型号");
}

TEST_F(ProductTemplateTest, EachAttributeKeepsItsColumn)
{
    // An attribute's position in the JSON decides its column. An empty value still occupies its
    // place: 尺码 is empty in the first case, so "A" stays in SKUVal2. A ninth attribute has no
    // column and is dropped.
    struct Case {
        const wchar_t* text;
        const wchar_t* columns; // SKUVal0..7 joined with "|"
    } cases[] = {
        {L"{\"颜色\":\"红\",\"尺码\":\"\",\"款式\":\"A\"}", L"红||A|||||"},
        {L"{\"颜色\":\"\",\"尺码\":\"XL\"}", L"|XL||||||"},
        {L"{\"a\":\"1\",\"b\":\"2\",\"c\":\"3\",\"d\":\"4\",\"e\":\"5\",\"f\":\"6\",\"g\":\"7\",\"h\":\"8\",\"i\":\"9\"}",
         L"1|2|3|4|5|6|7|8"},
        {L"{ \"名\" : \"O'Neil \\\"x\\\"\" , \"b\":\"时:分\"}", L"O'Neil \"x\"|时:分||||||"},
        {L"{}", L"|||||||"},
        {L"", L"|||||||"},
    };
    for (const Case& c : cases) {
        // The same item is saved for each case, so a save must replace the row and clear what a
        // longer one left: eight filled columns are followed by a case with two. In SQLite ||
        // gives NULL if any operand is NULL, so unused columns must hold empty text.
        EXPECT_TRUE(db().SaveProdSKU(L"I1", c.text));
        EXPECT_EQ(Scalar(L"SELECT SKUVal0||'|'||SKUVal1||'|'||SKUVal2||'|'||SKUVal3||'|'||SKUVal4||'|'||SKUVal5||'|'||"
                         L"SKUVal6||'|'||SKUVal7 FROM T_ProdSKU WHERE ProdItemID='I1'"),
                  c.columns)
            << CString(c.text);
        EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdSKU"), 1);
    }
}

TEST_F(ProductTemplateTest, NextCategorySerial)
{
    Exec(L"DELETE FROM T_ProdType");
    EXPECT_EQ(db().GetNewProdTypeSNO(L"0"), L"001");
    EXPECT_EQ(db().GetNewProdTypeSNO(L""), L"001");
    EXPECT_EQ(db().GetNewProdTypeSNO(L"5"), L"001");
    // Top level: 001, 002 and an imported 003 (empty parent); a service
    // category 900; under category 5 the codes 007 and 010; under 6 one 999.
    Exec(L"INSERT INTO T_ProdType(ProdTypeID,ProdTypeName,SNOCode,ParentID,TypeType) VALUES ('1','a','001','0',0),"
         L"('2','b','002','0',0),('3','imp','003','',0),('4','svc','900','0',1),('5','c','004','0',0),"
         L"('51','c1','007','5',0),('52','c2','010','5',0),('6','d','005','0',0),('61','d1','999','6',0)");
    // "0", empty and blank all mean the top level, where the highest ordinary code is 005, so 006
    // follows; 900 has TypeType 1 and doesn't count. Under 5, 010 is read as decimal and gives
    // 011. Category 51 has no children, and the parent with quotes must match nothing, so both
    // start at 001.
    struct Case {
        const wchar_t* parent;
        const wchar_t* code;
    } cases[] = {
        {L"0", L"006"}, {L"", L"006"}, {L" ", L"006"}, {L"5", L"011"},
        {L"6", L"1000"}, {L"51", L"001"}, {L"x' OR '1'='1", L"001"},
    };
    for (const Case& c : cases) EXPECT_EQ(db().GetNewProdTypeSNO(c.parent), c.code) << CString(c.parent);
    // A code past 999 still counts up, not back.
    Exec(L"INSERT INTO T_ProdType(ProdTypeID,ProdTypeName,SNOCode,ParentID,TypeType) VALUES ('7','e','1203','0',0)");
    EXPECT_EQ(db().GetNewProdTypeSNO(L"0"), L"1204");
    // As text '1000' sorts before '999', so the highest code has to be found by number to reach
    // 1001.
    Exec(L"INSERT INTO T_ProdType(ProdTypeID,ProdTypeName,SNOCode,ParentID,TypeType) VALUES ('62','d2','1000','6',0)");
    EXPECT_EQ(db().GetNewProdTypeSNO(L"6"), L"1001");
}

} // namespace
} // namespace vel::testing

#include "Util.h"
#include "VelDataCommon.h"

namespace vel::testing {
namespace {

class ProdDateLimitTest : public DBAdapterTest {
protected:
    void TearDown() override
    {
        // InitProdDateLimit(1) fills these two values outside the database, so they are emptied
        // here to keep them from reaching the next test.
        CUtil::CreateMemoryMapping(L"SKUID", L"");
        CUtil::CreateMemoryMapping(L"SKUVAL", L"");
        DBAdapterTest::TearDown();
    }
    CString Template() { return Scalar(L"SELECT SKUVal FROM T_SKU WHERE SKUID='DFT100' AND Type=1"); }
};

TEST_F(ProdDateLimitTest, DateFieldsComeFirstInTheDefaultTemplate)
{
    // The three date fields go first in a fixed order and the others follow in their old order. In
    // the third case the existing 有效期至 is moved rather than repeated, and the empty pieces vanish.
    struct Case {
        const wchar_t* before; // nullptr: no default template
        const wchar_t* after;
    } cases[] = {
        {L"规格|型号", L"生产日期|保质天数|有效期至|规格|型号"},
        {L"生产日期|规格", L"生产日期|保质天数|有效期至|规格"},
        {L"规格||有效期至|型号|", L"生产日期|保质天数|有效期至|规格|型号"},
        {nullptr, L"生产日期|保质天数|有效期至"},
    };
    for (const Case& c : cases) {
        // Removing the row lets each case insert its own; for nullptr it stays absent, and the
        // switch must create it.
        Exec(L"DELETE FROM T_SKU WHERE SKUID='DFT100'");
        if (c.before) {
            CString sql;
            sql.Format(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES ('DFT100','默认行业模版','%s',1)", c.before);
            Exec(sql);
        }
        EXPECT_TRUE(CVelDataCommon::InitProdDateLimit(1));
        EXPECT_EQ(Template(), c.after) << CString(c.before ? c.before : L"(none)");
        EXPECT_EQ(CUtil::GetMemoryValue(L"SKUVAL"), c.after);
        EXPECT_EQ(CUtil::GetMemoryValue(L"SKUID"), L"DFT100");
    }
    EXPECT_EQ(db().GetSysSetting(L"PRODDATELIMIT", L""), L"1");
}

TEST_F(ProdDateLimitTest, SwitchingTwiceKeepsOneFunctionAndOffKeepsTheTemplate)
{
    EXPECT_TRUE(CVelDataCommon::InitProdDateLimit(1));
    // Switching on again must leave one function row, not add a second.
    EXPECT_TRUE(CVelDataCommon::InitProdDateLimit(1));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM S_Func WHERE FuncCode='FYXQYJ'"), 1);
    EXPECT_EQ(Scalar(L"SELECT FuncName||'|'||AppDllCode||'|'||ParentCode||'|'||PrivCode||'|'||BigIco||'|'||SortID FROM S_Func "
                     L"WHERE FuncCode='FYXQYJ'"),
              L"有效期预警|PKCGL01|FKCGL01|0310|images\\appicons\\有效期_B.png|90");
    const CString on = Template();
    EXPECT_TRUE(CVelDataCommon::InitProdDateLimit(0));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM S_Func WHERE FuncCode='FYXQYJ'"), 0);
    // Switching off removes the function row only; the date fields stay in the template.
    EXPECT_EQ(Template(), on);
}

TEST_F(ProdDateLimitTest, AFailedSwitchKeepsTheOldTemplate)
{
    // Starting without the function row makes the final count of 0 meaningful: a row added before
    // the failure must be undone too.
    Exec(L"DELETE FROM S_Func WHERE FuncCode='FYXQYJ'");
    const CString before = Template();
    ASSERT_FALSE(before.IsEmpty());
    // The trigger refuses every insert into T_SKU, so the switch fails while writing the new
    // template, and the old one must still be there afterwards.
    Exec(L"CREATE TRIGGER no_new_template BEFORE INSERT ON T_SKU BEGIN SELECT RAISE(ABORT,'refused'); END");
    EXPECT_THROW(CVelDataCommon::InitProdDateLimit(1), CppSQLite3Exception);
    EXPECT_EQ(Template(), before);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM S_Func WHERE FuncCode='FYXQYJ'"), 0);
}

TEST_F(ProdDateLimitTest, HasProdItems)
{
    EXPECT_FALSE(CVelDataCommon::HasProdItems());
    Exec(L"INSERT INTO T_ProdItem(ProdID,ProdItemID) VALUES ('P1','I1')");
    EXPECT_TRUE(CVelDataCommon::HasProdItems());
}

} // namespace
} // namespace vel::testing
