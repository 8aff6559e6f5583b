// The sale-bill list's four queries. Every filter text is a bound value: a
// condition whose value is empty (or 0) is true for every row, so each query
// is one fixed statement.
#include "CustomerBLL.h"

#include "CustomerBLLSaleQueryCommon.h"
#include "DBAdapter.h"
#include "SuperLog.h"
#include "Util.h"

using vel::salequery::DB;

namespace {

// ?1 start, ?2 end, ?3 customer, ?4 product text (or product id), ?5 keyword,
// ?6 owing only, ?7 customer kind, ?8 salesperson, ?9 item id.
const wchar_t kBillList[] =
    L"SELECT (A.RecBillGetAmount + A.GetAmount) AS AllGetAmount, A.*, C.VipTypeName AS CustTypeName, C.Tel AS Tel "
    L"FROM T_Sale A INNER JOIN T_Customer C ON A.CompanyCode = C.CustCode WHERE A.SaleID IN ("
    L"SELECT DISTINCT A.SaleID FROM T_Sale A INNER JOIN T_SaleList B ON A.BillCode = B.SaleBillCode "
    L"LEFT JOIN T_BillExtend E ON A.BillCode = E.BillID "
    L"INNER JOIN (SELECT X.CustCode, IFNULL(P.CompanySaleType, 1) AS CompanyType FROM T_Customer X "
    L"LEFT JOIN T_CustomerPriceSet P ON X.CustCode = P.CompanyCode WHERE X.CustType = 1) C ON A.CompanyCode = C.CustCode "
    L"WHERE A.BillDate BETWEEN ?1 AND ?2 AND (B.ProdSNOFlag & 1792) = 0 AND A.IsSystem = 0 "
    L"AND (?5 = '' OR instr(A.BillCode, ?5) OR instr(A.ClientBillCode, ?5) OR instr(B.ProdSNO, ?5) "
    L"OR instr(B.SaleContent, ?5) OR instr(B.SaleSearchCode, ?5) OR instr(B.SaleProperty, ?5) OR instr(A.Remark, ?5) "
    L"OR instr(B.Remark, ?5) OR instr(A.SendAddr, ?5) OR instr(E.Text1, ?5) OR instr(E.Text2, ?5) "
    L"OR instr(E.Text3, ?5) OR instr(E.Text4, ?5) OR instr(E.Text5, ?5) OR instr(E.Text6, ?5)) "
    L"AND (?3 = '' OR A.CompanyName LIKE '%' || ?3 || '%') "
    L"AND (?4 = '' OR B.SaleContent LIKE '%' || ?4 || '%') "
    L"AND (?6 = 0 OR A.OweAmount <> 0) AND (?7 = 0 OR C.CompanyType = ?7) AND (?8 = '' OR A.UserName = ?8)) "
    L"ORDER BY A.BillDate DESC, A.BillCode DESC";

// The lines of the period, with their amounts after the whole-bill discount,
// and the bill's extension texts. The product columns come from the tables
// themselves, as the product list view makes them: a line is kept when its
// product still exists and its item id names one of the product's items, or
// is empty for a product without any (whose one joined row has no item).
// The bill's customer, kind and extension are joined before its lines
// (CROSS JOIN keeps that order), so they are looked up once per bill, not
// once per line; the bills come in list order from the date index, so
// nothing is sorted. The columns are those of "T.*, EX.*" over the line
// select, in that order.
CString LineSelect(bool cost)
{
    CString s = L"SELECT B.SaleID, B.DiscountAmount, B.Copies, B.OweAmount, B.GetAmount, B.RecBillGetAmount, B.BillCode, "
                L"B.ClientBillCode, B.BillDate, B.IsSystem, B.CompanyCode, B.CompanyName, B.SendAddr, B.Remark, B.UserName, "
                L"IFNULL(F.CompanySaleType, 1) AS CompanyType, E.Tel AS Tel, E.VipTypeName AS CustTypeName, A.SaleCode, "
                L"A.SaleContent AS ProdName, A.SaleSearchCode, ";
    s += cost ? L"A.SaleCost * A.SaleShowCount AS SaleCost, A.Bonus * A.SaleShowCount AS Bonus, "
              : L"A.SaleCost, A.Bonus, ";
    s += L"A.ProdSNOFlag, A.ProdSNO, ";
    if (!cost) s += L"A.DeductCount, ";
    s += L"A.Coefficient, A.SaleCount AS ItemCount, A.SaleShowCount AS ItemShowCount, A.SalePrice AS ItemPrice, "
         L"A.SaleShowPrice AS ItemShowPrice, A.Remark AS ItemRemark, A.SaleItemID, A.SalePicture, "
         L"CASE WHEN LENGTH(P.SKUID) > 0 AND P.SKUID <> '0' THEN IFNULL(I.ProdItemCode,'') ELSE P.ProdCode END AS ProdCode, "
         L"IFNULL(I.SKUVal,'') AS SKUVal, U.UnitName AS UnitName, Y.ProdTypeName AS ProdTypeName, D.UnitName AS ShowUnitName, "
         L"A.SaleDiscountRate * 100.0 * B.DiscountRate AS ItemDiscount, A.SaleDiscountPrice * B.DiscountRate AS ItemDisPrice, "
         L"A.SaleAmount * B.DiscountRate AS ItemDisAmount, EX.* "
         L"FROM T_Sale B LEFT JOIN T_Customer E ON B.CompanyCode = E.CustCode "
         L"LEFT JOIN T_CustomerPriceSet F ON E.CustCode = F.CompanyCode "
         L"LEFT JOIN T_BillExtend EX ON B.BillCode = EX.BillID "
         L"CROSS JOIN T_SaleList A ON A.SaleID = B.SaleID "
         L"INNER JOIN T_Prod P ON A.SaleCode = P.ProdID "
         L"LEFT JOIN T_ProdItem I ON P.ProdID = I.ProdID "
         L"LEFT JOIN T_Unit U ON P.UnitID = U.UnitID LEFT JOIN T_ProdType Y ON P.TypeID = Y.ProdTypeID "
         L"LEFT JOIN T_Unit D ON A.SaleShowUnitCode = D.UnitID "
         L"WHERE B.IsSystem = 0 AND B.BillDate >= ?1 AND B.BillDate <= ?2 AND A.SaleItemID = IFNULL(I.ProdItemID,'')";
    if (!cost) s += L" AND (A.ProdSNOFlag & 1792) = 0";
    return s;
}

// The filters name the line select's columns by what they are made of.
const wchar_t kSaleListLineProdCode[] = L"(CASE WHEN LENGTH(P.SKUID) > 0 AND P.SKUID <> '0' THEN IFNULL(I.ProdItemCode,'') "
                                L"ELSE P.ProdCode END)";
const wchar_t kSaleListLineSKUVal[] = L"IFNULL(I.SKUVal,'')";

CString CustomerBLLSaleListHas(const wchar_t* column) { return CString(L" OR ") + column + L" LIKE '%' || ?5 || '%'"; }

enum class LineQuery { ByText, ById, Cost };

CString LineListSql(LineQuery kind)
{
    CString sql = LineSelect(kind == LineQuery::Cost) +
                  L" AND (?3 = '' OR B.CompanyName LIKE '%' || ?3 || '%' OR B.CompanyCode LIKE '%' || ?3 || '%') ";
    if (kind == LineQuery::ById)
        sql += L"AND (?4 = '' OR (A.SaleCode = ?4 AND A.SaleItemID = ?9)) ";
    else
        sql += CString(L"AND (?4 = '' OR A.SaleContent LIKE '%' || ?4 || '%' OR ") + kSaleListLineProdCode +
               L" LIKE '%' || ?4 || '%' OR " + kSaleListLineSKUVal + L" LIKE '%' || ?4 || '%') ";
    sql += kind == LineQuery::Cost ? L"AND (?6 = 0 OR B.OweAmount > 0) " : L"AND (?6 = 0 OR B.OweAmount <> 0) ";
    sql += L"AND (?7 = 0 OR IFNULL(F.CompanySaleType, 1) = ?7) AND (?8 = '' OR B.UserName = ?8) AND (?5 = ''";
    if (kind != LineQuery::Cost)
        for (const wchar_t* c : {L"B.BillCode", kSaleListLineSKUVal, kSaleListLineProdCode, L"A.SaleContent"}) sql += CustomerBLLSaleListHas(c);
    else
        sql += CustomerBLLSaleListHas(L"B.BillCode");
    for (const wchar_t* c : {L"B.ClientBillCode", L"A.ProdSNO", L"B.Remark", L"A.Remark"}) sql += CustomerBLLSaleListHas(c);
    if (kind != LineQuery::ById) sql += CustomerBLLSaleListHas(L"B.SendAddr");
    for (const wchar_t* c : {L"EX.Text1", L"EX.Text2", L"EX.Text3", L"EX.Text4", L"EX.Text5", L"EX.Text6"}) sql += CustomerBLLSaleListHas(c);
    sql += L") ORDER BY B.BillDate DESC, B.BillCode DESC";
    return sql;
}

CString Clean(LPCTSTR sz)
{
    CString s(sz ? sz : L"");
    CUtil::GetSafeString(s);
    return s;
}

CString Plain(LPCTSTR sz) { return CString(sz ? sz : L""); }

CppSQLite3Query CustomerBLLSaleListRun(const CString& sql, const wchar_t* tag, LPCTSTR szStart, LPCTSTR szEnd, const CString& cust,
                    const CString& prod, const CString& key, int bOwe, int nKind, const CString& user,
                    const CString* item = nullptr)
{
    try {
        const CString start = Plain(szStart), end = Plain(szEnd);
        const int owe = bOwe ? 1 : 0;
        if (item) return DB()->QueryBound(sql, {start, end, cust, prod, key, owe, nKind, user, *item});
        return DB()->QueryBound(sql, {start, end, cust, prod, key, owe, nKind, user});
    } catch (CppSQLite3Exception& e) {
        CString line;
        line.Format(L"%s ERROR %s:\r\n %s", tag, e.errorMessage(), sql.GetString());
        CSuperLog::WriteLog(line, CSuperLog::enLogInfoNormal, true);
        return CppSQLite3Query();
    }
}

} // namespace

