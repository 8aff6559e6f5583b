// The sales profit work table and the two profit reports read from it.
#include "RptCenterBLL.h"
#include "RptLineSums.h"
#include "ParallelRead.h"
#include "RptProfitFill.h"
#include "RptSqlText.h"
#include "RptTextKeep.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"
#include "WalCheckpointer.h"

#include <absl/cleanup/cleanup.h>
#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <malloc.h>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <exception>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
namespace {

// ",Text1,...,Text20,Num1,...,Num20", each prefixed by `alias.` when given.
CString ExtensionColumns(const wchar_t* alias = nullptr)
{
    CString out, one;
    for (const wchar_t* kind : {L"Text", L"Num"})
        for (int i = 1; i <= 20; ++i) {
            one.Format(alias ? L",%s.%s%d" : L",%s%s%d", alias ? alias : L"", kind, i);
            out += one;
        }
    return out;
}

void LogFailure(const CString& sql, const CString& error)
{
    CString line;
    line.Format(L"sql=%s;err:%s", sql.GetString(), error.GetString());
    CSuperLog::WriteLog(line, 1, true);
}

// Texts numbered 0, 1, ... in the order added; looked up by a view of the
// text without making a string of it (a report looks up a million).
class TextIndex {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    uint32_t Find(std::string_view key) const
    {
        const auto it = m_numbers.find(key);
        return it == m_numbers.end() ? kNone : it->second;
    }
    // The key's number; `added` tells whether it was new.
    uint32_t Add(std::string_view key, bool& added)
    {
        if (const auto it = m_numbers.find(key); it != m_numbers.end()) {
            added = false;
            return it->second;
        }
        added = true;
        const auto number = static_cast<uint32_t>(m_numbers.size());
        m_texts.push_back(&m_numbers.emplace(std::string(key), number).first->first);
        return number;
    }
    uint32_t Size() const { return static_cast<uint32_t>(m_texts.size()); }
    const std::string& Text(uint32_t number) const { return *m_texts[number]; }

private:
    vel::rpt::TextMap<uint32_t> m_numbers;
    std::vector<const std::string*> m_texts; // by number
};

// Pairs of texts (product and item) numbered as TextIndex does, looked up
// by views of both without joining them into one string. Ids of digits
// alone, as the shop makes them, are keyed by their values and lengths:
// no text to hash or compare a million times.
class PairIndex {
    struct IdKey {
        uint64_t a = 0, b = 0;
        uint32_t lengths = 0;
        bool operator==(const IdKey&) const = default;
    };

public:
    static constexpr uint32_t kNone = UINT32_MAX;

    // A pair's key worked out once, for several look-ups of it.
    struct Probe {
        std::string_view a, b;
        bool ids = false;
        IdKey k;
    };
    static Probe Of(std::string_view a, std::string_view b)
    {
        Probe p{a, b, false, {}};
        p.ids = Ids(a, b, p.k);
        return p;
    }

    uint32_t Find(std::string_view a, std::string_view b) const { return Find(Of(a, b)); }
    uint32_t Find(const Probe& p) const
    {
        if (p.ids) {
            const IdKey& k = p.k;
            if (k.b == 0 && k.a < m_dense.size() && m_dense[k.a].lengths == k.lengths) return m_dense[k.a].number;
            const auto it = m_ids.find(k);
            return it == m_ids.end() ? kNone : it->second;
        }
        const auto it = m_texts.find(View{p.a, p.b});
        return it == m_texts.end() ? kNone : it->second;
    }
    uint32_t Add(std::string_view a, std::string_view b, bool& added) { return Add(Of(a, b), added); }
    uint32_t Add(const Probe& p, bool& added)
    {
        const uint32_t next = m_count;
        if (p.ids) {
            const IdKey& k = p.k;
            added = false;
            if (k.b == 0 && k.a < m_dense.size() && m_dense[k.a].lengths == k.lengths) return m_dense[k.a].number;
            if (Dense* d = k.b == 0 ? DenseCell(k.a) : nullptr; d && d->lengths == kNoLengths) {
                // Found by value from the start: no hashing while a year's
                // lines are grouped.
                if (const auto it = m_ids.find(k); it != m_ids.end()) return it->second;
                *d = {k.lengths, next};
                added = true;
                ++m_count;
                return next;
            }
            const auto [it, fresh] = m_ids.try_emplace(k, next);
            added = fresh;
            m_count += fresh ? 1 : 0;
            return it->second;
        }
        if (const auto it = m_texts.find(View{p.a, p.b}); it != m_texts.end()) {
            added = false;
            return it->second;
        }
        added = true;
        m_texts.emplace(Key{std::string(p.a), std::string(p.b)}, next);
        ++m_count;
        return next;
    }

    // Ids without item below n are found by value as they are added (the
    // caller knows they come near that many).
    void DenseBelow(size_t n)
    {
        if (n > m_dense.size()) m_dense.resize(n, Dense{});
    }
    size_t DenseSize() const { return m_dense.size(); }

    size_t Size() const { return m_count; }

    // Done adding: when the ids without item are dense enough, they are
    // found by their value in an array rather than hashed.
    void Freeze()
    {
        uint64_t top = 0;
        bool any = false;
        for (const auto& [k, n] : m_ids)
            if (k.b == 0) {
                top = std::max(top, k.a);
                any = true;
            }
        if (!any) return;
        if (top >= m_dense.size()) {
            if (top > 4 * uint64_t{m_count} + 1024) return;
            m_dense.resize(static_cast<size_t>(top) + 1, Dense{});
        }
        for (auto it = m_ids.begin(); it != m_ids.end();)
            if (Dense& d = m_dense[it->first.a]; it->first.b == 0 && d.lengths == kNoLengths) {
                d = {it->first.lengths, it->second};
                m_ids.erase(it++);
            } else {
                ++it;
            }
    }

private:
    static constexpr uint32_t kNoLengths = UINT32_MAX;
    struct Dense {
        uint32_t lengths = kNoLengths, number = kNone;
    };
    std::vector<Dense> m_dense;
    // The cell of the value, the array grown while values stay near the
    // count of pairs; nullptr beyond.
    Dense* DenseCell(uint64_t value)
    {
        if (value < m_dense.size()) return &m_dense[value];
        const uint64_t most = 4 * uint64_t{m_count} + 1024;
        if (value > most) return nullptr;
        m_dense.resize(static_cast<size_t>(std::min(most, std::max(value, 2 * uint64_t{m_dense.size()}))) + 1,
                       Dense{});
        return &m_dense[value];
    }
    // A text of up to 19 significant digits (leading zeros kept apart by
    // the length); false for any other.
    static bool Digits(std::string_view s, uint64_t& value)
    {
        return s.size() < 0xFFFF && vel::rpt::DigitTextValue(s, 9999999999999999999ULL, value);
    }
    static bool Ids(std::string_view a, std::string_view b, IdKey& k)
    {
        if (!Digits(a, k.a) || !Digits(b, k.b)) return false;
        k.lengths = static_cast<uint32_t>(a.size()) << 16 | static_cast<uint32_t>(b.size());
        return true;
    }
    struct IdHash {
        size_t operator()(const IdKey& k) const
        {
            uint64_t h = k.a * 0x9E3779B97F4A7C15ULL;
            h ^= (k.b + k.lengths) * 0xC2B2AE3D27D4EB4FULL + (h >> 29);
            return static_cast<size_t>(h ^ (h >> 32));
        }
    };
    struct Key {
        std::string a, b;
    };
    struct View {
        std::string_view a, b;
    };
    static size_t HashOf(std::string_view a, std::string_view b)
    {
        const std::hash<std::string_view> h;
        return h(a) * 0x9E3779B97F4A7C15ULL ^ h(b);
    }
    struct Hash {
        using is_transparent = void;
        size_t operator()(const View& v) const { return HashOf(v.a, v.b); }
        size_t operator()(const Key& k) const { return HashOf(k.a, k.b); }
    };
    struct Equal {
        using is_transparent = void;
        template <class X, class Y> bool operator()(const X& x, const Y& y) const
        {
            return std::string_view(x.a) == std::string_view(y.a) && std::string_view(x.b) == std::string_view(y.b);
        }
    };
    absl::flat_hash_map<IdKey, uint32_t, IdHash> m_ids;
    absl::flat_hash_map<Key, uint32_t, Hash, Equal> m_texts;
    uint32_t m_count = 0;
};

// "<bytes>:" before a text, so that texts put one after the other never
// read as another pair.
void AppendLength(std::string& out, size_t bytes)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, bytes).ptr;
    out.append(digits, end);
    out += ':';
}

std::string_view Text(sqlite3_stmt* stmt, int col) { return vel::rpt::ColumnText(stmt, col); }
std::string_view Text(sqlite3_value* v) { return vel::rpt::ArgText(v); }

// A number as the engine holds it, for sums that come out exactly as the
// engine's own over the work table would: integer or real, or no value.
struct SqlNum {
    bool null = true;
    bool isInt = false;
    sqlite3_int64 i = 0;
    double r = 0;

    double Real() const { return isInt ? static_cast<double>(i) : r; }
    static SqlNum Int(sqlite3_int64 v) { return {false, true, v, 0}; }
    static SqlNum Dbl(double v) { return {false, false, 0, v}; }

    // What arithmetic makes of a stored value (text read as a number).
    static SqlNum Of(sqlite3_value* v)
    {
        switch (sqlite3_value_numeric_type(v)) {
        case SQLITE_NULL: return {};
        case SQLITE_INTEGER: return Int(sqlite3_value_int64(v));
        case SQLITE_FLOAT: return Dbl(sqlite3_value_double(v));
        default: return Dbl(sqlite3_value_double(v)).Stored();
        }
    }
    // Kept in a NUMERIC column: a real without fraction becomes an integer.
    SqlNum Stored() const
    {
        if (null || isInt) return *this;
        const auto v = static_cast<sqlite3_int64>(r);
        if (r == 0.0 || (static_cast<double>(v) == r && v >= -2251799813685248LL && v < 2251799813685248LL))
            return Int(v);
        return *this;
    }
    friend SqlNum operator*(const SqlNum& a, const SqlNum& b)
    {
        if (a.null || b.null) return {};
        sqlite3_int64 v;
        if (a.isInt && b.isInt && !__builtin_mul_overflow(a.i, b.i, &v)) return Int(v);
        return Dbl(a.Real() * b.Real());
    }
    friend SqlNum operator+(const SqlNum& a, const SqlNum& b)
    {
        if (a.null || b.null) return {};
        sqlite3_int64 v;
        if (a.isInt && b.isInt && !__builtin_add_overflow(a.i, b.i, &v)) return Int(v);
        return Dbl(a.Real() + b.Real());
    }
    friend SqlNum operator-(const SqlNum& a, const SqlNum& b)
    {
        if (a.null || b.null) return {};
        sqlite3_int64 v;
        if (a.isInt && b.isInt && !__builtin_sub_overflow(a.i, b.i, &v)) return Int(v);
        return Dbl(a.Real() - b.Real());
    }
};

// The whole cost history in memory, so that a year's million sale lines are
// priced by a search in a short sorted list each, not by two index probes
// into T_ProdCost each. It answers exactly as the look-ups of
// SaleProfitCostSql: same text comparisons, and a change without a price
// falls through to the next rule as IFNULL does there.
class CostHistory {
public:
    static constexpr uint32_t kNone = PairIndex::kNone;
    struct Change {
        std::string date;
        sqlite3_int64 id;
        sqlite3_value* price;
        SqlNum cost; // the price as a cost column keeps it
    };

    ~CostHistory()
    {
        for (Change& c : m_all) sqlite3_value_free(c.price);
    }

    // Nullptr when T_ProdCost cannot be read.
    static std::unique_ptr<CostHistory> Load(sqlite3* db)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT ProdID,ProdItemID,ChangeDate,ID,Price FROM T_ProdCost WHERE ProdID IS NOT NULL"
                               " AND ProdItemID IS NOT NULL AND ChangeDate IS NOT NULL",
                               -1, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return nullptr;
        }
        auto history = std::make_unique<CostHistory>();
        std::vector<uint32_t> slots;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            bool added = false;
            slots.push_back(history->m_index.Add(Text(stmt, 0), Text(stmt, 1), added));
            sqlite3_value* price = sqlite3_value_dup(sqlite3_column_value(stmt, 4));
            history->m_all.push_back(
                {std::string(Text(stmt, 2)), sqlite3_column_int64(stmt, 3), price, SqlNum::Of(price).Stored()});
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) return nullptr;
        history->m_index.Freeze();
        // One array of every change, each item's together and oldest first.
        std::vector<uint32_t> order(slots.size());
        for (uint32_t n = 0; n < order.size(); ++n) order[n] = n;
        const std::vector<Change>& all = history->m_all;
        std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
            if (slots[x] != slots[y]) return slots[x] < slots[y];
            const Change &a = all[x], &b = all[y];
            return a.date != b.date ? a.date < b.date : a.id < b.id;
        });
        std::vector<Change> sorted;
        sorted.reserve(order.size());
        for (const uint32_t n : order) sorted.push_back(std::move(history->m_all[n]));
        history->m_all = std::move(sorted);
        std::vector<uint32_t> begin(history->m_index.Size() + 1, 0);
        for (const uint32_t slot : slots) ++begin[slot + 1];
        for (size_t n = 1; n < begin.size(); ++n) begin[n] += begin[n - 1];
        history->m_items.resize(history->m_index.Size());
        for (size_t n = 0; n < history->m_items.size(); ++n) {
            Item& item = history->m_items[n];
            item.begin = begin[n];
            item.end = begin[n + 1];
            // Most items changed once: whatever the date, that change
            // answers, or none when it has no price.
            item.fixed = item.end - item.begin == 1;
            if (item.fixed && !history->m_all[item.begin].cost.null) item.cost = history->m_all[item.begin].cost;
        }
        return history;
    }

    // The number of a product's item with changes; kNone for none.
    uint32_t Slot(std::string_view prod, std::string_view item) const { return m_index.Find(prod, item); }
    uint32_t Slot(const PairIndex::Probe& item) const { return m_index.Find(item); }
    // Ids without item below this are found by value.
    size_t DenseIds() const { return m_index.DenseSize(); }
    uint32_t Slots() const { return static_cast<uint32_t>(m_index.Size()); }

    // The latest change of the item on or before the date (the larger ID on
    // one date) with a price, else the first after it; nullptr for none.
    // (A change's cost has no value exactly when its price has none.)
    const Change* At(uint32_t slot, std::string_view date) const
    {
        const auto first = m_all.begin() + m_items[slot].begin, last = m_all.begin() + m_items[slot].end;
        const auto after =
            std::upper_bound(first, last, date, [](std::string_view d, const Change& c) { return d < c.date; });
        if (after != first && !std::prev(after)->cost.null) return &*std::prev(after);
        if (after != last && !after->cost.null) return &*after;
        return nullptr;
    }

    // The item's facts asked for soon: fetched from memory meanwhile.
    void Prefetch(uint32_t slot) const { __builtin_prefetch(&m_items[slot]); }

    // The cost At's change gives the item's line of the date, 0 without
    // one. An item changed once is answered without its changes: a year's
    // lines mostly are.
    SqlNum LineCost(uint32_t slot, std::string_view date) const
    {
        if (const Item& item = m_items[slot]; item.fixed) return item.cost;
        const Change* c = At(slot, date);
        return c ? c->cost : SqlNum::Int(0);
    }

private:
    PairIndex m_index;
    std::vector<Change> m_all;     // by item, then date and ID
    struct Item {
        uint32_t begin = 0, end = 0; // its changes in m_all
        bool fixed = false;          // LineCost is cost whatever the date
        SqlNum cost = SqlNum::Int(0);
    };
    std::vector<Item> m_items; // by slot
};

// vel_cost_at(product, item, date) on a connection: the history may be
// shared by the fill's readers, each connection keeping its own last
// answer (lines come in runs of one product).
class CostLookup {
public:
    explicit CostLookup(std::shared_ptr<const CostHistory> history) : m_history(std::move(history)) {}

