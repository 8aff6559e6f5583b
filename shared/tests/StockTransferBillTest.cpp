// Saving transfer bills: numbering, head, line snapshots.
#include "StockFixture.h"
#include "NewKeyCheck.h"

#include <cwctype>

namespace vel::testing {
namespace {

// Saves transfer bills through bll and reads back what landed in the tables. SetUp puts in a plain
// product P1 and a product Y with the attribute item Y1, Lines shapes literal rows for the call,
// Save supplies a fixed head, and Counter reads the month's last number. Key and number go in and
// come back through the same two variables, so whether a filled key is handed on decides between
// replacing a bill and adding one.
class StockTransferBillTest : public StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        AddProd(L"P1", L"甲", 4, 0x401, 10, 8, 6);
        Exec(L"UPDATE T_Prod SET ProdCode='C1' WHERE ProdID='P1'");
        // Both rows come back in the snapshot of P1: the one keyed P1 as ServiceConfig 3|30|0, the
        // one keyed P1-CARDRULE as RuleConfig 5|1|A|12.
        Exec(L"INSERT INTO T_SKU(SKUID,SKUName,SKUVal,Type) VALUES ('P1','甲','3|30|0',3),('P1-CARDRULE','P1','5|1|A|12',4)");
        AddItem(L"Y", L"Y1", 5, L"1", L"{\"规格\":\"红\"}");
        Exec(L"UPDATE T_ProdItem SET ProdItemCode='Y-R',SalePrice=20,WholeSalePrice=18,InPrice=12,TypeFlag=64");
    }
    static std::vector<CStringArray> Lines(std::initializer_list<std::initializer_list<const wchar_t*>> rows)
    {
        std::vector<CStringArray> out;
        for (auto r : rows) {
            CStringArray a;
            for (const wchar_t* f : r) a.Add(f);
            out.push_back(a);
        }
        return out;
    }
    BOOL Save(CString& key, CString& code, const std::vector<CStringArray>& lines, CString& error,
              const wchar_t* date = L"2026-12-05")
    {
        // 3 and 22 are the head totals for lines of 2 and 1 pieces worth 19 and 3; they are passed
        // unchanged whatever lines a test gives. The quote in the receiving shop's name has to
        // survive storing.
        return bll.SaveReqStoreBill(key, code, L"总店", L"分店'一", date, L"备注", 3, 22, lines, error, L"0", L"");
    }
    int Counter(const wchar_t* type)
    {
        // Yields -1 when the month has no row for the type and 0 when the row exists but no number
        // was taken, so a test can tell the two apart.
        return Count(CString(L"SELECT IFNULL(MAX(LastNO),-1) FROM T_BillCode WHERE YearMonth='202612' AND BillType='") +
                     type + L"'");
    }
};

// For Y1 the snapshot prefers the item's own data: ProdCode is Y-R, the prices are 20, 18 and 12,
// and TypeFlag 67 contains the item's 64. Price is what the line typed, here 3.
TEST_F(StockTransferBillTest, ANewBillGetsKeyNumberHeadAndSnapshots)
{
    CString key, code, error;
    ASSERT_TRUE(Save(key, code, Lines({{L"P1", L"", L"9.5", L"2", L"19", L"甲"}, {L"Y", L"Y1", L"3", L"1", L"3", L"Y"}}),
                     error));
    EXPECT_TRUE(IsNewKey(key));
    for (int i = 0; i < key.GetLength(); ++i) EXPECT_TRUE(std::iswxdigit(key[i])) << key;
    EXPECT_EQ(code, L"DBD2026120001");
    EXPECT_EQ(Counter(L"DBD"), 1);
    // In SQLite a NULL in any part turns the whole || chain NULL, so this comparison also proves
    // that none of these columns was left NULL.
    EXPECT_EQ(Scalar(L"SELECT Type||'|'||DataType||'|'||BillCode||'|'||SendShopName||'|'||RecShopName||'|'||SendDate||"
                     L"'|'||SendRemark||'|'||SendProdCount||'|'||SendProdAmount||'|'||Status||'|'||CreateDate FROM T_ReqStore"),
              L"1|0|DBD2026120001|总店|分店'一|2026-12-05|备注|3|22|0|2026-12-05");
    EXPECT_EQ(Scalar(L"SELECT FileKey FROM T_ReqStore"), key);
    // Prices, unit, category, flags, attribute values and card settings as
    // they stood at saving.
    EXPECT_EQ(Scalar(L"SELECT GROUP_CONCAT(Price||'|'||InPrice||'|'||ProdCode||'|'||ProdName||'|'||ProdItemCode||'|'||"
                     L"SKUVal||'|'||TypeName||'|'||TypeFlag||'|'||UnitName||'|'||SalePrice||'|'||WholeSalePrice||'|'||"
                     L"SendProdCount||'|'||SendProdAmount||'|'||Status||'|'||ServiceConfig||'|'||RuleConfig, ';') FROM "
                     L"(SELECT * FROM T_ReqStoreItem ORDER BY ID)"),
              L"9.5|6|C1|甲|||默认类别|1025|个|10|8|2|19|1|3|30|0|5|1|A|12;"
              L"3|12|Y-R|货品Y||{\"规格\":\"红\"}|默认类别|67|个|20|18|1|3|1||");

    // Later changes of the product leave the saved bill alone.
    Exec(L"UPDATE T_Prod SET SalePrice=99,ProdName='乙' WHERE ProdID='P1'");
    EXPECT_EQ(Scalar(L"SELECT ProdName||SalePrice FROM T_ReqStoreItem WHERE ProdID='P1'"), L"甲10");
}

