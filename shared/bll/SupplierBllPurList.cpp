// The purchase windows' lists, previous and next bill, closing orders, the
// deleted-product check of a bill, the purchase period locks, a unique bill
// number and small look-ups. Every text from a person goes into the SQL
// quoted.
#include "SupplierBll.h"

#include "SupplierBllPurCommon.h"
#include "SupplierBllSupCommon.h"

#include "CustomerBLLCustCommon.h"
#include "DBAdapter.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelDataCommon.h"

#include <cwctype>
#include <vector>

using vel::supplier::QueryOrEmpty;

namespace {

// Builds and runs the SQL behind the purchase windows. The two purchase line lists share fixed
// statements from PurItemListSql and bind their values in PurItemListRun, while the bill and order
// lists are formatted as text with quoted values. Both order lists take their filter from
// MatchingOrders, which only returns a sub-select that they embed. The month lock methods write
// T_MonthBalance and then call MakeMonthBal, so row and follow-up belong together. What a database
// error does differs: some methods log it or return an empty result, others leave it to the
// caller.
CDBAdapter& SupplierBllPurListDb() { return *CDBAdapter::GetInstance(); }

// The BillType of purchase rows in T_MonthBalance, also handed to MakeMonthBal. Each lock
// statement here filters on it because other kinds of lock live in the same table.
const int kPurchaseLock = 2;
// The order save writes the same number as kOrderReceived, so hiding closed orders also hides
// those received in full.
const int kOrderClosed = 5;

// A person's text for a condition: cleaned as the lists always did, then
// quoted.
CString SupplierBllPurListClean(LPCTSTR text)
{
    // A null text becomes empty, which the filters read as no condition.
    CString s = text ? text : L"";
    CUtil::GetSafeString(s);
    // Quoting comes last, so the text is not changed again once its quotes are escaped.
    return SqlEscape(s);
}

// " AND (a LIKE '%k%' OR b LIKE ...)" over the columns, or empty.
CString AnyLike(const CString& quoted, std::initializer_list<LPCTSTR> columns)
{
    // No text means no condition at all, and the caller can append the result unchecked.
    if (quoted.IsEmpty()) return CString();
    CString piece;
    for (LPCTSTR c : columns) {
        CString one;
        // The doubled percent signs come out as single ones. With the text ab and the columns X
        // and Y the loop gives X LIKE '%ab%' OR Y LIKE '%ab%'.
        one.Format(L"%s%s LIKE '%%%s%%'", piece.IsEmpty() ? L"" : L" OR ", c, quoted.GetString());
        piece += one;
    }
    // The brackets are needed because OR binds weaker than AND; without them one matching column
    // would let a row past the date range and the other filters.
    return L" AND (" + piece + L")";
}

// Each run of three tabs, each carriage return and each line feed becomes one space, so the
// statement ends up on a single line.
CString Flatten(CString sql)
{
    for (LPCTSTR run : {L"\t\t\t", L"\r", L"\n"}) sql.Replace(run, L" ");
    return sql;
}

// The line lists' statements. ?1 start, ?2 end, ?3 supplier, ?4 product
// text (or product id), ?5 keyword, ?6 item id; an empty text is true for
// every row, so each list is one fixed statement. The product's code, item
// values and unit come from the product tables as the product list view
// makes them: a line is kept when its product still exists and its item id
// names one of the product's items, or is empty for a product without any.
// With a keyword only the lines that may match it are read and joined: those
// whose own texts or product codes hold it (one pass over the lines) and the
// lines of bills of the range whose texts hold it; the outer filter decides
// exactly.
CString SupplierBllPurListLike(const wchar_t* column) { return CString(column) + L" LIKE '%' || ?5 || '%'"; }

// Puts together one of four statements. byID chooses between a product id with item id and a free
// product text; keyword adds the sub-select that narrows the lines before the joins. The parameter
// numbers mean the same in all four, and ?6 occurs only in the byID form.
CString PurItemListSql(bool byID, bool keyword)
{
    // Without a keyword the lines are read straight from the table. The alias A must stay the same
    // in both forms, since the joins and columns below use it.
    CString from = L"T_PurchaseList A";
    if (keyword) {
        CString bill;
        for (const wchar_t* c : {L"B2.BillCode", L"B2.ClientBillCode", L"B2.Remark"})
            bill += (bill.IsEmpty() ? L"" : L" OR ") + SupplierBllPurListLike(c);
        // The bracket opened by this IN stays open through the loop below. It is the first of the
        // three closed just before the alias H; the other two end the bill condition and the
        // derived table.
        bill += L" OR B2.BillCode IN (SELECT BillID FROM T_BillExtend WHERE " + SupplierBllPurListLike(L"Text1");
        for (const wchar_t* c : {L"Text2", L"Text3", L"Text4", L"Text5", L"Text6"})
            bill += L" OR " + SupplierBllPurListLike(c);
        // The first half searches all lines whatever their date, and the outer WHERE applies the
        // range later. UNION drops duplicates, so a line found by its own text and by its bill is
        // joined once. In SQLite, CROSS JOIN keeps the table order, so the few ids in H drive the
        // lookup of T_PurchaseList by ID.
        from = L"(SELECT ID AS LineID FROM T_PurchaseList WHERE " + SupplierBllPurListLike(L"ProdName") + L" OR " +
               SupplierBllPurListLike(L"ProdSearchCode") + L" OR " + SupplierBllPurListLike(L"Remark") +
               L" OR ProdCode IN (SELECT ProdID FROM T_Prod WHERE " + SupplierBllPurListLike(L"ProdCode") +
               L") OR ProdItemID IN (SELECT ProdItemID FROM T_ProdItem WHERE " + SupplierBllPurListLike(L"ProdItemCode") +
               L" OR " + SupplierBllPurListLike(L"SKUVal") +
               L") UNION SELECT L2.ID FROM T_Purchase B2 INNER JOIN T_PurchaseList L2 ON L2.PurID=B2.PurID WHERE "
               L"B2.BillDate BETWEEN ?1 AND ?2 AND (" +
               bill + L"))) H CROSS JOIN T_PurchaseList A ON A.ID=H.LineID";
    }
    // The LEFT JOIN to T_ProdItem yields one row for each item of the product, and the comparison
    // of item ids at the end keeps the right one. For a product with items 7 and 8, a line of item
    // 8 gives two joined rows and one survives. The bill's rate is multiplied into each line's
    // discount figures: a line rate of 0.9 and a bill rate of 0.95 give an ItemDiscount of 85.5.
    CString sql =
        L"SELECT *,EX.* FROM (SELECT B.PurID AS PurID,B.BillCode AS BillCode,B.ClientBillCode AS ClientBillCode,"
        L"B.BillDate AS BillDate,B.BillType AS BillType,B.CompanyCode AS CompanyCode,B.CompanyName AS CompanyName,"
        L"B.BillAmount AS BillAmount,B.DiscountAmount AS DiscountAmount,B.DiscountRate AS DiscountRate,B.GetAmount AS "
        L"GetAmount,B.PayBillGetAmount AS PayBillGetAmount,B.OweAmount AS OweAmount,B.UserID AS UserID,B.UserName AS "
        L"UserName,B.SendAddr AS SendAddr,B.Remark AS Remark,E.Tel AS Tel,A.ProdName AS ProdName,"
        L"CASE WHEN LENGTH(P.SKUID) > 0 AND P.SKUID <> '0' THEN IFNULL(I.ProdItemCode,'') ELSE P.ProdCode END AS ProdCode,"
        L"IFNULL(I.SKUVal,'') AS SKUVal,U.UnitName AS UnitName,D.UnitName AS ShowUnitName,A.Coefficient AS Coefficient,"
        L"A.ProdCount AS ItemCount,A.ProdShowCount AS ItemShowCount,A.ProdPrice AS ItemPrice,A.ProdShowPrice AS "
        L"ItemShowPrice,A.ProdDiscountRate*100.0*B.DiscountRate AS ItemDiscount,A.ProdDiscountPrice*B.DiscountRate AS "
        L"ItemDisPrice,A.ProdAmount*B.DiscountRate AS ItemDisAmount,A.Remark AS ItemRemark,";
    // The outer filter can use only columns that the inner select exposes. ProdID is compared with
    // ?4 in the byID form, and ProdSearchCode is searched by keyword in the other.
    sql += byID ? L"A.ProdCode AS ProdID" : L"A.ProdSearchCode AS ProdSearchCode";
    sql += L",A.ProdItemID AS ProdItemID,A.ProdPicture AS ProdPicture FROM " + from +
           L" INNER JOIN T_Purchase B ON A.PurID=B.PurID INNER JOIN T_Prod P ON A.ProdCode=P.ProdID "
           L"LEFT JOIN T_ProdItem I ON P.ProdID=I.ProdID LEFT JOIN T_Unit U ON P.UnitID=U.UnitID "
           L"LEFT JOIN T_Unit D ON A.ProdShowUnitCode=D.UnitID LEFT JOIN T_Customer E ON B.CompanyCode=E.CustCode "
           L"WHERE A.IsSystem=0 AND B.BillDate BETWEEN ?1 AND ?2 AND A.ProdItemID=IFNULL(I.ProdItemID,'')) T "
           L"LEFT JOIN T_BillExtend EX ON T.BillCode=EX.BillID WHERE (?3='' OR T.CompanyName LIKE '%' || ?3 || '%' OR "
           L"T.CompanyCode LIKE '%' || ?3 || '%') ";
    // Ids are compared for equality and texts by LIKE. With a product id given, an empty ?6
    // selects only the lines without an item id, not the lines of all items.
    sql += byID ? L"AND (?4='' OR (T.ProdID=?4 AND T.ProdItemID=?6)) "
                : L"AND (?4='' OR T.ProdName LIKE '%' || ?4 || '%' OR T.ProdCode LIKE '%' || ?4 || '%' OR T.SKUVal LIKE "
                  L"'%' || ?4 || '%') ";
    // This test is in the keyword statements too, because the sub-select above only narrows the
    // candidates and a line must still match here.
    sql += L"AND (?5=''";
    std::vector<const wchar_t*> columns = {L"T.BillCode", L"T.SKUVal", L"T.ProdCode", L"T.ProdName"};
    // The byID form has no such column in T, so naming it there would make the statement fail.
    if (!byID) columns.push_back(L"T.ProdSearchCode");
    for (const wchar_t* c : {L"T.ClientBillCode", L"T.Remark", L"T.ItemRemark", L"EX.Text1", L"EX.Text2", L"EX.Text3",
                             L"EX.Text4", L"EX.Text5", L"EX.Text6"})
        columns.push_back(c);
    // Each column adds its own OR after the ?5='' test, so an empty keyword is true before any
    // column is compared.
    for (const wchar_t* c : columns) sql += L" OR " + SupplierBllPurListLike(c);
    sql += L") ORDER BY T.BillDate DESC,T.BillCode DESC";
    return sql;
}

// The item id is a value of the id list only.
CppSQLite3Query PurItemListRun(bool byID, LPCTSTR name, LPCTSTR szFrom, LPCTSTR szTo, const CString& supplier,
                               const CString& product, const CString& keyword, const CString& item)
{
    // The four statements, made once.
    static const CString kStatements[2][2] = {{PurItemListSql(false, false), PurItemListSql(false, true)},
                                              {PurItemListSql(true, false), PurItemListSql(true, true)}};
    // The first index is the kind of list and the second whether a keyword is given: an id list
    // without a keyword takes kStatements[1][0]. The array is static, so the texts are built on
    // the first call and then reused.
    const CString& sql = kStatements[byID ? 1 : 0][keyword.IsEmpty() ? 0 : 1];
    try {
        // A null date is bound as empty text.
        const CString from = szFrom ? szFrom : L"", to = szTo ? szTo : L"";
        // Six values go only to the byID statement, as the other one has no ?6 to take the last.
        if (byID) return SupplierBllPurListDb().QueryBound(sql, {from, to, supplier, product, keyword, item});
        return SupplierBllPurListDb().QueryBound(sql, {from, to, supplier, product, keyword});
    } catch (CppSQLite3Exception& e) {
        // The log holds the statement with its parameter markers, not the bound values. The caller
        // receives an empty query and cannot tell the error from a list without rows by the result
        // alone.
        CString log;
        log.Format(L"%s ERROR :%s:%s", name, sql.GetString(), e.errorMessage());
        CSuperLog::WriteLog(log, 1, true);
        return CppSQLite3Query();
    }
}

// A person's text for a bound condition, cleaned as the lists always did.
CString SupplierBllPurListCleanText(LPCTSTR text)
{
    // Unlike SupplierBllPurListClean this does not quote. A bound value is never part of the SQL
    // text, so doubled quotes would be searched for as they stand.
    CString s = text ? text : L"";
    CUtil::GetSafeString(s);
    return s;
}

} // namespace

