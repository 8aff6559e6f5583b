#include "IndexBuildProgress.h"

#include "CppSQLite3U.h"

#include <algorithm>
#include <cwctype>

#include <sqlite3.h>

namespace vel::db {
namespace {

// The engine calls back after this many instructions: often enough to keep a
// window painted, rarely enough to cost nothing measurable.
constexpr int kOpsPerTick = 1000;
// An index costs the engine about this many instructions per row over the
// columns it holds (reading, sorting in and writing out a row).
constexpr int kOpsPerRowBase = 8;
// Within one index the estimate may fall short: its share stops short of full
// until the engine is done with it.
constexpr double kMostOfAStep = 0.95;
// Between two reports the window gets painted; more often is wasted work.
constexpr auto kReportEvery = std::chrono::milliseconds(40);

std::wstring Trimmed(const std::wstring& s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::iswspace(s[b])) ++b;
    while (e > b && (std::iswspace(s[e - 1]) || s[e - 1] == L';')) --e;
    return s.substr(b, e - b);
}

bool StartsWith(const std::wstring& s, std::wstring_view prefix)
{
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (static_cast<wchar_t>(std::towupper(s[i])) != prefix[i]) return false;
    return true;
}

struct IndexText {
    std::wstring name, table;
    int columns = 0;
};

// "CREATE [UNIQUE] INDEX [IF NOT EXISTS] name ON table(a, f(b,c), d) [WHERE ...]"
bool ParseCreateIndex(const std::wstring& sql, IndexText& out)
{
    if (!StartsWith(sql, L"CREATE INDEX ") && !StartsWith(sql, L"CREATE UNIQUE INDEX ")) return false;
    size_t on = std::wstring::npos;
    for (size_t i = 0; i + 4 <= sql.size(); ++i)
        if (StartsWith(sql.substr(i, 4), L" ON ")) {
            on = i + 4;
            break;
        }
    const size_t open = on == std::wstring::npos ? on : sql.find(L'(', on);
    if (open == std::wstring::npos) return false;
    const size_t index = StartsWith(sql, L"CREATE INDEX ") ? 13 : 20;
    out.name = Trimmed(sql.substr(index, on - 4 - index));
    if (StartsWith(out.name, L"IF NOT EXISTS ")) out.name = Trimmed(out.name.substr(14));
    out.table = Trimmed(sql.substr(on, open - on));
    out.columns = 1;
    int depth = 0;
    for (size_t i = open + 1; i < sql.size(); ++i) {
        if (sql[i] == L'(') ++depth;
        else if (sql[i] == L')' && depth-- == 0) break;
        else if (sql[i] == L',' && depth == 0) ++out.columns;
    }
    return !out.table.empty();
}

// "DROP INDEX [IF EXISTS] name": the name.
bool ParseDropIndex(const std::wstring& sql, std::wstring& name)
{
    if (!StartsWith(sql, L"DROP INDEX ")) return false;
    name = Trimmed(sql.substr(11));
    if (StartsWith(name, L"IF EXISTS ")) name = Trimmed(name.substr(10));
    return !name.empty();
}

} // namespace

bool IndexBuildProgress::Builds(const std::wstring& sql)
{
    IndexText index;
    std::wstring name;
    const std::wstring text = Trimmed(sql);
    return ParseCreateIndex(text, index) || ParseDropIndex(text, name);
}

IndexBuildProgress::IndexBuildProgress(CppSQLite3DB& db, const std::vector<std::wstring>& planned, Report report)
    : m_db(db), m_report(std::move(report))
{
    // An index the plan drops and makes again counts once, in the form it is
    // made in: a wider one takes longer than the one dropped.
    std::vector<std::wstring> made;
    IndexText index;
    for (const std::wstring& sql : planned)
        if (ParseCreateIndex(Trimmed(sql), index)) made.push_back(index.name);
    for (const std::wstring& sql : planned) {
        const std::wstring text = Trimmed(sql);
        std::wstring dropped;
        if (ParseDropIndex(text, dropped) && std::find(made.begin(), made.end(), dropped) != made.end()) continue;
        m_total += Weight(text, When::Planned);
    }
}

