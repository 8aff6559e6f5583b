// The stock reports' statements. The ledger T_ProdStock holds one signed row
// per change; the stock at a date is the sum of the rows dated on or before
// it. Keywords reach the statements only through SqlEscape.
#include "RptCenterBLL.h"

#include "DBAdapter.h"
#include "SqlEscape.h"
#include "Util.h"

namespace {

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

CString RangeCondition(const wchar_t* alias, const CString& start, const CString& end)
{
    CString sql;
    sql.Format(L"%sChangeDate>='%s' AND %sChangeDate<='%s'", alias, SqlEscape(start).GetString(), alias,
               SqlEscape(end).GetString());
    return sql;
}

} // namespace

CString CRptCenterBLL::ProdStockRptSql(CString typeID, CString keyword, const CString& start, const CString& end)
{
    keyword.Trim();
    CString products = L"SELECT ProdID, ProdItemID, ProdName, ProdCode, Img, SKUID, SKUVal, SKUValName, UnitName, "
                       L"ProdTypeName, Remark FROM V_PRODLISTEX WHERE Status='1' AND (TypeFlag&16)=0";
    products += CategoryCondition(typeID, L"TypeID");
    if (!keyword.IsEmpty()) products += KeywordCondition(keyword, L"");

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

    // The latest cost row on or before the end date (the highest ID wins:
    // SQLite takes the bare column from the row of the maximum).
    CString cost;
    cost.Format(L"SELECT ProdID, ProdItemID, Price, MAX(ID) AS LastID FROM T_ProdCost WHERE ChangeDate<='%s' "
                L"GROUP BY ProdID, ProdItemID",
                SqlEscape(end).GetString());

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

CString CRptCenterBLL::StockChangeRptSql(CString typeID, CString keyword, const CString& start, const CString& end,
                                         int detail)
{
    CUtil::GetSafeString(keyword);
    keyword.Trim();
    CString filter = L" AND P.Status='1' AND (P.TypeFlag&16)=0";
    if (!keyword.IsEmpty()) filter += KeywordCondition(keyword, L"P.");
    filter += CategoryCondition(typeID, L"P.TypeID");
    CString sql;
    // The ledger rows drive (CROSS JOIN keeps them the outer loop): each finds
    // its product, instead of each product searching the ledger. "+" keeps
    // the type and date index out, through which each row was fetched from
    // the table apart: the ledger's report index holds every column read,
    // in product order, so that a product's rows follow each other and its
    // look-ups stay in the cache (a year's million rows took four times as
    // long).
    if (detail) {
        sql.Format(L"SELECT L.ProdID AS ProdID, L.ChangeType AS ChangeType, L.ChangeDate AS ChangeDate,"
                   L" L.Count AS Count, L.BillCode AS BillCode, P.Img AS Img, P.ProdName AS ProdName,"
                   L" P.SKUVal AS SKUVal, P.ProdCode AS ProdCode, P.ProdTypeFullName AS TypeName"
                   L" FROM T_ProdStock L CROSS JOIN V_PRODLISTEX P ON P.ProdID=L.ProdID AND P.ProdItemID=L.ProdItemID"
                   L" WHERE %s AND L.Count<>0%s",
                   RangeCondition(L"+L.", start, end).GetString(), filter.GetString());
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
                                       const CString& end)
{
    // The keyword as passed, blanks included.
    CString products = L"SELECT ProdID, ProdItemID, ProdName, ProdCode, Img, SKUID, SKUVal, SKUValName, UnitName, "
                       L"IFNULL(CostPrice,0) AS CostPrice FROM V_PRODLISTEX WHERE Status='1' AND (TypeFlag&16)=0";
    products += CategoryCondition(typeID, L"TypeID");
    if (!keyword.IsEmpty()) products += KeywordCondition(keyword, L"");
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
                  L"FROM V_PRODLISTEX WHERE (TypeFlag&16)=0 AND Status='1' "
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
