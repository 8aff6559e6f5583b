// CCharsetTransfer: texts between UTF-16 (CString), UTF-8 and the ANSI/OEM
// code page (936, GBK).
#pragma once

#include "afx.h"

#include <string>

class CCharsetTransfer {
public:
    CCharsetTransfer() = default;
    ~CCharsetTransfer() = default;

    static CString UTF8ToUnicodeString(const char* pszUtf8);
    static CString Utf8ToStringT(const char* pszUtf8);
    static CString UTF8ToUnicode(const unsigned char* pszUtf8);
    static CString AnsiStringToUnicodeString(const char* pszAnsi);
    // A text whose characters each hold one ANSI byte, decoded.
    CString AnsiString2UnicodeString(CString strBytes);

    // Writes the text's OEM bytes without terminator; at most nBufSize bytes
    // when a size is given.
    static void UnicodeStringToAnsiString(const wchar_t* pszText, char* pBuffer, int nBufSize = -1);
    std::string UnicodeString2AnsiString(CString strText);
    static std::string UnicodeStringToUtf8String(CString strText);
    static std::string UnicodeString2Utf8String(CString strText);
    // The UTF-8 bytes of the text read back as ANSI text.
    static CString UnicodeStringToUtf8CString(const wchar_t* pszText);
    static int GetLengthOfUnicodeString(const wchar_t* pszText);
    static int GetLengthOfUtf8String(const wchar_t* pszText);

    static void UnicodeToGB2312(char* pOut, wchar_t uData);
    static void Gb2312ToUnicode(wchar_t* pOut, const char* gbBuffer);
    // 2n hexadecimal digits into n bytes, and n bytes into 2n digits.
    static void CharStr2HexStr(const char* pszHex, unsigned char* pBytes, int n);
    static void HexStr2CharStr(const unsigned char* pBytes, char* pszHex, int n);
    static int char2num(char ch);
    // Decodes one sequence at *pPos of a zero-terminated text and moves past it.
    static int utf8_decode(const char* pszText, int* pPos);
    static wchar_t* CString2TCHAR(CString& strText);
};
