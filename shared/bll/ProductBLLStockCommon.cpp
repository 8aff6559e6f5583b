// Helpers shared by the stock operations of CProductBLL.
#include "ProductBLLStockCommon.h"

#include "SqlEscape.h"
#include "SuperLog.h"
#include "Util.h"

#include <cmath>
#include <cwchar>

namespace vel::stock {

// Gives the stock operations their keys, time text, logging, number parsing and product totals,
// with parse failures reported as false or 0 rather than as exceptions.
CString NewKey() { return CUtil::GetMiliSecondTime(); }

// The date fills the first ten characters, which callers cut out with Left(10).
CString Now() { return CUtil::GetCurDateTimeString(1); }

void Log(const CString& text) { CSuperLog::WriteLog(text, 1, true); }

void RollbackQuietly()
{
    try {
        DB().RollbackTransaction();
    } catch (CppSQLite3Exception&) {
    }
}

bool ParseNumber(const CString& text, double& value)
{
    // Cleared first because ToNumber ignores the result and relies on 0 after a failure.
    value = 0;
    CString s(text);
    s.Trim();
    if (s.IsEmpty()) return false;
    wchar_t* end = nullptr;
    const double d = std::wcstod(s.GetString(), &end);
    // Text left over after the number, as in "1.5kg", is refused, and so are "inf", "nan" and
    // values that overflow.
    if (end == nullptr || *end != L'\0' || !std::isfinite(d)) return false;
    value = d;
    return true;
}

double ToNumber(const CString& text)
{
    double d = 0;
    ParseNumber(text, d);
    return d;
}

int ToInt(const CString& text)
{
    return static_cast<int>(std::wcstol(text.GetString(), nullptr, 10));
}

void SumItemStock(const CString& strProdID, bool bActiveOnly)
{
    CString sql;
    // IFNULL gives 0 when no item matches.
    sql.Format(L"UPDATE T_Prod SET CurStock=(SELECT IFNULL(SUM(CurStock),0) FROM T_ProdItem WHERE ProdID='%s'%s) "
               L"WHERE ProdID='%s'",
               SqlEscape(strProdID), bActiveOnly ? L" AND Status='1'" : L"", SqlEscape(strProdID));
    DB().ExecDML(sql);
}

} // namespace vel::stock
