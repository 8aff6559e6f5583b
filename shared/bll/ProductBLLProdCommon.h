// What the product operations of CProductBLL share: quoting, ids, times, the
// operator's name, and a transaction that also works inside the caller's.
#pragma once

#include "DBAdapter.h"
#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"
#include "VelDataCommonPacket.h"

#include <cmath>
#include <cwchar>
#include <vector>

namespace vel::prod {

inline CDBAdapter& DB() { return *CDBAdapter::GetInstance(); }

// A new row id: a GUID's lower-case hexadecimal digits (rows made before
// were keyed with upper-case ones; both are read as they are stored).
inline CString NewId() { return CUtil::GetMiliSecondTime(); }

// "YYYY-MM-DD HH:MM:SS".
inline CString Now() { return CUtil::GetCurDateTimeString(1); }

inline CString Operator() { return CUtil::GetMemoryValue(L"_CURUSERNAME"); }

inline CString Q(const CString& s) { return SqlEscape(s); }

inline int ToInt(const CString& s) { return static_cast<int>(std::wcstol(s.GetString(), nullptr, 10)); }

inline CString Text(LPCTSTR sz) { return CString(sz ? sz : L""); }

inline CString Trimmed(LPCTSTR sz)
{
    CString s = Text(sz);
    s.Trim();
    return s;
}

// An advanced product has an attribute template other than '' and "0".
inline bool HasTemplate(const CString& strSKUID)
{
    CString s = strSKUID;
    s.Trim();
    return !s.IsEmpty() && s != L"0";
}

inline CString PriceText(double d) { return CUtil::GetFormatString(d, CUtil::GetPriceDecimalDot()); }
inline CString CountText(double d) { return CUtil::GetFormatString(d, CUtil::GetCountDecimalDot()); }

inline void Log(const CString& strText) { CSuperLog::WriteLog(strText, CSuperLog::enLogInfoNormal, true); }

// Message 5033 to the main window once the open transaction commits (at once
// when none is open), so that the upload finds the packets under their names.
inline void NoticeAtCommit()
{
    DB().AtTransactionEnd([](bool bCommitted) {
        if (bCommitted) vel::packet::PostNotice();
    });
}

inline double ScalarDouble(const CString& sql)
{
    CppSQLite3Query q = DB().ExecQuery(sql);
    double d = q.eof() ? 0.0 : q.getFloatField(0, 0.0);
    q.finalize();
    return d;
}

// The first column of every row.
inline std::vector<CString> Column(const CString& sql)
{
    std::vector<CString> out;
    CppSQLite3Query q = DB().ExecQuery(sql);
    for (; !q.eof(); q.nextRow()) out.push_back(q.getStringField(0, L""));
    q.finalize();
    return out;
}

// A list of quoted texts ('a','b') from a caller, quoted again so that
// nothing but the texts themselves reaches the statement.
inline CString QuotedList(const CString& strList)
{
    CStringArray parts;
    CUtil::splitString(strList, ',', parts);
    CString out;
    for (INT_PTR i = 0; i < parts.GetSize(); ++i) {
        CString t = parts[i];
        t.Trim();
        t.Trim(L'\'');
        if (t.IsEmpty()) continue;
        if (!out.IsEmpty()) out += L",";
        out += L"'" + SqlEscape(t) + L"'";
    }
    return out;
}

// A savepoint: a transaction of its own when the caller has none, a nested
// one inside the caller's. Rolled back unless committed.
class ProdSavepoint {
public:
    explicit ProdSavepoint(const wchar_t* name) : m_name(name)
    {
        DB().ExecDML(CString(L"SAVEPOINT ") + m_name + L";");
        m_open = true;
    }
    ~ProdSavepoint()
    {
        if (!m_open) return;
        try {
            Rollback();
        } catch (...) {
        }
    }
    ProdSavepoint(const ProdSavepoint&) = delete;
    ProdSavepoint& operator=(const ProdSavepoint&) = delete;

    void Commit()
    {
        DB().ExecDML(CString(L"RELEASE SAVEPOINT ") + m_name + L";");
        m_open = false;
    }
    void Rollback()
    {
        if (!m_open) return;
        m_open = false;
        DB().ExecDML(CString(L"ROLLBACK TO SAVEPOINT ") + m_name + L";");
        DB().ExecDML(CString(L"RELEASE SAVEPOINT ") + m_name + L";");
    }

private:
    CString m_name;
    bool m_open = false;
};

} // namespace vel::prod
