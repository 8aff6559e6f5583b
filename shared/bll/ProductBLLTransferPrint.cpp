// CProductBLL: removing a transfer bill and reading it for printing.
#include "ProductBLL.h"

#include "ProductBLLProdCommon.h"

using namespace vel::prod;

// TRUE also when no row has the key, since the deletes' results are not looked at. Only rows are
// removed; no stock is moved here.
BOOL CProductBLL::DeleteReqStoreBill(CString strFileKey)
{
    strFileKey.Trim();
    // Without this a blank key would go on to delete the rows whose FileKey is empty.
    if (strFileKey.IsEmpty()) return FALSE;
    const CString key = Q(strFileKey);
    CString sql;
    try {
        // The head and its lines go together or not at all.
        ProdSavepoint txn(L"DeleteReqStoreBill");
        sql.Format(L"DELETE  FROM T_ReqStore WHERE FileKey='%s' ", key.GetString());
        DB().ExecDML(sql);
        sql.Format(L"DELETE  FROM T_ReqStoreItem WHERE FileKey='%s' ", key.GetString());
        DB().ExecDML(sql);
        txn.Commit();
    } catch (CppSQLite3Exception&) {
        // sql is declared outside the try so that the statement last prepared can be logged; it is
        // still empty when the savepoint itself fails.
        Log(L"DeleteReqStoreBill ERROR " + sql);
        return FALSE;
    }
    return TRUE;
}

CppSQLite3Query CProductBLL::GetReqStoreBillPrintInfo(CString strFileKey)
{
    CString sql;
    // One row for each bill line, with the header's values repeated in each. The LEFT JOIN keeps
    // lines that have no matching header: their header columns read '' and BillName falls to the
    // ELSE name, as a NULL DataType equals neither 0 nor 1.
    sql.Format(L"SELECT CASE WHEN B.DataType=0 THEN '库存调拨单' WHEN B.DataType=1 THEN '价格调拨单' ELSE '调拨申请单' END "
               L"AS BillName,IFNULL(B.BillCode,'') AS BillCode,IFNULL(B.SendShopName,'') AS SendShop,"
               L"IFNULL(B.RecShopName,'') AS RecShop,IFNULL(B.SendDate,'') AS SendDate,IFNULL(B.RecDate,'') AS RecDate,"
               L"IFNULL(B.SendProdCount,'') AS SendCount,IFNULL(B.RecProdCount,'') AS RecCount,"
               L"IFNULL(B.SendProdAmount,'') AS SendAmount,IFNULL(A.ProdCode,'')||IFNULL(A.ProdItemCode,'') AS ProdCode,"
               L"A.ProdName AS ProdName,A.SKUVal AS SKUVal,A.UnitName AS UnitName,A.Price AS ItemSendPrice,"
               L"A.SalePrice AS SalePrice,A.WholeSalePrice AS WholeSalePrice,A.InPrice AS InPrice,"
               L"A.SendProdAmount AS ItemSendAmount,A.SendProdCount AS ItemSendCount,A.RecProdCount AS ItemRecCount,"
               L"A.RecRemark AS ItemRemark FROM T_ReqStoreItem A LEFT JOIN T_ReqStore B ON A.BillCode=B.BillCode AND "
               L"A.FileKey=B.FileKey WHERE A.FileKey='%s'",
               Q(strFileKey).GetString());
    // A bill without lines gives a query already at its end; database exceptions are left to the
    // caller.
    return DB().ExecQuery(sql);
}
