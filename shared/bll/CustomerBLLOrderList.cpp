// The sale-order list's queries and its closing of orders. Every text a
// person typed or picked is a bound value; a condition whose value is empty
// holds for every row, so each query is one fixed statement.
#include "CustomerBLL.h"

#include "DBAdapter.h"
#include "ParallelRead.h"

#include <absl/container/flat_hash_map.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cwctype>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

const int kOrderClosed = 5;

// ?1 start, ?2 end, ?4 product, ?5 keyword (LIKE-escaped): the ids of the
// orders with a line that matches. An order's own fields are read only for
// a keyword its line lacks.
const wchar_t kMatchingOrders[] =
    L"SELECT A2.OrderID FROM T_SaleOrderItem A2 WHERE A2.BillDate BETWEEN ?1 AND ?2 AND (?4='' OR A2.ProdName=?4) "
    L"AND (?5='' OR A2.BillCode LIKE ?5 ESCAPE '\\' "
    L"OR A2.ProdProperty LIKE ?5 ESCAPE '\\' OR A2.Remark LIKE ?5 ESCAPE '\\' "
    L"OR A2.ProdSearchCode LIKE ?5 ESCAPE '\\' OR A2.ProdName LIKE ?5 ESCAPE '\\' "
    L"OR EXISTS (SELECT 1 FROM T_SaleOrderMain B2 WHERE B2.OrderID=A2.OrderID AND (B2.Remark LIKE ?5 ESCAPE '\\' "
    L"OR B2.SendAddr LIKE ?5 ESCAPE '\\' OR EXISTS (SELECT 1 FROM T_BillExtend X2 WHERE X2.BillID=B2.BillCode AND "
    L"(X2.Text1 LIKE ?5 ESCAPE '\\' OR X2.Text2 LIKE ?5 ESCAPE '\\' OR X2.Text3 LIKE ?5 ESCAPE '\\' "
    L"OR X2.Text4 LIKE ?5 ESCAPE '\\' OR X2.Text5 LIKE ?5 ESCAPE '\\' OR X2.Text6 LIKE ?5 ESCAPE '\\')))))";

// ?3 customer and ?6 hide closed ("1") hold on the order itself: tested
// once per order, not for each of its lines.
CString OrderOnly(const wchar_t* alias)
{
    CString s = L" AND (?3='' OR ORDER_ONLY.CompanyName=?3) AND (?6<>'1' OR ORDER_ONLY.OrderStatus<>5)";
    s.Replace(L"ORDER_ONLY", alias);
    return s;
}

CString OrderListText(LPCTSTR sz)
{
    CString s(sz ? sz : L"");
    s.Trim();
    return s;
}

// The keyword as a LIKE pattern that finds it anywhere, its own % and _
// taken as they are; empty stays empty.
CString ContainsPattern(LPCTSTR sz)
{
    const CString key = OrderListText(sz);
    if (key.IsEmpty()) return key;
    CString p = L"%";
    for (int i = 0; i < key.GetLength(); ++i) {
        const wchar_t c = key[i];
        if (c == L'%' || c == L'_' || c == L'\\') p += L'\\';
        p += c;
    }
    return p + L"%";
}

CppSQLite3Query OrderListRun(const CString& sql, LPCTSTR szStart, LPCTSTR szEnd, LPCTSTR szCust, LPCTSTR szProd,
                             LPCTSTR szKey, LPCTSTR szHideClosed)
{
    try {
        return CDBAdapter::GetInstance()->QueryBound(
            sql, {OrderListText(szStart), OrderListText(szEnd), OrderListText(szCust), OrderListText(szProd),
                  ContainsPattern(szKey), OrderListText(szHideClosed)});
    } catch (CppSQLite3Exception&) {
        return CppSQLite3Query();
    }
}

// A whole number and nothing else.
bool WholeNumber(const CString& s, long long& value)
{
    if (s.IsEmpty() || s.GetLength() > 18) return false;
    for (int i = 0; i < s.GetLength(); ++i)
        if (!std::iswdigit(s[i])) return false;
    value = std::wcstoll(s, nullptr, 10);
    return true;
}

const CString& OrderListSql()
{
    static const CString sql = CString(L"SELECT T.*,X.Text11 AS Text11 FROM T_SaleOrderMain T "
                                       L"LEFT JOIN T_BillExtend X ON T.BillCode=X.BillID WHERE T.OrderID IN (") +
                               kMatchingOrders + L")" + OrderOnly(L"T") +
                               L" ORDER BY X.Text11 ASC,T.BillDate DESC,T.BillCode DESC,T.OrderID,X.rowid";
    return sql;
}

