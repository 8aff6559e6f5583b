#include "SqliteDetail.h"

#include <charconv>
#include <cmath>

using namespace vel::sqlite_detail;

void CppSQLite3Query::State::release()
{
    if (!stmt) return;
    if (ownsStatement) stmt->finalize();
    else if (current() && stmt->stmt && stmt->conn->open) stmt->rewind();
    stmt.reset();
    eof = true;
}

CppSQLite3Query::CppSQLite3Query() = default;
CppSQLite3Query::~CppSQLite3Query() = default;

CppSQLite3Query CppSQLite3Query::start(std::shared_ptr<Statement> stmt, bool ownsStatement)
{
    auto state = std::make_shared<State>();
    state->ownsStatement = ownsStatement;
    state->stmt = std::move(stmt);
    state->run = state->stmt->run;
    sqlite3_stmt* s = state->stmt->usable();
    state->eof = !state->stmt->step();
    // Counted after the first step: a statement prepared before its table
    // changed is prepared again there, "*" with the table's new columns.
    state->columns = sqlite3_column_count(s);
    CppSQLite3Query q;
    q.m_state = std::move(state);
    return q;
}

bool CppSQLite3Query::isNull() const
{
    return !m_state || !m_state->stmt;
}

bool CppSQLite3Query::eof() const
{
    return isNull() || m_state->eof;
}

sqlite3_stmt* CppSQLite3Query::statement() const
{
    if (isNull()) ThrowWrapperError("Null Virtual Machine pointer");
    if (!m_state->current()) ThrowWrapperError("Statement was run again");
    return m_state->stmt->usable();
}

void CppSQLite3Query::nextRow()
{
    if (eof()) return;
    sqlite3_stmt* s = statement();
    DbLock lock(sqlite3_db_handle(s));
    try {
        m_state->eof = !m_state->stmt->step();
    } catch (...) {
        m_state->eof = true;
        throw;
    }
}

void CppSQLite3Query::finalize()
{
    if (m_state) m_state->release();
}

int CppSQLite3Query::numFields() const
{
    return isNull() ? 0 : m_state->columns;
}

int CppSQLite3Query::fieldIndex(LPCTSTR szField) const
{
    sqlite3_stmt* s = statement();
    if (szField) {
        const auto& names = m_state->Names(s);
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == szField) return static_cast<int>(i);
        // Column names in SQL ignore case, and so do the callers' spellings.
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i].CompareNoCase(szField) == 0) return static_cast<int>(i);
    }
    ThrowWrapperError("Invalid field name requested");
}

CString CppSQLite3Query::fieldName(int nCol) const
{
    sqlite3_stmt* s = statement();
    if (nCol < 0 || nCol >= numFields()) ThrowWrapperError("Invalid field index requested");
    return m_state->Names(s)[nCol];
}

CString CppSQLite3Query::fieldDeclType(int nCol) const
{
    sqlite3_stmt* s = statement();
    if (nCol < 0 || nCol >= numFields()) ThrowWrapperError("Invalid field index requested");
    const char* t = sqlite3_column_decltype(s, nCol);
    return CString(t ? t : "");
}

sqlite3_stmt* CppSQLite3Query::rowStatement(int nField) const
{
    sqlite3_stmt* s = statement();
    if (nField < 0 || nField >= numFields()) ThrowWrapperError("Invalid field index requested");
    if (m_state->eof) ThrowWrapperError("No current row");
    return s;
}

int CppSQLite3Query::fieldType(int nCol) const
{
    return sqlite3_column_type(rowStatement(nCol), nCol);
}

bool CppSQLite3Query::fieldIsNull(int nField) const
{
    return fieldType(nField) == SQLITE_NULL;
}

CString CppSQLite3Query::getStringField(int nField, LPCTSTR szNullValue) const
{
    sqlite3_stmt* s = rowStatement(nField);
    // The text first: only a value without one (NULL, an empty blob) needs
    // its type asked for, one engine call (and lock) less for every other.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, nField));
    if (!text) return sqlite3_column_type(s, nField) == SQLITE_NULL ? CString(szNullValue) : CString();
    const int len = sqlite3_column_bytes(s, nField);
    return CString(vel::Utf8ToWide(std::string_view(text, static_cast<size_t>(len))));
}

CString CppSQLite3Query::getStringField(LPCTSTR szField, LPCTSTR szNullValue) const
{
    return getStringField(fieldIndex(szField), szNullValue);
}

CString CppSQLite3Query::fieldValue(int nField) const
{
    return getStringField(nField, L"");
}

