// The day business report: the statements that rebuild R_DAYSALERPT of the
// print database for a period, from the sales, card operations and their
// money in the shop database.
#include "DBAdapter.h"

#include "ParallelRead.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// A statement stepped on the sqlite3 handle itself: the readers below take a
// million rows, and a wrapper call per column was a third of their time.
class Rows {
public:
    Rows(CDBAdapter& db, const char* sql) : Rows(db.m_db.getHandle(), sql) {}
    Rows(sqlite3* handle, const char* sql) : m_handle(handle)
    {
        if (sqlite3_prepare_v2(m_handle, sql, -1, &m_stmt, nullptr) != SQLITE_OK) Raise();
    }
    ~Rows() { sqlite3_finalize(m_stmt); }
    Rows(const Rows&) = delete;
    Rows& operator=(const Rows&) = delete;

    void Bind(int at, const std::string& text)
    {
        sqlite3_bind_text(m_stmt, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void Bind(int at, long long v) { sqlite3_bind_int64(m_stmt, at, v); }
    // Starts the statement again with other values bound.
    void Reset() { sqlite3_reset(m_stmt); }
    bool Next()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) Raise();
        return false;
    }
    bool IsNull(int col) const { return sqlite3_column_type(m_stmt, col) == SQLITE_NULL; }
    long long Int(int col) const { return sqlite3_column_int64(m_stmt, col); }
    double Real(int col) const { return sqlite3_column_double(m_stmt, col); }
    sqlite3_stmt* Handle() const { return m_stmt; }
    // The bytes of a value that is not NULL (check IsNull first).
    std::string_view Bytes(int col) const
    {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(m_stmt, col));
        return p ? std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(m_stmt, col))) : std::string_view();
    }

private:
    [[noreturn]] void Raise() const { throw CppSQLite3Exception(sqlite3_errcode(m_handle), sqlite3_errmsg(m_handle)); }

    sqlite3* m_handle;
    sqlite3_stmt* m_stmt = nullptr;
};

// Card lines carry a card kind in ProdSNOFlag (count 256, period 512,
// stored value 1024). Written as the card-line index's condition is, so
// that the look-ups below use it.
#define DAYRPT_CARD_LINE(alias) L"(IFNULL(" alias L".ProdSNOFlag,0) & 1792)<>0"

// The card money of the period in one statement: part 1 the card money,
// part 2 the card money per card name, part 3 the project share of each
// bill that sells a card and a product (the other bills' money is summed
// from the bills already read, see DaySales::ProjectIncome).
//
// K: the period's bills that sell a card, with their line total, line count
// and card lines; only these are read line by line (through the card-line
// index), a year's other bills are not. W: per such bill and card name the
// card share of its lines' amounts (discounted already), by line count when
// the lines have no amount. A bill's receipts are split by it, so a bill
// that sells both products and cards counts its money once: the card part
// under the cards, the rest as project income.
// M: each receipt of a card operation of the period (a payment counts
// negative; rows without a receipt have account 0) and each receipt of a
// bill of K, its card part per card name.
const wchar_t kMoney[] =
    L"WITH K AS MATERIALIZED (SELECT S.SaleID AS SaleID,S.BillCode AS BillCode,SUM(L.SaleAmount) AS Total,"
    L"COUNT(*) AS Lines,SUM(CASE WHEN " DAYRPT_CARD_LINE(L"L") L" THEN 1 ELSE 0 END) AS CardLines "
    L"FROM T_Sale S INNER JOIN T_SaleList L ON L.SaleID=S.SaleID WHERE S.BillDate BETWEEN ?1 AND ?2 AND S.SaleID IN "
    L"(SELECT C.SaleID FROM T_SaleList C WHERE " DAYRPT_CARD_LINE(L"C") L") GROUP BY S.SaleID),"
    L"W AS MATERIALIZED (SELECT K.BillCode AS BillCode,IFNULL(L.SaleContent,'') AS Name,SUM(CASE WHEN K.Total<>0 "
    L"THEN 1.0*L.SaleAmount/K.Total ELSE 1.0/K.Lines END) AS Share FROM K INNER JOIN T_SaleList L ON "
    L"L.SaleID=K.SaleID WHERE " DAYRPT_CARD_LINE(L"L") L" GROUP BY K.BillCode,Name),"
    L"M AS MATERIALIZED (SELECT R.BillCode AS BillCode,IFNULL(V.CardName,'') AS Name,IFNULL(R.AccountID,0) AS "
    L"AccountID,CASE WHEN R.BillType=6 THEN -IFNULL(R.RecAmount,0) ELSE IFNULL(R.RecAmount,0) END AS Amount "
    L"FROM T_VipCardOptList O LEFT JOIN T_VipCard V ON V.CardID=O.CardID LEFT JOIN T_Receipts R ON R.BillCode=O.OptID "
    L"WHERE IFNULL(O.IsDelete,0)=0 AND O.OptDate BETWEEN ?1 AND ?2 "
    L"UNION ALL SELECT R.BillCode,W.Name,IFNULL(R.AccountID,0),IFNULL(R.RecAmount,0)*W.Share "
    L"FROM W INNER JOIN T_Receipts R ON R.BillCode=W.BillCode) "
    L"SELECT 1 AS Part,'' AS Name,IFNULL(SUM(CASE WHEN AccountID=1 THEN Amount ELSE 0 END),0),"
    L"IFNULL(SUM(CASE WHEN AccountID>1 THEN Amount ELSE 0 END),0) FROM M "
    L"UNION ALL SELECT 2,Name,SUM(CASE WHEN AccountID=1 THEN Amount ELSE 0 END),"
    L"SUM(CASE WHEN AccountID>1 THEN Amount ELSE 0 END) FROM M GROUP BY Name "
    L"UNION ALL SELECT 3,'',K.SaleID,1-IFNULL((SELECT SUM(W.Share) FROM W WHERE W.BillCode=K.BillCode),0) FROM K "
    L"WHERE K.Lines>K.CardLines ORDER BY 1,2";

