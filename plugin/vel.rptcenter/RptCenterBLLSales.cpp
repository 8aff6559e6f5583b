// The sales reports' queries: customer sales by customer or by date, and
// product sales with their print rows.
#include "RptCenterBLL.h"
#include "ParallelRead.h"
#include "RptSqlText.h"
#include "RptTextKeep.h"

#include "DBAdapter.h"
#include "DBAdapterLog.h"
#include "JsonHelper.h"
#include "PrintDBAdapter.h"
#include "SqlEscape.h"
#include "Util.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <malloc.h>
#include <memory>
#include <string_view>
#include <utility>
#include <unordered_map>

namespace {

using vel::rpt::TextMap;
using vel::rpt::TextPool;

CDBAdapter& Db() { return *CDBAdapter::GetInstance(); }

COleDateTime Day(const CString& text)
{
    COleDateTime d;
    d.ParseDateTime(text);
    return d;
}

// The sale lines of the range: copies and the bill's discount counted,
// system bills left out. `lines` names the index the lines are read from: it
// holds every column the reports take, in the order they group by.
CString CustSaleFrom(const wchar_t* lines, const CString& from, const CString& to)
{
    CString sql;
    sql.Format(L"FROM T_SaleList AS A INDEXED BY %s LEFT JOIN T_Sale AS B INDEXED BY SALE_BILLRATEINDEX ON "
               L"A.SaleBillCode=B.BillCode WHERE B.IsSystem=0 AND A.SaleDate >= '%s' AND A.SaleDate <= '%s'",
               lines, SqlEscape(from).GetString(), SqlEscape(CRptCenterBLL::RangeEnd(to)).GetString());
    return sql;
}

namespace custsale {

using Value = vel::rpt::ValueCopy;

// One statement with the texts bound to its parameters in order.
struct Step {
    std::string sql;
    std::vector<std::string> binds;
};

// A run's rows, cell after cell, kept as SQLite gave them (type and all), so
// that what is written or sorted afterwards is what the statement returned.
struct RunRows {
    std::vector<Value> cells;
    int error = SQLITE_OK;
    std::string message;
};

bool ReadSteps(sqlite3* conn, const std::vector<Step>& steps, RunRows& out)
{
    for (const Step& step : steps) {
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(conn, step.sql.c_str(), -1, &raw, nullptr);
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> s(raw, sqlite3_finalize);
        for (size_t i = 0; rc == SQLITE_OK && i < step.binds.size(); ++i)
            rc = sqlite3_bind_text(raw, static_cast<int>(i + 1), step.binds[i].data(),
                                   static_cast<int>(step.binds[i].size()), SQLITE_TRANSIENT);
        while (rc == SQLITE_OK && (rc = sqlite3_step(raw)) == SQLITE_ROW) {
            rc = SQLITE_OK;
            for (int c = 0; c < sqlite3_column_count(raw) && rc == SQLITE_OK; ++c) {
                out.cells.emplace_back(sqlite3_value_dup(sqlite3_column_value(raw, c)));
                if (!out.cells.back()) rc = SQLITE_NOMEM;
            }
        }
        if (rc != SQLITE_DONE) {
            out.error = rc == SQLITE_OK ? SQLITE_ERROR : rc;
            out.message = sqlite3_errmsg(conn);
            return false;
        }
    }
    return true;
}

// Each run's steps on a reader of its own (run 0 on db itself); the rows in
// the runs' order. Throws, logged, when a run cannot be read.
std::vector<RunRows> ReadRuns(sqlite3* db, const std::vector<std::vector<Step>>& runs, const wchar_t* what)
{
    std::vector<RunRows> rows(runs.size());
    const bool ok = vel::db::ReadInParallel(db, static_cast<int>(runs.size()), [&](int k, sqlite3* conn) {
        return ReadSteps(conn, runs[static_cast<size_t>(k)], rows[static_cast<size_t>(k)]);
    }, {}, vel::db::Moment::One);
    if (ok) return rows;
    CppSQLite3Exception failed(CPPSQLITE_ERROR, "the sale lines could not be read");
    for (const RunRows& run : rows)
        if (run.error != SQLITE_OK) {
            failed = CppSQLite3Exception(run.error, run.message.c_str());
            break;
        }
    vel::db::WriteSqlError(what, failed.errorMessage());
    throw failed;
}

// Writes the runs' rows in order with insert, whose parameters take a row's
// cells; throws on a database error.
void InsertRows(sqlite3* db, const char* insert, const std::vector<RunRows>& runs)
{
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, insert, -1, &raw, nullptr);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> s(raw, sqlite3_finalize);
    const int width = rc == SQLITE_OK ? sqlite3_bind_parameter_count(raw) : 1;
    for (const RunRows& run : runs)
        for (size_t at = 0; rc == SQLITE_OK && at + static_cast<size_t>(width) <= run.cells.size(); at += width) {
            for (int c = 0; c < width && rc == SQLITE_OK; ++c) rc = sqlite3_bind_value(raw, c + 1, run.cells[at + c].get());
            if (rc != SQLITE_OK) break;
            const int step = sqlite3_step(raw);
            rc = sqlite3_reset(raw);
            if (step != SQLITE_DONE && rc == SQLITE_OK) rc = SQLITE_ERROR;
        }
    if (rc != SQLITE_OK) throw CppSQLite3Exception(sqlite3_errcode(db), sqlite3_errmsg(db));
}

// Names that cut the customers' lines into about equal runs: customer names
// of lines taken at even steps of ID, sorted as the index sorts them (texts
// byte by byte, a shorter text before the longer one it starts, which holds
// for a database in UTF-8 only). Strictly rising; empty when the lines are
// too few to cut or the texts are kept in another encoding.
std::vector<std::string> CustomerCuts(sqlite3* db, int runs)
{
    sqlite3_stmt* raw = nullptr;
    std::vector<std::string> seen;
    bool utf8 = false;
    if (sqlite3_prepare_v2(db, "PRAGMA encoding", -1, &raw, nullptr) == SQLITE_OK && sqlite3_step(raw) == SQLITE_ROW)
        utf8 = std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)), "UTF-8") == 0;
    sqlite3_finalize(raw);
    raw = nullptr;
    if (!utf8 || sqlite3_prepare_v2(db, "SELECT min(ID),max(ID) FROM T_SaleList", -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return {};
    }
    sqlite3_int64 low = 0, high = 0;
    if (sqlite3_step(raw) == SQLITE_ROW) {
        low = sqlite3_column_int64(raw, 0);
        high = sqlite3_column_int64(raw, 1);
    }
    sqlite3_finalize(raw);
    raw = nullptr;
    if (high <= low ||
        sqlite3_prepare_v2(db, "SELECT CompanyName||'' FROM T_SaleList WHERE ID>=? ORDER BY ID LIMIT 1", -1, &raw,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return {};
    }
    const int samples = 16 * runs;
    for (int i = 0; i < samples; ++i) {
        sqlite3_bind_int64(raw, 1, low + (high - low) * i / samples);
        if (sqlite3_step(raw) == SQLITE_ROW && sqlite3_column_type(raw, 0) != SQLITE_NULL)
            seen.emplace_back(static_cast<const char*>(sqlite3_column_blob(raw, 0)),
                              static_cast<size_t>(sqlite3_column_bytes(raw, 0)));
        sqlite3_reset(raw);
    }
    sqlite3_finalize(raw);
    std::sort(seen.begin(), seen.end());
    std::vector<std::string> cuts;
    for (int k = 1; k < runs && !seen.empty(); ++k) {
        const std::string& cut = seen[seen.size() * static_cast<size_t>(k) / static_cast<size_t>(runs)];
        if (cut != seen.front() && (cuts.empty() || cuts.back() < cut)) cuts.push_back(cut);
    }
    return cuts;
}

// By customer over more than a month, the grouped statement runs on several
// readers, each over a run of customer names read from the index (a
// customer's lines lie wholly in one run, so each sum adds the same lines in
// the same order as one statement does); the groups are then sorted by
// SQLite itself, in the order the one statement would have given them.
// False when one reader is all there is.
bool ReadCustomerGroups(const CString& from, const CString& to)
{
    const auto hold = Db().Lock();
    sqlite3* db = Db().m_db.getHandle();
    const std::string begin = from.ToUtf8(), end = to.ToUtf8();
    const int readers = vel::db::DayReaders(db, begin, end, 4);
    if (readers < 2) return false;
    const std::vector<std::string> cuts = CustomerCuts(db, readers);
    if (cuts.empty()) return false;
    const std::string head = CString(L"SELECT A.CompanyName,SUM(A.SaleCount*A.Copies),SUM(A.SaleAmount*B.DiscountRate*"
                                     L"A.Copies) " +
                                     CustSaleFrom(L"SALELIST_CUSTRPTINDEX", from, to))
                                 .ToUtf8();
    const std::string group = " GROUP BY A.CompanyName||''";
    std::vector<std::vector<Step>> runs(cuts.size() + 1);
    // Lines without a customer come first in the index, and so first here.
    runs[0].push_back({head + " AND A.CompanyName||'' IS NULL HAVING COUNT(*)>0", {}});
    runs[0].push_back({head + " AND A.CompanyName||''<?" + group, {cuts[0]}});
    for (size_t k = 1; k < cuts.size(); ++k)
        runs[k].push_back({head + " AND A.CompanyName||''>=? AND A.CompanyName||''<?" + group, {cuts[k - 1], cuts[k]}});
    runs.back().push_back({head + " AND A.CompanyName||''>=?" + group, {cuts.back()}});
    const std::vector<RunRows> rows = ReadRuns(db, runs, L"T_SaleList INDEXED BY SALELIST_CUSTRPTINDEX");
    // Untyped columns keep each value as it was read.
    Db().m_db.execDML(L"CREATE TEMP TABLE IF NOT EXISTS CustSaleGroups(CompanyName,SaleCount,SaleAmount)");
    Db().m_db.execDML(L"SAVEPOINT CustSaleGroups");
    try {
        Db().m_db.execDML(L"DELETE FROM temp.CustSaleGroups");
        InsertRows(db, "INSERT INTO temp.CustSaleGroups(CompanyName,SaleCount,SaleAmount) VALUES(?,?,?)", rows);
    } catch (CppSQLite3Exception& e) {
        vel::db::WriteSqlError(L"temp.CustSaleGroups", e.errorMessage());
        Db().m_db.execDML(L"ROLLBACK TO CustSaleGroups");
        Db().m_db.execDML(L"RELEASE CustSaleGroups");
        throw;
    }
    Db().m_db.execDML(L"RELEASE CustSaleGroups");
    return true;
}

} // namespace custsale

