// Print data of sale bills, quotations and sale orders: the statements that
// fill B_SALEBILL of the print database, one row per bill line.
#include "CustomerBLL.h"

#include "CustomerBLLSaleQueryCommon.h"
#include "DBAdapter.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"

using vel::salequery::DB;

namespace {

// The columns of a print row in the order written. Every kind reads them by
// these names from its line query, except the few made here.
const wchar_t* const kPrintColumns[] = {
    L"IndexNo",      L"CompanyName",     L"CompanyTel",       L"CompanyQQ",        L"CompanyAddr",
    L"CompanyMobile", L"CompanyOweAmount", L"CompanyBalAmount", L"BillCode",        L"ClientBillCode",
    L"BillDate",     L"SaleContent",     L"ProdCode",         L"SaleCount",        L"UnitName",
    L"SalePrice",    L"SaleShowCount",   L"ShowUnitName",     L"MuUnitCount",      L"MuUnitName",
    L"SaleShowPrice", L"SaleDiscountRate", L"SaleDiscountPrice", L"SaleAmount",     L"ItemRemark",
    L"BillAmount",   L"DiscountRate",    L"DiscountAmount",   L"GetAmount",        L"Remark",
    L"SendAddr",     L"VipCard",         L"CurScore",         L"Score",            L"SaleProperty",
    L"SKUVal0",      L"SKUVal1",         L"SKUVal2",          L"SKUVal3",          L"SKUVal4",
    L"SKUVal5",      L"SKUVal6",         L"SKUVal7",          L"SecUnitName",      L"SecCount",
    L"SecPrice",     L"AddAmount",       L"FreeAmount",       L"LeaveAmount",      L"StartDate",
    L"EndDate",      L"UserName",        L"MakeUserName",     L"ProdSNO",          L"PaymentType",
    L"LogisticsName", L"ProdSup",    L"CashTendered"};

// The differences between the bill kinds. A column switched on here must be supplied by the kind's
// line query, except MakeUserName, which comes from memory. withTendered has a default, so kinds
// without it may leave it out of their braces.
struct PrintKind {
    bool withMobile;   // CompanyMobile is written
    bool withMaker;    // MakeUserName is written
    bool muFromRate;   // MuUnitCount = SaleCount / MuRate of the query
    bool withTendered = false; // CashTendered is written
};

// The line-extension and product columns every kind reads the same way.
const wchar_t* const kCommonLineColumns =
    L"lex.SKUVal0 AS SKUVal0,lex.SKUVal1 AS SKUVal1,lex.SKUVal2 AS SKUVal2,lex.SKUVal3 AS SKUVal3,"
    L"lex.SKUVal4 AS SKUVal4,lex.SKUVal5 AS SKUVal5,lex.SKUVal6 AS SKUVal6,lex.SKUVal7 AS SKUVal7,"
    L"lex.SecUnitName AS SecUnitName,lex.SecCount AS SecCount,lex.SecPrice AS SecPrice,lex.AddAmount AS AddAmount,"
    L"lex.FreeAmount AS FreeAmount,lex.LeaveAmount AS LeaveAmount,lex.StartDate AS StartDate,"
    L"lex.EndDate AS EndDate,e.ProdCode AS ProdCode,e.ProdSup AS ProdSup,f.Tel AS CompanyTel,f.QQ AS CompanyQQ,"
    L"f.Addr AS CompanyAddr,f.VipCard AS VipCard,(IFNULL(f.InitScore,0)+IFNULL(f.CurScore,0)) AS CurScore,"
    L"(IFNULL(f.InitAmount,0)+IFNULL(f.CurAmount,0)) AS CompanyOweAmount,b.CompanyName AS CompanyName,"
    L"b.BillCode AS BillCode,b.ClientBillCode AS ClientBillCode,b.BillDate AS BillDate,b.BillAmount AS BillAmount,"
    L"b.DiscountRate AS DiscountRate,b.DiscountAmount AS DiscountAmount,b.Remark AS Remark,b.SendAddr AS SendAddr,"
    L"b.UserName AS UserName,a.Remark AS ItemRemark,c.UnitName AS UnitName,d.UnitName AS ShowUnitName";

// Runs the line query and turns its rows into the statements; 0 when the
// query yields no row.
int BuildPrintRows(CStringArray& arrSql, LPCTSTR szBillCode, const CString& sql, const PrintKind& kind)
{
    // Extra columns and their values from the bill's extension. Both are put straight behind the
    // fixed lists, so each has to bring its own leading comma or be empty.
    CString strExtCols, strExtVals;
    try {
        DB()->GetBillExtendSql(szBillCode, strExtCols, strExtVals);
    } catch (CppSQLite3Exception&) {
        // A failed extension does not stop the print. Both strings are cleared because a column
        // list without matching values would break every insert.
        strExtCols.Empty();
        strExtVals.Empty();
    }
    // Looked up once, since the maker and the decimals are the same for all lines of the bill.
    const CString strMaker = CUtil::GetMemoryValue(L"_CURUSERNAME");
    const int nCountDot = CUtil::GetCountDecimalDot();

    CString strCols;
    // The column list is the same for every row and built once. It has to skip exactly the columns
    // that the value loop below skips; otherwise values would land in the wrong columns or the
    // counts would differ.
    for (const wchar_t* col : kPrintColumns) {
        if ((!kind.withMobile && wcscmp(col, L"CompanyMobile") == 0) ||
            (!kind.withMaker && wcscmp(col, L"MakeUserName") == 0) ||
            (!kind.withTendered && wcscmp(col, L"CashTendered") == 0))
            continue;
        if (!strCols.IsEmpty()) strCols += L",";
        strCols += col;
    }

    CppSQLite3Query q = DB()->ExecQuery(sql);
    int nIndex = 0;
    for (; !q.eof(); q.nextRow()) {
        // The old print rows are cleared by the first statement, and only when the bill has a
        // line. A bill without lines leaves arrSql empty and thus the print table untouched.
        if (nIndex == 0) arrSql.Add(L"DELETE FROM B_SALEBILL;");
        ++nIndex;
        CString strVals;
        for (const wchar_t* col : kPrintColumns) {
            CString val;
            if (wcscmp(col, L"IndexNo") == 0) {
                // Lines are numbered from 1 in the order of the query, so sorting by name also
                // changes the printed numbers.
                val.Format(L"%d", nIndex);
            } else if (wcscmp(col, L"CompanyMobile") == 0) {
                // The continue leaves out the comma too, as the separator is added only after a
                // value has been made.
                if (!kind.withMobile) continue;
                val = q.getStringField(col, L"");
            } else if (wcscmp(col, L"CashTendered") == 0) {
                if (!kind.withTendered) continue;
                val = q.getStringField(col, L"");
            } else if (wcscmp(col, L"MakeUserName") == 0) {
                if (!kind.withMaker) continue;
                // The user now logged in, not the UserName stored with the bill.
                val = strMaker;
            } else if (wcscmp(col, L"MuUnitCount") == 0 && kind.muFromRate) {
                // MuRate is a helper column of the sale query and is not printed. 24 pieces with a
                // rate of 12 print as 2; a rate of zero or less is replaced by 1, so the count
                // stays as it is and nothing is divided by zero.
                double dRate = q.getFloatField(L"MuRate", 1.0);
                if (dRate <= 0) dRate = 1.0;
                val = CUtil::GetFormatString(q.getFloatField(L"SaleCount", 0.0) / dRate, nCountDot, 0);
            } else {
                // The default case: the query has to return a column under exactly this name, so a
                // new entry in kPrintColumns needs an alias in the query of each kind that prints
                // it.
                val = q.getStringField(col, L"");
            }
            if (!strVals.IsEmpty()) strVals += L",";
            // Numbers are quoted as well, so a column is written the same way whatever its type;
            // an empty value becomes ''.
            strVals += L"'" + SqlEscape(val) + L"'";
        }
        CString strInsert;
        strInsert.Format(L"INSERT INTO B_SALEBILL(%s%s) VALUES(%s%s);", strCols.GetString(), strExtCols.GetString(),
                         strVals.GetString(), strExtVals.GetString());
        arrSql.Add(strInsert);
    }
    // The result is a yes or no, not the number of lines.
    return nIndex > 0 ? 1 : 0;
}

// Quotations and sale orders log their failures under the same text.
int BuildOrLog(CStringArray& arrSql, LPCTSTR szBillCode, const CString& sql, const PrintKind& kind)
{
    // BuildPrintRows may throw after it has added statements. They are dropped, because running
    // the DELETE with only some of the inserts would leave an incomplete bill in the print table.
    try {
        return BuildPrintRows(arrSql, szBillCode, sql, kind);
    } catch (CppSQLite3Exception& e) {
        arrSql.RemoveAll();
        CString strLog;
        strLog.Format(L"GetProdSKUList ERROR :%s", e.errorMessage());
        CSuperLog::WriteLog(strLog, 1, true);
        return 0;
    }
}

} // namespace