    // Defined afresh on each use, replacing (and freeing) the last one; it
    // fails while a statement runs.
    static bool Define(sqlite3* db, std::shared_ptr<const CostHistory> history)
    {
        return sqlite3_create_function_v2(db, "vel_cost_at", 3, SQLITE_UTF8, new CostLookup(std::move(history)),
                                          &CostLookup::Call, nullptr, nullptr, &CostLookup::Destroy) == SQLITE_OK;
    }

private:
    static void Call(sqlite3_context* ctx, int, sqlite3_value** argv)
    {
        auto* self = static_cast<CostLookup*>(sqlite3_user_data(ctx));
        for (int i = 0; i < 3; ++i)
            if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
                sqlite3_result_int(ctx, 0);
                return;
            }
        if (const CostHistory::Change* c = self->Find(Text(argv[0]), Text(argv[1]), Text(argv[2])))
            sqlite3_result_value(ctx, c->price);
        else
            sqlite3_result_int(ctx, 0);
    }
    static void Destroy(void* p) { delete static_cast<CostLookup*>(p); }

    const CostHistory::Change* Find(std::string_view prod, std::string_view item, std::string_view date)
    {
        if (m_haveLast && prod == m_lastProd && item == m_lastItem && date == m_lastDate) return m_last;
        m_haveLast = true;
        m_lastProd = prod;
        m_lastItem = item;
        m_lastDate = date;
        const uint32_t slot = m_history->Slot(prod, item);
        m_last = slot == CostHistory::kNone ? nullptr : m_history->At(slot, date);
        return m_last;
    }

    std::shared_ptr<const CostHistory> m_history;
    bool m_haveLast = false;
    std::string m_lastProd, m_lastItem, m_lastDate;
    const CostHistory::Change* m_last = nullptr;
};

// The cost of the sale line `A` (T_SaleList) as the work table prices it:
// the entered cost and commission when costs are entered at sale time,
// else the cost history's answer for its product, item and date.
// The history read, when `shared` is given, for readers of the lines on
// connections of their own (CostLookup::Define).
CString LineCostSql(std::shared_ptr<const CostHistory>* shared = nullptr)
{
    if (CUtil::GetVelClientINIVal(L"SYSCONFIG", L"SALECOSTINPUTSET", L"0") == L"1") return L"(A.SaleCost + A.Bonus)";
    sqlite3* db = CDBAdapter::GetInstance()->m_db.getHandle();
    std::shared_ptr<const CostHistory> history = db ? CostHistory::Load(db) : nullptr;
    if (history && CostLookup::Define(db, history)) {
        if (shared) *shared = std::move(history);
        return L"vel_cost_at(A.SaleCode,A.SaleItemID,A.SaleDate)";
    }
    return L"IFNULL((SELECT C.Price FROM T_ProdCost AS C WHERE C.ProdID=A.SaleCode AND C.ProdItemID=A.SaleItemID"
           L" AND C.ChangeDate<=A.SaleDate ORDER BY C.ChangeDate DESC,C.ID DESC LIMIT 1),IFNULL("
           L"(SELECT C.Price FROM T_ProdCost AS C WHERE C.ProdID=A.SaleCode AND C.ProdItemID=A.SaleItemID"
           L" AND C.ChangeDate>A.SaleDate ORDER BY C.ChangeDate ASC,C.ID ASC LIMIT 1),0))";
}

// SUM() as the engine adds: every value into a real, integers also into
// an exact integer that stands as long as no real came.
struct SqlSum {
    bool any = false, approx = false;
    sqlite3_int64 i = 0;
    double r = 0;

    void Add(const SqlNum& v)
    {
        if (v.null) return;
        any = true;
        if (v.isInt) {
            r += static_cast<double>(v.i);
            if (!approx && __builtin_add_overflow(i, v.i, &i)) approx = true;
        } else {
            r += v.r;
            approx = true;
        }
    }
    void Bind(sqlite3_stmt* stmt, int n) const
    {
        if (!any) sqlite3_bind_null(stmt, n);
        else if (approx) sqlite3_bind_double(stmt, n, r);
        else sqlite3_bind_int64(stmt, n, i);
    }
};

// A text that may be missing; groups order missing first, then by bytes.
struct SqlText {
    bool null = true;
    std::string text;

    // The column's text, in the room the last one left.
    void Set(sqlite3_stmt* stmt, int col)
    {
        null = sqlite3_column_type(stmt, col) == SQLITE_NULL;
        if (null) text.clear();
        else text.assign(Text(stmt, col));
    }
    void Set(bool isNull, std::string_view value)
    {
        null = isNull;
        text.assign(isNull ? std::string_view() : value);
    }
    void Bind(sqlite3_stmt* stmt, int n) const
    {
        if (null) sqlite3_bind_null(stmt, n);
        else sqlite3_bind_text(stmt, n, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    }
    friend bool operator<(const SqlText& a, const SqlText& b)
    {
        if (a.null != b.null) return a.null;
        return a.text < b.text;
    }
};

// A text (or no value) as a part of a group's key; a missing one stands apart.
void AppendKey(bool null, std::string_view text, std::string& key)
{
    if (null) {
        key += '-';
        return;
    }
    AppendLength(key, text.size());
    key += text;
}

// Values kept in blocks of a fixed count, made as they are first asked
// for: growing never moves them. A year by product has a hundred thousand
// groups in each reader; in one array that doubles they were copied over
// and over, the old and the new array resident at once.
template <class T> class BlockList {
public:
    // A new value, as its type makes it.
    T& emplace_back()
    {
        if (m_size % kBlock == 0) m_blocks.push_back(std::make_unique<T[]>(kBlock));
        return (*this)[m_size++];
    }
    T& operator[](size_t n) { return m_blocks[n / kBlock][n % kBlock]; }
    const T& operator[](size_t n) const { return m_blocks[n / kBlock][n % kBlock]; }
    size_t size() const { return m_size; }

private:
    static constexpr size_t kBlock = 1024;
    std::vector<std::unique_ptr<T[]>> m_blocks;
    size_t m_size = 0;
};

// One row of the profit report: its key, the texts of the last line added
// (as a grouped statement shows columns it does not group by) and sums.
struct ProfitGroup {
    SqlText key1, key2;
    SqlText billDate, custName, prodName;
    SqlSum count, sale, cost, profit;
    // Its lines, and which sums have had small integers alone (ExactBits).
    uint32_t lines = 0;
    uint8_t exact = 15;
};

using vel::rpt::Stmt;

CString LastError(sqlite3* db) { return CString(sqlite3_errmsg(db)); }

// Where a read failed: the statement and the engine's message.
struct Failure {
    CString sql, error;
};

bool Fail(sqlite3* db, const char* sql, Failure& failed)
{
    failed.sql = sql;
    failed.error = LastError(db);
    return false;
}

// Whether the column holds the text `last` (or no value, `lastNull`), the
// one seen on the line before.
bool SameText(sqlite3_stmt* stmt, int col, bool lastNull, const std::string& last)
{
    if (sqlite3_column_type(stmt, col) == SQLITE_NULL) return lastNull;
    return !lastNull && Text(stmt, col) == last;
}

// By product: which group holds a product's item. Items with cost changes
// are found through the history's numbers, the others by their texts.
struct ItemGroups {
    std::unique_ptr<CostHistory> history;
    std::vector<uint32_t> slotGroup; // by history slot
    PairIndex items;
    std::vector<uint32_t> itemGroup; // by the number in items

    uint32_t Find(std::string_view prod, std::string_view item) const
    {
        if (history)
            if (const uint32_t slot = history->Slot(prod, item); slot != CostHistory::kNone) return slotGroup[slot];
        const uint32_t n = items.Find(prod, item);
        return n == PairIndex::kNone ? UINT32_MAX : itemGroup[n];
    }
};

// What the runs of a range read alike: loaded once before them, and only
// read while they run.
struct SaleLineFacts {
    const CostHistory* history = nullptr; // none when costs are entered
    TextIndex bills;
    std::vector<SqlNum> discount; // by bill number
    bool entered = false, byCust = false, byBill = false, byProd = false;
    bool named = false; // by product: its rows show the product's name (by category none)
    int col1 = 0; // the column of the group's first key
    // The member-card products: a card sold is money taken in advance, and
    // the goods later paid from it are the sale; its lines are not counted.
    absl::flat_hash_set<std::string> cards;
};

// Which of a line's count, amount, cost and profit (bits 1, 2, 4, 8) are
// no value or an integer of at most 31 bits. A group's sums of up to 2^21
// such lines stay below 2^52, where the real sum counts integers exactly
// too: they come out the same added in any order.
uint8_t ExactBits(const SqlNum& count, const SqlNum& sale, const SqlNum& cost, const SqlNum& profit)
{
    auto small = [](const SqlNum& v) { return v.null || (v.isInt && v.i > -(1LL << 31) && v.i < (1LL << 31)); };
    return static_cast<uint8_t>((small(count) ? 1 : 0) | (small(sale) ? 2 : 0) | (small(cost) ? 4 : 0) |
                                (small(profit) ? 8 : 0));
}
constexpr uint32_t kExactLines = 1U << 21;

// A line counted into its group as the work table would hold it: count
// times copies, the amount after the bill's discount, its cost.
void AddLine(ProfitGroup& g, const SqlNum& count, const SqlNum& sale, const SqlNum& cost)
{
    const SqlNum profit = sale - cost;
    g.count.Add(count);
    g.sale.Add(sale);
    g.cost.Add(cost);
    g.profit.Add(profit);
    ++g.lines;
    g.exact &= ExactBits(count, sale, cost, profit);
}

// The lines of a run after the first, as it keeps them: its groups' sums
// cannot start from zero and still come out as the engine's (reals added
// in another order may differ in the last bit), so its lines are added once
// the runs before have been. Each is its group's number and its values,
// integers in as few bytes as they need: a year's lines take a few bytes
// each.
class KeptLines {
public:
    void Add(uint32_t group, const SqlNum& count, const SqlNum& sale, const SqlNum& cost)
    {
        Unsigned(group);
        const size_t kinds = m_bytes.size();
        m_bytes.push_back(0);
        uint8_t k = 0;
        int shift = 0;
        for (const SqlNum* v : {&count, &sale, &cost}) {
            if (v->null) {
            } else if (v->isInt) {
                k |= static_cast<uint8_t>(1 << shift);
                // Zigzag: small negative numbers stay short too.
                Unsigned(static_cast<uint64_t>(v->i) << 1 ^ static_cast<uint64_t>(v->i >> 63));
            } else {
                k |= static_cast<uint8_t>(2 << shift);
                const auto bits = std::bit_cast<uint64_t>(v->r);
                for (int b = 0; b < 64; b += 8) m_bytes.push_back(static_cast<uint8_t>(bits >> b));
            }
            shift += 2;
        }
        m_bytes[kinds] = k;
    }

    // f(group, count, sale, cost) for each line, in the order added.
    template <class F> void ForEach(F&& f) const
    {
        const uint8_t* p = m_bytes.data();
        const uint8_t* const end = p + m_bytes.size();
        while (p < end) {
            const auto group = static_cast<uint32_t>(ReadUnsigned(p));
            const uint8_t k = *p++;
            SqlNum v[3];
            for (int n = 0; n < 3; ++n) {
                const int kind = k >> (2 * n) & 3;
                if (kind == 1) {
                    const uint64_t z = ReadUnsigned(p);
                    v[n] = SqlNum::Int(static_cast<sqlite3_int64>(z >> 1 ^ (~(z & 1) + 1)));
                } else if (kind == 2) {
                    uint64_t bits = 0;
                    for (int b = 0; b < 64; b += 8) bits |= static_cast<uint64_t>(*p++) << b;
                    v[n] = SqlNum::Dbl(std::bit_cast<double>(bits));
                }
            }
            f(group, v[0], v[1], v[2]);
        }
    }

private:
    void Unsigned(uint64_t v)
    {
        for (; v >= 0x80; v >>= 7) m_bytes.push_back(static_cast<uint8_t>(v | 0x80));
        m_bytes.push_back(static_cast<uint8_t>(v));
    }
    static uint64_t ReadUnsigned(const uint8_t*& p)
    {
        uint64_t v = 0;
        for (int shift = 0;; shift += 7) {
            const uint8_t b = *p++;
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
    }
    std::vector<uint8_t> m_bytes;
};

// A group of a run after the first: its keys and the texts its last line
// shows (bill date and customer, or the product's name), in the run's
// pool of texts; the sums wait for the join.
struct LaterGroup {
    vel::rpt::TextPool::Ref key1, key2, shown[2];
    uint32_t slot = UINT32_MAX;
    uint8_t nulls = 0; // 1 key1, 2 key2, 4 and 8 the shown texts
    // While its lines hold small integers alone, their sums: added to the
    // runs' before at once, not line by line.
    uint8_t exact = 15, any = 0;
    uint32_t lines = 0;
    sqlite3_int64 sums[4] = {};

    void Count(const SqlNum& count, const SqlNum& sale, const SqlNum& cost)
    {
        const SqlNum profit = sale - cost;
        ++lines;
        exact &= ExactBits(count, sale, cost, profit);
        if (exact != 15 || lines > kExactLines) return;
        int n = 0;
        for (const SqlNum* v : {&count, &sale, &cost, &profit}) {
            if (!v->null) {
                any |= static_cast<uint8_t>(1 << n);
                sums[n] += v->i;
            }
            ++n;
        }
    }
};

// The groups of one run of days (or of the whole range). Customers and
// bills come in runs of a bill's lines: their group is looked up once a
// run. Items are keyed by the pair of their texts, or the history's slot.
// The first run sums its lines into its groups; the later ones keep them.
struct ProfitRun {
    BlockList<ProfitGroup> groups; // the first run's
    ItemGroups found;                // by product; its history is the shared one's owner, if any
    TextIndex groupKeys;
    std::vector<uint32_t> keyGroup; // groupKeys' numbers to groups
    std::string key;
    uint32_t groupCount = 0;
    bool keep = false; // a later run
    BlockList<LaterGroup> later;
    vel::rpt::TextPool texts;
    KeptLines kept;

    // The number of the group of the keys (the item's by product, whose
    // history slot is given); `added` when it is new.
    uint32_t GroupOf(const SaleLineFacts& f, bool null1, std::string_view key1, bool null2, std::string_view key2,
                     uint32_t slot, bool& added, const PairIndex::Probe* item = nullptr)
    {
        uint32_t at = 0;
        added = false;
        if (f.byProd && slot != CostHistory::kNone) {
            uint32_t& n = found.slotGroup[slot];
            added = n == CostHistory::kNone;
            if (added) n = groupCount;
            at = n;
        } else if (f.byProd && !null1 && !null2) {
            const uint32_t n = item ? found.items.Add(*item, added) : found.items.Add(key1, key2, added);
            if (added) found.itemGroup.push_back(groupCount);
            at = found.itemGroup[n];
        } else {
            key.clear();
            AppendKey(null1, key1, key);
            if (f.byProd) AppendKey(null2, key2, key);
            const uint32_t n = groupKeys.Add(key, added);
            if (added) keyGroup.push_back(groupCount);
            at = keyGroup[n];
        }
        if (!added) return at;
        ++groupCount;
        if (keep) {
            LaterGroup& g = later.emplace_back();
            g.slot = slot;
            g.nulls = static_cast<uint8_t>((null1 ? 1 : 0) | (null2 ? 2 : 0));
            if (!null1) g.key1 = texts.Add(key1);
            if (f.byProd && !null2) g.key2 = texts.Add(key2);
        } else {
            ProfitGroup& g = groups.emplace_back();
            g.key1.Set(null1, key1);
            if (f.byProd) g.key2.Set(null2, key2);
        }
        return at;
    }

    // A later group's shown text n set to the line's, kept again only
    // when it changes.
    void Show(LaterGroup& g, int n, const SqlText& shown)
    {
        const auto nullBit = static_cast<uint8_t>(4 << n);
        if (shown.null) {
            g.nulls |= nullBit;
            return;
        }
        const std::string_view text = shown.text;
        if (!(g.nulls & nullBit) && g.shown[n].size == text.size() && texts[g.shown[n]] == text) return;
        g.nulls &= static_cast<uint8_t>(~nullBit);
        g.shown[n] = texts.Add(text);
    }

