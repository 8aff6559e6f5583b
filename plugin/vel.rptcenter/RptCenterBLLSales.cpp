// The sales reports' queries: customer sales by customer or by date, and
// product sales with their print rows.
#include "RptCenterBLL.h"

#include "DBAdapter.h"
#include "JsonHelper.h"
#include "PrintDBAdapter.h"
#include "SqlEscape.h"
#include "Util.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {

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
               lines, SqlEscape(from).GetString(), SqlEscape(to).GetString());
    return sql;
}

bool FillCustSaleDays(const CString& from, const CString& to)
{
    const CString qFrom = SqlEscape(from), qTo = SqlEscape(to);
    std::vector<CString> sql;
    sql.emplace_back(L"DELETE FROM tmp_CustSaleRpt;");
    CString days;
    // A row for every day, so days without sales show 0.
    days.Format(L"WITH RECURSIVE D(Day) AS (SELECT date('%s') UNION ALL SELECT date(Day,'+1 day') FROM D WHERE "
                L"Day < date('%s')) INSERT INTO tmp_CustSaleRpt(CompanyName,SaleContent,SaleCount,SaleAmount,SaleDate) "
                L"SELECT '','',0,0,Day FROM D;",
                qFrom.GetString(), qTo.GetString());
    sql.push_back(days);
    // By date the lines are summed per day as they are written, so a year
    // writes at most one row a day instead of every line; the index holds the
    // lines in day order, so none is sorted. The day's bounds follow from the
    // range and let the index seek to it.
    CString lines;
    lines.Format(L"INSERT INTO tmp_CustSaleRpt(CompanyName,SaleContent,SaleCount,SaleAmount,SaleDate) SELECT '','',"
                 L"SUM(A.SaleCount*A.Copies),SUM(A.SaleAmount*B.DiscountRate*A.Copies),substr(A.SaleDate,1,10) %s "
                 L"AND substr(A.SaleDate,1,10) >= substr('%s',1,10) AND substr(A.SaleDate,1,10) <= substr('%s',1,10) "
                 L"GROUP BY substr(A.SaleDate,1,10);",
                 CustSaleFrom(L"SALELIST_DAYRPTINDEX", from, to).GetString(), qFrom.GetString(), qTo.GetString());
    sql.push_back(lines);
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
    return CRptCenterBLL::ExecWrite(sql);
}