// Fills arrSql with the statements for one sale bill; running them is left to the caller. Returns
// 1 when there are lines and 0 for an empty bill or a failed query, in which case arrSql is empty.
int CCustomerBLL::MakeSaleBillPrintData(CStringArray& arrSql, LPCTSTR szBillCode)
{
    using namespace vel::salequery;
    arrSql.RemoveAll();
    CString sql;
    // Product and units are inner joins, so a line needs all of them to be printed, while
    // customer, extension and multi-unit may be missing. The multi-unit subquery is grouped by
    // ProdID so that a product with several larger units does not print its line several times;
    // without one, the rate is 1 and the name that of the line's own unit. For Score, an amount of
    // 250 at 100 per point gives round(2.5-0.5), which is 2.
    sql.Format(L"SELECT %s,f.Email AS CompanyMobile,"
               L"(IFNULL(f.InitBalAmount,0)+IFNULL(f.BalanceAmount,0)) AS CompanyBalAmount,"
               L"a.SaleContent AS SaleContent,a.SaleCount AS SaleCount,a.SalePrice AS SalePrice,"
               L"a.SaleShowCount AS SaleShowCount,IFNULL(mu.ExRate,1) AS MuRate,"
               L"IFNULL(mun.UnitName,c.UnitName) AS MuUnitName,a.SaleShowPrice AS SaleShowPrice,"
               L"a.SaleDiscountRate*100 AS SaleDiscountRate,a.SaleDiscountPrice AS SaleDiscountPrice,"
               L"a.SaleAmount AS SaleAmount,b.GetAmount AS GetAmount,round(b.GetAmount/%.06lf-0.5) AS Score,"
               L"a.SaleProperty AS SaleProperty,a.ProdSNO AS ProdSNO,b.PaymentType AS PaymentType,"
               L"b.LogisticsName AS LogisticsName,"
               // The cash a cashier was handed: what the till kept and the change given back.
               L"(SELECT IFNULL(x.Num14,0)+IFNULL(x.Num20,0) FROM T_BillExtend x WHERE x.BillID=b.BillCode LIMIT 1) "
               L"AS CashTendered "
               L"FROM T_SaleList a INNER JOIN T_Sale b ON a.SaleID=b.SaleID "
               L"INNER JOIN V_PRODLISTEX e ON a.SaleCode=e.ProdID AND a.SaleItemID=e.ProdItemID "
               L"INNER JOIN T_Unit c ON a.SaleUnitCode=c.UnitID INNER JOIN T_Unit d ON a.SaleShowUnitCode=d.UnitID "
               L"LEFT JOIN T_Customer f ON b.CompanyCode=f.CustCode "
               L"LEFT JOIN T_BillListExtend lex ON lex.BillID=b.BillCode AND lex.BillItemID=a.ID "
               L"LEFT JOIN (SELECT * FROM T_MultiUnit WHERE  UnitID<>MuUnitID GROUP BY ProdID ORDER BY ID DESC) mu "
               L"ON mu.ProdID=a.SaleCode LEFT JOIN T_Unit mun ON mu.MuUnitID=mun.UnitID "
               L"WHERE a.SaleBillCode='%s' AND a.IsSystem=0 %s",
               kCommonLineColumns, AmountPerPoint(), SqlEscape(szBillCode).GetString(),
               SortLinesByName() ? L"order by a.SaleContent" : L"");
    try {
        // All four switches are on: this query supplies CompanyMobile, CashTendered and the MuRate
        // from which the multi-unit count is worked out.
        return BuildPrintRows(arrSql, szBillCode, sql, {true, true, true, true});
    } catch (CppSQLite3Exception&) {
        arrSql.RemoveAll();
        return 0;
    }
}

