// The stock reports' statements. The ledger T_ProdStock holds one signed row
// per change; the stock at a date is the sum of the rows dated on or before
// it. Keywords reach the statements only through SqlEscape.
#include "RptCenterBLL.h"
#include "ParallelRead.h"
#include "RptSqlText.h"
#include "RptTextKeep.h"

#include "DBAdapter.h"
#include "SqlEscape.h"
#include "Util.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <deque>
#include <exception>
#include <functional>
#include <latch>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace {

// The stock reports list goods only: TypeFlag 1808 is a service (16) or a
// member card (256, 512, 1024), neither of which is kept on a shelf.

// The products of a category with all its sub-categories; empty for all.
CString CategoryCondition(CString typeID, const wchar_t* column)
{
    typeID.Trim();
    if (typeID.IsEmpty() || typeID == L"所有类别") return CString();
    const CString ids = CDBAdapter::GetInstance()->GetSubProdTypeIDs(typeID);
    if (ids.IsEmpty()) return CString();
    CString sql;
    sql.Format(L" AND %s IN (%s)", column, ids.GetString());
    return sql;
}

// The five searched columns in one bracket, so that the other conditions
// hold for each alternative.
CString KeywordCondition(const CString& keyword, const wchar_t* alias)
{
    const CString k = SqlEscape(keyword);
    CString sql;
    sql.Format(L" AND (%sProdCode LIKE '%%%s%%' OR %sProdName LIKE '%%%s%%' OR %sSearchCode LIKE '%%%s%%' OR "
               L"%sSKUVal LIKE '%%%s%%' OR %sRemark LIKE '%%%s%%')",
               alias, k.GetString(), alias, k.GetString(), alias, k.GetString(), alias, k.GetString(), alias,
               k.GetString());
    return sql;
}

// The statistics report's products.
CString ProdStockProductsSql(const CString& typeID, CString keyword)
{
    keyword.Trim();
    CString products = L"SELECT ProdID, ProdItemID, ProdName, ProdCode, Img, SKUID, SKUVal, SKUValName, UnitName, "
                       L"ProdTypeName, Remark FROM V_PRODLISTEX WHERE Status='1' AND (TypeFlag&1808)=0";
    products += CategoryCondition(typeID, L"TypeID");
    if (!keyword.IsEmpty()) products += KeywordCondition(keyword, L"");
    return products;
}

// The amount report's products; the keyword as passed, blanks included.
CString StockCostProductsSql(const CString& typeID, const CString& keyword)
{
    CString products = L"SELECT ProdID, ProdItemID, ProdName, ProdCode, Img, SKUID, SKUVal, SKUValName, UnitName, "
                       L"IFNULL(CostPrice,0) AS CostPrice FROM V_PRODLISTEX WHERE Status='1' AND (TypeFlag&1808)=0";
    products += CategoryCondition(typeID, L"TypeID");
    if (!keyword.IsEmpty()) products += KeywordCondition(keyword, L"");
    return products;
}

// The change report's products, as conditions on V_PRODLISTEX P.
CString StockChangeFilter(const CString& typeID, CString keyword)
{
    CUtil::GetSafeString(keyword);
    keyword.Trim();
    CString filter = L" AND P.Status='1' AND (P.TypeFlag&1808)=0";
    if (!keyword.IsEmpty()) filter += KeywordCondition(keyword, L"P.");
    filter += CategoryCondition(typeID, L"P.TypeID");
    return filter;
}

CString RangeCondition(const wchar_t* alias, const CString& start, const CString& end)
{
    CString sql;
    sql.Format(L"%sChangeDate>='%s' AND %sChangeDate<='%s'", alias, SqlEscape(start).GetString(), alias,
               SqlEscape(end).GetString());
    return sql;
}

} // namespace

CString CRptCenterBLL::ProdStockRptSql(CString typeID, CString keyword, const CString& start, const CString& endDay)
{
    // The end day whole, whatever time of day a row carries.
    const CString end = RangeEnd(endDay);
    const CString products = ProdStockProductsSql(typeID, keyword);

    // Movements of the range by kind and the stock at the end date, in one
    // pass over the ledger's (product, item, date, type, count, bill, price)
    // index in its order; only the range's sales and purchases look up
    // their bill's discount. An amount of a sale or purchase whose bill is
    // missing adds nothing.
    const CString range = L"L.ChangeDate>='" + SqlEscape(start) + L"'";
    const CString sale = L"(" + range + L" AND L.ChangeType='销售出货')";
    const CString purchase = L"(" + range + L" AND L.ChangeType='采购进货')";
    const CString rin = L"(" + range + L" AND (L.ChangeType='调拨入库' OR (L.ChangeType='库存调拨' AND L.Count>0)))";
    const CString rout = L"(" + range + L" AND (L.ChangeType='调拨出库' OR (L.ChangeType='库存调拨' AND L.Count<0)))";
    const CString sout = L"(" + range + L" AND L.ChangeType IN ('库存盘亏','消耗出库','报废出库','借货出库'))";
    const CString sin = L"(" + range + L" AND L.ChangeType IN ('库存盘盈','还货入库','成品入库'))";
    // The discount from the sale index that holds it (when the shop has it):
    // through the bill code's own index each sale line also read the bill.
    const bool discountIndex =
        CDBAdapter::GetInstance()->ExecForScalarInt(
            L"SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name='SALE_BILLRATEINDEX'") > 0;
    CString moves;
    moves.Format(L"SELECT L.ProdID, L.ProdItemID,"
                 L" SUM(CASE WHEN %s THEN -L.Count ELSE 0 END) AS OutCount,"
                 L" SUM(CASE WHEN %s THEN -L.Count*L.Price*S.DiscountRate END) AS OutAmount,"
                 L" SUM(CASE WHEN %s THEN L.Count ELSE 0 END) AS InCount,"
                 L" SUM(CASE WHEN %s THEN L.Count*L.Price*U.DiscountRate END) AS InAmount,"
                 L" SUM(CASE WHEN %s THEN L.Count ELSE 0 END) AS RInCount,"
                 L" SUM(CASE WHEN %s THEN L.Count*L.Price ELSE 0 END) AS RInAmount,"
                 L" SUM(CASE WHEN %s THEN -L.Count ELSE 0 END) AS ROutCount,"
                 L" SUM(CASE WHEN %s THEN -L.Count*L.Price ELSE 0 END) AS ROutAmount,"
                 L" SUM(CASE WHEN %s THEN -L.Count ELSE 0 END) AS SOutCount,"
                 L" SUM(CASE WHEN %s THEN -L.Count*L.Price ELSE 0 END) AS SOutAmount,"
                 L" SUM(CASE WHEN %s THEN L.Count ELSE 0 END) AS SInCount,"
                 L" SUM(CASE WHEN %s THEN L.Count*L.Price ELSE 0 END) AS SInAmount,"
                 L" SUM(L.Count) AS LastStock"
                 L" FROM T_ProdStock L"
                 L" LEFT JOIN T_Sale S%s ON %s AND S.BillCode=L.BillCode"
                 L" LEFT JOIN T_Purchase U ON %s AND U.BillCode=L.BillCode"
                 L" WHERE L.ChangeDate<='%s' GROUP BY L.ProdID, L.ProdItemID",
                 sale.GetString(), sale.GetString(), purchase.GetString(), purchase.GetString(), rin.GetString(),
                 rin.GetString(), rout.GetString(), rout.GetString(), sout.GetString(), sout.GetString(),
                 sin.GetString(), sin.GetString(), discountIndex ? L" INDEXED BY SALE_BILLRATEINDEX" : L"",
                 sale.GetString(), purchase.GetString(),
                 SqlEscape(end).GetString());

    // The cost at the end date.
    const CString cost = CostAtDateSql(L"'" + SqlEscape(end) + L"'");

    CString sql;
    sql.Format(
        L"SELECT P.ProdID AS ProdID, P.ProdItemID AS ProdItemID, P.ProdName AS ProdName, P.ProdCode AS ProdCode,"
        L" P.Img AS Img, P.SKUID AS SKUID, P.SKUVal AS SKUVal, P.SKUValName AS SKUValName,"
        L" IFNULL(M.OutCount,0) AS OutCount, IFNULL(M.OutAmount,0) AS OutAmount,"
        L" IFNULL(M.InCount,0) AS InCount, IFNULL(M.InAmount,0) AS InAmount,"
        L" IFNULL(M.LastStock,0) AS LastStock, IFNULL(C.Price,0) AS CostPrice,"
        L" IFNULL(M.LastStock,0)*IFNULL(C.Price,0) AS LastAmount,"
        L" IFNULL(M.RInCount,0) AS RInCount, IFNULL(M.RInAmount,0) AS RInAmount,"
        L" IFNULL(M.ROutCount,0) AS ROutCount, IFNULL(M.ROutAmount,0) AS ROutAmount,"
        L" IFNULL(M.SOutCount,0) AS SOutCount, IFNULL(M.SOutAmount,0) AS SOutAmount,"
        L" IFNULL(M.SInCount,0) AS SInCount, IFNULL(M.SInAmount,0) AS SInAmount,"
        L" P.UnitName AS UnitName, P.ProdTypeName AS TypeName, P.Remark AS Remark"
        L" FROM (%s) P"
        L" LEFT JOIN (%s) M ON M.ProdID=P.ProdID AND M.ProdItemID=P.ProdItemID"
        L" LEFT JOIN (%s) C ON C.ProdID=P.ProdID AND C.ProdItemID=P.ProdItemID"
        L" ORDER BY P.ProdName, P.SKUVal",
        products.GetString(), moves.GetString(), cost.GetString());
    return sql;
}