bool FillCustSaleDays(const CString& from, const CString& to)
{
    const CString qFrom = SqlEscape(from), qTo = SqlEscape(to);
    CString days;
    // A row for every day, so days without sales show 0.
    days.Format(L"WITH RECURSIVE D(Day) AS (SELECT date('%s') UNION ALL SELECT date(Day,'+1 day') FROM D WHERE "
                L"Day < date('%s')) INSERT INTO tmp_CustSaleRpt(CompanyName,SaleContent,SaleCount,SaleAmount,SaleDate) "
                L"SELECT '','',0,0,Day FROM D;",
                qFrom.GetString(), qTo.GetString());
    // By date the lines are summed per day as they are read, so a year
    // writes at most one row a day instead of every line; the index holds the
    // lines in day order, so none is sorted. The day's bounds follow from the
    // range and let the index seek to it. Over more than a month the days
    // are cut into runs read on several readers (a day wholly in one run).
    CString lines;
    lines.Format(L"SELECT SUM(A.SaleCount*A.Copies),SUM(A.SaleAmount*B.DiscountRate*A.Copies),"
                 L"substr(A.SaleDate,1,10) %s AND substr(A.SaleDate,1,10) >= substr(?,1,10) AND ",
                 CustSaleFrom(L"SALELIST_DAYRPTINDEX", from, to).GetString());
    const std::string head = lines.ToUtf8(), group = " GROUP BY substr(A.SaleDate,1,10)";
    std::vector<custsale::RunRows> sums;
    {
        const auto hold = Db().Lock();
        sqlite3* db = Db().m_db.getHandle();
        const std::string begin = from.ToUtf8(), end = to.ToUtf8();
        const std::vector<vel::db::DayRun> split =
            vel::db::SplitDays(begin, end, vel::db::DayReaders(db, begin, end, 4));
        std::vector<std::vector<custsale::Step>> runs;
        for (const vel::db::DayRun& r : split)
            runs.push_back({{head + (r.toIncluded ? "substr(A.SaleDate,1,10) <= substr(?,1,10)"
                                                  : "substr(A.SaleDate,1,10) < substr(?,1,10)") +
                                 group,
                             {r.from, r.to}}});
        try {
            sums = custsale::ReadRuns(db, runs, L"T_SaleList INDEXED BY SALELIST_DAYRPTINDEX");
        } catch (CppSQLite3Exception&) {
            return false;
        }
    }
    std::vector<CString> sql = {L"DELETE FROM tmp_CustSaleRpt;", days};
    switch (CRptCenterBLL::CustSaleDateStep(from, to)) {
    case CRptCenterBLL::STEP_WEEK:
        sql.emplace_back(L"UPDATE  tmp_CustSaleRpt SET SaleDate = (substr(SaleDate,1,4) ||'年'|| strftime('%W',SaleDate) "
                         L"|| '周')");
        break;
    case CRptCenterBLL::STEP_YEAR:
        sql.emplace_back(L"UPDATE  tmp_CustSaleRpt SET SaleDate = (substr(SaleDate,1,4))||'年'; ");
        break;
    case CRptCenterBLL::STEP_DAY:
        break;
    }
    // The days' sums follow the rows of every day, as before.
    return CRptCenterBLL::ExecWrite(sql, [&](size_t done) {
        if (done != 2) return;
        const auto hold = Db().Lock();
        custsale::InsertRows(Db().m_db.getHandle(),
                             "INSERT INTO tmp_CustSaleRpt(CompanyName,SaleContent,SaleCount,SaleAmount,SaleDate) "
                             "VALUES('','',?,?,?)",
                             sums);
    });
}

