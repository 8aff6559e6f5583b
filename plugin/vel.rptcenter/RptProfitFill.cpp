#include "RptProfitFill.h"
#include "RptSqlText.h"

#include <absl/container/flat_hash_map.h>
#include <xxhash.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

// A year is a million lines. Joined in one statement, each line cost four
// index searches (its bill, the product view, the category, the extension),
// most of the fill's time. Here the four small tables are read once into
// maps, and the rows are written by inserts whose expressions are the
// statement's over the same values, so that every row comes out the same.
// The inserts take many rows each: the work table counts its ids in
// sqlite_sequence, which each insert statement reads and writes once.
namespace vel::rpt {
namespace {

constexpr uint32_t kNone = UINT32_MAX;
constexpr int kBatch = 64;    // rows per insert
constexpr int kExtCells = 43; // currency, rate, payment time, 20 texts, 20 numbers


std::string_view Bytes(sqlite3_value* v, int type)
{
    const void* p = type == SQLITE_BLOB ? sqlite3_value_blob(v) : sqlite3_value_text(v);
    return p ? std::string_view(static_cast<const char*>(p), static_cast<size_t>(sqlite3_value_bytes(v)))
             : std::string_view();
}

// A value as read, kept to be bound again as it was (type and bytes).
struct Cell {
    int type = SQLITE_NULL;
    sqlite3_int64 i = 0;
    double r = 0;
    uint32_t at = 0, size = 0; // the bytes of a text or blob in its Cells
};

class Cells {
public:
    Cell Keep(sqlite3_value* v)
    {
        Cell c;
        c.type = sqlite3_value_type(v);
        if (c.type == SQLITE_INTEGER)
            c.i = sqlite3_value_int64(v);
        else if (c.type == SQLITE_FLOAT)
            c.r = sqlite3_value_double(v);
        else if (c.type != SQLITE_NULL) {
            const std::string_view b = Bytes(v, c.type);
            c.at = static_cast<uint32_t>(m_bytes.size());
            c.size = static_cast<uint32_t>(b.size());
            m_bytes += b;
        }
        return c;
    }
    Cell Keep(sqlite3_stmt* s, int col) { return Keep(sqlite3_column_value(s, col)); }
    // Bound without a copy: no cell is kept until the statement has run.
    int Bind(sqlite3_stmt* s, int at, const Cell& c) const
    {
        const char* b = m_bytes.data() + c.at;
        switch (c.type) {
        case SQLITE_INTEGER: return sqlite3_bind_int64(s, at, c.i);
        case SQLITE_FLOAT: return sqlite3_bind_double(s, at, c.r);
        case SQLITE_TEXT: return sqlite3_bind_text(s, at, b, static_cast<int>(c.size), SQLITE_STATIC);
        case SQLITE_BLOB:
            return c.size == 0 ? sqlite3_bind_zeroblob(s, at, 0)
                               : sqlite3_bind_blob(s, at, b, static_cast<int>(c.size), SQLITE_STATIC);
        default: return sqlite3_bind_null(s, at);
        }
    }
    void Clear() { m_bytes.clear(); }
    // Another's values after these; where they start.
    uint32_t Append(const Cells& other)
    {
        const auto at = static_cast<uint32_t>(m_bytes.size());
        m_bytes += other.m_bytes;
        return at;
    }
    std::string_view BytesOf(const Cell& c) const { return std::string_view(m_bytes).substr(c.at, c.size); }

private:
    std::string m_bytes;
};

// The join keys are columns with text affinity on both sides: equal when of
// one kind (text or blob) and byte for byte the same; no value never
// matches. `key` gets the value's bytes and, after `Seal`, the kinds and
// the first part's length, so that a pair of values is one text.
bool AddKey(sqlite3_value* v, std::string& key, std::string& kinds)
{
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL) return false;
    const std::string_view b = Bytes(v, type);
    if (!kinds.empty()) {
        // The first value's length, so that ("ab","c") and ("a","bc") differ.
        const auto n = static_cast<uint32_t>(key.size());
        kinds.append(reinterpret_cast<const char*>(&n), sizeof n);
    }
    key.append(b);
    kinds.push_back(static_cast<char>('0' + type));
    return true;
}

// Keys read from columns: one value, or a pair.
class KeyOf {
public:
    const std::string* One(sqlite3_value* v)
    {
        Reset();
        if (!AddKey(v, m_key, m_kinds)) return nullptr;
        return &Seal();
    }
    const std::string* Pair(sqlite3_value* a, sqlite3_value* b)
    {
        Reset();
        if (!AddKey(a, m_key, m_kinds) || !AddKey(b, m_key, m_kinds)) return nullptr;
        return &Seal();
    }

private:
    void Reset()
    {
        m_key.clear();
        m_kinds.clear();
    }
    const std::string& Seal() { return m_key.append(m_kinds); }
    std::string m_key, m_kinds;
};

// Rows under a key, in the order read: the first found by the key, each
// linked to the next.
class Chains {
public:
    // Row n (the rows are numbered 0, 1, ... as added) under the key.
    void Add(const std::string* key)
    {
        const auto n = static_cast<uint32_t>(m_next.size());
        m_next.push_back(kNone);
        if (!key) return;
        const auto [it, added] = m_ends.try_emplace(*key, n, n);
        if (!added) {
            m_next[it->second.second] = n;
            it->second.second = n;
        }
    }
    uint32_t First(const std::string* key) const
    {
        if (!key) return kNone;
        const auto it = m_ends.find(*key);
        return it == m_ends.end() ? kNone : it->second.first;
    }
    uint32_t Next(uint32_t n) const { return m_next[n]; }
    // Another's rows after these, as if added after them.
    void Append(Chains&& other)
    {
        const auto offset = static_cast<uint32_t>(m_next.size());
        for (const uint32_t n : other.m_next) m_next.push_back(n == kNone ? kNone : n + offset);
        for (auto& [key, ends] : other.m_ends) {
            const auto [it, added] = m_ends.try_emplace(key, ends.first + offset, ends.second + offset);
            if (!added) {
                m_next[it->second.second] = ends.first + offset;
                it->second.second = ends.second + offset;
            }
        }
        other = Chains();
    }

private:
    absl::flat_hash_map<std::string, std::pair<uint32_t, uint32_t>> m_ends; // first and last row
    std::vector<uint32_t> m_next;
};

struct Failure {
    sqlite3* db;
    std::string& sql;
    std::string& error;