CppSQLite3Query CRptCenterBLL::GetProdStockRpt(CString typeID, CString keyword, CString start, CString end, CString)
{
    return CDBAdapter::GetInstance()->ExecQuery(ProdStockRptSql(typeID, keyword, start, end));
}

CString CRptCenterBLL::StockChangeRptSql(CString typeID, CString keyword, const CString& start, const CString& endDay,
                                         int detail)
{
    // The end day whole, whatever time of day a row carries.
    const CString end = RangeEnd(endDay);
    const CString filter = StockChangeFilter(typeID, keyword);
    CString sql;
    // The products drive (CROSS JOIN keeps them the outer loop), each
    // seeking its rows of the range in the ledger's report index, which
    // holds every ledger column read: a product's texts are found once, not
    // once for each of its rows (a year's million rows took three times as
    // long the other way round).
    if (detail) {
        sql.Format(L"SELECT L.ProdID AS ProdID, L.ChangeType AS ChangeType, L.ChangeDate AS ChangeDate,"
                   L" L.Count AS Count, L.BillCode AS BillCode, P.Img AS Img, P.ProdName AS ProdName,"
                   L" P.SKUVal AS SKUVal, P.ProdCode AS ProdCode, P.ProdTypeFullName AS TypeName"
                   L" FROM V_PRODLISTEX P CROSS JOIN T_ProdStock L ON L.ProdID=P.ProdID AND L.ProdItemID=P.ProdItemID"
                   L" WHERE %s AND L.Count<>0%s",
                   RangeCondition(L"L.", start, end).GetString(), filter.GetString());
        return sql;
    }
    // The ledger summed per product and item first, from the ledger's
    // (product, item, date, type, count) index alone and in its order ("+"
    // keeps the type and date index, which needs the table, out), then
    // joined to the products; a kind outside the five columns adds to
    // none, but its product is listed.
    const wchar_t* const otherOut = L"(ChangeType IN ('报废出库','库存盘亏','调拨出库','消耗出库','借货出库')"
                                    L" OR (ChangeType='库存调拨' AND Count<0))";
    const wchar_t* const otherIn = L"(ChangeType IN ('库存盘盈','调拨入库','还货入库','成品入库')"
                                   L" OR (ChangeType='库存调拨' AND Count>0))";
    CString sums;
    sums.Format(L"SELECT ProdID, ProdItemID,"
                L" SUM(CASE WHEN ChangeType='销售出货' THEN Count ELSE 0 END) AS SaleCount,"
                L" SUM(CASE WHEN ChangeType='采购进货' THEN Count ELSE 0 END) AS PurCount,"
                L" SUM(CASE WHEN %s THEN Count ELSE 0 END) AS ROutCount,"
                L" SUM(CASE WHEN %s THEN Count ELSE 0 END) AS RInCount,"
                L" SUM(CASE WHEN ChangeType IN ('初始库存','手动调整') THEN Count ELSE 0 END) AS SCount"
                L" FROM T_ProdStock WHERE %s AND Count<>0 GROUP BY ProdID, ProdItemID",
                otherOut, otherIn, RangeCondition(L"+", start, end).GetString());
    sql.Format(L"SELECT P.ProdID AS ProdID, P.ProdItemID AS ProdItemID, P.ProdName AS ProdName, P.SKUVal AS SKUVal,"
               L" P.ProdCode AS ProdCode, P.Img AS Img, P.ProdTypeFullName AS TypeName,"
               L" L.SaleCount AS SaleCount, L.PurCount AS PurCount, L.ROutCount AS ROutCount,"
               L" L.RInCount AS RInCount, L.SCount AS SCount"
               L" FROM (%s) L CROSS JOIN V_PRODLISTEX P ON P.ProdID=L.ProdID AND P.ProdItemID=L.ProdItemID"
               L" WHERE 1=1%s",
               sums.GetString(), filter.GetString());
    return sql;
}

CppSQLite3Query CRptCenterBLL::GetStockChangeRpt(CString typeID, CString keyword, CString start, CString end,
                                                 int detail)
{
    return CDBAdapter::GetInstance()->ExecQuery(StockChangeRptSql(typeID, keyword, start, end, detail));
}

CString CRptCenterBLL::StockCostRptSql(CString typeID, const CString& keyword, const CString& start,
                                       const CString& endDay)
{
    // The end day whole, whatever time of day a row carries.
    const CString end = RangeEnd(endDay);
    const CString products = StockCostProductsSql(typeID, keyword);
    // The range's sales and purchases and the stock at the end date in one
    // pass over the ledger's (product, item, date, type, count) index.
    CString moves;
    moves.Format(L"SELECT ProdID, ProdItemID,"
                 L" SUM(CASE WHEN ChangeDate>='%s' AND ChangeType='销售出货' THEN -Count ELSE 0 END) AS OutCount,"
                 L" SUM(CASE WHEN ChangeDate>='%s' AND ChangeType='采购进货' THEN Count ELSE 0 END) AS InCount,"
                 L" SUM(Count) AS LastStock"
                 L" FROM T_ProdStock WHERE ChangeDate<='%s' GROUP BY ProdID, ProdItemID",
                 SqlEscape(start).GetString(), SqlEscape(start).GetString(), SqlEscape(end).GetString());
    CString sql;
    sql.Format(L"SELECT P.ProdID AS ProdID, P.ProdItemID AS ProdItemID, P.ProdName AS ProdName, P.ProdCode AS ProdCode,"
               L" P.Img AS Img, P.SKUID AS SKUID, P.SKUVal AS SKUVal, P.SKUValName AS SKUValName,"
               L" P.UnitName AS UnitName,"
               L" IFNULL(M.OutCount,0) AS OutCount, IFNULL(M.OutCount,0)*P.CostPrice AS OutAmount,"
               L" IFNULL(M.InCount,0) AS InCount, IFNULL(M.InCount,0)*P.CostPrice AS InAmount,"
               L" IFNULL(M.LastStock,0) AS LastStock, P.CostPrice AS CostPrice,"
               L" IFNULL(M.LastStock,0)*P.CostPrice AS LastAmount"
               L" FROM (%s) P"
               L" LEFT JOIN (%s) M ON M.ProdID=P.ProdID AND M.ProdItemID=P.ProdItemID"
               L" ORDER BY P.ProdName, P.SKUVal",
               products.GetString(), moves.GetString());
    return sql;
}

CppSQLite3Query CRptCenterBLL::GetStockCostRpt(CString typeID, CString keyword, CString start, CString end, CString)
{
    return CDBAdapter::GetInstance()->ExecQuery(StockCostRptSql(typeID, keyword, start, end));
}

