#include "SqliteDetail.h"

#include "Utf8Into.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <span>

using namespace vel::sqlite_detail;

namespace {

// Texts up to this many characters are bound from a buffer on the stack.
constexpr size_t kBindOnStack = 128;

void CheckBind(sqlite3_stmt* s, int rc)
{
    if (rc != SQLITE_OK) ThrowEngineError(sqlite3_db_handle(s), rc);
}

} // namespace

CppSQLite3Value CppSQLite3Value::Fixed(double dValue, int nDecimals)
{
    return CppSQLite3Value(FixedNumber(dValue, nDecimals));
}

double CppSQLite3Value::FixedNumber(double dValue, int nDecimals)
{
    // A whole number within the doubles' exact integers reads back as
    // itself (counts, copies, most prices): no text round trip.
    if (nDecimals >= 0 && std::fabs(dValue) < 1e15 && std::trunc(dValue) == dValue) return dValue;
    char text[512];
    std::snprintf(text, sizeof text, "%.*f", nDecimals, dValue);
    return std::strtod(text, nullptr);
}

CppSQLite3Statement::CppSQLite3Statement() = default;
CppSQLite3Statement::~CppSQLite3Statement() = default;

CppSQLite3Statement::CppSQLite3Statement(std::shared_ptr<Statement> stmt) : m_stmt(std::move(stmt)) {}

Statement& CppSQLite3Statement::checked() const
{
    if (!m_stmt) ThrowWrapperError("Null Virtual Machine pointer");
    m_stmt->usable();
    return *m_stmt;
}

sqlite3_stmt* CppSQLite3Statement::forBinding()
{
    // The engine takes values only before a run; binding starts the next one.
    Statement& st = checked();
    st.rewind();
    ++st.run;
    return st.stmt;
}

int CppSQLite3Statement::execDML()
{
    Statement& st = checked();
    sqlite3* db = sqlite3_db_handle(st.stmt);
    DbLock lock(db);
    st.rewind();
    ++st.run;
    const sqlite3_int64 before = sqlite3_total_changes64(db);
    while (st.step()) {
    }
    const int changed = sqlite3_total_changes64(db) != before ? sqlite3_changes(db) : 0;
    st.rewind();
    return changed;
}

CppSQLite3Query CppSQLite3Statement::execQuery()
{
    Statement& st = checked();
    DbLock lock(sqlite3_db_handle(st.stmt));
    st.rewind();
    ++st.run;
    return CppSQLite3Query::start(m_stmt, false);
}

void CppSQLite3Statement::bind(int nParam, LPCTSTR szValue)
{
    if (szValue) bind(nParam, CString(szValue));
    else bindNull(nParam);
}

