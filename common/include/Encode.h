// CEncode: Base64 and URL encodings of texts as the server protocol and the
// data files use them. Multibyte texts are in the OEM/ANSI code page (GBK).
#pragma once

#include "afx.h"

#include <string>

class CEncode {
public:
    // Base64 of the first nCount bytes of the text's GBK form (0: all of it).
    static CString EncodeBase64(const CString& strText, int nCount);
    // Base64 of the bytes (nCount 0: up to the first zero byte).
    static CString EncodeBase64(const unsigned char* pBytes, int nCount);
    // The decoded bytes of the first nCount characters read as GBK text.
    static CString DecodeBase64(const CString& strText, int nCount);
    // The same, read as UTF-8.
    static CString DecodeBase64Utf8(const CString& strText, int nCount);
    // URL encoding of the text's UTF-8 bytes.
    static CString EncodeURL(const CString& strText);
    // Letters and digits stay, a blank becomes "+", every other byte "%XX".
    static std::string UrlEncode(const std::string& strBytes);
    // "%XX" escapes decoded ("+" stays), the bytes read as UTF-8.
    static CString URLDecode(const CString& strText);
};