    bool operator()(const std::string& failed)
    {
        sql = failed;
        error = sqlite3_errmsg(db);
        return false;
    }
};

bool Prepare(sqlite3* db, Stmt& s, const std::string& sql, Failure& fail)
{
    return sqlite3_prepare_v2(db, sql.c_str(), -1, &s.p, nullptr) == SQLITE_OK || fail(sql);
}

// Each row of the statement to `row`; false on a failure.
template <class F> bool Each(sqlite3* db, const std::string& sql, Failure& fail, F&& row)
{
    Stmt s;
    if (!Prepare(db, s, sql, fail)) return false;
    int rc;
    while ((rc = sqlite3_step(s.p)) == SQLITE_ROW) row(s.p);
    return rc == SQLITE_DONE || fail(sql);
}

std::string Numbered(const char* kind)
{
    std::string out;
    for (int i = 1; i <= 20; ++i) out += "," + std::string(kind) + std::to_string(i);
    return out;
}

struct Type {
    Cell name, fullName;
    uint64_t digest = 0; // of its values, for the days' digests
};
struct Product {
    Cell code, sku, unit, type;
    uint32_t firstType;
    uint64_t digest = 0;
};

// A line's values as the statement gives them, each read once.
struct LineValues {
    sqlite3_value* const* v;
    int n;
};

// The rows to write, kept until a batch is full and then inserted.
class Writer {
public:
    Writer(sqlite3* db, const Cells& kept, Failure& fail) : m_db(db), m_kept(kept), m_fail(fail) {}

    // A row of the line: its values, the bill's discount, the product and
    // category rows (or none) and the extension's values (or none).
    // `day` learns the row's id.
    bool Add(const LineValues& line, const Cell& rate, const Product& p, const Type& t, const Cell* ext, FillDay* day)
    {
        if (!m_rows.empty() && (ext != nullptr) != m_withExt && !Flush()) return false;
        m_withExt = ext != nullptr;
        Row& r = m_rows.emplace_back();
        if (!m_lineKept) {
            // The line's values once per line (and batch), shared by its rows.
            for (int c = 0; c < kLineCells; ++c) m_lineCells[c] = m_own.Keep(line.v[c]);
            m_lineKept = true;
        }
        for (int c = 0; c < kLineCells; ++c) r.line[c] = m_lineCells[c];
        r.rate = rate;
        r.product = &p;
        r.type = &t;
        r.ext = ext;
        r.day = day;
        return static_cast<int>(m_rows.size()) < kBatch || Flush();
    }
    // A new line: its values are kept on its first row.
    void NextLine() { m_lineKept = false; }
    // Some day's rows did not take one run of ids.
    bool IdsScattered() const { return m_scattered; }
    bool Flush()
    {
        if (m_rows.empty()) return true;
        const int n = static_cast<int>(m_rows.size());
        Stmt& s = m_withExt ? m_ext[n] : m_plain[n];
        const std::string sql = s.p ? std::string() : Sql(n, m_withExt);
        if (!s.p && !Prepare(m_db, s, sql, m_fail)) return false;
        const int per = m_withExt ? 18 + kExtCells : 18;
        for (int k = 0; k < n; ++k) {
            const Row& r = m_rows[k];
            const int base = k * per;
            for (int c = 0; c < kLineCells; ++c) m_own.Bind(s.p, base + kLineParam[c], r.line[c]);
            m_kept.Bind(s.p, base + 6, r.product->code);
            m_kept.Bind(s.p, base + 8, r.product->sku);
            m_kept.Bind(s.p, base + 11, r.product->unit);
            m_kept.Bind(s.p, base + 13, r.rate);
            m_kept.Bind(s.p, base + 16, r.product->type);
            m_kept.Bind(s.p, base + 17, r.type->name);
            m_kept.Bind(s.p, base + 18, r.type->fullName);
            if (r.ext)
                for (int c = 0; c < kExtCells; ++c) m_kept.Bind(s.p, base + 19 + c, r.ext[c]);
        }
        const int rc = sqlite3_step(s.p);
        sqlite3_reset(s.p);
        // The statement's rows took the ids up to the last one in turn.
        const sqlite3_int64 first = sqlite3_last_insert_rowid(m_db) - n + 1;
        for (int k = 0; rc == SQLITE_DONE && k < n; ++k) {
            FillDay* day = m_rows[k].day;
            if (!day) continue;
            const sqlite3_int64 id = first + k;
            if (day->first != 0 && id != day->last + 1) m_scattered = true;
            if (day->first == 0) day->first = id;
            day->last = id;
        }
        m_rows.clear();
        m_own.Clear();
        m_lineKept = false;
        // The statement's shape, not its thousands of parameters.
        return rc == SQLITE_DONE || m_fail(Sql(1, m_withExt));
    }

private:
    // The line's columns (as the line reader selects them) and the
    // parameters of a row they go to.
    static constexpr int kLineCells = 11;
    static constexpr int kLineParam[kLineCells] = {1, 2, 3, 4, 5, 7, 9, 10, 12, 14, 15};
    struct Row {
        Cell line[kLineCells];
        Cell rate;
        const Product* product;
        const Type* type;
        const Cell* ext;
        FillDay* day;
    };