CString CRptCenterBLL::StockWarningSql(const CString& keyword)
{
    // An empty keyword still applies the pattern: a row whose searched
    // columns are all NULL stays out.
    CString sql = L"SELECT ProdID, ProdItemID, ProdCode, ProdName, SKUVal, ProdTypeName, Img, SalePrice, "
                  L"WholeSalePrice, InPrice, CurStock, UnitName, LowStock, HightStock, Remark, ProdSup "
                  L"FROM V_PRODLISTEX WHERE (TypeFlag&1808)=0 AND Status='1' "
                  L"AND (CurStock<LowStock OR (HightStock>0 AND CurStock>HightStock))";
    sql += KeywordCondition(keyword, L"");
    sql += L" ORDER BY CurStock";
    return sql;
}

CppSQLite3Query CRptCenterBLL::GetStockWarningList(const CString& keyword)
{
    return CDBAdapter::GetInstance()->ExecQuery(StockWarningSql(keyword));
}

CString CRptCenterBLL::ProdDateLimitSql(CString typeID, const CString& limitDate)
{
    CString sql;
    sql.Format(L"SELECT A.ProdItemCode AS ProdCode, A.ProdItemID AS ProdItemID, A.SKUVal AS SKUVal,"
               L" A.CurStock AS CurStock, A.SalePrice AS SalePrice, A.CostPrice AS CostPrice,"
               L" D.SKUVal0 AS SKUVal0, D.SKUVal1 AS SKUVal1, D.SKUVal2 AS SKUVal2, D.SKUVal3 AS SKUVal3,"
               L" D.SKUVal4 AS SKUVal4, D.SKUVal5 AS SKUVal5, D.SKUVal6 AS SKUVal6, D.SKUVal7 AS SKUVal7,"
               L" B.ProdName AS ProdName, IFNULL(A.SearchCode,'')||IFNULL(B.SearchCode,'') AS SearchCode,"
               L" C.UnitName AS UnitName"
               L" FROM T_ProdItem A INNER JOIN T_ProdSKU D ON A.ProdItemID=D.ProdItemID"
               L" INNER JOIN T_Prod B ON A.ProdID=B.ProdID INNER JOIN T_Unit C ON B.UnitID=C.UnitID"
               L" WHERE A.Status=1 AND A.CurStock>0 AND LENGTH(D.SKUVal2)>=8 AND LENGTH(D.SKUVal2)<=10"
               L" AND D.SKUVal2<'%s'%s",
               SqlEscape(limitDate).GetString(), CategoryCondition(typeID, L"B.TypeID").GetString());
    return sql;
}

CppSQLite3Query CRptCenterBLL::GetProdDateLimitList(CString typeID, const CString& limitDate, CString& strSql)
{
    strSql = ProdDateLimitSql(typeID, limitDate);
    return CDBAdapter::GetInstance()->ExecQuery(strSql);
}

// ---- The lists' rows, summed from one pass over the ledger ----

namespace stockrows {

// A ledger or product row's columns as bytes, read with one engine call per
// column, and its numbers: a whole number from its digits, any other as the
// engine reads it.
class RowBytes {
public:
    explicit RowBytes(CppSQLite3Query& q) : m_q(q) {}
    void Read() { m_q.getRowBytes(m_bytes); }
    std::string_view operator[](int field) const
    {
        return field < 0 ? std::string_view() : m_bytes[static_cast<size_t>(field)];
    }
    // NULL and the empty text read alike; only NULL never equals anything.
    bool Null(int field) const
    {
        return field >= 0 && m_bytes[static_cast<size_t>(field)].empty() && m_q.fieldIsNull(field);
    }
    double Number(int field) const
    {
        if (field < 0) return 0.0;
        const std::string_view s = m_bytes[static_cast<size_t>(field)];
        long long whole = 0;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), whole);
        if (!s.empty() && ec == std::errc() && end == s.data() + s.size()) return static_cast<double>(whole);
        return m_q.getFloatField(field);
    }

private:
    CppSQLite3Query& m_q;
    std::vector<std::string_view> m_bytes;
};

int FieldOf(const CppSQLite3Query& q, const wchar_t* name)
{
    for (int i = 0; i < q.numFields(); ++i)
        if (q.fieldName(i) == name) return i;
    return -1;
}

// Keys looked up by their bytes, kept elsewhere (the views stay valid while
// the table is used).
template <class V> using ViewTable = std::unordered_map<std::string_view, V>;

// A product and its item as one key: no id holds the zero byte between them.
void MakeKey(std::string& key, std::string_view prod, std::string_view item)
{
    key.assign(prod);
    key += '\0';
    key += item;
}

bool KeyIs(const std::string& key, std::string_view prod, std::string_view item)
{
    return key.size() == prod.size() + 1 + item.size() && key.compare(0, prod.size(), prod) == 0 &&
           key[prod.size()] == '\0' && key.compare(prod.size() + 1, std::string::npos, item) == 0;
}

// The products a report lists, as its statement gives them (the first two
// columns the product and item), numbered in that order, with the texts
// named and a number; a product the view lists twice is met twice, as a
// join meets it. The sums of the ledger go by number: a vector instead of a
// map entry for each product.
class ProductList {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    // nullName: the column whose NULL is told apart from the empty text.
    ProductList(CppSQLite3Query& q, const std::vector<const wchar_t*>& names, const wchar_t* numberName = nullptr,
                const wchar_t* nullName = nullptr)
        : m_count(names.size() + 1)
    {
        std::vector<int> fields;
        for (const wchar_t* name : names) fields.push_back(FieldOf(q, name));
        const int numberField = numberName ? FieldOf(q, numberName) : -1;
        const int nullField = nullName ? FieldOf(q, nullName) : -1;
        // Room for a hundred thousand products or so: what is reserved and
        // not written takes no memory, and growing would copy all kept.
        m_bytes.reserve(size_t(16) << 20);
        m_offsets.reserve(size_t(1) << 20);
        std::vector<bool> keyed;
        RowBytes r(q);
        for (; !q.eof(); q.nextRow()) {
            r.Read();
            // The key first; none for a product without one.
            const bool key = !r.Null(0) && !r.Null(1);
            keyed.push_back(key);
            Keep(r[0]);
            if (key) {
                m_bytes += '\0';
                m_bytes += r[1];
            }
            for (int f : fields) Keep(r[f]);
            m_numbers.push_back(numberField < 0 ? 0.0 : q.getFloatField(numberField));
            m_null.push_back(r.Null(nullField));
        }
        m_offsets.push_back(static_cast<uint32_t>(m_bytes.size()));
        // The keys are looked up once all bytes are kept.
        const auto size = static_cast<uint32_t>(m_numbers.size());
        m_first.assign(size, kNone);
        m_next.assign(size, kNone);
        m_index.reserve(size);
        std::vector<uint32_t> last(size, kNone);
        for (uint32_t p = 0; p < size; ++p) {
            if (!keyed[p]) continue;
            const auto [at, added] = m_index.try_emplace(View(p, 0), p);
            m_first[p] = at->second;
            if (!added) m_next[last[at->second]] = p;
            last[at->second] = p;
        }
    }
    uint32_t Size() const { return static_cast<uint32_t>(m_numbers.size()); }
    // The first product of the key (kNone when none), then the next of it.
    uint32_t Find(std::string_view prod, std::string_view item)
    {
        MakeKey(m_key, prod, item);
        const auto at = m_index.find(m_key);
        return at == m_index.end() ? kNone : at->second;
    }
    // The same by the key MakeKey makes; safe on several threads at once.
    uint32_t FindKey(std::string_view key) const
    {
        const auto at = m_index.find(key);
        return at == m_index.end() ? kNone : at->second;
    }
    uint32_t Next(uint32_t p) const { return m_next[p]; }
    // The first product of p's key: where its sums are kept; kNone without a key.
    uint32_t First(uint32_t p) const { return m_first[p]; }
    std::string_view Text(uint32_t p, size_t t) const { return View(p, t + 1); }
    double Number(uint32_t p) const { return m_numbers[p]; }
    bool IsNull(uint32_t p) const { return m_null[p]; }
    // The first texts of the product, that many of them (all by default).
    const std::vector<std::string_view>& Texts(uint32_t p, size_t count = SIZE_MAX)
    {
        m_views.resize(std::min(count, m_count - 1));
        for (size_t t = 0; t < m_views.size(); ++t) m_views[t] = View(p, t + 1);
        return m_views;
    }

private:
    void Keep(std::string_view s)
    {
        m_offsets.push_back(static_cast<uint32_t>(m_bytes.size()));
        m_bytes += s;
    }
    std::string_view View(uint32_t p, size_t t) const
    {
        const size_t at = p * m_count + t;
        return std::string_view(m_bytes).substr(m_offsets[at], m_offsets[at + 1] - m_offsets[at]);
    }

