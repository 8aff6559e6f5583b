// The statements a connection ran while a piece of a test ran, as they were
// prepared (parameters unbound): for the plan of a statement a function
// builds.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

namespace vel::testing {

inline std::vector<std::string> StatementsRun(sqlite3* connection, const std::function<void()>& run)
{
    std::vector<std::string> seen;
    sqlite3_trace_v2(
        connection, SQLITE_TRACE_STMT,
        [](unsigned, void* context, void* stmt, void*) -> int {
            if (const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)))
                static_cast<std::vector<std::string>*>(context)->emplace_back(sql);
            return 0;
        },
        &seen);
    run();
    sqlite3_trace_v2(connection, 0, nullptr, nullptr);
    return seen;
}

} // namespace vel::testing