// Sums per product and item, found by the bytes of both. Open addressing
// over a flat table: a year's million look-ups, spread over a hundred
// thousand products, each miss the caches, so a batch of lines is hashed
// first and the places fetched ahead of the comparisons.
class ProductSums {
public:
    // Two to a cache line.
    struct Entry {
        uint64_t hash = 0;
        size_t at = 0; // product then item in m_bytes
        uint32_t codeLen = 0, itemLen = 0;
        double amount = 0;
    };

    static uint64_t Hash(std::string_view code, std::string_view item)
    {
        const uint64_t a = std::hash<std::string_view>{}(code), b = std::hash<std::string_view>{}(item);
        return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
    }
    // Fetches ahead, in three steps, what Find will read for the hash: its
    // place, the entry there, the entry's bytes.
    void Prefetch(uint64_t hash, int step) const
    {
        if (m_slots.empty()) return;
        const uint32_t* slot = &m_slots[hash & m_mask];
        if (step == 0) {
            __builtin_prefetch(slot);
        } else if (*slot != 0) {
            const Entry& e = m_entries[*slot - 1];
            if (step == 1) __builtin_prefetch(&e);
            else if (e.hash == hash) __builtin_prefetch(m_bytes.data() + e.at);
        }
    }
    Entry& Find(uint64_t hash, std::string_view code, std::string_view item)
    {
        if ((m_entries.size() + 1) * 2 > m_slots.size()) Grow(std::max<size_t>(1024, m_slots.size() * 2));
        for (size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            const uint32_t at = m_slots[i];
            if (at == 0) {
                m_slots[i] = static_cast<uint32_t>(m_entries.size() + 1);
                Entry& e = m_entries.emplace_back();
                e.hash = hash;
                e.at = m_bytes.size();
                e.codeLen = static_cast<uint32_t>(code.size());
                e.itemLen = static_cast<uint32_t>(item.size());
                m_bytes.append(code).append(item);
                return e;
            }
            Entry& e = m_entries[at - 1];
            if (e.hash == hash && Same(e, code, item)) return e;
        }
    }
    // Room for about `n` products of `bytes` bytes each without growing:
    // a table copied as it grows took a quarter of the summing.
    void Reserve(size_t n, size_t bytes)
    {
        m_entries.reserve(n);
        m_bytes.reserve(n * bytes);
        size_t size = std::max<size_t>(1024, m_slots.size());
        while (size < n * 2) size *= 2;
        if (size > m_slots.size()) Grow(size);
    }
    // The entry of a product and item, if sold.
    Entry* Sold(std::string_view code, std::string_view item) { return Sold(Hash(code, item), code, item); }
    Entry* Sold(uint64_t hash, std::string_view code, std::string_view item)
    {
        if (m_slots.empty()) return nullptr;
        for (size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            const uint32_t at = m_slots[i];
            if (at == 0) return nullptr;
            Entry& e = m_entries[at - 1];
            if (e.hash == hash && Same(e, code, item)) return &e;
        }
    }
    std::string_view Code(const Entry& e) const { return std::string_view(m_bytes).substr(e.at, e.codeLen); }
    std::string_view Item(const Entry& e) const
    {
        return std::string_view(m_bytes).substr(e.at + e.codeLen, e.itemLen);
    }
    std::vector<Entry>& Entries() { return m_entries; }

private:
    bool Same(const Entry& e, std::string_view code, std::string_view item) const
    {
        return e.codeLen == code.size() && e.itemLen == item.size() && Code(e) == code && Item(e) == item;
    }
    void Grow(size_t size)
    {
        std::vector<uint32_t> slots(size, 0);
        m_mask = slots.size() - 1;
        for (size_t n = 0; n < m_entries.size(); ++n) {
            size_t i = m_entries[n].hash & m_mask;
            while (slots[i] != 0) i = (i + 1) & m_mask;
            slots[i] = static_cast<uint32_t>(n + 1);
        }
        m_slots.swap(slots);
    }

    std::vector<uint32_t> m_slots; // entry number + 1; 0 is free
    size_t m_mask = 0;
    std::vector<Entry> m_entries;
    std::string m_bytes;
};

// Strings found by their bytes without making a string per look-up.
struct BytesHash {
    using is_transparent = void;
    size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
};
template <class T> using ByBytes = std::unordered_map<std::string, T, BytesHash, std::equal_to<>>;

// The bills dated in the range: their project income and their product
// sales per product type.
//
// The range's lines are read once, in date order, from the sale-line date
// index that holds every column used here, and summed per product and item
// in memory: a year is a million lines, which a GROUP BY would sort. A bill
// may be dated apart from its lines (its date changed after the lines were
// written): each bill's line count shows the bills with lines outside the
// range, and only those bills' other lines are read again.
class DaySales {
public:
    // `beside` reads what else the report needs, on the connection given,
    // while the lines are read.
    DaySales(CDBAdapter& db, const CString& from, const CString& to, const std::function<void(sqlite3*)>& beside)
        : m_db(db), m_hold(db.Lock()), m_from(from.ToUtf8()), m_to(vel::db::EndOfDay(to.ToUtf8()))
    {
        ReadBills();
        ReadCardLines();
        ReadLines(beside);
        CountLines();
        if (!m_receiptsRead) ReadReceipts(m_db.m_db.getHandle());
        ReadLinesApart();
        SumTypes();
    }