// The report's rows; false when the date grouping's work table could not be
// filled (rolled back and logged).
bool CustSaleQuery(int group, const CString& from, const CString& to, CppSQLite3Query& out)
{
    const CString qFrom = SqlEscape(from), qTo = SqlEscape(to);
    CString sql;
    if (group == CRptCenterBLL::CUST_BY_CUSTOMER) {
        // Customers of equal amounts keep the order they always had: the
        // groups reach the sort in the index's order either way.
        if (custsale::ReadCustomerGroups(from, to))
            sql.Format(L"SELECT CompanyName,'' AS SaleContent,SaleCount,SaleAmount,'' AS SaleDate,'%s' AS StartDate,"
                       L"'%s' AS EndDate FROM temp.CustSaleGroups ORDER BY SaleAmount DESC,CompanyName DESC",
                       qFrom.GetString(), qTo.GetString());
        else
            sql.Format(L"SELECT A.CompanyName AS CompanyName,'' AS SaleContent,SUM(A.SaleCount*A.Copies) AS SaleCount,"
                       L"SUM(A.SaleAmount*B.DiscountRate*A.Copies) AS SaleAmount,'' AS SaleDate,'%s' AS StartDate,"
                       L"'%s' AS EndDate %s GROUP BY A.CompanyName||'' ORDER BY SaleAmount DESC,CompanyName DESC",
                       qFrom.GetString(), qTo.GetString(), CustSaleFrom(L"SALELIST_CUSTRPTINDEX", from, to).GetString());
    } else {
        if (!FillCustSaleDays(from, to)) return false;
        sql.Format(L"SELECT '' AS CompanyName,'' AS SaleContent,SUM(SaleCount) AS SaleCount,SUM(SaleAmount) AS SaleAmount,"
                   L"SaleDate,'%s' AS StartDate,'%s' AS EndDate FROM tmp_CustSaleRpt GROUP BY SaleDate ORDER BY SaleDate",
                   qFrom.GetString(), qTo.GetString());
    }
    out = Db().ExecQuery(sql);
    return true;
}

// The filter is text, not a pattern: a LIKE pattern, escaped by a
// backslash, that holds it.
CString NamePattern(const CString& filter)
{
    CString pattern = filter;
    pattern.Replace(L"\\", L"\\\\");
    pattern.Replace(L"%", L"\\%");
    pattern.Replace(L"_", L"\\_");
    return L"%" + pattern + L"%";
}

namespace prodsale {

// ---- Product sales summed in memory ----
// A year's million lines are read once, in the order they were sold, from
// the date index that holds them, and summed per group in memory; the
// products, items, categories and units are read once into maps. Sorting a
// million lines into their groups in the engine took three seconds.

// NaN stands for NULL: it spreads through products as NULL does, and the
// engine never stores a NaN.
const double kNull = std::numeric_limits<double>::quiet_NaN();

double Number(CppSQLite3Query& q, int field)
{
    return q.getFloatField(field, kNull);
}

// A text column's bytes, without the engine's conversion of a number; a
// NULL is told apart from the empty text, as a join could match the latter.
struct LineText {
    std::string_view bytes;
    bool null = false;
};
LineText TextOf(sqlite3_stmt* s, int field, bool mayBeNull = true)
{
    const auto* p = static_cast<const char*>(sqlite3_column_blob(s, field));
    if (!p) return {std::string_view(), mayBeNull && sqlite3_column_type(s, field) == SQLITE_NULL};
    return {std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(s, field))), false};
}

// Product and item ids as numbers: a shop's ids are mostly digits, and a
// line's group is found by two numbers far faster than by hashing and
// comparing its texts. A digit text whose value fits 57 bits is that value
// with its length (so "007" and "7" stay apart); any other text is numbered,
// top bit set, as it is first met. Equal texts always get equal numbers.
class IdNumbers {
public:
    static constexpr uint64_t kMissing = ~0ULL; // a NULL item, apart from the empty one