    // A line read, waiting to be added to its group.
    struct PendingLine {
        uint32_t at = 0, slot = CostHistory::kNone; // slot: its cost is the history's at date
        SqlNum count, sale, cost;
        std::string date;
        SqlText shown[2]; // by bill its date and customer, by product its name
    };
    // The last lines read, oldest first; their strings keep their room.
    class PendingLines {
    public:
        PendingLine& Next()
        {
            PendingLine& line = m_lines[(m_first + m_count) % kCount];
            ++m_count;
            return line;
        }
        PendingLine& Take()
        {
            PendingLine& line = m_lines[m_first];
            m_first = (m_first + 1) % kCount;
            --m_count;
            return line;
        }
        bool Full() const { return m_count == kCount; }
        bool Empty() const { return m_count == 0; }

    private:
        static constexpr size_t kCount = 16;
        std::array<PendingLine, kCount> m_lines;
        size_t m_first = 0, m_count = 0;
    };

    template <class T> static void Prefetch(const T* p)
    {
        const char* const bytes = reinterpret_cast<const char*>(p);
        for (size_t off = 0; off < sizeof(T); off += 64) __builtin_prefetch(bytes + off, 1);
        __builtin_prefetch(bytes + sizeof(T) - 1, 1);
    }

    // A pending line counted into its group, or kept for the join.
    void Add(const SaleLineFacts& f, PendingLine& line)
    {
        const SqlNum cost = line.slot == CostHistory::kNone ? line.cost : f.history->LineCost(line.slot, line.date);
        const SqlNum costAmount = cost * line.count;
        if (keep) {
            LaterGroup& g = later[line.at];
            if (f.byBill) {
                Show(g, 0, line.shown[0]);
                Show(g, 1, line.shown[1]);
            } else if (f.named) {
                Show(g, 0, line.shown[0]);
            }
            kept.Add(line.at, line.count, line.sale, costAmount);
            g.Count(line.count, line.sale, costAmount);
        } else {
            ProfitGroup& g = groups[line.at];
            if (f.byBill) {
                g.billDate.Set(line.shown[0].null, line.shown[0].text);
                g.custName.Set(line.shown[1].null, line.shown[1].text);
            } else if (f.named) {
                g.prodName.Set(line.shown[0].null, line.shown[0].text);
            }
            AddLine(g, line.count, line.sale, costAmount);
        }
    }

    // The lines of [run.from, run.to) (or to included) summed, or kept.
    bool Read(const SaleLineFacts& f, sqlite3* db, const vel::db::DayRun& run, Failure& failed)
    {
        found.slotGroup.assign(f.history ? f.history->Slots() : 0, CostHistory::kNone);
        // Items without changes mostly have ids among those with some.
        if (f.byProd && f.history) found.items.DenseBelow(f.history->DenseIds());
        // Without entered costs every column read is in the date index, so
        // the lines come from it alone; entered costs live in the table.
        std::string sql = "SELECT SaleBillCode,CompanyName,SaleCode,SaleItemID,SaleDate,";
        sql += f.named ? "SaleContent" : "NULL";
        sql += f.entered ? ",SaleCount,Copies,SaleAmount,SaleCost,Bonus FROM T_SaleList"
                         : ",SaleCount,Copies,SaleAmount FROM T_SaleList";
        sql += run.toIncluded ? " WHERE SaleDate>=? AND SaleDate<=? AND IsSystem =0"
                              : " WHERE SaleDate>=? AND SaleDate<? AND IsSystem =0";
        Stmt lines(db, sql.c_str());
        if (!lines.p) return Fail(db, sql.c_str(), failed);
        sqlite3_bind_text(lines.p, 1, run.from.data(), static_cast<int>(run.from.size()), SQLITE_STATIC);
        sqlite3_bind_text(lines.p, 2, run.to.data(), static_cast<int>(run.to.size()), SQLITE_STATIC);
        const int col1 = f.col1;
        std::string lastKey;
        bool lastKeyNull = false, haveLastKey = false;
        uint32_t lastGroup = 0;
        std::string lastBill;
        SqlNum lastRate;
        bool haveLastBill = false, lastKnown = false;
        // A line is added to its group some lines after it is read: the group
        // and its item's cost are fetched from memory meanwhile (a year by
        // product has a hundred thousand groups, each line's a miss of the
        // processor's caches). Lines are added in the order they are read.
        PendingLines pending;
        int rc;
        while ((rc = sqlite3_step(lines.p)) == SQLITE_ROW) {
            sqlite3_stmt* const st = lines.p;
            if (!f.cards.empty() && sqlite3_column_type(st, 2) != SQLITE_NULL) {
                const std::string_view code = Text(st, 2);
                if (f.cards.contains(absl::string_view(code.data(), code.size()))) continue;
            }
            // A line whose bill is gone is left out whole, its count and
            // cost with its amount: the work table leaves it out.
            if (sqlite3_column_type(st, 0) == SQLITE_NULL) continue;
            if (const std::string_view bill = Text(st, 0); !haveLastBill || bill != lastBill) {
                const uint32_t n = f.bills.Find(bill);
                lastKnown = n != TextIndex::kNone;
                lastRate = lastKnown ? f.discount[n] : SqlNum();
                lastBill.assign(bill);
                haveLastBill = true;
            }
            if (!lastKnown) continue;
            const SqlNum rate = lastRate;
            uint32_t at = 0;
            bool added = false;
            const bool itemKnown =
                sqlite3_column_type(st, 2) != SQLITE_NULL && sqlite3_column_type(st, 3) != SQLITE_NULL;
            // The item's changes: by product also its group when it has any.
            // Its key is worked out once for both.
            const PairIndex::Probe item = itemKnown ? PairIndex::Of(Text(st, 2), Text(st, 3)) : PairIndex::Probe{};
            const uint32_t slot = f.history && itemKnown ? f.history->Slot(item) : CostHistory::kNone;
            if (!f.byProd && haveLastKey && SameText(st, col1, lastKeyNull, lastKey)) {
                at = lastGroup;
            } else {
                const bool null1 = sqlite3_column_type(st, col1) == SQLITE_NULL;
                const bool null2 = f.byProd && sqlite3_column_type(st, 3) == SQLITE_NULL;
                at = GroupOf(f, null1, null1 ? std::string_view() : Text(st, col1), null2,
                             f.byProd && !null2 ? Text(st, 3) : std::string_view(), slot, added,
                             f.byProd && itemKnown ? &item : nullptr);
                if (!f.byProd) {
                    haveLastKey = true;
                    lastKeyNull = null1;
                    lastKey.assign(null1 ? std::string_view() : Text(st, col1));
                }
            }
            lastGroup = at;
            PendingLine& line = pending.Next();
            line.at = at;
            if (f.byBill) {
                line.shown[0].Set(st, 4);
                line.shown[1].Set(st, 1);
            } else if (f.named) {
                line.shown[0].Set(st, 5);
            }
            auto value = [&](int col) { return SqlNum::Of(sqlite3_column_value(st, col)); };
            const SqlNum copies = value(7);
            line.count = (value(6) * copies).Stored();
            line.sale = (value(8) * rate * copies).Stored();
            line.slot = CostHistory::kNone;
            if (f.entered) {
                line.cost = (value(9) + value(10)).Stored();
            } else if (slot != CostHistory::kNone && sqlite3_column_type(st, 4) != SQLITE_NULL) {
                line.slot = slot;
                line.date.assign(Text(st, 4));
                f.history->Prefetch(slot);
            } else {
                line.cost = SqlNum::Int(0);
            }
            if (keep) Prefetch(&later[at]);
            else Prefetch(&groups[at]);
            if (pending.Full()) Add(f, pending.Take());
        }
        while (!pending.Empty()) Add(f, pending.Take());
        return rc == SQLITE_DONE || Fail(db, sql.c_str(), failed);
    }

    // A later run's groups and lines added after this one's, as if its
    // lines had come next; it is emptied.
    void Join(const SaleLineFacts& f, ProfitRun& run)
    {
        std::vector<uint32_t> at(run.later.size());
        for (size_t j = 0; j < run.later.size(); ++j) {
            const LaterGroup& g = run.later[j];
            bool added = false;
            at[j] = GroupOf(f, (g.nulls & 1) != 0, run.texts[g.key1], (g.nulls & 2) != 0, run.texts[g.key2], g.slot,
                            added);
        }
        // Sums of small integers alone on both sides add up at once; the
        // others take the run's lines one by one, in their order.
        std::vector<bool> added(run.later.size());
        for (size_t j = 0; j < run.later.size(); ++j) {
            const LaterGroup& from = run.later[j];
            ProfitGroup& g = groups[at[j]];
            if (g.exact != 15 || from.exact != 15 || g.lines + from.lines > kExactLines) continue;
            SqlSum* const sums[] = {&g.count, &g.sale, &g.cost, &g.profit};
            for (int n = 0; n < 4; ++n)
                if (from.any & (1 << n)) {
                    sums[n]->any = true;
                    sums[n]->i += from.sums[n];
                    sums[n]->r += static_cast<double>(from.sums[n]);
                }
            g.lines += from.lines;
            added[j] = true;
        }
        run.kept.ForEach([&](uint32_t group, const SqlNum& count, const SqlNum& sale, const SqlNum& cost) {
            if (!added[group]) AddLine(groups[at[group]], count, sale, cost);
        });
        // Columns outside the grouping show the group's last line's.
        for (size_t j = 0; j < run.later.size(); ++j) {
            const LaterGroup& from = run.later[j];
            ProfitGroup& g = groups[at[j]];
            if (f.byBill) {
                g.billDate.Set((from.nulls & 4) != 0, run.texts[from.shown[0]]);
                g.custName.Set((from.nulls & 8) != 0, run.texts[from.shown[1]]);
            } else if (f.named) {
                g.prodName.Set((from.nulls & 4) != 0, run.texts[from.shown[0]]);
            }
        }
        run = ProfitRun();
    }
};

// The product view's rows a report by product or category takes, read on
// a thread of their own while the lines are read; missing texts read as
// empty ones, a missing category as none.
struct ViewRows {
    struct Row {
        vel::rpt::TextPool::Ref prod, item, code, sku, unit, type;
        bool typeNull = true;
    };
    vel::rpt::TextPool texts;
    std::vector<Row> rows;
    bool read = false; // else the join reads the view itself
    static constexpr const char* kSql = "SELECT ProdID,ProdItemID,ProdCode,SKUVal,UnitName,TypeID FROM V_PRODLISTEX";

    // f(prod, item, code, sku, unit, typeNull, type) for each row with a
    // product and item, as the statement gives them.
    template <class F> static bool Each(sqlite3* db, F&& f, Failure& failed)
    {
        Stmt read(db, kSql);
        if (!read.p) return Fail(db, kSql, failed);
        int rc;
        while ((rc = sqlite3_step(read.p)) == SQLITE_ROW) {
            if (sqlite3_column_type(read.p, 0) == SQLITE_NULL || sqlite3_column_type(read.p, 1) == SQLITE_NULL)
                continue;
            f(Text(read.p, 0), Text(read.p, 1), Text(read.p, 2), Text(read.p, 3), Text(read.p, 4),
              sqlite3_column_type(read.p, 5) == SQLITE_NULL, Text(read.p, 5));
        }
        return rc == SQLITE_DONE || Fail(db, kSql, failed);
    }

    // The rows kept; by category the product's code, SKU and unit are not.
    bool Read(sqlite3* db, bool byProd, Failure& failed)
    {
        return Each(
            db,
            [&](std::string_view prod, std::string_view item, std::string_view code, std::string_view sku,
                std::string_view unit, bool typeNull, std::string_view type) {
                Row& r = rows.emplace_back();
                r.prod = texts.Add(prod);
                r.item = texts.Add(item);
                if (byProd) {
                    r.code = texts.Add(code);
                    r.sku = texts.Add(sku);
                    r.unit = texts.Add(unit);
                }
                r.typeNull = typeNull;
                if (!typeNull) r.type = texts.Add(type);
            },
            failed);
    }
};

// The order of the groups' keys, a missing text first.
bool KeyLess(const ProfitGroup& a, const ProfitGroup& b)
{
    if (a.key1 < b.key1) return true;
    if (b.key1 < a.key1) return false;
    return a.key2 < b.key2;
}

// The groups' numbers in the order of their keys (KeyLess). They are sorted
// by the eight bytes of the first key after the start all keys share, and
// only where those are equal by the whole keys: a year by product has a
// hundred thousand codes of many digits that differ in their last ones.
std::vector<uint32_t> KeyOrder(const BlockList<ProfitGroup>& groups)
{
    std::string_view first;
    size_t shared = 0;
    bool any = false;
    for (size_t n = 0; n < groups.size(); ++n) {
        const SqlText& key = groups[n].key1;
        if (key.null) continue;
        const std::string_view text = key.text;
        if (!any) {
            any = true;
            first = text;
            shared = text.size();
            continue;
        }
        size_t same = 0;
        while (same < shared && same < text.size() && text[same] == first[same]) ++same;
        shared = same;
    }
    struct Entry {
        uint64_t prefix = 0; // big-endian: compares as the bytes do, a short key's end as zeros
        uint32_t group = 0;
        bool present = false; // no key first
    };
    std::vector<Entry> entries(groups.size());
    for (uint32_t n = 0; n < groups.size(); ++n) {
        const SqlText& key = groups[n].key1;
        Entry& e = entries[n];
        e.group = n;
        e.present = !key.null;
        for (size_t i = shared; e.present && i < shared + 8; ++i)
            e.prefix = e.prefix << 8 | (i < key.text.size() ? static_cast<unsigned char>(key.text[i]) : 0U);
    }
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        if (a.present != b.present) return b.present;
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        return KeyLess(groups[a.group], groups[b.group]);
    });
    std::vector<uint32_t> order(entries.size());
    for (size_t n = 0; n < entries.size(); ++n) order[n] = entries[n].group;
    return order;
}