const wchar_t* OrderColumns(bool shown)
{
    return shown ? L"B.OrderID AS OrderID,B.ClientBillCode AS ClientBillCode,B.BillDate AS BillDate,"
                   L"B.CompanyName AS CompanyName,B.UserName AS UserName,B.OrderStatus AS OrderStatus,"
                   L"B.AuditStatus AS AuditStatus,B.DiscountRate AS DiscountRate,B.FileKey AS FileKey,X.Text11 AS Text11 "
                 : L"B.OrderID AS OrderID,B.BillCode AS BillCode,"
                   L"B.ClientBillCode AS ClientBillCode,B.BillDate AS BillDate,B.CompanyName AS CompanyName,"
                   L"B.BillAmount AS BillAmount,B.UserName AS UserName,B.OrderStatus AS OrderStatus,"
                   L"B.AuditStatus AS AuditStatus,B.DiscountRate AS DiscountRate,B.Remark AS Remark,"
                   L"B.SendAddr AS SendAddr,B.FileKey AS FileKey,E.Tel AS Tel,X.Text11 AS Text11 ";
}

// The line view's orders from their tables and the conditions, each with
// its place in list order (Seq); what is selected follows. The engine may
// drop an ORDER BY of orders that are read in a join, so the place is a
// column and the statement reading them sorts by it.
// The list's order of the orders; OrderKeysSql sorts by the same keys.
const wchar_t kOrdersInListOrder[] = L"X.Text11 ASC,B.BillDate DESC,B.BillCode DESC,B.OrderID,X.rowid,E.rowid";

CString OrdersFrom()
{
    return CString(L"FROM T_SaleOrderMain B LEFT JOIN T_Customer E ON B.CompanyCode=E.CustCode "
                   L"LEFT JOIN T_BillExtend X ON B.BillCode=X.BillID WHERE B.OrderID IN (") +
           kMatchingOrders + L")" + OrderOnly(L"B");
}

CString MatchingOrders(const CString& select)
{
    return CString(L"SELECT row_number() OVER (ORDER BY ") + kOrdersInListOrder + L") AS Seq," + select + OrdersFrom();
}

// The row ids of the line view's orders and of the customer and extension
// rows joined to each, in list order: each row of the orders again, on
// another connection (KeptOrders). The same rows as MatchingOrders, sorted
// once and narrow.
const std::string& OrderKeysSql()
{
    static const std::string sql =
        (CString(L"WITH O AS NOT MATERIALIZED (SELECT B.rowid AS KeyB,E.rowid AS KeyE,X.rowid AS KeyX,"
                 L"X.Text11 AS Text11,B.BillDate AS BillDate,B.BillCode AS BillCode,B.OrderID AS OrderID ") +
         OrdersFrom() +
         L") SELECT KeyB,KeyE,KeyX FROM O ORDER BY Text11 ASC,BillDate DESC,BillCode DESC,OrderID,KeyX,KeyE")
            .ToUtf8();
    return sql;
}

// ?1 a JSON list of [order, customer, extension] row ids (null for none) as
// OrderKeysSql gives them: the line view's orders in that order.
CString KeptOrders(bool shown)
{
    return CString(L"SELECT J.key AS Seq,") + OrderColumns(shown) +
           L"FROM json_each(?1) J CROSS JOIN T_SaleOrderMain B ON B.rowid=json_extract(J.value,'$[0]') "
           L"LEFT JOIN T_Customer E ON E.rowid=json_extract(J.value,'$[1]') "
           L"LEFT JOIN T_BillExtend X ON X.rowid=json_extract(J.value,'$[2]')";
}

