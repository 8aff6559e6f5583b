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

using vel::supplier::QueryOrEmpty;

namespace {

CDBAdapter& SupplierBllPurListDb() { return *CDBAdapter::GetInstance(); }

const int kPurchaseLock = 2;
const int kOrderClosed = 5;

// A person's text for a condition: cleaned as the lists always did, then
// quoted.
CString SupplierBllPurListClean(LPCTSTR text)
{
    CString s = text ? text : L"";
    CUtil::GetSafeString(s);
    return SqlEscape(s);
}

// " AND (a LIKE '%k%' OR b LIKE ...)" over the columns, or empty.
CString AnyLike(const CString& quoted, std::initializer_list<LPCTSTR> columns)
{
    if (quoted.IsEmpty()) return CString();
    CString piece;
    for (LPCTSTR c : columns) {
        CString one;
        one.Format(L"%s%s LIKE '%%%s%%'", piece.IsEmpty() ? L"" : L" OR ", c, quoted.GetString());
        piece += one;
    }
    return L" AND (" + piece + L")";
}

CString Flatten(CString sql)
{
    for (LPCTSTR run : {L"\t\t\t", L"\r", L"\n"}) sql.Replace(run, L" ");
    return sql;
}

CppSQLite3Query LoggedQuery(const CString& sql, LPCTSTR name)
{
    try {
        return SupplierBllPurListDb().ExecQuery(sql);
    } catch (CppSQLite3Exception& e) {
        CString log;
        log.Format(L"%s ERROR :%s:%s", name, sql.GetString(), e.errorMessage());
        CSuperLog::WriteLog(log, 1, true);
        return CppSQLite3Query();
    }
}

// Lines of purchase bills dated in the range, with the product's current
// code, SKU values and units; the last column is the product's search code
// or its id. With a keyword (quoted) only the lines that may match it are
// joined to the products: the outer query's filter decides exactly.
CString ItemListInner(const CString& from, const CString& to, LPCTSTR lastColumn, const CString& keyword = CString())
{
    CString mayMatch;
    if (!keyword.IsEmpty()) {
        const CString k = L"'%" + keyword + L"%'";
        mayMatch = L" AND (B.BillCode LIKE " + k + L" OR B.ClientBillCode LIKE " + k + L" OR B.Remark LIKE " + k +
                   L" OR A.ProdName LIKE " + k + L" OR A.ProdSearchCode LIKE " + k + L" OR A.Remark LIKE " + k +
                   L" OR A.ProdCode IN (SELECT ProdID FROM T_Prod WHERE ProdCode LIKE " + k +
                   L") OR A.ProdItemID IN (SELECT ProdItemID FROM T_ProdItem WHERE ProdItemCode LIKE " + k +
                   L" OR SKUVal LIKE " + k + L") OR B.BillCode IN (SELECT BillID FROM T_BillExtend WHERE Text1 LIKE " +
                   k + L" OR Text2 LIKE " + k + L" OR Text3 LIKE " + k + L" OR Text4 LIKE " + k + L" OR Text5 LIKE " +
                   k + L" OR Text6 LIKE " + k + L"))";
    }
    CString sql;
    sql.Format(L"SELECT B.PurID AS PurID,B.BillCode AS BillCode,B.ClientBillCode AS ClientBillCode,B.BillDate AS BillDate,"
               L"B.BillType AS BillType,B.CompanyCode AS CompanyCode,B.CompanyName AS CompanyName,B.BillAmount AS "
               L"BillAmount,B.DiscountAmount AS DiscountAmount,B.DiscountRate AS DiscountRate,B.GetAmount AS GetAmount,"
               L"B.PayBillGetAmount AS PayBillGetAmount,B.OweAmount AS OweAmount,B.UserID AS UserID,B.UserName AS "
               L"UserName,B.SendAddr AS SendAddr,B.Remark AS Remark,E.Tel AS Tel,A.ProdName AS ProdName,C.ProdCode AS "
               L"ProdCode,C.SKUVal AS SKUVal,C.UnitName AS UnitName,D.UnitName AS ShowUnitName,A.Coefficient AS "
               L"Coefficient,A.ProdCount AS ItemCount,A.ProdShowCount AS ItemShowCount,A.ProdPrice AS ItemPrice,"
               L"A.ProdShowPrice AS ItemShowPrice,A.ProdDiscountRate*100.0*B.DiscountRate AS ItemDiscount,"
               L"A.ProdDiscountPrice*B.DiscountRate AS ItemDisPrice,A.ProdAmount*B.DiscountRate AS ItemDisAmount,A.Remark "
               L"AS ItemRemark,%s,A.ProdItemID AS ProdItemID,A.ProdPicture AS ProdPicture FROM T_PurchaseList A INNER "
               L"JOIN T_Purchase B ON A.PurID=B.PurID INNER JOIN V_PRODLISTEX C ON A.ProdCode=C.ProdID AND "
               L"A.ProdItemID=C.ProdItemID LEFT JOIN T_Unit D ON A.ProdShowUnitCode=D.UnitID LEFT JOIN T_Customer E ON "
               L"B.CompanyCode=E.CustCode WHERE A.IsSystem=0 AND B.BillDate BETWEEN '%s' AND '%s'%s",
               lastColumn, from.GetString(), to.GetString(), mayMatch.GetString());
    return sql;
}

} // namespace

