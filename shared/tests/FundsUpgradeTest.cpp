// A database made before the funds module's date indexes gets them when it
// is opened, and an account's summary and the records list of a period use
// them.
#include "IndexUpgradeFixture.h"

namespace vel::testing {
namespace {

class FundsUpgradeTest : public IndexUpgradeTest {};

TEST_F(FundsUpgradeTest, AnOldDatabaseGetsTheDateIndexesOfTheMoneyLines)
{
    ExpectOpeningMakesIndexes({
        {L"RECITEM_ACCDATEINDEX", L"SELECT SUM(RecAmount) FROM T_Receipts A WHERE A.AccountID='3' AND "
                                  L"A.RecDate>='2024-05-01' AND A.RecDate<='2024-05-30'"},
        {L"RECITEM_DATEINDEX", L"SELECT B.ID FROM T_Receipts B WHERE +B.AccountID>0 AND B.BillType IN(5,6) AND "
                               L"B.RecDate>='2024-05-01' AND B.RecDate<='2024-05-31' ORDER BY B.RecDate DESC,B.ID DESC"},
    });
}

} // namespace
} // namespace vel::testing
