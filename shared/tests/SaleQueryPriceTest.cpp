// Customer price strategies and the price a product gets for a customer.
#include "SaleQueryFixture.h"

#include "DBSchema.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace vel::testing {
namespace {

// The statements the engine was asked to run while tracing.
std::vector<std::string> g_priceRun;

// Called by SQLite for each statement that starts while the trace is on; for SQLITE_TRACE_STMT the
// third argument is the statement. sqlite3_sql gives the text as prepared, with bound values not
// filled in, and may give null.
int PriceTrace(unsigned, void*, void* stmt, void*)
{
    if (const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt))) g_priceRun.emplace_back(sql);
    return 0;
}

// Sets up two products, five customers with one strategy each, one customer without, and past
// sales and quotations as price sources. GetCustProdPrice picks the source by the customer's rule,
// returns the price as text and rewrites the discount passed in. Several tests rely on these
// numbers and on there being exactly five strategies.
class CustPriceTest : public SaleQueryTest {
protected:
    void SetUp() override
    {
        SaleQueryTest::SetUp();
        AddProd(L"P1", L"Pen");
        Exec(L"UPDATE T_Prod SET SalePrice=10,WholeSalePrice=8 WHERE ProdID='P1'");
        // The box of 12 has prices of its own, 100 and 80. Twelve times the single price would
        // give 120 and 96, so the expected values show which one is used.
        Exec(L"INSERT INTO T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate,SalePrice,WholeSalePrice) "
             L"VALUES('P1','111','116',12,100,80)");
        AddProd(L"P2", L"Paper", L"", L"111", L"DFT100");
        AddItem(L"P2", L"P2A", L"", L"A4");
        Exec(L"UPDATE T_ProdItem SET SalePrice=5,WholeSalePrice=4 WHERE ProdItemID='P2A'");
        // Box prices of 0 count as not set, so the price is the item's own times the rate: 5 x 10
        // = 50 retail, 4 x 10 = 40 wholesale.
        Exec(L"INSERT INTO T_MultiUnit(ProdID,UnitID,MuUnitID,ExRate,SalePrice,WholeSalePrice) "
             L"VALUES('P2','111','116',10,0,0)");
        struct Strategy {
            const wchar_t* code;
            const wchar_t* name;
            const wchar_t* saleType;
            const wchar_t* rule;
            const wchar_t* rate;
        } strategies[] = {
            {L"R1", L"零售甲", L"1", L"1", L"1"}, {L"W1", L"批发乙", L"2", L"1", L"1"},
            {L"D3", L"折扣丙", L"1", L"3", L"0.85"}, {L"L2", L"上次丁", L"1", L"2", L"0.6"},
            {L"Q4", L"报价戊", L"1", L"4", L"0.7"},
        };
        for (const Strategy& s : strategies) {
            AddCustomer(s.code, s.name);
            // SaveCustPriceSet reads the list by position: name, sale type, rule, rate.
            CStringArray arr;
            arr.Add(s.name);
            arr.Add(s.saleType);
            arr.Add(s.rule);
            arr.Add(s.rate);
            // A fatal failure in SetUp keeps googletest from running the test body on half a
            // setup.
            ASSERT_TRUE(cust.SaveCustPriceSet(arr));
        }
        AddCustomer(L"N0", L"无策略");
        const int sale = AddSale(L"XSD1", L"L2", L"上次丁");
        AddLine(sale, L"XSD1", L"L2", L"上次丁",
                {.prod = L"P1", .showPrice = 9.5, .discountRate = 0.95, .date = L"2024-01-01"});
        // The newer of the two single-unit sales. Price and rate both differ from the January
        // line, so 9.20 with 90.00 can only come from this one.
        AddLine(sale, L"XSD1", L"L2", L"上次丁",
                {.prod = L"P1", .showPrice = 9.2, .discountRate = 0.9, .date = L"2024-02-01"});
        // Twelve base units at coefficient 12 are one box. The line is older than the February
        // sale but still wins for the box, as the last price is sought per unit.
        AddLine(sale, L"XSD1", L"L2", L"上次丁",
                {.prod = L"P1", .count = 12, .coef = 12, .showPrice = 99, .discountRate = 0.8,
                 .showUnit = L"116", .date = L"2024-01-05"});
        // Someone else's newer sale does not count.
        AddLine(sale, L"XSD1", L"R1", L"零售甲", {.prod = L"P1", .showPrice = 1, .date = L"2024-03-01"});
        // The older quotation is inserted after the newer one. Picking by insertion order would
        // give 7.00 instead of 9.10.
        Exec(L"INSERT INTO T_SaleOfferItem(BillCode,CompanyCode,CompanyName,ProdID,ProdItemID,ProdShowUnitCode,"
             L"Coefficient,ProdShowPrice,BillDate) VALUES('BJ1','Q4','报价戊','P1','','111',1,9.1,'2024-02-02'),"
             L"('BJ0','Q4','报价戊','P1','','111',1,7,'2024-01-02'),"
             L"('BJ1','Q4','报价戊','P1','','116',12,95,'2024-02-02')");
    }
};