// The period's sale lines summed per customer ("CUST"), bill ("BILL") or
// product item (any other mode), in the order of their keys. Each line
// counts as the work table would hold it, but is read once and summed in
// memory: no year of lines is copied or sorted. A long period is read in
// runs of days on several threads, each run's lines added after the runs'
// before it, so the sums are the same however many read.
// The product view's rows, when asked for, are read into `view` on a
// thread of their own while the lines are read by several. `order` is the
// groups' in the order of their keys, or as they were made.
bool SumSaleLines(const CString& strBegin, const CString& strEnd, const CString& strMode,
                  BlockList<ProfitGroup>& groups, std::vector<uint32_t>& order, ItemGroups& found, Failure& failed,
                  ViewRows* view = nullptr, bool sortByKey = true)
{
    sqlite3* db = CDBAdapter::GetInstance()->m_db.getHandle();
    SaleLineFacts f;
    f.entered = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"SALECOSTINPUTSET", L"0") == L"1";
    if (!f.entered && !(found.history = CostHistory::Load(db)))
        return Fail(db, "SELECT ProdID,ProdItemID,ChangeDate,ID,Price FROM T_ProdCost", failed);
    f.history = found.history.get();
    // The bills' discounts, by the bills' codes.
    {
        const char* sql = "SELECT BillCode,DiscountRate FROM T_Sale WHERE BillCode IS NOT NULL";
        Stmt read(db, sql);
        if (!read.p) return Fail(db, sql, failed);
        while (sqlite3_step(read.p) == SQLITE_ROW) {
            bool added = false;
            f.bills.Add(Text(read.p, 0), added);
            if (added) f.discount.push_back(SqlNum::Of(sqlite3_column_value(read.p, 1)));
        }
    }
    {
        const char* sql = "SELECT ProdID FROM T_Prod WHERE ProdID IS NOT NULL AND (IFNULL(TypeFlag,0)&1792)<>0";
        Stmt read(db, sql);
        if (!read.p) return Fail(db, sql, failed);
        while (sqlite3_step(read.p) == SQLITE_ROW) f.cards.emplace(Text(read.p, 0));
    }
    f.byCust = strMode == L"CUST";
    f.byBill = strMode == L"BILL";
    f.byProd = !f.byCust && !f.byBill;
    f.named = strMode == L"PROD";
    f.col1 = f.byCust ? 1 : f.byBill ? 0 : 2;
    // Four readers at most: each holds most of the year's groups until the
    // runs are joined (by product about 20 MB a reader); a fourth saved a
    // fifth of a year by product.
    const std::string begin = strBegin.ToUtf8(), end = vel::db::EndOfDay(strEnd.ToUtf8());
    const std::vector<vel::db::DayRun> days =
        vel::db::SplitDays(begin, end, vel::db::DayReaders(db, begin, end, 4));
    // The readers' threads take their room from heaps of their own, not from
    // what this thread has freed (the rows shown before): that is handed
    // back first, with the pages the program's connection keeps (up to
    // 48 MB, after a year's reports full of what they read), which the
    // readers, on connections of their own, do not use.
    if (days.size() > 1) {
        sqlite3_db_release_memory(db);
        malloc_trim(0);
    }
    std::vector<ProfitRun> runs(days.size());
    const bool viewAlongside = view && days.size() > 1, keepFacts = strMode == L"PROD";
    if (view) view->read = viewAlongside;
    std::vector<Failure> failures(days.size() + 1);
    for (size_t k = 1; k < runs.size(); ++k) runs[k].keep = true;
    if (!vel::db::ReadInParallel(db, static_cast<int>(days.size() + (viewAlongside ? 1 : 0)), [&](int k, sqlite3* own) {
            const auto n = static_cast<size_t>(k);
            if (n == days.size()) return view->Read(own, keepFacts, failures[n]);
            // The first run, too, reads on a connection of its own when
            // there are others: the program's connection serializes every
            // call and keeps every page it reads.
            sqlite3* first = n == 0 && days.size() > 1 ? vel::db::OpenReader(sqlite3_db_filename(db, "main")) : nullptr;
            const bool ok = runs[n].Read(f, first ? first : own, days[n], failures[n]);
            sqlite3_close(first);
            return ok;
        }, {}, vel::db::Moment::One)) {
        for (const Failure& one : failures)
            if (!one.sql.IsEmpty()) {
                failed = one;
                return false;
            }
        failed.sql = "T_SaleList";
        failed.error = "a reader of the lines could not be opened";
        return false;
    }
    for (size_t k = 1; k < runs.size(); ++k) runs[0].Join(f, runs[k]);
    // No malloc_trim here: handing back every free page of the readers'
    // heaps made this report and the reports after it fault them in again (by
    // product a third slower). Only their free tops go back, by themselves
    // (the thresholds of ConnectionMemory.cpp).
    groups = std::move(runs[0].groups);
    found.slotGroup = std::move(runs[0].found.slotGroup);
    found.items = std::move(runs[0].found.items);
    found.itemGroup = std::move(runs[0].found.itemGroup);
    if (sortByKey) {
        order = KeyOrder(groups);
    } else {
        order.resize(groups.size());
        for (uint32_t n = 0; n < order.size(); ++n) order[n] = n;
    }
    return true;
}

// A sum as the engine would have stored it in a column without type.
SqlNum Stored(const SqlSum& sum)
{
    if (!sum.any) return {};
    return sum.approx ? SqlNum::Dbl(sum.r) : SqlNum::Int(sum.i);
}

double Real(const SqlNum& v) { return v.null ? 0.0 : v.Real(); }

// "ORDER BY x DESC" of numbers: no value last, integers and reals by value.
bool Greater(const SqlNum& a, const SqlNum& b)
{
    if (a.null || b.null) return !a.null && b.null;
    if (a.isInt && b.isInt) return a.i > b.i;
    return static_cast<long double>(a.isInt ? a.i : 0) + (a.isInt ? 0 : a.r) >
           static_cast<long double>(b.isInt ? b.i : 0) + (b.isInt ? 0 : b.r);
}

// What the rows by product or category take from the product view and the
// categories, read once, as the report's joins meet them. A missing text
// reads as an empty one: it shows empty and no keyword matches either.
struct ProductJoin {
    // A group's view rows, in reading order: the first, then each's next.
    std::vector<uint32_t> first; // by group
    std::vector<uint32_t> next;  // by view row
    std::vector<uint32_t> type;  // by view row: its category id's number, or kNone
    // By product, of the group's last view row: code, SKU and unit.
    struct Facts {
        std::string code, sku, unit;
    };
    std::vector<Facts> facts; // by group
    // Category ids (of categories and of view rows) numbered; a category's
    // rows, last read first, as the join meets them.
    TextIndex typeIds;
    std::vector<uint32_t> typeFirst, typeNext;
    struct Category {
        std::string name, fullName;
    };
    std::vector<Category> categories;

    uint32_t TypeNumber(bool null, std::string_view id)
    {
        if (null) return TextIndex::kNone;
        bool added = false;
        const uint32_t n = typeIds.Add(id, added);
        if (added) typeFirst.push_back(UINT32_MAX);
        return n;
    }
    uint32_t TypeNumber(sqlite3_stmt* stmt, int col)
    {
        return TypeNumber(sqlite3_column_type(stmt, col) == SQLITE_NULL, Text(stmt, col));
    }

    // The view's rows from `view` when they were read already.
    bool Read(sqlite3* db, const ItemGroups& groups, size_t groupCount, bool byProd, const ViewRows* view,
              Failure& failed)
    {
        {
            const char* sql = "SELECT ProdTypeID,ProdTypeName,Remark FROM T_ProdType WHERE ProdTypeID IS NOT NULL";
            Stmt read(db, sql);
            if (!read.p) return Fail(db, sql, failed);
            int rc;
            while ((rc = sqlite3_step(read.p)) == SQLITE_ROW) {
                const uint32_t n = TypeNumber(read.p, 0);
                categories.push_back({std::string(Text(read.p, 1)), std::string(Text(read.p, 2))});
                typeNext.push_back(typeFirst[n]);
                typeFirst[n] = static_cast<uint32_t>(categories.size() - 1);
            }
            if (rc != SQLITE_DONE) return Fail(db, sql, failed);
        }
        first.assign(groupCount, UINT32_MAX);
        if (byProd) facts.resize(groupCount);
        std::vector<uint32_t> last(groupCount, UINT32_MAX);
        auto take = [&](std::string_view prod, std::string_view item, std::string_view code, std::string_view sku,
                        std::string_view unit, bool typeNull, std::string_view typeId) {
            // Only items sold in the period matter; no line's item is missing.
            const uint32_t g = groups.Find(prod, item);
            if (g == UINT32_MAX) return;
            const auto row = static_cast<uint32_t>(next.size());
            next.push_back(UINT32_MAX);
            type.push_back(TypeNumber(typeNull, typeId));
            (last[g] == UINT32_MAX ? first[g] : next[last[g]]) = row;
            last[g] = row;
            if (byProd) facts[g] = {std::string(code), std::string(sku), std::string(unit)};
        };
        if (!view || !view->read) return ViewRows::Each(db, take, failed);
        const vel::rpt::TextPool& t = view->texts;
        for (const ViewRows::Row& r : view->rows)
            take(t[r.prod], t[r.item], t[r.code], t[r.sku], t[r.unit], r.typeNull, t[r.type]);
        return true;
    }
};

// The groups of SumSaleLines put in TEMP.T_SaleProfitRows, in the order of
// their keys, for the statement that shows or exports them.
bool SumSaleProfit(const CString& strBegin, const CString& strEnd, const CString& strMode, CString& sqlFailed,
                   CString& error)
{
    sqlite3* db = CDBAdapter::GetInstance()->m_db.getHandle();
    BlockList<ProfitGroup> groups;
    std::vector<uint32_t> ordered;
    ItemGroups found;
    Failure failed;
    if (!SumSaleLines(strBegin, strEnd, strMode, groups, ordered, found, failed)) {
        sqlFailed = failed.sql;
        error = failed.error;
        return false;
    }
    const bool byCust = strMode == L"CUST", byBill = strMode == L"BILL";
    const char* const prepare[] = {
        ("CREATE TEMP TABLE IF NOT EXISTS T_SaleProfitRows(BillDate,BillCode,CustName,ProdName,ProdID,ProdItemID,"
         "ProdCount,SaleAmount,CostAmount,Profit)"),
        "SAVEPOINT SaleProfitRows", "DELETE FROM temp.T_SaleProfitRows"};
    for (const char* one : prepare)
        if (sqlite3_exec(db, one, nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlFailed = one;
            error = LastError(db);
            return false;
        }
    bool ok = true;
    {
        const char* ins = "INSERT INTO temp.T_SaleProfitRows VALUES(?,?,?,?,?,?,?,?,?,?)";
        Stmt insert(db, ins);
        ok = insert.p != nullptr;
        for (size_t n = 0; ok && n < ordered.size(); ++n) {
            const ProfitGroup& g = groups[ordered[n]];
            sqlite3_reset(insert.p);
            sqlite3_clear_bindings(insert.p);
            if (byBill) {
                g.billDate.Bind(insert.p, 1);
                g.key1.Bind(insert.p, 2);
                g.custName.Bind(insert.p, 3);
            } else if (byCust) {
                g.key1.Bind(insert.p, 3);
            } else {
                g.prodName.Bind(insert.p, 4);
                g.key1.Bind(insert.p, 5);
                g.key2.Bind(insert.p, 6);
            }
            g.count.Bind(insert.p, 7);
            g.sale.Bind(insert.p, 8);
            g.cost.Bind(insert.p, 9);
            g.profit.Bind(insert.p, 10);
            ok = sqlite3_step(insert.p) == SQLITE_DONE;
        }
        if (!ok) {
            sqlFailed = ins;
            error = LastError(db);
        }
    }
    sqlite3_exec(db, ok ? "RELEASE SaleProfitRows" : "ROLLBACK TO SaleProfitRows; RELEASE SaleProfitRows", nullptr,
                 nullptr, nullptr);
    return ok;
}

} // namespace

CString CRptCenterBLL::SaleProfitCostSql()
{
    // Correlated look-ups that the cost index (product, item, date) answers
    // row by row: the whole table priced in one statement.
    return L"UPDATE T_SaleProfitData SET CostPrice=IFNULL("
           L"(SELECT C.Price FROM T_ProdCost AS C WHERE C.ProdID=T_SaleProfitData.ProdID"
           L" AND C.ProdItemID=T_SaleProfitData.ProdItemID AND C.ChangeDate<=T_SaleProfitData.BillDate"
           L" ORDER BY C.ChangeDate DESC,C.ID DESC LIMIT 1),IFNULL("
           L"(SELECT C.Price FROM T_ProdCost AS C WHERE C.ProdID=T_SaleProfitData.ProdID"
           L" AND C.ProdItemID=T_SaleProfitData.ProdItemID AND C.ChangeDate>T_SaleProfitData.BillDate"
           L" ORDER BY C.ChangeDate ASC,C.ID ASC LIMIT 1),0))";
}

namespace {

// Empties the work table (from the id `from` on, when given). Its rows
// are copies of the shop's lines: their pages go to the free list without
// being written over with zeros first, which for a year's million rows was
// a second or two of writing.
void DeleteProfitRows(CDBAdapter* db, sqlite3_int64 from = 0)
{
    sqlite3* h = db->m_db.getHandle();
    int wiped = -1;
    {
        vel::rpt::Stmt mode(h, "PRAGMA main.secure_delete");
        if (mode && mode.Step()) wiped = sqlite3_column_int(mode.p, 0);
    }
    if (wiped > 0) sqlite3_exec(h, "PRAGMA main.secure_delete=FAST", nullptr, nullptr, nullptr);
    // Rows deleted one by one through a trigger each would be a year's
    // work again.
    vel::rpt::StopWatchingWorkTable(h);
    const absl::Cleanup restore = [&] {
        if (wiped > 0)
            sqlite3_exec(h, ("PRAGMA main.secure_delete=" + std::to_string(wiped)).c_str(), nullptr, nullptr, nullptr);
    };
    if (from > 0)
        db->ExecDML(L"DELETE FROM T_SaleProfitData WHERE ID>=" + CString(std::to_wstring(from).c_str()));
    else
        db->ExecDML(L"DELETE FROM T_SaleProfitData;");
}

// `work` on the calling thread with db and, beside it, the digests of the
// days of `runs` as the shop stands, each run on a reader of its own, into
// `out`; false when either failed. A reader here keeps no lines, only their
// days' digests.
bool WithDigests(sqlite3* db, const std::vector<vel::db::DayRun>& runs, const vel::rpt::ProfitTables& tables,
                 const vel::rpt::ProfitFill& fill, const std::shared_ptr<const CostHistory>& history,
                 vel::rpt::FillDays& out, const std::function<bool()>& work)
{
    std::vector<vel::rpt::FillDays> parts(runs.size());
    std::vector<std::string> failed(runs.size()), errors(runs.size());
    bool worked = false;
    const bool ok = vel::db::ReadInParallel(db, static_cast<int>(runs.size()) + 1, [&](int k, sqlite3* own) {
        if (k == 0) return worked = work();
        const auto n = static_cast<size_t>(k - 1);
        return (!history || CostLookup::Define(own, history)) &&
               tables.Digest(own, fill, runs[n], parts[n], failed[n], errors[n]);
    });
    if (!ok || !worked) return false;
    out = vel::rpt::FillDays();
    for (vel::rpt::FillDays& part : parts) {
        out.keyed = out.keyed && part.keyed;
        for (auto& [day, digest] : part.days) out.keyed = out.days.emplace(day, digest).second && out.keyed;
    }
    return true;
}

// The lines of `range` copied on db as ProfitTables::Copy does; a long
// range's days are digested meanwhile by readers of their own, half of
// `readers`: the copy is the longer work and keeps a processor.
bool CopyDays(sqlite3* db, const vel::rpt::ProfitTables& tables, const vel::rpt::ProfitFill& fill,
              const vel::db::DayRun& range, int readers, const std::shared_ptr<const CostHistory>& history,
              vel::rpt::FillDays& written, std::string& failed, std::string& error)
{
    constexpr int kMonth = 31;
    const std::vector<vel::db::DayRun> runs = vel::db::SplitDays(range.from, range.to, readers / 2);
    if (runs.size() <= 1 || vel::db::SplitDays(range.from, range.to, kMonth + 1).size() <= kMonth)
        return tables.Copy(db, fill, range, written, failed, error);
    vel::rpt::FillDays copied, digested;
    bool copiedWhole = false;
    if (!WithDigests(db, runs, tables, fill, history, digested, [&] {
            return copiedWhole = tables.Copy(db, fill, range, copied, failed, error, false);
        })) {
        // Rows copied without digests are never noted.
        written.keyed = false;
        return copiedWhole;
    }
    written.keyed = written.keyed && copied.keyed && digested.keyed && copied.days.size() == digested.days.size();
    for (auto& [day, rows] : copied.days) {
        const auto d = digested.days.find(day);
        if (d == digested.days.end() || d->second.rows != rows.rows) {
            written.keyed = false;
        } else {
            rows.digest = d->second.digest;
        }
        written.days.insert_or_assign(day, rows);
    }
    return true;
}

// The first day whose rows differ between the days noted and those of
// now; empty when none does.
std::string FirstChangedDay(const vel::rpt::FillDays& noted, const vel::rpt::FillDays& now)
{
    auto a = noted.days.begin(), b = now.days.begin();
    while (a != noted.days.end() || b != now.days.end()) {
        if (a == noted.days.end()) return b->first;
        if (b == now.days.end()) return a->first;
        if (a->first != b->first) return std::min(a->first, b->first);
        if (a->second.rows != b->second.rows || a->second.digest != b->second.digest) return a->first;
        ++a;
        ++b;
    }
    return {};
}

} // namespace

