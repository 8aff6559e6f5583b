// Indexes that saving a sale bill, the barcode look-ups and a supplier's
// payables find their rows by, for databases made before they were part of
// the tables' layout.
#pragma once

#include "CppSQLite3U.h"

#include <functional>
#include <string>
#include <vector>

namespace vel::db {

// Makes the missing ones through exec; the names of those it made.
std::vector<CString> UpgradeSaleSaveIndexes(CppSQLite3DB& db, const std::function<int(const std::wstring&)>& exec);

} // namespace vel::db
