// The sales settlement report: its lines, the settlement file and its
// upload to the mobile-data service.
#include "RptCenterBLL.h"
#include "RptTextKeep.h"
#include "RptSqlText.h"

#include "AESHelper.h"
#include "CompactJson.h"
#include "DBAdapter.h"
#include "HttpHelper.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelServerUrlEx.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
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
std::string_view SettleText(sqlite3_value* v) { return vel::rpt::ArgText(v); }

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
    void Result(sqlite3_context* ctx, const TextPool& pool) const
    {
        switch (type) {
        case SQLITE_INTEGER: sqlite3_result_int64(ctx, i); break;
        case SQLITE_FLOAT: sqlite3_result_double(ctx, r); break;
        case SQLITE_TEXT:
            sqlite3_result_text(ctx, pool[text].data(), static_cast<int>(text.size), SQLITE_TRANSIENT);
            break;
        case SQLITE_BLOB:
            sqlite3_result_blob(ctx, pool[text].data(), static_cast<int>(text.size), SQLITE_TRANSIENT);
            break;
        default: sqlite3_result_null(ctx);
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
    // neither the view nor the cost history has them.
    const Entry* Find(std::string_view prod, std::string_view item)
    {
        PairKey(prod, item, m_key);
        if (m_key == m_lastKey) return m_last;
        m_lastKey = m_key;
        m_last = FindKey(m_key);
        return m_last;
    }
    const Prod* ProdOf(const Entry& e) const { return e.prod == kNoProd ? nullptr : &m_prods[e.prod]; }
    std::string_view TextOf(TextPool::Ref r) const { return m_pool[r]; }
    std::string_view UnitName(const Prod& p, uint32_t n) const { return m_pool[m_unitNames[p.firstUnit + n]]; }

    // vel_settle_price(product, item): the settlement price the view and
    // the cost history give, NULL for none.
    static void PriceOf(sqlite3_context* ctx, int, sqlite3_value** argv)
    {
        auto* self = static_cast<SettleProducts*>(sqlite3_user_data(ctx));
        const Entry* e = sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL
                             ? nullptr
                             : self->Find(SettleText(argv[0]), SettleText(argv[1]));
        if (!e)
            sqlite3_result_null(ctx);
        else
            e->price.Result(ctx, self->m_pool);
    }

    // vel_settle_entry(product, item): the number of the entry the price
    // came from, NULL for none.
    static void EntryOf(sqlite3_context* ctx, int, sqlite3_value** argv)
    {
        auto* self = static_cast<SettleProducts*>(sqlite3_user_data(ctx));
        const Entry* e = sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL
                             ? nullptr
                             : self->Find(SettleText(argv[0]), SettleText(argv[1]));
        if (e)
            sqlite3_result_int64(ctx, e - self->m_entries.data());
        else
            sqlite3_result_null(ctx);
    }
    const Entry* EntryAt(sqlite3_int64 n) const
    {
        return n >= 0 && static_cast<size_t>(n) < m_entries.size() ? &m_entries[static_cast<size_t>(n)] : nullptr;
    }

private:
    Entry* FindKey(std::string_view key)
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
        m_lastKey.clear(); // the cached answer may point into the old entries
        return at->second;
    }

    TextPool m_pool;
    std::vector<Prod> m_prods;
    std::vector<TextPool::Ref> m_unitNames;
    std::vector<Entry> m_entries;
    TextMap<uint32_t> m_numbers;
    std::string m_key, m_lastKey;
    const Entry* m_last = nullptr;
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

bool CRptCenterBLL::ReadSaleCheckRows(const CString& strChoice, const CString& strFrom, const CString& strTo,
                                      const std::function<void(const SaleCheckRow&)>& each)
{
    sqlite3* db = CDBAdapter::GetInstance()->m_db.getHandle();
    if (!db) return false;
    // A line's date may carry a time: the end day is taken whole.
    const std::string from = Utf8(strFrom), to = Utf8(RangeEnd(strTo));
    SettleProducts products;
    if (!products.Load(db, strChoice, to)) return false;
    // Defined for this read only; no statement keeps them after it.
    const auto define = [db, &products](const char* name, void (*fn)(sqlite3_context*, int, sqlite3_value**)) {
        return sqlite3_create_function_v2(db, name, 2, SQLITE_UTF8, fn ? &products : nullptr, fn, nullptr, nullptr,
                                          nullptr) == SQLITE_OK;
    };
    bool ok = define("vel_settle_price", &SettleProducts::PriceOf) && define("vel_settle_entry", &SettleProducts::EntryOf);
    // The amounts are the engine's arithmetic as before, so their texts stay
    // the same; the entry is the one the price was just found in. Not
    // ordered by the bare ID: the engine would walk every line in ID order
    // to spare the sort instead of taking the range through the date index.
    // A line whose bill is gone is left out (CROSS keeps the lines outer).
    enum { PROD = 3, ITEM = 4, ENTRY = 10 };
    SaleCheckRow row{};
    ok = ok && EachRow(
        db,
        "SELECT A.SaleDate,A.SaleBillCode,A.CompanyName,A.SaleCode,A.SaleItemID,A.SaleCount*A.Copies,"
        "A.SaleAmount*A.Copies*S.DiscountRate,A.SaleDiscountPrice*S.DiscountRate,"
        "IFNULL(vel_settle_price(A.SaleCode,A.SaleItemID),0),"
        "IFNULL(vel_settle_price(A.SaleCode,A.SaleItemID),0)*A.SaleCount*A.Copies,"
        "vel_settle_entry(A.SaleCode,A.SaleItemID)"
        " FROM T_SaleList A CROSS JOIN T_Sale S ON A.SaleID=S.SaleID"
        " WHERE SUBSTR(A.SaleBillCode,1,5)<>'QCXSD' AND A.SaleDate>=?1 AND A.SaleDate<=?2 ORDER BY +A.ID",
        {&from, &to},
        [&](sqlite3_stmt* s) {
            static constexpr int kLineFields[] = {SC_BILL_DATE,  SC_BILL_CODE,   SC_CUST_NAME,  SC_PROD_ID,
                                                  SC_PROD_ITEM_ID, SC_PROD_COUNT, SC_SALE_AMOUNT, SC_SALE_PRICE,
                                                  SC_CHECK_PRICE, SC_CHECK_AMOUNT};
            for (int c = 0; c < static_cast<int>(std::size(kLineFields)); ++c) row[kLineFields[c]] = SettleText(s, c);
            const SettleProducts::Prod* prod = nullptr;
            const SettleProducts::Entry* e = nullptr;
            if (!IsNull(s, ENTRY)) {
                e = products.EntryAt(sqlite3_column_int64(s, ENTRY));
                prod = e ? products.ProdOf(*e) : nullptr;
            }
            if (!prod) {
                // A deleted product (or a missing item): the view gave nothing.
                for (int f : {SC_UNIT_NAME, SC_SKU_ID, SC_SKU_VAL, SC_PROD_CODE, SC_PROD_NAME}) row[f] = {};
                each(row);
                return;
            }
            row[SC_SKU_ID] = products.TextOf(prod->skuID);
            row[SC_SKU_VAL] = products.TextOf(e->skuVal);
            row[SC_PROD_CODE] = products.TextOf(e->code);
            row[SC_PROD_NAME] = products.TextOf(prod->name);
            // No unit row: the view's NULL name.
            for (uint32_t unit = 0; unit < std::max(prod->unitCount, 1u); ++unit) {
                row[SC_UNIT_NAME] = prod->unitCount ? products.UnitName(*prod, unit) : std::string_view();
                for (uint32_t copy = 0; copy < prod->copies; ++copy) each(row);
            }
        });
    define("vel_settle_price", nullptr);
    define("vel_settle_entry", nullptr);
    return ok;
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
