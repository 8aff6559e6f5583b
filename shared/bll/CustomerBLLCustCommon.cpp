/*
 * Gives the customer code its time texts, ids and integer parsing, and reads the in-memory flag
 * that marks downloaded changes being applied.
 */
#include "CustomerBLLCustCommon.h"

#include "Util.h"

#include <cwchar>

namespace vel::cust {

CString NowText() { return CUtil::GetCurDateTimeString(1); }

CString TodayText() { return CUtil::GetCurDateTimeString(1).Left(10); }

CString NewId() { return CUtil::GetMiliSecondTime(); }

bool IsClientUpdate() { return CUtil::GetMemoryValue(L"_CLIENT_UPDATE") == L"1"; }

int ToInt(LPCTSTR text)
{
    if (!text) return 0;
    // Parsing stops at the first non-digit: "12ab" gives 12.
    const long long v = wcstoll(text, nullptr, 10);
    return static_cast<int>(v);
}

bool IsClientApplying() { return IsClientUpdate(); }

} // namespace vel::cust