CppSQLite3Query CSupplierBll::GetPurBillList(LPCTSTR szFrom, LPCTSTR szTo, LPCTSTR szSupplier, LPCTSTR szProduct,
                                             LPCTSTR szKeyword)
{
    const CString supplier = SqlEscape(szSupplier), product = SqlEscape(szProduct), keyword = SqlEscape(szKeyword);
    CString sql;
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
    const CString supplier = SupplierBllPurListClean(szSupplier), product = SupplierBllPurListClean(szProduct), keyword = SupplierBllPurListClean(szKeyword);
    CString sql;
    sql.Format(L"SELECT *,EX.* FROM (%s) T LEFT JOIN T_BillExtend EX ON T.BillCode=EX.BillID WHERE 1=1 %s %s %s ORDER BY "
               L"T.BillDate DESC,T.BillCode DESC",
               ItemListInner(SqlEscape(szFrom), SqlEscape(szTo), L"A.ProdSearchCode AS ProdSearchCode", keyword).GetString(),
               AnyLike(supplier, {L"T.CompanyName", L"T.CompanyCode"}).GetString(),
               AnyLike(product, {L"T.ProdName", L"T.ProdCode", L"T.SKUVal"}).GetString(),
               AnyLike(keyword, {L"T.BillCode", L"T.SKUVal", L"T.ProdCode", L"T.ProdName", L"T.ProdSearchCode",
                                 L"T.ClientBillCode", L"T.Remark", L"T.ItemRemark", L"EX.Text1", L"EX.Text2",
                                 L"EX.Text3", L"EX.Text4", L"EX.Text5", L"EX.Text6"})
                   .GetString());
    return LoggedQuery(Flatten(sql), L"GetPurItemListQ");
}

CppSQLite3Query CSupplierBll::GetPurItemListQByID(LPCTSTR szFrom, LPCTSTR szTo, LPCTSTR szSupplier, LPCTSTR szProdID,
                                                  LPCTSTR szProdItemID, LPCTSTR szKeyword)
{
    const CString supplier = SupplierBllPurListClean(szSupplier), keyword = SupplierBllPurListClean(szKeyword);
    const CString prodID = szProdID ? szProdID : L"";
    CString product;
    if (!prodID.IsEmpty())
        product.Format(L" AND (T.ProdID = '%s' AND T.ProdItemID = '%s') ", SqlEscape(prodID).GetString(),
                       SqlEscape(szProdItemID).GetString());
    CString sql;
    sql.Format(L"SELECT *,EX.* FROM (%s) T LEFT JOIN T_BillExtend EX ON T.BillCode=EX.BillID WHERE 1=1 %s %s %s ORDER BY "
               L"T.BillDate DESC,T.BillCode DESC",
               ItemListInner(SqlEscape(szFrom), SqlEscape(szTo), L"A.ProdCode AS ProdID", keyword).GetString(),
               AnyLike(supplier, {L"T.CompanyName", L"T.CompanyCode"}).GetString(), product.GetString(),
               AnyLike(keyword, {L"T.BillCode", L"T.SKUVal", L"T.ProdCode", L"T.ProdName", L"T.ClientBillCode",
                                 L"T.Remark", L"T.ItemRemark", L"EX.Text1", L"EX.Text2", L"EX.Text3", L"EX.Text4",
                                 L"EX.Text5", L"EX.Text6"})
                   .GetString());
    return LoggedQuery(Flatten(sql), L"GetPurItemListQByID");
}

