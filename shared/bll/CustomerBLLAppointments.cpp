// Appointments of a service shop: a customer booked with an employee for a
// time of day. Every text reaches SQL as a bound value.
#include "CustomerBLL.h"

#include "CustomerBLLCustCommon.h"
#include "DBAdapter.h"
#include "SuperLog.h"

namespace {

// Lists, reads, saves, deletes and flags rows of T_CustAppointment, and builds the message text
// for one of them. Null text arguments become empty strings before they are bound, so a null
// filter and an empty one act alike. SaveAppointment hands the row's id back through nID, and the
// calls for a single row find it by that id. A database error goes to the log, and the caller gets
// an empty query, FALSE or strings that were not filled.
CString ApptText(LPCTSTR sz) { return sz ? CString(sz) : CString(); }

void LogApptError(const wchar_t* op, CppSQLite3Exception& e)
{
    CString log;
    log.Format(L"%s:%s", op, e.errorMessage());
    CSuperLog::WriteLog(log, 1, true);
}

} // namespace

CppSQLite3Query CCustomerBLL::GetAppointmentList(LPCTSTR szEmpName, LPCTSTR szDate)
{
    try {
        return CDBAdapter::GetInstance()->QueryBound(
            // A member known only by his mobile (kept in Email) is called there.
            L"select a.*,coalesce(nullif(c.Tel,''),c.Email) as CustTel from T_CustAppointment a left join T_Customer c "
            L"on a.CustName = c.CustName "
            L"where c.CustType=1 AND (?1='' OR a.EmpName=?1) AND (?2='' OR a.AppointmentDate=?2) order by a.ID;",
            {ApptText(szEmpName), ApptText(szDate)});
    } catch (CppSQLite3Exception& e) {
        LogApptError(L"CCustomerBLL::GetAppointmentList", e);
        return CppSQLite3Query();
    }
}

// With an nID of 0 or less, no such row or a failed query, the six strings keep what the caller
// put in them, so pass them in empty. A NULL column reads as an empty string.
void CCustomerBLL::GetAppointmentByID(int nID, CString& strCust, CString& strEmp, CString& strDate, CString& strFrom,
                                      CString& strTo, CString& strRemark)
{
    if (nID <= 0) return;
    try {
        CppSQLite3Query q = CDBAdapter::GetInstance()->QueryBound(L"select * from T_CustAppointment where ID = ?;", {nID});
        if (q.eof()) return;
        strCust = q.getStringField(L"CustName", L"");
        strEmp = q.getStringField(L"EmpName", L"");
        strDate = q.getStringField(L"AppointmentDate", L"");
        strFrom = q.getStringField(L"TimeFrom", L"");
        strTo = q.getStringField(L"TimeTo", L"");
        strRemark = q.getStringField(L"Remark", L"");
    } catch (CppSQLite3Exception& e) {
        LogApptError(L"CCustomerBLL::GetAppointmentByID", e);
    }
}

// nID goes in and out: the id of an existing row updates that row, anything else inserts. For
// example, 0, or 7 when row 7 is gone, adds a row, and nID then holds the id of that row. If the
// insert throws, nID keeps its old value.
BOOL CCustomerBLL::SaveAppointment(LPCTSTR szCust, LPCTSTR szEmp, LPCTSTR szDate, LPCTSTR szFrom, LPCTSTR szTo,
                                   LPCTSTR szRemark, int& nID)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    try {
        // The insert and the reading of its id follow each other undisturbed.
        CDBAdapter::ConnectionHold hold = db.Lock();
        const bool exists =
            nID > 0 && vel::cust::ToInt(db.ScalarBound(L"select count(1) from T_CustAppointment where ID = ?;", {nID}, L"0")) > 0;
        const CString now = vel::cust::NowText();
        if (exists) {
            // The status stays: a sent reminder is still sent after an edit.
            db.ExecBound(L"Update T_CustAppointment set CustName=?,EmpName=?,AppointmentDate=?,TimeFrom=?,TimeTo=?,"
                         L"Remark=?,UpdateDate=? where ID = ?;",
                         {ApptText(szCust), ApptText(szEmp), ApptText(szDate), ApptText(szFrom), ApptText(szTo),
                          ApptText(szRemark), now, nID});
            return TRUE;
        }
        db.ExecBound(L"Insert into T_CustAppointment(CustName,EmpName,AppointmentDate,TimeFrom,TimeTo,Remark,CreateDate) "
                     L"values(?,?,?,?,?,?,?);",
                     {ApptText(szCust), ApptText(szEmp), ApptText(szDate), ApptText(szFrom), ApptText(szTo),
                      ApptText(szRemark), now});
        // The row of this insert, not the newest row of the table.
        nID = static_cast<int>(db.m_db.lastInsertRowId());
        return TRUE;
    } catch (CppSQLite3Exception& e) {
        LogApptError(L"CCustomerBLL::SaveAppointment", e);
        return FALSE;
    }
}

// A result of 0 also gives TRUE; only a negative result or an exception gives FALSE.
BOOL CCustomerBLL::DeleteAppointment(int nID)
{
    try {
        return CDBAdapter::GetInstance()->ExecBound(L"delete from T_CustAppointment where ID = ?;", {nID}) >= 0;
    } catch (CppSQLite3Exception& e) {
        LogApptError(L"CCustomerBLL::DeleteAppointment", e);
        return FALSE;
    }
}

BOOL CCustomerBLL::SetAppointmentStatus(int nID, int nStatus)
{
    try {
        return CDBAdapter::GetInstance()->ExecBound(L"Update T_CustAppointment set Status=? where ID = ?;", {nStatus, nID}) >= 0;
    } catch (CppSQLite3Exception& e) {
        LogApptError(L"CCustomerBLL::SetAppointmentStatus", e);
        return FALSE;
    }
}

CString CCustomerBLL::GetAppointmentSMSText(int nID)
{
    if (nID <= 0) return CString();
    CString cust, emp, date, from, to, remark;
    GetAppointmentByID(nID, cust, emp, date, from, to, remark);
    // A full-width colon in a stored time becomes the plain one, so 14：30 goes out as 14:30. Only
    // the local copies change.
    from.Replace(L"：", L":");
    to.Replace(L"：", L":");
    CString text;
    text.Format(L"尊敬的会员%s：您的预约时间是%s,%s至%s，%s负责接待您，谢谢光临！", cust.GetString(), date.GetString(),
                from.GetString(), to.GetString(), emp.GetString());
    return text;
}