CppSQLite3Query CSupplierBll::GetPurBillList(LPCTSTR szFrom, LPCTSTR szTo, LPCTSTR szSupplier, LPCTSTR szProduct,
                                             LPCTSTR szKeyword)
{
    const CString supplier = SqlEscape(szSupplier), product = SqlEscape(szProduct), keyword = SqlEscape(szKeyword);
    CString sql;
    // DISTINCT reduces the bill's matching lines to one id. The LEFT JOIN keeps bills that have no
    // extension row. AllGetAmount adds the two paid amounts of the header.
    sql.Format(L"SELECT (PayBillGetAmount+GetAmount) as AllGetAmount,* FROM T_Purchase WHERE PurID IN (  SELECT  DISTINCT "
               L"A.PurID FROM T_Purchase  A   INNER JOIN T_PurchaseList  B On A.PurID =B.PurID  LEFT JOIN T_BillExtend "
               L"AS E On A.BillCode=E.BillID   WHERE A.IsSystem=0  AND A.BillDate>='%s' AND A.BillDate<='%s'  %s %s %s ) "
               L"ORDER BY BillDate DESC, BillCode DESC; ",
               SqlEscape(szFrom).GetString(), SqlEscape(szTo).GetString(),
               AnyLike(supplier, {L"A.CompanyName", L"A.CompanyCode"}).GetString(),
               AnyLike(product, {L"B.ProdName", L"B.ProdSearchCode", L"B.ProdProperty"}).GetString(),
               AnyLike(keyword, {L"A.BillCode", L"A.ClientBillCode", L"A.Remark", L"B.ProdName", L"B.ProdSearchCode",
                                 L"B.ProdProperty", L"B.Remark", L"E.Text1", L"E.Text2", L"E.Text3", L"E.Text4",
                                 L"E.Text5", L"E.Text6"})
                   .GetString());
    return QueryOrEmpty(sql);
}

