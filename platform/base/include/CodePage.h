// Code-page conversions as the system's code calls them. The ANSI and OEM
// code pages are both 936 (GBK), as on the Chinese systems the program was
// made for. Wide text is wchar_t (UTF-32 here), so wide counts are counts of
// characters.
#pragma once

#include "AfxString.h"

#include <string>
#include <string_view>

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_NO_BEST_FIT_CHARS 0x00000400
#define WC_ERR_INVALID_CHARS 0x00000080

// Windows sizing rules: an output size of 0 returns the size needed; an input
// length of -1 means NUL-terminated and the NUL is converted and counted; an
// output buffer that is too small gives 0 and ERROR_INSUFFICIENT_BUFFER.
// Bytes that are not valid in the code page become U+FFFD (or, with
// MB_ERR_INVALID_CHARS, fail with ERROR_NO_UNICODE_TRANSLATION); characters
// that the code page lacks become the default character ('?').
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar, BOOL* lpUsedDefaultChar);

UINT GetACP();
UINT GetOEMCP();

namespace vel {

// Whole-text conversions for the code page numbers above (and any other
// code page glibc's iconv knows as "CP<n>"). Never throw, never stop early.
std::wstring DecodeCodePage(UINT codePage, std::string_view bytes, bool* hadInvalid = nullptr);
std::string EncodeCodePage(UINT codePage, std::wstring_view text, bool* usedDefault = nullptr,
                           char defaultChar = '?');

std::string ToGbk(const CString& text);
CString FromGbk(std::string_view bytes);

// UTF-16 little-endian bytes, as Windows files and wide buffers hold them.
std::string WideToUtf16Le(std::wstring_view text);
std::wstring Utf16LeToWide(std::string_view bytes);

// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

} // namespace vel
