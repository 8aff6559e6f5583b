#include "SaleSaveSchema.h"

#include "SchemaIndexList.h"

namespace vel::db {

namespace {

// The same as the tables' own statements make on a new database.
const IndexDef kSaleSaveSchemaIndexes[] = {
    {L"T_SaleList", L"SALELIST_SALEIDINDEX", L"CREATE INDEX IF NOT EXISTS SALELIST_SALEIDINDEX ON T_SaleList(SaleID);"},
    {L"T_Receipts", L"RECITEM_SRCFILEKEYINDEX",
     L"CREATE INDEX IF NOT EXISTS RECITEM_SRCFILEKEYINDEX ON T_Receipts(SrcBillFileKey);"},
    {L"T_Receipts", L"RECITEM_BILLIDINDEX", L"CREATE INDEX IF NOT EXISTS RECITEM_BILLIDINDEX ON T_Receipts(BillID);"},
    {L"T_Receipts", L"RECITEM_MAINIDINDEX", L"CREATE INDEX IF NOT EXISTS RECITEM_MAINIDINDEX ON T_Receipts(MainBillID);"},
    {L"T_ReceiptsMain", L"RECMAIN_CUSTINDEX",
     L"CREATE INDEX IF NOT EXISTS RECMAIN_CUSTINDEX ON T_ReceiptsMain(CompanyCode,BillType);"},
    {L"T_ProdItem", L"PRODITEM_ITEMIDINDEX", L"CREATE INDEX IF NOT EXISTS PRODITEM_ITEMIDINDEX ON T_ProdItem(ProdItemID);"},
    {L"T_ProdStock", L"PROD_STOCK_BILLINDEX", L"CREATE INDEX IF NOT EXISTS PROD_STOCK_BILLINDEX ON T_ProdStock(BillCode);"},
    // Barcode look-ups.
    {L"T_Prod", L"PROD_CODEINDEX", L"CREATE INDEX IF NOT EXISTS PROD_CODEINDEX ON T_Prod(ProdCode);"},
    {L"T_ProdItem", L"PRODITEM_CODEINDEX", L"CREATE INDEX IF NOT EXISTS PRODITEM_CODEINDEX ON T_ProdItem(ProdItemCode);"},
    // The product page's previous and next, and the name check of a save.
    {L"T_Prod", L"PROD_SEARCHINDEX", L"CREATE INDEX IF NOT EXISTS PROD_SEARCHINDEX ON T_Prod(SearchCode,ProdID);"},
    {L"T_Prod", L"PROD_NAMEINDEX", L"CREATE INDEX IF NOT EXISTS PROD_NAMEINDEX ON T_Prod(ProdName);"},
    // A supplier's payables and owed detail.
    {L"T_Purchase", L"PUR_COMPNAMEINDEX",
     L"CREATE INDEX IF NOT EXISTS PUR_COMPNAMEINDEX ON T_Purchase(CompanyName,IsSystem);"},
    {L"T_Purchase", L"PUR_COMPCODEINDEX", L"CREATE INDEX IF NOT EXISTS PUR_COMPCODEINDEX ON T_Purchase(CompanyCode);"},
    {L"T_Receipts", L"RECITEM_COMPCODEINDEX",
     L"CREATE INDEX IF NOT EXISTS RECITEM_COMPCODEINDEX ON T_Receipts(CompanyCode,BillType);"},
    {L"T_ReceiptsMain", L"RECMAIN_COMPNAMEINDEX",
     L"CREATE INDEX IF NOT EXISTS RECMAIN_COMPNAMEINDEX ON T_ReceiptsMain(CompanyName,BillType);"},
    // The sale-bill list: the bills of a period, newest first, without a sort.
    {L"T_Sale", L"SALE_DATEINDEX", L"CREATE INDEX IF NOT EXISTS SALE_DATEINDEX ON T_Sale(BillDate,BillCode);"},
    // The account lists' receipt count per account.
    {L"T_Receipts", L"RECITEM_ACCOUNTINDEX", L"CREATE INDEX IF NOT EXISTS RECITEM_ACCOUNTINDEX ON T_Receipts(AccountID);"},
    // The funds module: an account's summary, the records list of a period.
    {L"T_Receipts", L"RECITEM_ACCDATEINDEX",
     L"CREATE INDEX IF NOT EXISTS RECITEM_ACCDATEINDEX ON T_Receipts(AccountID,RecDate);"},
    {L"T_Receipts", L"RECITEM_DATEINDEX", L"CREATE INDEX IF NOT EXISTS RECITEM_DATEINDEX ON T_Receipts(RecDate);"},
    // Received packets find their bills and receipts by key.
    {L"T_Sale", L"SALE_FILEKEYINDEX", L"CREATE INDEX IF NOT EXISTS SALE_FILEKEYINDEX ON T_Sale(FileKey);"},
    {L"T_ReceiptsMain", L"RECMAIN_FILEKEYINDEX",
     L"CREATE INDEX IF NOT EXISTS RECMAIN_FILEKEYINDEX ON T_ReceiptsMain(FileKey);"},
};

} // namespace

std::vector<CString> UpgradeSaleSaveIndexes(CppSQLite3DB& db, const std::function<int(const std::wstring&)>& exec)
{
    // The ledger's unique index of an older layout starts with the row id,
    // unique on its own: no look-up takes it, yet every ledger row a save
    // writes had to be put into it too, and its uniqueness made each
    // several-row insert keep a journal of its own.
    if (db.execScalar(L"SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name='PROD_STOCK_INDEX'") > 0)
        exec(L"DROP INDEX PROD_STOCK_INDEX");
    return MakeMissingIndexes(db, kSaleSaveSchemaIndexes, exec);
}

} // namespace vel::db
