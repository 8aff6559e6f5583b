// The sales settlement report: its lines, the settlement file and its
// upload to the mobile-data service.
#include "RptCenterBLL.h"
#include "RptTextKeep.h"
#include "RptSqlText.h"

#include "AESHelper.h"
#include "CompactJson.h"
#include "DBAdapter.h"
#include "HttpHelper.h"
#include "ParallelRead.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelServerUrlEx.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <latch>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using vel::rpt::TextMap;
using vel::rpt::TextPool;

void SettleLog(const CString& text) { CSuperLog::WriteLog(text, 1, true); }

CString MobShopName() { return CUtil::GetVelClientINIVal(L"SYSCONFIG", L"MOBDATASHOPNAME", L""); }

std::string Utf8(const CString& s) { return s.ToUtf8(); }

std::string_view SettleText(sqlite3_stmt* stmt, int col) { return vel::rpt::ColumnText(stmt, col); }

bool IsNull(sqlite3_stmt* stmt, int col) { return sqlite3_column_type(stmt, col) == SQLITE_NULL; }

// Steps a statement, its parameters bound to the texts, through its rows;
// false when it fails.
bool EachRow(sqlite3* db, const char* sql, std::initializer_list<const std::string*> params,
             const std::function<void(sqlite3_stmt*)>& each)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return false;
    }
    int at = 0;
    for (const std::string* p : params)
        sqlite3_bind_text(stmt, ++at, p->data(), static_cast<int>(p->size()), SQLITE_STATIC);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) each(stmt);
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

// A value as the engine holds it, kept without the engine.
struct SqlValue {
    int type = SQLITE_NULL;
    union {
        sqlite3_int64 i;
        double r;
        TextPool::Ref text;
    };
    SqlValue() : i(0) {}

    static SqlValue Of(sqlite3_value* v, TextPool& pool)
    {
        SqlValue out;
        out.type = sqlite3_value_type(v);
        if (out.type == SQLITE_INTEGER) out.i = sqlite3_value_int64(v);
        if (out.type == SQLITE_FLOAT) out.r = sqlite3_value_double(v);
        if (out.type == SQLITE_TEXT || out.type == SQLITE_BLOB) {
            const auto* bytes = static_cast<const char*>(sqlite3_value_blob(v));
            out.text = pool.Add(std::string_view(bytes ? bytes : "", static_cast<size_t>(sqlite3_value_bytes(v))));
        }
        return out;
    }
    // Bound to a statement's parameter n as the same value.
    void Bind(sqlite3_stmt* stmt, int n, const TextPool& pool) const
    {
        switch (type) {
        case SQLITE_INTEGER: sqlite3_bind_int64(stmt, n, i); break;
        case SQLITE_FLOAT: sqlite3_bind_double(stmt, n, r); break;
        case SQLITE_TEXT:
            sqlite3_bind_text(stmt, n, pool[text].data(), static_cast<int>(text.size), SQLITE_STATIC);
            break;
        case SQLITE_BLOB:
            sqlite3_bind_blob(stmt, n, pool[text].data(), static_cast<int>(text.size), SQLITE_STATIC);
            break;
        default: sqlite3_bind_null(stmt, n);
        }
    }
};

// A product and item as one text, the product's length first so that no
// two pairs read alike.
void PairKey(std::string_view prod, std::string_view item, std::string& out)
{
    char digits[24];
    out.assign(digits, std::to_chars(digits, digits + sizeof digits, prod.size()).ptr);
    out += ':';
    out += prod;
    out += item;
}

// What the product list view gives a sale line, read once per report from
// its tables: the view's rows for a product and item, and the line's
// settlement price. The view repeats a product's row for each template row
// of its SKU in T_SKU and each row of its category id in T_ProdType, and
// gives one per row of its unit id in T_Unit; the report lists a line once
// per row, so the counts are kept. T_Prod's ProdID and T_ProdItem's pair
// are unique (their indexes say so), so one product and item have one row
// of each and one price.
class SettleProducts {
public:
    struct Prod {
        TextPool::Ref code, name, skuID;
        uint32_t copies;                // T_SKU template rows x T_ProdType rows, at least 1
        uint32_t firstUnit, unitCount;  // T_Unit's names under its unit id, in m_unitNames
    };
    struct Entry {
        TextPool::Ref key;
        uint32_t prod; // kNoProd: only a cost was found
        TextPool::Ref code, skuVal;
        // The view's price of the choice; for choice "3" the latest cost up
        // to the end date when there is one.
        SqlValue price;
    };
    static constexpr uint32_t kNoProd = UINT32_MAX;