int CRptCenterBLL::FillSaleProfitData(const CString& strBegin, const CString& strEnd, const CString& strUserName)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    // The salesperson is the bill's: the sale line names none.
    vel::rpt::ProfitFill fill{strBegin.ToUtf8(), vel::db::EndOfDay(strEnd.ToUtf8()), !strUserName.IsEmpty(),
                              strUserName.ToUtf8(), {}};
    sqlite3* h = db->m_db.getHandle();
    const CString costSetting = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"SALECOSTINPUTSET", L"0");
    const std::string fillKey = fill.begin + '\x1f' + fill.end + '\x1f' + (fill.byUser ? "1" : "0") + fill.user + '\x1f' +
                                costSetting.ToUtf8();
    // The same fill asked for again with nothing changed: its rows stand.
    if (vel::rpt::FillKept(h, fillKey)) return 1;
    // After a change the rows of the days before the first day it reached
    // stand: the connection's triggers or else the days' digests tell which
    // day that is.
    const sqlite3_int64 version = vel::rpt::DataVersion(h);
    vel::rpt::FillDays noted, now;
    const bool haveDays = vel::rpt::NotedDays(h, fillKey, noted);
    vel::rpt::ProfitTables tables;
    std::shared_ptr<const CostHistory> history;
    std::string copyFailed, copyError;
    bool priced = false, counted = false;
    std::exception_ptr raised;
    // Only this connection wrote since the last fill: its triggers tell the
    // first day it reached, and the rows need neither counting nor comparing.
    const bool touched = haveDays && noted.touched;
    // The tables the lines are joined to are read in parts on connections
    // of their own while the last fill is deleted (a year's takes a second
    // or two), or its rows are counted.
    constexpr int jobs = vel::rpt::kProfitTableParts;
    const int runs = std::min(1 + jobs, vel::db::ReaderCount(h));
    std::array<bool, jobs> read{};
    std::array<std::string, jobs> partFailed, partError;
    tables.Start();
    tables.Split(h);
    auto job = [&](int k, sqlite3* own) { read[k] = tables.ReadPart(k, own, fill, partFailed[k], partError[k]); };
    vel::db::ReadInParallel(h, runs, [&](int run, sqlite3* own) {
        if (run > 0) {
            for (int k = run - 1; k < jobs; k += runs - 1) job(k, own);
            return true;
        }
        try {
            if (!haveDays) DeleteProfitRows(db);
            else if (!touched) counted = vel::rpt::TableRows(h) == noted.tableRows;
            // Each line is priced as it is copied; without the history in
            // memory the copy keeps the entered cost and one update prices
            // the table.
            const CString cost = LineCostSql(&history);
            priced = cost.Find(L"SELECT") < 0;
            fill.cost = (priced ? cost : CString(L"(A.SaleCost + A.Bonus)")).ToUtf8();
        } catch (...) {
            raised = std::current_exception();
        }
        if (runs == 1 && !raised)
            for (int k = 0; k < jobs; ++k) job(k, own);
        return true;
    });
    if (raised) std::rethrow_exception(raised);
    CString failed, error;
    for (int part = 0; part < vel::rpt::kProfitTableParts; ++part)
        if (!read[part]) {
            LogFailure(CString(partFailed[part]), CString(partError[part]));
            return 0;
        }
    if (!tables.Join() && !tables.Read(h, fill, copyFailed, copyError)) {
        LogFailure(CString(copyFailed), CString(copyError));
        return 0;
    }
    // The days' digests are read by as many readers as the machine has
    // processors, up to 8 (counted here: a transaction open keeps to one).
    const int readers = vel::db::DayReaders(h, fill.begin, fill.end, 8);
    // Rows priced by the update afterwards have no digest of their cost.
    const bool compared =
        haveDays && priced &&
        (touched || (counted &&
                     WithDigests(h, vel::db::SplitDays(fill.begin, fill.end, readers), tables, fill, history, now,
                                 [] { return true; }) &&
                     now.keyed));
    // A year's rows are a log far past its mark: its copy into the file is
    // left to the checkpointer's thread.
    vel::db::WalCheckpointer::LeaveCopyToThread copyLater;
    vel::rpt::FillDays written;
    const bool ok = vel::db::InTransaction(
        [&] {
            vel::db::DayRun range{fill.begin, fill.end, true};
            // The table's rows are written without a trigger firing for each.
            vel::rpt::StopWatchingWorkTable(h);
            // Nothing committed by another since the days were compared.
            if (compared && vel::rpt::DataVersion(h) == version) {
                written = std::move(noted);
                const std::string day = touched ? written.from : FirstChangedDay(written, now);
                if (day.empty()) {
                    range.from.clear();
                } else {
                    const auto from = written.days.lower_bound(day);
                    if (from != written.days.end()) DeleteProfitRows(db, from->second.first);
                    written.days.erase(from, written.days.end());
                    range.from = std::max(range.from, day);
                }
            } else if (haveDays) {
                DeleteProfitRows(db);
                // The small tables, too, may have changed since they were read.
                if (compared && !tables.Read(h, fill, copyFailed, copyError)) {
                    failed = CString(copyFailed);
                    error = CString(copyError);
                    return false;
                }
            }
            if (!range.from.empty() &&
                !CopyDays(h, tables, fill, range, priced ? readers : 1, history, written, copyFailed, copyError)) {
                failed = CString(copyFailed);
                error = CString(copyError);
                return false;
            }
            if (!priced) {
                failed = SaleProfitCostSql();
                db->ExecDML(failed);
                vel::rpt::ForgetDays(h);
            } else if (!vel::rpt::NoteDays(h, fillKey, written)) {
                vel::rpt::ForgetDays(h);
            }
            failed.Empty();
            // Not noted, the next fill is simply made anew.
            vel::rpt::NoteFill(h, fillKey);
            return true;
        },
        &error);
    if (!ok) {
        LogFailure(failed, error);
        // As a fill made whole: no rows of the last one are left to pass
        // for this one's.
        if (haveDays) DeleteProfitRows(db);
    }
    return ok ? 1 : 0;
}

double CRptCenterBLL::GetCostPriceAtDate(const CString& strProdID, const CString& strItemID, const CString& strDate)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    const wchar_t* const queries[] = {
        L"SELECT Price FROM T_ProdCost WHERE ProdID=? AND ProdItemID=? AND ChangeDate<=?"
        L" ORDER BY ChangeDate DESC ,ID DESC LIMIT 1",
        L"SELECT Price FROM T_ProdCost WHERE ProdID=? AND ProdItemID=? AND ChangeDate >?"
        L" ORDER BY ChangeDate ASC,ID ASC LIMIT 1",
    };
    // A change without a price says nothing: the next rule answers, as in
    // the statements that price the reports' lines.
    for (const wchar_t* sql : queries) {
        CppSQLite3Query q = db->QueryBound(sql, {strProdID, strItemID, strDate});
        if (!q.eof() && !q.fieldIsNull(0)) return q.getFloatField(0, 0.0);
    }
    return 0;
}

std::vector<CRptCenterBLL::SaleProfitRow> CRptCenterBLL::GetSaleProfitRows(const CString& strBegin,
                                                                           const CString& strEnd,
                                                                           const CString& strMode, CString strKeyword)
{
    BlockList<ProfitGroup> groups;
    std::vector<uint32_t> ordered;
    ItemGroups found;
    Failure failed;
    sqlite3* db = CDBAdapter::GetInstance()->m_db.getHandle();
    const bool byCust = strMode == L"CUST", byBill = strMode == L"BILL";
    ViewRows view;
    // By product each row is its group's alone: the rows are put in the
    // order of their keys where they are ordered by amount.
    const bool byProd = strMode == L"PROD";
    if (!SumSaleLines(strBegin, strEnd, strMode, groups, ordered, found, failed, byCust || byBill ? nullptr : &view,
                      !byProd)) {
        LogFailure(failed.sql, failed.error);
        return {};
    }
    CUtil::GetSafeString(strKeyword);
    const std::string pattern = strKeyword.IsEmpty() ? std::string() : "%" + strKeyword.ToUtf8() + "%";
    // As LIKE: no value never matches.
    auto like = [&](const std::string& t) { return sqlite3_strlike(pattern.c_str(), t.c_str(), 0) == 0; };
    std::vector<SaleProfitRow> rows;
    std::vector<SqlNum> sales; // the rows' amounts as the engine orders them
    std::vector<uint32_t> rowGroup; // by product: the rows' groups
    // A row per group at most (by category far fewer): a year's hundred
    // thousand are not copied as the arrays grow.
    if (byCust || byBill || byProd) {
        rows.reserve(ordered.size());
        sales.reserve(ordered.size());
    }
    if (byProd) rowGroup.reserve(ordered.size());
    auto add = [&](SaleProfitRow row, const SqlNum& count, const SqlNum& sale, const SqlNum& cost,
                   const SqlNum& profit) {
        row.count = Real(count);
        row.sale = Real(sale);
        row.cost = Real(cost);
        row.profit = Real(profit);
        rows.push_back(std::move(row));
        sales.push_back(sale);
    };
    if (byCust || byBill) {
        for (const uint32_t n : ordered) {
            const ProfitGroup& g = groups[n];
            if (!pattern.empty() && (g.key1.null || !like(g.key1.text))) continue;
            SaleProfitRow row;
            if (byBill)
                row.SetTexts({{SaleProfitRow::BillDate, g.billDate.text},
                              {SaleProfitRow::BillCode, g.key1.text},
                              {SaleProfitRow::CustName, g.custName.text}});
            else
                row.SetTexts({{SaleProfitRow::CustName, g.key1.text}});
            add(std::move(row), Stored(g.count), Stored(g.sale), Stored(g.cost), Stored(g.profit));
        }
    } else {
        ProductJoin join;
        if (!join.Read(db, found, groups.size(), byProd, &view, failed)) {
            LogFailure(failed.sql, failed.error);
            return {};
        }
        found = ItemGroups();
        if (view.read) view = ViewRows();
        // A group once per view row of its item and category row of that
        // one's category (or once, without either), as the joins meet them.
        auto combos = [&](uint32_t group, auto&& f) {
            for (uint32_t v = join.first[group];; v = join.next[v]) {
                const uint32_t type = v == UINT32_MAX ? TextIndex::kNone : join.type[v];
                for (uint32_t t = type == TextIndex::kNone ? UINT32_MAX : join.typeFirst[type];;
                     t = join.typeNext[t]) {
                    f(type, t);
                    if (t == UINT32_MAX || join.typeNext[t] == UINT32_MAX) break;
                }
                if (v == UINT32_MAX || join.next[v] == UINT32_MAX) break;
            }
        };
        static const ProductJoin::Category kNoCategory;
        auto category = [&](uint32_t t) -> const ProductJoin::Category& {
            return t == UINT32_MAX ? kNoCategory : join.categories[t];
        };
        if (byProd) {
            // One row per group, in the order of their keys.
            for (const uint32_t n : ordered) {
                const ProfitGroup& g = groups[n];
                SqlSum count, sale, cost, profit;
                uint32_t lastType = UINT32_MAX;
                combos(n, [&](uint32_t, uint32_t t) {
                    count.Add(Stored(g.count));
                    sale.Add(Stored(g.sale));
                    cost.Add(Stored(g.cost));
                    profit.Add(Stored(g.profit));
                    lastType = t; // columns outside the grouping show the last row's
                });
                static const ProductJoin::Facts kNoFacts;
                const ProductJoin::Facts& f = join.first[n] == UINT32_MAX ? kNoFacts : join.facts[n];
                if (!pattern.empty() && !like(f.code) && (g.prodName.null || !like(g.prodName.text)) && !like(f.sku))
                    continue;
                SaleProfitRow row;
                row.SetTexts({{SaleProfitRow::ProdName, g.prodName.text},
                              {SaleProfitRow::ProdCode, f.code},
                              {SaleProfitRow::SKUVal, f.sku},
                              {SaleProfitRow::UnitName, f.unit},
                              {SaleProfitRow::TypeFullName, category(lastType).fullName}});
                add(std::move(row), Stored(count), Stored(sale), Stored(cost), Stored(profit));
                rowGroup.push_back(n);
            }
        } else {
            // Per category id of the view: the items it lists first, then
            // the others under no id, each in the order of their keys.
            struct Regroup {
                uint32_t type = TextIndex::kNone, lastCategory = UINT32_MAX;
                SqlSum count, sale, cost, profit;
            };
            std::vector<Regroup> regroups;
            std::vector<uint32_t> regroupOf(join.typeIds.Size() + 1, UINT32_MAX); // by type number, none last
            for (int pass = 0; pass < 2; ++pass)
                for (const uint32_t n : ordered) {
                    if ((join.first[n] != UINT32_MAX) != (pass == 0)) continue;
                    const ProfitGroup& g = groups[n];
                    combos(n, [&](uint32_t type, uint32_t t) {
                        uint32_t& at = regroupOf[type == TextIndex::kNone ? join.typeIds.Size() : type];
                        if (at == UINT32_MAX) {
                            at = static_cast<uint32_t>(regroups.size());
                            Regroup fresh;
                            fresh.type = type;
                            regroups.push_back(fresh);
                        }
                        Regroup& r = regroups[at];
                        r.lastCategory = t;
                        r.count.Add(Stored(g.count));
                        r.sale.Add(Stored(g.sale));
                        r.cost.Add(Stored(g.cost));
                        r.profit.Add(Stored(g.profit));
                    });
                }
            // In the order of the category ids, no id first.
            std::stable_sort(regroups.begin(), regroups.end(), [&](const Regroup& a, const Regroup& b) {
                if (a.type == TextIndex::kNone || b.type == TextIndex::kNone)
                    return a.type == TextIndex::kNone && b.type != TextIndex::kNone;
                return join.typeIds.Text(a.type) < join.typeIds.Text(b.type);
            });
            for (const Regroup& r : regroups) {
                const ProductJoin::Category& c = category(r.lastCategory);
                if (!pattern.empty() && !like(c.name) && !like(c.fullName)) continue;
                SaleProfitRow row;
                row.SetTexts({{SaleProfitRow::TypeFullName, c.fullName}});
                add(std::move(row), Stored(r.count), Stored(r.sale), Stored(r.cost), Stored(r.profit));
            }
        }
    }
    // ORDER BY SaleAmount DESC, equal amounts kept in the order above (by
    // product, of their keys); the rows are moved into place, not copied.
    std::vector<uint32_t> order(rows.size());
    for (uint32_t n = 0; n < order.size(); ++n) order[n] = n;
    if (byProd) {
        // Each group's place among the keys, next to its row's amount: the
        // sort reads neither groups nor texts.
        std::vector<uint32_t> keyRank(groups.size());
        {
            const std::vector<uint32_t> byKey = KeyOrder(groups);
            for (uint32_t n = 0; n < byKey.size(); ++n) keyRank[byKey[n]] = n;
        }
        struct Place {
            SqlNum sale;
            uint32_t rank, row;
        };
        std::vector<Place> places(rows.size());
        for (uint32_t n = 0; n < places.size(); ++n) places[n] = {sales[n], keyRank[rowGroup[n]], n};
        std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
            if (Greater(a.sale, b.sale)) return true;
            return !Greater(b.sale, a.sale) && a.rank < b.rank;
        });
        for (uint32_t n = 0; n < places.size(); ++n) order[n] = places[n].row;
    } else {
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return Greater(sales[a], sales[b]); });
    }
    groups = {};
    for (uint32_t start = 0; start < order.size(); ++start) {
        if (order[start] == start || order[start] == UINT32_MAX) continue;
        SaleProfitRow held = std::move(rows[start]);
        uint32_t at = start;
        while (order[at] != start) {
            const uint32_t from = order[at];
            rows[at] = std::move(rows[from]);
            order[at] = UINT32_MAX;
            at = from;
        }
        rows[at] = std::move(held);
        order[at] = UINT32_MAX;
    }
    return rows;
}

