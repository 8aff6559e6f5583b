// Indexes that received packets find their rows by (stock rows of a bill by
// its key, contacts of a partner, service cards and records by code, ...);
// made on new databases and given to older ones when opened.
#pragma once

#include "CppSQLite3U.h"

#include <functional>
#include <string>
#include <vector>

namespace vel::db {

// Makes the missing ones through exec; the names of those it made.
std::vector<CString> UpgradeSyncApplyIndexes(CppSQLite3DB& db, const std::function<int(const std::wstring&)>& exec);

} // namespace vel::db
