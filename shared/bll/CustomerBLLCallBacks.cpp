// Call-backs after a service: the one writer of T_Callback and the link a
// call-back keeps with its service record.
#include "CustomerBLL.h"

#include "DBAdapter.h"
#include "MainBLLSupport.h"
#include "SuperLog.h"
#include "Util.h"

namespace {

// Saves, deletes and lists call-backs and keeps the CallBackID field of T_CSRecords in step with
// them. A new call-back writes its id into its service record, and deleting it blanks that field
// again, each pair of writes inside one savepoint. GetCallBackServiceList reads the same field to
// offer a customer's records that still wait for a call-back. The list and the single-row query
// share one join text, so a change to its table aliases touches both select lists.
CString Arg(LPCTSTR sz) { return sz ? CString(sz) : CString(); }

// GetSafeString changes its argument in place, so it is given a copy of the caller's text. The
// five name filters of GetCallBackList pass through here; its dates use Arg.
CString NameFilter(LPCTSTR sz)
{
    CString s = Arg(sz);
    CUtil::GetSafeString(s);
    return s;
}

void LogCallBackError(const wchar_t* op, const CString& message)
{
    CSuperLog::WriteLog(CString(op) + L":" + message, 1, true);
}

// The left joins keep a call-back that has no service record; service, adviser and doer all hang
// on B and are then NULL. The test A.CSRecordID<>'' stops an empty id from matching a record whose
// id is empty too. T_User is joined three times because one row can name three different users.
const wchar_t kCallBackJoins[] =
    L" FROM T_Callback AS A LEFT JOIN T_CSRecords AS B ON A.CSRecordID=B.CSRecordID AND A.CSRecordID<>''"
    L" LEFT JOIN T_Services AS C ON B.ServiceID=C.ServiceID LEFT JOIN T_Customer AS D ON A.CustID=D.CustCode"
    L" LEFT JOIN T_User AS E ON B.AdviserID=E.ID LEFT JOIN T_User AS F ON B.DoUserID=F.ID"
    L" LEFT JOIN T_User AS G ON A.CallbackUserID=G.ID";

} // namespace

// With an id, only caller, date, content and the change stamps are updated; szCustID and
// szRecordID are ignored, so an edit cannot move a call-back to another record. Without one, a new
// row is inserted and linked.
BOOL CCustomerBLL::SaveCallBack(LPCTSTR szCallBackID, LPCTSTR szCustID, LPCTSTR szCallerID, LPCTSTR szDate,
                                LPCTSTR szRecordID, LPCTSTR szContent)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const CString now = CUtil::GetCurDateTimeString(1);
    const CString login = CUtil::GetCurUser();
    const CString callBackID = Arg(szCallBackID), recordID = Arg(szRecordID);
    try {
        if (!callBackID.IsEmpty())
            return db.ExecBound(L"UPDATE T_Callback SET CallBackUserID=?,CallbackDate=?,CallbackContent=?,UpdateDate=?,"
                                L"UserID=? WHERE CallbackID=?",
                                {Arg(szCallerID), Arg(szDate), Arg(szContent), now, login, callBackID}) >= 0;
        // A call-back whose record did not take the link would be saved
        // again on the retry: both are written or neither.
        vel::mainbll::Savepoint txn(L"SaveCallBack");
        // Made once up front because the insert and the link below must carry the same id.
        const CString newID = CUtil::GetMiliSecondTime();
        if (db.ExecBound(L"INSERT INTO T_Callback(CallbackID,CustID,CSRecordID,CallbackDate,CallbackContent,Remark,"
                         L"CallBackUserID,UserID,CreateDate,UpdateDate) VALUES (?,?,?,?,?,'',?,?,?,?)",
                         {newID, Arg(szCustID), recordID, Arg(szDate), Arg(szContent), Arg(szCallerID), login, now,
                          now}) < 0)
            return FALSE;
        if (!recordID.IsEmpty() &&
            db.ExecBound(L"UPDATE T_CSRecords SET CallBackID=? WHERE CSRecordID=?", {newID, recordID}) < 0)
            return FALSE;
        // Reached only when both writes went through; the earlier returns and an exception leave
        // without it.
        txn.Release();
        return TRUE;
    } catch (CppSQLite3Exception& e) {
        LogCallBackError(L"CCustomerBLL::SaveCallBack", e.errorMessage());
        return FALSE;
    }
}

BOOL CCustomerBLL::DeleteCallBack(LPCTSTR szCallBackID)
{
    const CString id = Arg(szCallBackID);
    if (id.IsEmpty()) return FALSE;
    CDBAdapter& db = *CDBAdapter::GetInstance();
    try {
        vel::mainbll::Savepoint txn(L"DeleteCallBack");
        // Read before the delete, since the row itself holds the link to the record.
        const CString record = db.ScalarBound(L"SELECT CSRecordID FROM T_Callback WHERE CallbackID=?", {id});
        if (db.ExecBound(L"DELETE FROM T_Callback WHERE CallbackID=?", {id}) < 0) return FALSE;
        // The blank makes the record show up in GetCallBackServiceList again. A call-back saved
        // without a record has nothing to reset.
        if (!record.IsEmpty() &&
            db.ExecBound(L"UPDATE T_CSRecords SET CallBackID='' WHERE CSRecordID=?", {record}) < 0)
            return FALSE;
        txn.Release();
        return TRUE;
    } catch (CppSQLite3Exception& e) {
        LogCallBackError(L"CCustomerBLL::DeleteCallBack", e.errorMessage());
        return FALSE;
    }
}