CppSQLite3Query CRptCenterBLL::GetSaleProfitList(const CString& strBegin, const CString& strEnd,
                                                 const CString& strMode, CString strKeyword)
{
    CString sql, error;
    if (!SumSaleProfit(strBegin, strEnd, strMode, sql, error)) {
        LogFailure(sql, error);
        return CppSQLite3Query();
    }
    try {
        const wchar_t* const sums = L"ProdCount,0 AS SalePrice,SaleAmount,CostAmount,Profit";
        CString group;
        if (strMode == L"CUST")
            group.Format(L"SELECT '' AS BillDate,'' AS BillCode,CustName,'' AS ProdName,'' AS ProdID,'' AS ProdItemID,"
                         L"'' AS ProdCode,'' AS SKUVal,'' AS UnitName,'' AS ProdTypeID,'' AS ProdTypeName,"
                         L"'' AS ProdTypeFullName,%s FROM temp.T_SaleProfitRows",
                         sums);
        else if (strMode == L"BILL")
            group.Format(L"SELECT BillDate,BillCode,CustName,'' AS ProdName,'' AS ProdID,'' AS ProdItemID,"
                         L"'' AS ProdCode,'' AS SKUVal,'' AS UnitName,'' AS ProdTypeID,'' AS ProdTypeName,"
                         L"'' AS ProdTypeFullName,%s FROM temp.T_SaleProfitRows",
                         sums);
        else {
            // The product's code, unit and category, looked up once per item.
            // An inner join lets the product view be searched by its index
            // for each item; a left join would build the whole view first.
            // Items the view does not know keep empty product columns.
            const wchar_t* const regroup = L"SUM(I.ProdCount) AS ProdCount,0 AS SalePrice,SUM(I.SaleAmount) AS SaleAmount,"
                                           L"SUM(I.CostAmount) AS CostAmount,SUM(I.Profit) AS Profit";
            const wchar_t* const items =
                L"(SELECT G.ProdName AS ProdName,G.ProdID AS ProdID,G.ProdItemID AS ProdItemID,G.ProdCount AS ProdCount,"
                L"G.SaleAmount AS SaleAmount,G.CostAmount AS CostAmount,G.Profit AS Profit,B.ProdCode AS ProdCode,"
                L"B.SKUVal AS SKUVal,B.UnitName AS UnitName,B.TypeID AS TypeID FROM temp.T_SaleProfitRows AS G"
                L" JOIN V_PRODLISTEX AS B ON G.ProdID=B.ProdID AND G.ProdItemID=B.ProdItemID"
                L" UNION ALL SELECT G.ProdName,G.ProdID,G.ProdItemID,G.ProdCount,G.SaleAmount,G.CostAmount,G.Profit,"
                L"NULL,NULL,NULL,NULL FROM temp.T_SaleProfitRows AS G WHERE NOT EXISTS (SELECT 1 FROM V_PRODLISTEX AS B"
                L" WHERE G.ProdID=B.ProdID AND G.ProdItemID=B.ProdItemID)) AS I"
                L" LEFT JOIN T_ProdType AS P ON I.TypeID = P.ProdTypeID";
            if (strMode == L"PROD")
                group.Format(L"SELECT '' AS BillDate,'' AS BillCode,'' AS CustName,I.ProdName AS ProdName,"
                             L"I.ProdID AS ProdID,I.ProdItemID AS ProdItemID,I.ProdCode AS ProdCode,I.SKUVal AS SKUVal,"
                             L"I.UnitName AS UnitName,I.TypeID AS ProdTypeID,P.ProdTypeName AS ProdTypeName,"
                             L"P.Remark AS ProdTypeFullName,%s FROM %s GROUP BY I.ProdID,I.ProdItemID",
                             regroup, items);
            else
                group.Format(L"SELECT '' AS BillDate,'' AS BillCode,'' AS CustName,'' AS ProdName,'' AS ProdID,"
                             L"'' AS ProdItemID,'' AS ProdCode,'' AS SKUVal,'' AS UnitName,I.TypeID AS ProdTypeID,"
                             L"P.ProdTypeName AS ProdTypeName,P.Remark AS ProdTypeFullName,%s FROM %s GROUP BY I.TypeID",
                             regroup, items);
        }
        CUtil::GetSafeString(strKeyword);
        const CString key = SqlEscape(strKeyword);
        CString where;
        if (!key.IsEmpty()) {
            if (strMode == L"CUST") where.Format(L" WHERE CustName LIKE '%%%s%%'", key.GetString());
            else if (strMode == L"BILL") where.Format(L" WHERE BillCode LIKE '%%%s%%'", key.GetString());
            else if (strMode == L"PROD")
                where.Format(L" WHERE (ProdCode LIKE '%%%s%%' OR ProdName LIKE '%%%s%%' OR SKUVal LIKE '%%%s%%')",
                             key.GetString(), key.GetString(), key.GetString());
            else
                where.Format(L" WHERE (ProdTypeName LIKE '%%%s%%' OR ProdTypeFullName LIKE '%%%s%%')", key.GetString(),
                             key.GetString());
        }
        sql.Format(L"SELECT BillDate,BillCode,CustName,ProdName,ProdID,ProdItemID,ProdCode,SKUVal,ProdCount,UnitName,"
                   L"ProdTypeID,ProdTypeName,ProdTypeFullName,SalePrice,SaleAmount,CostAmount,Profit FROM (%s)%s"
                   L" ORDER BY %s DESC",
                   group.GetString(), where.GetString(), L"SaleAmount");
        return CDBAdapter::GetInstance()->ExecQuery(sql);
    } catch (CppSQLite3Exception& e) {
        LogFailure(sql, e.errorMessage());
        return CppSQLite3Query();
    }
}

namespace {

// The values a sum takes, in the order its lines were read: each line's
// group and value. Runs read apart keep their own and are added up in the
// runs' order, so that a sum of reals comes out to the bit as one reader's.
class LineValues {
public:
    void Add(uint32_t group, const SqlNum& v)
    {
        m_tags.push_back(group << 2 | (v.null ? 0u : v.isInt ? 1u : 2u));
        m_bits.push_back(v.isInt ? std::bit_cast<uint64_t>(v.i) : std::bit_cast<uint64_t>(v.r));
    }
    template <class F> void ForEach(F&& f) const
    {
        for (size_t n = 0; n < m_tags.size(); ++n) {
            const uint32_t kind = m_tags[n] & 3;
            f(m_tags[n] >> 2, kind == 0   ? SqlNum()
                              : kind == 1 ? SqlNum::Int(std::bit_cast<sqlite3_int64>(m_bits[n]))
                                          : SqlNum::Dbl(std::bit_cast<double>(m_bits[n])));
        }
    }

private:
    std::vector<uint32_t> m_tags;
    std::vector<uint64_t> m_bits;
};

// Runs a statement with text parameters; `row` gets each row and may stop
// the read by returning false.
template <class F>
bool EachRow(sqlite3* db, const char* sql, const std::vector<std::string_view>& params, Failure& failed, F&& row)
{
    Stmt read(db, sql);
    if (!read.p) return Fail(db, sql, failed);
    int n = 0;
    for (const std::string_view p : params)
        sqlite3_bind_text(read.p, ++n, p.data(), static_cast<int>(p.size()), SQLITE_STATIC);
    int rc;
    while ((rc = sqlite3_step(read.p)) == SQLITE_ROW)
        if (!row(read.p)) return true;
    return rc == SQLITE_DONE || Fail(db, sql, failed);
}

// Each run's failure, the first one reported.
struct RunFailures {
    std::vector<Failure> runs;
    std::vector<char> failed;
    explicit RunFailures(size_t n) : runs(n), failed(n, 0) {}
    bool Report(Failure& out) const
    {
        for (size_t k = 0; k < runs.size(); ++k)
            if (failed[k]) {
                out = runs[k];
                return false;
            }
        out = {L"", L"a reader could not open the shop"};
        return false;
    }
};

// Every sale line, whatever its date, in the order of the date index (lines
// without a date first), cut into runs of days that ReadInParallel reads on
// connections of their own: each run's statements and their parameters.
struct AllDaysRuns {
    struct Part {
        std::string sql;
        std::vector<std::string> params;
    };
    std::vector<std::vector<Part>> runs;

    static bool Make(sqlite3* db, const std::string& columns, AllDaysRuns& out, Failure& failed)
    {
        std::vector<vel::db::DayRun> days(1);
        if (const int readers = vel::db::ReaderCount(db); readers > 1) {
            std::string first, last;
            const char* bounds[] = {"SELECT MIN(SaleDate) FROM T_SaleList WHERE SaleDate>=''",
                                    "SELECT MAX(SaleDate) FROM T_SaleList WHERE SaleDate>=''"};
            for (std::string* bound : {&first, &last})
                if (!EachRow(db, bounds[bound == &last], {}, failed, [&](sqlite3_stmt* s) {
                        bound->assign(Text(s, 0));
                        return false;
                    }))
                    return false;
            days = vel::db::SplitDays(first, last, readers);
        }
        const std::string select = "SELECT " + columns + " FROM T_SaleList WHERE ";
        const std::string order = " ORDER BY SaleDate,ID";
        out.runs.assign(days.size(), {});
        for (size_t k = 0; k < days.size(); ++k) {
            std::vector<Part>& parts = out.runs[k];
            if (k == 0) parts.push_back({select + "SaleDate IS NULL ORDER BY ID", {}});
            if (days.size() == 1) parts.push_back({select + "SaleDate IS NOT NULL" + order, {}});
            else if (k == 0) parts.push_back({select + "SaleDate<?" + order, {days[1].from}});
            else if (k + 1 < days.size())
                parts.push_back({select + "SaleDate>=? AND SaleDate<?" + order, {days[k].from, days[k + 1].from}});
            else parts.push_back({select + "SaleDate>=?" + order, {days[k].from}});
        }
        return true;
    }
};

// What the period's purchased products and items sold, ever, at their
// bills' discounts, put in temp.T_PurchaseSold: the sums of
//     SELECT C.SaleCode,C.SaleItemID,SUM(C.SaleAmount*IFNULL(SB.DiscountRate,1)) FROM T_SaleList AS C
//     JOIN T_Sale AS SB ON C.SaleBillCode=SB.BillCode GROUP BY C.SaleCode,C.SaleItemID
// for those items, each line read once, on several connections at once.
// Their rows of the product view go in temp.T_PurchaseProds, found by the
// view's indexes: a left join of the view would build all of it.
bool FillPurchaseSold(sqlite3* db, const std::string& begin, const std::string& end, Failure& failed)
{
    PairIndex items;
    std::vector<std::pair<std::string, std::string>> itemTexts;
    if (!EachRow(db,
                 "SELECT ProdCode,ProdItemID FROM T_PurchaseList WHERE BillDate>=? AND BillDate<=? AND IsSystem =0"
                 " AND ProdCode IS NOT NULL AND ProdItemID IS NOT NULL",
                 {begin, end}, failed, [&](sqlite3_stmt* s) {
                     bool added = false;
                     items.Add(Text(s, 0), Text(s, 1), added);
                     if (added) itemTexts.emplace_back(Text(s, 0), Text(s, 1));
                     return true;
                 }))
        return false;
    items.Freeze();
    // IFNULL(SB.DiscountRate,1) by bill.
    TextIndex bills;
    std::vector<SqlNum> rates;
    if (!EachRow(db, "SELECT BillCode,DiscountRate FROM T_Sale WHERE BillCode IS NOT NULL", {}, failed,
                 [&](sqlite3_stmt* s) {
                     bool added = false;
                     bills.Add(Text(s, 0), added);
                     const SqlNum rate = SqlNum::Of(sqlite3_column_value(s, 1));
                     if (added) rates.push_back(rate.null ? SqlNum::Int(1) : rate);
                     return true;
                 }))
        return false;
    AllDaysRuns runs;
    if (!itemTexts.empty() && !AllDaysRuns::Make(db, "SaleCode,SaleItemID,SaleAmount,SaleBillCode", runs, failed))
        return false;
    const char* const prepare[] = {
        "CREATE TEMP TABLE IF NOT EXISTS T_PurchaseSold(SaleCode TEXT,SaleItemID TEXT,SaleAmount,"
        "PRIMARY KEY(SaleCode,SaleItemID))",
        "CREATE TEMP TABLE IF NOT EXISTS T_PurchaseProds(ProdID TEXT,ProdItemID TEXT,ProdCode,ProdName,SKUVal,"
        "UnitName,TypeID)",
        "CREATE INDEX IF NOT EXISTS temp.T_PurchaseProdsKey ON T_PurchaseProds(ProdID,ProdItemID)",
        "SAVEPOINT PurchaseSold", "DELETE FROM temp.T_PurchaseSold", "DELETE FROM temp.T_PurchaseProds"};
    for (const char* one : prepare)
        if (sqlite3_exec(db, one, nullptr, nullptr, nullptr) != SQLITE_OK) return Fail(db, one, failed);
    // The items' rows of the view, on the caller's connection while the
    // lines are read on others (with one reader, before them). A product's
    // rows keep the view's order: its tables are searched by the same
    // indexes the whole view is read with.
    const char* prods = "INSERT INTO temp.T_PurchaseProds SELECT B.ProdID,B.ProdItemID,B.ProdCode,B.ProdName,B.SKUVal,"
                        "B.UnitName,B.TypeID FROM (SELECT DISTINCT ProdCode,ProdItemID FROM T_PurchaseList"
                        " WHERE BillDate>=?1 AND BillDate<=?2 AND IsSystem =0) AS K"
                        " JOIN V_PRODLISTEX AS B ON K.ProdCode=B.ProdID AND K.ProdItemID=B.ProdItemID";
    if (runs.runs.size() > 1) runs.runs.insert(runs.runs.begin(), std::vector<AllDaysRuns::Part>());
    if (runs.runs.empty()) runs.runs.emplace_back();
    std::vector<LineValues> values(runs.runs.size());
    RunFailures failures(runs.runs.size());
    const bool read = vel::db::ReadInParallel(db, static_cast<int>(runs.runs.size()), [&](int k, sqlite3* conn) {
        if (k == 0 && !EachRow(conn, prods, {begin, end}, failures.runs[k], [](sqlite3_stmt*) { return true; })) {
            failures.failed[k] = 1;
            return false;
        }
        std::string lastBill;
        bool haveLast = false, lastFound = false;
        SqlNum lastRate;
        for (const AllDaysRuns::Part& part : runs.runs[k]) {
            const std::vector<std::string_view> params(part.params.begin(), part.params.end());
            const bool ok = EachRow(conn, part.sql.c_str(), params, failures.runs[k], [&](sqlite3_stmt* s) {
                if (sqlite3_column_type(s, 0) == SQLITE_NULL || sqlite3_column_type(s, 1) == SQLITE_NULL) return true;
                const uint32_t item = items.Find(Text(s, 0), Text(s, 1));
                if (item == PairIndex::kNone) return true;
                // A line whose bill is gone is left out, as in the other sales reports.
                if (sqlite3_column_type(s, 3) == SQLITE_NULL) return true;
                const std::string_view bill = Text(s, 3);
                if (!haveLast || bill != lastBill) {
                    const uint32_t n = bills.Find(bill);
                    lastFound = n != TextIndex::kNone;
                    if (lastFound) lastRate = rates[n];
                    lastBill.assign(bill);
                    haveLast = true;
                }
                if (!lastFound) return true;
                values[k].Add(item, SqlNum::Of(sqlite3_column_value(s, 2)) * lastRate);
                return true;
            });
            if (!ok) {
                failures.failed[k] = 1;
                return false;
            }
        }
        return true;
    }, {}, vel::db::Moment::One);
    bool ok = read || failures.Report(failed);
    std::vector<SqlSum> sums(itemTexts.size());
    std::vector<char> sold(itemTexts.size(), 0);
    for (const LineValues& v : values)
        v.ForEach([&](uint32_t item, const SqlNum& x) {
            sold[item] = 1;
            sums[item].Add(x);
        });
    const char* ins = "INSERT INTO temp.T_PurchaseSold VALUES(?,?,?)";
    if (ok) {
        Stmt insert(db, ins);
        ok = insert.p != nullptr;
        for (size_t n = 0; ok && n < itemTexts.size(); ++n) {
            if (!sold[n]) continue;
            sqlite3_reset(insert.p);
            const auto& [code, item] = itemTexts[n];
            sqlite3_bind_text(insert.p, 1, code.data(), static_cast<int>(code.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert.p, 2, item.data(), static_cast<int>(item.size()), SQLITE_STATIC);
            sums[n].Bind(insert.p, 3);
            ok = sqlite3_step(insert.p) == SQLITE_DONE;
        }
        if (!ok) Fail(db, ins, failed);
    }
    sqlite3_exec(db, ok ? "RELEASE PurchaseSold" : "ROLLBACK TO PurchaseSold; RELEASE PurchaseSold", nullptr,
                 nullptr, nullptr);
    return ok;
}

// A value as a part of a group's key: values the engine groups together
// give the same bytes (an integer and a real of the same value alike).
void AppendValueKey(sqlite3_value* v, std::string& key)
{
    auto integer = [&](sqlite3_int64 i) {
        key += 'I';
        key.append(reinterpret_cast<const char*>(&i), sizeof i);
    };
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: key += 'N'; break;
    case SQLITE_INTEGER: integer(sqlite3_value_int64(v)); break;
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(v);
        if (d >= -9.2e18 && d <= 9.2e18 && static_cast<double>(static_cast<sqlite3_int64>(d)) == d) {
            integer(static_cast<sqlite3_int64>(d));
        } else {
            key += 'R';
            key.append(reinterpret_cast<const char*>(&d), sizeof d);
        }
        break;
    }
    default: {
        key += sqlite3_value_type(v) == SQLITE_TEXT ? 'T' : 'B';
        const std::string_view bytes = Text(v);
        AppendLength(key, bytes.size());
        key += bytes;
    }
    }
}

