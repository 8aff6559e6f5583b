// The line views of the sale-order and quotation lists read a line's product
// code and item values from the product list indexes alone, also on a shop
// whose statistics were never gathered (the program never gathers them):
// there the unique indexes looked better and every line read its product's
// row as well.
#include "CustomerBLL.h"
#include "DBAdapterFixture.h"
#include "StatementTrace.h"

#include <functional>
#include <string>
#include <vector>

namespace vel::testing {
namespace {

class OrderListsPlanTest : public DBAdapterTest {
};

TEST_F(OrderListsPlanTest, LineViewsReadProductsFromTheListIndexesWithoutStatistics)
{
    ASSERT_EQ(0, Count(L"SELECT COUNT(*) FROM sqlite_schema WHERE name='sqlite_stat1'"));
    CCustomerBLL bll;
    struct Case {
        const char* what;
        std::function<CppSQLite3Query()> run;
    };
    const Case cases[] = {
        {"sale-order lines",
         [&] { return bll.GetSaleOrderItemListQ(L"2024-05-01", L"2024-05-31", L"", L"", L"", L"1"); }},
        {"quotation lines", [&] { return bll.GetSaleOfferItemListQ(L"2024-05-01", L"2024-05-31", L"", L""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int fields = 0;
        const std::vector<std::string> run = StatementsRun(db().m_db.getHandle(), [&] { fields = c.run().numFields(); });
        // A statement that failed to prepare answers with an empty query.
        EXPECT_GT(fields, 0);
        ASSERT_FALSE(run.empty());
        const CString plan = QueryPlan(CString(run.back().c_str()));
        EXPECT_NE(plan.Find(L"COVERING INDEX PROD_LISTINDEX"), -1) << plan.ToUtf8();
        EXPECT_NE(plan.Find(L"COVERING INDEX PRODITEM_LISTINDEX"), -1) << plan.ToUtf8();
    }
}

} // namespace
} // namespace vel::testing
