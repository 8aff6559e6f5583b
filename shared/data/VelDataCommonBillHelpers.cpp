#include "VelDataCommonBillHelpers.h"

#include "DBAdapter.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"

#include <cwchar>

namespace vel::billdata {

CString Now() { return CUtil::GetCurDateTimeString(1); }

CString Today() { return CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime(), 0); }

CString TodayPlusDays(int nDays)
{
    const COleDateTime when = COleDateTime::GetCurrentTime() + COleDateTimeSpan(nDays, 0, 0, 0);
    return CUtil::COleDateTime2CString(when, 0);
}

CString JsonText(const Json::Value& obj, const char* key, LPCTSTR szDefault)
{
    if (!obj.isObject() || !obj.isMember(key)) return szDefault;
    const Json::Value& v = obj[key];
    if (v.isString()) return CString(v.asString());
    if (v.isBool()) return v.asBool() ? L"1" : L"0";
    if (v.isNumeric()) return CString(v.asString());
    return szDefault;
}

double TextToNumber(LPCTSTR szText)
{
    if (szText == nullptr) return 0.0;
    return std::wcstod(szText, nullptr);
}

double JsonNumber(const Json::Value& obj, const char* key, double dDefault)
{
    if (!obj.isObject() || !obj.isMember(key)) return dDefault;
    const Json::Value& v = obj[key];
    if (v.isNumeric()) return v.asDouble();
    if (v.isString()) return TextToNumber(CString(v.asString()));
    return dDefault;
}

long long InsertRow(CDBAdapter& db, LPCTSTR szSql)
{
    auto hold = db.Lock();
    db.ExecDML(szSql);
    return db.m_db.lastInsertRowId();
}

CString FirstText(CDBAdapter& db, const CString& strSql, LPCTSTR szNone)
{
    CString s = szNone;
    CppSQLite3Query q = db.ExecQuery(strSql);
    if (!q.eof()) s = q.getStringField(0, L"");
    q.finalize();
    return s;
}

CString ByClientCode(LPCTSTR szWithNo, LPCTSTR szWithoutNo, LPCTSTR szCode, LPCTSTR szClientNo)
{
    const CString strNo = szClientNo ? szClientNo : L"";
    CString sql;
    if (strNo.IsEmpty()) {
        sql.Format(szWithoutNo, SqlEscape(szCode));
    } else {
        sql.Format(szWithNo, SqlEscape(szCode), SqlEscape(strNo));
    }
    return sql;
}

void Log(const CString& strText) { CSuperLog::WriteLog(strText, 1, true); }

bool IsSet(LPCTSTR szKey) { return CUtil::GetMemoryValue(szKey) == L"1"; }

} // namespace vel::billdata