    bool Load(sqlite3* db, const CString& choice, const std::string& endDate)
    {
        const char* column = choice == L"0" || choice == L"3" ? "SalePrice"
                             : choice == L"1"                 ? "WholeSalePrice"
                                                              : "InPrice";
        // Read into passing maps, dropped once the products are made.
        std::unordered_map<std::string, uint32_t> skuRows, typeRows;
        std::unordered_map<std::string, std::pair<uint32_t, uint32_t>> units;
        const auto count = [](std::unordered_map<std::string, uint32_t>& into) {
            return [&into](sqlite3_stmt* s) {
                into.emplace(std::string(SettleText(s, 0)), static_cast<uint32_t>(sqlite3_column_int64(s, 1)));
            };
        };
        // Room made once: growing a hundred thousand entries and their texts
        // step by step copied them over and over.
        const auto rows = [db](const char* sql) {
            sqlite3_int64 n = 0;
            EachRow(db, sql, {}, [&n](sqlite3_stmt* s) { n = sqlite3_column_int64(s, 0); });
            return static_cast<size_t>(std::max<sqlite3_int64>(n, 0));
        };
        const size_t prods = rows("SELECT COUNT(*) FROM T_Prod"), itemRows = rows("SELECT COUNT(*) FROM T_ProdItem");
        m_prods.reserve(prods);
        m_entries.reserve(prods + itemRows);
        m_pool.Reserve((prods + itemRows) * 48);
        m_numbers.reserve(prods + itemRows);
        if (!EachRow(db, "SELECT SKUID,COUNT(*) FROM T_SKU WHERE Type=1 AND SKUID IS NOT NULL GROUP BY SKUID", {},
                     count(skuRows)) ||
            !EachRow(db, "SELECT ProdTypeID,COUNT(*) FROM T_ProdType WHERE ProdTypeID IS NOT NULL GROUP BY ProdTypeID", {},
                     count(typeRows)) ||
            !EachRow(db, "SELECT UnitID,UnitName FROM T_Unit WHERE UnitID IS NOT NULL ORDER BY UnitID", {},
                     [&](sqlite3_stmt* s) {
                         const std::string id(SettleText(s, 0));
                         auto [it, added] = units.try_emplace(id, static_cast<uint32_t>(m_unitNames.size()), 0);
                         if (!added && it->second.first + it->second.second != m_unitNames.size()) return;
                         m_unitNames.push_back(m_pool.Add(SettleText(s, 1)));
                         ++it->second.second;
                     }))
            return false;
        const auto rowsOf = [](const std::unordered_map<std::string, uint32_t>& rows, sqlite3_stmt* s, int col) {
            if (IsNull(s, col)) return 1u;
            const auto it = rows.find(std::string(SettleText(s, col)));
            return it == rows.end() ? 1u : it->second;
        };
        // Each product's items, by product.
        struct Item {
            std::string id, code, skuVal; // a NULL id reads as the view's ''
            SqlValue price;
        };
        std::unordered_map<std::string, std::vector<Item>> items;
        std::string sql = "SELECT ProdID,ProdItemID,ProdItemCode,SKUVal,";
        sql += column;
        sql += " FROM T_ProdItem WHERE ProdID IS NOT NULL";
        bool ok = EachRow(db, sql.c_str(), {}, [&](sqlite3_stmt* s) {
            items[std::string(SettleText(s, 0))].push_back({std::string(SettleText(s, 1)),
                                                            std::string(SettleText(s, 2)), std::string(SettleText(s, 3)),
                                                            SqlValue::Of(sqlite3_column_value(s, 4), m_pool)});
        });
        sql = "SELECT ProdID,ProdCode,ProdName,SKUID,UnitID,TypeID,";
        sql += column;
        sql += " FROM T_Prod WHERE ProdID IS NOT NULL";
        std::string key;
        ok = ok && EachRow(db, sql.c_str(), {}, [&](sqlite3_stmt* s) {
            const auto prod = static_cast<uint32_t>(m_prods.size());
            const std::string_view id = SettleText(s, 0), skuID = SettleText(s, 3);
            const auto unit = IsNull(s, 4) ? units.end() : units.find(std::string(SettleText(s, 4)));
            const Prod p{m_pool.Add(SettleText(s, 1)), m_pool.Add(SettleText(s, 2)), m_pool.Add(skuID),
                         rowsOf(skuRows, s, 3) * rowsOf(typeRows, s, 5),
                         unit == units.end() ? 0 : unit->second.first, unit == units.end() ? 0 : unit->second.second};
            m_prods.push_back(p);
            // A SKU product's code is its item's; "0" is no SKU.
            const bool sku = !skuID.empty() && skuID != "0";
            const SqlValue own = SqlValue::Of(sqlite3_column_value(s, 6), m_pool);
            const auto found = items.find(std::string(id));
            if (found == items.end()) {
                PairKey(id, {}, key);
                Add(key, prod, sku ? TextPool::Ref{} : p.code, {}, own);
                return;
            }
            for (const Item& item : found->second) {
                PairKey(id, item.id, key);
                Add(key, prod, sku ? m_pool.Add(item.code) : p.code, m_pool.Add(item.skuVal),
                    item.price.type == SQLITE_NULL ? own : item.price);
            }
            items.erase(found);
        });
        if (!ok) return false;
        if (choice == L"3" &&
            // The cost at the end date.
            !EachRow(db, CRptCenterBLL::CostAtDateSql(L"?1").ToUtf8().c_str(), {&endDate}, [&](sqlite3_stmt* s) {
                         if (IsNull(s, 2)) return;
                         PairKey(SettleText(s, 0), SettleText(s, 1), key);
                         m_entries[Add(key, kNoProd, {}, {}, SqlValue())].price =
                             SqlValue::Of(sqlite3_column_value(s, 2), m_pool);
                     }))
            return false;
        return true;
    }