    size_t m_count;
    std::string m_bytes, m_key;
    std::vector<uint32_t> m_offsets, m_first, m_next;
    std::vector<double> m_numbers;
    std::vector<bool> m_null;
    ViewTable<uint32_t> m_index;
    std::vector<std::string_view> m_views;
};

// The products' numbers as ORDER BY ProdName, SKUVal gives them (bytes, a
// NULL name first; rows alike in the statement's order): the statement
// walked the products by the name index, a seek into the table for each.
std::vector<uint32_t> ByName(const ProductList& products, size_t nameText, size_t skuText)
{
    struct Entry {
        std::string_view name, sku;
        uint32_t p;
        bool named;
    };
    std::vector<Entry> order;
    order.reserve(products.Size());
    for (uint32_t p = 0; p < products.Size(); ++p)
        order.push_back(Entry{products.Text(p, nameText), products.Text(p, skuText), p, !products.IsNull(p)});
    std::stable_sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
        if (a.named != b.named) return !a.named;
        const int c = a.name.compare(b.name);
        return c != 0 ? c < 0 : a.sku < b.sku;
    });
    std::vector<uint32_t> out;
    out.reserve(order.size());
    for (const Entry& e : order) out.push_back(e.p);
    return out;
}

// The kinds of change the reports tell apart.
enum class ChangeKind : uint8_t { Sale, Purchase, Transfer, TransferIn, TransferOut, OtherOut, OtherIn, Adjust, None };

ChangeKind KindOf(std::string_view type)
{
    static const std::pair<std::string_view, ChangeKind> kinds[] = {
        {"销售出货", ChangeKind::Sale},       {"采购进货", ChangeKind::Purchase},   {"库存调拨", ChangeKind::Transfer},
        {"调拨入库", ChangeKind::TransferIn}, {"调拨出库", ChangeKind::TransferOut}, {"库存盘亏", ChangeKind::OtherOut},
        {"消耗出库", ChangeKind::OtherOut},   {"报废出库", ChangeKind::OtherOut},   {"借货出库", ChangeKind::OtherOut},
        {"库存盘盈", ChangeKind::OtherIn},    {"还货入库", ChangeKind::OtherIn},    {"成品入库", ChangeKind::OtherIn},
        {"初始库存", ChangeKind::Adjust},     {"手动调整", ChangeKind::Adjust}};
    for (const auto& k : kinds)
        if (k.first == type) return k.second;
    return ChangeKind::None;
}

// The kinds of the types met: a ledger holds a handful of them.
class KindCache {
public:
    ChangeKind Of(std::string_view type)
    {
        for (const auto& s : m_seen)
            if (s.first == type) return s.second;
        m_seen.emplace_back(std::string(type), KindOf(type));
        return m_seen.back().second;
    }

private:
    std::vector<std::pair<std::string, ChangeKind>> m_seen;
};

// A row of a statement run on a connection of its own, read as RowBytes
// reads one: the bytes of a column (NULL as the empty text) and its number.
// The values are the engine's own, read while the caller holds the
// connection's lock (DbHold): without it each read took the lock again.
class StmtRow {
public:
    StmtRow(sqlite3_stmt* s, int columns) : m_s(s), m_v(static_cast<size_t>(columns)) {}
    void Read()
    {
        for (size_t i = 0; i < m_v.size(); ++i) m_v[i] = sqlite3_column_value(m_s, static_cast<int>(i));
    }
    std::string_view operator[](int field) const
    {
        sqlite3_value* v = m_v[static_cast<size_t>(field)];
        const auto* at = static_cast<const char*>(sqlite3_value_blob(v));
        return at ? std::string_view(at, static_cast<size_t>(sqlite3_value_bytes(v))) : std::string_view();
    }
    bool Null(int field) const { return sqlite3_value_type(m_v[static_cast<size_t>(field)]) == SQLITE_NULL; }
    // The number as the engine reads it (NULL as 0).
    double Real(int field) const { return sqlite3_value_double(m_v[static_cast<size_t>(field)]); }
    double Number(int field) const
    {
        sqlite3_value* v = m_v[static_cast<size_t>(field)];
        const int type = sqlite3_value_type(v);
        if (type == SQLITE_INTEGER) return static_cast<double>(sqlite3_value_int64(v));
        if (type == SQLITE_TEXT) {
            const std::string_view s = (*this)[field];
            long long whole = 0;
            const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), whole);
            if (!s.empty() && ec == std::errc() && end == s.data() + s.size()) return static_cast<double>(whole);
        }
        return sqlite3_value_double(v);
    }

private:
    sqlite3_stmt* m_s;
    std::vector<sqlite3_value*> m_v;
};

// The connection's lock held over a whole walk (none on a reader's own
// connection, which has no lock).
using DbHold = std::unique_ptr<sqlite3_mutex, decltype(&sqlite3_mutex_leave)>;
DbHold HoldDb(sqlite3* db)
{
    sqlite3_mutex* mutex = sqlite3_db_mutex(db);
    sqlite3_mutex_enter(mutex);
    return DbHold(mutex, &sqlite3_mutex_leave);
}

using vel::rpt::Stmt;

// The products' ids in the engine's order cut into at most `readers` runs
// of about as many products (one cut fewer than runs); n their number.
bool CutProducts(sqlite3* db, int readers, std::vector<std::string>& cuts, size_t& n)
{
    const DbHold lock = HoldDb(db);
    Stmt count(db, "SELECT COUNT(*) FROM T_Prod WHERE ProdID IS NOT NULL");
    if (!count || !count.Step()) return false;
    n = static_cast<size_t>(sqlite3_column_int64(count.get(), 0));
    const size_t runs = std::min(static_cast<size_t>(readers), std::max<size_t>(n, 1));
    Stmt q(db, "SELECT ProdID FROM T_Prod WHERE ProdID IS NOT NULL ORDER BY ProdID");
    if (!q) return false;
    StmtRow r(q.get(), 1);
    for (size_t at = 0; cuts.size() + 1 < runs && q.Step(); ++at)
        if (at == n * (cuts.size() + 1) / runs) {
            r.Read();
            cuts.emplace_back(r[0]);
        }
    return cuts.size() + 1 == runs;
}

// Every bill's discount rate of a bill table, read once: the range's sales
// look their bill up, a million of them in a year.
class BillRates {
public:
    // False when the table could not be read.
    bool Read(sqlite3* db, const char* table)
    {
        const std::string sql =
            std::string("SELECT BillCode, DiscountRate FROM ") + table + " WHERE BillCode IS NOT NULL";
        const DbHold lock = HoldDb(db);
        Stmt q(db, sql.c_str());
        if (!q) return false;
        StmtRow r(q.get(), 2);
        while (q.Step()) {
            r.Read();
            // The first row of a code wins, as the first match of a join would.
            m_rates.try_emplace(std::string(r[0]), r.Null(1) ? std::nan("") : r.Real(1));
        }
        return q.Done();
    }
    // Room for the bills of the table made by the caller's thread: the
    // readers' threads keep what they take for themselves.
    bool Reserve(sqlite3* db, const char* table)
    {
        const std::string sql = std::string("SELECT COUNT(*) FROM ") + table;
        Stmt count(db, sql.c_str());
        if (!count || !count.Step()) return false;
        m_rates.reserve(static_cast<size_t>(sqlite3_column_int64(count.get(), 0)));
        return true;
    }
    // The rate of the bill; NaN when it has none or is missing.
    double Rate(std::string_view code) const
    {
        const auto at = m_rates.find(code);
        return at == m_rates.end() ? std::nan("") : at->second;
    }

private:
    // A bill code fits in the key string itself: a look-up reads no bytes
    // elsewhere, and one slot of a flat table rather than a node.
    absl::flat_hash_map<std::string, double, vel::rpt::TextHash, std::equal_to<>> m_rates;
};

