// The day business report: the statements that rebuild R_DAYSALERPT of the
// print database for a period, from the sales, card operations and their
// money in the shop database.
#include "DBAdapter.h"

#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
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
    Rows(CDBAdapter& db, const char* sql) : m_handle(db.m_db.getHandle())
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

// The money of the period in one statement, so that the bills are read
// once: part 0 the project income (cash, POS), part 1 the card money, part
// 2 the card money per card name.
//
// K: the period's bills that sell a card, with their line total, line count
// and card lines; only these are read line by line (through the card-line
// index), a year's other bills are not. W: per such bill and card name the
// card share of its lines' amounts (discounted already), by line count when
// the lines have no amount. A bill's receipts are split by it, so a bill
// that sells both products and cards counts its money once: the card part
// under the cards, the rest as project income. P: the bills with a product
// line and their project share (1 for a bill without card lines).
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
    L"P AS (SELECT S.BillCode AS BillCode,1 AS Share FROM T_Sale S WHERE S.BillDate BETWEEN ?1 AND ?2 AND "
    L"S.SaleID NOT IN (SELECT SaleID FROM K) AND EXISTS (SELECT 1 FROM T_SaleList L WHERE L.SaleID=S.SaleID) "
    L"UNION ALL SELECT K.BillCode,1-IFNULL((SELECT SUM(W.Share) FROM W WHERE W.BillCode=K.BillCode),0) FROM K "
    L"WHERE K.Lines>K.CardLines),"
    L"M AS MATERIALIZED (SELECT R.BillCode AS BillCode,IFNULL(V.CardName,'') AS Name,IFNULL(R.AccountID,0) AS "
    L"AccountID,CASE WHEN R.BillType=6 THEN -IFNULL(R.RecAmount,0) ELSE IFNULL(R.RecAmount,0) END AS Amount "
    L"FROM T_VipCardOptList O LEFT JOIN T_VipCard V ON V.CardID=O.CardID LEFT JOIN T_Receipts R ON R.BillCode=O.OptID "
    L"WHERE IFNULL(O.IsDelete,0)=0 AND O.OptDate BETWEEN ?1 AND ?2 "
    L"UNION ALL SELECT R.BillCode,W.Name,IFNULL(R.AccountID,0),IFNULL(R.RecAmount,0)*W.Share "
    L"FROM W INNER JOIN T_Receipts R ON R.BillCode=W.BillCode) "
    L"SELECT 0 AS Part,'' AS Name,IFNULL(SUM(CASE WHEN R.AccountID=1 THEN R.RecAmount*P.Share ELSE 0 END),0),"
    L"IFNULL(SUM(CASE WHEN R.AccountID>1 THEN R.RecAmount*P.Share ELSE 0 END),0) FROM P INNER JOIN T_Receipts R ON "
    L"R.BillCode=P.BillCode "
    L"UNION ALL SELECT 1,'',IFNULL(SUM(CASE WHEN AccountID=1 THEN Amount ELSE 0 END),0),"
    L"IFNULL(SUM(CASE WHEN AccountID>1 THEN Amount ELSE 0 END),0) FROM M "
    L"UNION ALL SELECT 2,Name,SUM(CASE WHEN AccountID=1 THEN Amount ELSE 0 END),"
    L"SUM(CASE WHEN AccountID>1 THEN Amount ELSE 0 END) FROM M GROUP BY Name ORDER BY 1,2";

// Sums per product and item, found by the bytes of both. Open addressing
// over a flat table: a year's million look-ups, spread over a hundred
// thousand products, each miss the caches, so a batch of lines is hashed
// first and the places fetched ahead of the comparisons.
class ProductSums {
public:
    struct Entry {
        uint64_t hash = 0;
        size_t at = 0; // product then item in m_bytes
        uint32_t codeLen = 0, itemLen = 0;
        double amount = 0;
        std::vector<uint32_t> types; // numbers of ProductTypeSums' type names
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
        if ((m_entries.size() + 1) * 2 > m_slots.size()) Grow();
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
            if (e.hash == hash && Code(e) == code && Item(e) == item) return e;
        }
    }
    // The entry of a product and item, if sold.
    Entry* Sold(std::string_view code, std::string_view item)
    {
        if (m_slots.empty()) return nullptr;
        const uint64_t hash = Hash(code, item);
        for (size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            const uint32_t at = m_slots[i];
            if (at == 0) return nullptr;
            Entry& e = m_entries[at - 1];
            if (e.hash == hash && Code(e) == code && Item(e) == item) return &e;
        }
    }
    std::string_view Code(const Entry& e) const { return std::string_view(m_bytes).substr(e.at, e.codeLen); }
    std::string_view Item(const Entry& e) const
    {
        return std::string_view(m_bytes).substr(e.at + e.codeLen, e.itemLen);
    }
    std::vector<Entry>& Entries() { return m_entries; }