    // n rows of ?1 date, ?2 bill, ?3 customer, ?4 product, ?5 item, ?6 code,
    // ?7 name, ?8 SKU, ?9 count, ?10 copies, ?11 unit, ?12 discounted price,
    // ?13 the bill's discount, ?14 amount, ?15 cost, ?16 category id, ?17
    // its name, ?18 its full name and ?19... the extension's values, each
    // row's numbered on from the last's. Without extension row, a bill's
    // columns get what IFNULL gives, as the columns keep it.
    static std::string Sql(int n, bool withExt)
    {
        std::string sql = "INSERT INTO T_SaleProfitData(BillDate,BillCode,CustName,ProdID,ProdItemID,ProdCode,"
                          "ProdName,SKUVal,ProdCount,UnitName,SalePrice,SaleAmount,CostPrice,ProdTypeID,"
                          "ProdTypeName,ProdTypeFullName,CurName,ExRate,PaymentTime" +
                          Numbered("Text") + Numbered("Num") + ") VALUES";
        const int per = withExt ? 18 + kExtCells : 18;
        for (int k = 0; k < n; ++k) {
            auto p = [&](int i) { return "?" + std::to_string(k * per + i); };
            sql += (k ? ",(" : "(") + p(1) + "," + p(2) + "," + p(3) + "," + p(4) + "," + p(5) + "," + p(6) + "," +
                   p(7) + "," + p(8) + "," + p(9) + "*" + p(10) + "," + p(11) + "," + p(12) + "*" + p(13) + "," +
                   p(14) + "*" + p(13) + "*" + p(10) + "," + p(15) + "," + p(16) + "," + p(17) + "," + p(18);
            if (withExt) {
                for (int i = 0; i < 23; ++i) sql += ",IFNULL(" + p(19 + i) + ",'')";
                for (int i = 0; i < 20; ++i) sql += ",IFNULL(" + p(42 + i) + ",'0')";
            } else {
                sql += ",'','',''";
                for (int i = 0; i < 20; ++i) sql += ",''";
                for (int i = 0; i < 20; ++i) sql += ",0";
            }
            sql += ")";
        }
        return sql;
    }

    sqlite3* m_db;
    const Cells& m_kept;
    Failure& m_fail;
    Cells m_own; // the lines' values of the rows in the batch
    std::vector<Row> m_rows;
    bool m_withExt = false;
    Cell m_lineCells[kLineCells];
    bool m_lineKept = false;
    bool m_scattered = false;
    std::map<int, Stmt> m_plain, m_ext; // by rows
};

// Values as bytes for a digest, each with its kind, so that no two lists
// of values give the same bytes.
void PutBytes(std::string& out, int type, sqlite3_int64 i, double r, std::string_view b)
{
    out.push_back(static_cast<char>('0' + type));
    if (type == SQLITE_INTEGER) {
        out.append(reinterpret_cast<const char*>(&i), sizeof i);
    } else if (type == SQLITE_FLOAT) {
        out.append(reinterpret_cast<const char*>(&r), sizeof r);
    } else if (type != SQLITE_NULL) {
        const auto n = static_cast<uint32_t>(b.size());
        out.append(reinterpret_cast<const char*>(&n), sizeof n);
        out.append(b);
    }
}
void Put(std::string& out, sqlite3_value* v)
{
    const int type = sqlite3_value_type(v);
    PutBytes(out, type, type == SQLITE_INTEGER ? sqlite3_value_int64(v) : 0,
             type == SQLITE_FLOAT ? sqlite3_value_double(v) : 0,
             type == SQLITE_TEXT || type == SQLITE_BLOB ? Bytes(v, type) : std::string_view());
}
void Put(std::string& out, const Cells& kept, const Cell& c)
{
    PutBytes(out, c.type, c.i, c.r, c.type == SQLITE_TEXT || c.type == SQLITE_BLOB ? kept.BytesOf(c) : std::string_view());
}
// A row of a small table, digested once for all the lines joined to it.
uint64_t DigestOf(const Cells& kept, std::initializer_list<const Cell*> cells, std::string& buffer)
{
    buffer.clear();
    for (const Cell* c : cells) Put(buffer, kept, *c);
    return XXH3_64bits(buffer.data(), buffer.size()) | 1; // never 0, which stands for none
}

// The days' digests of the rows, as they are made: the day's lines and
// (by their own digests) the rows they are joined to, so that any change of
// what a row would hold changes its day's digest.
class Digester {
public:
    // Without `hash` only the days and their rows are told, not digested.
    Digester(const Cells& kept, FillDays& out, bool hash = true)
        : m_kept(kept), m_out(out), m_hash(hash), m_state(XXH3_createState())
    {
    }
    ~Digester() { XXH3_freeState(m_state); }
    Digester(const Digester&) = delete;
    Digester& operator=(const Digester&) = delete;

    // A new line.
    void Line() { m_lineRead = false; }
    // A row of the line; its day. `ext`: the extension row's digest, 0 for none.
    FillDay* Row(const LineValues& line, const Cell& rate, const Product& p, const Type& t, uint64_t ext)
    {
        if (!m_lineRead) {
            m_lineRead = true;
            sqlite3_value* date = line.v[0];
            const int type = sqlite3_value_type(date);
            const std::string_view text = type == SQLITE_TEXT ? Bytes(date, type) : std::string_view();
            if (text.size() < kDayBytes) m_out.keyed = false;
            const std::string_view key = text.substr(0, kDayBytes);
            if (!m_day || key != m_key) {
                Finish();
                m_key.assign(key);
                m_day = &m_out.days[m_key];
                // Lines come in the order of their dates: a day met again
                // is not one run.
                if (m_day->rows != 0) m_out.keyed = false;
                XXH3_128bits_reset(m_state);
            }
            m_line.clear();
            if (m_hash)
                for (int c = 0; c < line.n; ++c) Put(m_line, line.v[c]);
        }
        ++m_day->rows;
        if (!m_hash) return m_day;
        m_row.clear();
        Put(m_row, m_kept, rate);
        for (const uint64_t d : {p.digest, t.digest, ext}) m_row.append(reinterpret_cast<const char*>(&d), sizeof d);
        XXH3_128bits_update(m_state, m_line.data(), m_line.size());
        XXH3_128bits_update(m_state, m_row.data(), m_row.size());
        return m_day;
    }
    // The last day's digest.
    void Finish()
    {
        if (!m_day) return;
        if (!m_hash) {
            m_day = nullptr;
            return;
        }
        XXH128_canonical_t bytes;
        XXH128_canonicalFromHash(&bytes, XXH3_128bits_digest(m_state));
        static_assert(sizeof bytes.digest == std::tuple_size_v<decltype(m_day->digest)>);
        std::memcpy(m_day->digest.data(), bytes.digest, sizeof bytes.digest);
        m_day = nullptr;
    }

private:
    static constexpr size_t kDayBytes = 10; // "YYYY-MM-DD"