using Sums = std::array<double, CRptCenterBLL::PS_COUNT>;

// What one run of the ledger walk summed: each product key it met, in the
// index's order, and which of them the report lists.
struct RunSums {
    struct Entry {
        vel::rpt::TextPool::Ref key;
        Sums sums;
    };
    vel::rpt::TextPool keys;
    std::vector<Entry> entries;
    // (listed product, entry) of the keys the report lists.
    std::vector<std::pair<uint32_t, uint32_t>> listed;
};

// Per listed product (by its first number): the range's movements by kind
// (the amounts with them when asked) in the statistics report's places, and
// in PS_STOCK the stock at the end date. The rows are added in the index's
// order, as the statement summed them.
//
// The ledger is walked on several connections at once, each run over the
// product numbers between two cuts, while the caller's thread reads the
// products: all rows of a product key fall in one run and are added in the
// index's order, so the sums are those of one walk whatever the number of
// runs. With one reader all is done in turn on the caller's connection.
class LedgerSums {
public:
    LedgerSums(const CString& start, const CString& end, bool amounts)
        : m_from(start.ToUtf8()), m_end(end.ToUtf8()), m_amounts(amounts)
    {
    }
    // products() reads the listed products on the caller's thread and
    // connection; then() goes on there with what else the caller reads.
    void Read(const std::function<const ProductList&()>& products, const std::function<void()>& then);
    const Sums& Of(uint32_t first) const
    {
        const Sums* s = m_of[first];
        return s ? *s : m_none;
    }

private:
    enum Task { SalesTask, PurchasesTask };
    bool Prepare(Task task, sqlite3* db);
    bool Cut(sqlite3* db, int readers);
    bool Walk(size_t k, sqlite3* db, RunSums& out) const;
    void Join(const ProductList& products);

    const std::string m_from, m_end;
    const bool m_amounts;
    BillRates m_sales, m_purchases;
    // Run k holds the product numbers from m_cuts[k-1] (none for the first)
    // up to m_cuts[k] (none for the last).
    std::vector<std::string> m_cuts;
    std::vector<RunSums> m_runs;
    std::vector<const Sums*> m_of;
    // Sums of a key met in two places (a number stored as a blob besides
    // its text): added together.
    std::deque<Sums> m_merged;
    const Sums m_none{};
};

bool LedgerSums::Prepare(Task task, sqlite3* db)
{
    return task == SalesTask ? m_sales.Read(db, "T_Sale") : m_purchases.Read(db, "T_Purchase");
}

// The products' numbers in the engine's order, cut into runs of about as
// many products, and room for the runs' sums made here: what a reader's
// thread takes for itself stays with that thread's heap, apart from what
// the program freed before.
bool LedgerSums::Cut(sqlite3* db, int readers)
{
    size_t n = 0;
    if (!CutProducts(db, readers, m_cuts, n)) return false;
    const size_t runs = m_cuts.size() + 1;
    // A product's items have keys of their own: half as many again.
    m_runs.resize(static_cast<size_t>(readers));
    const size_t keys = n * 3 / 2 / runs + 16;
    for (size_t k = 0; k < runs; ++k) {
        m_runs[k].entries.reserve(keys);
        m_runs[k].keys.Reserve(keys * 48);
    }
    return true;
}

bool LedgerSums::Walk(size_t k, sqlite3* db, RunSums& out) const
{
    using B = CRptCenterBLL;
    // The first run has no lower end and the last no upper one: a number
    // the texts do not order (a blob) still falls in one run.
    std::string sql = m_amounts ? "SELECT ProdID, ProdItemID, ChangeDate, ChangeType, Count, BillCode, Price"
                                : "SELECT ProdID, ProdItemID, ChangeDate, ChangeType, Count";
    sql += " FROM T_ProdStock WHERE +ChangeDate<=?1 AND ProdID IS NOT NULL AND ProdItemID IS NOT NULL";
    const bool low = k > 0, high = k < m_cuts.size();
    if (low) sql += " AND ProdID>=?2";
    if (high) sql += " AND ProdID<?3";
    sql += " ORDER BY ProdID, ProdItemID, ChangeDate, ChangeType, Count, BillCode, Price";
    const DbHold lock = HoldDb(db);
    Stmt q(db, sql.c_str());
    if (!q) return false;
    q.Bind(1, m_end);
    if (low) q.Bind(2, m_cuts[k - 1]);
    if (high) q.Bind(3, m_cuts[k]);
    StmtRow r(q.get(), m_amounts ? 7 : 5);
    const std::string_view from(m_from);
    std::string key;
    Sums* sums = nullptr;
    KindCache kinds;
    // The amount of a sale or purchase: nothing when its bill is missing.
    auto billed = [&](const BillRates& bills, double value, int n) {
        if (r.Null(5)) return;
        const double rate = bills.Rate(r[5]);
        if (!std::isnan(rate)) (*sums)[static_cast<size_t>(n)] += value * rate;
    };
    auto add = [&](int n, double value) { (*sums)[static_cast<size_t>(n)] += value; };
    // A quantity and its amount, which follows it in the places.
    auto moved = [&](int n, double quantity, double price) {
        add(n, quantity);
        add(n + 1, quantity * price);
    };
    while (q.Step()) {
        r.Read();
        const std::string_view prod = r[0], item = r[1];
        if (!sums || !KeyIs(key, prod, item)) {
            MakeKey(key, prod, item);
            out.entries.push_back(RunSums::Entry{out.keys.Add(key), Sums{}});
            sums = &out.entries.back().sums;
        }
        const double count = r.Number(4);
        add(B::PS_STOCK, count);
        if (r[2] < from) continue;
        const ChangeKind kind = kinds.Of(r[3]);
        if (kind == ChangeKind::None || kind == ChangeKind::Adjust) continue;
        const double price = m_amounts ? r.Number(6) : 0.0;
        switch (kind) {
        case ChangeKind::Sale:
            add(B::PS_OUT, -count);
            if (m_amounts) billed(m_sales, -count * price, B::PS_OUT_AMT);
            break;
        case ChangeKind::Purchase:
            add(B::PS_IN, count);
            if (m_amounts) billed(m_purchases, count * price, B::PS_IN_AMT);
            break;
        case ChangeKind::Transfer:
            if (count > 0) moved(B::PS_RIN, count, price);
            if (count < 0) moved(B::PS_ROUT, -count, price);
            break;
        case ChangeKind::TransferIn: moved(B::PS_RIN, count, price); break;
        case ChangeKind::TransferOut: moved(B::PS_ROUT, -count, price); break;
        case ChangeKind::OtherOut: moved(B::PS_SOUT, -count, price); break;
        case ChangeKind::OtherIn: moved(B::PS_SIN, count, price); break;
        default: break;
        }
    }
    return q.Done();
}

// The runs' keys the report lists, found on the run's own thread.
void FindListed(const ProductList& products, RunSums& run)
{
    for (uint32_t i = 0; i < run.entries.size(); ++i) {
        const uint32_t p = products.FindKey(run.keys[run.entries[i].key]);
        if (p != ProductList::kNone) run.listed.emplace_back(p, i);
    }
}

void LedgerSums::Join(const ProductList& products)
{
    m_of.assign(products.Size(), nullptr);
    for (const RunSums& run : m_runs)
        for (const auto& [p, i] : run.listed) {
            const Sums* s = &run.entries[i].sums;
            if (m_of[p]) {
                Sums& both = m_merged.emplace_back(*m_of[p]);
                for (size_t n = 0; n < both.size(); ++n) both[n] += (*s)[n];
                s = &both;
            }
            m_of[p] = s;
        }
}

// A failure of the walk, raised as the adapter's statements raise theirs.
[[noreturn]] void RaiseFailure(const char* what) { throw CppSQLite3Exception(CPPSQLITE_ERROR, what); }

// f run on a reader's thread, what it throws kept for the caller's; false then.
bool KeepFailure(std::exception_ptr& failure, const std::function<void()>& f)
{
    try {
        f();
        return true;
    } catch (...) {
        failure = std::current_exception();
        return false;
    }
}

