#include "ProdSerialSchema.h"

#include "SchemaIndexList.h"

namespace vel::db {

namespace {

const IndexDef kProdSerialIndexes[] = {
    // The list sums each product's numbers: found and summed in the index
    // alone, where the engine otherwise built a temporary index over every
    // number at each query.
    {L"T_ProdIMEI", L"PRODIMEI_SUMINDEX",
     L"CREATE INDEX IF NOT EXISTS PRODIMEI_SUMINDEX ON T_ProdIMEI(ProdID,ProdItemID,IMEINO,IMEICount);"},
    // A bill's numbers are taken back by its number at every save and
    // received copy: without it each walked every number the shop had.
    {L"T_ProdIMEI", L"PRODIMEI_BILLINDEX", L"CREATE INDEX IF NOT EXISTS PRODIMEI_BILLINDEX ON T_ProdIMEI(BillCode);"},
};

} // namespace

std::vector<CString> UpgradeProdSerialIndexes(CppSQLite3DB& db, const std::function<int(const std::wstring&)>& exec)
{
    return MakeMissingIndexes(db, kProdSerialIndexes, exec);
}

} // namespace vel::db
