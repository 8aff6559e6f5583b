// Quick product creation from a bill editor.
#include "DBAdapterFixture.h"
#include "NewKeyCheck.h"
#include "Util.h"
#include "VelDataCommon.h"

namespace vel::testing {
namespace {

// Creates products through CVelDataCommon::AddProduct and checks both the '|'-separated record it
// returns and the rows it leaves in T_Prod, T_MultiUnit, T_ProdItem and T_ProdStock. Input goes in
// as a positional list of thirteen strings built by Fields, and a failed creation shows as an
// empty record with a message in the error argument. The tests cover a plain product, prices that
// must be refused before anything is written, and a second SKU item joining an existing product.
class CustQuickProdTest : public DBAdapterTest {
protected:
    static std::vector<CString> Fields(const wchar_t* name, const wchar_t* code, const wchar_t* inPrice,
                                       const wchar_t* sku, const wchar_t* skuVal, const wchar_t* serial = L"0")
    {
        // Values are read by position, so the order must not change. Index 6 is the opening stock,
        // 5 unless a test overwrites it.
        return {name, code, inPrice, L"8", L"10", L"件", L"5", serial, L"", sku, skuVal, L"", L"备注"};
    }
};

TEST_F(CustQuickProdTest, PlainProductWithUnitStockAndCost)
{
    CString error;
    const CString record = CVelDataCommon::AddProduct(error, L"DFT100", Fields(L"新品", L"6901", L"6", L"0", L"", L"1"));
    ASSERT_FALSE(record.IsEmpty()) << error.GetString();
    CStringArray f;
    CUtil::splitString(record, '|', f);
    ASSERT_EQ(f.GetSize(), 12);
    EXPECT_EQ(f[0], L"6901");
    EXPECT_EQ(f[1], L"新品");
    EXPECT_EQ(f[2], L";6901");
    EXPECT_EQ(f[7], L"");
    EXPECT_EQ(f[11], L"9"); // plain product with serial numbers
    // Field 8 of the returned record is the new ProdID, the key for the row checks below.
    const CString prod = f[8];
    EXPECT_TRUE(IsNewKey(prod)) << prod.ToUtf8();
    CString sql;
    sql.Format(L"SELECT TypeFlag||'|'||SKUID||'|'||CurStock||'|'||InPrice||'|'||Remark FROM T_Prod WHERE ProdID='%s'",
               prod.GetString());
    // In SQLite a NULL operand makes the whole || result NULL, so the empty second part also shows
    // that SKUID is stored as an empty string.
    EXPECT_EQ(Scalar(sql), L"9||5|6|备注");
    sql.Format(L"SELECT COUNT(*) FROM T_MultiUnit WHERE ProdID='%s'", prod.GetString());
    EXPECT_EQ(Count(sql), 1);
    sql.Format(L"SELECT Count FROM T_ProdStock WHERE ProdID='%s' AND ChangeType='初始库存'", prod.GetString());
    EXPECT_DOUBLE_EQ(wcstod(Scalar(sql), nullptr), 5.0);
}

TEST_F(CustQuickProdTest, AValueThatIsNoNumberStopsBeforeAnyRow)
{
    // A caller that did not check its fields: the creation itself refuses.
    struct Case {
        // "inf", "nan" and "1e308" all parse as floating-point values, and NaN fails every ordered
        // comparison, so a check for parse errors alone is not enough. The last input starts with
        // a valid 6, which a prefix parse would accept.
        const wchar_t* in;
        const wchar_t* message;
    } cases[] = {
        {L"inf", L"进货价格请输入0.00到99999999.99之间的数字！"},
        {L"nan", L"进货价格请输入0.00到99999999.99之间的数字！"},
        {L"1e308", L"进货价格请输入0.00到99999999.99之间的数字！"},
        {L"6); DROP TABLE T_Prod; --", L"进货价格请输入0.00到99999999.99之间的数字！"},
    };
    for (const Case& c : cases) {
        CString error;
        // Counted afresh for each input, so a row left by one case cannot hide behind another.
        const int prods = Count(L"SELECT COUNT(*) FROM T_Prod"), units = Count(L"SELECT COUNT(*) FROM T_MultiUnit");
        EXPECT_TRUE(CVelDataCommon::AddProduct(error, L"DFT100", Fields(L"新品", L"", c.in, L"0", L"")).IsEmpty());
        EXPECT_EQ(CString(c.message), error) << CString(c.in).ToUtf8();
        EXPECT_EQ(prods, Count(L"SELECT COUNT(*) FROM T_Prod"));
        EXPECT_EQ(units, Count(L"SELECT COUNT(*) FROM T_MultiUnit"));
    }
}

TEST_F(CustQuickProdTest, SkuItemJoinsItsProduct)
{
    CString error;
    const CString first =
        CVelDataCommon::AddProduct(error, L"DFT100", Fields(L"衬衫", L"", L"20", L"1", L"{\"颜色\":\"红\"}"));
    ASSERT_FALSE(first.IsEmpty()) << error.GetString();
    // Same name, another colour: this must add an item to the existing product, not a second
    // product.
    auto second = Fields(L"衬衫", L"", L"30", L"1", L"{\"颜色\":\"蓝\"}");
    second[6] = L"2";
    const CString next = CVelDataCommon::AddProduct(error, L"DFT100", second);
    ASSERT_FALSE(next.IsEmpty()) << error.GetString();
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_Prod WHERE ProdName='衬衫'"), 1);
    // The unit row comes from the first creation; joining must not add another.
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_MultiUnit WHERE ProdID=(SELECT ProdID FROM T_Prod WHERE ProdName='衬衫')"), 1);
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdItem WHERE ProdID=(SELECT ProdID FROM T_Prod WHERE ProdName='衬衫')"), 2);
    // The product carries the newest item's prices and the sum of the stock.
    EXPECT_EQ(Scalar(L"SELECT InPrice||'|'||CurStock FROM T_Prod WHERE ProdName='衬衫'"), L"30|7");
    // Without a template the SKU product gets no item; stock is product-level.
    const CString bare = CVelDataCommon::AddProduct(error, L"0", Fields(L"裤子", L"", L"0", L"1", L"{\"颜色\":\"黑\"}"));
    ASSERT_FALSE(bare.IsEmpty()) << error.GetString();
    EXPECT_EQ(Scalar(L"SELECT TypeFlag FROM T_Prod WHERE ProdName='裤子'"), L"2");
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_ProdItem WHERE ProdID=(SELECT ProdID FROM T_Prod WHERE ProdName='裤子')"), 0);
}

} // namespace
} // namespace vel::testing
