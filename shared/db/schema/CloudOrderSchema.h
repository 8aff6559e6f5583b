// Indexes the cloud-order store finds its rows by: an order and its lines by
// their key, a sender's product by its cloud keys (read for every stored
// line on each received order). Made on new databases and given to older
// ones when opened.
#pragma once

#include "CppSQLite3U.h"

#include <functional>
#include <string>
#include <vector>

namespace vel::db {

// Makes the missing ones through exec; the names of those it made.
std::vector<CString> UpgradeCloudOrderIndexes(CppSQLite3DB& db, const std::function<int(const std::wstring&)>& exec);

} // namespace vel::db
