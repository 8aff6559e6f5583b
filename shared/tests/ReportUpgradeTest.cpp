// A database made before the sales reports' index on sale-line dates gets
// it when it is opened, and a month's lines are read through it.
#include "IndexUpgradeFixture.h"

namespace vel::testing {
namespace {

class ReportUpgradeTest : public IndexUpgradeTest {};

TEST_F(ReportUpgradeTest, AnOldDatabaseGetsTheSaleDateIndex)
{
    ExpectOpeningMakesIndexes({
        {L"SALELIST_DATERPTINDEX", L"SELECT SUM(SaleAmount) FROM T_SaleList WHERE SaleDate >= '2024-05-01' AND "
                                   L"SaleDate <= '2024-05-31'"},
    });
}

// A database whose date index holds the date alone gets the wide one in its
// place: two indexes on the date would both be written by every sale saved.
TEST_F(ReportUpgradeTest, TheDateAloneIndexGivesWayToTheWideOne)
{
    Exec(L"DROP INDEX SALELIST_DATERPTINDEX");
    Exec(L"CREATE INDEX SALELIST_DATEINDEX ON T_SaleList(SaleDate)");
    EXPECT_EQ(std::vector<CString>{L"SALELIST_DATERPTINDEX"}, vel::db::CreateTablesAndSeeds(m_db->m_db, {}).upgraded);
    EXPECT_EQ(0, m_db->m_db.execScalar(L"SELECT COUNT(*) FROM sqlite_master WHERE name='SALELIST_DATEINDEX'"));
    // The product sales report's lines come from the index alone.
    const CString plan = QueryPlan(L"SELECT SaleCode,SaleItemID,SaleContent,SaleUnitCode,SaleCount,Copies,SalePrice,"
                                   L"SaleDiscountRate,SaleAmount,SaleID FROM T_SaleList WHERE SaleDate >= '2024-05-01' "
                                   L"AND SaleDate <= '2024-05-31' AND IsSystem=0 ORDER BY SaleDate,ID");
    EXPECT_NE(plan.Find(L"COVERING INDEX SALELIST_DATERPTINDEX"), -1) << plan.ToUtf8();
    EXPECT_EQ(plan.Find(L"TEMP B-TREE"), -1) << plan.ToUtf8();
    // So do the day business report's.
    const CString day = QueryPlan(L"SELECT SaleID,ID,SaleCode,SaleItemID,SaleAmount*SaleDiscountRate FROM T_SaleList "
                                  L"WHERE SaleDate BETWEEN '2024-05-01' AND '2024-05-31'");
    EXPECT_NE(day.Find(L"COVERING INDEX SALELIST_DATERPTINDEX"), -1) << day.ToUtf8();
    // And the settlement report's, in the order they were written.
    const CString settle = QueryPlan(L"SELECT SaleBillCode,CompanyName,SaleCode,SaleItemID,SaleCount*Copies,SaleAmount,"
                                     L"SaleDiscountPrice,SaleID FROM T_SaleList WHERE SaleDate >= '2024-05-01' AND "
                                     L"SaleDate <= '2024-05-31' ORDER BY +ID");
    EXPECT_NE(-1, settle.Find(L"COVERING INDEX SALELIST_DATERPTINDEX")) << settle.ToUtf8();
}

// The sales reports read their lines from indexes that hold every column
// they take; an old database gets them when it is opened.
TEST_F(ReportUpgradeTest, AnOldDatabaseGetsTheSalesReportIndexes)
{
    ExpectOpeningMakesIndexes({
        {L"SALELIST_CUSTRPTINDEX",
         L"SELECT CompanyName,SUM(SaleCount*Copies),SUM(SaleAmount*Copies) FROM T_SaleList INDEXED BY "
         L"SALELIST_CUSTRPTINDEX WHERE SaleDate >= '2024-05-01' AND SaleDate <= '2024-05-31' GROUP BY CompanyName||''"},
        {L"SALELIST_DAYRPTINDEX", L"SELECT SaleDate,SUM(SaleAmount) FROM T_SaleList INDEXED BY SALELIST_DAYRPTINDEX "
                                  L"WHERE SaleDate >= '2024-05-01' GROUP BY SaleDate"},
        {L"SALE_BILLRATEINDEX",
         L"SELECT DiscountRate FROM T_Sale INDEXED BY SALE_BILLRATEINDEX WHERE BillCode='XSD1' AND IsSystem=0"},
        {L"SALE_IDRATEINDEX", L"SELECT DiscountRate FROM T_Sale INDEXED BY SALE_IDRATEINDEX WHERE SaleID=7"},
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
