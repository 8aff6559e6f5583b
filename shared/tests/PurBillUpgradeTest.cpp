// A database made before the purchase bills' indexes gets them when it is
// opened, and the save, delete and list statements use them.
#include "IndexUpgradeFixture.h"

namespace vel::testing {
namespace {

// Adds nothing to its base; it gives these tests a suite name of their own.
class PurBillUpgradeTest : public IndexUpgradeTest {};

TEST_F(PurBillUpgradeTest, AnOldDatabaseGetsThePurchaseIndexes)
{
    // Each pair is an index and a statement meant to be served by it, so a statement changed in
    // the program should be changed here as well. V_PRODLISTEX is a view, and SQLite cannot index
    // a view, so PRODTYPE_IDINDEX has to belong to a table beneath it. In the cost lookup the
    // product and item are compared for equality and the date is a range that also gives the
    // order, so one index can find the newest row without sorting. The two LEFT JOINs look up an
    // account and a project by ID.
    ExpectOpeningMakesIndexes({
        {L"PURLIST_PURIDINDEX", L"SELECT * FROM T_PurchaseList WHERE PurID=5"},
        {L"PUR_DATEINDEX", L"SELECT * FROM T_Purchase WHERE BillDate BETWEEN '2024-03-01' AND '2024-03-31'"},
        {L"PURORDERITEM_DATEINDEX", L"SELECT * FROM T_PurOrderItem WHERE BillDate BETWEEN '2024-01-01' AND '2024-12-31'"},
        {L"PURORDERITEM_ROWIDINDEX", L"UPDATE T_PurOrderItem SET RecCount=RecCount+1 WHERE RowID='k-1'"},
        {L"PURORDERITEM_PURIDINDEX", L"SELECT * FROM T_PurOrderItem WHERE PurID=5"},
        {L"PURORDER_FILEKEYINDEX", L"SELECT BillCode FROM T_PurOrderMain WHERE FileKey='k'"},
        {L"PUR_FILEKEYINDEX", L"SELECT PurID FROM T_Purchase WHERE FileKey='k'"},
        {L"PROD_PRICE_BILLINDEX", L"DELETE FROM T_ProdPrice WHERE BillCode='JHD1'"},
        {L"PRODTYPE_IDINDEX", L"SELECT * FROM V_PRODLISTEX WHERE ProdID='P1' AND ProdItemID=''"},
        {L"PURLIST_PRODINDEX", L"SELECT * FROM T_PurchaseList WHERE ProdCode='P1' AND ProdItemID=''"},
        {L"PROD_COST_BASISINDEX", L"SELECT Price FROM T_ProdCost WHERE ProdID='P1' AND ProdItemID='I1' AND "
                                  L"ChangeDate<='2024-03-05' ORDER BY ChangeDate DESC,ID DESC LIMIT 1"},
        {L"ACCOUNT_IDINDEX", L"SELECT D.AccName FROM T_Receipts B LEFT JOIN T_Account D ON B.AccountID=D.AccID WHERE "
                             L"B.RecCode='FKD1'"},
        {L"PROJECT_IDINDEX", L"SELECT C.ProjectName FROM T_Receipts B LEFT JOIN T_Project C ON B.ProjectID=C.ID WHERE "
                             L"B.RecCode='FKD1'"},
    });
}

} // namespace
} // namespace vel::testing