CppSQLite3Query CSupplierBll::GetPurItemListQ(LPCTSTR szFrom, LPCTSTR szTo, LPCTSTR szSupplier, LPCTSTR szProduct,
                                              LPCTSTR szKeyword)
{
    // The item id stays empty, since PurItemListRun does not bind it for this list.
    return PurItemListRun(false, L"GetPurItemListQ", szFrom, szTo, SupplierBllPurListCleanText(szSupplier),
                          SupplierBllPurListCleanText(szProduct), SupplierBllPurListCleanText(szKeyword), CString());
}

CppSQLite3Query CSupplierBll::GetPurItemListQByID(LPCTSTR szFrom, LPCTSTR szTo, LPCTSTR szSupplier, LPCTSTR szProdID,
                                                  LPCTSTR szProdItemID, LPCTSTR szKeyword)
{
    // Supplier and keyword are cleaned, but the two ids pass as they came, because they are
    // compared for equality and a changed character would find nothing.
    return PurItemListRun(true, L"GetPurItemListQByID", szFrom, szTo, SupplierBllPurListCleanText(szSupplier),
                          CString(szProdID ? szProdID : L""), SupplierBllPurListCleanText(szKeyword),
                          CString(szProdItemID ? szProdItemID : L""));
}

namespace {

// The order ids with a line in the range that matches the filters.
CString MatchingOrders(LPCTSTR szFrom, LPCTSTR szTo, LPCTSTR szSupplier, LPCTSTR szProduct, LPCTSTR szKeyword,
                       LPCTSTR szHideClosed)
{
    const CString supplier = SupplierBllPurListClean(szSupplier), product = SupplierBllPurListClean(szProduct), keyword = SupplierBllPurListClean(szKeyword);
    CString filters;
    // Supplier and product must equal the whole name here, whereas the purchase bill lists accept
    // a part of it.
    if (!supplier.IsEmpty()) filters += L" AND A2.CompanyName = '" + supplier + L"'";
    if (!product.IsEmpty()) filters += L" AND (A2.ProdName = '" + product + L"' )";
    filters += AnyLike(keyword, {L"A2.PurBillCode", L"A2.ProdProperty", L"A2.Remark", L"A2.ProdSearchCode",
                                 L"B2.Remark", L"X2.Text1", L"X2.Text2", L"X2.Text3", L"X2.Text4", L"X2.Text5",
                                 L"X2.Text6"});
    // Only the text 1 hides closed orders; null, empty or any other text shows them.
    if (CString(szHideClosed ? szHideClosed : L"") == L"1") {
        CString closed;
        closed.Format(L" AND B2.OrderStatus<>%d", kOrderClosed);
        filters += closed;
    }
    CString sql;
    // The range is tested on the line's own BillDate, not the header's. An order with several
    // matching lines gives its id several times, which does no harm inside IN.
    sql.Format(L"SELECT A2.PurID FROM T_PurOrderItem A2 INNER JOIN T_PurOrderMain B2 ON A2.PurID=B2.PurID LEFT JOIN "
               L"T_BillExtend X2 ON B2.BillCode=X2.BillID WHERE A2.IsSystem=0 AND A2.BillDate BETWEEN '%s' AND '%s'%s",
               SqlEscape(szFrom).GetString(), SqlEscape(szTo).GetString(), filters.GetString());
    return sql;
}

} // namespace