    uint64_t Of(std::string_view text)
    {
        if (uint64_t value = 0; text.size() < 64 && vel::rpt::DigitTextValue(text, (1ULL << 57) - 1, value))
            return value << 6 | text.size();
        if (const auto found = m_numbers.find(text); found != m_numbers.end()) return found->second;
        const uint64_t number = kText | m_texts.size();
        m_texts.push_back(&m_numbers.emplace(std::string(text), number).first->first);
        return number;
    }
    // The number here of what `other` numbered `number`, kMissing for a
    // text not met here.
    uint64_t Known(const IdNumbers& other, uint64_t number) const
    {
        if (number == kMissing || !(number & kText)) return number;
        const auto found = m_numbers.find(*other.m_texts[number & ~kText]);
        return found == m_numbers.end() ? kMissing : found->second;
    }
    // The number here of what `other` numbered `number`.
    uint64_t From(const IdNumbers& other, uint64_t number)
    {
        if (number == kMissing || !(number & kText)) return number;
        return Of(*other.m_texts[number & ~kText]);
    }
    // The text of a number Of gave; `digits` holds a digit text.
    std::string_view Text(uint64_t number, char (&digits)[64]) const
    {
        if (number & kText) return *m_texts[number & ~kText];
        const size_t size = number & 63;
        uint64_t value = number >> 6;
        for (size_t i = size; i-- > 0; value /= 10) digits[i] = static_cast<char>('0' + value % 10);
        return std::string_view(digits, size);
    }
    // The order of the texts of two numbers, as bytes.
    int Compare(uint64_t a, uint64_t b) const
    {
        if (a == b) return 0;
        // Digit texts of one length are in the order of their values.
        if (!(a & kText) && !(b & kText) && (a & 63) == (b & 63)) return a < b ? -1 : 1;
        char x[64], y[64];
        return Text(a, x).compare(Text(b, y));
    }

private:
    static constexpr uint64_t kText = 1ULL << 63;
    TextMap<uint64_t> m_numbers;
    std::vector<const std::string*> m_texts; // by number, the map's own keys
};

// The bills' discounts by id; ids are handed out in turn, so they are
// mostly a table indexed by id. Read once, then only read by the readers.
class BillRates {
public:
    void Read()
    {
        std::vector<std::pair<long long, double>> all;
        CppSQLite3Query q = Db().ExecQuery(L"SELECT SaleID,DiscountRate FROM T_Sale INDEXED BY SALE_IDRATEINDEX");
        for (; !q.eof(); q.nextRow())
            if (!q.fieldIsNull(0)) all.emplace_back(q.getInt64Field(0), Number(q, 1));
        if (all.empty()) return;
        const auto [low, high] = std::minmax_element(all.begin(), all.end());
        const unsigned long long span =
            static_cast<unsigned long long>(high->first) - static_cast<unsigned long long>(low->first);
        if (span < all.size() * 4 + 4096) {
            m_first = low->first;
            m_dense.assign(span + 1, kNull);
            m_known.assign(span + 1, false);
            for (const auto& [id, rate] : all) {
                m_dense[static_cast<size_t>(id - m_first)] = rate;
                m_known[static_cast<size_t>(id - m_first)] = true;
            }
        } else {
            for (const auto& [id, rate] : all) m_sparse.emplace(id, rate);
        }
    }
    // The line's bill's discount (NaN for a NULL one); false when the line
    // has no bill.
    bool Of(sqlite3_stmt* s, int field, bool mayBeNull, double& rate) const
    {
        if (mayBeNull && sqlite3_column_type(s, field) == SQLITE_NULL) return false;
        const long long id = sqlite3_column_int64(s, field);
        if (!m_dense.empty()) {
            const unsigned long long at =
                static_cast<unsigned long long>(id) - static_cast<unsigned long long>(m_first);
            if (at >= m_dense.size() || !m_known[static_cast<size_t>(at)]) return false;
            rate = m_dense[static_cast<size_t>(at)];
            return true;
        }
        const auto found = m_sparse.find(id);
        if (found == m_sparse.end()) return false;
        rate = found->second;
        return true;
    }

private:
    std::vector<double> m_dense;
    std::vector<bool> m_known; // by id as m_dense: the bill is there
    long long m_first = 0;
    std::unordered_map<long long, double> m_sparse;
};

// A group of lines: per product, or per product and item. Its name, unit,
// item (per product) and price are those of its first line.
struct SaleGroup {
    uint64_t prod = 0, item = 0; // IdNumbers
    TextPool::Ref name, unit;
    double price = kNull;
    bool unitNull = false;
};

using GroupKey = std::pair<uint64_t, uint64_t>;

// A NULL-skipping sum per group, as SUM() adds: in the order of the lines,
// NULL (shown 0) when every value was NULL.
struct GroupSums {
    enum : uint8_t { COUNT = 1, AMOUNT = 2, SORT = 4 };
    double count = 0, amount = 0, sort = 0;
    uint8_t any = 0;
    double Shown(double value, uint8_t bit) const { return any & bit ? value : 0.0; }
    void Add(double& to, uint8_t bit, double v)
    {
        if (std::isnan(v)) return;
        to += v;
        any |= bit;
    }
};

// The lines of one run of days as its reader found them: the run's groups in
// the order met, and each line's group and values in the order read. The
// values are added only when the runs are joined, run after run: every sum
// then adds its values in the order one reader adds them, to the last bit.
// The first run's lines come first whatever the others hold: it sums them
// as it reads.
struct RunLines {
    struct Block {
        static constexpr size_t kLines = 4096;
        uint32_t group[kLines];
        double value[kLines][3]; // count, amount, sort
    };
    IdNumbers ids; // its own numbers for ids that are not digits
    TextPool texts;
    std::vector<SaleGroup> groups;
    absl::flat_hash_map<GroupKey, uint32_t> index; // by ids, into groups
    std::vector<std::unique_ptr<Block>> blocks; // in blocks: no copy as they grow
    size_t lines = 0;
    bool summed = false;
    std::vector<GroupSums> sums; // by group, when summed
    int error = SQLITE_OK;
    std::string message;

    void Add(uint32_t group, double count, double amount, double sort)
    {
        if (summed) {
            GroupSums& to = sums[group];
            to.Add(to.count, GroupSums::COUNT, count);
            to.Add(to.amount, GroupSums::AMOUNT, amount);
            to.Add(to.sort, GroupSums::SORT, sort);
            return;
        }
        const size_t at = lines++ % Block::kLines;
        if (at == 0) blocks.emplace_back(new Block); // left unset: every line is written
        Block& b = *blocks.back();
        b.group[at] = group;
        b.value[at][0] = count;
        b.value[at][1] = amount;
        b.value[at][2] = sort;
    }
};

double Number(sqlite3_stmt* s, int field)
{
    return sqlite3_column_type(s, field) == SQLITE_NULL ? kNull : sqlite3_column_double(s, field);
}

