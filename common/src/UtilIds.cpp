// CUtil: record identifiers.
#include "Util.h"

#include "GuidText.h"

namespace {

// Lower-case hex digits of the value, at least nMinDigits of them (as "%x"
// and "%02x" write them).
void UtilIdsAppendHex(wchar_t*& out, unsigned nValue, int nMinDigits)
{
    wchar_t digits[8];
    int n = 0;
    do {
        digits[n++] = L"0123456789abcdef"[nValue & 0xF];
        nValue >>= 4;
    } while (nValue != 0);
    while (n < nMinDigits) digits[n++] = L'0';
    while (n > 0) *out++ = digits[--n];
}

// The identifier's lower-case hex digits: the standard text's groups with
// their dashes and the first three without leading zeros ("%x"), or every
// group in its full width and no dash.
CString UtilIdsText(const GUID& g, bool compact)
{
    // Written by hand: a save makes one per line, and the formatter took
    // longer than the rest of making one.
    wchar_t text[40];
    wchar_t* out = text;
    const auto group = [&out, compact](unsigned value, int width) {
        UtilIdsAppendHex(out, value, compact ? width : 1);
        if (!compact) *out++ = L'-';
    };
    group(static_cast<unsigned>(g.Data1), 8);
    group(static_cast<unsigned>(g.Data2), 4);
    group(static_cast<unsigned>(g.Data3), 4);
    for (int i = 0; i < 8; ++i) {
        if (i == 2 && !compact) *out++ = L'-';
        UtilIdsAppendHex(out, g.Data4[i], 2);
    }
    return CString(text, static_cast<int>(out - text));
}

} // namespace

CString vel::GuidText(const GUID& g) { return UtilIdsText(g, false); }

CString vel::CompactGuidText(const GUID& g) { return UtilIdsText(g, true); }

CString CUtil::GenerateGUID(CString strSuffix)
{
    GUID g {};
    if (CoCreateGuid(&g) != S_OK) return CString();
    CString id = vel::GuidText(g);
    if (!strSuffix.IsEmpty()) id += L"-" + strSuffix.Left(10);
    return id;
}

CString CUtil::GetMiliSecondTime()
{
    GUID g {};
    if (CoCreateGuid(&g) != S_OK) return CString();
    return vel::CompactGuidText(g);
}
