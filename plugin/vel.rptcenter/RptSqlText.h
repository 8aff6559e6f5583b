#pragma once
// A text column or function argument as the bytes the engine holds, without
// a copy: the readers that sum a year's lines call these a million times.
#include <sqlite3.h>

#include <string_view>

namespace vel::rpt {

inline std::string_view ColumnText(sqlite3_stmt* stmt, int col)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
    return text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(stmt, col))) : std::string_view();
}

inline std::string_view ArgText(sqlite3_value* v)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return text ? std::string_view(text, static_cast<size_t>(sqlite3_value_bytes(v))) : std::string_view();
}

} // namespace vel::rpt