// The joins sit in an inner select so that the filters can use its aliases. An empty name filter
// lets every row pass, otherwise any part of the name matches. The dates have no such switch: both
// bounds are inclusive and compared as text, so an upper bound holding a day alone drops a value
// of that day that also carries a time.
CppSQLite3Query CCustomerBLL::GetCallBackList(LPCTSTR szCust, LPCTSTR szService, LPCTSTR szAdviser, LPCTSTR szDoUser,
                                              LPCTSTR szCaller, LPCTSTR szFrom, LPCTSTR szTo)
{
    CString sql = L"SELECT * FROM (SELECT A.ID AS ID,A.CallbackID AS CBID,A.CustID AS CustID,A.CSRecordID AS CSRID,"
                  L"A.CallbackDate AS CallDate,A.CallbackContent AS Txt,A.CallbackUserID AS CallUserID,"
                  L"IFNULL(D.CustName,'') AS CustName,IFNULL(C.ServiceName,'') AS ServiceName,IFNULL(B.Times,'') AS Times,"
                  L"IFNULL(B.DoneDate,'') AS DoneDate,IFNULL(E.UserName,'') AS AdvName,IFNULL(F.UserName,'') AS DoUserName,"
                  L"IFNULL(G.UserName,'') AS CallName";
    sql += kCallBackJoins;
    sql += L") AS T WHERE 1=1 AND (?1='' OR CustName LIKE '%'||?1||'%') AND (?2='' OR ServiceName LIKE '%'||?2||'%')"
           L" AND (?3='' OR AdvName LIKE '%'||?3||'%') AND (?4='' OR DoUserName LIKE '%'||?4||'%')"
           L" AND (?5='' OR CallName LIKE '%'||?5||'%') AND CallDate>=?6 AND CallDate<=?7"
           L" ORDER BY CallDate DESC,ID DESC";
    try {
        return CDBAdapter::GetInstance()->QueryBound(sql, {NameFilter(szCust), NameFilter(szService),
                                                           NameFilter(szAdviser), NameFilter(szDoUser),
                                                           NameFilter(szCaller), Arg(szFrom), Arg(szTo)});
    } catch (CppSQLite3Exception& e) {
        LogCallBackError(L"CCustomerBLL::GetCallBackList", e.errorMessage());
        return CppSQLite3Query();
    }
}

// Column names differ from the list: the id is CallID here and CBID there, the adviser AdvUserName
// instead of AdvName.
CppSQLite3Query CCustomerBLL::GetCallBackByID(LPCTSTR szCallBackID)
{
    CString sql = L"SELECT A.CallbackID AS CallID,A.CustID AS CustID,A.CSRecordID AS CSRID,A.CallbackDate AS CallDate,"
                  L"A.CallbackContent AS Txt,A.CallbackUserID AS CallUserID,IFNULL(D.CustName,'') AS CustName,"
                  L"IFNULL(C.ServiceName,'') AS ServiceName,IFNULL(C.ServiceID,'') AS ServiceID,"
                  L"IFNULL(B.Times,'') AS Times,IFNULL(B.DoneDate,'') AS DoneDate,IFNULL(E.UserName,'') AS AdvUserName,"
                  L"IFNULL(F.UserName,'') AS DoUserName,IFNULL(G.UserName,'') AS CallName";
    sql += kCallBackJoins;
    sql += L" WHERE A.CallbackID=?";
    try {
        return CDBAdapter::GetInstance()->QueryBound(sql, {Arg(szCallBackID)});
    } catch (CppSQLite3Exception& e) {
        LogCallBackError(L"CCustomerBLL::GetCallBackByID", e.errorMessage());
        return CppSQLite3Query();
    }
}

// With a customer, lists his service records that have no call-back yet; without one, all services
// with an empty key. Service Wash on record R7 gives Wash|R7|Wash|R7, and without a customer
// Wash||Wash|. A failure is only logged, so the result counts the rows added before it, possibly
// 0.
int CCustomerBLL::GetCallBackServiceList(LPCTSTR szCustID, CStringArray& rows)
{
    rows.RemoveAll();
    const CString cust = Arg(szCustID);
    try {
        CppSQLite3Query q =
            cust.IsEmpty()
                ? CDBAdapter::GetInstance()->QueryBound(
                      L"SELECT ServiceName,'' FROM T_Services ORDER BY ServiceName", {})
                : CDBAdapter::GetInstance()->QueryBound(
                      L"SELECT IFNULL(B.ServiceName,''),A.CSRecordID FROM T_CSRecords AS A LEFT JOIN T_Services AS B ON "
                      L"A.ServiceID=B.ServiceID WHERE A.CustID=? AND IFNULL(A.CallbackID,'')='' ORDER BY B.ServiceName",
                      {cust});
        for (; !q.eof(); q.nextRow()) {
            const CString name = q.getStringField(0, L""), key = q.getStringField(1, L"");
            rows.Add(name + L"|" + key + L"|" + name + L"|" + key);
        }
    } catch (CppSQLite3Exception& e) {
        LogCallBackError(L"CCustomerBLL::GetCallBackServiceList", e.errorMessage());
    }
    return static_cast<int>(rows.GetSize());
}