// A quotation has no payment, points, serial numbers or logistics. The query returns constants for
// them, because BuildPrintRows reads these columns for every kind.
int CCustomerBLL::MakeSaleOfferPrintData(CStringArray& arrSql, LPCTSTR szBillCode)
{
    using namespace vel::salequery;
    arrSql.RemoveAll();
    CString sql;
    // MuUnitCount and MuUnitName repeat the shown count and unit, so no rate is needed and
    // muFromRate stays off.
    sql.Format(L"SELECT %s,f.BalanceAmount AS CompanyBalAmount,a.ProdName AS SaleContent,a.ProdCount AS SaleCount,"
               L"a.ProdPrice AS SalePrice,a.ProdShowCount AS SaleShowCount,a.ProdShowCount AS MuUnitCount,"
               L"d.UnitName AS MuUnitName,a.ProdShowPrice AS SaleShowPrice,'1.00' AS SaleDiscountRate,"
               L"a.ProdShowPrice AS SaleDiscountPrice,a.ProdAmount AS SaleAmount,'0' AS GetAmount,'0' AS Score,"
               L"a.ProdProperty AS SaleProperty,'' AS ProdSNO,'' AS PaymentType,'' AS LogisticsName "
               L"FROM T_SaleOfferItem a INNER JOIN T_SaleOfferMain b ON a.SaleID=b.SaleID "
               L"INNER JOIN V_PRODLISTEX e ON a.ProdID=e.ProdID AND a.ProdItemID=e.ProdItemID "
               L"INNER JOIN T_Unit c ON a.ProdUnitCode=c.UnitID INNER JOIN T_Unit d ON a.ProdShowUnitCode=d.UnitID "
               L"LEFT JOIN T_Customer f ON b.CompanyCode=f.CustCode "
               L"LEFT JOIN T_BillListExtend lex ON lex.BillID=b.BillCode AND lex.BillItemID=a.ID "
               L"WHERE a.BillCode='%s' %s",
               kCommonLineColumns, SqlEscape(szBillCode).GetString(), SortLinesByName() ? L"order by a.ProdName" : L"");
    // Neither mobile, maker nor tendered cash is written; these columns are missing from the
    // insert altogether rather than filled with empty text.
    return BuildOrLog(arrSql, szBillCode, sql, {false, false, false});
}

