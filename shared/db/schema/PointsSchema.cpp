#include "PointsSchema.h"

#include "SchemaIndexList.h"

namespace vel::db {

namespace {

const IndexDef kIndexes[] = {
    // A bill saved again replaces its points; a receipt taken back removes them.
    {L"T_VipMemberScore", L"VIPSCORE_BILLINDEX",
     L"CREATE INDEX IF NOT EXISTS VIPSCORE_BILLINDEX ON T_VipMemberScore(ScoreBillCode,ScoreType);"},
    // A customer's movements, newest first.
    {L"T_VipMemberScore", L"VIPSCORE_NAMEINDEX",
     L"CREATE INDEX IF NOT EXISTS VIPSCORE_NAMEINDEX ON T_VipMemberScore(CompanyName,CreateDate);"},
    // Points, receipts and cards find their customer by name.
    {L"T_Customer", L"CUST_NAMEINDEX", L"CREATE INDEX IF NOT EXISTS CUST_NAMEINDEX ON T_Customer(CustName,CustType);"},
    // A card's history, read with every card the card window shows.
    {L"T_VipCardOptList", L"VIPCARDOPT_CARDINDEX",
     L"CREATE INDEX IF NOT EXISTS VIPCARDOPT_CARDINDEX ON T_VipCardOptList(CardID,OptDate);"},
};

} // namespace

std::vector<CString> UpgradePointsIndexes(CppSQLite3DB& db, const std::function<int(const std::wstring&)>& exec)
{
    return MakeMissingIndexes(db, kIndexes, exec);
}

} // namespace vel::db
