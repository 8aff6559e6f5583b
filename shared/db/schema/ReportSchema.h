// Indexes the reports read sale lines by, for databases made before them.
#pragma once

#include "CppSQLite3U.h"

#include <functional>
#include <string>
#include <vector>

namespace vel::db {

// Makes the missing ones through exec; the names of those it made.
std::vector<CString> UpgradeReportIndexes(CppSQLite3DB& db, const std::function<int(const std::wstring&)>& exec);

} // namespace vel::db
