/*
 * Lists the three indexes of the cloud-order tables and hands them to MakeMissingIndexes, whose
 * result goes back to the caller unchanged.
 */
#include "CloudOrderSchema.h"

#include "SchemaIndexList.h"

namespace vel::db {

namespace {

// Each entry repeats the table and index names of its statement, so a rename must be made in both.
const IndexDef kCloudOrderIndexes[] = {
    {L"T_CloudOrderMain", L"CLOUDORDER_KEYINDEX",
     L"CREATE INDEX IF NOT EXISTS CLOUDORDER_KEYINDEX ON T_CloudOrderMain(OrderKey);"},
    {L"T_CloudOrderItem", L"CLOUDORDERITEM_KEYINDEX",
     L"CREATE INDEX IF NOT EXISTS CLOUDORDERITEM_KEYINDEX ON T_CloudOrderItem(OrderKey);"},
    {L"T_CloudProd", L"CLOUDPROD_CLOUDINDEX",
     L"CREATE INDEX IF NOT EXISTS CLOUDPROD_CLOUDINDEX ON T_CloudProd(CloudProdID,CloudProdItemID);"},
};

} // namespace

std::vector<CString> UpgradeCloudOrderIndexes(CppSQLite3DB& db, const std::function<int(const std::wstring&)>& exec)
{
    return MakeMissingIndexes(db, kCloudOrderIndexes, exec);
}

} // namespace vel::db
