#include "StockReportSchema.h"

#include "SchemaIndexList.h"

namespace vel::db {

namespace {

const IndexDef kStockReportSchemaIndexes[] = {
    // The stock reports read the ledger from this index alone, (product,
    // item) in order: closing stock at a date, the movements with their
    // amounts (price, and the bill for its discount) and the change detail.
    {L"T_ProdStock", L"PROD_STOCK_REPORTINDEX",
     L"CREATE INDEX IF NOT EXISTS PROD_STOCK_REPORTINDEX ON "
     L"T_ProdStock(ProdID,ProdItemID,ChangeDate,ChangeType,Count,BillCode,Price);"},
};
constexpr int kReportIndexColumns = 7;

} // namespace

std::vector<CString> UpgradeStockReportIndexes(CppSQLite3DB& db, const std::function<int(const std::wstring&)>& exec)
{
    // The index's first version, without the bill and the price, is made again.
    if (db.tableExists(L"T_ProdStock")) {
        const int columns = db.execScalar(L"SELECT COUNT(*) FROM pragma_index_info('PROD_STOCK_REPORTINDEX')");
        if (columns > 0 && columns < kReportIndexColumns) exec(L"DROP INDEX PROD_STOCK_REPORTINDEX");
    }
    return MakeMissingIndexes(db, kStockReportSchemaIndexes, exec);
}

} // namespace vel::db