    // The view's rows and prices for a line's product and item; null when
    // neither the view nor the cost history has them. `key` is the caller's
    // room for the look-up: several threads look up at once.
    const Entry* Find(std::string_view prod, std::string_view item, std::string& key) const
    {
        PairKey(prod, item, key);
        return FindKey(key);
    }
    const Prod* ProdOf(const Entry& e) const { return e.prod == kNoProd ? nullptr : &m_prods[e.prod]; }
    std::string_view TextOf(TextPool::Ref r) const { return m_pool[r]; }
    const TextPool& Pool() const { return m_pool; }
    std::string_view UnitName(const Prod& p, uint32_t n) const { return m_pool[m_unitNames[p.firstUnit + n]]; }

private:
    const Entry* FindKey(std::string_view key) const
    {
        const auto found = m_numbers.find(key);
        return found == m_numbers.end() ? nullptr : &m_entries[found->second];
    }
    // The entry's number; a key seen before keeps its first product.
    uint32_t Add(std::string_view key, uint32_t prod, TextPool::Ref code, TextPool::Ref skuVal, const SqlValue& price)
    {
        const auto [at, added] = m_numbers.try_emplace(std::string(key), static_cast<uint32_t>(m_entries.size()));
        if (!added) return at->second;
        m_entries.push_back({m_pool.Add(key), prod, code, skuVal, price});
        return at->second;
    }

    TextPool m_pool;
    std::vector<Prod> m_prods;
    std::vector<TextPool::Ref> m_unitNames;
    std::vector<Entry> m_entries;
    TextMap<uint32_t> m_numbers;
};

} // namespace

