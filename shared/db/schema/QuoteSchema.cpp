#include "QuoteSchema.h"

#include "SchemaIndexList.h"

namespace vel::db {

namespace {

const IndexDef kQuoteIndexes[] = {
    // The list reads a date range; without it every quotation line was read.
    {L"T_SaleOfferMain", L"SALEOFFER_DATEINDEX",
     L"CREATE INDEX IF NOT EXISTS SALEOFFER_DATEINDEX ON T_SaleOfferMain(BillDate);"},
    // A quotation's lines: loaded, replaced and deleted by its id.
    {L"T_SaleOfferItem", L"SALEOFFERITEM_IDINDEX",
     L"CREATE INDEX IF NOT EXISTS SALEOFFERITEM_IDINDEX ON T_SaleOfferItem(SaleID);"},
};

} // namespace

std::vector<CString> UpgradeQuoteIndexes(CppSQLite3DB& db, const std::function<int(const std::wstring&)>& exec)
{
    return MakeMissingIndexes(db, kQuoteIndexes, exec);
}

} // namespace vel::db
