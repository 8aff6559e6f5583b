// The print rows (table B_PURBILL of the print database) of a purchase bill
// or order, as statements the caller runs in one transaction of that
// database. Every value is quoted: a name with a single quote prints.
#include "SupplierBll.h"

#include "DBAdapter.h"
#include "SqlEscape.h"
#include "Util.h"

namespace {

// Turns a stored bill or order into SQL statements for the print table and runs none of them
// itself. One query joins header, lines, product, unit and company; the first statement then
// empties B_PURBILL and one insert follows for each line, repeating the header values. The flag
// bill selects the pair of tables and adds the CompanyMobile column. The result is 0, with the
// list untouched, when the code has no printable line, and 1 otherwise.
int MakePrintData(std::vector<CString>& statements, LPCTSTR szCode, bool bill)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    CString extendCols, extendVals;
    // Columns and values are emptied together, because one without the other would unbalance the
    // insert.
    if (!db.GetBillExtendSql(szCode, extendCols, extendVals)) {
        extendCols.Empty();
        extendVals.Empty();
    }
    CString sql;
    // The Print names keep joined columns apart from the header columns of B.*, such as the line's
    // Remark from the bill's.
    sql.Format(L"SELECT B.*,S.Tel AS PrintTel,S.QQ AS PrintQQ,S.Addr AS PrintAddr,S.Email AS PrintMobile,"
               L"(IFNULL(S.InitAmount,0)+IFNULL(S.CurAmount,0)) AS PrintOwe,(IFNULL(S.InitBalAmount,0)+"
               L"IFNULL(S.BalanceAmount,0)) AS PrintBal,A.ProdName AS PrintProdName,E.ProdCode AS PrintProdCode,"
               L"A.ProdCount AS PrintCount,E.UnitName AS PrintUnit,A.ProdPrice AS PrintPrice,A.ProdShowCount AS "
               L"PrintShowCount,D.UnitName AS PrintShowUnit,A.ProdShowPrice AS PrintShowPrice,A.ProdDiscountRate*100.0 "
               L"AS PrintRate,A.ProdDiscountPrice AS PrintDisPrice,A.ProdAmount AS PrintAmount,A.Remark AS PrintRemark,"
               L"E.SKUVal AS PrintSKUVal,E.ProdSup AS PrintSup FROM %s A INNER JOIN %s B ON A.PurID=B.PurID INNER JOIN "
               L"V_PRODLISTEX E ON A.ProdCode=E.ProdID AND A.ProdItemID=E.ProdItemID LEFT JOIN T_Unit D ON "
               L"A.ProdShowUnitCode=D.UnitID LEFT JOIN T_Customer S ON A.CompanyCode=S.CustCode WHERE A.IsSystem=0 AND "
               L"A.PurBillCode='%s' ORDER BY A.ID",
               bill ? L"T_PurchaseList" : L"T_PurOrderItem", bill ? L"T_Purchase" : L"T_PurOrderMain",
               SqlEscape(szCode).GetString());
    CppSQLite3Query q = db.ExecQuery(sql);
    if (q.eof()) return 0;
    // Must stay first in the list, or it would remove the new rows. It is added only once a line
    // is found.
    statements.emplace_back(L"DELETE FROM B_PURBILL;");
    const CString titles = CUtil::GetMemoryValue(L"SKUVAL");
    const CString user = CUtil::GetMemoryValue(L"_CURUSERNAME");
    for (int n = 1; !q.eof(); q.nextRow(), ++n) {
        // Holds q by reference, so it reads the row the loop stands on. A null column becomes an
        // empty quoted text, and numbers are quoted as well.
        auto v = [&q](LPCTSTR column) { return L"'" + SqlEscape(q.getStringField(column, L"")) + L"'"; };
        CString sku = q.getStringField(L"PrintSKUVal", L"");
        sku.Trim();
        CString s[8];
        // Splits the line's SKU text into eight values by the titles in memory, one for each of
        // SKUVal0 to SKUVal7.
        CUtil::GetSKUPropValByTitle(sku, titles, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]);
        CString skuVals;
        // Each value brings its own leading comma, so the block can follow SendAddr directly.
        for (const CString& one : s) skuVals += L",'" + SqlEscape(one) + L"'";
        CString index;
        index.Format(L"'%d'", n);
        // Names and values are built in parallel and must keep the same order. A new column needs
        // its value at the same place in the lists below.
        CString insert = L"INSERT INTO B_PURBILL(IndexNo,CompanyName,CompanyTel,CompanyQQ,CompanyAddr,";
        if (bill) insert += L"CompanyMobile,";
        insert += L"CompanyOweAmount,CompanyBalAmount,BillCode,ClientBillCode,BillDate,ProdName,ProdCode,ProdCount,"
                  L"UnitName,ProdPrice,ProdShowCount,ShowUnitName,MuUnitCount,MuUnitName,ProdShowPrice,ProdDiscountRate,"
                  L"ProdDiscountPrice,ProdAmount,ItemRemark,BillAmount,DiscountRate,DiscountAmount,GetAmount,Remark,"
                  L"SendAddr,SKUVal0,SKUVal1,SKUVal2,SKUVal3,SKUVal4,SKUVal5,SKUVal6,SKUVal7,UserName,MakeUserName,"
                  L"ProdSup" +
                  extendCols + L") VALUES (" + index + L"," + v(L"CompanyName") + L"," + v(L"PrintTel") + L"," +
                  v(L"PrintQQ") + L"," + v(L"PrintAddr") + L",";
        // Pairs with the CompanyMobile name added above; both must depend on the same flag.
        if (bill) insert += v(L"PrintMobile") + L",";
        // The shown count and unit are written twice, the second time for MuUnitCount and
        // MuUnitName.
        insert += v(L"PrintOwe") + L"," + v(L"PrintBal") + L"," + v(L"BillCode") + L"," + v(L"ClientBillCode") + L"," +
                  v(L"BillDate") + L"," + v(L"PrintProdName") + L"," + v(L"PrintProdCode") + L"," + v(L"PrintCount") +
                  L"," + v(L"PrintUnit") + L"," + v(L"PrintPrice") + L"," + v(L"PrintShowCount") + L"," +
                  v(L"PrintShowUnit") + L"," + v(L"PrintShowCount") + L"," + v(L"PrintShowUnit") + L"," +
                  v(L"PrintShowPrice") + L"," + v(L"PrintRate") + L"," + v(L"PrintDisPrice") + L"," +
                  v(L"PrintAmount") + L"," + v(L"PrintRemark") + L"," + v(L"BillAmount") + L"," + v(L"DiscountRate") +
                  L"," + v(L"DiscountAmount") + L"," + v(L"GetAmount") + L"," + v(L"Remark") + L"," + v(L"SendAddr") +
                  skuVals + L"," + v(L"UserName") + L",'" + SqlEscape(user) + L"'," + v(L"PrintSup") + extendVals +
                  L");";
        statements.push_back(insert);
    }
    return 1;
}

} // namespace

// Reads T_Purchase with T_PurchaseList. The caller must run the statements in list order.
int CSupplierBll::MakePurBillPrintData(std::vector<CString>& statements, LPCTSTR szBillCode)
{
    return MakePrintData(statements, szBillCode, true);
}

// Reads T_PurOrderMain with T_PurOrderItem and fills the same print table, so its rows replace
// those of a bill printed before.
int CSupplierBll::MakePurOrderPrintData(std::vector<CString>& statements, LPCTSTR szBillCode)
{
    return MakePrintData(statements, szBillCode, false);
}
