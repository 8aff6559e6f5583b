// A database made before the stock reports' ledger index gets it when it is
// opened, and the closing stock of every product is summed from it.
#include "IndexUpgradeFixture.h"

namespace vel::testing {
namespace {

class StockReportUpgradeTest : public IndexUpgradeTest {};

TEST_F(StockReportUpgradeTest, AnOldDatabaseGetsTheLedgerIndexOfTheStockReports)
{
    ExpectOpeningMakesIndexes({
        {L"PROD_STOCK_REPORTINDEX", L"SELECT ProdID, ProdItemID, SUM(Count) AS LastStock FROM T_ProdStock "
                                    L"WHERE ChangeDate<='2024-05-31' GROUP BY ProdID, ProdItemID"},
    });
}

// A database with the index's first version, without the bill and price,
// gets it made again, and the change detail and the movements with their
// amounts are read from it without the table.
TEST_F(StockReportUpgradeTest, TheLedgerIndexWithoutBillAndPriceIsMadeAgain)
{
    Exec(L"DROP INDEX PROD_STOCK_REPORTINDEX");
    Exec(L"CREATE INDEX PROD_STOCK_REPORTINDEX ON T_ProdStock(ProdID,ProdItemID,ChangeDate,ChangeType,Count)");
    EXPECT_EQ(vel::db::CreateTablesAndSeeds(m_db->m_db, {}).upgraded, std::vector<CString>{L"PROD_STOCK_REPORTINDEX"});
    const wchar_t* const lookups[] = {
        L"SELECT ProdID, ProdItemID, ChangeType, ChangeDate, Count, BillCode FROM T_ProdStock "
        L"WHERE +ChangeDate>='2024-05-01' AND +ChangeDate<='2024-05-31' AND Count<>0",
        L"SELECT ProdID, ProdItemID, SUM(Count*Price) FROM T_ProdStock WHERE +ChangeDate<='2024-05-31' "
        L"GROUP BY ProdID, ProdItemID",
    };
    for (const wchar_t* lookup : lookups) {
        const CString plan = QueryPlan(lookup);
        EXPECT_NE(plan.Find(L"COVERING INDEX PROD_STOCK_REPORTINDEX"), -1) << plan.ToUtf8();
    }
    EXPECT_TRUE(vel::db::CreateTablesAndSeeds(m_db->m_db, {}).upgraded.empty());
}

} // namespace
} // namespace vel::testing
