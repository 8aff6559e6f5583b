/*
 * Converts texts to and from Base64 and URL escapes. Base64 encoding takes the GBK bytes of a
 * text, while decoding reads the bytes as GBK or UTF-8 depending on the method called. URL escapes
 * carry UTF-8 in both directions.
 */
#include "Encode.h"

#include "Base64.h"
#include "CodePage.h"

#include <cstring>

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string DecodeBytes(const CString& strText, int nCount)
{
    // The count is in characters of the Base64 text; zero or less gives an empty result, not the
    // whole text.
    if (nCount <= 0) return {};
    std::string ascii = vel::ToGbk(strText.Left(nCount));
    CBase64 codec;
    codec.Decode(ascii.c_str(), static_cast<unsigned long>(ascii.size()));
    // Texts end at their first zero byte.
    const char* p = reinterpret_cast<const char*>(codec.DecodedBytes());
    return std::string(p, strnlen(p, codec.DecodedLength()));
}

} // namespace

CString CEncode::EncodeBase64(const CString& strText, int nCount)
{
    std::string bytes = vel::ToGbk(strText);
    // The limit counts GBK bytes, not characters: two Chinese characters take four bytes, so a
    // count of 2 keeps the first. Zero or less encodes everything.
    if (nCount > 0 && static_cast<size_t>(nCount) < bytes.size()) bytes.resize(nCount);
    CBase64 codec;
    return CString(codec.Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

CString CEncode::EncodeBase64(const unsigned char* pBytes, int nCount)
{
    if (!pBytes) return CString();
    // Without a positive count the bytes must end in a zero, since strlen measures them.
    unsigned long n = nCount > 0 ? static_cast<unsigned long>(nCount) : std::strlen(reinterpret_cast<const char*>(pBytes));
    CBase64 codec;
    return CString(codec.Encode(pBytes, n));
}

CString CEncode::DecodeBase64(const CString& strText, int nCount)
{
    return vel::FromGbk(DecodeBytes(strText, nCount));
}

CString CEncode::DecodeBase64Utf8(const CString& strText, int nCount)
{
    return CString(vel::DecodeCodePage(CP_UTF8, DecodeBytes(strText, nCount)));
}

CString CEncode::EncodeURL(const CString& strText)
{
    return CString(UrlEncode(strText.ToUtf8()).c_str());
}

std::string CEncode::UrlEncode(const std::string& strBytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(strBytes.size() * 3);
    for (unsigned char c : strBytes) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out.push_back(static_cast<char>(c));
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            // The byte 0xE4 becomes "%E4"; punctuation such as '-' is escaped too.
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

CString CEncode::URLDecode(const CString& strText)
{
    std::string in = vel::ToGbk(strText), out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        // A '%' without two hex digits after it is copied as it stands. "%41" gives 4 * 16 + 1 =
        // 65, the letter A.
        if (in[i] == '%' && i + 2 < in.size() && HexValue(in[i + 1]) >= 0 && HexValue(in[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexValue(in[i + 1]) * 16 + HexValue(in[i + 2])));
            i += 2;
        } else {
            out.push_back(in[i]);
        }
    }
    // Decoded only once all bytes are gathered, as one character may span several escapes.
    return CString(vel::DecodeCodePage(CP_UTF8, out));
}
