// The schema as data, read by DBSchema.cpp.
#pragma once

#include <span>

namespace vel::db::detail {

// Which databases a seed statement belongs to, by industry code.
enum class Seed : unsigned char {
    Always,
    Optician, // "EYE"
    Clothing, // "FUZ"
    General,  // any other industry code
};

// How statements reach the connection: through the caller's logging executor,
// or straight on the connection (a failure is then not logged by the adapter).
enum class Direct : unsigned char { None, Create, All };

struct Column {
    const wchar_t* name;
    const wchar_t* decl; // declared type and constraints, exactly as stored
};

struct Statement {
    const wchar_t* sql;
    Seed when = Seed::Always;
};

struct Table {
    const wchar_t* name;
    std::span<const Column> columns;
    std::span<const Statement> statements; // run right after CREATE TABLE, in order
    Direct direct;
    // System catalogues: the key columns by which a seed row that went missing
    // from an existing table is recognised and put back; nullptr elsewhere.
    const wchar_t* catalogueKey;
    bool afterViews; // created after the views step
};

extern const std::span<const Table> kSchema;

} // namespace vel::db::detail