// The report's lines of one run of days, in the order they were sold; false
// (with the engine's error) when they could not be read.
bool ReadRun(sqlite3* db, const vel::db::DayRun& run, const std::string& pattern, bool perItem,
             const BillRates& rates, RunLines& out)
{
    std::string sql = "SELECT SaleCode,SaleItemID,SaleContent,SaleUnitCode,SaleCount*Copies,SaleAmount*Copies,"
                      "SalePrice*SaleDiscountRate,SaleCount,SaleID,(SaleItemID IS NULL OR SaleCount IS NULL OR Copies "
                      "IS NULL OR SaleAmount IS NULL OR SaleID IS NULL) FROM T_SaleList INDEXED BY "
                      "SALELIST_DATERPTINDEX WHERE SaleDate>=?1 AND SaleDate";
    sql += run.toIncluded ? "<=?2 AND IsSystem = 0" : "<?2 AND IsSystem = 0";
    if (!pattern.empty()) sql += " AND (SaleContent LIKE ?3 ESCAPE '\\')";
    sql += " ORDER BY SaleDate,ID";
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    // Finalized also when the room for the lines runs out.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> finalize(s, &sqlite3_finalize);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(s, 1, run.from.data(), static_cast<int>(run.from.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, 2, run.to.data(), static_cast<int>(run.to.size()), SQLITE_STATIC);
        if (!pattern.empty())
            sqlite3_bind_text(s, 3, pattern.data(), static_cast<int>(pattern.size()), SQLITE_STATIC);
    }
    enum { F_CODE, F_ITEM, F_NAME, F_UNIT, F_COUNT, F_AMOUNT, F_PRICE, F_SORT, F_BILL, F_NULLS };
    // Nearly every line has no NULL where the sums could meet one: its
    // values are then read without asking each whether it is NULL.
    bool nulls = false;
    auto itemOf = [&](uint64_t& id) {
        const LineText item = TextOf(s, F_ITEM, nulls);
        id = item.null ? IdNumbers::kMissing : out.ids.Of(item.bytes);
    };
    auto number = [&](int field) { return nulls ? Number(s, field) : sqlite3_column_double(s, field); };
    // Most lines add to a group met before: only its ids and numbers are read.
    while (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
        rc = SQLITE_OK;
        nulls = sqlite3_column_int(s, F_NULLS) != 0;
        // A line whose bill is gone is left out whole, its count with its amount.
        double rate = kNull;
        if (!rates.Of(s, F_BILL, nulls, rate)) continue;
        const uint64_t prod = out.ids.Of(TextOf(s, F_CODE).bytes);
        uint64_t item = 0;
        if (perItem) itemOf(item);
        // The group's place is far off in memory: it is fetched while the
        // line's numbers are read.
        const GroupKey key{prod, item};
        out.index.prefetch(key);
        const double count = number(F_COUNT), amount = number(F_AMOUNT) * rate, sort = number(F_SORT);
        const auto [at, made] = out.index.try_emplace(key, static_cast<uint32_t>(out.groups.size()));
        if (made) {
            if (out.summed) out.sums.emplace_back();
            SaleGroup& g = out.groups.emplace_back();
            g.prod = prod;
            if (perItem)
                g.item = item;
            else
                itemOf(g.item);
            g.name = out.texts.Add(TextOf(s, F_NAME).bytes);
            const LineText unit = TextOf(s, F_UNIT);
            g.unit = out.texts.Add(unit.bytes);
            g.unitNull = unit.null;
            g.price = Number(s, F_PRICE) * rate;
        }
        out.Add(at->second, count, amount, sort);
    }
    if (rc != SQLITE_DONE) {
        out.error = rc;
        out.message = sqlite3_errmsg(db);
    }
    return rc == SQLITE_DONE;
}

struct SummedGroups {
    IdNumbers ids;
    TextPool texts; // the groups' names and units
    std::vector<SaleGroup> groups;
    std::vector<GroupSums> sums;
    std::vector<uint32_t> order; // the groups as the report lists them
};

bool KeyBefore(const SummedGroups& s, uint32_t x, uint32_t y)
{
    const SaleGroup &g = s.groups[x], &h = s.groups[y];
    if (const int c = s.ids.Compare(g.prod, h.prod); c != 0) return c < 0;
    const bool nullG = g.item == IdNumbers::kMissing, nullH = h.item == IdNumbers::kMissing;
    if (nullG != nullH) return nullG;
    return !nullG && s.ids.Compare(g.item, h.item) < 0;
}

// The groups in the report's order: the most sold (by the lines' counts
// without copies) first, equal ones in the order of their keys, text as
// bytes and a missing item first. The counts are sorted beside the group
// numbers: a group's own data is looked at only for a tie.
void SortShown(SummedGroups& s)
{
    struct Shown {
        double sort;
        uint32_t group;
        bool any;
    };
    std::vector<Shown> shown(s.groups.size());
    for (size_t n = 0; n < shown.size(); ++n)
        shown[n] = Shown{s.sums[n].sort, static_cast<uint32_t>(n), (s.sums[n].any & GroupSums::SORT) != 0};
    std::sort(shown.begin(), shown.end(), [&s](const Shown& a, const Shown& b) {
        if (a.any != b.any) return a.any;
        if (a.any && a.sort != b.sort) return a.sort > b.sort;
        return KeyBefore(s, a.group, b.group);
    });
    s.order.resize(shown.size());
    for (size_t i = 0; i < shown.size(); ++i) s.order[i] = shown[i].group;
}

// Adds a run's groups and lines to those of the runs before it, and lets
// the run go. New groups come after those of the runs before, in the order
// the run met them: the order one reader meets them in.
void JoinRun(RunLines& run, bool perItem, absl::flat_hash_map<GroupKey, uint32_t>& index, SummedGroups& out)
{
    std::vector<uint32_t> joined(run.groups.size());
    if (out.groups.empty()) {
        // The first run's numbers and texts are taken as they are.
        out.ids = std::move(run.ids);
        out.texts = std::move(run.texts);
        out.groups = std::move(run.groups);
        index = std::move(run.index);
        if (run.summed) out.sums = std::move(run.sums);
        for (size_t n = 0; n < joined.size(); ++n) joined[n] = static_cast<uint32_t>(n);
    } else {
        for (size_t n = 0; n < run.groups.size(); ++n) {
            SaleGroup g = run.groups[n];
            g.prod = out.ids.From(run.ids, g.prod);
            g.item = out.ids.From(run.ids, g.item);
            const auto [at, made] =
                index.try_emplace(GroupKey{g.prod, perItem ? g.item : 0}, static_cast<uint32_t>(out.groups.size()));
            if (made) {
                g.name = out.texts.Add(run.texts[g.name]);
                g.unit = out.texts.Add(run.texts[g.unit]);
                out.groups.push_back(g);
            }
            joined[n] = at->second;
        }
    }
    const size_t lines = run.lines;
    std::vector<std::unique_ptr<RunLines::Block>> owned = std::move(run.blocks);
    run = RunLines(); // its groups' room is free for the sums
    out.sums.resize(out.groups.size());
    for (size_t line = 0; line < lines; ++line) {
        const size_t at = line % RunLines::Block::kLines;
        const RunLines::Block& b = *owned[line / RunLines::Block::kLines];
        GroupSums& sums = out.sums[joined[b.group[at]]];
        sums.Add(sums.count, GroupSums::COUNT, b.value[at][0]);
        sums.Add(sums.amount, GroupSums::AMOUNT, b.value[at][1]);
        sums.Add(sums.sort, GroupSums::SORT, b.value[at][2]);
        if (at + 1 == RunLines::Block::kLines) owned[line / RunLines::Block::kLines].reset();
    }
}