TEST_F(StockTransferBillTest, SavingAgainReplacesTheBillAndKeepsTheCounter)
{
    CString key, code, error;
    ASSERT_TRUE(Save(key, code, Lines({{L"P1", L"", L"9.5", L"2", L"19", L"甲"}, {L"Y", L"Y1", L"3", L"1", L"3", L"Y"}}),
                     error));
    const CString firstKey = key, firstCode = code;
    // key and code are still filled from the first save, which makes this a replacement; the old
    // P1 line must disappear with it.
    ASSERT_TRUE(Save(key, code, Lines({{L"Y", L"Y1", L"4", L"2", L"8", L"Y"}}), error));
    EXPECT_EQ(key, firstKey);
    EXPECT_EQ(code, firstCode);
    EXPECT_EQ(Counter(L"DBD"), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ReqStore"), 1);
    EXPECT_EQ(Scalar(L"SELECT GROUP_CONCAT(ProdID||':'||Price) FROM T_ReqStoreItem"), L"Y:4");

    // A number without a key is a new bill.
    CString key2, code2 = firstCode;
    ASSERT_TRUE(Save(key2, code2, Lines({{L"P1", L"", L"1", L"1", L"1", L"甲"}}), error));
    EXPECT_NE(key2, firstKey);
    EXPECT_EQ(code2, L"DBD2026120002");
    EXPECT_EQ(Counter(L"DBD"), 2);
}

TEST_F(StockTransferBillTest, ADeletedProductStopsTheSave)
{
    Exec(L"UPDATE T_ProdItem SET Status='0' WHERE ProdItemID='Y1'");
    CString key, code, error;
    EXPECT_FALSE(Save(key, code, Lines({{L"Y", L"Y9", L"1", L"1", L"1", L"红衣"}}), error));
    EXPECT_EQ(error, L"错误信息：货品[红衣],是不是已经删除？");
    EXPECT_NE(LogText().find(L"找不到对应货品 : "), std::wstring::npos);
    EXPECT_EQ(Counter(L"DBD"), 0); // the month row exists, nothing consumed
}

TEST_F(StockTransferBillTest, ClientMachinesNumberTheirOwnSeriesWithoutRepeats)
{
    SetValue(L"_ISCLIENT", L"1");
    CString key1, code1, key2, code2, error;
    ASSERT_TRUE(Save(key1, code1, Lines({{L"P1", L"", L"1", L"1", L"1", L"甲"}}), error));
    ASSERT_TRUE(Save(key2, code2, Lines({{L"P1", L"", L"1", L"1", L"1", L"甲"}}), error));
    EXPECT_TRUE(code1.Left(4) == L"LDBD") << code1;
    EXPECT_NE(code1, code2);
    // -1 means that the two client saves did not even create a DBD row for the month.
    EXPECT_EQ(Counter(L"DBD"), -1); // the host's series is untouched
}

} // namespace
} // namespace vel::testing