void CppSQLite3Statement::bind(int nParam, const CString& value)
{
    sqlite3_stmt* s = forBinding();
    const std::string text = value.ToUtf8();
    CheckBind(s, sqlite3_bind_text64(s, nParam, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void CppSQLite3Statement::bind(int nParam, int nValue)
{
    sqlite3_stmt* s = forBinding();
    CheckBind(s, sqlite3_bind_int(s, nParam, nValue));
}

void CppSQLite3Statement::bind(int nParam, long nValue)
{
    bind(nParam, static_cast<long long>(nValue));
}

void CppSQLite3Statement::bind(int nParam, long long nValue)
{
    sqlite3_stmt* s = forBinding();
    CheckBind(s, sqlite3_bind_int64(s, nParam, nValue));
}

void CppSQLite3Statement::bind(int nParam, unsigned int nValue)
{
    bind(nParam, static_cast<long long>(nValue));
}

void CppSQLite3Statement::bind(int nParam, unsigned long nValue)
{
    if (nValue > static_cast<unsigned long>(std::numeric_limits<long long>::max())) ThrowWrapperError("Integer out of range");
    bind(nParam, static_cast<long long>(nValue));
}

void CppSQLite3Statement::bind(int nParam, double dValue)
{
    sqlite3_stmt* s = forBinding();
    CheckBind(s, sqlite3_bind_double(s, nParam, dValue));
}

void CppSQLite3Statement::bind(int nParam, const unsigned char* blobValue, int nLen)
{
    sqlite3_stmt* s = forBinding();
    if (nLen < 0 || (!blobValue && nLen > 0)) ThrowWrapperError("Invalid blob length");
    // An empty blob stays a blob of no bytes, not NULL.
    if (nLen == 0) CheckBind(s, sqlite3_bind_zeroblob(s, nParam, 0));
    else CheckBind(s, sqlite3_bind_blob(s, nParam, blobValue, nLen, SQLITE_TRANSIENT));
}

void CppSQLite3Statement::bindNull(int nParam)
{
    sqlite3_stmt* s = forBinding();
    CheckBind(s, sqlite3_bind_null(s, nParam));
}

void CppSQLite3Statement::bindAll(std::initializer_list<CppSQLite3Value> values)
{
    bindAll(std::span<const CppSQLite3Value>(values.begin(), values.size()));
}

void CppSQLite3Statement::bindAll(std::span<const CppSQLite3Value> values)
{
    sqlite3_stmt* s = forBinding();
    Statement& st = *m_stmt;
    // Texts go into the statement's own buffer, bound without the engine's
    // copy (a bill's save binds thousands of them). A call that binds fewer
    // parameters than point into the buffer leaves it alone and has its
    // texts copied, so the ones it does not bind keep their values.
    const int count = static_cast<int>(values.size());
    char* out = nullptr;
    if (count >= st.textsBound) {
        size_t need = 0;
        for (const CppSQLite3Value& v : values) {
            if (v.m_kind == CppSQLite3Value::Text) need += std::wcslen(v.m_text) * vel::kUtf8MaxBytes;
            else if (v.m_kind == CppSQLite3Value::Utf8Text || v.m_kind == CppSQLite3Value::Blob)
                need += v.m_utf8.size();
        }
        if (need > st.textsCapacity) {
            // Every parameter pointing into the old buffer is bound again below
            // before the statement runs.
            st.textsCapacity = std::max({need, st.textsCapacity * 2, size_t{256}});
            st.texts.reset(new char[st.textsCapacity]);
        }
        out = st.texts.get();
    }
    // Ends the empty text of a parameter bound from the buffer (never a null
    // pointer, which would bind NULL).
    static const char kEmpty[] = "";
    int n = 0, kept = 0;
    try {
        for (const CppSQLite3Value& v : values) {
            ++n;
            switch (v.m_kind) {
            case CppSQLite3Value::NullKind:
                CheckBind(s, sqlite3_bind_null(s, n));
                break;
            case CppSQLite3Value::Text: {
                const std::wstring_view wide(v.m_text);
                if (out != nullptr) {
                    const size_t size = vel::WideToUtf8Into(wide, out);
                    CheckBind(s, sqlite3_bind_text64(s, n, size ? out : kEmpty, size, SQLITE_STATIC, SQLITE_UTF8));
                    out += size;
                    kept = n;
                    break;
                }
                // The engine copies the bytes: a short text is encoded on the stack.
                if (wide.size() <= kBindOnStack) {
                    char bytes[kBindOnStack * vel::kUtf8MaxBytes];
                    const size_t size = vel::WideToUtf8Into(wide, bytes);
                    CheckBind(s, sqlite3_bind_text64(s, n, bytes, size, SQLITE_TRANSIENT, SQLITE_UTF8));
                    break;
                }
                const std::string text = vel::WideToUtf8(wide);
                CheckBind(s, sqlite3_bind_text64(s, n, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
                break;
            }
            case CppSQLite3Value::Utf8Text:
            case CppSQLite3Value::Blob: {
                // Bytes as they are: into the buffer where there is one,
                // else copied by the engine.
                const size_t size = v.m_utf8.size();
                const char* bytes = v.m_utf8.data();
                sqlite3_destructor_type keep = SQLITE_TRANSIENT;
                if (out != nullptr) {
                    if (size) std::memcpy(out, bytes, size);
                    bytes = size ? out : kEmpty;
                    keep = SQLITE_STATIC;
                    out += size;
                    kept = n;
                }
                if (v.m_kind == CppSQLite3Value::Blob)
                    CheckBind(s, sqlite3_bind_blob64(s, n, size ? bytes : kEmpty, size, keep));
                else
                    CheckBind(s, sqlite3_bind_text64(s, n, bytes, size, keep, SQLITE_UTF8));
                break;
            }
            case CppSQLite3Value::Whole:
                CheckBind(s, sqlite3_bind_int64(s, n, v.m_whole));
                break;
            case CppSQLite3Value::Real:
                CheckBind(s, sqlite3_bind_double(s, n, v.m_real));
                break;
            }
        }
    } catch (...) {
        // Parameters still pointing into a buffer given up above must not
        // be run.
        sqlite3_clear_bindings(s);
        st.textsBound = 0;
        throw;
    }
    if (out != nullptr) st.textsBound = kept;
}

int CppSQLite3Statement::bindParameterIndex(LPCTSTR szParam) const
{
    sqlite3_stmt* s = checked().stmt;
    const int index = szParam ? sqlite3_bind_parameter_index(s, vel::WideToUtf8(szParam).c_str()) : 0;
    if (index == 0) ThrowWrapperError("Invalid parameter name requested");
    return index;
}

void CppSQLite3Statement::reset()
{
    if (m_stmt && m_stmt->stmt && m_stmt->conn->open) {
        m_stmt->rewind();
        ++m_stmt->run;
    }
}

void CppSQLite3Statement::clearBindings()
{
    sqlite3_clear_bindings(forBinding());
}

void CppSQLite3Statement::finalize()
{
    if (m_stmt) m_stmt->finalize();
    m_stmt.reset();
}