IndexBuildProgress::~IndexBuildProgress()
{
    if (m_following) sqlite3_progress_handler(m_db.getHandle(), 0, nullptr, nullptr);
}

double IndexBuildProgress::IndexWeight(const std::wstring& table, int columns)
{
    long long rows = 0;
    try {
        // The row id's largest value: found at once, where counting reads every
        // row (tables with a column named RowID have it as _rowid_).
        const std::wstring sql = L"SELECT MAX(_rowid_) FROM \"" + table + L"\"";
        CppSQLite3Query q = m_db.execQuery(sql.c_str());
        if (!q.eof()) rows = q.getInt64Field(0, 0);
    } catch (const CppSQLite3Exception&) {
        // A table the upgrade itself makes first: its rows are not there yet.
    }
    return static_cast<double>(std::max(rows, 0LL) + 1) * (columns + kOpsPerRowBase);
}

double IndexBuildProgress::Weight(const std::wstring& sql, When when)
{
    IndexText index;
    if (ParseCreateIndex(sql, index)) return IndexWeight(index.table, index.columns);
    std::wstring name;
    // An index dropped by the upgrade is one it makes again in its current
    // form: the plan counts it here, the run when it is made.
    if (when == When::Running || !ParseDropIndex(sql, name)) return 0;
    try {
        CppSQLite3Statement table =
            m_db.compileStatement(L"SELECT tbl_name,(SELECT COUNT(*) FROM pragma_index_info(?1)) FROM sqlite_master "
                                  L"WHERE type='index' AND name=?1");
        table.bind(1, name.c_str());
        CppSQLite3Query q = table.execQuery();
        if (q.eof()) return 0;
        const std::wstring tableName = q.getStringField(0, L"").GetString();
        const int columns = q.getIntField(1, 1);
        q.finalize();
        return IndexWeight(tableName, columns);
    } catch (const CppSQLite3Exception&) {
        return 0;
    }
}

void IndexBuildProgress::Begin()
{
    if (!HasWork()) return;
    sqlite3_progress_handler(m_db.getHandle(), kOpsPerTick, &IndexBuildProgress::OnEngineProgress, this);
    m_following = true;
    Send(0, true);
}

int IndexBuildProgress::Run(const std::wstring& sql, const std::function<int(const std::wstring&)>& exec)
{
    if (!m_following) return exec(sql);
    m_stepWeight = Weight(Trimmed(sql), When::Running);
    m_stepOps = 0;
    const int result = exec(sql);
    m_done += m_stepWeight;
    m_stepWeight = 0;
    Send(static_cast<int>(std::min(999.0, m_done * 1000 / m_total)), false);
    return result;
}

void IndexBuildProgress::End()
{
    if (!m_following) return;
    sqlite3_progress_handler(m_db.getHandle(), 0, nullptr, nullptr);
    m_following = false;
    Send(1000, true);
}

void IndexBuildProgress::Tick()
{
    m_stepOps += kOpsPerTick;
    const double within = m_stepWeight > 0 ? std::min(kMostOfAStep, m_stepOps / m_stepWeight) * m_stepWeight : 0;
    Send(static_cast<int>(std::min(999.0, (m_done + within) * 1000 / m_total)), false);
}

void IndexBuildProgress::Send(int perMille, bool always)
{
    const auto now = std::chrono::steady_clock::now();
    // Each new figure, and now and then one that stands still: the window
    // is painted meanwhile.
    if (!always && perMille == m_sent && now - m_sentAt < kReportEvery) return;
    m_sent = perMille;
    m_sentAt = now;
    if (m_report) m_report(perMille);
}

int IndexBuildProgress::OnEngineProgress(void* self)
{
    try {
        static_cast<IndexBuildProgress*>(self)->Tick();
    } catch (...) {
        // The engine must go on: a window that failed to paint is no reason
        // to stop the upgrade halfway.
    }
    return 0;
}

} // namespace vel::db
