// Indexes that booking points, the points list and a member card's history
// find their rows by; made on new databases and given to older ones when
// opened.
#pragma once

#include "CppSQLite3U.h"

#include <functional>
#include <string>
#include <vector>

namespace vel::db {

// Makes the missing ones through exec; the names of those it made.
std::vector<CString> UpgradePointsIndexes(CppSQLite3DB& db, const std::function<int(const std::wstring&)>& exec);

} // namespace vel::db
