#include "VelDataCommonBillHelpers.h"

#include "DBAdapter.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"

#include <cstring>
#include <ctime>
#include <cwchar>

#include <langinfo.h>

namespace vel::billdata {

namespace {

// A text of the clock's second, made once a second: every row a bill, a
// receipt or a points movement writes asks for one. A second that ended
// while the text was being made is not kept.
template <class Make> const CString& OfThisSecond(std::time_t& at, CString& text, Make make)
{
    const std::time_t now = std::time(nullptr);
    if (now != at) {
        text = make();
        at = std::time(nullptr) == now ? now : -1;
    }
    return text;
}

} // namespace

CString Now()
{
    thread_local std::time_t at = -1;
    thread_local CString text;
    return OfThisSecond(at, text, [] { return CUtil::GetCurDateTimeString(1); });
}

CString Today()
{
    thread_local std::time_t at = -1;
    thread_local CString text;
    return OfThisSecond(at, text, [] { return CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime(), 0); });
}

CString TodayPlusDays(int nDays)
{
    const COleDateTime when = COleDateTime::GetCurrentTime() + COleDateTimeSpan(nDays, 0, 0, 0);
    return CUtil::COleDateTime2CString(when, 0);
}

namespace {

// The member of an object, found with one look-up; null when there is none.
const Json::Value* BillDataMember(const Json::Value& obj, const char* key)
{
    return obj.isObject() ? obj.find(key, key + std::strlen(key)) : nullptr;
}

} // namespace

CString JsonText(const Json::Value& obj, const char* key, LPCTSTR szDefault)
{
    return JsonValueText(BillDataMember(obj, key), szDefault);
}

CString JsonValueText(const Json::Value* v, LPCTSTR szDefault)
{
    if (v == nullptr) return szDefault;
    if (v->isString()) {
        const char* begin = nullptr;
        const char* end = nullptr;
        v->getString(&begin, &end);
        return CString(begin, static_cast<int>(end - begin));
    }
    if (v->isBool()) return v->asBool() ? L"1" : L"0";
    if (v->isNumeric()) return CString(v->asString());
    return szDefault;
}

double TextToNumber(LPCTSTR szText)
{
    if (szText == nullptr) return 0.0;
    // The plain decimals a bill's fields hold ("12", "-3.50") are read
    // directly: up to 15 digits make a whole number that a double holds
    // exactly, and one division by an exact power of ten rounds as wcstod
    // does. Anything else (blanks, exponents, more digits, a locale whose
    // decimal point is not '.') goes to wcstod.
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const wchar_t* p = szText;
    const bool bNegative = *p == L'-';
    if (bNegative || *p == L'+') ++p;
    long long whole = 0;
    int digits = 0, decimals = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p, ++digits) whole = whole * 10 + (*p - L'0');
    if (*p == L'.') {
        for (++p; *p >= L'0' && *p <= L'9'; ++p, ++digits, ++decimals) whole = whole * 10 + (*p - L'0');
    }
    const bool bPlain = digits > 0 && digits <= 15 && *p != L'e' && *p != L'E' && *p != L'x' && *p != L'X' &&
                        std::strcmp(nl_langinfo(RADIXCHAR), ".") == 0;
    if (!bPlain) return std::wcstod(szText, nullptr);
    const double d = static_cast<double>(whole) / kPowers[decimals];
    return bNegative ? -d : d;
}

double JsonNumber(const Json::Value& obj, const char* key, double dDefault)
{
    return JsonValueNumber(BillDataMember(obj, key), dDefault);
}

double JsonValueNumber(const Json::Value* v, double dDefault)
{
    if (v == nullptr) return dDefault;
    if (v->isNumeric()) return v->asDouble();
    if (v->isString()) return TextToNumber(CString(v->asString()));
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
