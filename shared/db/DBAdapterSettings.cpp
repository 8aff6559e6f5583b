// CDBAdapter: settings, default print templates, the cloud account, the
// operation log and reminders.
#include "DBAdapter.h"

#include "CodePage.h"
#include "DBAdapterLog.h"
#include "SqlEscape.h"
#include "Util.h"

#include <cryptopp/base64.h>
#include <cryptopp/filters.h>

#include <chrono>
#include <cstdio>

// Counts the rows for the key and then picks UPDATE or INSERT. The lock is held from the count to
// the write, so that the choice still fits when the write runs. FALSE means a missing table, a
// negative result or a database error.
BOOL CDBAdapter::SaveSysSetting(LPCTSTR szKey, LPCTSTR szValue)
{
    // Made before the try because the handler below logs it too; a null key is handled as the
    // empty key.
    const CString strKey(szKey ? szKey : L"");
    try {
        auto hold = Lock();
        if (!m_db.tableExists(L"S_SysSetting")) return FALSE;
        CString sql;
        sql.Format(L"SELECT COUNT(*)  FROM  S_SysSetting  WHERE SetType='%s' ", SqlEscape(strKey));
        if (ExecForScalarInt(sql) > 0)
            sql.Format(L"UPDATE S_SysSetting SET SetVal='%s' WHERE SetType='%s' ", SqlEscape(szValue),
                       SqlEscape(strKey));
        else
            sql.Format(L"INSERT INTO  S_SysSetting (SetType,SetVal) VALUES ('%s' ,'%s' )", SqlEscape(strKey),
                       SqlEscape(szValue));
        // Zero or more counts as success here; only a negative result is a failure.
        return ExecDML(sql) > -1 ? TRUE : FALSE;
    } catch (CppSQLite3Exception& e) {
        CString strLog;
        strLog.Format(L"SaveSysSetting(%s) ERROR %s", strKey, e.errorMessage());
        vel::db::WriteDBLog(strLog);
        return FALSE;
    }
}

// A stored value wins over szDefault even when it is empty; the default stands for a key without a
// row and for a failed read. A missing table gives an empty string instead, whatever default was
// passed.
CString CDBAdapter::GetSysSetting(LPCTSTR szKey, LPCTSTR szDefault)
{
    const CString strKey(szKey ? szKey : L"");
    try {
        auto hold = Lock();
        CString strVal(szDefault ? szDefault : L"");
        const wchar_t* sql = L"SELECT SetVal FROM S_SysSetting WHERE SetType=?";
        try {
            // Kept prepared: settings are read on every checkout.
            CppSQLite3Statement st = m_db.cachedStatement(sql);
            st.bind(1, strKey);
            CppSQLite3Query q = st.execQuery();
            if (!q.eof()) strVal = q.getStringField(0, L"");
            q.finalize();
        } catch (CppSQLite3Exception& e) {
            // A database without the table has no settings (looked at only
            // here: settings are read on every checkout).
            if (!m_db.tableExists(L"S_SysSetting")) return CString();
            CString strLog;
            strLog.Format(L"GetSysSetting(%s) ERROR %s,ERR:%s", strKey, sql, e.errorMessage());
            vel::db::WriteDBLog(strLog);
            return CString(szDefault ? szDefault : L"");
        }
        return strVal;
    } catch (CppSQLite3Exception& e) {
        CString strLog;
        strLog.Format(L"GetSysSetting(%s) ERROR %s", strKey, e.errorMessage());
        vel::db::WriteDBLog(strLog);
        return CString();
    }
}

CString CDBAdapter::GetDefaultReport(LPCTSTR szBillKind)
{
    // The kind becomes part of the key: "SALE" is looked up as "DEFTRPT_SALE". SaveDefaultReport
    // has to build the key in the same way, or saved choices are no longer found.
    return GetSysSetting(CString(L"DEFTRPT_") + (szBillKind ? szBillKind : L""), L"");
}

BOOL CDBAdapter::SaveDefaultReport(LPCTSTR szBillKind, LPCTSTR szReportName)
{
    return SaveSysSetting(CString(L"DEFTRPT_") + (szBillKind ? szBillKind : L""), szReportName);
}

// Use the two outputs only when this returns TRUE: they can already be filled when an empty user
// name or a later exception turns the answer into FALSE.
BOOL CDBAdapter::GetCurCloudUser(CString& strUser, CString& strPassword)
{
    try {
        CppSQLite3Query q = ExecQuery(L"select * from t_CloudUser where IsCurrent=1;");
        if (q.eof()) return FALSE;
        strUser = q.getStringField(L"UserName", L"");
        if (!strUser.IsEmpty()) strUser.MakeLower();
        const std::string coded = q.getStringField(L"Password", L"").ToUtf8();
        q.finalize();
        // Stored as Base64 of the password's bytes in the Chinese code page.
        std::string bytes;
        // The `true` pushes the whole text through within the constructor, so bytes is complete on
        // the next line: "MTIz" gives "123". Crypto++ filters own what is attached to them, so the
        // decoder and the sink are not deleted here.
        CryptoPP::StringSource decode(coded, true, new CryptoPP::Base64Decoder(new CryptoPP::StringSink(bytes)));
        strPassword = vel::FromGbk(bytes);
        return strUser.IsEmpty() ? FALSE : TRUE;
    } catch (...) {
        return FALSE;
    }
}