namespace {

// The order ids with a line in the range that matches the filters.
CString MatchingOrders(LPCTSTR szFrom, LPCTSTR szTo, LPCTSTR szSupplier, LPCTSTR szProduct, LPCTSTR szKeyword,
                       LPCTSTR szHideClosed)
{
    const CString supplier = SupplierBllPurListClean(szSupplier), product = SupplierBllPurListClean(szProduct), keyword = SupplierBllPurListClean(szKeyword);
    CString filters;
    if (!supplier.IsEmpty()) filters += L" AND A2.CompanyName = '" + supplier + L"'";
    if (!product.IsEmpty()) filters += L" AND (A2.ProdName = '" + product + L"' )";
    filters += AnyLike(keyword, {L"A2.PurBillCode", L"A2.ProdProperty", L"A2.Remark", L"A2.ProdSearchCode",
                                 L"B2.Remark", L"X2.Text1", L"X2.Text2", L"X2.Text3", L"X2.Text4", L"X2.Text5",
                                 L"X2.Text6"});
    if (CString(szHideClosed ? szHideClosed : L"") == L"1") {
        CString closed;
        closed.Format(L" AND B2.OrderStatus<>%d", kOrderClosed);
        filters += closed;
    }
    CString sql;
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
    sql.Format(L"SELECT T.*,X.Text11 AS Text11 FROM T_PurOrderMain T LEFT JOIN T_BillExtend X ON T.BillCode=X.BillID "
               L"WHERE T.PurID IN (%s) ORDER BY X.Text11 ASC,T.BillDate DESC,T.BillCode DESC",
               MatchingOrders(szFrom, szTo, szSupplier, szProduct, szKeyword, szHideClosed).GetString());
    return QueryOrEmpty(Flatten(sql));
}

CppSQLite3Query CSupplierBll::GetPurOrderItemList(LPCTSTR szFrom, LPCTSTR szTo, LPCTSTR szSupplier, LPCTSTR szProduct,
                                                  LPCTSTR szKeyword, LPCTSTR szHideClosed)
{
    CString sql;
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
        for (int k = 0; k < p.GetLength(); ++k) digits = digits && std::iswdigit(p[k]);
        if (!digits) continue;
        ids += (ids.IsEmpty() ? L"" : L",") + p;
    }
    if (ids.IsEmpty()) return 1;
    CString sql;
    sql.Format(L"UPDATE T_PurOrderMain SET OrderStatus=%d  WHERE PurID IN(%s) ", kOrderClosed, ids.GetString());
    SupplierBllPurListDb().ExecDML(sql);
    sql.Format(L"UPDATE T_PurOrderItem SET OrderStatus=%d  WHERE PurID IN(%s)", kOrderClosed, ids.GetString());
    SupplierBllPurListDb().ExecDML(sql);
    return 1;
}

bool CSupplierBll::CheckProdDeleted(int& nFirstBadRow, CString& strMsg, const std::vector<std::vector<CString>>& lines)
{
    nFirstBadRow = 0;
    try {
        int found = 0;
        for (size_t i = 0; i < lines.size() && found < 5; ++i) {
            const std::vector<CString>& l = lines[i];
            const CString prod = vel::purchase::Field(l, 15), item = vel::purchase::Field(l, 14);
            if (vel::purchase::Field(l, 0).IsEmpty() || prod.IsEmpty() || prod == L"0") continue;
            CString sql;
            if (!item.IsEmpty())
                sql.Format(L"select count(1) from T_ProdItem where ProdItemID='%s' And Status <> '0'",
                           SqlEscape(item).GetString());
            else
                sql.Format(L"select count(1) from T_Prod where ProdID='%s' And Status <> '0'", SqlEscape(prod).GetString());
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

int CSupplierBll::AddMonthBalance(LPCTSTR szDate, LPCTSTR szRemark)
{
    CDBAdapter& db = SupplierBllPurListDb();
    const CString date = szDate ? szDate : L"";
    CString sql;
    sql.Format(L"Select count(1) from T_MonthBalance where BalDate='%s' And BillType=%d", SqlEscape(date).GetString(),
               kPurchaseLock);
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
    CVelDataCommon::MakeMonthBal(kPurchaseLock, date, 0, CString());
    return 1;
}

int CSupplierBll::DeleteMonthBalance(LPCTSTR szID)
{
    const CString id = szID ? szID : L"";
    if (id.IsEmpty() || id == L"0") return 0;
    CDBAdapter& db = SupplierBllPurListDb();
    const int nID = vel::cust::ToInt(id);
    CString sql;
    sql.Format(L"SELECT BalDate from T_MonthBalance where ID=%d AND BillType=%d;", nID, kPurchaseLock);
    CppSQLite3Query q = db.ExecQuery(sql);
    if (q.eof()) return 0;
    const CString date = q.getStringField(0, L"");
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
    try {
        return SupplierBllPurListDb().ExecForScalarStr(sql);
    } catch (...) {
        return CString();
    }
}

CppSQLite3Query CSupplierBll::GetProdByName(LPCTSTR szName)
{
    CString sql;
    sql.Format(L"SELECT p.*,t.UnitName as UnitName FROM T_Prod p left join T_Unit t ON p.UnitID=t.UnitID WHERE "
               L"p.ProdName='%s';",
               SqlEscape(szName).GetString());
    return QueryOrEmpty(sql);
}
