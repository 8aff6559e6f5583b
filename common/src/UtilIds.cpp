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

} // namespace

CString vel::GuidText(const GUID& g)
{
    // Written by hand: a save makes one per line, and the formatter took
    // longer than the rest of making one.
    wchar_t text[40];
    wchar_t* out = text;
    UtilIdsAppendHex(out, static_cast<unsigned>(g.Data1), 1);
    *out++ = L'-';
    UtilIdsAppendHex(out, static_cast<unsigned>(g.Data2), 1);
    *out++ = L'-';
    UtilIdsAppendHex(out, static_cast<unsigned>(g.Data3), 1);
    *out++ = L'-';
    for (int i = 0; i < 8; ++i) {
        if (i == 2) *out++ = L'-';
        UtilIdsAppendHex(out, g.Data4[i], 2);
    }
    return CString(text, static_cast<int>(out - text));
}

CString vel::CompactGuidText(const GUID& g)
{
    wchar_t text[32];
    wchar_t* out = text;
    UtilIdsAppendHex(out, static_cast<unsigned>(g.Data1), 8);
    UtilIdsAppendHex(out, static_cast<unsigned>(g.Data2), 4);
    UtilIdsAppendHex(out, static_cast<unsigned>(g.Data3), 4);
    for (unsigned char b : g.Data4) UtilIdsAppendHex(out, b, 2);
    return CString(text, static_cast<int>(out - text));
}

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
