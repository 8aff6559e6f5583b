// Customer care reminders and the call-backs that close them.
#include "RptCenterBLL.h"

#include "DBAdapter.h"
#include "DBTransaction.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"

namespace {

// Lists the customer reminders still open, closes them, and reads the service record a call-back
// is about. Listing and closing meet in T_Warning: the lists show rows with Status 0 whose
// WarningDate is in range, so a reminder leaves them by Status 1 or, for a birthday, by a date
// that NextBirthday moves on. Both log a database exception and report failure, while the
// call-back read has no catch of its own.
const wchar_t kWarningColumns[] =
    L"SELECT A.ID AS ID,A.FrmType AS FrmType,A.FrmCode AS FrmCode,CASE A.FrmType WHEN 0 THEN '回访提醒' WHEN 1 THEN "
    L"'预约提醒' ELSE '' END AS WarningType,A.WarningDate AS Date,A.WarningContent AS Txt,C.CustCode AS CustID,"
    L"C.CustName AS CustName,C.Tel AS Tel FROM T_Warning AS A LEFT JOIN T_Customer AS C ON A.CustID=C.CustCode";

} // namespace

// Kind 2 ignores strFrom and strTo and takes birthdays from the first of this month up to today.
// Kinds 0 and 1 filter by FrmType; any other value drops that filter, so every type comes, with an
// empty WarningType beyond 0 and 1.
CppSQLite3Query CRptCenterBLL::GetWarningData(int nKind, const CString& strFrom, const CString& strTo)
{
    CString sql;
    if (nKind == 2) {
        const COleDateTime now = COleDateTime::GetCurrentTime();
        const CString today = CUtil::COleDateTime2CString(now, 0);
        // Needs a date text that begins YYYY-MM-: 2024-05-17 gives 2024-05-01.
        const CString first = today.Left(8) + L"01";
        // Type 2 rows join customers and type 3 rows contacts, so CustID is a CustCode in one half
        // and a contact's ID in the other. UNION pairs columns by position: keep their order
        // alike.
        sql.Format(L"SELECT A.ID AS ID,A.FrmType AS FrmType,A.FrmCode AS FrmCode,'生日提醒' AS WarningType,"
                   L"A.WarningDate AS Date,A.WarningContent AS Txt,C.CustCode AS CustID,C.CustName AS CustName,"
                   L"C.Tel AS Tel FROM T_Warning AS A LEFT JOIN T_Customer AS C ON A.CustID=C.CustCode"
                   L" WHERE A.FrmType=2 AND A.Status=0 AND A.WarningDate>='%s' AND A.WarningDate<='%s'"
                   L" UNION SELECT A.ID AS ID,A.FrmType AS FrmType,A.FrmCode AS FrmCode,'生日提醒' AS WarningType,"
                   L"A.WarningDate AS Date,A.WarningContent AS Txt,C.ID AS CustID,C.ContactName AS CustName,"
                   L"C.ContactPhone AS Tel FROM T_Warning AS A LEFT JOIN T_Contact AS C ON A.CustID=C.ID"
                   L" WHERE A.FrmType=3 AND A.Status=0 AND A.WarningDate>='%s' AND A.WarningDate<='%s'"
                   L" ORDER BY ID DESC",
                   first.GetString(), today.GetString(), first.GetString(), today.GetString());
    } else {
        CString kind;
        if (nKind == 0 || nKind == 1) kind.Format(L" A.FrmType=%d AND", nKind);
        sql.Format(L"%s WHERE%s A.Status=0 AND A.WarningDate>='%s' AND A.WarningDate<='%s' ORDER BY A.ID DESC",
                   kWarningColumns, kind.GetString(), SqlEscape(strFrom).GetString(), SqlEscape(RangeEnd(strTo)).GetString());
    }
    try {
        return CDBAdapter::GetInstance()->ExecQuery(sql);
    } catch (CppSQLite3Exception&) {
        CSuperLog::WriteLog(L"GetWarningData 出错！", 1, TRUE);
        return CppSQLite3Query();
    }
}

// Counts one year on from the given date, not from today; a date that does not parse gives an
// empty text. 2024-02-29 becomes 2025-02-28.
CString CRptCenterBLL::NextBirthday(const CString& strDate)
{
    const COleDateTime d = CUtil::CString2COleDateTime(strDate);
    if (d.GetStatus() != COleDateTime::valid) return CString();
    const int year = d.GetYear() + 1, month = d.GetMonth();
    int day = d.GetDay();
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap) day = 28;
    CString out;
    out.Format(L"%04d-%02d-%02d", year, month, day);
    return out;
}

// A birthday row that is gone or has no date returns TRUE, as there is nothing to move; a blank ID
// or an unreadable date returns FALSE. Birthdays keep Status 0 so that they are listed again next
// year.
BOOL CRptCenterBLL::CloseWarningData(int nKind, const CString& strID)
{
    CString id = strID;
    id.Trim();
    if (id.IsEmpty()) return FALSE;
    CDBAdapter* db = CDBAdapter::GetInstance();
    try {
        if (nKind == 2) {
            CppSQLite3Query q = db->QueryBound(L"SELECT WarningDate FROM T_Warning WHERE ID=?", {id});
            const CString date = q.eof() ? CString() : q.getStringField(0, L"");
            q.finalize();
            if (date.IsEmpty()) return TRUE;
            const CString next = NextBirthday(date);
            if (next.IsEmpty()) return FALSE;
            return db->ExecBound(L"UPDATE T_Warning SET WarningDate=? WHERE ID=?", {next, id}) >= 0;
        }
        return db->ExecBound(L"UPDATE T_Warning SET Status=1 WHERE ID=?", {id}) >= 0;
    } catch (CppSQLite3Exception&) {
        CSuperLog::WriteLog(L"CloseWarningData ERROR！", 1, TRUE);
        return FALSE;
    }
}

// Left joins keep the record when its service, customer or users are missing; CustName and the
// user names are then null, not empty like ServiceName.
CppSQLite3Query CRptCenterBLL::GetCSRecordForCallBack(const CString& strCSRecordID)
{
    CString sql;
    sql.Format(L"SELECT A.CSRecordID AS CSRID,A.CustID AS CustID,E.CustName AS CustName,"
               L"IFNULL(C.ServiceName,'') AS ServiceName,IFNULL(C.ServiceID,'') AS ServiceID,"
               L"IFNULL(A.Times,'') AS Times,IFNULL(A.DoneDate,'') AS DoneDate,H.UserName AS AdvUserName,"
               L"I.UserName AS DoUserName FROM T_CSRecords AS A LEFT JOIN T_Services AS C ON A.ServiceID=C.ServiceID"
               L" LEFT JOIN T_Customer AS E ON A.CustID=E.CustCode LEFT JOIN T_User AS H ON A.AdviserID=H.ID"
               L" LEFT JOIN T_User AS I ON A.DoUserID=I.ID WHERE A.CSRecordID='%s'",
               SqlEscape(strCSRecordID).GetString());
    return CDBAdapter::GetInstance()->ExecQuery(sql);
}
