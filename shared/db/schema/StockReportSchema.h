// The index the stock reports read the ledger by: the stock of every product
// up to a date summed from the index alone, without the table's rows; made
// on new databases and given to older ones when opened.
#pragma once

#include "CppSQLite3U.h"

#include <functional>
#include <string>
#include <vector>

namespace vel::db {

// Makes the missing ones through exec; the names of those it made.
std::vector<CString> UpgradeStockReportIndexes(CppSQLite3DB& db, const std::function<int(const std::wstring&)>& exec);

} // namespace vel::db
