// A database made before the serial-number indexes gets them when it is
// opened: the list's grouped query reads the numbers through one instead of
// building a temporary index over all of them, and a bill's numbers are
// found by its number.
#include "IndexUpgradeFixture.h"

namespace vel::testing {
namespace {

class ProdSerialUpgradeTest : public IndexUpgradeTest {};

TEST_F(ProdSerialUpgradeTest, AnOldDatabaseGetsTheSerialNumberIndex)
{
    ExpectOpeningMakesIndexes({
        {L"PRODIMEI_SUMINDEX",
         L"SELECT A.ProdID,A.ProdItemID,A.ProdCode,A.ProdName,A.SKUVal,A.Img,B.IMEINO,SUM(B.IMEICount) AS SCNOCount "
         L"FROM V_PRODLISTEX AS A INNER JOIN T_ProdIMEI AS B ON A.ProdID=B.ProdID AND A.ProdItemID=B.ProdItemID "
         L"WHERE (A.TypeFlag&8)>0 GROUP BY A.ProdID,A.ProdItemID,B.IMEINO HAVING SUM(B.IMEICount)<>0 "
         L"ORDER BY A.ProdName,A.SKUVal,B.IMEINO"},
        // A bill's numbers taken back at its save or received copy.
        {L"PRODIMEI_BILLINDEX", L"DELETE FROM T_ProdIMEI WHERE BillType='销售单' AND BillCode='XSD-1'"},
    });
}

} // namespace
} // namespace vel::testing