    // Type name (UTF-8) and amount, in the order of the names' bytes, no name first.
    using TypeKey = std::pair<bool, std::string>; // false: no type
    const std::map<TypeKey, double>& Types() const { return m_types; }

    // The project income (cash, POS): every receipt of a bill with a line,
    // whole, or by its project share for a bill that sells cards (`shares`:
    // bill and share, from the card money statement). Summed in the order
    // and with the arithmetic of the statement this replaced (bills by date
    // and number, then the card bills by number), so the cents stay its own.
    std::pair<double, double> ProjectIncome(std::vector<std::pair<long long, double>> shares) const
    {
        double cash = 0, pos = 0;
        auto add = [&](const Bill& bill, double share) {
            for (const Receipt& r : bill.receipts) (r.cash ? cash : pos) += r.amount * share;
        };
        for (const Bill* bill : m_order)
            if (!bill->card && bill->lines > 0) add(*bill, 1.0);
        std::sort(shares.begin(), shares.end());
        for (const auto& [id, share] : shares) {
            const auto bill = m_bills.find(id);
            if (bill != m_bills.end()) add(bill->second, share);
        }
        return {cash, pos};
    }

private:
    // A receipt's amount, by cash (account 1) or POS (a higher account).
    struct Receipt {
        bool cash;
        double amount;
    };
    struct Bill {
        double rate = 0;
        bool hasRate = false, card = false;
        long long lines = 0, seen = 0;
        std::optional<std::string> code; // BillCode, none when NULL
        std::vector<Receipt> receipts;
    };
    // Lines summed per product and item, a batch at a time: the batch's
    // places in the table fetched ahead, as most miss the caches. With
    // `keep`, each line's value is kept (entry, value) instead of summed,
    // for AddTo.
    class LineSums {
    public:
        LineSums(ProductSums& sums, bool keep) : m_sums(sums), m_keep(keep) {}

        // Room for `products` products and, when kept, `lines` lines.
        void Reserve(size_t products, size_t lines)
        {
            m_sums.Reserve(products, 64);
            m_batch.reserve(kBatch);
            m_bytes.reserve(kBatch * 64);
            if (!m_keep) return;
            m_at.reserve(products);
            m_keptAt.reserve(lines);
            m_keptValue.reserve(lines);
        }
        // Columns from `code`: product, item, the line's amount (after its own
        // discount already) times its copies.
        void Add(const Rows& q, int code, const Bill& bill)
        {
            // A NULL product or item matches no product; '' is a value.
            if (q.IsNull(code) || q.IsNull(code + 1)) return;
            const std::string_view prod = q.Bytes(code), item = q.Bytes(code + 1);
            Line& l = m_batch.emplace_back();
            l.bill = &bill;
            l.at = m_bytes.size();
            l.codeLen = static_cast<uint32_t>(prod.size());
            l.itemLen = static_cast<uint32_t>(item.size());
            m_bytes.append(prod).append(item);
            // A NULL amount or rate adds nothing, but the product still has a row.
            l.hasAmount = bill.hasRate && !q.IsNull(code + 2);
            l.amount = l.hasAmount ? q.Real(code + 2) : 0;
            if (m_batch.size() == kBatch) Flush();
        }
        void Flush()
        {
            const std::string_view bytes(m_bytes);
            for (Line& l : m_batch) {
                l.hash = ProductSums::Hash(bytes.substr(l.at, l.codeLen), bytes.substr(l.at + l.codeLen, l.itemLen));
                m_sums.Prefetch(l.hash, 0);
            }
            for (int step = 1; step <= 2; ++step)
                for (const Line& l : m_batch) m_sums.Prefetch(l.hash, step);
            for (const Line& l : m_batch) {
                ProductSums::Entry& e =
                    m_sums.Find(l.hash, bytes.substr(l.at, l.codeLen), bytes.substr(l.at + l.codeLen, l.itemLen));
                if (!l.hasAmount) continue;
                const double value = l.amount * l.bill->rate;
                if (!m_keep) {
                    e.amount += value;
                    continue;
                }
                m_keptAt.push_back(static_cast<uint32_t>(&e - m_sums.Entries().data()));
                m_keptValue.push_back(value);
            }
            m_batch.clear();
            m_bytes.clear();
        }
        // Adds the products, in the order first sold, then the lines kept, in
        // the order read, to `to`, as if they had been read into it.
        void AddTo(ProductSums& to)
        {
            const std::vector<ProductSums::Entry>& entries = m_sums.Entries();
            std::vector<uint32_t>& at = m_at;
            at.resize(entries.size());
            for (size_t from = 0; from < entries.size(); from += kBatch) {
                const size_t end = std::min(entries.size(), from + kBatch);
                for (int step = 0; step <= 2; ++step)
                    for (size_t n = from; n < end; ++n) to.Prefetch(entries[n].hash, step);
                for (size_t n = from; n < end; ++n)
                    at[n] = static_cast<uint32_t>(&to.Find(entries[n].hash, m_sums.Code(entries[n]),
                                                           m_sums.Item(entries[n])) -
                                                  to.Entries().data());
            }
            std::vector<ProductSums::Entry>& sums = to.Entries();
            constexpr size_t kAhead = 16;
            for (size_t n = 0; n < m_keptAt.size(); ++n) {
                if (n + kAhead < m_keptAt.size()) __builtin_prefetch(&sums[at[m_keptAt[n + kAhead]]]);
                sums[at[m_keptAt[n]]].amount += m_keptValue[n];
            }
        }

