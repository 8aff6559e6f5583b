// CDBAdapter: bill numbering (T_BillCode).
#include "DBAdapter.h"

#include "DBAdapterLog.h"
#include "Util.h"
#include "VelDataCommonPacket.h"

#include <sqlite3.h>

#include <map>
#include <mutex>
#include <utility>

namespace {

struct BillKind {
    LPCTSTR code;
    LPCTSTR table;  // stored bills searched for a taken number, or nullptr
    LPCTSTR column; // their number column
    bool clientCode = true; // on a client machine ClientBillCode is searched too
};

// Indexed by the bill type index the callers pass.
const BillKind kBillKinds[] = {
    {L"XSD", L"T_Sale", L"BillCode"},
    {L"QCXSD", L"T_Sale", L"BillCode"},
    {L"JHD", L"T_Purchase", L"BillCode"},
    {L"QCJHD", L"T_Purchase", L"BillCode"},
    {L"SKD", L"T_ReceiptsMain", L"RecCode"},
    {L"QCSKD", L"T_ReceiptsMain", L"RecCode"},
    {L"FKD", L"T_ReceiptsMain", L"RecCode"},
    {L"QCFKD", L"T_ReceiptsMain", L"RecCode"},
    {L"SDTZ", nullptr, nullptr},
    {L"JFTZ", nullptr, nullptr},
    {L"PJLS", nullptr, nullptr},
    {L"FWKK", nullptr, nullptr},
    {L"FWJL", L"T_ReceiptsMain", L"RecCode"},
    {L"FWSK", L"T_ReceiptsMain", L"RecCode"},
    {L"DBD", nullptr, nullptr},
    {L"CGDD", L"T_PurOrderMain", L"BillCode"},
    {L"XSDD", L"T_SaleOrderMain", L"BillCode"},
    {L"FXD", L"T_ProdRepBill", L"RepBillCode", false},
    {L"BJD", nullptr, nullptr},
};
const BillKind kOtherKind = {L"OTD", nullptr, nullptr};

const BillKind& DBAdapterBillCodeKindOf(int nBillType)
{
    if (nBillType < 0 || nBillType >= static_cast<int>(_countof(kBillKinds))) return kOtherKind;
    return kBillKinds[nBillType];
}

bool IsClientMachine() { return CUtil::GetMemoryValue(L"_ISCLIENT") == L"1"; }

struct Series {
    CString key;       // T_BillCode.BillType
    CString suffix;    // after the sequence number
    CString yearMonth; // six digits
};

// Without `numbered`, no suffix: moving a series on needs only its row,
// and the suffix is read from the settings file.
Series SeriesOf(int nBillType, LPCTSTR szDate, int nForceClient, bool numbered = true)
{
    Series s;
    s.key = DBAdapterBillCodeKindOf(nBillType).code;
    if (IsClientMachine() || nForceClient != 0) {
        s.key = L"L" + s.key;
        // Kept while the settings file is unchanged: read for every bill a
        // received packet numbers.
        if (numbered) s.suffix = L"-" + vel::packet::SettingsValue(L"SYSCONFIG", L"LASTLOGINUSERNO", L"");
    }
    CString strDate(szDate ? szDate : L"");
    strDate.Remove(L'-');
    s.yearMonth = strDate.GetLength() > 6 ? strDate.Left(6) : strDate;
    return s;
}

// Prefix, year and month, the number in at least four digits, suffix: the
// text "%s%s%04d%s" gives, put together without the formatter, as every
// received bill asks for two of them.
CString BillCodeText(const CString& pre, const Series& s, int no)
{
    if (no < 0) {
        CString code;
        code.Format(L"%s%s%04d%s", pre, s.yearMonth, no, s.suffix);
        return code;
    }
    wchar_t digits[16];
    int n = 0;
    for (unsigned v = static_cast<unsigned>(no); v != 0 || n < 4; v /= 10) digits[n++] = static_cast<wchar_t>(L'0' + v % 10);
    CString code;
    code.str().reserve(static_cast<size_t>(pre.GetLength() + s.yearMonth.GetLength() + n + s.suffix.GetLength()));
    code += pre;
    code += s.yearMonth;
    while (n > 0) code += digits[--n];
    code += s.suffix;
    return code;
}

} // namespace

