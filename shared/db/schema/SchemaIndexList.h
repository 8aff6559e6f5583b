// A list of indexes that later versions added to tables, made on databases
// that lack them.
#pragma once

#include "CppSQLite3U.h"

#include <functional>
#include <string>
#include <vector>

namespace vel::db {

struct IndexDef {
    const wchar_t* table;
    const wchar_t* name;
    const wchar_t* sql;
};

// Makes, through exec, each index whose table exists and which is missing;
// the names of those it made.
template <size_t N>
std::vector<CString> MakeMissingIndexes(CppSQLite3DB& db, const IndexDef (&list)[N],
                                        const std::function<int(const std::wstring&)>& exec)
{
    std::vector<CString> made;
    for (const IndexDef& i : list) {
        if (!db.tableExists(i.table)) continue;
        const std::wstring sql = std::wstring(L"SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name='") +
                                 i.name + L"'";
        if (db.execScalar(sql.c_str()) > 0) continue;
        exec(i.sql);
        made.emplace_back(i.name);
    }
    return made;
}

} // namespace vel::db