// A product's code and category, an item's code and SKU values, as
// places in ProductMaps::texts.
struct ProdInfo {
    TextPool::Ref code;
    const std::vector<TextPool::Ref>* types = nullptr; // the names of its category id
    bool sku = false;
    bool card = false; // a member card: money taken in advance, not goods sold
};
struct ItemInfo {
    TextPool::Ref code, sku;
};

// Steps a statement through its rows; false (with the engine's error) when it fails.
bool EachRow(sqlite3* db, const char* sql, int& error, std::string& message,
             const std::function<void(sqlite3_stmt*)>& each)
{
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> finalize(s, &sqlite3_finalize);
    while (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) {
        rc = SQLITE_OK;
        each(s);
    }
    if (rc == SQLITE_DONE) return true;
    error = rc;
    message = sqlite3_errmsg(db);
    return false;
}

// The products, items, categories and units, products and items by the
// numbers of their ids, numbered apart from the lines' ids.
struct ProductMaps {
    IdNumbers ids;
    TextPool texts;
    absl::flat_hash_map<uint64_t, ProdInfo> prods;
    absl::flat_hash_map<std::pair<uint64_t, uint64_t>, ItemInfo> items; // by product and item
    absl::flat_hash_set<uint64_t> withItems; // the products that have items
    TextMap<std::vector<TextPool::Ref>> types;
    TextMap<TextPool::Ref> units;
    int error = SQLITE_OK;
    std::string message;

    bool Read(sqlite3* db)
    {
        prods.reserve(1 << 16);
        // Category ids are not unique: a product of a doubled one shows a row
        // for each, as the joined statement did.
        return EachRow(db, "SELECT ProdTypeID,ProdTypeName FROM T_ProdType WHERE ProdTypeID IS NOT NULL ORDER BY rowid",
                       error, message,
                       [&](sqlite3_stmt* s) {
                           types[std::string(TextOf(s, 0).bytes)].push_back(texts.Add(TextOf(s, 1).bytes));
                       }) &&
               EachRow(db, "SELECT ProdID,ProdCode,SKUID,TypeID,IFNULL(TypeFlag,0)&1792 FROM T_Prod WHERE ProdID IS NOT NULL",
                       error, message,
                       [&](sqlite3_stmt* s) {
                           ProdInfo p;
                           p.code = texts.Add(TextOf(s, 1).bytes);
                           const std::string_view skuID = TextOf(s, 2).bytes;
                           p.sku = !skuID.empty() && skuID != "0";
                           p.card = sqlite3_column_int(s, 4) != 0;
                           if (const LineText type = TextOf(s, 3); !type.null)
                               if (const auto t = types.find(type.bytes); t != types.end()) p.types = &t->second;
                           prods.emplace(ids.Of(TextOf(s, 0).bytes), p);
                       }) &&
               EachRow(db, "SELECT ProdID,ProdItemID,ProdItemCode,SKUVal FROM T_ProdItem WHERE ProdID IS NOT NULL",
                       error, message,
                       [&](sqlite3_stmt* s) {
                           const uint64_t prod = ids.Of(TextOf(s, 0).bytes);
                           if (sqlite3_column_type(s, 1) != SQLITE_NULL) {
                               const auto [at, made] = items.try_emplace(std::pair(prod, ids.Of(TextOf(s, 1).bytes)));
                               if (made)
                                   at->second = ItemInfo{texts.Add(TextOf(s, 2).bytes), texts.Add(TextOf(s, 3).bytes)};
                           }
                           withItems.insert(prod);
                       }) &&
               EachRow(db, "SELECT UnitID,UnitName FROM T_Unit WHERE UnitID IS NOT NULL", error, message,
                       [&](sqlite3_stmt* s) { units.emplace(TextOf(s, 0).bytes, texts.Add(TextOf(s, 1).bytes)); });
    }
};

// The range's lines summed per group, and the products they are shown with.
void SumSaleLines(const CString& from, const CString& to, const CString& filter, bool perItem, SummedGroups& out,
                  ProductMaps& products)
{
    BillRates rates;
    rates.Read();
    const std::string pattern = filter.IsEmpty() ? std::string() : NamePattern(filter).ToUtf8();
    const auto hold = Db().Lock();
    sqlite3* db = Db().m_db.getHandle();
    // Three readers at most: each holds most of the year's groups until the
    // runs are joined (about 17 MB a reader), and a fourth saved little on a
    // busy machine.
    const std::string begin = from.ToUtf8(), end = vel::db::EndOfDay(to.ToUtf8());
    const std::vector<vel::db::DayRun> runs =
        vel::db::SplitDays(begin, end, vel::db::DayReaders(db, begin, end, 3));
    const int jobs = static_cast<int>(runs.size());
    std::vector<RunLines> lines(runs.size());
    lines[0].summed = true;
    // The readers' threads take their room from heaps of their own, not from
    // what this thread has freed (a page's rows shown before): that is handed
    // back first.
    if (jobs > 1) malloc_trim(0);
    bool ok = vel::db::ReadInParallel(db, jobs, [&](int k, sqlite3* conn) {
        return ReadRun(conn, runs[static_cast<size_t>(k)], pattern, perItem, rates, lines[static_cast<size_t>(k)]);
    }, {}, vel::db::Moment::One);
    if (!ok) {
        CppSQLite3Exception failed(CPPSQLITE_ERROR, "the sale lines could not be read");
        for (const RunLines& run : lines)
            if (run.error != SQLITE_OK) {
                failed = CppSQLite3Exception(run.error, run.message.c_str());
                break;
            }
        vel::db::WriteSqlError(L"T_SaleList INDEXED BY SALELIST_DATERPTINDEX", failed.errorMessage());
        throw failed;
    }
    // The products are read on a connection of their own while the runs are
    // joined and sorted, where another connection sees what this one sees.
    const bool apart = jobs > 1;
    ok = vel::db::ReadInParallel(db, apart ? 2 : 1, [&](int k, sqlite3* conn) {
        if (k == 1) return products.Read(conn);
        absl::flat_hash_map<GroupKey, uint32_t> index;
        for (RunLines& run : lines) JoinRun(run, perItem, index, out);
        decltype(index)().swap(index);
        // What the readers' threads took is free now, but it stays with their
        // threads' heaps unless handed back: the rows made next would come on top.
        if (apart) malloc_trim(0);
        SortShown(out);
        return true;
    }, {}, vel::db::Moment::One);
    if (ok && !apart) ok = products.Read(db);
    if (!ok) {
        const CppSQLite3Exception failed =
            products.error != SQLITE_OK ? CppSQLite3Exception(products.error, products.message.c_str())
                                        : CppSQLite3Exception(CPPSQLITE_ERROR, "the sale lines could not be summed");
        vel::db::WriteSqlError(L"T_Prod", failed.errorMessage());
        throw failed;
    }
}

} // namespace prodsale

} // namespace