    private:
        // A line read, its text held until the batch is summed.
        struct Line {
            const Bill* bill;
            uint64_t hash;
            size_t at;
            uint32_t codeLen, itemLen;
            bool hasAmount;
            double amount;
        };
        static constexpr size_t kBatch = 64;
        ProductSums& m_sums;
        const bool m_keep;
        std::vector<Line> m_batch;
        std::string m_bytes;
        std::vector<uint32_t> m_keptAt; // entry of m_sums
        std::vector<double> m_keptValue;
        std::vector<uint32_t> m_at; // entry of `to` for each of m_sums, in AddTo
    };

    // Bills by date and number. When the range holds a good part of the
    // bills (a year's), the table is read through instead of looked up bill
    // by bill from the date index, which took ten times as long.
    void ReadBills()
    {
        Rows count(m_db, "SELECT COUNT(*) FROM T_Sale WHERE BillDate BETWEEN ?1 AND ?2");
        count.Bind(1, m_from);
        count.Bind(2, m_to);
        const long long inRange = count.Next() ? count.Int(0) : 0;
        if (inRange == 0) return;
        const long long all = m_db.ExecForScalarInt(L"SELECT IFNULL(MAX(SaleID),0) FROM T_Sale");
        Rows q(m_db, inRange * 4 >= all ? "SELECT SaleID,DiscountRate,BillCode FROM T_Sale NOT INDEXED WHERE BillDate "
                                          "BETWEEN ?1 AND ?2 ORDER BY BillDate,BillCode,SaleID"
                                        : "SELECT SaleID,DiscountRate,BillCode FROM T_Sale WHERE BillDate BETWEEN ?1 "
                                          "AND ?2 ORDER BY BillDate,BillCode,SaleID");
        q.Bind(1, m_from);
        q.Bind(2, m_to);
        m_bills.reserve(static_cast<size_t>(inRange));
        m_order.reserve(static_cast<size_t>(inRange));
        while (q.Next()) {
            const long long id = q.Int(0);
            Bill& b = m_bills[id];
            b.hasRate = !q.IsNull(1);
            b.rate = q.Real(1);
            if (!q.IsNull(2)) b.code.emplace(q.Bytes(2));
            m_order.push_back(&b);
            if (m_bills.size() == 1 || id < m_low) m_low = id;
            if (m_bills.size() == 1 || id > m_high) m_high = id;
        }
    }

    // The bills' line counts, which show the bills with lines dated outside
    // the range. When the range held most lines (a year of a shop's only
    // year), from the few lines outside it; else when the bills' numbers are
    // mostly the range's own, one ordered read of the bill-number index over
    // them; else (a day with a few old bills dated into it) one look-up per bill.
    void CountLines()
    {
        if (m_bills.empty()) return;
        for (auto& [id, bill] : m_bills) bill.lines = bill.seen;
        const long long lines = m_db.ExecForScalarInt(L"SELECT IFNULL(MAX(ID),0) FROM T_SaleList");
        if (lines - m_linesRead <= m_linesRead / 2) {
            Rows c(m_db, "SELECT SaleID FROM T_SaleList WHERE SaleDate<?1 UNION ALL SELECT SaleID FROM T_SaleList "
                         "WHERE SaleDate>?2 UNION ALL SELECT SaleID FROM T_SaleList WHERE SaleDate IS NULL");
            c.Bind(1, m_from);
            c.Bind(2, m_to);
            while (c.Next()) {
                const auto bill = m_bills.find(c.Int(0));
                if (bill != m_bills.end()) ++bill->second.lines;
            }
        } else if (static_cast<unsigned long long>(m_high - m_low) / 4 <= m_bills.size() + 256) {
            const long long low = m_low, high = m_high;
            Rows c(m_db, "SELECT SaleID,COUNT(*) FROM T_SaleList WHERE SaleID BETWEEN ?1 AND ?2 GROUP BY SaleID");
            c.Bind(1, low);
            c.Bind(2, high);
            while (c.Next()) {
                const auto bill = m_bills.find(c.Int(0));
                if (bill != m_bills.end()) bill->second.lines = c.Int(1);
            }
        } else {
            Rows c(m_db, "SELECT COUNT(*) FROM T_SaleList WHERE SaleID=?1");
            for (auto& [id, bill] : m_bills) {
                c.Reset();
                c.Bind(1, id);
                if (c.Next()) bill.lines = c.Int(0);
            }
        }
    }

    // The card lines of the range's bills (few, from the card-line index):
    // their money is counted apart. The date index leaves the card kind out,
    // so that the look-ups of card lines keep to the card-line index.
    void ReadCardLines()
    {
        Rows q(m_db,
               "SELECT C.ID,C.SaleID FROM T_Sale S INNER JOIN T_SaleList C INDEXED BY SALELIST_CARDINDEX ON "
               "C.SaleID=S.SaleID WHERE S.BillDate BETWEEN ?1 AND ?2 AND (IFNULL(C.ProdSNOFlag,0) & 1792)<>0");
        q.Bind(1, m_from);
        q.Bind(2, m_to);
        while (q.Next()) {
            m_cardLines.insert(q.Int(0));
            const auto bill = m_bills.find(q.Int(1));
            if (bill != m_bills.end()) bill->second.card = true;
        }
    }