// Reads the products on the caller's thread and connection (readProducts)
// while job(run, connection, low, high) reads a run of product ids on a
// connection of its own, every connection reading the database as it was at
// one moment; with one reader all is done in turn on the caller's
// connection. sized learns the number of runs before a job starts. No bound
// below the first run nor above the last: a key the texts do not order (a
// blob) still falls in one run.
using RunJob = std::function<bool(size_t run, sqlite3* db, const std::string* low, const std::string* high)>;
void ReadProductRuns(const std::function<void(size_t runs)>& sized, const std::function<void()>& readProducts,
                     const RunJob& job)
{
    CDBAdapter* adapter = CDBAdapter::GetInstance();
    const CDBAdapter::ConnectionHold hold = adapter->Lock();
    sqlite3* db = adapter->m_db.getHandle();
    const int readers = vel::db::ReaderCount(db);
    if (readers <= 1) {
        sized(1);
        readProducts();
        if (!job(0, db, nullptr, nullptr)) RaiseFailure("the stock ledger could not be read");
        return;
    }
    std::vector<std::string> cuts;
    size_t count = 0;
    if (!CutProducts(db, readers, cuts, count)) RaiseFailure("the products' numbers could not be read");
    sized(cuts.size() + 1);
    std::exception_ptr failure;
    const bool ok = vel::db::ReadInParallel(db, readers + 1, [&](int k, sqlite3* c) {
        if (k == 0) return KeepFailure(failure, readProducts);
        const auto run = static_cast<size_t>(k - 1);
        if (run > cuts.size()) return true;
        // Each page is read once: the pages kept by the system rather than by each reader.
        sqlite3_exec(c, "PRAGMA cache_size=-512", nullptr, nullptr, nullptr);
        return job(run, c, run > 0 ? &cuts[run - 1] : nullptr, run < cuts.size() ? &cuts[run] : nullptr);
    }, {}, vel::db::Moment::One);
    if (failure) std::rethrow_exception(failure);
    if (!ok) RaiseFailure("the stock ledger could not be read");
}

// The range's ledger rows with a quantity between two product ids (bound
// as ?1 to ?4), the columns asked for, prepared into q; false when not.
bool PrepareRunLedger(Stmt& q, sqlite3* db, const char* columns, const char* tail, const std::string& from,
                      const std::string& end, const std::string* low, const std::string* high)
{
    std::string sql = std::string("SELECT ") + columns +
                      " FROM T_ProdStock WHERE +ChangeDate>=?1 AND +ChangeDate<=?2 AND Count<>0"
                      " AND ProdID IS NOT NULL AND ProdItemID IS NOT NULL";
    if (low) sql += " AND ProdID>=?3";
    if (high) sql += " AND ProdID<?4";
    sql += tail;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q.p, nullptr) != SQLITE_OK) return false;
    q.Bind(1, from);
    q.Bind(2, end);
    if (low) q.Bind(3, *low);
    if (high) q.Bind(4, *high);
    return true;
}

// The product keys a run met, in its order, their bytes kept one after the other.
class RunKeys {
public:
    void Add(std::string_view prod, std::string_view item)
    {
        m_bytes += prod;
        m_bytes += item;
        m_sizes.emplace_back(static_cast<uint32_t>(prod.size()), static_cast<uint32_t>(item.size()));
    }
    // f(k, prod, item) for each key k in turn.
    template <class F> void Each(F f) const
    {
        size_t at = 0;
        for (size_t k = 0; k < m_sizes.size(); ++k) {
            const auto [prod, item] = m_sizes[k];
            f(k, std::string_view(m_bytes.data() + at, prod), std::string_view(m_bytes.data() + at + prod, item));
            at += prod + item;
        }
    }

private:
    std::string m_bytes;
    std::vector<std::pair<uint32_t, uint32_t>> m_sizes;
};

void LedgerSums::Read(const std::function<const ProductList&()>& products, const std::function<void()>& then)
{
    CDBAdapter* adapter = CDBAdapter::GetInstance();
    const CDBAdapter::ConnectionHold hold = adapter->Lock();
    sqlite3* db = adapter->m_db.getHandle();
    const int readers = vel::db::ReaderCount(db);
    std::vector<Task> tasks;
    if (m_amounts) tasks = {SalesTask, PurchasesTask};
    if (readers <= 1) {
        const ProductList& listed = products();
        for (const Task t : tasks)
            if (!Prepare(t, db)) RaiseFailure("the bills' discounts could not be read");
        // About a key a listed product: room made once rather than grown.
        m_runs.resize(1);
        m_runs[0].entries.reserve(listed.Size() + 16);
        m_runs[0].keys.Reserve((listed.Size() + 16) * 48);
        if (!Walk(0, db, m_runs[0])) RaiseFailure("the stock ledger could not be read");
        FindListed(listed, m_runs[0]);
        then();
        Join(listed);
        return;
    }
    // Reader j (from 1) does the tasks j-1, j-1+readers ..., then walks run
    // j-1 once all tasks are done and finds its keys once the products are.
    const auto walkers = static_cast<size_t>(readers);
    if (!Cut(db, readers)) RaiseFailure("the products' numbers could not be read");
    if (m_amounts && !(m_sales.Reserve(db, "T_Sale") && m_purchases.Reserve(db, "T_Purchase")))
        RaiseFailure("the bills could not be counted");
    std::latch prepared(static_cast<std::ptrdiff_t>(tasks.size())), listed(1);
    std::atomic<bool> preparedOk{true};
    const ProductList* read = nullptr;
    std::exception_ptr failure;
    const bool ok = vel::db::ReadInParallel(db, readers + 1, [&](int k, sqlite3* c) {
        if (k == 0) {
            KeepFailure(failure, [&] { read = &products(); });
            listed.count_down();
            return read != nullptr && KeepFailure(failure, then);
        }
        const auto run = static_cast<size_t>(k - 1);
        // Each page is read once: a small cache, the pages of the ledger's
        // index kept by the system rather than by each reader.
        sqlite3_exec(c, "PRAGMA cache_size=-512", nullptr, nullptr, nullptr);
        for (size_t t = run; t < tasks.size(); t += walkers) {
            if (!Prepare(tasks[t], c)) preparedOk = false;
            prepared.count_down();
        }
        prepared.wait();
        if (!preparedOk) return false;
        if (run <= m_cuts.size() && !Walk(run, c, m_runs[run])) return false;
        listed.wait();
        if (read) FindListed(*read, m_runs[run]);
        return read != nullptr;
    }, {}, vel::db::Moment::One);
    if (failure) std::rethrow_exception(failure);
    if (!ok) RaiseFailure("the stock ledger could not be read");
    Join(*read);
}

// The cost at the date of each listed product, by its first number; NaN
// for none.
std::vector<double> CostPrices(ProductList& products, const CString& end)
{
    std::vector<double> out(products.Size(), std::nan(""));
    CppSQLite3Query q = CDBAdapter::GetInstance()->QueryBound(CRptCenterBLL::CostAtDateSql(L"?"), {end});
    RowBytes r(q);
    for (; !q.eof(); q.nextRow()) {
        r.Read();
        const uint32_t p = products.Find(r[0], r[1]);
        if (p != ProductList::kNone) out[p] = q.getFloatField(2);
    }
    return out;
}

// The change report's products.
CppSQLite3Query ChangeProducts(const CString& filter, const std::vector<const wchar_t*>& names)
{
    CString sql = L"SELECT P.ProdID, P.ProdItemID";
    for (const wchar_t* name : names) sql += CString(L", P.") + name;
    sql += L" FROM V_PRODLISTEX P WHERE 1=1" + filter;
    return CDBAdapter::GetInstance()->ExecQuery(sql);
}

} // namespace stockrows

namespace {
// The texts asked for, with the name and SKU text the rows are sorted by
// (added when not asked for); their places.
std::vector<const wchar_t*> WithSortTexts(std::vector<const wchar_t*> texts, size_t& name, size_t& sku)
{
    auto place = [&texts](const wchar_t* wanted) {
        for (size_t t = 0; t < texts.size(); ++t)
            if (CString(texts[t]) == wanted) return t;
        texts.push_back(wanted);
        return texts.size() - 1;
    };
    name = place(L"ProdName");
    sku = place(L"SKUVal");
    return texts;
}
} // namespace

