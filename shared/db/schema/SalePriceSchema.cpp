#include "SalePriceSchema.h"

#include "SchemaIndexList.h"

namespace vel::db {

namespace {

const IndexDef kSalePriceIndexes[] = {
    // The last quoted price of a product for a customer, newest first: every
    // price proposal under the quotation rule read all quotation lines.
    {L"T_SaleOfferItem", L"SALEOFFERITEM_PRICEINDEX",
     L"CREATE INDEX IF NOT EXISTS SALEOFFERITEM_PRICEINDEX ON T_SaleOfferItem(ProdID,ProdItemID,CompanyName,BillDate);"},
};

} // namespace

std::vector<CString> UpgradeSalePriceIndexes(CppSQLite3DB& db, const std::function<int(const std::wstring&)>& exec)
{
    return MakeMissingIndexes(db, kSalePriceIndexes, exec);
}

} // namespace vel::db