using vel::rpt::ValueCopy;

// temp.T_EmpProdRows emptied for the rows of a commission, in a savepoint
// that EndEmpProdRows keeps or undoes.
bool StartEmpProdRows(sqlite3* db, Failure& failed)
{
    const char* const prepare[] = {
        ("CREATE TEMP TABLE IF NOT EXISTS T_EmpProdRows(ProdName TEXT,UserID INTEGER,Remark TEXT,ProdID TEXT,"
         "ProdItemID TEXT,Amount)"),
        "SAVEPOINT EmpProdRows", "DELETE FROM temp.T_EmpProdRows"};
    for (const char* one : prepare)
        if (sqlite3_exec(db, one, nullptr, nullptr, nullptr) != SQLITE_OK) return Fail(db, one, failed);
    return true;
}

bool EndEmpProdRows(sqlite3* db, bool ok)
{
    sqlite3_exec(db, ok ? "RELEASE EmpProdRows" : "ROLLBACK TO EmpProdRows; RELEASE EmpProdRows", nullptr, nullptr,
                 nullptr);
    return ok;
}

// The period's sale lines summed per salesperson and product name into
// temp.T_EmpProdRows, as
//     SELECT A.SaleContent,B.UserID,A.Remark,A.SaleCode,A.SaleItemID,SUM(A.SaleAmount*B.DiscountRate)
//     FROM T_SaleList AS A JOIN T_Sale AS B ON A.SaleID=B.SaleID WHERE A.IsSystem <> 1 AND B.BillCode <> ''
//     AND A.SaleDate>=? AND A.SaleDate<=? GROUP BY B.UserID,A.SaleContent
// gives them: its sums in the order of the date index, the texts of each
// group's first line there (the grouping sorts lines of one group in the
// order read, and shows the first's). The lines are read on several
// connections at once.
bool SumEmployeeProducts(sqlite3* db, const std::string& begin, const std::string& end, Failure& failed)
{
    struct Bill {
        std::string userKey;
        ValueCopy user;
        SqlNum rate;
    };
    std::vector<Bill> bills;
    absl::flat_hash_map<sqlite3_int64, uint32_t> billOf; // by SaleID
    if (!EachRow(db, "SELECT SaleID,UserID,DiscountRate FROM T_Sale WHERE BillCode <> ''", {}, failed,
                 [&](sqlite3_stmt* s) {
                     Bill b;
                     AppendValueKey(sqlite3_column_value(s, 1), b.userKey);
                     b.user.reset(sqlite3_value_dup(sqlite3_column_value(s, 1)));
                     b.rate = SqlNum::Of(sqlite3_column_value(s, 2));
                     if (billOf.try_emplace(sqlite3_column_int64(s, 0), static_cast<uint32_t>(bills.size())).second)
                         bills.push_back(std::move(b));
                     return true;
                 }))
        return false;
    // Each run's groups (by key, in the order met) with their bill and first
    // line, and its lines' values.
    struct Run {
        TextIndex keys;
        std::vector<uint32_t> bill;
        std::vector<sqlite3_int64> firstLine;
        LineValues values;
    };
    const int readers = vel::db::ReaderCount(db);
    const std::vector<vel::db::DayRun> days = vel::db::SplitDays(begin, end, readers);
    std::vector<Run> runs(days.size());
    RunFailures failures(days.size());
    const bool read = vel::db::ReadInParallel(db, static_cast<int>(days.size()), [&](int k, sqlite3* conn) {
        Run& run = runs[k];
        std::string key;
        // A bill's lines come together, often of one name: their group is
        // the last line's when bill and name (a text or none) are the same.
        uint32_t lastBill = UINT32_MAX, lastGroup = 0;
        int lastType = SQLITE_NULL;
        std::string lastName;
        const bool ok = EachRow(
            conn,
            days[k].toIncluded ? "SELECT SaleID,SaleContent,SaleAmount,ID FROM T_SaleList WHERE SaleDate>=? AND"
                                 " SaleDate<=? AND IsSystem <> 1 ORDER BY SaleDate,ID"
                               : "SELECT SaleID,SaleContent,SaleAmount,ID FROM T_SaleList WHERE SaleDate>=? AND"
                                 " SaleDate<? AND IsSystem <> 1 ORDER BY SaleDate,ID",
            {days[k].from, days[k].to}, failures.runs[k], [&](sqlite3_stmt* s) {
                if (sqlite3_column_type(s, 0) != SQLITE_INTEGER) return true;
                const auto found = billOf.find(sqlite3_column_int64(s, 0));
                if (found == billOf.end()) return true;
                const Bill& b = bills[found->second];
                const int type = sqlite3_column_type(s, 1);
                const bool plain = type == SQLITE_TEXT || type == SQLITE_NULL;
                const std::string_view name = type == SQLITE_TEXT ? Text(s, 1) : std::string_view();
                uint32_t group = lastGroup;
                if (!plain || found->second != lastBill || type != lastType || name != lastName) {
                    key.assign(b.userKey);
                    AppendValueKey(sqlite3_column_value(s, 1), key);
                    bool added = false;
                    group = run.keys.Add(key, added);
                    if (added) {
                        run.bill.push_back(found->second);
                        run.firstLine.push_back(sqlite3_column_int64(s, 3));
                    }
                    lastBill = plain ? found->second : UINT32_MAX;
                    lastType = type;
                    lastName.assign(name);
                    lastGroup = group;
                }
                run.values.Add(group, SqlNum::Of(sqlite3_column_value(s, 2)) * b.rate);
                return true;
            });
        failures.failed[k] = ok ? 0 : 1;
        return ok;
    }, {}, vel::db::Moment::One);
    if (!read) return failures.Report(failed);
    // The runs' groups joined in the runs' order: the first run's first
    // line is the group's first.
    struct Group {
        uint32_t bill;
        sqlite3_int64 firstLine;
        SqlSum amount;
    };
    TextIndex keys;
    std::vector<Group> groups;
    for (Run& run : runs) {
        std::vector<uint32_t> joined(run.keys.Size());
        for (uint32_t n = 0; n < run.keys.Size(); ++n) {
            bool added = false;
            joined[n] = keys.Add(run.keys.Text(n), added);
            if (added) groups.push_back({run.bill[n], run.firstLine[n], {}});
        }
        run.values.ForEach([&](uint32_t n, const SqlNum& v) { groups[joined[n]].amount.Add(v); });
        run = Run();
    }
    if (!StartEmpProdRows(db, failed)) return false;
    const char* lineSql = "SELECT SaleContent,Remark,SaleCode,SaleItemID FROM T_SaleList WHERE ID=?";
    const char* insertSql = "INSERT INTO temp.T_EmpProdRows VALUES(?,?,?,?,?,?)";
    bool ok;
    {
        Stmt line(db, lineSql), insert(db, insertSql);
        ok = line.p && insert.p;
        if (!ok) Fail(db, line.p ? insertSql : lineSql, failed);
        for (size_t n = 0; ok && n < groups.size(); ++n) {
            const Group& g = groups[n];
            sqlite3_reset(line.p);
            sqlite3_bind_int64(line.p, 1, g.firstLine);
            if (sqlite3_step(line.p) != SQLITE_ROW) {
                ok = Fail(db, lineSql, failed);
                break;
            }
            sqlite3_reset(insert.p);
            sqlite3_bind_value(insert.p, 1, sqlite3_column_value(line.p, 0));
            sqlite3_bind_value(insert.p, 2, bills[g.bill].user.get());
            for (int c = 1; c <= 3; ++c) sqlite3_bind_value(insert.p, 2 + c, sqlite3_column_value(line.p, c));
            g.amount.Bind(insert.p, 6);
            ok = sqlite3_step(insert.p) == SQLITE_DONE || Fail(db, insertSql, failed);
        }
    }
    return EndEmpProdRows(db, ok);
}

// A text column's value as a part of a group's key, as a column of text
// affinity holds it: numbers as their texts.
void AppendTextKey(sqlite3_stmt* s, int col, std::string& key)
{
    const int type = sqlite3_column_type(s, col);
    if (type == SQLITE_NULL) {
        key += 'N';
        return;
    }
    key += type == SQLITE_BLOB ? 'B' : 'T';
    const std::string_view bytes = Text(s, col);
    AppendLength(key, bytes.size());
    key += bytes;
}