// The orders are put in list order first, with what each line shows of its
// order, and their lines follow each order in their own order: a period of
// many lines sorts its orders, not its lines. The product columns are made
// from the tables as the product view makes them, so that only the lines'
// own products are looked at. The list's own read (shown) takes only the
// columns it shows; the joins that can add rows stay in both. Without
// products, the product columns are NULL and the products' joins left to
// the reader (ProductLists), after the unit's, which adds no row. Kept: the
// orders are those of ?1 (KeptOrders).
CString OrderLinesSql(bool shown, bool products = true, bool kept = false)
{
    const wchar_t* lineColumns =
        shown ? L"SELECT A.ID AS ItemID,A.ProdAmount AS ProdAmount,O.ClientBillCode AS ClientBillCode,"
                L"O.BillDate AS BillDate,O.CompanyName AS CompanyName,O.OrderID AS OrderID,A.ProdName AS ProdName,"
                L"O.UserName AS UserName,A.OrderCount AS OrderCount,A.RecCount AS RecCount,"
                L"O.OrderStatus AS OrderStatus,O.AuditStatus AS AuditStatus,"
                L"A.ProdDiscountPrice*O.DiscountRate AS ItemDisPrice,A.Remark AS ItemRemark,"
                L"A.ProdItemID AS ProdItemID,A.ProdID AS ProdID,A.RowID AS RowID,"
              : L"SELECT A.ID AS ItemID,A.ProdAmount AS ProdAmount,O.BillCode AS BillCode,O.ClientBillCode AS ClientBillCode,"
                L"O.BillDate AS BillDate,O.CompanyName AS CompanyName,O.OrderID AS OrderID,O.BillAmount AS BillAmount,"
                L"O.Tel AS Tel,A.ProdName AS ProdName,A.ProdSearchCode AS ProdSearchCode,O.UserName AS UserName,"
                L"A.OrderCount AS OrderCount,A.RecCount AS RecCount,O.OrderStatus AS OrderStatus,O.AuditStatus AS AuditStatus,"
                L"A.Coefficient AS Coefficient,A.ProdCount AS ItemCount,A.ProdShowCount AS ItemShowCount,"
                L"A.ProdPrice AS ItemPrice,A.ProdShowPrice AS ItemShowPrice,"
                L"A.ProdDiscountRate*100.0*O.DiscountRate AS ItemDiscount,A.ProdDiscountPrice*O.DiscountRate AS ItemDisPrice,"
                L"A.ProdAmount*O.DiscountRate AS ItemDisAmount,A.Remark AS ItemRemark,O.Remark AS Remark,"
                L"A.ProdItemID AS ProdItemID,A.ProdID AS ProdID,A.ProdPicture AS ProdPicture,A.RowID AS RowID,";
    return CString(L"WITH O AS MATERIALIZED (") + (kept ? KeptOrders(shown) : MatchingOrders(OrderColumns(shown))) + L") " +
           lineColumns +
           (products ? L"CASE WHEN LENGTH(P.SKUID)>0 AND P.SKUID<>'0' THEN IFNULL(I.ProdItemCode,'') ELSE P.ProdCode "
                       L"END AS ProdCode,IFNULL(I.SKUVal,'') AS SKUVal,"
                     : L"NULL AS ProdCode,NULL AS SKUVal,") +
           (shown ? L"" : L"U.UnitName AS UnitName,") + L"D.UnitName AS ShowUnitName," +
           (shown ? L"" : L"O.SendAddr AS SendAddr,") +
           L"O.FileKey AS FileKey,O.Text11 AS Text11 "
           // CROSS JOIN keeps the orders as the outer loop; each order's lines
           // come from its index in the order they were stored.
           L"FROM O CROSS JOIN T_SaleOrderItem A ON A.OrderID=O.OrderID " +
           // The product columns come from the list indexes alone, whether or
           // not the shop's statistics were ever gathered.
           (products ? L"INNER JOIN T_Prod P INDEXED BY PROD_LISTINDEX ON A.ProdID=P.ProdID "
                       L"LEFT JOIN T_ProdItem I INDEXED BY PRODITEM_LISTINDEX ON P.ProdID=I.ProdID "
                     : L"") +
           // A unit's id is unique: its name adds no row.
           (shown ? L"" : L"LEFT JOIN T_Unit U ON P.UnitID=U.UnitID ") +
           L"LEFT JOIN T_Unit D ON A.ProdShowUnitCode=D.UnitID WHERE A.IsSystem=0" +
           (products ? L" AND A.ProdItemID=IFNULL(I.ProdItemID,'')" : L"") +
           // The orders in list order, each order's lines as stored, and a
           // line's product rows in their list indexes' order, as the reader
           // of products apart (ProductLists) gives them.
           L" ORDER BY O.Seq,A.ID" +
           (products ? L",P.SKUID,P.ProdCode,P.UnitID,P.TypeID,P.rowid,I.ProdItemCode,I.SKUVal,I.rowid" : L"");
}

// A value of a product list as the joins compare it: a text and a blob of
// the same bytes differ, NULL equals nothing (no key).
bool KeyOf(sqlite3_stmt* stmt, int col, std::string& key)
{
    const int type = sqlite3_column_type(stmt, col);
    if (type == SQLITE_NULL) return false;
    const void* bytes = type == SQLITE_BLOB ? sqlite3_column_blob(stmt, col) : sqlite3_column_text(stmt, col);
    key.assign(1, type == SQLITE_BLOB ? 'b' : 't');
    key.append(static_cast<const char*>(bytes), static_cast<size_t>(sqlite3_column_bytes(stmt, col)));
    return true;
}

// KeyOf for a row of the list's read.
bool RowKey(const CSaleOrderListRow& row, int col, std::string& key)
{
    const int type = row.Type(col);
    if (type == SQLITE_NULL) return false;
    const std::string_view bytes = row.Text(col);
    key.assign(1, type == SQLITE_BLOB ? 'b' : 't');
    key.append(bytes);
    return true;
}

