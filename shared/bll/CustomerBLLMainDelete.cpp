/*
 * Undoes customer documents: a service record with the reminders, card use, debt and callbacks
 * tied to it, and sale bills or receipts named by a client's code. The service record is taken
 * apart here step by step inside a savepoint, while the other two methods look up a row ID and
 * hand it to the delete methods of the same class. In all three, a document that is not found
 * counts as already deleted, so a repeated request succeeds.
 */
#include "CustomerBLL.h"

#include "DBAdapter.h"
#include "MainBLLSupport.h"
#include "SqlEscape.h"
#include "Util.h"
#include "VelDataCommonBillHelpers.h"

using namespace vel::billdata;


int CCustomerBLL::DeleteServiceRecord(LPCTSTR szRecordID)
{
    const CString strID = szRecordID ? szRecordID : L"";
    if (strID.IsEmpty()) return 0;
    CDBAdapter* db = CDBAdapter::GetInstance();
    CString sql;
    sql.Format(L"SELECT *  FROM T_CSRecords WHERE CSRecordID='%s'", SqlEscape(strID));
    CString strCardID, strCustID, strBillCode;
    double dOwe = 0;
    {
        CppSQLite3Query q = db->ExecQuery(sql);
        // Already gone (a delete packet may come twice): nothing to undo.
        if (q.eof()) return 1;
        // These values steer the later steps and must be read before the row is deleted.
        strCardID = q.getStringField(L"CSCID", L"");
        strCustID = q.getStringField(L"CustID", L"");
        strBillCode = q.getStringField(L"BillCode", L"");
        dOwe = q.getFloatField(L"OweAmount", 0.0);
        q.finalize();
    }
    strBillCode.Trim();
    strCardID.Trim();
    // Every step or none, also when a later one fails.
    vel::mainbll::Savepoint txn(L"DeleteServiceRecord");
    sql.Format(L"DELETE FROM T_CSRecords WHERE CSRecordID='%s'", SqlEscape(strID));
    db->ExecDML(sql);
    // The record is the source of its reminders.
    sql.Format(L"DELETE FROM T_Warning  WHERE FrmCode='%s'", SqlEscape(strID));
    db->ExecDML(sql);
    if (!strCardID.IsEmpty()) {
        // Gives back the one use the record took from the card: 5 used becomes 4.
        sql.Format(L"UPDATE T_CustSerCard SET UsedTime=UsedTime-1 WHERE CSCID='%s'", SqlEscape(strCardID));
        db->ExecDML(sql);
    }
    if (strBillCode.IsEmpty()) {
        // No bill, so no receipts of its own: only what it left owing goes.
        sql.Format(L"Update t_customer set CurAmount=CurAmount-(%.02lf) where CustCode='%s'", dOwe, SqlEscape(strCustID));
        // The brackets in the statement matter for a negative OweAmount: without them -20 would
        // give --20.00, which SQL reads as the start of a comment, cutting off the WHERE.
        db->ExecDML(sql);
    } else if (!DeleteBillReceipts(strCustID, strBillCode, 0, dOwe)) {
        Log(L"删除收款纪录失败！");
        return 0;
    }
    sql.Format(L"DELETE FROM T_Callback WHERE CSRecordID='%s'", SqlEscape(strID));
    db->ExecDML(sql);
    // Reached after the last delete; the failure return above leaves without it, so a half-done
    // removal is not kept.
    txn.Release();
    return 1;
}

// Finds the bill's SaleID first, since the delete methods work on that and not on a code.
// bKeepLaterReceipts has an effect in the general path; the ZHY branch does not pass it on.
BOOL CCustomerBLL::DeleteSaleBillByClientCode(LPCTSTR szCode, LPCTSTR szClientNo, int bKeepLaterReceipts,
                                              int bSkipLockCheck)
{
    const CString sql = ByClientCode(
        L"Select SaleID from T_Sale where ClientBillCode='%s'  And ClientBillCode<>'' And ClientNo='%s'",
        L"Select SaleID from T_Sale where BillCode='%s';", szCode, szClientNo);
    const CString strID = FirstText(*CDBAdapter::GetInstance(), sql);
    if (strID.IsEmpty() || strID == L"0") return TRUE;
    // The optician industry keeps a sale bill's receipts when the bill goes.
    if (CUtil::GetMemoryValue(L"_VELSOFTVER") == L"ZHY")
        return DeleteSaleBillOnly(strID, bSkipLockCheck) ? TRUE : FALSE;
    return DeleteSaleBill(strID, bKeepLaterReceipts, bSkipLockCheck) ? TRUE : FALSE;
}

// Works like the sale bill method above, with T_Receipts and its RecCode.
BOOL CCustomerBLL::DeleteReceiptByClientCode(LPCTSTR szCode, LPCTSTR szClientNo)
{
    const CString sql = ByClientCode(
        L"Select ID from T_Receipts where ClientBillCode='%s' And ClientBillCode<>'' And ClientNo='%s' limit 1;",
        L"Select ID from T_Receipts where RecCode='%s' limit 1;", szCode, szClientNo);
    const CString strID = FirstText(*CDBAdapter::GetInstance(), sql);
    if (strID.IsEmpty()) return TRUE;
    return DeleteReceipt(strID);
}