    // The receipts of the range's bills, each bill's in the order written
    // (those of a bill without lines are read, as the lines may still be
    // read beside, but not counted): for many bills one read of the whole
    // receipts table, for a few one look-up per bill.
    void ReadReceipts(sqlite3* conn)
    {
        auto add = [](Bill& bill, const Rows& q, int col) {
            // Account NULL, 0 or below counts nowhere; a text account compares above any number.
            const int type = sqlite3_column_type(q.Handle(), col);
            if (type == SQLITE_NULL || q.IsNull(col + 1)) return;
            const bool text = type == SQLITE_TEXT || type == SQLITE_BLOB;
            const double account = text ? 0 : q.Real(col);
            if (!text && account < 1) return;
            bill.receipts.push_back({!text && account == 1, q.Real(col + 1)});
        };
        Rows most(conn, "SELECT IFNULL(MAX(ID),0) FROM T_Receipts");
        const auto receipts = static_cast<size_t>(most.Next() ? most.Int(0) : 0);
        if (m_order.size() * 8 >= receipts) {
            std::unordered_map<std::string_view, Bill*> byCode;
            for (Bill* bill : m_order)
                if (bill->code) byCode.emplace(*bill->code, bill);
            Rows q(conn, "SELECT BillCode,AccountID,RecAmount FROM T_Receipts ORDER BY ID");
            while (q.Next()) {
                if (q.IsNull(0)) continue;
                const auto bill = byCode.find(q.Bytes(0));
                if (bill != byCode.end()) add(*bill->second, q, 1);
            }
        } else {
            Rows q(conn, "SELECT AccountID,RecAmount FROM T_Receipts WHERE BillCode=?1 ORDER BY ID");
            for (Bill* bill : m_order) {
                if (!bill->code) continue;
                q.Reset();
                q.Bind(1, *bill->code);
                while (q.Next()) add(*bill, q, 0);
            }
        }
    }

    // The range's lines, read in runs of days on several connections when
    // the range is long. Run 0 sums into the table itself; a later run sums
    // into a table of its own and keeps each line's value, so that the join
    // adds every line to its product in the order of one read.
    void ReadLines(const std::function<void(sqlite3*)>& beside)
    {
        if (m_bills.empty()) return beside(m_db.m_db.getHandle());
        // The tables sized once for the products that may sell, not grown a dozen times.
        m_products = static_cast<size_t>(m_db.ExecForScalarInt(L"SELECT IFNULL(MAX(ID),0) FROM T_Prod")) +
                     static_cast<size_t>(m_db.ExecForScalarInt(L"SELECT IFNULL(MAX(ID),0) FROM T_ProdItem"));
        const size_t room = std::min(m_products, m_bills.size() * 16);
        sqlite3* handle = m_db.m_db.getHandle();
        // With several readers, one reads `beside`, the receipts and the
        // product list (for the types, unless few products sold), the others
        // the lines.
        const int readers = vel::db::DayReaders(handle, m_from, m_to, kMostReaders);
        const bool several = readers > 1;
        const std::vector<vel::db::DayRun> days = vel::db::SplitDays(m_from, m_to, several ? readers - 1 : 1);
        std::vector<LineSums> runs;
        runs.reserve(days.size());
        runs.emplace_back(m_sums, false);
        std::vector<ProductSums> own(days.size() - 1);
        for (ProductSums& sums : own) runs.emplace_back(sums, true);
        // Made here, not on the readers' threads: what a thread allocates stays
        // with its heap when freed, and the program's memory would grow by it.
        const auto lines = static_cast<size_t>(m_db.ExecForScalarInt(L"SELECT IFNULL(MAX(ID),0) FROM T_SaleList"));
        for (LineSums& run : runs) run.Reserve(room, lines / runs.size() + lines / 64);
        std::vector<long long> read(days.size(), 0);
        // Whichever run ends adds, in order, every later run read by then to
        // the first's table, which is its own once it has ended.
        std::mutex joining;
        std::vector<char> ended(days.size(), 0);
        size_t joined = 1;
        auto join = [&](size_t k) {
            const std::lock_guard hold(joining);
            ended[k] = 1;
            for (; ended[0] && joined < runs.size() && ended[joined]; ++joined) runs[joined].AddTo(m_sums);
        };
        const int lineRuns = static_cast<int>(days.size());
        if (several) m_list.emplace().Reserve(m_products);
        const bool ok = vel::db::ReadInParallel(handle, lineRuns + (several ? 1 : 0), [&](int k, sqlite3* conn) {
            // The readers walk their runs once: a small page cache will do.
            if (k > 0) sqlite3_exec(conn, "PRAGMA cache_size=-1024", nullptr, nullptr, nullptr);
            if (k == lineRuns) {
                beside(conn);
                ReadReceipts(conn);
                ReadProductList(conn, *m_list);
                return true;
            }
            read[k] = ReadLineRun(conn, days[k], runs[k]);
            join(static_cast<size_t>(k));
            return true;
        }, {}, vel::db::Moment::One);
        if (!ok) throw CppSQLite3Exception(SQLITE_ERROR, "the sale lines could not be read");
        m_receiptsRead = several;
        if (!several) beside(handle);
        for (; joined < runs.size(); ++joined) runs[joined].AddTo(m_sums);
        for (const long long n : read) m_linesRead += n;
    }

