// A database made before the sales reports' index on sale-line dates gets
// it when it is opened, and a month's lines are read through it.
#include "IndexUpgradeFixture.h"

namespace vel::testing {
namespace {

class ReportUpgradeTest : public IndexUpgradeTest {};

TEST_F(ReportUpgradeTest, AnOldDatabaseGetsTheSaleDateIndex)
{
    ExpectOpeningMakesIndexes({
        {L"SALELIST_DATEINDEX", L"SELECT SUM(SaleAmount) FROM T_SaleList WHERE SaleDate >= '2024-05-01' AND "
                                L"SaleDate <= '2024-05-31'"},
    });
}

TEST_F(ReportUpgradeTest, AnOldDatabaseGetsTheCardLineIndex)
{
    ExpectOpeningMakesIndexes({
        {L"SALELIST_CARDINDEX", L"SELECT S.BillCode FROM T_Sale S WHERE S.BillDate BETWEEN '2024-05-01' AND '2024-05-31' "
                                L"AND S.SaleID IN (SELECT C.SaleID FROM T_SaleList C WHERE (IFNULL(C.ProdSNOFlag,0) & 1792)<>0)"},
    });
}

} // namespace
} // namespace vel::testing
