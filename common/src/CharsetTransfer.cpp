/*
 * Converts text between wide strings, UTF-8 and GBK bytes, and adds helpers for hexadecimal text
 * and for reading single UTF-8 characters. "Ansi" in the names means GBK here. The conversions
 * mostly wrap the vel functions and CString, adding null checks and buffer limits.
 */
#include "CharsetTransfer.h"

#include "Util.h"

#include <algorithm>
#include <cstring>

CString CCharsetTransfer::UTF8ToUnicodeString(const char* pszUtf8)
{
    if (!pszUtf8 || !*pszUtf8) return CString();
    return CString(vel::Utf8ToWide(pszUtf8));
}

CString CCharsetTransfer::Utf8ToStringT(const char* pszUtf8) { return UTF8ToUnicodeString(pszUtf8); }

CString CCharsetTransfer::UTF8ToUnicode(const unsigned char* pszUtf8)
{
    return UTF8ToUnicodeString(reinterpret_cast<const char*>(pszUtf8));
}

CString CCharsetTransfer::AnsiStringToUnicodeString(const char* pszAnsi)
{
    if (!pszAnsi) return CString();
    return vel::FromGbk(pszAnsi);
}

CString CCharsetTransfer::AnsiString2UnicodeString(CString strBytes)
{
    // Each wide character carries one byte in its low 8 bits: 0x00C4 and 0x00E3 become the bytes
    // C4 E3, which GBK reads as one character.
    std::string bytes;
    for (int i = 0; i < strBytes.GetLength() && strBytes[i] != 0; ++i) bytes += static_cast<char>(strBytes[i] & 0xFF);
    return vel::FromGbk(bytes);
}

void CCharsetTransfer::UnicodeStringToAnsiString(const wchar_t* pszText, char* pBuffer, int nBufSize)
{
    if (!pszText || !pBuffer) return;
    std::string bytes = vel::ToGbk(pszText);
    // No terminator is written, and the cut may split a two-byte character. With a negative size
    // the buffer must have room for all bytes.
    size_t n = nBufSize < 0 ? bytes.size() : std::min(bytes.size(), static_cast<size_t>(nBufSize));
    std::memcpy(pBuffer, bytes.data(), n);
}

std::string CCharsetTransfer::UnicodeString2AnsiString(CString strText) { return vel::ToGbk(strText); }

std::string CCharsetTransfer::UnicodeStringToUtf8String(CString strText) { return strText.ToUtf8(); }

std::string CCharsetTransfer::UnicodeString2Utf8String(CString strText) { return strText.ToUtf8(); }

CString CCharsetTransfer::UnicodeStringToUtf8CString(const wchar_t* pszText)
{
    if (!pszText) return CString();
    return vel::FromGbk(CString(pszText).ToUtf8());
}

int CCharsetTransfer::GetLengthOfUnicodeString(const wchar_t* pszText)
{
    // Counts bytes without a terminator: one ASCII letter and one Chinese character give 3.
    return pszText ? static_cast<int>(vel::ToGbk(pszText).size()) : 0;
}

int CCharsetTransfer::GetLengthOfUtf8String(const wchar_t* pszText)
{
    // Despite its name it counts ANSI bytes, as its callers expect.
    return GetLengthOfUnicodeString(pszText);
}

void CCharsetTransfer::UnicodeToGB2312(char* pOut, wchar_t uData)
{
    if (!pOut) return;
    std::string bytes = vel::ToGbk(CString(uData));
    // pOut needs two bytes and gets no terminator; a one-byte character leaves the second at 0.
    pOut[0] = bytes.size() > 0 ? bytes[0] : 0;
    pOut[1] = bytes.size() > 1 ? bytes[1] : 0;
}

void CCharsetTransfer::Gb2312ToUnicode(wchar_t* pOut, const char* gbBuffer)
{
    if (!pOut || !gbBuffer) return;
    // A byte from 0x80 up takes the next one with it, unless that is the terminator.
    size_t n = (static_cast<unsigned char>(gbBuffer[0]) >= 0x80 && gbBuffer[1]) ? 2 : 1;
    CString text = vel::FromGbk(std::string_view(gbBuffer, n));
    *pOut = text.IsEmpty() ? 0 : text[0];
}

int CCharsetTransfer::char2num(char ch)
{
    if (ch >= '0' && ch <= '9') return ch - '0';
    // Upper-case letters are not accepted and give -1.
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

void CCharsetTransfer::CharStr2HexStr(const char* pszHex, unsigned char* pBytes, int n)
{
    if (!pszHex || !pBytes) return;
    // n counts bytes, so up to 2 * n characters are read: "1f" gives 1 * 16 + 15 = 31.
    for (int i = 0; i < n; ++i) {
        int hi = char2num(pszHex[2 * i]);
        // The second digit is read only after a valid first one, so a text ending here is not
        // overrun.
        int lo = hi < 0 || !pszHex[2 * i] ? -1 : char2num(pszHex[2 * i + 1]);
        // A short or broken text gives zero bytes rather than reading past it.
        if (hi < 0 || lo < 0) {
            std::memset(pBytes + i, 0, n - i);
            return;
        }
        pBytes[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
}

void CCharsetTransfer::HexStr2CharStr(const unsigned char* pBytes, char* pszHex, int n)
{
    if (!pBytes || !pszHex) return;
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < n; ++i) {
        pszHex[2 * i] = digits[pBytes[i] >> 4];
        pszHex[2 * i + 1] = digits[pBytes[i] & 0x0F];
    }
    // The buffer needs 2 * n + 1 characters; an n of 0 or less gives an empty text.
    pszHex[n > 0 ? 2 * n : 0] = 0;
}

int CCharsetTransfer::utf8_decode(const char* pszText, int* pPos)
{
    // The same value is returned for null arguments, a bad lead byte and a cut sequence, and also
    // for a real byte 63, so the result alone does not show an error.
    if (!pszText || !pPos) return 63;
    const auto* s = reinterpret_cast<const unsigned char*>(pszText);
    int pos = *pPos;
    // A terminator is returned as 0 and still moves the position on by one, so the caller has to
    // stop there.
    unsigned lead = s[pos];
    int extra;
    unsigned cp;
    // The high bits of the lead byte tell how many bytes follow; its remaining bits start the
    // value.
    if (lead < 0x80) extra = 0, cp = lead;
    else if ((lead & 0xE0) == 0xC0) extra = 1, cp = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0) extra = 2, cp = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0) extra = 3, cp = lead & 0x07;
    else if ((lead & 0xFC) == 0xF8) extra = 4, cp = lead & 0x03;
    else if ((lead & 0xFE) == 0xFC) extra = 5, cp = lead & 0x01;
    else {
        *pPos = pos + 1;
        return 63;
    }
    for (int i = 1; i <= extra; ++i) {
        // The text ends inside the sequence: stop at its end.
        if (s[pos + i] == 0) {
            *pPos = pos + 1;
            return 63;
        }
        // Each following byte adds 6 bits: E4 B8 AD goes from 0x4 to 0x138 and then to 0x4E2D.
        cp = (cp << 6) | (s[pos + i] & 0x3F);
    }
    *pPos = pos + 1 + extra;
    return static_cast<int>(cp);
}

wchar_t* CCharsetTransfer::CString2TCHAR(CString& strText) { return CUtil::CString2TCHAR(strText); }