// The period's lines as the profit work table holds them and the
// commissions on profit read them back from it:
//     SELECT B.UserID,[A.ProdName,]SUM(A.ProdCount*(A.SalePrice-A.CostPrice)) FROM T_SaleProfitData AS A
//     JOIN T_Sale AS B ON A.BillCode=B.BillCode GROUP BY B.UserID[,A.ProdName]
// after FillSaleProfitData(begin, end, user), summed per salesperson (and
// product name) into temp.T_EmpProdRows, each line read once and none
// written. A line counts as often as the fill copies it (once per row of
// the product view and category, and of its bill's extension), in the
// order of the date index, each group with the product of its first line.
// The lines are read on several connections at once.
bool SumEmployeeProfits(sqlite3* db, const std::string& begin, const std::string& end, const std::string& user,
                        bool byName, Failure& failed)
{
    const bool entered = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"SALECOSTINPUTSET", L"0") == L"1";
    const bool byUser = !user.empty();
    struct Bill {
        std::string userKey;
        ValueCopy user;
        SqlNum rate;
        uint32_t copies = 1; // rows of its extension, at least one
        bool kept = true;    // made by the salesperson asked for
    };
    std::vector<Bill> bills;
    TextIndex billOf; // by code
    std::unique_ptr<CostHistory> history;
    // How many rows of the view and category an item's line is copied to,
    // by the item; items the view lacks are copied once.
    PairIndex items;
    std::vector<uint32_t> itemCopies;
    bool anyCopiedAgain = false;
    Failure facts[3];
    auto readCosts = [&](sqlite3* conn) {
        return entered || (history = CostHistory::Load(conn)) ||
               Fail(conn, "SELECT ProdID,ProdItemID,ChangeDate,ID,Price FROM T_ProdCost", facts[2]);
    };
    auto readBills = [&](sqlite3* conn) {
        const std::string sql = std::string("SELECT BillCode,UserID,DiscountRate,") +
                                (byUser ? "UserID IN (SELECT ID FROM T_User WHERE UserName=?)" : "1") +
                                " FROM T_Sale WHERE BillCode IS NOT NULL ORDER BY rowid";
        std::vector<std::string_view> params;
        if (byUser) params.push_back(user);
        if (!EachRow(conn, sql.c_str(), params, facts[0], [&](sqlite3_stmt* s) {
                bool added = false;
                billOf.Add(Text(s, 0), added);
                if (!added) return true;
                Bill& b = bills.emplace_back();
                AppendValueKey(sqlite3_column_value(s, 1), b.userKey);
                b.user.reset(sqlite3_value_dup(sqlite3_column_value(s, 1)));
                b.rate = SqlNum::Of(sqlite3_column_value(s, 2));
                b.kept = sqlite3_column_int(s, 3) != 0;
                return true;
            }))
            return false;
        return EachRow(conn, "SELECT BillID,COUNT(*) FROM T_BillExtend WHERE BillID IS NOT NULL GROUP BY BillID", {},
                       facts[0], [&](sqlite3_stmt* s) {
                           if (const uint32_t n = billOf.Find(Text(s, 0)); n != TextIndex::kNone)
                               bills[n].copies = static_cast<uint32_t>(sqlite3_column_int64(s, 1));
                           return true;
                       });
    };
    auto readItems = [&](sqlite3* conn) {
        // A view row per item, and one category row per view row, unless a
        // table the view joins (or the category the fill joins) repeats a
        // key: the view is then read, else it costs a tenth of a second.
        bool repeats = false;
        for (const char* sql : {"SELECT 1 FROM T_Prod GROUP BY ProdID HAVING COUNT(*)>1 LIMIT 1",
                                "SELECT 1 FROM T_ProdItem GROUP BY ProdID,IFNULL(ProdItemID,'') HAVING COUNT(*)>1 LIMIT 1",
                                "SELECT 1 FROM T_SKU WHERE Type = 1 GROUP BY SKUID HAVING COUNT(*)>1 LIMIT 1",
                                "SELECT 1 FROM T_Unit GROUP BY UnitID HAVING COUNT(*)>1 LIMIT 1",
                                "SELECT 1 FROM T_ProdType GROUP BY ProdTypeID HAVING COUNT(*)>1 LIMIT 1"})
            if (!repeats && !EachRow(conn, sql, {}, facts[1], [&](sqlite3_stmt*) { return !(repeats = true); }))
                return false;
        if (!repeats) return true;
        TextIndex typeOf;
        std::vector<uint32_t> typeRows;
        if (!EachRow(conn, "SELECT ProdTypeID FROM T_ProdType WHERE ProdTypeID IS NOT NULL", {}, facts[1],
                     [&](sqlite3_stmt* s) {
                         bool added = false;
                         const uint32_t n = typeOf.Add(Text(s, 0), added);
                         if (added) typeRows.push_back(0);
                         ++typeRows[n];
                         return true;
                     }))
            return false;
        if (!EachRow(conn, "SELECT ProdID,ProdItemID,TypeID FROM V_PRODLISTEX", {}, facts[1], [&](sqlite3_stmt* s) {
                if (sqlite3_column_type(s, 0) == SQLITE_NULL || sqlite3_column_type(s, 1) == SQLITE_NULL) return true;
                bool added = false;
                const uint32_t n = items.Add(Text(s, 0), Text(s, 1), added);
                if (added) itemCopies.push_back(0);
                const uint32_t type =
                    sqlite3_column_type(s, 2) == SQLITE_NULL ? TextIndex::kNone : typeOf.Find(Text(s, 2));
                itemCopies[n] += type == TextIndex::kNone ? 1 : typeRows[type];
                return true;
            }))
            return false;
        items.Freeze();
        anyCopiedAgain = std::any_of(itemCopies.begin(), itemCopies.end(), [](uint32_t c) { return c != 1; });
        return true;
    };
    // The bills on this connection, the costs and the view on others
    // meanwhile.
    const int factReaders = std::min(3, vel::db::ReaderCount(db));
    if (!vel::db::ReadInParallel(db, factReaders, [&](int k, sqlite3* conn) {
            if (k == 1) return readItems(conn);
            if (k == 2) return readCosts(conn);
            return readBills(conn) && (factReaders > 1 || readItems(conn)) && (factReaders > 2 || readCosts(conn));
        }, {}, vel::db::Moment::One)) {
        for (const Failure& one : facts)
            if (!one.sql.IsEmpty()) {
                failed = one;
                return false;
            }
        failed = {L"", L"a reader could not open the shop"};
        return false;
    }
    // Each run's groups (by key, in the order met) with their bill and the
    // product of their first line, and its lines' values.
    struct Run {
        TextIndex keys;
        std::vector<uint32_t> bill;
        struct Shown {
            vel::rpt::TextPool::Ref name, prod, item;
            uint8_t nulls = 0; // 1 name, 2 product, 4 item
        };
        std::vector<Shown> shown;
        vel::rpt::TextPool texts;
        LineValues values;
    };
    const std::vector<vel::db::DayRun> days = vel::db::SplitDays(begin, end, vel::db::DayReaders(db, begin, end, 4));
    std::vector<Run> runs(days.size());
    RunFailures failures(days.size());
    const CostHistory* const costs = history.get();
    const bool read = vel::db::ReadInParallel(db, static_cast<int>(days.size()), [&](int k, sqlite3* conn) {
        Run& run = runs[k];
        // The program's connection serializes every call and keeps every
        // page it reads: the first run, too, reads on its own when others do.
        sqlite3* own = k == 0 && days.size() > 1 ? vel::db::OpenReader(sqlite3_db_filename(db, "main")) : nullptr;
        std::string sql = entered ? "SELECT SaleBillCode,SaleCode,SaleItemID,SaleDate,SaleContent,SaleCount,Copies,"
                                    "SaleDiscountPrice,SaleCost,Bonus FROM T_SaleList"
                                  : "SELECT SaleBillCode,SaleCode,SaleItemID,SaleDate,SaleContent,SaleCount,Copies,"
                                    "SaleDiscountPrice FROM T_SaleList";
        sql += days[k].toIncluded ? " WHERE SaleDate>=? AND SaleDate<=? AND IsSystem =0 ORDER BY SaleDate,ID"
                                  : " WHERE SaleDate>=? AND SaleDate<? AND IsSystem =0 ORDER BY SaleDate,ID";
        std::string key, lastBillCode;
        bool haveLastBill = false;
        uint32_t lastBill = TextIndex::kNone;
        // A bill's lines come together, often of one name: their group is
        // the last line's when bill and name are the same.
        uint32_t lastGroupBill = TextIndex::kNone, lastGroup = 0;
        std::string lastName;
        int lastNameType = -1;
        const bool ok = EachRow(own ? own : conn, sql.c_str(), {days[k].from, days[k].to}, failures.runs[k],
                                [&](sqlite3_stmt* s) {
            if (sqlite3_column_type(s, 0) == SQLITE_NULL) return true;
            const std::string_view code = Text(s, 0);
            if (!haveLastBill || code != lastBillCode) {
                lastBill = billOf.Find(code);
                lastBillCode.assign(code);
                haveLastBill = true;
            }
            if (lastBill == TextIndex::kNone) return true;
            const Bill& b = bills[lastBill];
            if (!b.kept) return true;
            const bool itemKnown =
                sqlite3_column_type(s, 1) != SQLITE_NULL && sqlite3_column_type(s, 2) != SQLITE_NULL;
            uint32_t group = lastGroup;
            const int nameType = byName ? sqlite3_column_type(s, 4) : SQLITE_NULL;
            const std::string_view name = byName && nameType != SQLITE_NULL ? Text(s, 4) : std::string_view();
            if (lastBill != lastGroupBill || nameType != lastNameType || name != lastName) {
                key.assign(b.userKey);
                if (byName) AppendTextKey(s, 4, key);
                bool added = false;
                group = run.keys.Add(key, added);
                if (added) {
                    run.bill.push_back(lastBill);
                    Run::Shown& shown = run.shown.emplace_back();
                    if (byName) {
                        const int cols[] = {4, 1, 2};
                        vel::rpt::TextPool::Ref* refs[] = {&shown.name, &shown.prod, &shown.item};
                        for (int n = 0; n < 3; ++n) {
                            if (sqlite3_column_type(s, cols[n]) == SQLITE_NULL)
                                shown.nulls |= static_cast<uint8_t>(1 << n);
                            else
                                *refs[n] = run.texts.Add(Text(s, cols[n]));
                        }
                    }
                }
                lastGroupBill = lastBill;
                lastNameType = nameType;
                lastName.assign(name);
                lastGroup = group;
            }
            auto value = [&](int col) { return SqlNum::Of(sqlite3_column_value(s, col)); };
            // As the work table keeps them: count times copies, the price
            // after the bill's discount, the cost.
            const SqlNum count = (value(5) * value(6)).Stored();
            const SqlNum price = (value(7) * b.rate).Stored();
            SqlNum cost;
            if (entered) {
                cost = (value(8) + value(9)).Stored();
            } else {
                const uint32_t slot = itemKnown ? costs->Slot(Text(s, 1), Text(s, 2)) : CostHistory::kNone;
                const CostHistory::Change* change = slot != CostHistory::kNone &&
                                                            sqlite3_column_type(s, 3) != SQLITE_NULL
                                                        ? costs->At(slot, Text(s, 3))
                                                        : nullptr;
                cost = change ? change->cost : SqlNum::Int(0);
            }
            const SqlNum profit = count * (price - cost);
            uint32_t times = b.copies;
            if (anyCopiedAgain && itemKnown)
                if (const uint32_t n = items.Find(Text(s, 1), Text(s, 2)); n != PairIndex::kNone)
                    times *= itemCopies[n];
            for (uint32_t t = 0; t < times; ++t) run.values.Add(group, profit);
            return true;
        });
        sqlite3_close(own);
        failures.failed[k] = ok ? 0 : 1;
        return ok;
    }, {}, vel::db::Moment::One);
    if (!read) return failures.Report(failed);
    // The runs' groups joined in the runs' order: the first run's first
    // line is the group's first.
    struct Group {
        uint32_t bill, run, shown;
        SqlSum amount;
    };
    TextIndex keys;
    std::vector<Group> groups;
    for (size_t k = 0; k < runs.size(); ++k) {
        Run& run = runs[k];
        std::vector<uint32_t> joined(run.keys.Size());
        for (uint32_t n = 0; n < run.keys.Size(); ++n) {
            bool added = false;
            joined[n] = keys.Add(run.keys.Text(n), added);
            if (added) groups.push_back({run.bill[n], static_cast<uint32_t>(k), n, {}});
        }
        run.values.ForEach([&](uint32_t n, const SqlNum& v) { groups[joined[n]].amount.Add(v); });
        run.keys = TextIndex();
        run.values = LineValues();
    }
    if (!StartEmpProdRows(db, failed)) return false;
    const char* insertSql = "INSERT INTO temp.T_EmpProdRows VALUES(?,?,'',?,?,?)";
    bool ok;
    {
        Stmt insert(db, insertSql);
        ok = insert.p != nullptr || Fail(db, insertSql, failed);
        for (size_t n = 0; ok && n < groups.size(); ++n) {
            const Group& g = groups[n];
            sqlite3_reset(insert.p);
            sqlite3_clear_bindings(insert.p);
            if (byName) {
                const Run& run = runs[g.run];
                const Run::Shown& shown = run.shown[g.shown];
                const vel::rpt::TextPool::Ref refs[] = {shown.name, shown.prod, shown.item};
                const int at[] = {1, 3, 4};
                for (int c = 0; c < 3; ++c)
                    if (!(shown.nulls & (1 << c))) {
                        const std::string_view t = run.texts[refs[c]];
                        sqlite3_bind_text(insert.p, at[c], t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
                    }
            }
            sqlite3_bind_value(insert.p, 2, bills[g.bill].user.get());
            g.amount.Bind(insert.p, 5);
            ok = sqlite3_step(insert.p) == SQLITE_DONE || Fail(db, insertSql, failed);
        }
    }
    return EndEmpProdRows(db, ok);
}

} // namespace

bool vel::rpt::SumEmployeeProfits(const CString& strBegin, const CString& strEnd, const CString& strUserName,
                                  bool byProduct, CString& failedSql, CString& error)
{
    Failure failed;
    if (SumEmployeeProfits(CDBAdapter::GetInstance()->m_db.getHandle(), strBegin.ToUtf8(),
                           vel::db::EndOfDay(strEnd.ToUtf8()),
                           strUserName.ToUtf8(), byProduct, failed))
        return true;
    failedSql = failed.sql;
    error = failed.error;
    return false;
}

bool vel::rpt::SumEmployeeProductSales(const CString& strBegin, const CString& strEnd, CString& failedSql,
                                       CString& error)
{
    Failure failed;
    if (SumEmployeeProducts(CDBAdapter::GetInstance()->m_db.getHandle(), strBegin.ToUtf8(),
                            vel::db::EndOfDay(strEnd.ToUtf8()), failed))
        return true;
    failedSql = failed.sql;
    error = failed.error;
    return false;
}

int CRptCenterBLL::FillPurchaseProfitData(const CString& strBegin, const CString& strEnd)
{
    CDBAdapter* db = CDBAdapter::GetInstance();
    DeleteProfitRows(db);
    const CString begin = SqlEscape(strBegin), end = SqlEscape(RangeEnd(strEnd));
    // One group per purchase bill, product and item: its lines' counts and
    // costs add up, and the product's sales (summed in memory first) are
    // taken once, however many lines of the bill name it. Only the period's
    // bills' fees are summed: their receipts are found by the bill's code.
    CString fees, one;
    for (int i = 1; i <= 20; ++i) {
        one.Format(L",SUM(CASE WHEN S.FieldKey='Num%d' THEN R.RecAmount*IFNULL(CU.ExRate,1.0) ELSE 0 END) AS Num%d", i,
                   i);
        fees += one;
    }
    CString numbers;
    for (int i = 1; i <= 20; ++i) {
        one.Format(L",IFNULL(EXT.Num%d,0)", i);
        numbers += one;
    }
    CString texts;
    for (int i = 1; i <= 20; ++i) {
        one.Format(L",IFNULL(E.Text%d,'')", i);
        texts += one;
    }
    CString textColumns, numColumns;
    for (int i = 1; i <= 20; ++i) {
        one.Format(L",Text%d", i);
        textColumns += one;
        one.Format(L",Num%d", i);
        numColumns += one;
    }
    CString insert;
    insert.Format(
        L"INSERT INTO T_SaleProfitData(BillDate,BillCode,CustName,ProdID,ProdItemID,ProdCode,ProdName,SKUVal,"
        L"UnitName,ProdCount,SalePrice,SaleAmount,CostPrice,ProdTypeID,ProdTypeName,ProdTypeFullName,CurName,ExRate,"
        L"PaymentTime%s%s)"
        L" SELECT G.BillDate,G.PurBillCode,G.CustName,G.ProdCode,G.ProdItemID,B.ProdCode,B.ProdName,B.SKUVal,"
        L"B.UnitName,G.ProdCount,0,IFNULL(SOLD.SaleAmount,0)*IFNULL(E.ExRate,1.0),G.PurAmount*IFNULL(E.ExRate,1.00),"
        L"B.TypeID,P.ProdTypeName,P.Remark,IFNULL(E.CurName,''),IFNULL(E.ExRate,1.0),IFNULL(E.PaymentTime,'')%s%s"
        L" FROM (SELECT MIN(A.BillDate) AS BillDate,A.PurBillCode AS PurBillCode,MIN(A.CompanyName) AS CustName,"
        L"A.ProdCode AS ProdCode,A.ProdItemID AS ProdItemID,SUM(A.ProdCount) AS ProdCount,"
        L"SUM(A.ProdAmount*IFNULL(Pur.DiscountRate,1)) AS PurAmount"
        L" FROM T_PurchaseList AS A LEFT JOIN T_Purchase AS Pur ON A.PurBillCode=Pur.BillCode"
        L" WHERE A.BillDate>='%s' AND A.BillDate<='%s' AND A.IsSystem =0"
        L" GROUP BY A.PurBillCode,A.ProdCode,A.ProdItemID) AS G"
        L" LEFT JOIN temp.T_PurchaseSold AS SOLD ON G.ProdCode=SOLD.SaleCode AND G.ProdItemID=SOLD.SaleItemID"
        L" LEFT JOIN T_BillExtend AS E ON G.PurBillCode=E.BillID"
        L" LEFT JOIN temp.T_PurchaseProds AS B ON G.ProdCode=B.ProdID AND G.ProdItemID=B.ProdItemID"
        L" LEFT JOIN T_ProdType AS P ON B.TypeID=P.ProdTypeID"
        L" LEFT JOIN (SELECT R.BillCode AS BillCode%s FROM T_Receipts AS R"
        L" JOIN T_BillExtendSet AS S ON S.BillType='进货单' AND R.ProjectName=S.Caption"
        L" LEFT JOIN T_Account AS AC ON R.AccountID=AC.AccID LEFT JOIN T_Currency AS CU ON AC.CurID=CU.CurID"
        L" WHERE IFNULL(R.BillCode,'')<>'' AND R.BillCode IN (SELECT PurBillCode FROM T_PurchaseList"
        L" WHERE BillDate>='%s' AND BillDate<='%s' AND IsSystem =0) GROUP BY R.BillCode) AS EXT"
        L" ON G.PurBillCode=EXT.BillCode",
        textColumns.GetString(), numColumns.GetString(), texts.GetString(), numbers.GetString(), begin.GetString(),
        end.GetString(), fees.GetString(), begin.GetString(), end.GetString());
    Failure failed;
    if (!FillPurchaseSold(db->m_db.getHandle(), strBegin.ToUtf8(), vel::db::EndOfDay(strEnd.ToUtf8()), failed)) {
        LogFailure(failed.sql, failed.error);
        return 0;
    }
    return ExecWrite({insert}) ? 1 : 0;
}

CppSQLite3Query CRptCenterBLL::GetSaleProfitExList(const CString& strBegin, const CString& strEnd)
{
    CString sql;
    try {
        FillPurchaseProfitData(strBegin, strEnd);
        sql.Format(L"SELECT BillDate,BillCode,CustName,'' AS ProdName,SUM(ProdCount) AS ProdCount,"
                   L"SUM(SaleAmount)AS SaleAmount,SUM(CostPrice) AS PurCost%s FROM T_SaleProfitData"
                   L" GROUP BY BillCode ORDER BY BillDate,BillCode",
                   ExtensionColumns().GetString());
        return CDBAdapter::GetInstance()->ExecQuery(sql);
    } catch (CppSQLite3Exception& e) {
        LogFailure(sql, e.errorMessage());
        return CppSQLite3Query();
    }
}

int CRptCenterBLL::MakeSaleProfitExPrintSql(const CString& strBegin, const CString& strEnd, CStringArray& arrSql)
{
    arrSql.RemoveAll();
    arrSql.Add(L"DELETE FROM R_SaleProfitData;");
    CppSQLite3Query q = GetSaleProfitExList(strBegin, strEnd);
    if (q.isNull()) return 1;
    static const wchar_t* const kFixed[] = {L"BillDate", L"BillCode", L"CustName", L"ProdName",
                                            L"ProdCount", L"SaleAmount", L"PurCost"};
    CString columns = L"BillDate,BillCode,CustName,ProdName,ProdCount,SaleAmount,CostPrice" + ExtensionColumns();
    try {
        for (; !q.eof(); q.nextRow()) {
            // The read texts go in as literals whatever they hold.
            CString values;
            auto add = [&](const wchar_t* field) {
                values += values.IsEmpty() ? L"'" : L",'";
                values += SqlEscape(CString(q.getStringField(field, L"")));
                values += L"'";
            };
            for (const wchar_t* f : kFixed) add(f);
            CString name;
            for (const wchar_t* kind : {L"Text", L"Num"})
                for (int i = 1; i <= 20; ++i) {
                    name.Format(L"%s%d", kind, i);
                    add(name);
                }
            CString insert;
            insert.Format(L"INSERT INTO R_SaleProfitData(%s) VALUES(%s);", columns.GetString(), values.GetString());
            arrSql.Add(insert);
        }
    } catch (CppSQLite3Exception& e) {
        LogFailure(L"R_SaleProfitData", e.errorMessage());
    }
    return 1;
}