private:
    void Grow()
    {
        std::vector<uint32_t> slots(std::max<size_t>(1024, m_slots.size() * 2), 0);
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

// Product sales per product type, for the bills dated in the range.
//
// The range's lines are read once, in date order, from the sale-line date
// index that holds every column used here, and summed per product and item
// in memory: a year is a million lines, which a GROUP BY would sort. A bill
// may be dated apart from its lines (its date changed after the lines were
// written): each bill's line count shows the bills with lines outside the
// range, and only those bills' other lines are read again.
class ProductTypeSums {
public:
    ProductTypeSums(CDBAdapter& db, const CString& from, const CString& to)
        : m_db(db), m_hold(db.Lock()), m_from(from.ToUtf8()), m_to(to.ToUtf8())
    {
        ReadBills();
        ReadCardLines();
        ReadLines();
        ReadLinesApart();
        SumTypes();
    }

    // Type name (UTF-8) and amount, in the order of the names' bytes, no name first.
    using TypeKey = std::pair<bool, std::string>; // false: no type
    const std::map<TypeKey, double>& Types() const { return m_types; }

private:
    struct Bill {
        double rate = 0;
        bool hasRate = false;
        long long lines = 0, seen = 0;
    };
    // A line read, its text held until the batch is summed.
    struct Line {
        const Bill* bill;
        uint64_t hash;
        size_t at;
        uint32_t codeLen, itemLen;
        bool hasAmount;
        double amount;
    };

    void ReadBills()
    {
        Rows q(m_db, "SELECT SaleID,DiscountRate FROM T_Sale WHERE BillDate BETWEEN ?1 AND ?2");
        q.Bind(1, m_from);
        q.Bind(2, m_to);
        long long low = 0, high = 0;
        while (q.Next()) {
            const long long id = q.Int(0);
            Bill& b = m_bills[id];
            b.hasRate = !q.IsNull(1);
            b.rate = q.Real(1);
            if (m_bills.size() == 1 || id < low) low = id;
            if (m_bills.size() == 1 || id > high) high = id;
        }
        if (m_bills.empty()) return;
        // The bills' line counts: when their numbers are mostly the range's
        // own (a year's bills), one ordered read of the bill-number index
        // over them; else (a day with a few old bills dated into it) one
        // look-up per bill.
        if (static_cast<unsigned long long>(high - low) / 4 <= m_bills.size() + 256) {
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
               "SELECT C.ID FROM T_Sale S INNER JOIN T_SaleList C INDEXED BY SALELIST_CARDINDEX ON C.SaleID=S.SaleID "
               "WHERE S.BillDate BETWEEN ?1 AND ?2 AND (IFNULL(C.ProdSNOFlag,0) & 1792)<>0");
        q.Bind(1, m_from);
        q.Bind(2, m_to);
        while (q.Next()) m_cardLines.insert(q.Int(0));
    }

    // Columns from `code`: product, item, amount after the line's discount.
    void AddLine(const Rows& q, int code, const Bill& bill)
    {
        // A NULL product or item matches no product; '' is a value.
        if (q.IsNull(code) || q.IsNull(code + 1)) return;
        const std::string_view prod = q.Bytes(code), item = q.Bytes(code + 1);
        Line& l = m_batch.emplace_back();
        l.bill = &bill;
        l.at = m_batchBytes.size();
        l.codeLen = static_cast<uint32_t>(prod.size());
        l.itemLen = static_cast<uint32_t>(item.size());
        m_batchBytes.append(prod).append(item);
        // A NULL amount or rate adds nothing, but the product still has a row.
        l.hasAmount = bill.hasRate && !q.IsNull(code + 2);
        l.amount = l.hasAmount ? q.Real(code + 2) : 0;
        if (m_batch.size() == kBatch) SumBatch();
    }

    void SumBatch()
    {
        const std::string_view bytes(m_batchBytes);
        for (Line& l : m_batch) {
            l.hash = ProductSums::Hash(bytes.substr(l.at, l.codeLen), bytes.substr(l.at + l.codeLen, l.itemLen));
            m_sums.Prefetch(l.hash, 0);
        }
        for (int step = 1; step <= 2; ++step)
            for (const Line& l : m_batch) m_sums.Prefetch(l.hash, step);
        for (const Line& l : m_batch) {
            ProductSums::Entry& e =
                m_sums.Find(l.hash, bytes.substr(l.at, l.codeLen), bytes.substr(l.at + l.codeLen, l.itemLen));
            if (l.hasAmount) e.amount += l.amount * l.bill->rate;
        }
        m_batch.clear();
        m_batchBytes.clear();
    }

    void ReadLines()
    {
        Rows q(m_db, "SELECT SaleID,ID,SaleCode,SaleItemID,SaleAmount*SaleDiscountRate FROM T_SaleList "
                     "WHERE SaleDate BETWEEN ?1 AND ?2");
        q.Bind(1, m_from);
        q.Bind(2, m_to);
        long long lastID = 0;
        Bill* last = nullptr; // a bill's lines mostly follow each other
        while (q.Next()) {
            const long long id = q.Int(0);
            if (!last || id != lastID) {
                const auto bill = m_bills.find(id);
                last = bill == m_bills.end() ? nullptr : &bill->second;
                lastID = id;
            }
            if (!last) continue; // a line of a bill dated elsewhere
            ++last->seen;
            if (!m_cardLines.empty() && m_cardLines.count(q.Int(1))) continue;
            AddLine(q, 2, *last);
        }
        SumBatch();
    }

    void ReadLinesApart()
    {
        Rows q(m_db, "SELECT SaleCode,SaleItemID,SaleAmount*SaleDiscountRate FROM T_SaleList WHERE SaleID=?1 AND "
                     "IFNULL(SaleDate BETWEEN ?2 AND ?3,0)=0 AND (IFNULL(ProdSNOFlag,0) & 1792)=0");
        for (const auto& [id, bill] : m_bills) {
            if (bill.seen >= bill.lines) continue;
            q.Reset();
            q.Bind(1, id);
            q.Bind(2, m_from);
            q.Bind(3, m_to);
            while (q.Next()) AddLine(q, 0, bill);
        }
        SumBatch();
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
                while (q.Next()) e.types.push_back(TypeOf(q, 0));
            }
        } else {
            Rows q(m_db, "SELECT ProdID,ProdItemID,ProdTypeName FROM V_PRODLISTEX");
            while (q.Next()) {
                if (q.IsNull(0)) continue;
                ProductSums::Entry* e = m_sums.Sold(q.Bytes(0), q.IsNull(1) ? std::string_view() : q.Bytes(1));
                if (e) e->types.push_back(TypeOf(q, 2));
            }
        }
        std::vector<double> amounts(m_typeNames.size(), 0.0);
        for (const ProductSums::Entry& e : sold)
            for (uint32_t type : e.types) amounts[type] += e.amount;
        for (const auto& [name, n] : m_typeNames)
            m_types.emplace(TypeKey(name[0] == '1', name.substr(1)), amounts[n]);
    }

    // The number of the type name in the column: '0' for NULL, else '1' and the name.
    uint32_t TypeOf(const Rows& q, int col)
    {
        if (q.IsNull(col)) m_typeName.assign(1, '0');
        else m_typeName.assign(1, '1').append(q.Bytes(col));
        const auto at = m_typeNames.find(m_typeName);
        if (at != m_typeNames.end()) return at->second;
        const auto n = static_cast<uint32_t>(m_typeNames.size());
        m_typeNames.emplace(m_typeName, n);
        return n;
    }

    static constexpr size_t kBatch = 64;
    CDBAdapter& m_db;
    const CDBAdapter::ConnectionHold m_hold; // the statements below use the handle itself
    const std::string m_from, m_to;
    std::unordered_map<long long, Bill> m_bills;
    std::unordered_set<long long> m_cardLines; // ID
    ProductSums m_sums;
    std::vector<Line> m_batch;
    std::string m_batchBytes;
    std::unordered_map<std::string, uint32_t> m_typeNames;
    std::string m_typeName;
    std::map<TypeKey, double> m_types;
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
        // Project income, then the card money and its rows per card name:
        // those follow the product types, so they wait here.
        double cashTotal = 0, posTotal = 0;
        std::vector<std::array<CString, 4>> cardRows;
        {
            CppSQLite3Query q = QueryBound(kMoney, {from, to});
            for (; !q.eof(); q.nextRow()) {
                const int part = q.getIntField(0, 0);
                const double cash = q.getFloatField(2, 0.0), pos = q.getFloatField(3, 0.0);
                if (part == 0) {
                    row(L"项目收入", Money(cash), Money(pos), Money(cash + pos));
                } else if (part == 1) {
                    cardRows.push_back({L"会员办卡", Money(cash), Money(pos), Money(cash + pos)});
                } else if (cash != 0) { // a card name without cash gets no row
                    cardRows.push_back(
                        {CString(L" *") + q.getStringField(1, L""), Money(cash), Money(pos), Money(cash + pos)});
                }
                if (part <= 1) {
                    cashTotal += cash;
                    posTotal += pos;
                }
            }
        }
        const ProductTypeSums types(*this, from, to);
        for (const auto& [type, amount] : types.Types())
            row(CString(L" *") + CString(type.second), CString(), CString(), Money(amount));
        for (const auto& r : cardRows) row(r[0], r[1], r[2], r[3]);
        {
            CppSQLite3Query q = QueryBound(
                L"SELECT CASE WHEN (IFNULL(V.CardType,O.CardType) & 1024)=0 THEN ' *次数' ELSE ' *金额' END AS Kind,"
                L"SUM(O.AddAmount) FROM T_VipCardOptList O LEFT JOIN T_VipCard V ON V.CardID=O.CardID WHERE O.OptType=1 AND "
                L"O.IsTongji=1 AND IFNULL(O.IsDelete,0)=0 AND O.OptDate BETWEEN ?1 AND ?2 GROUP BY Kind ORDER BY Kind DESC",
                {from, to});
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