BOOL CDBAdapter::WriteOperateLog(LPCTSTR szModule, LPCTSTR szFunc, LPCTSTR szType, LPCTSTR szRemark)
{
    // Read once, so that OperateDate, CreateDate and the text log below carry the same time.
    const CString strNow = CUtil::GetCurDateTimeString(TRUE);
    // User 1 with an empty name is what gets logged if the lookup leaves these values alone.
    int nUserID = 1;
    CString strUserName;
    {
        // The lookup is handed the connection itself, so the lock is taken here; the inner block
        // releases it before the insert.
        auto hold = Lock();
        CUtil::GetCurrentUser(&m_db, nUserID, strUserName);
    }
    // Kept prepared: every checkout writes one.
    if (ExecBound(L"INSERT INTO T_Log(ModelName,FuncName,OperateType,OperateDate,OperateRemark,UserID,UserName,"
                  L"IsDeleted,CreateDate) VALUES (?,?,?,?,?,?,?,0,?)",
                  {szModule, szFunc, szType, strNow, szRemark, nUserID, strUserName, strNow}) <= -1)
        return FALSE;
    // Where _ISCLIENT is "1" the entry is also written to the text log, but only after the insert
    // went through.
    if (CUtil::GetMemoryValue(L"_ISCLIENT") == L"1") {
        CString strLog;
        // A null pointer must not reach %s, hence the empty text for missing arguments.
        strLog.Format(L"%s %s %s %s %s %s", szModule ? szModule : L"", szFunc ? szFunc : L"", szType ? szType : L"",
                      strNow, szRemark ? szRemark : L"", strUserName);
        vel::db::WriteDBLog(L"分机操作日志: " + strLog);
    }
    return TRUE;
}

namespace {

// Year-month-day of a date text (a time of day may follow), moved by some
// days; the text itself when it holds no date.
CString ShiftDate(const CString& strDate, int nDays)
{
    int y = 0, m = 0, d = 0;
    // Three numbers are enough; what follows them is ignored, so "2024-03-01 09:30" gives 2024, 3
    // and 1.
    if (std::swscanf(strDate.GetString(), L"%d-%d-%d", &y, &m, &d) != 3) return strDate;
    using namespace std::chrono;
    const year_month_day ymd{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
    // Catches numbers that form no real day, such as 2023-02-30, before the day arithmetic.
    if (!ymd.ok()) return strDate;
    // Counting in whole days carries over month and year ends: 2024-03-01 moved by -1 is
    // 2024-02-29.
    const year_month_day r{sys_days{ymd} + days{nDays}};
    CString s;
    // The result is padded and has no time of day, even for a shift of 0: "2024-3-5 10:00" becomes
    // "2024-03-05".
    s.Format(L"%d-%02d-%02d", static_cast<int>(r.year()), static_cast<unsigned>(r.month()),
             static_cast<unsigned>(r.day()));
    return s;
}

} // namespace

BOOL CDBAdapter::AddWarning(LPCTSTR szCustID, LPCTSTR szFrmCode, LPCTSTR szDate, LPCTSTR szContent, int nType)
{
    // A follow-up call is due the day before the given date.
    const CString strDate = ShiftDate(CString(szDate ? szDate : L""), nType == 0 ? -1 : 0);
    CString strType;
    strType.Format(L"%d", nType); // the type goes in as text, as it always did
    return ExecBound(L"INSERT INTO T_Warning(FrmType,CustID,FrmCode,WarningContent,WarningDate,CreateDate) VALUES "
                     L"(?,?,?,?,?,?)",
                     {strType, szCustID, szFrmCode, szContent, strDate, CUtil::GetCurDateTimeString(TRUE)}) < 0
               ? FALSE
               : TRUE;
}

// Removes every reminder with this type and form code. The type is formatted as in AddWarning, so
// that both compare the same text. Finding no row is still TRUE.
BOOL CDBAdapter::DeleteWarning(int nType, LPCTSTR szFrmCode)
{
    CString strType;
    strType.Format(L"%d", nType);
    return ExecBound(L"DELETE FROM T_Warning WHERE FrmType=? AND FrmCode=?", {strType, szFrmCode}) < 0 ? FALSE : TRUE;
}