    const Cells& m_kept;
    FillDays& m_out;
    bool m_hash;
    XXH3_state_t* m_state;
    FillDay* m_day = nullptr;
    std::string m_key, m_line, m_row;
    bool m_lineRead = false;
};

struct Bill {
    Cell rate;
    bool kept; // made by the salesperson asked for
};

} // namespace

// The four small tables, as the lines are joined to them.
struct ProfitTables::Data {
    Cells kept; // every part's values, once joined
    std::vector<Bill> bills;
    Chains billsOf;
    std::vector<Type> types;
    Chains typesOf;
    std::vector<Product> products;
    Chains productsOf;
    std::vector<Cell> exts;
    std::vector<uint64_t> extDigests; // by extension row
    Chains extsOf;
    Cells partKept[kProfitTableParts]; // each part's values until joined
    // The product view is read in two halves, split at a product id: the
    // second's rows until joined.
    std::string splitAt;
    bool split = false;
    uint64_t typeIds[2] = {0, 0}; // the categories' ids, in order, as each half read them
    std::vector<Product> laterProducts;
    Chains laterProductsOf;
};

ProfitTables::ProfitTables() = default;
ProfitTables::~ProfitTables() = default;

bool ProfitTables::Read(sqlite3* db, const ProfitFill& fill, std::string& failedSql, std::string& error)
{
    Start();
    Split(db);
    for (int part = 0; part < kProfitTableParts; ++part)
        if (!ReadPart(part, db, fill, failedSql, error)) return false;
    return Join();
}

void ProfitTables::Start() { m = std::make_unique<Data>(); }

bool ProfitTables::ReadPart(int part, sqlite3* db, const ProfitFill& fill, std::string& failedSql,
                            std::string& error)
{
    Failure fail{db, failedSql, error};
    Cells& kept = m->partKept[part];
    KeyOf key;
    std::string buffer;
    if (part == 0) {
        // Bills: the discount, and whether the salesperson asked for made it.
        std::vector<Bill>& bills = m->bills;
        Chains& billsOf = m->billsOf;
        const std::string sql = std::string("SELECT BillCode,DiscountRate,") +
                                (fill.byUser ? "C.UserID IN (SELECT ID FROM T_User WHERE UserName=?1)" : "1") +
                                " FROM T_Sale AS C ORDER BY rowid";
        Stmt s;
        if (!Prepare(db, s, sql, fail)) return false;
        if (fill.byUser) sqlite3_bind_text(s.p, 1, fill.user.data(), static_cast<int>(fill.user.size()), SQLITE_STATIC);
        int rc;
        while ((rc = sqlite3_step(s.p)) == SQLITE_ROW) {
            bills.push_back({kept.Keep(s.p, 1), sqlite3_column_int(s.p, 2) != 0});
            billsOf.Add(key.One(sqlite3_column_value(s.p, 0)));
        }
        return rc == SQLITE_DONE || fail(sql);
    }
    if (part == 1 || part == 2) {
        // Categories, then the product view's rows, each with its category's.
        // Both halves read the categories in one order, so a category's
        // number is the same in each; the second keeps them only to look up.
        std::vector<Type> ownTypes;
        Chains ownTypesOf;
        std::vector<Type>& types = part == 1 ? m->types : ownTypes;
        Chains& typesOf = part == 1 ? m->typesOf : ownTypesOf;
        XXH3_state_t* ids = XXH3_createState();
        XXH3_64bits_reset(ids);
        const bool typesRead =
            Each(db, "SELECT ProdTypeID,ProdTypeName,Remark FROM T_ProdType ORDER BY rowid", fail, [&](sqlite3_stmt* s) {
                types.push_back({kept.Keep(s, 1), kept.Keep(s, 2), 0});
                const std::string* id = key.One(sqlite3_column_value(s, 0));
                typesOf.Add(id);
                const std::string one = id ? "+" + *id : "-";
                XXH3_64bits_update(ids, one.data(), one.size());
            });
        m->typeIds[part - 1] = XXH3_64bits_digest(ids);
        XXH3_freeState(ids);
        if (!typesRead) return false;
        if (part == 2) {
            types.clear();
            kept.Clear();
        }
        std::vector<Product>& products = part == 1 ? m->products : m->laterProducts;
        Chains& productsOf = part == 1 ? m->productsOf : m->laterProductsOf;
        // A product id is one product's (the ids are unique), so every row
        // of a product, and so of its key, falls in one half and comes in
        // the order the whole view gives; rows without id join no line.
        std::string sql = "SELECT ProdID,ProdItemID,ProdCode,SKUVal,UnitName,TypeID FROM V_PRODLISTEX";
        if (m->split) sql += part == 1 ? " WHERE ProdID<?1" : " WHERE ProdID>=?1";
        else if (part == 2) return true;
        Stmt s;
        if (!Prepare(db, s, sql, fail)) return false;
        if (m->split) sqlite3_bind_text(s.p, 1, m->splitAt.data(), static_cast<int>(m->splitAt.size()), SQLITE_STATIC);
        int rc;
        while ((rc = sqlite3_step(s.p)) == SQLITE_ROW) {
            const uint32_t firstType = typesOf.First(key.One(sqlite3_column_value(s.p, 5)));
            products.push_back(
                {kept.Keep(s.p, 2), kept.Keep(s.p, 3), kept.Keep(s.p, 4), kept.Keep(s.p, 5), firstType, 0});
            productsOf.Add(key.Pair(sqlite3_column_value(s.p, 0), sqlite3_column_value(s.p, 1)));
        }
        if (rc != SQLITE_DONE) return fail(sql);
        if (part == 1)
            for (Type& t : types) t.digest = DigestOf(kept, {&t.name, &t.fullName}, buffer);
        for (Product& p : products) p.digest = DigestOf(kept, {&p.code, &p.sku, &p.unit, &p.type}, buffer);
        return true;
    }
    std::vector<Cell>& exts = m->exts;
    Chains& extsOf = m->extsOf;
    if (!Each(db, "SELECT BillID,CurName,ExRate,PaymentTime" + Numbered("Text") + Numbered("Num") +
                      " FROM T_BillExtend ORDER BY rowid",
              fail, [&](sqlite3_stmt* s) {
                  for (int c = 1; c <= kExtCells; ++c) exts.push_back(kept.Keep(s, c));
                  extsOf.Add(key.One(sqlite3_column_value(s, 0)));
              }))
        return false;
    m->extDigests.resize(exts.size() / kExtCells);
    for (size_t e = 0; e < m->extDigests.size(); ++e) {
        buffer.clear();
        for (int c = 0; c < kExtCells; ++c) Put(buffer, kept, exts[e * kExtCells + c]);
        m->extDigests[e] = XXH3_64bits(buffer.data(), buffer.size()) | 1;
    }
    return true;
}