CppSQLite3Query CSupplierBll::GetPurOrderList(LPCTSTR szFrom, LPCTSTR szTo, LPCTSTR szSupplier, LPCTSTR szProduct,
                                              LPCTSTR szKeyword, LPCTSTR szHideClosed)
{
    CString sql;
    // The sub-select contains percent signs from its LIKE conditions. It goes in as an argument,
    // so Format does not read them as format codes. SQLite sorts nulls first, so orders without an
    // extension row lead the list.
    sql.Format(L"SELECT T.*,X.Text11 AS Text11 FROM T_PurOrderMain T LEFT JOIN T_BillExtend X ON T.BillCode=X.BillID "
               L"WHERE T.PurID IN (%s) ORDER BY X.Text11 ASC,T.BillDate DESC,T.BillCode DESC",
               MatchingOrders(szFrom, szTo, szSupplier, szProduct, szKeyword, szHideClosed).GetString());
    return QueryOrEmpty(Flatten(sql));
}

// The filters choose orders, not lines: all non-system lines of a matching order are listed. An
// order with products X and Y shows both when the filter names X.
CppSQLite3Query CSupplierBll::GetPurOrderItemList(LPCTSTR szFrom, LPCTSTR szTo, LPCTSTR szSupplier, LPCTSTR szProduct,
                                                  LPCTSTR szKeyword, LPCTSTR szHideClosed)
{
    CString sql;
    // The inner join to V_PRODLISTEX needs both product id and item id to match, so a line that
    // the view does not know is left out. The unit, customer and extension joins are LEFT and only
    // leave their columns null.
    sql.Format(L"SELECT A.ID AS ItemID,A.ProdAmount AS ProdAmount,B.BillCode AS BillCode,B.ClientBillCode AS "
               L"ClientBillCode,B.BillDate AS BillDate,B.CompanyName AS CompanyName,B.PurID AS PurID,B.BillAmount AS "
               L"BillAmount,E.Tel AS Tel,A.ProdName AS ProdName,A.ProdSearchCode AS ProdSearchCode,B.UserName AS UserName,"
               L"A.OrderCount AS OrderCount,A.RecCount AS RecCount,B.OrderStatus AS OrderStatus,B.AuditStatus AS "
               L"AuditStatus,A.Coefficient AS Coefficient,A.ProdCount AS ItemCount,A.ProdShowCount AS ItemShowCount,"
               L"A.ProdPrice AS ItemPrice,A.ProdShowPrice AS ItemShowPrice,A.ProdDiscountRate*100.0*B.DiscountRate AS "
               L"ItemDiscount,A.ProdDiscountPrice*B.DiscountRate AS ItemDisPrice,A.ProdAmount*B.DiscountRate AS "
               L"ItemDisAmount,A.Remark AS ItemRemark,B.Remark AS Remark,A.ProdItemID AS ProdItemID,A.ProdCode AS ProdID,"
               L"A.ProdPicture AS ProdPicture,A.RowID AS RowID,C.ProdCode AS ProdCode,C.SKUVal AS SKUVal,C.UnitName AS "
               L"UnitName,D.UnitName AS ShowUnitName,B.SendAddr AS SendAddr,X.Text11 AS Text11 FROM T_PurOrderItem A "
               L"INNER JOIN T_PurOrderMain B ON A.PurID=B.PurID INNER JOIN V_PRODLISTEX C ON A.ProdCode=C.ProdID AND "
               L"A.ProdItemID=C.ProdItemID LEFT JOIN T_Unit D ON A.ProdShowUnitCode=D.UnitID LEFT JOIN T_Customer E ON "
               L"B.CompanyCode=E.CustCode LEFT JOIN T_BillExtend X ON A.PurBillCode=X.BillID WHERE A.IsSystem=0 AND "
               L"A.PurID IN (%s) ORDER BY X.Text11 ASC,B.BillDate DESC,B.BillCode DESC",
               MatchingOrders(szFrom, szTo, szSupplier, szProduct, szKeyword, szHideClosed).GetString());
    return QueryOrEmpty(Flatten(sql));
}