CppSQLite3Query CRptCenterBLL::GetSaleCheckData(const CString& strChoice, const CString& strFrom,
                                                const CString& strTo)
{
    // A line's date may carry a time: the end day is taken whole.
    const CString from = SqlEscape(strFrom);
    const CString to = SqlEscape(RangeEnd(strTo));
    CString price, costJoin;
    if (strChoice == L"0") {
        price = L"B.SalePrice";
    } else if (strChoice == L"1") {
        price = L"B.WholeSalePrice";
    } else if (strChoice == L"3") {
        price = L"IFNULL(C.CostPrice,B.SalePrice)";
        // The cost at the end date; the retail price without one.
        costJoin.Format(L" LEFT JOIN (SELECT ProdID,ProdItemID,Price AS CostPrice FROM (%s)) C"
                        L" ON C.ProdID=A.SaleCode AND C.ProdItemID=A.SaleItemID",
                        CostAtDateSql(L"'" + to + L"'").GetString());
    } else {
        price = L"B.InPrice";
    }
    CString sql;
    sql.Format(L"SELECT A.SaleDate AS BillDate,A.SaleBillCode AS BillCode,A.CompanyName AS CustName,"
               L"A.SaleCode AS ProdID,A.SaleItemID AS ProdItemID,B.UnitName AS UnitName,B.SKUID AS SKUID,"
               L"B.SKUVal AS SKUVal,B.ProdCode AS ProdCode,B.ProdName AS ProdName,"
               L"A.SaleCount*A.Copies AS ProdCount,"
               L"A.SaleAmount*A.Copies*S.DiscountRate AS SaleAmount,"
               L"A.SaleDiscountPrice*S.DiscountRate AS SalePrice,"
               L"IFNULL(%s,0) AS CheckPrice,IFNULL(%s,0)*A.SaleCount*A.Copies AS CheckAmount"
               // A line whose bill is gone is left out, as every sales
               // report leaves it; CROSS keeps the lines the outer loop.
               L" FROM T_SaleList A CROSS JOIN T_Sale S ON A.SaleID=S.SaleID"
               L" LEFT JOIN V_PRODLISTEX B ON A.SaleCode=B.ProdID AND A.SaleItemID=B.ProdItemID%s"
               L" WHERE SUBSTR(A.SaleBillCode,1,5)<>'QCXSD' AND A.SaleDate>='%s' AND A.SaleDate<='%s'"
               // Not the bare ID: the engine would walk every line in ID
               // order to spare the sort instead of taking the range
               // through the date index.
               L" ORDER BY +A.ID",
               price.GetString(), price.GetString(), costJoin.GetString(), from.GetString(), to.GetString());
    return CDBAdapter::GetInstance()->ExecQuery(sql);
}

const char* const CRptCenterBLL::kSaleCheckFields[SC_FIELD_COUNT] = {
    "BillDate", "BillCode", "CustName", "ProdID",   "ProdItemID", "UnitName",  "SKUID",      "SKUVal",
    "ProdCode", "ProdName", "ProdCount", "SaleAmount", "SalePrice", "CheckPrice", "CheckAmount"};