// The report's rows; false when the date grouping's work table could not be
// filled (rolled back and logged).
bool CustSaleQuery(int group, const CString& from, const CString& to, CppSQLite3Query& out)
{
    const CString qFrom = SqlEscape(from), qTo = SqlEscape(to);
    CString sql;
    if (group == CRptCenterBLL::CUST_BY_CUSTOMER) {
        // Customers of equal amounts keep the order they always had.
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
// the date index that holds them, and summed per group in a hash map; the
// products, items, categories and units are read once into maps. Sorting a
// million lines into their groups in the engine took three seconds.

struct BytesHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
template <class T> using BytesMap = std::unordered_map<std::string, T, BytesHash, std::equal_to<>>;

// NaN stands for NULL: it spreads through products as NULL does, and the
// engine never stores a NaN.
const double kNull = std::numeric_limits<double>::quiet_NaN();

double Number(CppSQLite3Query& q, int field)
{
    return q.fieldIsNull(field) ? kNull : q.getFloatField(field);
}

// A text column's bytes, without the engine's conversion of a number; a
// NULL is told apart from the empty text, as a join could match the latter.
struct LineText {
    std::string_view bytes;
    bool null = false;
};
LineText TextOf(CppSQLite3Query& q, int field)
{
    int n = 0;
    const unsigned char* p = q.getBlobField(field, n);
    if (!p) return {std::string_view(), q.fieldIsNull(field)};
    return {std::string_view(reinterpret_cast<const char*>(p), static_cast<size_t>(n)), false};
}

// A NULL-skipping sum, as SUM() adds: in the order of the lines, NULL when
// every value was NULL.
struct Sum {
    double value = 0;
    bool any = false;
    void Add(double v)
    {
        if (std::isnan(v)) return;
        value += v;
        any = true;
    }
    double Shown() const { return any ? value : 0.0; }
};

// A group of lines: per product, or per product and item. Its name, unit,
// item (per product) and price are those of its first line.
struct SaleGroup {
    std::string code, item, name, unit;
    bool itemNull = false, unitNull = false;
    double price = kNull;
};

// The groups met so far by their key bytes, numbered in the order met,
// with their sums.
class GroupSums {
public:
    struct Entry {
        Sum count, amount, sort;
    };
    // The group of the key; `made` tells a new one.
    Entry& Find(std::string_view key, uint32_t& group, bool& made)
    {
        if (m_numbers.empty()) m_numbers.reserve(1 << 16);
        const auto found = m_numbers.find(key);
        made = found == m_numbers.end();
        if (!made) {
            group = found->second;
            return m_entries[group];
        }
        group = static_cast<uint32_t>(m_entries.size());
        m_numbers.emplace(std::string(key), group);
        return m_entries.emplace_back();
    }
    const Entry& operator[](size_t group) const { return m_entries[group]; }
    size_t Size() const { return m_entries.size(); }

private:
    BytesMap<uint32_t> m_numbers;
    std::vector<Entry> m_entries;
};

struct SummedGroups {
    std::vector<SaleGroup> groups;
    GroupSums sums;
    std::vector<uint32_t> order; // the groups as the report lists them
};

// The groups in the report's order: the most sold (by the lines' counts
// without copies) first, equal ones in the order of their keys, text as
// bytes and a missing item first.
bool ShownBefore(const SummedGroups& s, uint32_t x, uint32_t y)
{
    const Sum &a = s.sums[x].sort, &b = s.sums[y].sort;
    if (a.any != b.any) return a.any;
    if (a.any && a.value != b.value) return a.value > b.value;
    const SaleGroup &g = s.groups[x], &h = s.groups[y];
    if (const int c = g.code.compare(h.code); c != 0) return c < 0;
    if (g.itemNull != h.itemNull) return g.itemNull;
    return g.item < h.item;
}

void SumSaleLines(const CString& from, const CString& to, const CString& filter, bool perItem, SummedGroups& out)
{
    std::unordered_map<long long, double> rates; // a bill's discount by its id
    {
        CppSQLite3Query q = Db().ExecQuery(L"SELECT SaleID,DiscountRate FROM T_Sale INDEXED BY SALE_IDRATEINDEX");
        for (; !q.eof(); q.nextRow())
            if (!q.fieldIsNull(0)) rates.emplace(q.getInt64Field(0), Number(q, 1));
    }
    CString sql = L"SELECT SaleCode,SaleItemID,SaleContent,SaleUnitCode,SaleCount*Copies,SaleAmount*Copies,"
                  L"SalePrice*SaleDiscountRate,SaleCount,SaleID FROM T_SaleList INDEXED BY SALELIST_DATERPTINDEX "
                  L"WHERE SaleDate>=?1 AND SaleDate<=?2 AND IsSystem = 0";
    if (!filter.IsEmpty()) sql += L" AND (SaleContent LIKE ?3 ESCAPE '\\')";
    sql += L" ORDER BY SaleDate,ID";
    CppSQLite3Query q = filter.IsEmpty() ? Db().QueryBound(sql, {from, to})
                                         : Db().QueryBound(sql, {from, to, NamePattern(filter)});
    enum { F_CODE, F_ITEM, F_NAME, F_UNIT, F_COUNT, F_AMOUNT, F_PRICE, F_SORT, F_BILL };
    std::string key;
    // Most lines add to a group met before: only its key and numbers are read.
    for (; !q.eof(); q.nextRow()) {
        const LineText code = TextOf(q, F_CODE);
        key.assign(code.bytes);
        LineText item;
        if (perItem) {
            item = TextOf(q, F_ITEM);
            // A missing item is a group apart from the empty one.
            key += item.null ? '\1' : '\0';
            key += item.bytes;
        }
        const auto bill = q.fieldIsNull(F_BILL) ? rates.end() : rates.find(q.getInt64Field(F_BILL));
        const double rate = bill == rates.end() ? kNull : bill->second;
        uint32_t group = 0;
        bool made = false;
        GroupSums::Entry& sums = out.sums.Find(key, group, made);
        if (made) {
            SaleGroup& g = out.groups.emplace_back();
            if (!perItem) item = TextOf(q, F_ITEM);
            g.code.assign(code.bytes);
            g.item.assign(item.bytes);
            g.itemNull = item.null;
            g.name.assign(TextOf(q, F_NAME).bytes);
            const LineText unit = TextOf(q, F_UNIT);
            g.unit.assign(unit.bytes);
            g.unitNull = unit.null;
            g.price = Number(q, F_PRICE) * rate;
        }
        sums.count.Add(Number(q, F_COUNT));
        sums.amount.Add(Number(q, F_AMOUNT) * rate);
        sums.sort.Add(Number(q, F_SORT));
    }
    out.order.resize(out.groups.size());
    for (size_t i = 0; i < out.order.size(); ++i) out.order[i] = static_cast<uint32_t>(i);
    std::sort(out.order.begin(), out.order.end(), [&out](uint32_t x, uint32_t y) { return ShownBefore(out, x, y); });
}

struct ProdInfo {
    std::string code, typeID;
    bool sku = false, typeNull = false;
};
struct ItemInfo {
    std::string code, sku;
};

std::string Utf8(CppSQLite3Query& q, int field)
{
    int n = 0;
    const unsigned char* p = q.getBlobField(field, n);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

} // namespace prodsale

} // namespace

std::vector<CRptCenterBLL::ProdSaleRow> CRptCenterBLL::GetProdSaleRows(const CString& from, const CString& to,
                                                                       const CString& filter, bool perItem)
{
    using namespace prodsale;
    SummedGroups summed;
    SumSaleLines(from, to, filter, perItem, summed);
    std::vector<ProdSaleRow> out;
    if (summed.groups.empty()) return out;
    BytesMap<ProdInfo> prods;
    {
        CppSQLite3Query q = Db().ExecQuery(L"SELECT ProdID,ProdCode,SKUID,TypeID FROM T_Prod WHERE ProdID IS NOT NULL");
        for (; !q.eof(); q.nextRow()) {
            ProdInfo p;
            p.code = Utf8(q, 1);
            const std::string skuID = Utf8(q, 2);
            p.sku = !skuID.empty() && skuID != "0";
            p.typeID = Utf8(q, 3);
            p.typeNull = q.fieldIsNull(3);
            prods.emplace(Utf8(q, 0), std::move(p));
        }
    }
    BytesMap<ItemInfo> items; // by product id, a zero and item id
    std::unordered_set<std::string, BytesHash, std::equal_to<>> withItems;
    {
        CppSQLite3Query q = Db().ExecQuery(
            L"SELECT ProdID,ProdItemID,ProdItemCode,SKUVal FROM T_ProdItem WHERE ProdID IS NOT NULL");
        for (; !q.eof(); q.nextRow()) {
            std::string prod = Utf8(q, 0);
            if (!q.fieldIsNull(1)) items.emplace(prod + '\0' + Utf8(q, 1), ItemInfo{Utf8(q, 2), Utf8(q, 3)});
            withItems.insert(std::move(prod));
        }
    }
    // Category ids are not unique: a product of a doubled one shows a row
    // for each, as the joined statement did.
    BytesMap<std::vector<std::string>> types;
    {
        CppSQLite3Query q =
            Db().ExecQuery(L"SELECT ProdTypeID,ProdTypeName FROM T_ProdType WHERE ProdTypeID IS NOT NULL ORDER BY rowid");
        for (; !q.eof(); q.nextRow()) types[Utf8(q, 0)].push_back(Utf8(q, 1));
    }
    BytesMap<std::string> units;
    {
        CppSQLite3Query q = Db().ExecQuery(L"SELECT UnitID,UnitName FROM T_Unit WHERE UnitID IS NOT NULL");
        for (; !q.eof(); q.nextRow()) units.emplace(Utf8(q, 0), Utf8(q, 1));
    }
    static const std::vector<std::string> kNoType(1);
    std::string key;
    out.reserve(summed.groups.size());
    for (const uint32_t n : summed.order) {
        SaleGroup& g = summed.groups[n];
        ProdSaleRow r;
        r.name = std::move(g.name);
        r.count = summed.sums[n].count.Shown();
        r.amount = summed.sums[n].amount.Shown();
        r.price = std::isnan(g.price) ? 0.0 : g.price;
        if (!g.unitNull)
            if (auto u = units.find(g.unit); u != units.end()) r.unit = u->second;
        const auto p = prods.find(g.code);
        const ItemInfo* item = nullptr;
        if (p != prods.end() && !g.itemNull) {
            key.assign(g.code);
            key += '\0';
            key += g.item;
            if (auto i = items.find(key); i != items.end()) item = &i->second;
        }
        // The row shows its product's code and category only when the item
        // is the product's, or when it has none and the product has no items.
        const bool matched = p != prods.end() && (item || (!g.itemNull && g.item.empty() && !withItems.count(g.code)));
        if (matched) {
            r.code = p->second.sku ? (item ? item->code : std::string()) : p->second.code;
            if (perItem && item) r.sku = item->sku;
        }
        const std::vector<std::string>* names = &kNoType;
        if (p != prods.end() && !p->second.typeNull)
            if (auto t = types.find(p->second.typeID); t != types.end()) names = &t->second;
        for (size_t t = 0; t < names->size(); ++t) {
            if (matched) r.type = (*names)[t];
            if (t + 1 == names->size())
                out.push_back(std::move(r));
            else
                out.push_back(r);
        }
    }
    return out;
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
    // 20-line bill took half as long again to save). Per product a group's
    // name, unit and price are those of its earliest line.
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
               L"FROM T_SaleList AS A LEFT JOIN T_Sale AS S INDEXED BY "
               L"SALE_IDRATEINDEX ON A.SaleID=S.SaleID "
               L"WHERE A.IsSystem = 0 AND A.SaleDate>=?1 AND A.SaleDate<=?2%s GROUP BY A.SaleCode||''%s) AS G "
               L"LEFT JOIN T_Prod AS P ON P.ProdID=G.SaleCode LEFT JOIN T_ProdItem AS I ON I.ProdID=G.SaleCode AND "
               L"I.ProdItemID=G.SaleItemID LEFT JOIN T_ProdType AS E ON E.ProdTypeID=P.TypeID "
               L"LEFT JOIN T_Unit AS U ON G.UnitCode=U.UnitID ORDER BY G.SortCount DESC",
               matched,
               sku.GetString(), matched, perItem ? L"" : L",MIN(A.SaleDate||char(9)||printf('%012d',A.ID)) AS FirstLine",
               filter.IsEmpty() ? L"" : L" AND (A.SaleContent LIKE ?3 ESCAPE '\\')", perItem ? L",A.SaleItemID||''" : L"");
    if (filter.IsEmpty()) return Db().QueryBound(sql, {from, to});
    return Db().QueryBound(sql, {from, to, NamePattern(filter)});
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
