// Reading stored sale bills: a bill with its lines, its card payments, its
// neighbours by number, free line queries and settings with a default.
#include "CustomerBLL.h"

#include "CustomerBLLCustCommon.h"
#include "CustomerBLLSaleQueryCommon.h"
#include "DBAdapter.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"

#include <cwchar>

using vel::salequery::DB;

namespace vel::salequery {

CDBAdapter* DB() { return CDBAdapter::GetInstance(); }

int QueryInt(const CString& sql)
{
    // No row and a NULL column both end as 0, so a caller can't tell them from a stored 0.
    // CheckLowSalePrice counts on this: a count of 0 is its failure.
    CppSQLite3Query q = DB()->ExecQuery(sql);
    return q.eof() ? 0 : q.getIntField(0, 0);
}

double AmountPerPoint()
{
    // Text that doesn't start with a number is read as 0 and so ends as 1 below, while "10" gives
    // one point per 10 of the bill's amount.
    const CString strRate = CUtil::GetVelClientINIVal(L"SYSCONFIG", L"AMOUNTTOSCORE", L"1");
    const double dRate = std::wcstod(strRate.GetString(), nullptr);
    // A rate of 0 or less would divide by zero: such a shop counts 1 a point.
    return dRate > 0 ? dRate : 1.0;
}

bool SortLinesByName()
{
    // Only the exact text "1" sorts by name. With any other value GetSaleBillDetailQ adds no ORDER
    // BY, and the line order is left to SQLite.
    CCustomerBLL bll;
    return bll.GetSysSetting(L"SaleItemOrder", L"1") == L"1";
}

CString LineExtendColumns(LPCTSTR szAlias)
{
    // Each name goes out with its own leading comma, as in ",lex.SKUVal0 AS SKUVal0", so the
    // result must follow a finished column in the select list. The plain alias lets readers ask
    // for SKUVal0 without the table's alias.
    static const wchar_t* const kCols[] = {L"BillListExID", L"SKUVal0",    L"SKUVal1",  L"SKUVal2",   L"SKUVal3",
                                           L"SKUVal4",      L"SKUVal5",    L"SKUVal6",  L"SKUVal7",   L"SecUnitID",
                                           L"SecUnitName",  L"SecCount",   L"SecPrice", L"AddAmount", L"FreeAmount",
                                           L"LeaveAmount",  L"StartDate",  L"EndDate"};
    CString out;
    for (const wchar_t* c : kCols) {
        CString one;
        one.Format(L",%s.%s AS %s", szAlias, c, c);
        out += one;
    }
    return out;
}

} // namespace vel::salequery

// Gives one row per line of the bill, with the bill's own columns (b.*) repeated on each. The
// select starts from the lines, so a bill without lines yields no row even though its header
// exists.
CppSQLite3Query CCustomerBLL::GetSaleBillDetailQ(LPCTSTR szSaleID)
{
    using namespace vel::salequery;
    // The product of each line, looked up per line: a join with the product
    // view would build the whole view for every bill.
    const wchar_t* const kProdSel = L"SELECT";
    // This tail refers to the outer line's alias a, so it only works inside a select over
    // T_SaleList a. It is used for TypeFlag, ProdCode and Img; when the product is gone the
    // subquery is NULL and the IFNULL around it supplies 0 or ''.
    const wchar_t* const kProdWhere = L" FROM V_PRODLISTEX WHERE ProdID=a.SaleCode AND ProdItemID=a.SaleItemID LIMIT 1";
    CString sql;
    // The arguments must keep the order of the placeholders: extension columns, two select/where
    // pairs, the rate, a third pair, the bill id, the sort. For a positive amount, Score drops the
    // fraction by rounding after taking off 0.5: 25.8 at 10 a point is 2.58, then 2.08, so 2
    // points.
    sql.Format(L"SELECT b.*,ex.CurID AS CurID,ex.CurName AS CurName,ex.ExRate AS ExRate%s,a.ID AS BillItemID,"
               L"a.SaleCode AS SaleCode,a.SaleContent AS SaleContent,a.SaleSearchCode AS SaleSearchCode,"
               L"a.SaleProperty AS SaleProperty,a.ProdSNO AS ProdSNO,IFNULL((%s TypeFlag%s),0) AS TypeFlag,"
               L"IFNULL((%s ProdCode%s),'') AS ProdCode,a.SaleCost AS SaleCost,a.Bonus AS Bonus,"
               L"a.DeductCount AS DeductCount,IFNULL(c.UnitName,'') AS UnitName,"
               L"IFNULL(d.UnitName,'') AS ShowUnitName,a.Coefficient AS Coefficient,a.SaleCount AS SaleCount,"
               L"a.SaleShowCount AS SaleShowCount,a.SalePrice AS SalePrice,a.SaleShowPrice AS SaleShowPrice,"
               L"a.RowID AS RowID,IFNULL(f.VipCard,'') AS VipCard,"
               L"IFNULL(f.InitScore+f.CurScore,0) AS CurScore,"
               L"round(b.GetAmount/%.06lf-0.5) AS Score,IFNULL(f.Tel,'') AS CompanyTel,"
               L"IFNULL(f.QQ,'') AS CompanyQQ,IFNULL(f.Addr,'') AS CompanyAddr,"
               L"IFNULL(f.InitAmount+f.CurAmount,0) AS CompanyOweAmount,IFNULL(f.BalanceAmount,0) AS CompanyBalAmount,"
               L"a.SaleAmount AS SaleAmount,a.SaleDiscountPrice AS SaleDiscountPrice,"
               L"a.SaleDiscountRate*100 AS SaleDiscountRate,a.Remark AS ItemRemark,a.SaleItemID AS SaleItemID,"
               L"IFNULL((%s Img%s),'') AS SalePicture "
               // Lines of a product, a unit or a customer deleted since still
               // load (with what is left of them): an editor that re-saves the
               // bill must not drop them.
               L"FROM T_SaleList a INNER JOIN T_Sale b ON a.SaleID=b.SaleID "
               L"LEFT JOIN T_Unit c ON a.SaleUnitCode=c.UnitID LEFT JOIN T_Unit d ON a.SaleShowUnitCode=d.UnitID "
               L"LEFT JOIN T_Customer f ON b.CompanyCode=f.CustCode "
               L"LEFT JOIN T_BillExtend ex ON ex.BillID=b.BillCode "
               L"LEFT JOIN T_BillListExtend lex ON lex.BillID=b.BillCode AND lex.BillItemID=a.ID "
               L"WHERE a.SaleID=%d AND a.IsSystem=0 %s",
               LineExtendColumns(L"lex").GetString(), kProdSel, kProdWhere, kProdSel, kProdWhere, AmountPerPoint(),
               kProdSel, kProdWhere, vel::cust::ToInt(szSaleID),
               SortLinesByName() ? L"order by a.SaleContent" : L"");
    // A failed query is logged with its full statement and comes back as an empty query, which the
    // caller sees just like a bill without lines.
    try {
        return DB()->ExecQuery(sql);
    } catch (CppSQLite3Exception& e) {
        CString strLog;
        strLog.Format(L"GetSaleBillDetailQ ERROR :%s:%s", sql.GetString(), e.errorMessage());
        CSuperLog::WriteLog(strLog, 1, true);
        return CppSQLite3Query();
    }
}