namespace {

// A line's texts as its run keeps them: those of its statement, then its
// settlement price and amount.
enum SettleLineText {
    SL_DATE, SL_BILL, SL_CUST, SL_PROD, SL_ITEM, SL_COUNT, SL_AMOUNT, SL_PRICE, SL_CHECK_PRICE, SL_CHECK_AMOUNT,
    SL_TEXTS
};
// The statement's columns past its texts: what the price is multiplied by, and the line's number.
enum { SL_SALE_COUNT = SL_CHECK_PRICE, SL_COPIES, SL_ID };
constexpr CRptCenterBLL::SaleCheckField kSettleLineFields[SL_TEXTS] = {
    CRptCenterBLL::SC_BILL_DATE,   CRptCenterBLL::SC_BILL_CODE,  CRptCenterBLL::SC_CUST_NAME,
    CRptCenterBLL::SC_PROD_ID,     CRptCenterBLL::SC_PROD_ITEM_ID, CRptCenterBLL::SC_PROD_COUNT,
    CRptCenterBLL::SC_SALE_AMOUNT, CRptCenterBLL::SC_SALE_PRICE, CRptCenterBLL::SC_CHECK_PRICE,
    CRptCenterBLL::SC_CHECK_AMOUNT};

// A run of days' lines, kept from their reading until the runs are joined.
// The lines are read before the products are (on other connections at the
// same time); their prices are found after.
struct SettleRun {
    struct Line {
        sqlite3_int64 id;
        const SettleProducts::Entry* entry;
        size_t at, checkAt; // its statement's texts one after the other; the price's and amount's
        uint32_t sizes[SL_TEXTS];
        bool noKey; // a product or item of NULL, which the view never matches
    };
    std::string texts;
    std::vector<Line> lines;
    // Each line's count and copies as the engine holds them, until priced.
    TextPool factorTexts;
    std::vector<std::array<SqlValue, 2>> factors;
};

// The lines dated from the run's first day to its last (that day itself
// only when included), in the order of their numbers. A line whose bill is
// gone is left out (CROSS keeps the lines outer); not ordered by the bare
// ID: the engine would walk every line in ID order to spare the sort
// instead of taking the range through the date index.
bool ReadSettleLines(sqlite3* db, const vel::db::DayRun& days, SettleRun& run)
{
    std::string sql = "SELECT A.SaleDate,A.SaleBillCode,A.CompanyName,A.SaleCode,A.SaleItemID,A.SaleCount*A.Copies,"
                      "A.SaleAmount*A.Copies*S.DiscountRate,A.SaleDiscountPrice*S.DiscountRate,A.SaleCount,A.Copies,A.ID"
                      " FROM T_SaleList A CROSS JOIN T_Sale S ON A.SaleID=S.SaleID"
                      " WHERE SUBSTR(A.SaleBillCode,1,5)<>'QCXSD' AND A.SaleDate>=?1 AND A.SaleDate";
    sql += days.toIncluded ? "<=?2" : "<?2";
    sql += " ORDER BY +A.ID";
    return EachRow(db, sql.c_str(), {&days.from, &days.to}, [&run](sqlite3_stmt* s) {
        SettleRun::Line line{sqlite3_column_int64(s, SL_ID), nullptr, run.texts.size(), 0, {},
                             IsNull(s, SL_PROD) || IsNull(s, SL_ITEM)};
        for (int c = SL_DATE; c < SL_CHECK_PRICE; ++c) {
            const std::string_view text = SettleText(s, c);
            line.sizes[c] = static_cast<uint32_t>(text.size());
            run.texts += text;
        }
        run.lines.push_back(line);
        run.factors.push_back({SqlValue::Of(sqlite3_column_value(s, SL_SALE_COUNT), run.factorTexts),
                               SqlValue::Of(sqlite3_column_value(s, SL_COPIES), run.factorTexts)});
    });
}

// Each line's product entry, settlement price and amount: the engine's
// arithmetic on the values it read, so that the texts are those the lines'
// statement would give.
bool PriceSettleLines(sqlite3* db, const SettleProducts& products, SettleRun& run)
{
    vel::rpt::Stmt q(db, "SELECT IFNULL(?1,0),IFNULL(?1,0)*?2*?3");
    if (!q) return false;
    std::string key;
    for (size_t n = 0; n < run.lines.size(); ++n) {
        SettleRun::Line& line = run.lines[n];
        if (!line.noKey) {
            const std::string_view prod(run.texts.data() + line.at + line.sizes[SL_DATE] + line.sizes[SL_BILL] +
                                            line.sizes[SL_CUST],
                                        line.sizes[SL_PROD]);
            const std::string_view item(prod.data() + prod.size(), line.sizes[SL_ITEM]);
            line.entry = products.Find(prod, item, key);
        }
        sqlite3_reset(q.get());
        if (line.entry)
            line.entry->price.Bind(q.get(), 1, products.Pool());
        else
            sqlite3_bind_null(q.get(), 1);
        for (int f = 0; f < 2; ++f)
            run.factors[n][f].Bind(q.get(), 2 + f, run.factorTexts);
        if (!q.Step()) return false;
        line.checkAt = run.texts.size();
        for (int c = 0; c < 2; ++c) {
            const std::string_view text = SettleText(q.get(), c);
            line.sizes[SL_CHECK_PRICE + c] = static_cast<uint32_t>(text.size());
            run.texts += text;
        }
    }
    run.factors = {};
    run.factorTexts = TextPool();
    return true;
}

// The row's product columns for the line's entry, and the row handed on once
// for each row the product list view has for it.
void EmitSettleLine(const SettleProducts& products, const SettleProducts::Entry* e, CRptCenterBLL::SaleCheckRow& row,
                    const std::function<void(const CRptCenterBLL::SaleCheckRow&)>& each)
{
    using B = CRptCenterBLL;
    const SettleProducts::Prod* prod = e ? products.ProdOf(*e) : nullptr;
    if (!prod) {
        // A deleted product (or a missing item): the view gave nothing.
        for (int f : {B::SC_UNIT_NAME, B::SC_SKU_ID, B::SC_SKU_VAL, B::SC_PROD_CODE, B::SC_PROD_NAME}) row[f] = {};
        each(row);
        return;
    }
    row[B::SC_SKU_ID] = products.TextOf(prod->skuID);
    row[B::SC_SKU_VAL] = products.TextOf(e->skuVal);
    row[B::SC_PROD_CODE] = products.TextOf(e->code);
    row[B::SC_PROD_NAME] = products.TextOf(prod->name);
    // No unit row: the view's NULL name.
    for (uint32_t unit = 0; unit < std::max(prod->unitCount, 1u); ++unit) {
        row[B::SC_UNIT_NAME] = prod->unitCount ? products.UnitName(*prod, unit) : std::string_view();
        for (uint32_t copy = 0; copy < prod->copies; ++copy) each(row);
    }
}

// Counts down its latch however the work before it ends.
struct CountDown {
    std::latch& latch;
    ~CountDown() { latch.count_down(); }
};

} // namespace