bool ProfitTables::Split(sqlite3* db)
{
    // The product id half the products are below.
    Stmt s;
    m->split = false;
    if (sqlite3_prepare_v2(db,
                           "SELECT ProdID FROM T_Prod WHERE ProdID IS NOT NULL ORDER BY ProdID LIMIT 1 OFFSET "
                           "(SELECT COUNT(*) FROM T_Prod)/2",
                           -1, &s.p, nullptr) != SQLITE_OK)
        return false;
    if (sqlite3_step(s.p) != SQLITE_ROW || sqlite3_column_type(s.p, 0) != SQLITE_TEXT) return false;
    m->splitAt.assign(Bytes(sqlite3_column_value(s.p, 0), SQLITE_TEXT));
    m->split = true;
    return true;
}

bool ProfitTables::Join()
{
    // A category added or removed between the halves' reads numbers them
    // differently: the caller reads again on one connection.
    if (m->split && m->typeIds[0] != m->typeIds[1]) return false;
    // The parts' values one after another: each part's cells move by where
    // its values now start.
    m->kept = std::move(m->partKept[0]);
    const uint32_t products = m->kept.Append(m->partKept[1]);
    const uint32_t later = m->kept.Append(m->partKept[2]);
    const uint32_t exts = m->kept.Append(m->partKept[3]);
    for (Type& t : m->types)
        for (Cell* c : {&t.name, &t.fullName}) c->at += products;
    for (Product& p : m->products)
        for (Cell* c : {&p.code, &p.sku, &p.unit, &p.type}) c->at += products;
    for (Product& p : m->laterProducts) {
        for (Cell* c : {&p.code, &p.sku, &p.unit, &p.type}) c->at += later;
        m->products.push_back(p);
    }
    m->productsOf.Append(std::move(m->laterProductsOf));
    m->laterProducts = {};
    for (Cell& c : m->exts) c.at += exts;
    for (Cells& part : m->partKept) part = Cells();
    return true;
}

namespace {

// Each line of `range` to sink.Line(), then each of its rows (as Copy
// describes them) to sink.Row(); false on a failure.
template <class Sink>
bool Walk(const ProfitTables::Data& m, sqlite3* db, const ProfitFill& fill, const vel::db::DayRun& range, Sink& sink,
          Failure& fail)
{
    const std::vector<Bill>& bills = m.bills;
    const Chains& billsOf = m.billsOf;
    const std::vector<Type>& types = m.types;
    const Chains& typesOf = m.typesOf;
    const std::vector<Product>& products = m.products;
    const Chains& productsOf = m.productsOf;
    const std::vector<Cell>& exts = m.exts;
    const Chains& extsOf = m.extsOf;
    KeyOf key;
    const std::string linesSql =
        "SELECT A.SaleDate,A.SaleBillCode,A.CompanyName,A.SaleCode,A.SaleItemID,A.SaleContent,A.SaleCount,A.Copies,"
        "A.SaleDiscountPrice,A.SaleAmount," +
        fill.cost + " FROM T_SaleList AS A WHERE A.SaleDate>=?1 AND A.SaleDate" + (range.toIncluded ? "<=" : "<") +
        "?2 AND A.IsSystem =0 ORDER BY A.SaleDate,A.ID";
    Stmt lines;
    if (!Prepare(db, lines, linesSql, fail)) return false;
    sqlite3_bind_text(lines.p, 1, range.from.data(), static_cast<int>(range.from.size()), SQLITE_STATIC);
    sqlite3_bind_text(lines.p, 2, range.to.data(), static_cast<int>(range.to.size()), SQLITE_STATIC);
    static const Product kNoProduct{{}, {}, {}, {}, kNone, 0};
    static const Type kNoType;
    // A bill's lines come one after another: its look-up is kept.
    std::string lastBill;
    bool haveLast = false;
    uint32_t firstBill = kNone, firstExt = kNone;
    int rc;
    const int columns = sqlite3_column_count(lines.p);
    std::vector<sqlite3_value*> values(static_cast<size_t>(columns));
    const LineValues line{values.data(), columns};
    while ((rc = sqlite3_step(lines.p)) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) values[static_cast<size_t>(c)] = sqlite3_column_value(lines.p, c);
        sink.Line();
        const std::string* billKey = key.One(values[1]);
        if (!billKey) {
            haveLast = false;
            firstBill = firstExt = kNone;
        } else if (!haveLast || *billKey != lastBill) {
            lastBill = *billKey;
            haveLast = true;
            firstBill = billsOf.First(billKey);
            firstExt = firstBill == kNone ? kNone : extsOf.First(billKey);
        }
        // A line whose bill is gone is left out whole: its count and cost
        // would stand in the totals without its amount.
        if (firstBill == kNone) continue;
        const uint32_t firstProduct =
            productsOf.First(key.Pair(values[3], values[4]));
        // Nested as the joins are: bill, product row, category row, extension row.
        for (uint32_t b = firstBill; b != kNone; b = billsOf.Next(b)) {
            const Bill& bill = bills[b];
            if (!fill.byUser || bill.kept) {
                const Cell& rate = bill.rate;
                for (uint32_t p = firstProduct;; p = productsOf.Next(p)) {
                    const Product& product = p == kNone ? kNoProduct : products[p];
                    for (uint32_t t = product.firstType;; t = typesOf.Next(t)) {
                        const Type& type = t == kNone ? kNoType : types[t];
                        if (firstExt == kNone) {
                            if (!sink.Row(line, rate, product, type, nullptr, 0)) return false;
                        } else {
                            for (uint32_t e = firstExt; e != kNone; e = extsOf.Next(e))
                                if (!sink.Row(line, rate, product, type, &exts[size_t{e} * kExtCells],
                                              m.extDigests[e]))
                                    return false;
                        }
                        if (t == kNone || typesOf.Next(t) == kNone) break;
                    }
                    if (p == kNone || productsOf.Next(p) == kNone) break;
                }
            }
        }
    }
    return rc == SQLITE_DONE || fail(linesSql);
}

} // namespace