    // One run of days' lines; the number of lines read.
    long long ReadLineRun(sqlite3* conn, const vel::db::DayRun& days, LineSums& sums)
    {
        // The line number only matters beside a card line.
        std::string sql = m_cardLines.empty() ? "SELECT SaleID,0," : "SELECT SaleID,ID,";
        sql += "SaleCode,SaleItemID,SaleAmount*Copies FROM T_SaleList WHERE SaleDate>=?1 AND SaleDate";
        sql += days.toIncluded ? "<=?2" : "<?2";
        Rows q(conn, sql.c_str());
        q.Bind(1, days.from);
        q.Bind(2, days.to);
        long long lines = 0, lastID = 0, seen = 0;
        Bill* last = nullptr; // a bill's lines mostly follow each other
        // A bill's lines may fall in two runs: its count is added to, not set.
        auto count = [&] {
            if (last && seen) std::atomic_ref<long long>(last->seen).fetch_add(seen, std::memory_order_relaxed);
            seen = 0;
        };
        while (q.Next()) {
            ++lines;
            const long long id = q.Int(0);
            if (!last || id != lastID) {
                count();
                const auto bill = m_bills.find(id);
                last = bill == m_bills.end() ? nullptr : &bill->second;
                lastID = id;
            }
            if (!last) continue; // a line of a bill dated elsewhere
            ++seen;
            if (last->card && m_cardLines.count(q.Int(1))) continue;
            sums.Add(q, 2, *last);
        }
        count();
        sums.Flush();
        return lines;
    }

    void ReadLinesApart()
    {
        LineSums apart(m_sums, false);
        Rows q(m_db, "SELECT SaleCode,SaleItemID,SaleAmount*Copies FROM T_SaleList WHERE SaleID=?1 AND "
                     "IFNULL(SaleDate BETWEEN ?2 AND ?3,0)=0 AND (IFNULL(ProdSNOFlag,0) & 1792)=0");
        for (const auto& [id, bill] : m_bills) {
            if (bill.seen >= bill.lines) continue;
            q.Reset();
            q.Bind(1, id);
            q.Bind(2, m_from);
            q.Bind(3, m_to);
            while (q.Next()) apart.Add(q, 0, bill);
        }
        apart.Flush();
    }

    // Each product and item sold, with its rows of the product list (a
    // product may have none, or, through doubled catalogue rows, several):
    // read one by one for a few, else the whole list once.
    void SumTypes()
    {
        std::vector<ProductSums::Entry>& sold = m_sums.Entries();
        if (sold.empty()) return;
        const auto products = static_cast<size_t>(m_db.ExecForScalarInt(L"SELECT COUNT(*) FROM T_Prod"));
        if (sold.size() * 8 < products) {
            Rows q(m_db, "SELECT ProdTypeName FROM V_PRODLISTEX WHERE ProdID=?1 AND ProdItemID=?2");
            for (ProductSums::Entry& e : sold) {
                q.Reset();
                q.Bind(1, std::string(m_sums.Code(e)));
                q.Bind(2, std::string(m_sums.Item(e)));
                const auto n = static_cast<uint32_t>(&e - sold.data());
                while (q.Next()) m_soldTypes.emplace_back(n, TypeOf(q, 0));
            }
        } else {
            if (!m_list) {
                m_list.emplace().Reserve(m_products);
                ReadProductList(m_db.m_db.getHandle(), *m_list);
            }
            LookUpTypes(*m_list);
        }
        m_list.reset();
        std::vector<double> amounts(m_typeNames.size(), 0.0);
        // Summed product by product, in the order sold, each product's types
        // in the order found: the types put in product order, keeping that.
        std::vector<uint32_t> start(sold.size() + 1, 0);
        for (const auto& [n, type] : m_soldTypes) ++start[n + 1];
        for (size_t n = 1; n < start.size(); ++n) start[n] += start[n - 1];
        std::vector<uint32_t> byProduct(m_soldTypes.size());
        for (const auto& [n, type] : m_soldTypes) byProduct[start[n]++] = type;
        for (size_t n = 0, at = 0; n < sold.size(); ++n)
            for (; at < start[n]; ++at) amounts[byProduct[at]] += sold[n].amount;
        for (const auto& [name, n] : m_typeNames)
            m_types.emplace(TypeKey(name[0] == '1', name.substr(1)), amounts[n]);
    }

    // The whole product list's type names, from its tables: the product
    // view looks up the items, a type, SKU title and unit for each product,
    // a hundred thousand searches; here each table is read once, products
    // and items side by side in product order. A row of the view is
    // repeated by each doubled title, unit or type row, and so it is here.
    struct ProductList {
        // A product and item with its copies in the view and its type rows.
        struct Row {
            uint64_t hash;
            size_t at; // product then item in bytes
            uint32_t codeLen, itemLen;
            long long copies;
            const std::vector<uint32_t>* types; // none: no type row
        };
        std::vector<std::optional<std::string>> names; // none: a NULL name
        ByBytes<std::vector<uint32_t>> typesOf;         // type id: its rows in names
        std::vector<Row> rows;                          // in product order
        std::string bytes;