bool CRptCenterBLL::ReadSaleCheckRows(const CString& strChoice, const CString& strFrom, const CString& strTo,
                                      const std::function<void(const SaleCheckRow&)>& each)
{
    sqlite3* db = CDBAdapter::GetInstance()->m_db.getHandle();
    if (!db) return false;
    // A line's date may carry a time: the end day is taken whole.
    const std::string from = Utf8(strFrom), to = Utf8(RangeEnd(strTo));
    SettleProducts products;
    std::vector<SettleRun> runs;
    if (vel::db::ReaderCount(db) <= 1) {
        // One connection: the products, then the lines.
        runs.resize(1);
        if (!products.Load(db, strChoice, to) || !ReadSettleLines(db, {from, to, true}, runs[0]) ||
            !PriceSettleLines(db, products, runs[0]))
            return false;
    } else {
        // The products are read on this connection while the lines are, in
        // runs of days past a month, each on a connection of its own, all at
        // one moment; each run then prices its lines.
        const std::vector<vel::db::DayRun> days =
            vel::db::SplitDays(from, to, vel::db::DayReaders(db, from, to, 4));
        runs.resize(days.size());
        std::latch loaded(1);
        std::atomic<bool> productsRead{false};
        const bool read = vel::db::ReadInParallel(
            db, static_cast<int>(days.size()) + 1,
            [&](int k, sqlite3* c) {
                if (k == 0) {
                    const CountDown done{loaded};
                    productsRead = products.Load(c, strChoice, to);
                    return productsRead.load();
                }
                SettleRun& run = runs[static_cast<size_t>(k - 1)];
                // Each page is read once: the pages kept by the system rather than by each reader.
                sqlite3_exec(c, "PRAGMA cache_size=-512", nullptr, nullptr, nullptr);
                if (!ReadSettleLines(c, days[static_cast<size_t>(k - 1)], run)) return false;
                loaded.wait();
                return productsRead && PriceSettleLines(c, products, run);
            },
            {}, vel::db::Moment::One);
        if (!read) return false;
    }
    // The runs' lines, each run in the order of their numbers, joined in that order.
    SaleCheckRow row{};
    std::vector<size_t> next(runs.size(), 0);
    for (;;) {
        size_t first = runs.size();
        for (size_t k = 0; k < runs.size(); ++k)
            if (next[k] < runs[k].lines.size() &&
                (first == runs.size() || runs[k].lines[next[k]].id < runs[first].lines[next[first]].id))
                first = k;
        if (first == runs.size()) break;
        const SettleRun& run = runs[first];
        const SettleRun::Line& line = run.lines[next[first]++];
        size_t at = line.at;
        for (int c = SL_DATE; c < SL_TEXTS; ++c) {
            if (c == SL_CHECK_PRICE) at = line.checkAt;
            row[kSettleLineFields[c]] = std::string_view(run.texts).substr(at, line.sizes[c]);
            at += line.sizes[c];
        }
        EmitSettleLine(products, line.entry, row, each);
    }
    return true;
}