// Codes are compared as text, and LIMIT 1 with the matching sort direction gives the nearest
// neighbour. With A001, A003 and A007, next from A001 gives A003. At either end the query has no
// row. An empty code with bNext set gives the first bill.
CppSQLite3Query CSupplierBll::GetPrevNextPurBill(LPCTSTR szBillCode, int bNext)
{
    CString sql;
    sql.Format(bNext ? L"SELECT PurID,BillCode  FROM T_Purchase WHERE IsSystem=0 AND BillCode>'%s' ORDER BY BillCode ASC "
                       L"LIMIT 1;"
                     : L"SELECT PurID,BillCode  FROM T_Purchase WHERE IsSystem=0 AND BillCode<'%s' ORDER BY BillCode "
                       L"DESC LIMIT 1;",
               SqlEscape(szBillCode).GetString());
    return SupplierBllPurListDb().ExecQuery(sql);
}

// Closes the listed orders, header and lines alike, whatever status they had. It returns 1 even
// when no usable id was given.
int CSupplierBll::SetPurOrderStatusByIDs(LPCTSTR szIDs)
{
    // Only whole numbers of the list reach the statement.
    CStringArray parts;
    CUtil::splitString(szIDs ? szIDs : L"", ',', parts);
    CString ids;
    for (int i = 0; i < parts.GetSize(); ++i) {
        CString p = parts[i];
        p.Trim();
        if (p.IsEmpty()) continue;
        bool digits = true;
        // A sign, a point or a letter disqualifies the whole part. From "12, x7,,15" the list
        // 12,15 remains.
        for (int k = 0; k < p.GetLength(); ++k) digits = digits && std::iswdigit(p[k]);
        if (!digits) continue;
        ids += (ids.IsEmpty() ? L"" : L",") + p;
    }
    // Without ids there is nothing to close, and both updates are skipped.
    if (ids.IsEmpty()) return 1;
    CString sql;
    sql.Format(L"UPDATE T_PurOrderMain SET OrderStatus=%d  WHERE PurID IN(%s) ", kOrderClosed, ids.GetString());
    SupplierBllPurListDb().ExecDML(sql);
    // The lines carry their own copy of the status, so it is set together with the header's.
    sql.Format(L"UPDATE T_PurOrderItem SET OrderStatus=%d  WHERE PurID IN(%s)", kOrderClosed, ids.GetString());
    SupplierBllPurListDb().ExecDML(sql);
    return 1;
}