// The products and their SKU items, read once in the order of their list
// indexes, so that a line finds its product's rows in the order the joins
// of the list's statement visit them:
//   INNER JOIN T_Prod P ON A.ProdID=P.ProdID
//   LEFT JOIN T_ProdItem I ON P.ProdID=I.ProdID WHERE A.ProdItemID=IFNULL(I.ProdItemID,'')
// with ProdCode and SKUVal made as that statement makes them.
class ProductLists {
public:
    bool Read(sqlite3* db)
    {
        // Room for every row at once: a list that grows copies itself into
        // fresh memory, whose first touch is most of the cost of a read on a
        // connection just opened. The highest row ids bound the rows.
        const size_t prodRows = HighestId(db, "SELECT MAX(ID) FROM T_Prod"),
                     itemRows = HighestId(db, "SELECT MAX(ID) FROM T_ProdItem");
        Starts prods, items;
        prods.reserve(prodRows);
        items.reserve(itemRows);
        m_prodRows.reserve(prodRows);
        m_itemRows.reserve(itemRows);
        m_bytes.reserve(64 * (prodRows + itemRows));
        if (!ReadRows(db,
                      "SELECT ProdID,SKUID,ProdCode FROM T_Prod INDEXED BY PROD_LISTINDEX WHERE ProdID IS NOT NULL "
                      "ORDER BY ProdID,SKUID,ProdCode",
                      prods, [this](sqlite3_stmt* s) { AddProduct(s); }) ||
            !ReadRows(db,
                      "SELECT ProdID,ProdItemID,ProdItemCode,SKUVal FROM T_ProdItem INDEXED BY PRODITEM_LISTINDEX "
                      "WHERE ProdID IS NOT NULL ORDER BY ProdID,ProdItemID,ProdItemCode,SKUVal",
                      items, [this](sqlite3_stmt* s) { AddItem(s); }))
            return false;
        // The keys look into the bytes, which stop moving now. A product's
        // items are found with it; items of no product join no line.
        m_groups.reserve(prods.size());
        for (size_t k = 0; k < prods.size(); ++k)
            m_groups.emplace(Bytes(prods[k].first),
                             Group{prods[k].second, RunEnd(prods, k, m_prodRows.size()), 0, 0});
        for (size_t k = 0; k < items.size(); ++k) {
            const auto g = m_groups.find(Bytes(items[k].first));
            if (g == m_groups.end()) continue;
            g->second.firstItem = items[k].second;
            g->second.endItem = RunEnd(items, k, m_itemRows.size());
        }
        return true;
    }

    // Calls each(code, sku) for every row the joins give the line of that
    // product and item (ProdID, ProdItemID columns of the row).
    template <typename Each>
    void ForLine(const CSaleOrderListRow& row, int prodCol, int itemCol, Each&& each)
    {
        // A NULL item id equals no item, nor the '' of a product without items.
        if (!RowKey(row, prodCol, m_key) || !RowKey(row, itemCol, m_lineItem)) return;
        const auto found = m_groups.find(m_key);
        if (found == m_groups.end()) return;
        const Group& g = found->second;
        for (uint32_t p = g.firstProd; p < g.endProd; ++p) {
            const Product& prod = m_prodRows[p];
            if (g.firstItem == g.endItem) {
                if (m_lineItem == "t") each(prod.useItem ? Empty() : prod.code, Empty());
                continue;
            }
            for (uint32_t i = g.firstItem; i < g.endItem; ++i) {
                const Item& item = m_itemRows[i];
                if (Bytes(item.id) == m_lineItem) each(prod.useItem ? item.code : prod.code, item.sku);
            }
        }
    }

    // A text kept, or NULL.
    struct Text {
        uint32_t at = 0, size = 0;
        bool null = true;
    };
    const char* Data(const Text& t) const { return t.null ? nullptr : m_bytes.data() + t.at; }

private:
    // A product id's rows of either list.
    struct Group {
        uint32_t firstProd, endProd, firstItem, endItem;
    };
    struct Product {
        Text code;
        bool useItem = false;
    };
    struct Item {
        Text id, code, sku; // the id as a key, the others never NULL
    };
    // Each key (the rows' first column) and its first row: a key's rows are one run.
    using Starts = std::vector<std::pair<Text, uint32_t>>;