CRptCenterBLL::ProdSaleRow CRptCenterBLL::ProdSaleList::Row(size_t i) const
{
    const Kept& k = m_rows[i];
    ProdSaleRow r;
    r.name = m_names[k.name];
    r.code = m_known[k.code];
    r.sku = m_known[k.sku];
    r.type = m_known[k.type];
    r.unit = m_known[k.unit];
    r.count = k.count;
    r.price = k.price;
    r.amount = k.amount;
    return r;
}

CRptCenterBLL::ProdSaleList CRptCenterBLL::GetProdSaleList(const CString& from, const CString& to,
                                                           const CString& filter, bool perItem)
{
    using namespace prodsale;
    SummedGroups summed;
    ProductMaps products;
    SumSaleLines(from, to, filter, perItem, summed, products);
    ProdSaleList out;
    if (summed.groups.empty()) return out;
    // A row only points at its texts: its name among the groups' names, the
    // rest among the products' texts.
    out.m_names = std::move(summed.texts);
    const TextPool& names = out.m_names;
    static const std::vector<TextPool::Ref> kNoType(1);
    out.m_rows.reserve(summed.groups.size());
    const uint64_t noItem = summed.ids.Of("");
    // Most rows have the unit of the row before.
    std::string_view lastUnit;
    TextPool::Ref lastUnitName;
    bool lastUnitFound = false;
    const size_t shown = summed.order.size();
    for (size_t at = 0; at < shown; ++at) {
        // The groups are taken in the report's order, all over memory.
        if (at + 8 < shown) {
            __builtin_prefetch(&summed.groups[summed.order[at + 8]]);
            __builtin_prefetch(&summed.sums[summed.order[at + 8]]);
        }
        const uint32_t n = summed.order[at];
        const SaleGroup& g = summed.groups[n];
        const GroupSums& sums = summed.sums[n];
        ProdSaleList::Kept r;
        r.name = g.name;
        r.count = sums.Shown(sums.count, GroupSums::COUNT);
        r.amount = sums.Shown(sums.amount, GroupSums::AMOUNT);
        r.price = std::isnan(g.price) ? 0.0 : g.price;
        if (!g.unitNull) {
            if (const std::string_view unit = names[g.unit]; at == 0 || unit != lastUnit) {
                const auto u = products.units.find(unit);
                lastUnit = unit;
                lastUnitFound = u != products.units.end();
                if (lastUnitFound) lastUnitName = u->second;
            }
            if (lastUnitFound) r.unit = lastUnitName;
        }
        const uint64_t prod = products.ids.Known(summed.ids, g.prod);
        const auto p = products.prods.find(prod);
        // Goods paid from a card are sold when they are taken; the card
        // itself would count the same money twice.
        if (p != products.prods.end() && p->second.card) continue;
        const ItemInfo* item = nullptr;
        const bool itemNull = g.item == IdNumbers::kMissing;
        if (p != products.prods.end() && !itemNull)
            if (auto i = products.items.find(std::pair(prod, products.ids.Known(summed.ids, g.item)));
                i != products.items.end())
                item = &i->second;
        // The row shows its product's code and category only when the item
        // is the product's, or when it has none and the product has no items.
        const bool matched =
            p != products.prods.end() && (item || (g.item == noItem && !products.withItems.contains(prod)));
        if (matched) {
            r.code = p->second.sku ? (item ? item->code : TextPool::Ref()) : p->second.code;
            if (perItem && item) r.sku = item->sku;
        }
        const std::vector<TextPool::Ref>* types = &kNoType;
        if (p != products.prods.end() && p->second.types) types = p->second.types;
        for (const TextPool::Ref type : *types) {
            if (matched) r.type = type;
            out.m_rows.push_back(r);
        }
    }
    out.m_known = std::move(products.texts);
    return out;
}

std::vector<CRptCenterBLL::ProdSaleRow> CRptCenterBLL::GetProdSaleRows(const CString& from, const CString& to,
                                                                       const CString& filter, bool perItem)
{
    const ProdSaleList list = GetProdSaleList(from, to, filter, perItem);
    std::vector<ProdSaleRow> rows;
    rows.reserve(list.Size());
    for (size_t i = 0; i < list.Size(); ++i) rows.push_back(list.Row(i));
    return rows;
}

CRptCenterBLL::DateStep CRptCenterBLL::CustSaleDateStep(const CString& from, const CString& to)
{
    const double span = static_cast<double>(Day(to) - Day(from));
    const long long days = static_cast<long long>(span + (span >= 0 ? 0.5 : -0.5));
    if (days < 31) return STEP_DAY;
    return days / 7 < 31 ? STEP_WEEK : STEP_YEAR;
}

Json::Value CRptCenterBLL::GetCustSaleRpt(int group, const CString& from, const CString& to)
{
    CppSQLite3Query q;
    if (!CustSaleQuery(group, from, to, q) || q.eof()) return Json::Value();
    return CJsonHelper::Query2JsonVal(q);
}

