#include "ReportSchema.h"

#include "SchemaIndexList.h"

namespace vel::db {

namespace {

const IndexDef kReportIndexes[] = {
    // The sales reports take the lines of a date range: without it even a
    // month reads every line there is.
    {L"T_SaleList", L"SALELIST_DATEINDEX", L"CREATE INDEX IF NOT EXISTS SALELIST_DATEINDEX ON T_SaleList(SaleDate);"},
};

} // namespace

std::vector<CString> UpgradeReportIndexes(CppSQLite3DB& db, const std::function<int(const std::wstring&)>& exec)
{
    return MakeMissingIndexes(db, kReportIndexes, exec);
}

} // namespace vel::db