// Returns true when no deleted product was found. nFirstBadRow counts from 1 and is 0 if there is
// none. Messages are appended to strMsg, so the caller should pass it empty; an error replaces its
// text and returns false.
bool CSupplierBll::CheckProdDeleted(int& nFirstBadRow, CString& strMsg, const std::vector<std::vector<CString>>& lines)
{
    nFirstBadRow = 0;
    try {
        int found = 0;
        // Stops after five bad rows, which bounds the length of the message.
        for (size_t i = 0; i < lines.size() && found < 5; ++i) {
            const std::vector<CString>& l = lines[i];
            const CString prod = vel::purchase::Field(l, 15), item = vel::purchase::Field(l, 14);
            // Rows with an empty first field or no product are passed over but still counted. If
            // row 1 is blank and row 2 holds a deleted product, the message names row 2.
            if (vel::purchase::Field(l, 0).IsEmpty() || prod.IsEmpty() || prod == L"0") continue;
            CString sql;
            // A line with an item id is judged by that item's status alone; the product's status
            // counts only for lines without one.
            if (!item.IsEmpty())
                sql.Format(L"select count(1) from T_ProdItem where ProdItemID='%s' And Status <> '0'",
                           SqlEscape(item).GetString());
            else
                sql.Format(L"select count(1) from T_Prod where ProdID='%s' And Status <> '0'", SqlEscape(prod).GetString());
            // The count covers rows whose status is not 0, so zero means the product is marked
            // deleted or has no row.
            if (SupplierBllPurListDb().ExecForScalarInt(sql) != 0) continue;
            const int row = static_cast<int>(i) + 1;
            if (nFirstBadRow == 0) nFirstBadRow = row;
            CString one;
            one.Format(L"第【%d】行货品已经删除！|", row);
            strMsg += one;
            ++found;
        }
        return found == 0;
    } catch (...) {
        strMsg = L"检查货品已经删除出现错误！";
        return false;
    }
}