CString CRptCenterBLL::MakeSaleCheckJsonFile(const CString& strChoice, const CString& strFrom, const CString& strTo,
                                             CString& strMessage)
{
    CString shop = MobShopName();
    if (shop.IsEmpty()) shop = CDBAdapter::GetInstance()->GetSysSetting(L"MOBDATASHOPNAME", L"");
    const CString folder = CUtil::GetCurrentPath() + L"\\SCData";
    if (!PathFileExists(folder)) CreateDirectory(folder, nullptr);
    const CString path = folder + L"\\" + CUtil::GetMiliSecondTime() + L".json";
    if (PathFileExists(path)) DeleteFile(path);
    const std::string target = path.ToUtf8();

    // The compact text written straight from the rows to the file a
    // megabyte at a time, members in byte order as CompactJson orders them:
    // a tree of 170,000 lines and its wide copy took gigabytes.
    static const CRptCenterBLL::SaleCheckField kCopied[] = {
        SC_BILL_CODE, SC_BILL_DATE, SC_CHECK_AMOUNT, SC_CHECK_PRICE, SC_CUST_NAME,   SC_PROD_CODE,   SC_PROD_COUNT,
        SC_PROD_ID,   SC_PROD_ITEM_ID, SC_PROD_NAME, SC_SALE_AMOUNT, SC_SALE_PRICE, SC_UNIT_NAME};
    enum { CHECK_DATE = -1, REMARK = -2, SKU_VAL = -3 };
    struct Member {
        std::string name;
        int field; // a field of the row, or one of the three above
    };
    std::vector<Member> members;
    for (const SaleCheckField f : kCopied) members.push_back({kSaleCheckFields[f], f});
    members.push_back({"CheckDate", CHECK_DATE});
    members.push_back({"Remark", REMARK});
    members.push_back({"SKUVal", SKU_VAL});
    std::sort(members.begin(), members.end(), [](const Member& a, const Member& b) { return a.name < b.name; });
    // The member names as they stand in the text, quoted, with the colon.
    for (Member& m : members) {
        std::string quoted;
        vel::packet::AppendJsonString(quoted, m.name.data(), m.name.size());
        m.name = quoted + ':';
    }
    std::string text;
    bool started = false, written = true;
    const auto append = [&text](std::string_view value) { vel::packet::AppendJsonString(text, value.data(), value.size()); };
    const auto flush = [&](size_t atLeast) {
        if (!written || text.size() < atLeast || text.empty()) return;
        const long n = static_cast<long>(text.size());
        written = CUtil::WriteDataToFile(target.c_str(), text.data(), n, started ? "ab" : "wb", -1, 0) == n;
        started = true;
        text.clear();
    };
    bool lines = false;
    const std::string checkDate = Utf8(COleDateTime::GetCurrentTime().Format(L"%Y-%m-%d %H:%M:%S"));
    text = "{\"EndDate\":";
    append(Utf8(strTo));
    text += ",\"Items\":[";
    // Each value as the engine's UTF-8 text; only the SKU values need
    // their readable form.
    const bool read = ReadSaleCheckRows(strChoice, strFrom, strTo, [&](const SaleCheckRow& row) {
        if (!written) return;
        text += lines ? ",{" : "{";
        lines = true;
        bool firstMember = true;
        for (const Member& m : members) {
            if (!firstMember) text += ',';
            firstMember = false;
            text += m.name;
            if (m.field == CHECK_DATE) {
                append(checkDate);
            } else if (m.field == SKU_VAL) {
                const std::string_view sku = row[SC_SKU_VAL];
                append(sku.empty() ? std::string() : Utf8(CUtil::GetProdSKUValSpeed(CString(std::string(sku).c_str()))));
            } else if (m.field >= 0) {
                append(row[static_cast<size_t>(m.field)]);
            } else {
                append(std::string_view());
            }
        }
        text += '}';
        flush(1 << 20);
    });
    if (!read) {
        if (started) DeleteFile(path);
        strMessage = L"生成销售结算报表数据失败！";
        return CString();
    }
    if (!lines) {
        if (started) DeleteFile(path);
        strMessage = L"没有销售结算报表数据！";
        return CString();
    }
    text += "],\"ShopName\":";
    append(Utf8(shop));
    text += ",\"StartDate\":";
    append(Utf8(strFrom));
    text += '}';
    flush(0);
    if (!written) {
        DeleteFile(path);
        SettleLog(L"WRITE REQSTORE DATA ERROE");
        strMessage = L"生成销售结算报表数据失败！";
        return CString();
    }
    return path;
}

