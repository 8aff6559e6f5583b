// A customer's sale order read back for purchasing: its lines at the
// current purchase prices, found by its number only.
#include "DBAdapterFixture.h"

#include "CustomerBLL.h"
#include "SupplierBll.h"

namespace vel::testing {
namespace {

class PurSaleOrderQueryTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        // Sets two decimals for counts and prices, and marks the database as not applying
        // downloaded changes, before any order is saved.
        SetValue(L"_COUNTDOT", L"2");
        SetValue(L"_PRICEDOT", L"2");
        SetValue(L"_CLIENT_UPDATE", L"0");
        // Tea is bought at 5 the piece and 54 the box of 12; a shirt at 30.
        Exec(L"INSERT INTO T_Unit(UnitID,UnitName) VALUES ('U1','个'),('U12','箱');"
             L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,UnitID,SKUID,TypeFlag,InPrice,SalePrice,Img) VALUES "
             L"('P1','A01','茶','c','U1','',1,5,9,'\\images\\tea.jpg'),('P2','B01','衫','s','U1','',1,30,50,'');"
             L"INSERT INTO T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate,InPrice,SalePrice) VALUES ('P1','U1',"
             L"(SELECT UnitID FROM T_Unit WHERE UnitName='箱' LIMIT 1),12,54,90);"
             L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode) VALUES (1,'C1','张三','zs');");
    }
    // Saves a sale order through the customer side's own save; its number.
    CString SaveSaleOrder(const wchar_t* remark, const std::vector<std::vector<CString>>& lines)
    {
        // Uses the customer side's class so that the order has the columns a real sale order has,
        // not ones chosen by the test. The returned number is the one drawn during the save, and
        // it is what the purchase side searches by.
        CCustomerBLL bll;
        CString error, code;
        db().BeginTransaction();
        const CString id = bll.SaveSaleOrderBill({L"0", L"", L"张三", L"2024-03-15 09:30:00", remark, L"东街1号", L"李四",
                                                  L"237", L"1", L"237", L"0", L"SK1", L"", L"0"},
                                                 lines, Json::Value(Json::objectValue), {}, error, L"", &code);
        // An id of "0" means the save failed, and it is then rolled back so that no transaction
        // stays open for the rest of the test.
        if (id == L"0") db().RollbackTransaction();
        else db().CommitTransaction();
        EXPECT_NE(id, L"0") << error.ToUtf8();
        return code;
    }
    // The count is in base units and showCount in the unit sold. Two boxes of 12 are passed as
    // coefficient 12, count 24 and showCount 2. The price given here is the sale price, which the
    // purchase query must not return.
    static std::vector<CString> Line(const wchar_t* name, const wchar_t* unit, const wchar_t* coef, const wchar_t* count,
                                     const wchar_t* showCount, const wchar_t* price, const wchar_t* rate,
                                     const wchar_t* remark, const wchar_t* prodID)
    {
        return {name, L"", L"个", unit, coef, count, showCount, price, price, rate, price, L"0", remark, L"", L"", prodID,
                L""};
    }
    CSupplierBll bll;
};

TEST_F(PurSaleOrderQueryTest, TheLinesComeAtPurchasePricesWithTheOrderHeader)
{
    const CString code = SaveSaleOrder(L"急单", {Line(L"茶", L"个", L"1", L"3", L"3", L"9", L"0.9", L"散装", L"P1"),
                                               Line(L"茶", L"箱", L"12", L"24", L"2", L"90", L"1", L"", L"P1"),
                                               Line(L"衫", L"个", L"1", L"1", L"1", L"50", L"1", L"", L"P2")});
    ASSERT_FALSE(code.IsEmpty());
    // The shirt is deleted after it was ordered: its line stays, without
    // a purchase price.
    Exec(L"DELETE FROM T_Prod WHERE ProdID='P2'");
    // Joined line by line into one text, so the order of the lines is checked along with their
    // values.
    CppSQLite3Query q = bll.GetSaleOrderByCode(code);
    CString got;
    for (; !q.eof(); q.nextRow()) {
        CString row;
        // BillDate was saved with the time 09:30:00; the first ten characters keep the day.
        row.Format(L"%s|%s|%s|%g|%g|%g|%g|%g|%s|%s|%s|%s|%s;", q.getStringField(L"ProdName", L""),
                   q.getStringField(L"UnitName", L""), q.getStringField(L"ShowUnitName", L""),
                   q.getFloatField(L"ProdShowCount", 0.0), q.getFloatField(L"ProdPrice", 0.0),
                   q.getFloatField(L"ProdShowPrice", 0.0), q.getFloatField(L"ProdAmount", 0.0),
                   q.getFloatField(L"ProdDiscountRate", 0.0), q.getStringField(L"ItemRemark", L""),
                   q.getStringField(L"Remark", L""), q.getStringField(L"UserName", L""),
                   q.getStringField(L"BillDate", L"").Left(10).GetString(), q.getStringField(L"ProdID", L""));
        got += row;
    }
    // A line in the base unit is priced by the product, a box by its unit.
    EXPECT_EQ(got, L"茶|个|个|3|5|5|15|90|散装|急单|李四|2024-03-15|P1;"
                   L"茶|个|箱|2|5|54|108|100||急单|李四|2024-03-15|P1;"
                   L"衫||个|1|0|0|0|100||急单|李四|2024-03-15|P2;");
}

// Two orders are stored with different products, so a query that read too much would give both
// names joined, 茶衫, instead of one.
TEST_F(PurSaleOrderQueryTest, OnlyTheOrderOfThatNumberIsRead)
{
    const CString first = SaveSaleOrder(L"一", {Line(L"茶", L"个", L"1", L"3", L"3", L"9", L"1", L"", L"P1")});
    const CString second = SaveSaleOrder(L"二", {Line(L"衫", L"个", L"1", L"1", L"1", L"50", L"1", L"", L"P2")});
    ASSERT_NE(first, second);
    // The third code would match every order if it were pasted into the SQL as it stands. The
    // empty code must not be taken as "no filter" either; both have to give no lines.
    struct Case {
        CString code;
        const wchar_t* want;
    } cases[] = {
        {first, L"茶"},
        {second, L"衫"},
        {first + L"' OR '1'='1", L""},
        {L"", L""},
    };
    for (const Case& c : cases) {
        CppSQLite3Query q = bll.GetSaleOrderByCode(c.code);
        CString names;
        for (; !q.eof(); q.nextRow()) names += q.getStringField(L"ProdName", L"");
        EXPECT_EQ(names, c.want) << c.code.ToUtf8();
    }
}

TEST_F(PurSaleOrderQueryTest, ABrokenDatabaseGivesAnEmptyQueryAndALogLine)
{
    // The query reads the order's lines from this table, so dropping it makes the statement fail
    // when it is prepared.
    Exec(L"DROP TABLE T_SaleOrderItem");
    CppSQLite3Query q = bll.GetSaleOrderByCode(L"XSDD1");
    // A query without columns tells a failure apart from an order that was not found, which would
    // still have its columns. The caller gets no exception, so the log line is where the cause can
    // be read.
    EXPECT_EQ(q.numFields(), 0);
    EXPECT_NE(LogText().find(L"CSupplierBll::GetSaleOrderByCode_Error SQL:"), std::wstring::npos);
}

} // namespace
} // namespace vel::testing