double CCustomerBLL::GetSaleBillCardPayAmount(LPCTSTR szSaleID)
{
    CString sql;
    sql.Format(L"select Sum(RecAmount) as RecAmount from T_Receipts where BillType=20 And AmountType=1 And BillID=%d "
               L"group by MainBillID",
               vel::cust::ToInt(szSaleID));
    try {
        CppSQLite3Query q = DB()->ExecQuery(sql);
        // Because of the GROUP BY, a bill with no matching receipt gives no row at all, not one
        // row with a NULL sum; that case is the 0.0 here.
        return q.eof() ? 0.0 : q.getFloatField(0);
    } catch (CppSQLite3Exception& e) {
        CString strLog;
        strLog.Format(L"GetSaleBillDetailQ ERROR :%s:%s", sql.GetString(), e.errorMessage());
        CSuperLog::WriteLog(strLog, 1, true);
        return 0.0;
    }
}

// The comparison is strict, so the given bill is never its own neighbour, and the code need not
// exist: with A1, A2 and A4 stored, A3 leads on to A4 and back to A2. No row means the end of the
// list. Database errors reach the caller.
CppSQLite3Query CCustomerBLL::GetSaleBillNeighbourQ(LPCTSTR szBillCode, int bNext)
{
    CString sql;
    if (bNext)
        sql.Format(L"SELECT SaleID,BillCode FROM T_Sale WHERE IsSystem=0 AND BillCode>'%s' ORDER BY BillCode ASC LIMIT 1;",
                   SqlEscape(szBillCode).GetString());
    else
        sql.Format(L"SELECT SaleID,BillCode FROM T_Sale WHERE IsSystem=0 AND BillCode<'%s' ORDER BY BillCode DESC LIMIT 1;",
                   SqlEscape(szBillCode).GetString());
    return DB()->ExecQuery(sql);
}

CppSQLite3Query CCustomerBLL::GetSaleListQ(LPCTSTR szSaleCode)
{
    const CString code(szSaleCode ? szSaleCode : L"");
    // The condition that is true for every row lets the filter be added with And. With a null or
    // empty code nothing is added and the whole table is returned.
    CString sql = L"Select * from T_SaleList where 1=1";
    if (!code.IsEmpty()) sql += L" And SaleCode='" + SqlEscape(code) + L"'";
    return DB()->ExecQuery(sql);
}

CppSQLite3Query CCustomerBLL::GetSaleListQByIDs(const std::vector<int>& ids)
{
    // The ids 3 and 7 become "3,7". An empty vector leaves "in()", which SQLite accepts and which
    // matches no row. An id given twice still returns its line once, and the rows don't follow the
    // order of the ids.
    CString list;
    for (int id : ids) list.AppendFormat(list.IsEmpty() ? L"%d" : L",%d", id);
    return DB()->ExecQuery(L"Select * from T_SaleList where ID in(" + list + L")");
}

CString CCustomerBLL::GetSysSetting(LPCTSTR szKey, LPCTSTR szDefault)
{
    return DB()->GetSysSetting(szKey, szDefault);
}
