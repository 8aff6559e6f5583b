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
};

} // namespace

std::vector<CString> UpgradeProdSerialIndexes(CppSQLite3DB& db, const std::function<int(const std::wstring&)>& exec)
{
    return MakeMissingIndexes(db, kProdSerialIndexes, exec);
}

} // namespace vel::db