        void Reserve(size_t products)
        {
            rows.reserve(products);
            bytes.reserve(products * 32);
        }
    };
    static void ReadProductList(sqlite3* conn, ProductList& list)
    {
        auto counts = [&](const char* sql) {
            ByBytes<long long> n;
            Rows q(conn, sql);
            while (q.Next()) n.emplace(q.Bytes(0), q.Int(1));
            return n;
        };
        const ByBytes<long long> titles =
            counts("SELECT SKUID,COUNT(*) FROM T_SKU WHERE Type=1 AND SKUID IS NOT NULL GROUP BY SKUID");
        const ByBytes<long long> units =
            counts("SELECT UnitID,COUNT(*) FROM T_Unit WHERE UnitID IS NOT NULL GROUP BY UnitID");
        auto copiesOf = [](const ByBytes<long long>& n, const Rows& q, int col) -> long long {
            if (q.IsNull(col)) return 1;
            const auto at = n.find(q.Bytes(col));
            return at == n.end() ? 1 : at->second;
        };
        {
            Rows q(conn, "SELECT ProdTypeID,ProdTypeName FROM T_ProdType WHERE ProdTypeID IS NOT NULL");
            while (q.Next()) {
                list.typesOf[std::string(q.Bytes(0))].push_back(static_cast<uint32_t>(list.names.size()));
                list.names.emplace_back();
                if (!q.IsNull(1)) list.names.back().emplace(q.Bytes(1));
            }
        }
        auto add = [&](const Rows& q, std::string_view product, std::string_view item) {
            const auto types = q.IsNull(3) ? list.typesOf.end() : list.typesOf.find(q.Bytes(3));
            list.rows.push_back({ProductSums::Hash(product, item), list.bytes.size(),
                                 static_cast<uint32_t>(product.size()), static_cast<uint32_t>(item.size()),
                                 copiesOf(titles, q, 1) * copiesOf(units, q, 2),
                                 types == list.typesOf.end() ? nullptr : &types->second});
            list.bytes.append(product).append(item);
        };
        // Both in the byte order of the product id, as compared here.
        Rows products(conn, "SELECT ProdID,SKUID,UnitID,TypeID FROM T_Prod WHERE ProdID IS NOT NULL ORDER BY ProdID");
        Rows items(conn, "SELECT ProdID,ProdItemID FROM T_ProdItem WHERE ProdID IS NOT NULL ORDER BY ProdID");
        bool item = items.Next();
        std::string last;                   // the product whose items are in lastItems
        std::vector<std::string> lastItems; // a NULL item id listed as ''
        size_t lastCount = 0;
        bool first = true;
        while (products.Next()) {
            const std::string_view product = products.Bytes(0);
            if (first || product != last) {
                first = false;
                last.assign(product);
                lastCount = 0;
                while (item && items.Bytes(0) < product) item = items.Next();
                for (; item && items.Bytes(0) == product; item = items.Next(), ++lastCount) {
                    if (lastItems.size() <= lastCount) lastItems.emplace_back();
                    lastItems[lastCount].assign(items.IsNull(1) ? std::string_view() : items.Bytes(1));
                }
            }
            if (lastCount == 0) add(products, product, std::string_view());
            for (size_t n = 0; n < lastCount; ++n) add(products, product, lastItems[n]);
        }
    }

    // The types of the products sold, from the list's rows in its order:
    // a batch of rows looked up in the sums as the lines are (LineSums),
    // fetched ahead, as most miss the caches.
    void LookUpTypes(const ProductList& list)
    {
        constexpr uint32_t kUnnumbered = UINT32_MAX;
        std::vector<uint32_t> numbers(list.names.size(), kUnnumbered); // of TypeOf, given when first sold
        const std::string_view all(list.bytes);
        for (size_t from = 0; from < list.rows.size(); from += kBatch) {
            const auto batch = std::span(list.rows).subspan(from, std::min(kBatch, list.rows.size() - from));
            for (const ProductList::Row& r : batch) m_sums.Prefetch(r.hash, 0);
            for (int step = 1; step <= 2; ++step)
                for (const ProductList::Row& r : batch) m_sums.Prefetch(r.hash, step);
            for (const ProductList::Row& r : batch) {
                const ProductSums::Entry* e =
                    m_sums.Sold(r.hash, all.substr(r.at, r.codeLen), all.substr(r.at + r.codeLen, r.itemLen));
                if (!e) continue;
                const auto n = static_cast<uint32_t>(e - m_sums.Entries().data());
                for (long long c = 0; c < r.copies; ++c) {
                    if (!r.types) {
                        m_soldTypes.emplace_back(n, TypeOf(std::nullopt));
                        continue;
                    }
                    for (const uint32_t t : *r.types) {
                        if (numbers[t] == kUnnumbered)
                            numbers[t] = TypeOf(list.names[t] ? std::optional<std::string_view>(*list.names[t])
                                                              : std::nullopt);
                        m_soldTypes.emplace_back(n, numbers[t]);
                    }
                }
            }
        }
    }

    uint32_t TypeOf(const Rows& q, int col)
    {
        return TypeOf(q.IsNull(col) ? std::nullopt : std::optional<std::string_view>(q.Bytes(col)));
    }
    // The number of a type name (none: NULL), keyed '0' for NULL, else '1' and the name.
    uint32_t TypeOf(std::optional<std::string_view> name)
    {
        if (!name) m_typeName.assign(1, '0');
        else m_typeName.assign(1, '1').append(*name);
        const auto at = m_typeNames.find(m_typeName);
        if (at != m_typeNames.end()) return at->second;
        const auto n = static_cast<uint32_t>(m_typeNames.size());
        m_typeNames.emplace(m_typeName, n);
        return n;
    }