TEST_F(CustPriceTest, PricePerRuleSaleTypeAndUnit)
{
    // discountIn is what the caller holds before the call. Rule 1 keeps it, or fills in 100.00
    // when it is empty. Rule 3 leaves the price at 10.00 and sets 0.85 as 85.00. Rule 2 takes
    // price and rate of the last sale, and without one gives 0.00 with the strategy's own rate,
    // 60.00. Rule 4 takes the quoted price with the strategy's rate. Without a strategy the price
    // is 0.00 and the discount is treated as under rule 1.
    struct Case {
        const wchar_t* cust;
        const wchar_t* prod;
        const wchar_t* item;
        const wchar_t* unit;
        const wchar_t* discountIn;
        const wchar_t* price;
        const wchar_t* discountOut;
    } cases[] = {
        {L"零售甲", L"P1", L"", L"", L"95.00", L"10.00", L"95.00"},
        {L"零售甲", L"P1", L"", L"", L"", L"10.00", L"100.00"},
        {L"批发乙", L"P1", L"", L"", L"", L"8.00", L"100.00"},
        {L"零售甲", L"P1", L"", L"箱", L"", L"100.00", L"100.00"},
        {L"批发乙", L"P1", L"", L"箱", L"", L"80.00", L"100.00"},
        {L"零售甲", L"P2", L"P2A", L"", L"", L"5.00", L"100.00"},
        {L"零售甲", L"P2", L"P2A", L"箱", L"", L"50.00", L"100.00"},
        {L"批发乙", L"P2", L"P2A", L"箱", L"", L"40.00", L"100.00"},
        {L"零售甲", L"P1", L"", L"没有的单位", L"", L"0.00", L"100.00"},
        {L"折扣丙", L"P1", L"", L"", L"95.00", L"10.00", L"85.00"},
        {L"上次丁", L"P1", L"", L"", L"", L"9.20", L"90.00"},
        {L"上次丁", L"P1", L"", L"箱", L"", L"99.00", L"80.00"},
        {L"上次丁", L"P2", L"P2A", L"", L"", L"0.00", L"60.00"},
        {L"报价戊", L"P1", L"", L"", L"", L"9.10", L"70.00"},
        {L"报价戊", L"P1", L"", L"箱", L"", L"95.00", L"70.00"},
        {L"无策略", L"P1", L"", L"", L"95.00", L"0.00", L"95.00"},
        {L"无策略", L"P1", L"", L"", L"", L"0.00", L"100.00"},
        {L"x' OR '1'='1", L"P1", L"", L"", L"", L"0.00", L"100.00"},
    };
    for (const Case& c : cases) {
        // A fresh variable per case, because the call writes the discount back through it.
        CString discount = c.discountIn;
        EXPECT_EQ(cust.GetCustProdPrice(c.cust, c.prod, c.item, c.unit, discount), c.price)
            << c.cust << " " << c.prod << " " << c.unit;
        EXPECT_EQ(discount, c.discountOut) << c.cust << " " << c.prod << " " << c.unit;
    }
}

