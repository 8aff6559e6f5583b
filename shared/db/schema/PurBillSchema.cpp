#include "PurBillSchema.h"

#include "SchemaIndexList.h"

namespace vel::db {

namespace {

const IndexDef kPurBillSchemaIndexes[] = {
    // A bill's lines by its id (delete, editor look-up, lists).
    {L"T_PurchaseList", L"PURLIST_PURIDINDEX", L"CREATE INDEX IF NOT EXISTS PURLIST_PURIDINDEX ON T_PurchaseList(PurID);"},
    // Bills and order lines of a date range.
    {L"T_Purchase", L"PUR_DATEINDEX", L"CREATE INDEX IF NOT EXISTS PUR_DATEINDEX ON T_Purchase(BillDate);"},
    {L"T_PurOrderItem", L"PURORDERITEM_DATEINDEX",
     L"CREATE INDEX IF NOT EXISTS PURORDERITEM_DATEINDEX ON T_PurOrderItem(BillDate);"},
    // Receiving against an order line, and an order's lines.
    {L"T_PurOrderItem", L"PURORDERITEM_ROWIDINDEX",
     L"CREATE INDEX IF NOT EXISTS PURORDERITEM_ROWIDINDEX ON T_PurOrderItem(RowID);"},
    {L"T_PurOrderItem", L"PURORDERITEM_PURIDINDEX",
     L"CREATE INDEX IF NOT EXISTS PURORDERITEM_PURIDINDEX ON T_PurOrderItem(PurID);"},
    // Bills and orders by the key they have on every machine.
    {L"T_PurOrderMain", L"PURORDER_FILEKEYINDEX",
     L"CREATE INDEX IF NOT EXISTS PURORDER_FILEKEYINDEX ON T_PurOrderMain(FileKey);"},
    {L"T_Purchase", L"PUR_FILEKEYINDEX", L"CREATE INDEX IF NOT EXISTS PUR_FILEKEYINDEX ON T_Purchase(FileKey);"},
    // A bill's price rows go with it.
    {L"T_ProdPrice", L"PROD_PRICE_BILLINDEX", L"CREATE INDEX IF NOT EXISTS PROD_PRICE_BILLINDEX ON T_ProdPrice(BillCode);"},
    // The product view's category: without it every look-up in the view
    // builds a temporary index first.
    {L"T_ProdType", L"PRODTYPE_IDINDEX", L"CREATE INDEX IF NOT EXISTS PRODTYPE_IDINDEX ON T_ProdType(ProdTypeID);"},
    // A product's purchases, for its cost.
    {L"T_PurchaseList", L"PURLIST_PRODINDEX",
     L"CREATE INDEX IF NOT EXISTS PURLIST_PRODINDEX ON T_PurchaseList(ProdCode,ProdItemID);"},
    // A purchase's cost is made of the product's (or item's) latest cost
    // entry and the count of later purchases, and a deleted bill takes its
    // own entries: found in the index alone, not among cost rows spread over
    // the whole ledger.
    {L"T_ProdCost", L"PROD_COST_BASISINDEX",
     L"CREATE INDEX IF NOT EXISTS PROD_COST_BASISINDEX ON T_ProdCost(ProdID,ProdItemID,ChangeDate,ChangeType,Price,"
     L"BillCode);"},
    // A payment's mobile record names each line's account and item: without
    // these every reading builds a temporary index or walks the table.
    {L"T_Account", L"ACCOUNT_IDINDEX", L"CREATE INDEX IF NOT EXISTS ACCOUNT_IDINDEX ON T_Account(AccID);"},
    {L"T_Project", L"PROJECT_IDINDEX", L"CREATE INDEX IF NOT EXISTS PROJECT_IDINDEX ON T_Project(ID);"},
};

} // namespace

std::vector<CString> UpgradePurBillIndexes(CppSQLite3DB& db, const std::function<int(const std::wstring&)>& exec)
{
    return MakeMissingIndexes(db, kPurBillSchemaIndexes, exec);
}

} // namespace vel::db