int CppSQLite3Query::getIntField(int nField, int nNullValue) const
{
    sqlite3_stmt* s = rowStatement(nField);
    // The engine reads NULL as 0: a default of 0 needs no type.
    if (nNullValue == 0) return sqlite3_column_int(s, nField);
    return sqlite3_column_type(s, nField) == SQLITE_NULL ? nNullValue : sqlite3_column_int(s, nField);
}

int CppSQLite3Query::getIntField(LPCTSTR szField, int nNullValue) const
{
    return getIntField(fieldIndex(szField), nNullValue);
}

long long CppSQLite3Query::getInt64Field(int nField, long long nNullValue) const
{
    sqlite3_stmt* s = rowStatement(nField);
    if (nNullValue == 0) return sqlite3_column_int64(s, nField);
    return sqlite3_column_type(s, nField) == SQLITE_NULL ? nNullValue : sqlite3_column_int64(s, nField);
}

long long CppSQLite3Query::getInt64Field(LPCTSTR szField, long long nNullValue) const
{
    return getInt64Field(fieldIndex(szField), nNullValue);
}

double CppSQLite3Query::getFloatField(int nField, double fNullValue) const
{
    sqlite3_stmt* s = rowStatement(nField);
    // NULL reads as +0.0, not as a default of -0.0.
    if (fNullValue == 0.0 && !std::signbit(fNullValue)) return sqlite3_column_double(s, nField);
    return sqlite3_column_type(s, nField) == SQLITE_NULL ? fNullValue : sqlite3_column_double(s, nField);
}

double CppSQLite3Query::getFloatField(LPCTSTR szField, double fNullValue) const
{
    return getFloatField(fieldIndex(szField), fNullValue);
}

const unsigned char* CppSQLite3Query::getBlobField(int nField, int& nLen) const
{
    sqlite3_stmt* s = rowStatement(nField);
    // The engine gives no bytes for NULL (nor for an empty value): no need to
    // ask for the type first, a call (and a lock) per column of every row.
    const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(s, nField));
    nLen = data ? sqlite3_column_bytes(s, nField) : 0;
    return data;
}

const unsigned char* CppSQLite3Query::getBlobField(LPCTSTR szField, int& nLen) const
{
    return getBlobField(fieldIndex(szField), nLen);
}

std::vector<unsigned char> CppSQLite3Query::getBlobBytes(int nField) const
{
    int len = 0;
    const unsigned char* data = getBlobField(nField, len);
    return data ? std::vector<unsigned char>(data, data + len) : std::vector<unsigned char>();
}

std::vector<std::string> CppSQLite3Query::fieldNamesUtf8() const
{
    sqlite3_stmt* s = statement();
    DbLock lock(sqlite3_db_handle(s));
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(numFields()));
    for (int i = 0; i < numFields(); ++i) {
        const char* name = sqlite3_column_name(s, i);
        names.emplace_back(name ? name : "");
    }
    return names;
}

bool CppSQLite3Query::fieldNamesUtf8Are(const std::vector<std::string>& names) const
{
    sqlite3_stmt* s = statement();
    DbLock lock(sqlite3_db_handle(s));
    if (names.size() != static_cast<size_t>(numFields())) return false;
    for (size_t i = 0; i < names.size(); ++i) {
        const char* name = sqlite3_column_name(s, static_cast<int>(i));
        if (names[i] != (name ? name : "")) return false;
    }
    return true;
}

void CppSQLite3Query::getRowBytes(std::vector<std::string_view>& out) const
{
    sqlite3_stmt* s = statement();
    if (m_state->eof) ThrowWrapperError("No current row");
    const size_t n = static_cast<size_t>(numFields());
    out.resize(n);
    // A whole number in decimal, as the engine writes it, but without the
    // engine's allocation for its text.
    constexpr size_t kNumberBytes = 20;
    std::vector<char>& numbers = m_state->numberTexts;
    numbers.resize(n * kNumberBytes);
    // The value of a column is the engine's own: held under the lock, its
    // bytes come as sqlite3_column_blob would give them, without the two
    // locked calls per column.
    DbLock lock(sqlite3_db_handle(s));
    for (size_t i = 0; i < n; ++i) {
        sqlite3_value* v = sqlite3_column_value(s, static_cast<int>(i));
        if (sqlite3_value_type(v) == SQLITE_INTEGER) {
            char* at = numbers.data() + i * kNumberBytes;
            const auto end = std::to_chars(at, at + kNumberBytes, sqlite3_value_int64(v)).ptr;
            out[i] = std::string_view(at, static_cast<size_t>(end - at));
            continue;
        }
        const auto* data = static_cast<const char*>(sqlite3_value_blob(v));
        out[i] = data ? std::string_view(data, static_cast<size_t>(sqlite3_value_bytes(v))) : std::string_view("", 0);
    }
}
