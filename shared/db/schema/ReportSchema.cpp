#include "ReportSchema.h"

#include "SchemaIndexList.h"

namespace vel::db {

namespace {

const IndexDef kReportIndexes[] = {
    // The sales reports take the lines of a date range: without it even a
    // month reads every line there is.
    {L"T_SaleList", L"SALELIST_DATEINDEX", L"CREATE INDEX IF NOT EXISTS SALELIST_DATEINDEX ON T_SaleList(SaleDate);"},
    // The day business report splits the money of the bills that sell a
    // card: this finds them (few) without reading every line of the range.
    {L"T_SaleList", L"SALELIST_CARDINDEX",
     L"CREATE INDEX IF NOT EXISTS SALELIST_CARDINDEX ON T_SaleList(SaleID) WHERE (IFNULL(ProdSNOFlag,0) & 1792)<>0;"},
};

} // namespace

std::vector<CString> UpgradeReportIndexes(CppSQLite3DB& db, const std::function<int(const std::wstring&)>& exec)
{
    return MakeMissingIndexes(db, kReportIndexes, exec);
}

} // namespace vel::db