CppSQLite3Query CCustomerBLL::GetSaleBillListQ(LPCTSTR szStart, LPCTSTR szEnd, LPCTSTR szCust, LPCTSTR szProd,
                                               LPCTSTR szKey, int bOwe, int nKind, LPCTSTR szUser)
{
    return CustomerBLLSaleListRun(kBillList, L"GetSaleBillListQ", szStart, szEnd, Plain(szCust), Plain(szProd), Plain(szKey), bOwe, nKind,
               Plain(szUser));
}

CppSQLite3Query CCustomerBLL::GetSaleItemListQ(LPCTSTR szStart, LPCTSTR szEnd, LPCTSTR szCust, LPCTSTR szProd,
                                               LPCTSTR szKey, int bOwe, int nKind, LPCTSTR szUser)
{
    static const CString sql = LineListSql(LineQuery::ByText);
    return CustomerBLLSaleListRun(sql, L"GetSaleItemListQ", szStart, szEnd, Clean(szCust), Clean(szProd), Clean(szKey), bOwe, nKind,
               Plain(szUser));
}

CppSQLite3Query CCustomerBLL::GetSaleItemListQByID(LPCTSTR szStart, LPCTSTR szEnd, LPCTSTR szCust, LPCTSTR szProdID,
                                                   LPCTSTR szItemID, LPCTSTR szKey, int bOwe, int nKind, LPCTSTR szUser)
{
    static const CString sql = LineListSql(LineQuery::ById);
    const CString item = Plain(szItemID);
    return CustomerBLLSaleListRun(sql, L"GetSaleItemListQByID", szStart, szEnd, Clean(szCust), Plain(szProdID), Clean(szKey), bOwe, nKind,
               Plain(szUser), &item);
}

CppSQLite3Query CCustomerBLL::GetSaleItemCostListQ(LPCTSTR szStart, LPCTSTR szEnd, LPCTSTR szCust, LPCTSTR szProd,
                                                   LPCTSTR szKey, int bOwe, int nKind, LPCTSTR szUser)
{
    static const CString sql = LineListSql(LineQuery::Cost);
    return CustomerBLLSaleListRun(sql, L"GetSaleItemCostListQ", szStart, szEnd, Clean(szCust), Clean(szProd), Clean(szKey), bOwe, nKind,
               Plain(szUser));
}
