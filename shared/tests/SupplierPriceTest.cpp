// A supplier's price policy and the purchase price it proposes.
#include "DBAdapterFixture.h"
#include "SupplierBll.h"

namespace vel::testing {
namespace {

// Checks which purchase price and discount a supplier's stored policy yields, and that a
// supplier's policy is stored once. SetUp seeds one product with an item, a box unit and four
// purchase lines; the tests then save a policy through the shared bll and read back either the
// proposal or the stored row. A customer and a supplier share the name 甲 in the seed, so a lookup
// by name has to tell the two types apart.
class SupplierPriceTest : public DBAdapterTest {
protected:
    void SetUp() override
    {
        DBAdapterTest::SetUp();
        SetValue(L"_PRICEDOT", L"3");
        // P1 costs 10 (its SKU item K1 11); a box (unit 90) of 6 costs 60,
        // of the SKU item 66. Two earlier purchases from 甲: the newer one
        // at 12.5 less 5%, a box at 70 less 10%.
        Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode) VALUES (2,'S1','甲','j'),(2,'S2','乙','y'),"
             L"(1,'C1','甲','j');"
             L"INSERT INTO T_Prod(ProdID,ProdCode,ProdName,SearchCode,InPrice) VALUES ('P1','P1','货','h',10);"
             L"INSERT INTO T_ProdItem(ProdID,ProdItemID,InPrice) VALUES ('P1','K1',11);"
             L"INSERT INTO T_Unit(UnitID,UnitName) VALUES (90,'大箱');"
             L"INSERT INTO T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate,InPrice) VALUES ('P1','1','90',6,60);"
             L"INSERT INTO T_PurchaseList(ID,PurID,ProdCode,ProdItemID,CompanyCode,CompanyName,BillDate,Coefficient,"
             L"ProdShowUnitCode,ProdShowPrice,ProdDiscountRate) VALUES "
             L"(1,1,'P1','','S1','甲','2024-01-01',1,'1',11,1),(2,2,'P1','','S1','甲','2024-02-01',1,'1',12.5,0.95),"
             L"(3,3,'P1','K1','S1','甲','2024-01-15',1,'1',13,0.9),(4,2,'P1','','S1','甲','2024-02-01',6,'90',70,0.9);");
    }
    // Joins both results as "price|discount" so that one comparison covers them. The call rewrites
    // discount: an empty one comes back as 100.00 in the cases below. The price is returned as
    // well as written to the first argument, and the two must agree.
    CString Propose(const wchar_t* supplier, const wchar_t* item, const wchar_t* unit, CString discount = L"")
    {
        CString price;
        const CString r = bll.GetSupplierProdPrice(price, supplier, L"P1", item, unit, discount);
        EXPECT_EQ(r, price);
        return price + L"|" + discount;
    }
    CSupplierBll bll;
};

TEST_F(SupplierPriceTest, ProposalsOfThePolicies)
{
    // Policy 1 takes the stored purchase price, 3 the same price with the policy's rate as
    // discount (0.955 gives 95.50), and 2 the price and discount of the latest matching purchase:
    // for the bare product 12.5 at 0.95 from February, not 11 from January. Item and unit narrow
    // that match, so K1 finds its own line at 13 and the box its line at 70.
    struct Case {
        const wchar_t* policy; // nullptr: none stored
        const wchar_t* rate;
        const wchar_t* item;
        const wchar_t* unit;
        const wchar_t* expected;
    } cases[] = {
        {nullptr, nullptr, L"", L"", L"0.00|100.00"},
        {nullptr, nullptr, L"", L"大箱", L"60.000|100.00"},
        {L"1", L"1.00", L"", L"", L"10.000|100.00"},
        {L"1", L"1.00", L"K1", L"", L"11.000|100.00"},
        {L"1", L"1.00", L"", L"大箱", L"60.000|100.00"},
        {L"1", L"1.00", L"K1", L"大箱", L"66.000|100.00"},
        {L"3", L"0.90", L"", L"", L"10.000|90.00"},
        {L"3", L"0.955", L"K1", L"大箱", L"66.000|95.50"},
        {L"2", L"1.00", L"", L"", L"12.500|95.00"},
        {L"2", L"1.00", L"K1", L"", L"13.000|90.00"},
        {L"2", L"1.00", L"", L"大箱", L"70.000|90.00"},
    };
    for (const Case& c : cases) {
        // Clears the policy of the previous case, so that a row with nullptr really runs without
        // one.
        Exec(L"DELETE FROM T_CustomerPriceSet");
        if (c.policy) {
            ASSERT_TRUE(bll.SaveSupplierPriceSet({L"甲", c.policy, c.rate}));
        }
        EXPECT_EQ(Propose(L"甲", c.item, c.unit), c.expected)
            << (c.policy ? CString(c.policy) : CString(L"-")) << CString(c.item) << CString(c.unit);
    }
    // Without an earlier purchase from the supplier the policy's own factor.
    ASSERT_TRUE(bll.SaveSupplierPriceSet({L"乙", L"2", L"1.00"}));
    EXPECT_EQ(Propose(L"乙", L"", L""), L"0.000|100.00");
    // No policy and no unit keep the given discount.
    EXPECT_EQ(Propose(L"丙", L"", L"", L"80.00"), L"0.00|80.00");
    // A quote in the supplier's name is data.
    EXPECT_EQ(Propose(L"甲' OR '1'='1", L"", L""), L"0.00|100.00");
}

TEST_F(SupplierPriceTest, PolicyIsStoredOncePerSupplierWithItsPercentage)
{
    // A set without supplier, policy and rate is refused.
    EXPECT_FALSE(bll.SaveSupplierPriceSet({}));
    ASSERT_TRUE(bll.SaveSupplierPriceSet({L"甲", L"3", L"0.955"}));
    ASSERT_TRUE(bll.SaveSupplierPriceSet({L"甲", L"3", L"0.9"}));
    ASSERT_TRUE(bll.SaveSupplierPriceSet({L"甲", L"3", L"0.955"}));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_CustomerPriceSet"), 1);
    CppSQLite3Query q = bll.GetSupplierPriceSet(L"甲");
    ASSERT_FALSE(q.eof());
    // S1 is the supplier's code; C1 here would mean that the customer of the same name was picked.
    EXPECT_EQ(CString(q.getStringField(L"CompanyCode", L"")), L"S1");
    CString shown;
    shown.Format(L"%.02lf", q.getFloatField(L"DiscountRate", 0) * 100);
    EXPECT_EQ(shown, L"95.50");
}

} // namespace
} // namespace vel::testing