void CRptCenterBLL::ReadProdStockRows(CString typeID, CString keyword, const CString& start, const CString& endDay,
                                      const std::vector<const wchar_t*>& texts, const StockRowSink& row)
{
    // The end day whole, whatever time of day a row carries.
    const CString end = RangeEnd(endDay);
    size_t name = 0, sku = 0;
    std::optional<stockrows::ProductList> products;
    std::vector<double> costs;
    std::vector<uint32_t> order;
    stockrows::LedgerSums moves(start, end, true);
    moves.Read(
        [&]() -> const stockrows::ProductList& {
            CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(ProdStockProductsSql(typeID, keyword));
            return products.emplace(q, WithSortTexts(texts, name, sku), nullptr, L"ProdName");
        },
        [&] {
            costs = stockrows::CostPrices(*products, end);
            order = stockrows::ByName(*products, name, sku);
        });
    for (const uint32_t p : order) {
        const uint32_t first = products->First(p);
        stockrows::Sums n{};
        if (first != stockrows::ProductList::kNone) {
            n = moves.Of(first);
            n[PS_COST] = std::isnan(costs[first]) ? 0.0 : costs[first];
        }
        n[PS_AMOUNT] = n[PS_STOCK] * n[PS_COST];
        row(products->Texts(p, texts.size()), n.data());
    }
}

void CRptCenterBLL::ReadStockCostRows(CString typeID, const CString& keyword, const CString& start,
                                      const CString& endDay, const std::vector<const wchar_t*>& texts,
                                      const StockRowSink& row)
{
    // The end day whole, whatever time of day a row carries.
    const CString end = RangeEnd(endDay);
    size_t name = 0, sku = 0;
    std::optional<stockrows::ProductList> products;
    std::vector<uint32_t> order;
    stockrows::LedgerSums moves(start, end, false);
    moves.Read(
        [&]() -> const stockrows::ProductList& {
            CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(StockCostProductsSql(typeID, keyword));
            return products.emplace(q, WithSortTexts(texts, name, sku), L"CostPrice", L"ProdName");
        },
        [&] { order = stockrows::ByName(*products, name, sku); });
    const stockrows::Sums none{};
    for (const uint32_t p : order) {
        const uint32_t first = products->First(p);
        const stockrows::Sums& s = first == stockrows::ProductList::kNone ? none : moves.Of(first);
        const double cost = products->Number(p);
        double n[SC_COUNT];
        n[SC_OUT] = s[PS_OUT];
        n[SC_OUT_AMT] = s[PS_OUT] * cost;
        n[SC_IN] = s[PS_IN];
        n[SC_IN_AMT] = s[PS_IN] * cost;
        n[SC_STOCK] = s[PS_STOCK];
        n[SC_COST] = cost;
        n[SC_AMOUNT] = s[PS_STOCK] * cost;
        row(products->Texts(p, texts.size()), n);
    }
}

void CRptCenterBLL::ReadStockChangeSums(CString typeID, CString keyword, const CString& start, const CString& endDay,
                                        const std::vector<const wchar_t*>& texts, const StockRowSink& row)
{
    using stockrows::ChangeKind;
    using stockrows::ProductList;
    using Kinds = std::array<double, CHG_COUNT>;
    // Each run of the ledger: the product keys in the index's order with
    // their sums by kind, every key summed (the products are read meanwhile).
    struct Run {
        stockrows::RunKeys keys;
        std::vector<Kinds> sums;
    };
    std::vector<Run> runs;
    const std::string from = start.ToUtf8();
    // The end day whole, whatever time of day a row carries.
    const std::string end = RangeEnd(endDay).ToUtf8();
    const CString filter = StockChangeFilter(typeID, keyword);
    std::unique_ptr<ProductList> products;
    auto walk = [&](size_t k, sqlite3* db, const std::string* low, const std::string* high) {
        const stockrows::DbHold lock = stockrows::HoldDb(db);
        vel::rpt::Stmt q;
        if (!stockrows::PrepareRunLedger(q, db, "ProdID, ProdItemID, ChangeType, Count",
                                         " ORDER BY ProdID, ProdItemID, ChangeDate, ChangeType, Count, BillCode, Price",
                                         from, end, low, high))
            return false;
        Run& run = runs[k];
        stockrows::StmtRow r(q.get(), 4);
        stockrows::KindCache kinds;
        std::string key;
        Kinds* sums = nullptr;
        while (q.Step()) {
            r.Read();
            const std::string_view prod = r[0], item = r[1];
            if (!sums || !stockrows::KeyIs(key, prod, item)) {
                stockrows::MakeKey(key, prod, item);
                run.keys.Add(prod, item);
                sums = &run.sums.emplace_back(Kinds{});
            }
            Kinds& s = *sums;
            const double count = r.Number(3);
            switch (kinds.Of(r[2])) {
            case ChangeKind::Sale: s[CHG_SALE] += count; break;
            case ChangeKind::Purchase: s[CHG_PUR] += count; break;
            case ChangeKind::Transfer:
                if (count < 0) s[CHG_OUT] += count;
                if (count > 0) s[CHG_IN] += count;
                break;
            case ChangeKind::TransferOut:
            case ChangeKind::OtherOut: s[CHG_OUT] += count; break;
            case ChangeKind::TransferIn:
            case ChangeKind::OtherIn: s[CHG_IN] += count; break;
            case ChangeKind::Adjust: s[CHG_ADJUST] += count; break;
            default: break;
            }
        }
        return q.Done();
    };
    stockrows::ReadProductRuns([&](size_t n) { runs.resize(n); },
                               [&] {
                                   CppSQLite3Query pq = stockrows::ChangeProducts(filter, texts);
                                   products = std::make_unique<ProductList>(pq, texts);
                               },
                               walk);
    // A key's sums go out once for each of its products (none when the
    // filter left it out), in the index's order.
    for (const Run& run : runs)
        run.keys.Each([&](size_t k, std::string_view prod, std::string_view item) {
            for (uint32_t p = products->Find(prod, item); p != ProductList::kNone; p = products->Next(p))
                row(products->Texts(p), run.sums[k].data());
        });
}

void CRptCenterBLL::ReadStockChangeLines(
    CString typeID, CString keyword, const CString& start, const CString& endDay, const std::vector<const wchar_t*>& texts,
    const std::function<void(uint32_t product, const std::vector<std::string_view>& texts)>& newProduct,
    const std::function<void(const StockChangeLine&)>& line)
{
    StockChangePages pages;
    pages.Read(typeID, keyword, start, endDay, texts);
    std::vector<bool> announced;
    StockChangeLine l{};
    for (size_t i = 0; i < pages.Size(); ++i) {
        if (!pages.Row(i, l)) continue;
        if (announced.size() <= l.product) announced.resize(l.product + 1, false);
        if (!announced[l.product]) {
            announced[l.product] = true;
            newProduct(l.product, pages.Texts(l.product));
        }
        line(l);
    }
}

// A product key of the ledger with its rows in the range. A key the view
// lists more than once (copies) has each row once for each of its products
// in turn, as a join gives it.
struct CRptCenterBLL::StockChangePages::Impl {
    struct Group {
        uint64_t first;   // the number of its first row in the whole list
        uint32_t key;     // in keys: the product id, then the item id
        uint32_t prodSize, itemSize;
        uint32_t rows;    // in the ledger
        uint32_t product; // the first of its products
        uint32_t copies;
        bool prodBlob, itemBlob; // a key stored as a blob is bound as one
    };
    // Up to kPageRows ledger rows of a group, from row number * kPageRows.
    struct Page {
        size_t group = SIZE_MAX;
        uint32_t number = 0;
        uint64_t used = 0; // when last read, for the oldest to go first
        std::string texts; // the type, date and bill of each row, each ended by a zero
        struct Line {
            uint32_t text;
            double count;
        };
        std::vector<Line> lines;
    };
    static constexpr uint32_t kPageRows = 256;
    static constexpr size_t kKeptPages = 16;