// Lies between the other two: amount received and points are worked out as for a sale bill, while
// the multi-unit columns repeat the shown unit as in a quotation.
int CCustomerBLL::MakeSaleOrderPrintData(CStringArray& arrSql, LPCTSTR szBillCode)
{
    using namespace vel::salequery;
    arrSql.RemoveAll();
    CString sql;
    // The discount rate is stored as a fraction and printed as a percentage, 0.9 as 90. The
    // placeholders take the common columns, the amount per point, the bill number and the sort
    // clause, in that order; the arguments have to follow any change made here.
    sql.Format(L"SELECT %s,(IFNULL(f.InitBalAmount,0)+IFNULL(f.BalanceAmount,0)) AS CompanyBalAmount,"
               L"a.ProdName AS SaleContent,a.ProdCount AS SaleCount,a.ProdPrice AS SalePrice,"
               L"a.ProdShowCount AS SaleShowCount,a.ProdShowCount AS MuUnitCount,d.UnitName AS MuUnitName,"
               L"a.ProdShowPrice AS SaleShowPrice,a.ProdDiscountRate*100 AS SaleDiscountRate,"
               L"a.ProdDiscountPrice AS SaleDiscountPrice,a.ProdAmount AS SaleAmount,b.GetAmount AS GetAmount,"
               L"round(b.GetAmount/%.06lf-0.5) AS Score,a.ProdProperty AS SaleProperty,'' AS ProdSNO,"
               L"'' AS PaymentType,'' AS LogisticsName "
               L"FROM T_SaleOrderItem a INNER JOIN T_SaleOrderMain b ON a.OrderID=b.OrderID "
               L"INNER JOIN V_PRODLISTEX e ON a.ProdID=e.ProdID AND a.ProdItemID=e.ProdItemID "
               L"INNER JOIN T_Unit c ON a.ProdUnitCode=c.UnitID INNER JOIN T_Unit d ON a.ProdShowUnitCode=d.UnitID "
               L"LEFT JOIN T_Customer f ON b.CompanyCode=f.CustCode "
               L"LEFT JOIN T_BillListExtend lex ON lex.BillID=b.BillCode AND lex.BillItemID=a.ID "
               L"WHERE a.BillCode='%s' %s",
               kCommonLineColumns, AmountPerPoint(), SqlEscape(szBillCode).GetString(),
               SortLinesByName() ? L"order by a.ProdName" : L"");
    // Only the maker is switched on. It comes from memory, so the query needs no column for it.
    return BuildOrLog(arrSql, szBillCode, sql, {false, true, false});
}