bool CRptCenterBLL::SaveCustSalePrintData(const CString& report, int group, const CString& from, const CString& to)
{
    CppSQLite3Query q;
    if (!CustSaleQuery(group, from, to, q) || q.eof()) return false;
    return CPrintDBAdapter::GetInstance()->SavePrintData(report, q, TRUE) != FALSE;
}

CppSQLite3Query CRptCenterBLL::GetProdSaleQuery(const CString& from, const CString& to, const CString& filter,
                                                bool perItem)
{
    // The lines are summed first and only the groups are matched to their
    // products: a year has a million lines but a hundred thousand groups. The
    // lines are taken by date and sorted into their groups: an index in
    // product order would serve the grouping, but every sale line saved would
    // then write a page at a random place of a second copy of the lines (a
    // 20-line bill took half as long again to save). A group's name, unit
    // and price are those of its earliest line (the bare columns of the
    // MIN), as the list shows them, per item as per product.
    // A group has its product's row when the item is the product's, or when it
    // has none and the product has no items.
    const wchar_t* const matched =
        L"(P.ProdID IS NOT NULL AND (I.ProdID IS NOT NULL OR (G.SaleItemID='' AND NOT EXISTS(SELECT 1 FROM "
        L"T_ProdItem AS X WHERE X.ProdID=P.ProdID))))";
    const CString sku = perItem ? CString(L"CASE WHEN ") + matched + L" THEN IFNULL(I.SKUVal,'') END" : CString(L"''");
    CString sql;
    sql.Format(L"SELECT G.ProdName AS ProdName,CASE WHEN %s THEN CASE WHEN LENGTH(P.SKUID)>0 AND P.SKUID<>'0' THEN "
               L"IFNULL(I.ProdItemCode,'') ELSE P.ProdCode END END AS ProdCode,%s AS SKUVal,G.SaleCount AS SaleCount,"
               L"U.UnitName AS UnitName,G.SalePrice AS SalePrice,G.SaleAmount AS SaleAmount,CASE WHEN %s THEN "
               L"E.ProdTypeName END AS TypeName "
               L"FROM (SELECT A.SaleCode AS SaleCode,A.SaleItemID AS SaleItemID,A.SaleContent AS ProdName,"
               L"A.SaleUnitCode AS UnitCode,SUM(A.SaleCount*A.Copies) AS SaleCount,"
               L"(A.SalePrice*A.SaleDiscountRate*S.DiscountRate) AS SalePrice,"
               L"SUM(A.SaleAmount*A.Copies*S.DiscountRate) AS SaleAmount,SUM(A.SaleCount) AS SortCount%s "
               L"FROM T_SaleList AS A CROSS JOIN T_Sale AS S INDEXED BY "
               L"SALE_IDRATEINDEX ON A.SaleID=S.SaleID "
               L"WHERE A.IsSystem = 0 AND A.SaleDate>=?1 AND A.SaleDate<=?2%s GROUP BY A.SaleCode||''%s) AS G "
               L"LEFT JOIN T_Prod AS P ON P.ProdID=G.SaleCode LEFT JOIN T_ProdItem AS I ON I.ProdID=G.SaleCode AND "
               L"I.ProdItemID=G.SaleItemID LEFT JOIN T_ProdType AS E ON E.ProdTypeID=P.TypeID "
               L"LEFT JOIN T_Unit AS U ON G.UnitCode=U.UnitID WHERE (IFNULL(P.TypeFlag,0)&1792)=0 "
               L"ORDER BY G.SortCount DESC",
               matched,
               sku.GetString(), matched, L",MIN(A.SaleDate||char(9)||printf('%012d',A.ID)) AS FirstLine",
               filter.IsEmpty() ? L"" : L" AND (A.SaleContent LIKE ?3 ESCAPE '\\')", perItem ? L",A.SaleItemID||''" : L"");
    if (filter.IsEmpty()) return Db().QueryBound(sql, {from, CRptCenterBLL::RangeEnd(to)});
    return Db().QueryBound(sql, {from, CRptCenterBLL::RangeEnd(to), NamePattern(filter)});
}

bool CRptCenterBLL::MakeProdSalePrintSql(const CString& from, const CString& to, CppSQLite3Query& q,
                                         CStringArray& arrSql)
{
    arrSql.RemoveAll();
    if (q.eof()) return true;
    arrSql.Add(L"DELETE FROM B_PRODSALERPT;");
    const CString titles = CUtil::GetMemoryValue(L"SKUVAL");
    const int fName = q.fieldIndex(L"ProdName"), fCode = q.fieldIndex(L"ProdCode"), fSku = q.fieldIndex(L"SKUVal"),
              fType = q.fieldIndex(L"TypeName"), fUnit = q.fieldIndex(L"UnitName"), fCount = q.fieldIndex(L"SaleCount"),
              fPrice = q.fieldIndex(L"SalePrice"), fAmount = q.fieldIndex(L"SaleAmount");
    auto text = [&q](int f) { return SqlEscape(f >= 0 ? CString(q.getStringField(f, L"")) : CString()); };
    for (; !q.eof(); q.nextRow()) {
        CString sku = fSku >= 0 ? CString(q.getStringField(fSku, L"")) : CString();
        sku.Trim();
        CString v[8];
        CUtil::GetSKUPropValByTitle(sku, titles, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
        CString sql;
        sql.Format(L"INSERT INTO B_PRODSALERPT(IndexNo,StartDate,EndDate,ProdCode,ProdName,TypeName,UnitName,ProdCount,"
                   L"ProdPrice,ProdAmount,SKUVal0,SKUVal1,SKUVal2,SKUVal3,SKUVal4,SKUVal5,SKUVal6,SKUVal7) VALUES "
                   L"('0','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s','%s');",
                   SqlEscape(from).GetString(), SqlEscape(to).GetString(), text(fCode).GetString(),
                   text(fName).GetString(), text(fType).GetString(), text(fUnit).GetString(), text(fCount).GetString(),
                   text(fPrice).GetString(), text(fAmount).GetString(), SqlEscape(v[0]).GetString(),
                   SqlEscape(v[1]).GetString(), SqlEscape(v[2]).GetString(), SqlEscape(v[3]).GetString(),
                   SqlEscape(v[4]).GetString(), SqlEscape(v[5]).GetString(), SqlEscape(v[6]).GetString(),
                   SqlEscape(v[7]).GetString());
        arrSql.Add(sql);
    }
    return true;
}