    static size_t HighestId(sqlite3* db, const char* sql)
    {
        sqlite3_stmt* s = nullptr;
        sqlite3_int64 id = 0;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            id = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        // A shop's products number far below this; past it the lists grow as they must.
        return static_cast<size_t>(std::clamp<sqlite3_int64>(id, 0, 4000000));
    }
    static Text Empty() { return Text{0, 0, false}; }
    static uint32_t RunEnd(const Starts& starts, size_t k, size_t rows)
    {
        return k + 1 < starts.size() ? starts[k + 1].second : static_cast<uint32_t>(rows);
    }
    std::string_view Bytes(const Text& t) const { return std::string_view(m_bytes).substr(t.at, t.size); }
    Text Keep(std::string_view bytes)
    {
        Text t{static_cast<uint32_t>(m_bytes.size()), static_cast<uint32_t>(bytes.size()), false};
        m_bytes.append(bytes);
        return t;
    }
    Text KeepColumn(sqlite3_stmt* s, int col, bool nullAsEmpty)
    {
        if (sqlite3_column_type(s, col) == SQLITE_NULL) return nullAsEmpty ? Empty() : Text{};
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
        return Keep(std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(s, col))));
    }
    template <typename Add>
    bool ReadRows(sqlite3* db, const char* sql, Starts& starts, Add&& add)
    {
        sqlite3_stmt* s = nullptr;
        uint32_t rows = 0;
        int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
                KeyOf(s, 0, m_key);
                if (starts.empty() || Bytes(starts.back().first) != m_key) starts.emplace_back(Keep(m_key), rows);
                add(s);
                ++rows;
            }
        }
        sqlite3_finalize(s);
        return rc == SQLITE_DONE;
    }
    void AddProduct(sqlite3_stmt* s)
    {
        // LENGTH(SKUID)>0 AND SKUID<>'0': a text's length ends at a zero in it.
        const int type = sqlite3_column_type(s, 1);
        const auto* sku = static_cast<const char*>(sqlite3_column_blob(s, 1));
        const auto bytes = static_cast<size_t>(sqlite3_column_bytes(s, 1));
        const bool useItem = type == SQLITE_BLOB ? bytes > 0
                             : type == SQLITE_NULL ? false
                                                   : bytes > 0 && sku[0] != '\0' && std::string_view(sku, bytes) != "0";
        m_prodRows.push_back(Product{KeepColumn(s, 2, false), useItem});
    }
    void AddItem(sqlite3_stmt* s)
    {
        // IFNULL(ProdItemID,''): the id a line names when its product has an item of no id.
        Item item;
        if (!KeyOf(s, 1, m_key)) m_key.assign(1, 't');
        item.id = Keep(m_key);
        item.code = KeepColumn(s, 2, true);
        item.sku = KeepColumn(s, 3, true);
        m_itemRows.push_back(item);
    }

    std::string m_bytes; // every text kept; the map's keys look into it once read
    std::vector<Product> m_prodRows;
    std::vector<Item> m_itemRows;
    absl::flat_hash_map<std::string_view, Group> m_groups;
    std::string m_key, m_lineItem;
};

// A long line view read in runs of orders: the orders are gathered and
// sorted on the caller's connection, then each run's lines are read on a
// connection of its own and kept, and the products are read on one more.
// The runs' rows, handed on in the runs' order, are one statement's rows.
class RunsOfOrders {
public:
    // Rows kept in pieces that never move: a list that grows copies itself,
    // and the copies' pages count twice at the peak.
    struct Piece {
        std::vector<CSaleOrderListRow::Kept> values; // the rows' columns one after another
        std::string bytes;                           // their texts and blobs
    };
    struct Run {
        std::vector<Piece> pieces;
        std::vector<std::string> names;
    };
    static constexpr size_t kPieceRows = 4096;