bool ProfitTables::Copy(sqlite3* db, const ProfitFill& fill, const vel::db::DayRun& range, FillDays& days,
                        std::string& failedSql, std::string& error, bool digests) const
{
    Failure fail{db, failedSql, error};
    Writer out(db, m->kept, fail);
    Digester digest(m->kept, days, digests);
    struct {
        Writer& out;
        Digester& digest;
        void Line()
        {
            out.NextLine();
            digest.Line();
        }
        bool Row(const LineValues& line, const Cell& rate, const Product& p, const Type& t, const Cell* ext,
                 uint64_t extDigest)
        {
            return out.Add(line, rate, p, t, ext, digest.Row(line, rate, p, t, extDigest));
        }
    } both{out, digest};
    if (!Walk(*m, db, fill, range, both, fail)) return false;
    digest.Finish();
    if (!out.Flush()) return false;
    if (out.IdsScattered()) days.keyed = false;
    return true;
}

bool ProfitTables::Digest(sqlite3* db, const ProfitFill& fill, const vel::db::DayRun& range, FillDays& days,
                          std::string& failedSql, std::string& error) const
{
    Failure fail{db, failedSql, error};
    Digester digest(m->kept, days);
    struct {
        Digester& digest;
        void Line() { digest.Line(); }
        bool Row(const LineValues& line, const Cell& rate, const Product& p, const Type& t, const Cell*,
                 uint64_t extDigest)
        {
            digest.Row(line, rate, p, t, extDigest);
            return true;
        }
    } only{digest};
    if (!Walk(*m, db, fill, range, only, fail)) return false;
    digest.Finish();
    return true;
}

sqlite3_int64 DataVersion(sqlite3* db)
{
    Stmt s;
    if (sqlite3_prepare_v2(db, "PRAGMA main.data_version", -1, &s.p, nullptr) != SQLITE_OK ||
        sqlite3_step(s.p) != SQLITE_ROW)
        return -1;
    return sqlite3_column_int64(s.p, 0);
}

namespace {

// What tells that the database changed: this connection's changes, the
// data version that others' commits move and the schema's version.
struct DbState {
    sqlite3_int64 changes = -1, dataVersion = -1, schemaVersion = -1;
};

sqlite3_int64 Pragma(sqlite3* db, const char* sql)
{
    Stmt s;
    if (sqlite3_prepare_v2(db, sql, -1, &s.p, nullptr) != SQLITE_OK || sqlite3_step(s.p) != SQLITE_ROW) return -1;
    return sqlite3_column_int64(s.p, 0);
}

bool ReadState(sqlite3* db, DbState& state)
{
    state.dataVersion = DataVersion(db);
    state.schemaVersion = Pragma(db, "PRAGMA main.schema_version");
    state.changes = sqlite3_total_changes64(db);
    return state.dataVersion >= 0 && state.schemaVersion >= 0;
}

constexpr const char* kNoteTable = "temp.T_SaleProfitFillNote";

} // namespace