bool CRptCenterBLL::SendSaleCheckRptFile(const CString& strUser, const CString& strPassword, const CString& strPath,
                                         CString& strMessage)
{
    using U = CVelServerUrlEx;
    const CString shop = MobShopName();
    if (shop.IsEmpty()) {
        strMessage = L"店铺名称为空！";
        return false;
    }
    CString plain;
    // A name holding "|" would add fields of its own: never sent.
    if (!U::FillParam(plain, U::m_VELSERVER_UPLOADDATA_PARAM_SALECHECKRPT, {strUser, strPassword, shop})) {
        strMessage = L"云账号或店铺名称含有非法字符“|”，无法提交！";
        return false;
    }
    CString query, url;
    query.Format(U::m_VELSERVER_UPLOADDATA_PARAM, CAESHelper::EncryptParam(plain).GetString());
    url.Format(L"%s:%s%s%s", U::m_VELSERVER_URL_MOB_GET.GetString(), U::m_VELSERVER_MOB_PORT.GetString(),
               U::m_VELSERVER_UPLOADDATA_METHOD.GetString(), query.GetString());
    CString reply;
    if (CHttpHelper::HttpUpLoadFile(url, strPath, reply, CString())) return true;
    SettleLog(L"SendSaleCheckRptFile Error:" + reply);
    CString line;
    line.Format(L"FileName:%s,Send:%s", strPath.GetString(), shop.GetString());
    SettleLog(line);
    strMessage = L"同步销售结算报表失败，请确认网络是否畅通，或联系Brenmora客服人员！" + ServiceTel();
    return false;
}

CString CRptCenterBLL::ServiceTel()
{
    if (CUtil::GetVelClientINIVal2(L"SYSCONFIG", L"USECUSTOMERCONFIG", L"0") == L"1")
        return CUtil::GetVelClientINIVal2(L"SYSCONFIG", L"CUSTOMERTEL", L"400-000-0000");
    return L"400-000-0000";
}

bool CRptCenterBLL::UploadSaleCheckRpt(const CString& strUser, const CString& strPassword, const CString& strChoice,
                                       const CString& strFrom, const CString& strTo, CString& strMessage)
{
    strMessage.Empty();
    const CString path = MakeSaleCheckJsonFile(strChoice, strFrom, strTo, strMessage);
    if (path.IsEmpty()) {
        if (strMessage.IsEmpty()) strMessage = L"生成销售结算报表数据失败！";
        return false;
    }
    if (!SendSaleCheckRptFile(strUser, strPassword, path, strMessage)) {
        if (strMessage.IsEmpty()) strMessage = L"同步销售结算报表失败！";
        return false;
    }
    return true;
}
