// The sales reports' queries: customer sales by customer or by date, and
// product sales with their print rows.
#include "RptCenterBLL.h"

#include "DBAdapter.h"
#include "JsonHelper.h"
#include "PrintDBAdapter.h"
#include "SqlEscape.h"
#include "Util.h"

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

} // namespace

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
    // The filter is text, not a pattern.
    CString pattern = filter;
    pattern.Replace(L"\\", L"\\\\");
    pattern.Replace(L"%", L"\\%");
    pattern.Replace(L"_", L"\\_");
    pattern = L"%" + pattern + L"%";
    if (filter.IsEmpty()) return Db().QueryBound(sql, {from, to});
    return Db().QueryBound(sql, {from, to, pattern});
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