    std::string from, end;
    std::unique_ptr<stockrows::ProductList> products;
    std::string keys;
    std::vector<Group> groups;
    uint64_t size = 0;
    double total = 0;
    std::array<Page, kKeptPages> pages;
    uint64_t clock = 0;

    // What one run of the count statement read: each key met, in the index's order.
    struct RunGroups {
        struct Entry {
            uint32_t rows;
            double sum;
            bool prodBlob, itemBlob;
        };
        stockrows::RunKeys keys;
        std::vector<Entry> entries;
    };
    bool ReadRun(sqlite3* db, const std::string* low, const std::string* high, RunGroups& out) const;
    void ReadGroups(const std::function<void()>& readProducts);
    const Page* Fetch(size_t group, uint32_t number);
};

// The run's keys with their rows counted and summed.
bool CRptCenterBLL::StockChangePages::Impl::ReadRun(sqlite3* db, const std::string* low, const std::string* high,
                                                    RunGroups& out) const
{
    // The ledger's report index alone, in its order: the products' keys
    // follow each other as the rows list them.
    const stockrows::DbHold lock = stockrows::HoldDb(db);
    vel::rpt::Stmt q;
    if (!stockrows::PrepareRunLedger(q, db, "ProdID, ProdItemID, COUNT(*), SUM(Count)",
                                     " GROUP BY ProdID, ProdItemID ORDER BY ProdID, ProdItemID", from, end, low, high))
        return false;
    stockrows::StmtRow r(q.get(), 4);
    while (q.Step()) {
        r.Read();
        out.keys.Add(r[0], r[1]);
        out.entries.push_back(RunGroups::Entry{static_cast<uint32_t>(sqlite3_column_int64(q.get(), 2)), r.Number(3),
                                               sqlite3_column_type(q.get(), 0) == SQLITE_BLOB,
                                               sqlite3_column_type(q.get(), 1) == SQLITE_BLOB});
    }
    return q.Done();
}

// The ledger is counted per run of product ids, on several connections at
// once where it can, while the caller's thread reads the products.
void CRptCenterBLL::StockChangePages::Impl::ReadGroups(const std::function<void()>& readProducts)
{
    using stockrows::ProductList;
    std::vector<RunGroups> runs;
    stockrows::ReadProductRuns([&](size_t n) { runs.resize(n); }, readProducts,
                               [&](size_t run, sqlite3* db, const std::string* low, const std::string* high) {
                                   return ReadRun(db, low, high, runs[run]);
                               });
    for (const RunGroups& run : runs)
        run.keys.Each([&](size_t k, std::string_view prod, std::string_view item) {
            const uint32_t p = products->Find(prod, item);
            if (p == ProductList::kNone) return;
            uint32_t copies = 0;
            for (uint32_t c = p; c != ProductList::kNone; c = products->Next(c)) ++copies;
            const RunGroups::Entry& e = run.entries[k];
            groups.push_back(Group{size, static_cast<uint32_t>(keys.size()), static_cast<uint32_t>(prod.size()),
                                   static_cast<uint32_t>(item.size()), e.rows, p, copies, e.prodBlob, e.itemBlob});
            keys += prod;
            keys += item;
            size += uint64_t(e.rows) * copies;
            total += e.sum * copies;
        });
}

const CRptCenterBLL::StockChangePages::Impl::Page* CRptCenterBLL::StockChangePages::Impl::Fetch(size_t group,
                                                                                                 uint32_t number)
{
    Page* oldest = &pages[0];
    for (Page& p : pages) {
        if (p.group == group && p.number == number) {
            p.used = ++clock;
            return &p;
        }
        if (p.used < oldest->used) oldest = &p;
    }
    Page& page = *oldest;
    page.group = SIZE_MAX;
    page.texts.clear();
    page.lines.clear();
    const Group& g = groups[group];
    CDBAdapter* adapter = CDBAdapter::GetInstance();
    const CDBAdapter::ConnectionHold hold = adapter->Lock();
    sqlite3* db = adapter->m_db.getHandle();
    const stockrows::DbHold lock = stockrows::HoldDb(db);
    // The key's rows seek their range in the report index, in its order.
    vel::rpt::Stmt q(db, "SELECT ChangeType, ChangeDate, BillCode, Count FROM T_ProdStock"
                         " WHERE ProdID=?1 AND ProdItemID=?2 AND ChangeDate>=?3 AND ChangeDate<=?4 AND Count<>0"
                         " ORDER BY ChangeDate, ChangeType, Count, BillCode, Price LIMIT ?5 OFFSET ?6");
    if (!q) return nullptr;
    auto bind = [&](int n, uint32_t at, uint32_t size, bool blob) {
        if (blob)
            sqlite3_bind_blob(q.get(), n, keys.data() + at, static_cast<int>(size), SQLITE_STATIC);
        else
            sqlite3_bind_text(q.get(), n, keys.data() + at, static_cast<int>(size), SQLITE_STATIC);
    };
    bind(1, g.key, g.prodSize, g.prodBlob);
    bind(2, g.key + g.prodSize, g.itemSize, g.itemBlob);
    q.Bind(3, from);
    q.Bind(4, end);
    sqlite3_bind_int64(q.get(), 5, kPageRows);
    sqlite3_bind_int64(q.get(), 6, int64_t(number) * kPageRows);
    stockrows::StmtRow r(q.get(), 4);
    while (q.Step()) {
        r.Read();
        page.lines.push_back(Page::Line{static_cast<uint32_t>(page.texts.size()), r.Number(3)});
        for (int f = 0; f < 3; ++f) {
            page.texts += r[f];
            page.texts += '\0';
        }
    }
    if (!q.Done()) return nullptr;
    page.group = group;
    page.number = number;
    page.used = ++clock;
    return &page;
}

CRptCenterBLL::StockChangePages::StockChangePages() : m(std::make_unique<Impl>()) {}
CRptCenterBLL::StockChangePages::~StockChangePages() = default;

void CRptCenterBLL::StockChangePages::Read(CString typeID, CString keyword, const CString& start,
                                           const CString& endDay, const std::vector<const wchar_t*>& texts)
{
    Release();
    m->from = start.ToUtf8();
    // The end day whole, whatever time of day a row carries.
    m->end = RangeEnd(endDay).ToUtf8();
    const CString filter = StockChangeFilter(typeID, keyword);
    m->ReadGroups([&] {
        CppSQLite3Query pq = stockrows::ChangeProducts(filter, texts);
        m->products = std::make_unique<stockrows::ProductList>(pq, texts);
    });
}

size_t CRptCenterBLL::StockChangePages::Size() const { return static_cast<size_t>(m->size); }

double CRptCenterBLL::StockChangePages::Total() const { return m->total; }

bool CRptCenterBLL::StockChangePages::Row(size_t index, StockChangeLine& line)
{
    if (index >= m->size) return false;
    const auto after = std::upper_bound(m->groups.begin(), m->groups.end(), uint64_t(index),
                                        [](uint64_t i, const Impl::Group& g) { return i < g.first; });
    const size_t group = static_cast<size_t>(after - m->groups.begin()) - 1;
    const Impl::Group& g = m->groups[group];
    const uint64_t within = index - g.first;
    line.product = g.product;
    for (uint64_t c = within % g.copies; c > 0; --c) line.product = m->products->Next(line.product);
    const auto row = static_cast<uint32_t>(within / g.copies);
    const Impl::Page* page = m->Fetch(group, row / Impl::kPageRows);
    if (!page || row % Impl::kPageRows >= page->lines.size()) {
        line.type = line.date = line.bill = std::string_view();
        line.count = 0;
        return false;
    }
    const Impl::Page::Line& l = page->lines[row % Impl::kPageRows];
    const char* at = page->texts.data() + l.text;
    line.type = std::string_view(at);
    line.date = std::string_view(at + line.type.size() + 1);
    line.bill = std::string_view(at + line.type.size() + line.date.size() + 2);
    line.count = l.count;
    return true;
}

const std::vector<std::string_view>& CRptCenterBLL::StockChangePages::Texts(uint32_t product)
{
    return m->products->Texts(product);
}

void CRptCenterBLL::StockChangePages::Release() { m = std::make_unique<Impl>(); }