TEST_F(CustPriceTest, TheLastQuotedPriceIsFoundByIndexAlsoOnAnOldDatabase)
{
    // A database made before the index gets it when opened.
    Exec(L"DROP INDEX SALEOFFERITEM_PRICEINDEX");
    // The list of upgrades must name this index alone, so the rest of the schema was found
    // complete.
    EXPECT_EQ(vel::db::CreateTablesAndSeeds(m_db->m_db, {}).upgraded, std::vector<CString>{L"SALEOFFERITEM_PRICEINDEX"});
    for (const wchar_t* unit : {L"", L"箱"}) {
        // Without this the second round could pick up the statement traced in the first.
        g_priceRun.clear();
        sqlite3_trace_v2(db().m_db.getHandle(), SQLITE_TRACE_STMT, PriceTrace, nullptr);
        CString discount;
        const CString price = cust.GetCustProdPrice(L"报价戊", L"P1", L"", unit, discount);
        // The trace is switched off before QueryPlan runs, so that its own statement is not
        // recorded.
        sqlite3_trace_v2(db().m_db.getHandle(), 0, nullptr, nullptr);
        EXPECT_EQ(price, *unit ? L"95.00" : L"9.10");
        CString quoted;
        for (const std::string& sql : g_priceRun)
            if (sql.find("T_SaleOfferItem") != std::string::npos) quoted = CString(sql);
        // Stops here if no quotation query was traced; a plan of an empty text would say nothing
        // about the index.
        ASSERT_FALSE(quoted.IsEmpty());
        // The customer's lines of the product, newest first, straight from the
        // index: neither all quotation lines nor a sort of them.
        const CString plan = QueryPlan(quoted);
        EXPECT_NE(plan.Find(L"SEARCH T_SaleOfferItem USING INDEX SALEOFFERITEM_PRICEINDEX"), -1) << plan.ToUtf8();
        // SQLite's plan names a temporary B-tree when it has to sort, so its absence shows that
        // the index already delivers the order.
        EXPECT_EQ(plan.Find(L"TEMP B-TREE"), -1) << plan.ToUtf8();
    }
}

TEST_F(CustPriceTest, PriceUsesTheShopsPriceDecimals)
{
    SetValue(L"_PRICEDOT", L"3");
    CString discount;
    EXPECT_EQ(cust.GetCustProdPrice(L"零售甲", L"P1", L"", L"", discount), L"10.000");
}

TEST_F(CustPriceTest, DatabaseErrorGivesZeroAndFullPrice)
{
    // With the table renamed the price query fails inside the call, which must still answer with
    // usable texts.
    Exec(L"ALTER TABLE T_Prod RENAME TO T_Prod_gone");
    CString discount = L"95.00";
    EXPECT_EQ(cust.GetCustProdPrice(L"零售甲", L"P1", L"", L"", discount), L"0.00");
    // The 95.00 passed in is overwritten, although rule 1 keeps it when the query works.
    EXPECT_EQ(discount, L"100.00");
}

TEST_F(CustPriceTest, SavingAStrategyAgainUpdatesIt)
{
    CStringArray arr;
    arr.Add(L"零售甲");
    arr.Add(L"2");
    arr.Add(L"3");
    arr.Add(L"0.5");
    ASSERT_TRUE(cust.SaveCustPriceSet(arr));
    CppSQLite3Query q = cust.GetCustPriceSetQ(L"零售甲");
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.getIntField(L"CompanySaleType"), 2);
    EXPECT_EQ(q.getIntField(L"PriceSet"), 3);
    EXPECT_DOUBLE_EQ(q.getFloatField(L"DiscountRate"), 0.5);
    q.nextRow();
    // A second row would mean that saving again had inserted a strategy instead of changing the
    // one from SetUp.
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_CustomerPriceSet"), 5);
    // Nothing for an unknown customer or an empty list.
    arr[0] = L"陌生人";
    // The name has to belong to a stored customer; the count below shows that no row was written
    // for a stranger.
    EXPECT_FALSE(cust.SaveCustPriceSet(arr));
    EXPECT_FALSE(cust.SaveCustPriceSet(CStringArray()));
    EXPECT_EQ(Count(L"SELECT COUNT(*) FROM T_CustomerPriceSet"), 5);
}

TEST_F(CustPriceTest, CustomerRowByName)
{
    AddCustomer(L"QT", L"O'Neil");
    // Suppliers share the table under CustType 2, so the look-up by name must also filter by type.
    Exec(L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode) VALUES(2,'SUP','供应商甲','g')");
    EXPECT_EQ(Joined(cust.GetCustomerQ(L"O'Neil"), L"CustCode"), L"QT");
    EXPECT_EQ(Rows(cust.GetCustomerQ(L"供应商甲")), 0);
    EXPECT_EQ(Rows(cust.GetCustomerQ(L"")), 0);
}

TEST_F(CustPriceTest, PointsRowKeepsSixDecimals)
{
    ASSERT_TRUE(cust.InsertVipMemberScore(L"零售甲", L"XSD1", 3, L"备注", 12.3456789, 1.234567));
    // The value 12.3456789 prints as 12.345679. Had the amount been stored with two decimals, it
    // would print as 12.350000. The customer code R1 was found from the name.
    EXPECT_EQ(Scalar(L"SELECT CompanyCode||'|'||ScoreType||'|'||printf('%.6f|%.6f',Amount,Score) FROM T_VipMemberScore"),
              L"R1|3|12.345679|1.234567");
}

} // namespace
} // namespace vel::testing
