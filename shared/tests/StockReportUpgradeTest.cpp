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

} // namespace
} // namespace vel::testing