    // values: ?1..?6 of the line view's statement. hand(run) on the caller's
    // thread gets each run in order, as soon as it and the products are
    // read, while the runs after it are still read. False on a failure;
    // handed() tells whether runs were handed on before it.
    bool Read(sqlite3* db, int runs, const std::string* values, ProductLists& products,
              const std::function<void(Run&)>& hand)
    {
        m_runs.assign(static_cast<size_t>(runs), Run());
        m_keys.assign(static_cast<size_t>(runs), std::string());
        m_done.assign(static_cast<size_t>(runs) + 1, 0);
        return vel::db::ReadInParallel(db, runs + 1, [&](int k, sqlite3* own) {
            // Whoever waits for this job learns how it ended, whatever happens here.
            struct Finish {
                RunsOfOrders& self;
                int k;
                bool ok = false, gathered = false;
                ~Finish()
                {
                    if (k == 0 && !gathered) self.Release(false);
                    self.Done(k, ok ? 1 : -1);
                }
            } finish{*this, k};
            if (k == runs) return finish.ok = products.Read(own);
            sqlite3_stmt* lines = nullptr;
            if (k == 0) {
                const bool gathered = Gather(own, values);
                Release(gathered);
                finish.gathered = true;
            }
            finish.ok = Prepare(own, lines, m_runs[static_cast<size_t>(k)]) && Wait() && Keep(lines, k);
            sqlite3_finalize(lines);
            if (k != 0 || !finish.ok) return finish.ok;
            if (WaitFor(runs) < 0) return false;
            for (int r = 0; r < runs; ++r) {
                if (r > 0 && WaitFor(r) < 0) return false;
                m_handed = true;
                hand(m_runs[static_cast<size_t>(r)]);
            }
            return true;
        }, [this](int k) { Done(k, -1); });
    }
    bool Handed() const { return m_handed; }

private:
    bool Gather(sqlite3* db, const std::string* values)
    {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, OrderKeysSql().c_str(), -1, &s, nullptr) != SQLITE_OK) {
            sqlite3_finalize(s);
            return false;
        }
        for (int i = 0; i < 6; ++i)
            sqlite3_bind_text(s, i + 1, values[i].data(), static_cast<int>(values[i].size()), SQLITE_STATIC);
        std::vector<std::string> orders;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            std::string& o = orders.emplace_back("[");
            for (int c = 0; c < 3; ++c) {
                if (c) o += ',';
                o += sqlite3_column_type(s, c) == SQLITE_NULL ? std::string("null")
                                                              : std::to_string(sqlite3_column_int64(s, c));
            }
            o += ']';
        }
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE) return false;
        // Runs of as many orders each, in list order.
        const size_t n = m_keys.size();
        for (size_t r = 0; r < n; ++r) {
            std::string& keys = m_keys[r];
            keys = "[";
            for (size_t i = orders.size() * r / n; i < orders.size() * (r + 1) / n; ++i) {
                if (keys.size() > 1) keys += ',';
                keys += orders[i];
            }
            keys += ']';
        }
        return true;
    }
    void Release(bool ok)
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_ready = true;
            m_gathered = ok;
        }
        m_wake.notify_all();
    }
    void Done(int k, int end)
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_done[static_cast<size_t>(k)] = end;
        }
        m_wake.notify_all();
    }
    int WaitFor(int k)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_wake.wait(hold, [&] { return m_done[static_cast<size_t>(k)] != 0; });
        return m_done[static_cast<size_t>(k)];
    }
    bool Wait()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_wake.wait(hold, [this] { return m_ready; });
        return m_gathered;
    }
    // Before the orders are gathered: a connection just opened reads its schema meanwhile.
    static bool Prepare(sqlite3* db, sqlite3_stmt*& lines, Run& run)
    {
        static const std::string sql = OrderLinesSql(true, false, true).ToUtf8();
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &lines, nullptr) != SQLITE_OK) return false;
        for (int c = 0; c < sqlite3_column_count(lines); ++c) run.names.emplace_back(sqlite3_column_name(lines, c));
        return true;
    }
    bool Keep(sqlite3_stmt* lines, int k)
    {
        const std::string& keys = m_keys[static_cast<size_t>(k)];
        Run& run = m_runs[static_cast<size_t>(k)];
        sqlite3_bind_text(lines, 1, keys.data(), static_cast<int>(keys.size()), SQLITE_STATIC);
        const int columns = sqlite3_column_count(lines);
        const size_t pieceValues = kPieceRows * static_cast<size_t>(columns);
        int rc;
        while ((rc = sqlite3_step(lines)) == SQLITE_ROW) {
            if (run.pieces.empty() || run.pieces.back().values.size() == pieceValues) {
                Piece& fresh = run.pieces.emplace_back();
                fresh.values.reserve(pieceValues);
                fresh.bytes.reserve(kPieceRows * 128);
            }
            Piece& piece = run.pieces.back();
            for (int c = 0; c < columns; ++c) {
                CSaleOrderListRow::Kept& v = piece.values.emplace_back();
                v.type = sqlite3_column_type(lines, c);
                v.i = 0;
                if (v.type == SQLITE_INTEGER) {
                    v.i = sqlite3_column_int64(lines, c);
                } else if (v.type == SQLITE_FLOAT) {
                    v.d = sqlite3_column_double(lines, c);
                } else if (v.type != SQLITE_NULL) {
                    const void* bytes =
                        v.type == SQLITE_BLOB ? sqlite3_column_blob(lines, c) : sqlite3_column_text(lines, c);
                    v.size = static_cast<uint32_t>(sqlite3_column_bytes(lines, c));
                    v.at = piece.bytes.size();
                    piece.bytes.append(static_cast<const char*>(bytes), v.size);
                }
            }
        }
        return rc == SQLITE_DONE;
    }

    std::vector<Run> m_runs;
    std::vector<std::string> m_keys; // each run's orders as ?1 of its statement
    std::vector<int> m_done; // each run's end (1 read, -1 failed), then the products'
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_ready = false, m_gathered = false, m_handed = false;
};

} // namespace

CppSQLite3Query CCustomerBLL::GetSaleOrderListQ(LPCTSTR szStart, LPCTSTR szEnd, LPCTSTR szCust, LPCTSTR szProd,
                                                LPCTSTR szKey, LPCTSTR szHideClosed)
{
    return OrderListRun(OrderListSql(), szStart, szEnd, szCust, szProd, szKey, szHideClosed);
}

CppSQLite3Query CCustomerBLL::GetSaleOrderItemListQ(LPCTSTR szStart, LPCTSTR szEnd, LPCTSTR szCust, LPCTSTR szProd,
                                                    LPCTSTR szKey, LPCTSTR szHideClosed)
{
    static const CString sql = OrderLinesSql(false);
    return OrderListRun(sql, szStart, szEnd, szCust, szProd, szKey, szHideClosed);
}

int CSaleOrderListRow::Columns() const
{
    return keptNames ? static_cast<int>(keptNames->size()) : sqlite3_column_count(stmt);
}

const char* CSaleOrderListRow::Name(int col) const
{
    return keptNames ? (*keptNames)[static_cast<size_t>(col)].c_str() : sqlite3_column_name(stmt, col);
}