// Returns 0 without writing when the date already has a purchase lock, and 1 after adding one.
int CSupplierBll::AddMonthBalance(LPCTSTR szDate, LPCTSTR szRemark)
{
    CDBAdapter& db = SupplierBllPurListDb();
    const CString date = szDate ? szDate : L"";
    CString sql;
    sql.Format(L"Select count(1) from T_MonthBalance where BalDate='%s' And BillType=%d", SqlEscape(date).GetString(),
               kPurchaseLock);
    // The count is limited to kPurchaseLock, so a sale lock on the same date does not stop this
    // one.
    if (db.ExecForScalarInt(sql) > 0) return 0;
    int userID = 0;
    CString user;
    CUtil::GetCurrentUser(&db.m_db, userID, user);
    sql.Format(L"Insert Into T_MonthBalance(BalID,BillType,BalDate,Remark,UserID,UserName,CreateDate)values('%s',%d,'%s',"
               L"'%s',%d,'%s','%s');",
               CUtil::GetMiliSecondTime().GetString(), kPurchaseLock, SqlEscape(date).GetString(),
               SqlEscape(szRemark).GetString(), userID, SqlEscape(user).GetString(),
               CUtil::GetCurDateTimeString(1).GetString());
    db.ExecDML(sql);
    // The third value is 0 for a new lock; DeleteMonthBalance passes 1 when it takes locks away.
    CVelDataCommon::MakeMonthBal(kPurchaseLock, date, 0, CString());
    return 1;
}

// Removes the given lock together with every purchase lock that has a higher ID. With purchase
// locks 4, 7 and 9, deleting 7 also removes 9 and leaves 4.
int CSupplierBll::DeleteMonthBalance(LPCTSTR szID)
{
    const CString id = szID ? szID : L"";
    if (id.IsEmpty() || id == L"0") return 0;
    CDBAdapter& db = SupplierBllPurListDb();
    const int nID = vel::cust::ToInt(id);
    CString sql;
    // The date is read first because MakeMonthBal needs it after the row is gone. The BillType
    // test makes the ID of a sale lock find nothing, and the method returns 0.
    sql.Format(L"SELECT BalDate from T_MonthBalance where ID=%d AND BillType=%d;", nID, kPurchaseLock);
    CppSQLite3Query q = db.ExecQuery(sql);
    if (q.eof()) return 0;
    const CString date = q.getStringField(0, L"");
    // Ends the read before the same table is written.
    q.finalize();
    // The sale locks share the table and stay.
    sql.Format(L"Delete from T_MonthBalance where ID>=%d AND BillType=%d;", nID, kPurchaseLock);
    db.ExecDML(sql);
    CVelDataCommon::MakeMonthBal(kPurchaseLock, date, 1, CString());
    return 1;
}

CString CSupplierBll::GetSKUValByID(LPCTSTR szSKUID)
{
    CString sql;
    sql.Format(L"SELECT SKUVal FROM T_SKU WHERE SKUID='%s';", SqlEscape(szSKUID).GetString());
    // An error gives an empty text instead of reaching the caller.
    try {
        return SupplierBllPurListDb().ExecForScalarStr(sql);
    } catch (...) {
        return CString();
    }
}

// The name must match exactly. Products that share a name each give a row, and the LEFT JOIN keeps
// a product without a unit.
CppSQLite3Query CSupplierBll::GetProdByName(LPCTSTR szName)
{
    CString sql;
    sql.Format(L"SELECT p.*,t.UnitName as UnitName FROM T_Prod p left join T_Unit t ON p.UnitID=t.UnitID WHERE "
               L"p.ProdName='%s';",
               SqlEscape(szName).GetString());
    return QueryOrEmpty(sql);
}
