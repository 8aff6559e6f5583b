// Reading one sale order for its editor, its shipping and the sale bill that
// delivers against it, and moving its status on.
#include "CustomerBLL.h"

#include "CustomerBLLSaleQueryCommon.h"
#include "DBAdapter.h"
#include "SuperLog.h"

#include <cwchar>

namespace {

// A null id becomes 0, and text is read only up to its first non-digit: "12x" gives 12 and "abc"
// gives 0. A bad id is therefore not refused here but looked up as order 0.
int OrderQueryID(LPCTSTR szID) { return szID ? static_cast<int>(std::wcstol(szID, nullptr, 10)) : 0; }

// A look-up that fails is logged with its statement and answers no rows.
CppSQLite3Query LoggedQuery(const wchar_t* who, const CString& sql, std::initializer_list<CppSQLite3Value> values)
{
    // Only opening the query is covered. What is raised while the caller moves through the
    // returned rows goes to that caller.
    try {
        return CDBAdapter::GetInstance()->QueryBound(sql, values);
    } catch (CppSQLite3Exception&) {
        // The statement is logged with its question marks; the bound values, such as the order id,
        // are not in the log.
        CString log;
        log.Format(L"%s_Error SQL:%s", who, sql.GetString());
        CSuperLog::WriteLog(log, 1, true);
        return CppSQLite3Query();
    }
}

// The product of a line, looked up per line: a join with the product view
// would build the whole view for every order.
const wchar_t kOrderProd[] = L" FROM V_PRODLISTEX WHERE ProdID=a.ProdID AND ProdItemID=a.ProdItemID LIMIT 1)";

} // namespace

// The status is held on the head and again on each line, so both tables are written. The head goes
// first and decides the result: when no head row changes, the answer is 0 and the lines stay as
// they were. The count of changed lines is ignored, so an order without lines still answers 1.
int CCustomerBLL::SetSaleOrderStatus(LPCTSTR szOrderID, int nStatus)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const int id = OrderQueryID(szOrderID);
    if (db.ExecBound(L"UPDATE T_SaleOrderMain SET OrderStatus=? WHERE OrderID=?;", {nStatus, id}) <= 0) return 0;
    db.ExecBound(L"UPDATE T_SaleOrderItem SET OrderStatus=? WHERE OrderID=?;", {nStatus, id});
    return 1;
}

// Reads the head alone. Unlike the queries below it does not go through LoggedQuery, so a database
// error reaches the caller.
CppSQLite3Query CCustomerBLL::GetSaleOrderQ(LPCTSTR szOrderID)
{
    return CDBAdapter::GetInstance()->QueryBound(L"SELECT * FROM T_SaleOrderMain WHERE OrderID=?",
                                                  {OrderQueryID(szOrderID)});
}

// Gives one row per line, with the head's columns repeated on each. Lines with a nonzero IsSystem
// are left out, and an order with no other lines gives no rows at all, not even its head.
CppSQLite3Query CCustomerBLL::GetSaleOrderBillDetailQ(LPCTSTR szOrderID)
{
    // The head also has columns such as OrderCount, so the line's own come out as ItemOrderCount
    // and the like. LineExtendColumns has to bring its leading comma, as none is written before
    // it. kOrderProd closes the bracket opened before each SELECT and refers to alias a, which
    // must stay the line table. The discount rate is scaled here: a stored 0.9 comes out as 90.
    // The amount owed is 0 when the customer is not found or either part is null. AccountID comes
    // from the receipt with the lowest ID, and a blank bill code matches none.
    const CString sql =
        L"SELECT b.*,ex.CurID AS CurID,ex.CurName AS CurName,ex.ExRate AS ExRate" +
        vel::salequery::LineExtendColumns(L"lex") +
        L",IFNULL((SELECT TypeFlag" + kOrderProd + L",0) AS TypeFlag,a.ID AS ItemID,a.ProdID AS ProdID,"
        L"a.ProdName AS ProdName,a.ProdSearchCode AS ProdSearchCode,a.ProdProperty AS ProdProperty,"
        L"IFNULL((SELECT ProdCode" + kOrderProd + L",'') AS ProdCode,a.OrderCount AS ItemOrderCount,"
        L"a.RecCount AS ItemRecCount,IFNULL(c.UnitName,'') AS UnitName,IFNULL(d.UnitName,'') AS ShowUnitName,"
        L"a.Coefficient AS Coefficient,a.ProdCount AS ProdCount,a.ProdShowCount AS ProdShowCount,"
        L"a.ProdPrice AS ProdPrice,a.ProdShowPrice AS ProdShowPrice,IFNULL(f.Tel,'') AS CompanyTel,"
        L"IFNULL(f.QQ,'') AS CompanyQQ,IFNULL(f.Addr,'') AS CompanyAddr,"
        L"IFNULL(f.InitAmount+f.CurAmount,0) AS CompanyOweAmount,IFNULL(f.BalanceAmount,0) AS CompanyBalAmount,"
        L"a.ProdAmount AS ProdAmount,a.ProdDiscountPrice AS ProdDiscountPrice,"
        L"a.ProdDiscountRate*100 AS ProdDiscountRate,a.Remark AS ItemRemark,a.RowID AS RowID,"
        L"a.ProdItemID AS ProdItemID,a.ProdPicture AS ProdPicture,"
        L"IFNULL((SELECT SKUVal" + kOrderProd + L",'') AS SKUVal,IFNULL((SELECT Img" + kOrderProd + L",'') AS Img,"
        L"IFNULL((SELECT AccountID FROM T_Receipts WHERE BillCode=b.BillCode AND BillCode<>'' ORDER BY ID LIMIT 1),'')"
        L" AS AccountID "
        L"FROM T_SaleOrderItem a INNER JOIN T_SaleOrderMain b ON a.OrderID=b.OrderID "
        L"LEFT JOIN T_Unit c ON a.ProdUnitCode=c.UnitID LEFT JOIN T_Unit d ON a.ProdShowUnitCode=d.UnitID "
        L"LEFT JOIN T_Customer f ON b.CompanyCode=f.CustCode "
        L"LEFT JOIN T_BillExtend ex ON ex.BillID=b.BillCode "
        L"LEFT JOIN T_BillListExtend lex ON lex.BillID=b.BillCode AND lex.BillItemID=a.ID "
        L"WHERE a.OrderID=? AND a.IsSystem=0 ORDER BY a.ID";
    return LoggedQuery(L"CCustomerBLL::GetSaleOrderBillDetailQ", sql, {OrderQueryID(szOrderID)});
}

