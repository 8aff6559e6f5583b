#include "StockReportSchema.h"

#include "SchemaIndexList.h"

namespace vel::db {

namespace {

const IndexDef kStockReportSchemaIndexes[] = {
    // Closing stock per product and item at a date: (product, item) in
    // order, the date and count in the entry.
    {L"T_ProdStock", L"PROD_STOCK_REPORTINDEX",
     L"CREATE INDEX IF NOT EXISTS PROD_STOCK_REPORTINDEX ON T_ProdStock(ProdID,ProdItemID,ChangeDate,ChangeType,Count);"},
};

} // namespace

std::vector<CString> UpgradeStockReportIndexes(CppSQLite3DB& db, const std::function<int(const std::wstring&)>& exec)
{
    return MakeMissingIndexes(db, kStockReportSchemaIndexes, exec);
}

} // namespace vel::db