    static constexpr size_t kBatch = 64;
    static constexpr int kMostReaders = 4;
    CDBAdapter& m_db;
    const CDBAdapter::ConnectionHold m_hold; // the statements below use the handle itself
    const std::string m_from, m_to;
    std::unordered_map<long long, Bill> m_bills;
    std::vector<Bill*> m_order; // by date and number
    long long m_low = 0, m_high = 0; // the bills' lowest and highest number
    long long m_linesRead = 0;      // from the range's dates
    size_t m_products = 0;          // products and items the shop has had
    std::unordered_set<long long> m_cardLines; // ID
    ProductSums m_sums;
    std::unordered_map<std::string, uint32_t> m_typeNames;
    std::string m_typeName;
    std::map<TypeKey, double> m_types;
    std::vector<std::pair<uint32_t, uint32_t>> m_soldTypes; // entry of m_sums, type number
    std::optional<ProductList> m_list; // read beside the lines
    bool m_receiptsRead = false;       // beside the lines
};

CString Money(double v)
{
    CString s;
    s.Format(L"%0.2lf", v);
    return s;
}

} // namespace

BOOL CDBAdapter::SaveDaySaleRpt(CStringArray& arrSql, LPCTSTR szDateFrom, LPCTSTR szDateTo)
{
    arrSql.RemoveAll();
    const CString from(szDateFrom ? szDateFrom : L""), to(szDateTo ? szDateTo : L"");
    const CString user = SqlEscape(CUtil::GetMemoryValue(L"_CURUSERNAME"));
    const CString shop = SqlEscape(CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L""));
    const CString qFrom = SqlEscape(from), qTo = SqlEscape(to);
    auto row = [&](const CString& type, const CString& cash, const CString& pos, const CString& total) {
        CString sql;
        sql.Format(L"INSERT INTO R_DAYSALERPT(TypeName,CashAmount,POSAmount,TotalAmount,UserName,RptDateStart,RptDate,"
                   L"ShopName) VALUES ('%s','%s','%s','%s','%s','%s','%s','%s');",
                   SqlEscape(type).GetString(), cash.GetString(), pos.GetString(), total.GetString(), user.GetString(),
                   qFrom.GetString(), qTo.GetString(), shop.GetString());
        arrSql.Add(sql);
    };
    try {
        arrSql.Add(L"DELETE FROM R_DAYSALERPT;");
        // The card money and its rows per card name, and the card bills'
        // project shares (read beside the sales); the project income, then
        // the product types, come first.
        std::vector<std::array<CString, 4>> cardRows;
        std::vector<std::pair<long long, double>> shares;
        double cardCash = 0, cardPos = 0;
        // The end day whole, whatever time of day a bill or operation carries.
        const std::string money = CString(kMoney).ToUtf8(), from8 = from.ToUtf8(),
                          to8 = vel::db::EndOfDay(to.ToUtf8());
        const DaySales sales(*this, from, to, [&](sqlite3* conn) {
            Rows q(conn, money.c_str());
            q.Bind(1, from8);
            q.Bind(2, to8);
            while (q.Next()) {
                const long long part = q.Int(0);
                const double cash = q.Real(2), pos = q.Real(3);
                if (part == 1) {
                    cardRows.push_back({L"会员办卡", Money(cash), Money(pos), Money(cash + pos)});
                    cardCash = cash;
                    cardPos = pos;
                } else if (part == 2 && cash != 0) { // a card name without cash gets no row
                    const std::string_view name = q.IsNull(1) ? std::string_view() : q.Bytes(1);
                    cardRows.push_back({CString(L" *") + CString(vel::Utf8ToWide(name)), Money(cash), Money(pos),
                                        Money(cash + pos)});
                } else if (part == 3) {
                    shares.emplace_back(q.Int(2), pos);
                }
            }
        });
        const auto [cash, pos] = sales.ProjectIncome(std::move(shares));
        row(L"项目收入", Money(cash), Money(pos), Money(cash + pos));
        const double cashTotal = cash + cardCash, posTotal = pos + cardPos;
        for (const auto& [type, amount] : sales.Types())
            row(CString(L" *") + CString(type.second), CString(), CString(), Money(amount));
        for (const auto& r : cardRows) row(r[0], r[1], r[2], r[3]);
        {
            CppSQLite3Query q = QueryBound(
                L"SELECT CASE WHEN (IFNULL(V.CardType,O.CardType) & 1024)=0 THEN ' *次数' ELSE ' *金额' END AS Kind,"
                L"SUM(O.AddAmount) FROM T_VipCardOptList O LEFT JOIN T_VipCard V ON V.CardID=O.CardID WHERE O.OptType=1 AND "
                L"O.IsTongji=1 AND IFNULL(O.IsDelete,0)=0 AND O.OptDate BETWEEN ?1 AND ?2 GROUP BY Kind ORDER BY Kind DESC",
                {from, CString(to8.c_str())});
            bool first = true;
            for (; !q.eof(); q.nextRow()) {
                if (first) row(L"划卡合计", CString(), CString(), CString());
                first = false;
                row(q.getStringField(0, L""), Money(q.getFloatField(1, 0.0)), CString(), CString());
            }
        }
        CString totals;
        totals.Format(L"UPDATE R_DAYSALERPT SET CashTotal='%0.2lf' ,POSTotal='%0.2lf'", cashTotal, posTotal);
        arrSql.Add(totals);
        return TRUE;
    } catch (CppSQLite3Exception& e) {
        CString log;
        log.Format(L"%s:Error +%s", L"CDBAdapter::SaveDaySaleRpt", e.errorMessage());
        CSuperLog::WriteLog(log, 1, true);
        arrSql.RemoveAll();
        return FALSE;
    }
}
