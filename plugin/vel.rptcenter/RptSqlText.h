#pragma once
// The report readers' small helpers on the plain engine interface: a text
// column or function argument as the bytes the engine holds, without a copy
// (the readers that sum a year's lines call these a million times), a
// statement that finalizes itself, and a kept value that frees itself.
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string_view>

namespace vel::rpt {

// The value of a text of digits alone ("007" is 7) when it is at most
// `most`; false for any other text. The readers key a shop's ids, mostly
// digits, by their values (and lengths, so "007" and "7" stay apart)
// instead of hashing and comparing their texts.
inline bool DigitTextValue(std::string_view text, uint64_t most, uint64_t& value)
{
    value = 0;
    for (const char c : text) {
        const unsigned digit = static_cast<unsigned char>(c) - '0';
        if (digit > 9 || value > (most - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

// A statement that finalizes itself. Made from a connection and a text, it
// is prepared at once (p stays null when that fails); made empty, p is for
// the caller to prepare into.
struct Stmt {
    sqlite3_stmt* p = nullptr;
    Stmt() = default;
    Stmt(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &p, nullptr) != SQLITE_OK) {
            sqlite3_finalize(p);
            p = nullptr;
        }
    }
    ~Stmt() { sqlite3_finalize(p); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    explicit operator bool() const { return p != nullptr; }
    sqlite3_stmt* get() const { return p; }
    void Bind(int n, std::string_view text)
    {
        sqlite3_bind_text(p, n, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    // The next row: true for one, false at the end or on a failure (Done tells).
    bool Step()
    {
        rc = sqlite3_step(p);
        return rc == SQLITE_ROW;
    }
    bool Done() const { return rc == SQLITE_DONE; }
    int rc = SQLITE_OK;
};

// A copy of a value (sqlite3_value_dup), freed with its holder.
struct ValueFree {
    void operator()(sqlite3_value* v) const { sqlite3_value_free(v); }
};
using ValueCopy = std::unique_ptr<sqlite3_value, ValueFree>;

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
