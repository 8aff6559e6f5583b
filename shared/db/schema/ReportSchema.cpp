#include "ReportSchema.h"

#include "SchemaIndexList.h"

namespace vel::db {

namespace {

const IndexDef kReportIndexes[] = {
    // The sales reports take the lines of a date range: without it even a
    // month reads every line there is. The settlement report reads its
    // lines' columns from it alone instead of fetching each line from a
    // table whose lines of two months lie all over the file.
    {L"T_SaleList", L"SALELIST_DATERPTINDEX",
     L"CREATE INDEX IF NOT EXISTS SALELIST_DATERPTINDEX ON T_SaleList(SaleDate,ID,SaleBillCode,CompanyName,SaleCode,"
     L"SaleItemID,SaleCount,Copies,SaleAmount,SaleDiscountPrice,SaleID);"},
    // The sales reports read a year's lines from these alone, already in the
    // order they group by (ID keeps the lines of a day in the order they were
    // written, so the sums come out as before), instead of sorting a million
    // rows and fetching each one from the table.
    // Each is led by an expression only these reports group by, so that no
    // other look-up of customers or days takes it and lists its
    // rows in another order than before.
    {L"T_SaleList", L"SALELIST_CUSTRPTINDEX",
     L"CREATE INDEX IF NOT EXISTS SALELIST_CUSTRPTINDEX ON "
     L"T_SaleList(CompanyName||'',SaleDate,ID,CompanyName,SaleBillCode,SaleCount,SaleAmount,Copies);"},
    {L"T_SaleList", L"SALELIST_DAYRPTINDEX",
     L"CREATE INDEX IF NOT EXISTS SALELIST_DAYRPTINDEX ON "
     L"T_SaleList(substr(SaleDate,1,10),ID,SaleDate,SaleBillCode,SaleCount,SaleAmount,Copies);"},
    // A bill's discount for each of its lines, without reading the bill's row.
    {L"T_Sale", L"SALE_BILLRATEINDEX",
     L"CREATE INDEX IF NOT EXISTS SALE_BILLRATEINDEX ON T_Sale(BillCode,IsSystem,DiscountRate);"},
    {L"T_Sale", L"SALE_IDRATEINDEX", L"CREATE INDEX IF NOT EXISTS SALE_IDRATEINDEX ON T_Sale(SaleID,DiscountRate);"},
    // The day business report splits the money of the bills that sell a
    // card: this finds them (few) without reading every line of the range.
    {L"T_SaleList", L"SALELIST_CARDINDEX",
     L"CREATE INDEX IF NOT EXISTS SALELIST_CARDINDEX ON T_SaleList(SaleID) WHERE (IFNULL(ProdSNOFlag,0) & 1792)<>0;"},
};

} // namespace

std::vector<CString> UpgradeReportIndexes(CppSQLite3DB& db, const std::function<int(const std::wstring&)>& exec)
{
    // The wider date index serves every read the narrow one did.
    if (db.tableExists(L"T_SaleList") &&
        db.execScalar(L"SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name='SALELIST_DATEINDEX'") > 0)
        exec(L"DROP INDEX SALELIST_DATEINDEX");
    return MakeMissingIndexes(db, kReportIndexes, exec);
}

} // namespace vel::db