int CSaleOrderListRow::Type(int col) const
{
    if (const Apart* a = Find(col)) return a->text ? SQLITE_TEXT : SQLITE_NULL;
    return kept ? kept[col].type : sqlite3_column_type(stmt, col);
}

bool CSaleOrderListRow::IsNull(int col) const { return Type(col) == SQLITE_NULL; }

bool CSaleOrderListRow::Convert(const Kept& v) const
{
    sqlite3_reset(convert);
    if (v.type == SQLITE_INTEGER) sqlite3_bind_int64(convert, 1, v.i);
    else if (v.type == SQLITE_FLOAT) sqlite3_bind_double(convert, 1, v.d);
    else if (v.type == SQLITE_TEXT)
        sqlite3_bind_text(convert, 1, keptBytes + v.at, static_cast<int>(v.size), SQLITE_STATIC);
    else sqlite3_bind_blob(convert, 1, keptBytes + v.at, static_cast<int>(v.size), SQLITE_STATIC);
    return sqlite3_step(convert) == SQLITE_ROW;
}

std::string_view CSaleOrderListRow::Text(int col) const
{
    if (const Apart* a = Find(col)) return a->text ? std::string_view(a->text, a->size) : std::string_view();
    if (kept) {
        const Kept& v = kept[col];
        if (v.type == SQLITE_NULL) return {};
        if (v.type == SQLITE_TEXT || v.type == SQLITE_BLOB) return std::string_view(keptBytes + v.at, v.size);
        if (v.type == SQLITE_INTEGER) { // as SQLite writes a whole number
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, v.i).ptr;
            converted.assign(digits, end);
            return converted;
        }
        if (!Convert(v)) return {};
        converted.assign(reinterpret_cast<const char*>(sqlite3_column_text(convert, 0)),
                         static_cast<size_t>(sqlite3_column_bytes(convert, 0)));
        return converted;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
    return text ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(stmt, col))) : std::string_view();
}

double CSaleOrderListRow::Number(int col) const
{
    if (Find(col)) return 0.0;
    if (!kept) return sqlite3_column_double(stmt, col);
    const Kept& v = kept[col];
    if (v.type == SQLITE_NULL) return 0.0;
    if (v.type == SQLITE_INTEGER) return static_cast<double>(v.i);
    if (v.type == SQLITE_FLOAT) return v.d;
    return Convert(v) ? sqlite3_column_double(convert, 0) : 0.0;
}

