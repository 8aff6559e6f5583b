#include "SaleListSchema.h"

#include "SchemaIndexList.h"

namespace vel::db {

namespace {

const IndexDef kSaleListIndexes[] = {
    // A line's product code, unit and type without reading the product's row.
    {L"T_Prod", L"PROD_LISTINDEX", L"CREATE INDEX IF NOT EXISTS PROD_LISTINDEX ON T_Prod(ProdID,SKUID,ProdCode,UnitID,TypeID);"},
    {L"T_ProdItem", L"PRODITEM_LISTINDEX",
     L"CREATE INDEX IF NOT EXISTS PRODITEM_LISTINDEX ON T_ProdItem(ProdID,ProdItemID,ProdItemCode,SKUVal);"},
    // A bill's customer by code: without it every list query builds a
    // temporary index over all customers.
    {L"T_Customer", L"CUST_CODEINDEX", L"CREATE INDEX IF NOT EXISTS CUST_CODEINDEX ON T_Customer(CustCode);"},
};

} // namespace

std::vector<CString> UpgradeSaleListIndexes(CppSQLite3DB& db, const std::function<int(const std::wstring&)>& exec)
{
    return MakeMissingIndexes(db, kSaleListIndexes, exec);
}

} // namespace vel::db