// The next number of the series without the taken-number check; empty when
// the month row cannot be read or created.
static CString PeekBillCode(CDBAdapter& db, const Series& s)
{
    CString strPre;
    int nNo = 0;
    try {
        // Read each time a cashier readies a new bill: the two columns by
        // place, not every column by name. A series has one row a month; the
        // highest number (a row without one last) is picked here, not by the
        // engine's sorter, which costs more than the read.
        bool found = false, numbered = false;
        {
            CppSQLite3Query q =
                db.QueryBound(L"SELECT LastNO,PreCode FROM T_BillCode WHERE BillType=? AND YearMonth=?", {s.key, s.yearMonth});
            for (; !q.eof(); q.nextRow()) {
                const bool hasNo = !q.fieldIsNull(0);
                const int no = q.getIntField(0, 0);
                if (found && (!hasNo || (numbered && no <= nNo - 1))) continue;
                found = true;
                numbered = hasNo;
                nNo = no + 1;
                strPre = q.getStringField(1, L"");
            }
        }
        if (found) {
            if (strPre.IsEmpty()) strPre = s.key;
        } else {
            // A series' first number of a month: each series and month of
            // received bills comes here once.
            strPre = db.ScalarBound(L"SELECT PreCode FROM T_BillCode WHERE BillType=? LIMIT 1", {s.key});
            if (strPre.IsEmpty()) strPre = s.key;
            if (db.ExecBound(L"INSERT INTO T_BillCode(BillType,PreCode,YearMonth,LastNO) VALUES (?,?,?,0)",
                             {s.key, strPre, s.yearMonth}) < 0)
                return CString();
            nNo = 1;
        }
    } catch (CppSQLite3Exception& e) {
        vel::db::WriteDBLog(e.errorMessage());
        return CString();
    }
    return BillCodeText(strPre, s, nNo);
}

static bool IsTaken(CDBAdapter& db, LPCTSTR table, LPCTSTR column, const CString& code)
{
    // The table and column come from the fixed list of bill kinds. Each text
    // is made once and kept: the kept statement is found by its address.
    static std::mutex textsLock;
    static std::map<std::pair<LPCTSTR, LPCTSTR>, CString> texts;
    LPCTSTR sql = nullptr;
    {
        std::lock_guard<std::mutex> g(textsLock);
        CString& text = texts[{table, column}];
        if (text.IsEmpty()) text.Format(L"select count(1) from %s where %s = ?;", table, column);
        sql = text.GetString();
    }
    try {
        return std::wcstol(db.ScalarBound(sql, {code}, L"0").GetString(), nullptr, 10) > 0;
    } catch (CppSQLite3Exception&) {
        return false; // logged; a number nobody can see is not taken
    }
}

CString CDBAdapter::NextFreeBillCode(int nBillType, LPCTSTR szDate, int nForceClient, int& nSeriesFlag)
{
    auto hold = Lock();
    const BillKind& kind = DBAdapterBillCodeKindOf(nBillType);
    const bool client = IsClientMachine();
    nSeriesFlag = nForceClient;
    for (;;) {
        CString strCode = PeekBillCode(*this, SeriesOf(nBillType, szDate, nSeriesFlag));
        if (strCode.IsEmpty() || kind.table == nullptr) return strCode;
        const bool taken = IsTaken(*this, kind.table, kind.column, strCode) ||
                           (client && kind.clientCode && IsTaken(*this, kind.table, L"ClientBillCode", strCode));
        if (!taken) return strCode;
        // A stored bill already has it: move the sequence on and ask again.
        IncBillCodeNo(nBillType, szDate, 0);
        nSeriesFlag = 0;
    }
}

CString CDBAdapter::GetNewBillCode(int nBillType, LPCTSTR szDate, int nForceClient)
{
    int nFlag = 0;
    return NextFreeBillCode(nBillType, szDate, nForceClient, nFlag);
}

int CDBAdapter::IncBillCodeNo(int nBillType, LPCTSTR szDate, int nForceClient)
{
    const Series s = SeriesOf(nBillType, szDate, nForceClient, false);
    return ExecBound(L"UPDATE T_BillCode SET LastNO=LastNO+1 WHERE BillType=? AND YearMonth=?;", {s.key, s.yearMonth});
}

CString CDBAdapter::TakeNewBillCode(int nBillType, LPCTSTR szDate, int nForceClient)
{
    auto hold = Lock();
    sqlite3* h = m_db.getHandle();
    // Inside the caller's transaction the number is consumed with it;
    // otherwise an immediate transaction keeps other processes out between
    // reading the sequence and moving it on.
    const bool own = h != nullptr && sqlite3_get_autocommit(h) != 0;
    if (own) BeginTransaction();
    try {
        int nFlag = 0;
        CString strCode = NextFreeBillCode(nBillType, szDate, nForceClient, nFlag);
        if (!strCode.IsEmpty()) IncBillCodeNo(nBillType, szDate, nFlag);
        if (own) CommitTransaction();
        return strCode;
    } catch (CppSQLite3Exception&) {
        if (own) {
            try {
                RollbackTransaction();
            } catch (CppSQLite3Exception&) {
            }
        }
        throw;
    }
}