bool CCustomerBLL::ReadSaleOrderList(bool bLines, LPCTSTR szStart, LPCTSTR szEnd, LPCTSTR szCust, LPCTSTR szProd,
                                     LPCTSTR szKey, LPCTSTR szHideClosed,
                                     const std::function<void(const CSaleOrderListRow&)>& each, int nMapFromLines)
{
    static const std::string joined = OrderLinesSql(true).ToUtf8(), apart = OrderLinesSql(true, false).ToUtf8(),
                             orders = OrderListSql().ToUtf8();
    sqlite3* db = CDBAdapter::GetInstance()->m_db.getHandle();
    // Bound as OrderListRun binds them; the texts outlive the statements.
    const std::string values[] = {OrderListText(szStart).ToUtf8(), OrderListText(szEnd).ToUtf8(),
                                  OrderListText(szCust).ToUtf8(),  OrderListText(szProd).ToUtf8(),
                                  ContainsPattern(szKey).ToUtf8(), OrderListText(szHideClosed).ToUtf8()};
    // Reading every product (on a connection of its own, beside the orders'
    // gathering) made the first fill of 100,000 lines faster on a shop of
    // 100,000 products, but cost a repeated fill of up to 50,000 lines more
    // than their look-ups: a period of fewer lines keeps the joins. The
    // count stops there.
    bool map = false;
    if (bLines && nMapFromLines <= 0) {
        map = true;
    } else if (bLines) {
        sqlite3_stmt* count = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT COUNT(*) FROM (SELECT 1 FROM T_SaleOrderItem WHERE BillDate BETWEEN ?1 AND ?2 "
                               "LIMIT ?3)",
                               -1, &count, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(count, 1, values[0].data(), static_cast<int>(values[0].size()), SQLITE_STATIC);
            sqlite3_bind_text(count, 2, values[1].data(), static_cast<int>(values[1].size()), SQLITE_STATIC);
            sqlite3_bind_int(count, 3, nMapFromLines);
            map = sqlite3_step(count) == SQLITE_ROW && sqlite3_column_int(count, 0) >= nMapFromLines;
        }
        sqlite3_finalize(count);
    }
    sqlite3_stmt* stmt = nullptr;
    int rc = SQLITE_ERROR;
    // The statement up to its first row, which gathers and sorts the orders.
    const auto start = [&] {
        const std::string& sql = !bLines ? orders : map ? apart : joined;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return false;
        for (int i = 0; i < 6; ++i)
            sqlite3_bind_text(stmt, i + 1, values[i].data(), static_cast<int>(values[i].size()), SQLITE_STATIC);
        rc = sqlite3_step(stmt);
        return true;
    };
    ProductLists products;
    int prodCol = -1, itemCol = -1;
    // The columns the products read apart fill (ProdCode, SKUVal) or are found by.
    const auto findColumns = [&](CSaleOrderListRow& row, int col, std::string_view name) {
        if (name == "ProdCode") row.code.col = col;
        else if (name == "SKUVal") row.sku.col = col;
        else if (name == "ProdID") prodCol = col;
        else if (name == "ProdItemID") itemCol = col;
    };
    // The row handed on once for each row of its product the joins would give.
    const auto eachWithProducts = [&](CSaleOrderListRow& row) {
        products.ForLine(row, prodCol, itemCol, [&](const ProductLists::Text& code, const ProductLists::Text& sku) {
            row.code.text = products.Data(code);
            row.code.size = code.size;
            row.sku.text = products.Data(sku);
            row.sku.size = sku.size;
            each(row);
        });
    };
    if (const int runs = map ? vel::db::ReaderCount(db) : 1; runs > 1) {
        // Several runs on connections of their own; should one fail before
        // rows were handed on, one connection reads it all.
        RunsOfOrders read;
        sqlite3_stmt* convert = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT ?1", -1, &convert, nullptr) == SQLITE_OK) {
            CSaleOrderListRow row;
            row.convert = convert;
            const auto hand = [&](RunsOfOrders::Run& run) {
                const std::vector<std::string>& names = run.names;
                if (!row.keptNames)
                    for (size_t i = 0; i < names.size(); ++i) findColumns(row, static_cast<int>(i), names[i]);
                row.keptNames = &names;
                // Each piece goes once handed on, making room for the list's own rows.
                for (RunsOfOrders::Piece& piece : run.pieces) {
                    row.keptBytes = piece.bytes.data();
                    for (size_t at = 0; at < piece.values.size(); at += names.size()) {
                        row.kept = &piece.values[at];
                        eachWithProducts(row);
                    }
                    piece = RunsOfOrders::Piece();
                }
            };
            const bool ok = read.Read(db, runs, values, products, hand);
            sqlite3_finalize(convert);
            if (ok || read.Handed()) return ok;
        } else {
            sqlite3_finalize(convert);
        }
        products = ProductLists();
        prodCol = itemCol = -1;
    }
    bool started = false, listed = !map;
    if (map && vel::db::ReaderCount(db) > 1) {
        // The products are read on a connection of their own meanwhile.
        vel::db::ReadInParallel(db, 2, [&](int k, sqlite3* own) {
            return k == 0 ? (started = start()) : (listed = products.Read(own));
        });
        if (!listed) products = ProductLists();
    } else {
        started = start();
    }
    // One connection where another would not see what this one sees.
    if (!listed && started) listed = products.Read(db);
    if (!started || !listed) {
        sqlite3_finalize(stmt);
        return false;
    }
    CSaleOrderListRow row;
    row.stmt = stmt;
    if (map)
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) findColumns(row, i, sqlite3_column_name(stmt, i));
    for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt)) {
        if (map) eachWithProducts(row);
        else each(row);
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

CppSQLite3Query CCustomerBLL::GetSaleOrderByIDQ(LPCTSTR szOrderID)
{
    try {
        return CDBAdapter::GetInstance()->QueryBound(L"SELECT * FROM T_SaleOrderMain WHERE OrderID=?;",
                                                      {static_cast<int>(std::wcstol(szOrderID ? szOrderID : L"", nullptr, 10))});
    } catch (CppSQLite3Exception&) {
        return CppSQLite3Query();
    }
}

int CCustomerBLL::SetSaleOrderListStatus(LPCTSTR szOrderIDs)
{
    CStringArray parts;
    CString list(szOrderIDs ? szOrderIDs : L"");
    int start = 0;
    for (;;) {
        const int comma = list.Find(L',', start);
        parts.Add(comma < 0 ? list.Mid(start) : list.Mid(start, comma - start));
        if (comma < 0) break;
        start = comma + 1;
    }
    // The whole list is checked before anything changes: an id that is no
    // number never reaches the statement.
    std::vector<long long> ids;
    for (int i = 0; i < parts.GetSize(); ++i) {
        CString p = parts[i];
        p.Trim();
        long long id = 0;
        if (!WholeNumber(p, id)) return 0;
        ids.push_back(id);
    }
    CDBAdapter& db = *CDBAdapter::GetInstance();
    for (long long id : ids) {
        db.ExecBound(L"UPDATE T_SaleOrderMain SET OrderStatus=? WHERE OrderID=?", {kOrderClosed, id});
        if (db.ExecBound(L"UPDATE T_SaleOrderItem SET OrderStatus=? WHERE OrderID=?", {kOrderClosed, id}) < 0) return 0;
    }
    return 1;
}
