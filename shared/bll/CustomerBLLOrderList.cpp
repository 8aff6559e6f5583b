// The sale-order list's queries and its closing of orders. Every text a
// person typed or picked is a bound value; a condition whose value is empty
// holds for every row, so each query is one fixed statement.
#include "CustomerBLL.h"

#include "DBAdapter.h"

#include <sqlite3.h>

#include <cwctype>
#include <string>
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
                               L" ORDER BY X.Text11 ASC,T.BillDate DESC,T.BillCode DESC";
    return sql;
}

// The orders are put in list order first, with what each line shows of its
// order, and their lines follow each order in their own order: a period of
// many lines sorts its orders, not its lines. The product columns are made
// from the tables as the product view makes them, so that only the lines'
// own products are looked at. The list's own read (shown) takes only the
// columns it shows; the joins that can add rows stay in both.
CString OrderLinesSql(bool shown)
{
    const wchar_t* orderColumns =
        shown ? L"B.OrderID AS OrderID,B.ClientBillCode AS ClientBillCode,B.BillDate AS BillDate,"
                L"B.CompanyName AS CompanyName,B.UserName AS UserName,B.OrderStatus AS OrderStatus,"
                L"B.AuditStatus AS AuditStatus,B.DiscountRate AS DiscountRate,B.FileKey AS FileKey,X.Text11 AS Text11 "
              : L"B.OrderID AS OrderID,B.BillCode AS BillCode,"
                L"B.ClientBillCode AS ClientBillCode,B.BillDate AS BillDate,B.CompanyName AS CompanyName,"
                L"B.BillAmount AS BillAmount,B.UserName AS UserName,B.OrderStatus AS OrderStatus,"
                L"B.AuditStatus AS AuditStatus,B.DiscountRate AS DiscountRate,B.Remark AS Remark,"
                L"B.SendAddr AS SendAddr,B.FileKey AS FileKey,E.Tel AS Tel,X.Text11 AS Text11 ";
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
    return CString(L"WITH O AS MATERIALIZED (SELECT ") + orderColumns +
           L"FROM T_SaleOrderMain B LEFT JOIN T_Customer E ON B.CompanyCode=E.CustCode "
           L"LEFT JOIN T_BillExtend X ON B.BillCode=X.BillID WHERE B.OrderID IN (" +
           kMatchingOrders + L")" + OrderOnly(L"B") + L" ORDER BY X.Text11 ASC,B.BillDate DESC,B.BillCode DESC) " +
           lineColumns +
           L"CASE WHEN LENGTH(P.SKUID)>0 AND P.SKUID<>'0' THEN IFNULL(I.ProdItemCode,'') ELSE P.ProdCode END AS ProdCode,"
           L"IFNULL(I.SKUVal,'') AS SKUVal," +
           (shown ? L"" : L"U.UnitName AS UnitName,") + L"D.UnitName AS ShowUnitName," +
           (shown ? L"" : L"O.SendAddr AS SendAddr,") +
           L"O.FileKey AS FileKey,O.Text11 AS Text11 "
           // CROSS JOIN keeps the orders' order as the outer loop; each order's
           // lines come from its index in the order they were stored.
           L"FROM O CROSS JOIN T_SaleOrderItem A ON A.OrderID=O.OrderID "
           // The product columns come from the list indexes alone, whether or
           // not the shop's statistics were ever gathered.
           L"INNER JOIN T_Prod P INDEXED BY PROD_LISTINDEX ON A.ProdID=P.ProdID "
           L"LEFT JOIN T_ProdItem I INDEXED BY PRODITEM_LISTINDEX ON P.ProdID=I.ProdID " +
           // A unit's id is unique: its name adds no row.
           (shown ? L"" : L"LEFT JOIN T_Unit U ON P.UnitID=U.UnitID ") +
           L"LEFT JOIN T_Unit D ON A.ProdShowUnitCode=D.UnitID "
           L"WHERE A.IsSystem=0 AND A.ProdItemID=IFNULL(I.ProdItemID,'')";
}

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

bool CCustomerBLL::ReadSaleOrderList(bool bLines, LPCTSTR szStart, LPCTSTR szEnd, LPCTSTR szCust, LPCTSTR szProd,
                                     LPCTSTR szKey, LPCTSTR szHideClosed,
                                     const std::function<void(sqlite3_stmt*)>& each)
{
    static const std::string lines = OrderLinesSql(true).ToUtf8(), orders = OrderListSql().ToUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(CDBAdapter::GetInstance()->m_db.getHandle(), bLines ? lines.c_str() : orders.c_str(), -1,
                           &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return false;
    }
    // Bound as OrderListRun binds them; the texts outlive the statement.
    const std::string values[] = {OrderListText(szStart).ToUtf8(), OrderListText(szEnd).ToUtf8(),
                                  OrderListText(szCust).ToUtf8(),  OrderListText(szProd).ToUtf8(),
                                  ContainsPattern(szKey).ToUtf8(), OrderListText(szHideClosed).ToUtf8()};
    for (int i = 0; i < 6; ++i)
        sqlite3_bind_text(stmt, i + 1, values[i].data(), static_cast<int>(values[i].size()), SQLITE_STATIC);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) each(stmt);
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