// Keeps the IsSystem lines that the detail query drops. Keys, status and customer are taken from
// the line itself; the head supplies only SendAddr, yet a line without a head is still dropped by
// the inner join.
CppSQLite3Query CCustomerBLL::GetSaleOrder2BillItem(LPCTSTR szOrderID)
{
    // The discount rate is passed on as stored, so 0.9 stays 0.9 here. The CString around
    // kOrderProd is needed because two plain wide strings cannot be joined with +.
    const CString sql =
        L"SELECT a.FileKey AS FileKey,a.MD5 AS MD5,a.OrderID AS OrderID,a.OrderStatus AS OrderStatus,"
        L"a.AuditStatus AS AuditStatus,a.BillCode AS BillCode,a.CompanyCode AS CompanyCode,"
        L"a.CompanyName AS CompanyName,a.ProdID AS ProdID,a.ProdItemID AS ProdItemID,a.ProdName AS ProdName,"
        L"a.ProdSearchCode AS ProdSearchCode,a.ProdProperty AS ProdProperty,a.ProdPicture AS ProdPicture,"
        L"a.BillDate AS BillDate,IFNULL(c.UnitName,'') AS UnitName,IFNULL(d.UnitName,'') AS ShowUnitName,"
        L"a.Coefficient AS Coefficient,a.ProdCount AS ProdCount,a.ProdShowCount AS ProdShowCount,"
        L"a.ProdPrice AS ProdPrice,a.ProdShowPrice AS ProdShowPrice,a.ProdAmount AS ProdAmount,"
        L"a.ProdDiscountPrice AS ProdDiscountPrice,a.ProdDiscountRate AS ProdDiscountRate,"
        L"a.OrderCount AS OrderCount,a.RecCount AS RecCount,a.PurItemID AS PurItemID,a.Remark AS Remark,"
        L"a.RowID AS RowID,IFNULL((SELECT TypeFlag" + CString(kOrderProd) + L",0) AS TypeFlag,"
        L"IFNULL((SELECT Img" + kOrderProd + L",'') AS Img" + vel::salequery::LineExtendColumns(L"lex") +
        L",IFNULL(b.SendAddr,'') AS SendAddr "
        L"FROM T_SaleOrderItem a INNER JOIN T_SaleOrderMain b ON a.OrderID=b.OrderID "
        L"LEFT JOIN T_Unit c ON a.ProdUnitCode=c.UnitID LEFT JOIN T_Unit d ON a.ProdShowUnitCode=d.UnitID "
        L"LEFT JOIN T_BillListExtend lex ON lex.BillID=a.BillCode AND lex.BillItemID=a.ID "
        L"WHERE a.OrderID=? ORDER BY a.ID";
    return LoggedQuery(L"CCustomerBLL::GetSaleOrder2BillItem", sql, {OrderQueryID(szOrderID)});
}

// Finds a line by its text key, without an order id or a head. SaveSaleOrderBill makes a missing
// key from the file key and the line's index, so the third line under key K gets "K-2". Nothing
// limits the result to one row.
CppSQLite3Query CCustomerBLL::GetOrderItemExtDataByRowID(LPCTSTR szRowID)
{
    const CString sql = L"SELECT a.RowID AS RowID,a.ID AS ItemID,a.ProdID AS ProdID,a.ProdItemID AS ProdItemID,"
                        L"IFNULL((SELECT TypeFlag" + CString(kOrderProd) + L",0) AS TypeFlag" +
                        vel::salequery::LineExtendColumns(L"lex") +
                        L" FROM T_SaleOrderItem a "
                        L"LEFT JOIN T_BillListExtend lex ON lex.BillID=a.BillCode AND lex.BillItemID=a.ID "
                        L"WHERE a.RowID=?";
    // The key is bound as text, not through OrderQueryID, which would cut it at the first
    // non-digit.
    return LoggedQuery(L"CCustomerBLL::GetOrderItemExtDataByRowID", sql, {CString(szRowID ? szRowID : L"")});
}