bool FillKept(sqlite3* db, const std::string& key)
{
    DbState now;
    if (!ReadState(db, now)) return false;
    const std::string sql = std::string("SELECT 1 FROM ") + kNoteTable +
                            " WHERE FillKey=?1 AND Changes=?2 AND DataVersion=?3 AND SchemaVersion=?4";
    Stmt s;
    // No note yet on this connection: the statement does not prepare.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s.p, nullptr) != SQLITE_OK) return false;
    sqlite3_bind_text(s.p, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int64(s.p, 2, now.changes);
    sqlite3_bind_int64(s.p, 3, now.dataVersion);
    sqlite3_bind_int64(s.p, 4, now.schemaVersion);
    return sqlite3_step(s.p) == SQLITE_ROW;
}

bool NoteFill(sqlite3* db, const std::string& key)
{
    const std::string table = kNoteTable;
    if (sqlite3_exec(db,
                     ("CREATE TABLE IF NOT EXISTS " + table +
                      "(FillKey TEXT,Changes INTEGER,DataVersion INTEGER,SchemaVersion INTEGER);DELETE FROM " + table)
                         .c_str(),
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    DbState now;
    if (!ReadState(db, now)) return false;
    Stmt s;
    const std::string sql = "INSERT INTO " + table + " VALUES(?1,?2,?3,?4)";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s.p, nullptr) != SQLITE_OK) return false;
    sqlite3_bind_text(s.p, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    // The note's own row is one change more.
    sqlite3_bind_int64(s.p, 2, now.changes + 1);
    sqlite3_bind_int64(s.p, 3, now.dataVersion);
    sqlite3_bind_int64(s.p, 4, now.schemaVersion);
    return sqlite3_step(s.p) == SQLITE_DONE && sqlite3_total_changes64(db) == now.changes + 1;
}

namespace {

constexpr const char* kDaysTable = "temp.T_SaleProfitFillDays";
constexpr const char* kTableNote = "temp.T_SaleProfitFillTable";

// The work table's id counter, last id and rows; what any write to it moves.
struct TableState {
    sqlite3_int64 seq = -1, maxId = 0, rows = 0;
};

bool Int64(sqlite3* db, const char* sql, sqlite3_int64& out)
{
    Stmt s;
    if (sqlite3_prepare_v2(db, sql, -1, &s.p, nullptr) != SQLITE_OK) return false;
    const int rc = sqlite3_step(s.p);
    if (rc == SQLITE_ROW) out = sqlite3_column_int64(s.p, 0);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

bool ReadTable(sqlite3* db, TableState& state)
{
    return Int64(db, "SELECT seq FROM main.sqlite_sequence WHERE name='T_SaleProfitData'", state.seq) &&
           Int64(db, "SELECT IFNULL(MAX(ID),0) FROM main.T_SaleProfitData", state.maxId);
}

constexpr const char* kTouchTable = "T_SaleProfitFillTouch";

// The first day (its first ten bytes, as a blob) a line with this date
// falls on; an empty blob, every day, for a date of another shape; no value
// for none.
std::string DayOf(const std::string& date)
{
    return "(CASE WHEN " + date + " IS NULL THEN NULL WHEN typeof(" + date + ")='text' AND length(CAST(" + date +
           " AS BLOB))>=10 THEN substr(CAST(" + date + " AS BLOB),1,10) ELSE X'' END)";
}

// The touch noted goes back to the day `day` (an expression).
std::string TouchFrom(const std::string& day)
{
    return "UPDATE " + std::string(kTouchTable) + " SET Day=" + day + " WHERE " + day + " IS NOT NULL AND (Day IS NULL OR " +
           day + "<Day);";
}

// The first day of a bill's lines.
std::string BillDays(const std::string& code)
{
    return "(SELECT min(" + DayOf("SaleDate") + ") FROM T_SaleList WHERE SaleBillCode=" + code + ")";
}

struct Watch {
    std::string name;
    std::string when; // "INSERT", "DELETE", "UPDATE" or "UPDATE OF ..."
    std::string table;
    std::string body;
};

// The connection's own writes to what a fill is made of, as temporary
// triggers: a line's day, a bill's lines' first day, and anything else
// (products, categories, costs, salespeople, the work table itself) every
// day. Writes by other connections move the data version instead.
std::vector<Watch> MakeWatches()
{
    const std::string all = TouchFrom("X''");
    const std::string oldLine = TouchFrom(DayOf("OLD.SaleDate")), newLine = TouchFrom(DayOf("NEW.SaleDate"));
    std::vector<Watch> w = {
        {"vel_profit_line_i", "INSERT", "T_SaleList", newLine},
        {"vel_profit_line_d", "DELETE", "T_SaleList", oldLine},
        {"vel_profit_line_u", "UPDATE", "T_SaleList", oldLine + newLine},
        {"vel_profit_bill_i", "INSERT", "T_Sale", TouchFrom(BillDays("NEW.BillCode"))},
        {"vel_profit_bill_d", "DELETE", "T_Sale", TouchFrom(BillDays("OLD.BillCode"))},
        {"vel_profit_bill_u", "UPDATE OF BillCode,DiscountRate,UserID", "T_Sale",
         TouchFrom(BillDays("OLD.BillCode")) + TouchFrom(BillDays("NEW.BillCode"))},
        {"vel_profit_ext_i", "INSERT", "T_BillExtend", TouchFrom(BillDays("NEW.BillID"))},
        {"vel_profit_ext_d", "DELETE", "T_BillExtend", TouchFrom(BillDays("OLD.BillID"))},
        {"vel_profit_ext_u", "UPDATE", "T_BillExtend",
         TouchFrom(BillDays("OLD.BillID")) + TouchFrom(BillDays("NEW.BillID"))},
    };
    const struct {
        const char* table;
        const char* columns;
    } wholes[] = {{"T_User", "ID,UserName"},
                  {"T_Prod", "ProdID,SKUID,ProdCode,UnitID,TypeID"},
                  {"T_ProdItem", "ProdID,ProdItemID,ProdItemCode,SKUVal"},
                  {"T_SKU", "SKUID,Type"},
                  {"T_Unit", "UnitID,UnitName"},
                  {"T_ProdType", "ProdTypeID,ProdTypeName,Remark"},
                  {"T_ProdCost", nullptr},
                  {"T_SaleProfitData", nullptr}};
    for (const auto& t : wholes) {
        const std::string name = std::string("vel_profit_") + t.table + "_";
        w.push_back({name + "i", "INSERT", t.table, all});
        w.push_back({name + "d", "DELETE", t.table, all});
        w.push_back({name + "u", t.columns ? std::string("UPDATE OF ") + t.columns : "UPDATE", t.table, all});
    }
    return w;
}

const std::vector<Watch>& Watches()
{
    static const std::vector<Watch> watches = MakeWatches();
    return watches;
}

bool IsWorkTable(const Watch& w) { return w.table == "T_SaleProfitData"; }

} // namespace

bool WatchChanges(sqlite3* db)
{
    const std::string setup = "CREATE TEMP TABLE IF NOT EXISTS " + std::string(kTouchTable) +
                              "(Day BLOB);DELETE FROM temp." + kTouchTable + ";INSERT INTO temp." + kTouchTable +
                              " VALUES(NULL)";
    if (sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    for (const Watch& w : Watches()) {
        const std::string sql =
            "CREATE TEMP TRIGGER IF NOT EXISTS " + w.name + " AFTER " + w.when + " ON main." + w.table + " BEGIN " + w.body + " END";
        // A table the shop lacks is never written: nothing to watch there.
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK &&
            sqlite3_table_column_metadata(db, "main", w.table.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr) == SQLITE_OK) {
            // Not watched whole: no touch can be trusted.
            sqlite3_exec(db, ("UPDATE temp." + std::string(kTouchTable) + " SET Day=X''").c_str(), nullptr, nullptr,
                         nullptr);
            return false;
        }
    }
    return true;
}

void StopWatchingWorkTable(sqlite3* db)
{
    for (const Watch& w : Watches())
        if (IsWorkTable(w))
            sqlite3_exec(db, ("DROP TRIGGER IF EXISTS temp." + w.name).c_str(), nullptr, nullptr, nullptr);
}

bool Touched(sqlite3* db, std::string& from)
{
    from.clear();
    Stmt s;
    const std::string sql = "SELECT Day FROM temp." + std::string(kTouchTable);
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s.p, nullptr) != SQLITE_OK || sqlite3_step(s.p) != SQLITE_ROW)
        return false;
    if (sqlite3_column_type(s.p, 0) == SQLITE_NULL) return true;
    if (sqlite3_column_bytes(s.p, 0) == 0) return false;
    from.assign(static_cast<const char*>(sqlite3_column_blob(s.p, 0)), static_cast<size_t>(sqlite3_column_bytes(s.p, 0)));
    return true;
}

sqlite3_int64 TableRows(sqlite3* db)
{
    sqlite3_int64 rows = -1;
    return Int64(db, "SELECT COUNT(*) FROM main.T_SaleProfitData", rows) ? rows : -1;
}

void ForgetDays(sqlite3* db)
{
    sqlite3_exec(db, ("DELETE FROM " + std::string(kTableNote)).c_str(), nullptr, nullptr, nullptr);
}

bool NoteDays(sqlite3* db, const std::string& key, const FillDays& days)
{
    ForgetDays(db);
    TableState state;
    for (const auto& [day, d] : days.days) {
        if (d.rows != 0 && d.last - d.first + 1 != d.rows) return false;
        state.rows += d.rows;
    }
    if (!days.keyed || !ReadTable(db, state)) return false;
    const std::string setup = "CREATE TABLE IF NOT EXISTS " + std::string(kDaysTable) +
                              "(Day TEXT,Digest BLOB,Rows INTEGER,FirstID INTEGER,LastID INTEGER);"
                              "CREATE TABLE IF NOT EXISTS " +
                              kTableNote +
                              "(FillKey TEXT,Seq INTEGER,MaxID INTEGER,Rows INTEGER,DataVersion INTEGER,"
                              "SchemaVersion INTEGER);DELETE FROM " +
                              kDaysTable;
    if (sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    Stmt day;
    const std::string daySql = "INSERT INTO " + std::string(kDaysTable) + " VALUES(?1,?2,?3,?4,?5)";
    if (sqlite3_prepare_v2(db, daySql.c_str(), -1, &day.p, nullptr) != SQLITE_OK) return false;
    for (const auto& [text, d] : days.days) {
        sqlite3_bind_text(day.p, 1, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        sqlite3_bind_blob(day.p, 2, d.digest.data(), static_cast<int>(d.digest.size()), SQLITE_STATIC);
        sqlite3_bind_int64(day.p, 3, d.rows);
        sqlite3_bind_int64(day.p, 4, d.first);
        sqlite3_bind_int64(day.p, 5, d.last);
        if (sqlite3_step(day.p) != SQLITE_DONE) return false;
        sqlite3_reset(day.p);
    }
    Stmt table;
    DbState versions;
    if (!ReadState(db, versions) || !WatchChanges(db)) return false;
    const std::string tableSql = "INSERT INTO " + std::string(kTableNote) + " VALUES(?1,?2,?3,?4,?5,?6)";
    if (sqlite3_prepare_v2(db, tableSql.c_str(), -1, &table.p, nullptr) != SQLITE_OK) return false;
    sqlite3_bind_text(table.p, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int64(table.p, 2, state.seq);
    sqlite3_bind_int64(table.p, 3, state.maxId);
    sqlite3_bind_int64(table.p, 4, state.rows);
    sqlite3_bind_int64(table.p, 5, versions.dataVersion);
    sqlite3_bind_int64(table.p, 6, versions.schemaVersion);
    return sqlite3_step(table.p) == SQLITE_DONE;
}

bool NotedDays(sqlite3* db, const std::string& key, FillDays& days)
{
    days = FillDays();
    TableState noted;
    {
        Stmt s;
        const std::string sql =
            "SELECT Seq,MaxID,Rows,DataVersion,SchemaVersion FROM " + std::string(kTableNote) + " WHERE FillKey=?1";
        // Nothing noted yet on this connection: the statement does not prepare.
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s.p, nullptr) != SQLITE_OK) return false;
        sqlite3_bind_text(s.p, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (sqlite3_step(s.p) != SQLITE_ROW) return false;
        noted = {sqlite3_column_int64(s.p, 0), sqlite3_column_int64(s.p, 1), sqlite3_column_int64(s.p, 2)};
        DbState versions;
        // Only this connection wrote since, and the tables are as they were:
        // its own triggers tell the first day its writes reached.
        if (ReadState(db, versions) && versions.dataVersion == sqlite3_column_int64(s.p, 3) &&
            versions.schemaVersion == sqlite3_column_int64(s.p, 4))
            days.touched = Touched(db, days.from);
    }
    TableState now;
    if (!ReadTable(db, now) || now.seq != noted.seq || now.maxId != noted.maxId) return false;
    days.tableRows = noted.rows;
    Stmt s;
    const std::string sql = "SELECT Day,Digest,Rows,FirstID,LastID FROM " + std::string(kDaysTable);
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s.p, nullptr) != SQLITE_OK) return false;
    int rc;
    while ((rc = sqlite3_step(s.p)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.p, 0));
        FillDay& d = days.days[std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(s.p, 0)))];
        if (sqlite3_column_bytes(s.p, 1) != static_cast<int>(d.digest.size())) return false;
        std::memcpy(d.digest.data(), sqlite3_column_blob(s.p, 1), d.digest.size());
        d.rows = sqlite3_column_int64(s.p, 2);
        d.first = sqlite3_column_int64(s.p, 3);
        d.last = sqlite3_column_int64(s.p, 4);
    }
    return rc == SQLITE_DONE;
}

} // namespace vel::rpt
