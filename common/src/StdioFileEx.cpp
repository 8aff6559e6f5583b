/*
 * Reads whole text files of different encodings into a wide string. Open looks at the first bytes
 * of the file through a separate handle, keeps the encoding found in m_nFileCodeType and only then
 * opens the stream. ReadString picks the decoder by that value. The decoders take all bytes from
 * the current position to the end through ReadRest and append the text to the caller's string,
 * which is not emptied first.
 */
#include "StdioFileEx.h"

#include "CharsetTransfer.h"
#include "SuperLog.h"

#include <cstdio>

CStdioFileEx::CStdioFileEx() = default;

// A stream carries no name to test, so its encoding is unknown.
CStdioFileEx::CStdioFileEx(FILE* pOpenStream) : CStdioFile(pOpenStream), m_nFileCodeType(FILEERROR) {}

// Failure to open is thrown as a file exception with the cause and system error that Open
// reported.
CStdioFileEx::CStdioFileEx(LPCTSTR lpszFileName, UINT nOpenFlags)
{
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error)) AfxThrowFileException(error.m_cause, error.m_lOsError, lpszFileName);
}

CStdioFileEx::~CStdioFileEx() = default;

// Decides by the byte order mark alone. A file without one, even an empty one, counts as ANSI and
// is later decoded as GBK; a null name or a file that can't be opened gives FILEERROR.
CStdioFileEx::TextCodeType CStdioFileEx::GetFileType(LPCTSTR lpszFileName)
{
    FILE* f = lpszFileName ? std::fopen(vel::NativePath(lpszFileName).c_str(), "rb") : nullptr;
    if (!f) return FILEERROR;
    unsigned char head[3] = {0, 0, 0};
    size_t n = std::fread(head, 1, 3, f);
    std::fclose(f);
    if (n >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) return UTF8;
    if (n >= 2 && head[0] == 0xFF && head[1] == 0xFE) return UNICODE_LE;
    if (n >= 2 && head[0] == 0xFE && head[1] == 0xFF) return UNICODE_BE;
    return ANSI;
}

CString CStdioFileEx::FileTypeToString() const
{
    switch (m_nFileCodeType) {
    case UTF8: return L"UTF8";
    case UNICODE_LE: return L"UNICODE";
    case UNICODE_BE: return L"UNICODE big endian";
    case ANSI: return L"ANSI";
    default: return L"FILEERROR";
    }
}

// Changes the caller's flags in place. Only read-write access gets its text or binary mode from
// the encoding, because line-end translation would damage marked UTF-8 and UTF-16 files; other
// access modes keep what the caller asked for.
UINT CStdioFileEx::ProcessFlags(const CString& strFileName, UINT& nOpenFlags, TextCodeType& eType)
{
    eType = GetFileType(strFileName);
    if ((nOpenFlags & 3) == modeReadWrite) {
        nOpenFlags &= ~static_cast<UINT>(typeText | typeBinary);
        nOpenFlags |= (eType == UTF8 || eType == UNICODE_LE || eType == UNICODE_BE) ? typeBinary : typeText;
    }
    nOpenFlags &= ~static_cast<UINT>(0x70);  // any share mode becomes "deny nothing"
    nOpenFlags |= shareDenyNone;
    return nOpenFlags;
}

BOOL CStdioFileEx::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    // Must come before the open, which may create or empty the file. A file that does not exist
    // yet gets FILEERROR, and ReadString then returns FALSE.
    ProcessFlags(lpszFileName, nOpenFlags, m_nFileCodeType);
    return CStdioFile::Open(lpszFileName, nOpenFlags, pError);
}

std::string CStdioFileEx::ReadRest()
{
    // The bytes as they are on disk: text-mode line-end folding would change
    // UTF-8 and UTF-16 texts.
    std::string bytes;
    if (!m_pStream) return bytes;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), m_pStream)) > 0) bytes.append(buf, n);
    // An error is logged and cleared, and the bytes read before it are still returned.
    if (std::ferror(m_pStream)) {
        std::clearerr(m_pStream);
        CString line;
        line.Format(L"操作文件%s时发生异常!", GetFilePath().GetString());
        CSuperLog::WriteLog(line, CSuperLog::enLogInfoError, true);
    }
    return bytes;
}

BOOL CStdioFileEx::ReadString(CString& rString)
{
    switch (m_nFileCodeType) {
    case UTF8: return ReadStringFromUTF8File(rString);
    case UNICODE_LE:
    case UNICODE_BE: return ReadStringFromUnicodeFile(rString);
    case ANSI: return ReadStringFromAnsiFile(rString);
    default: return FALSE;
    }
}

// Gives each line a CR LF ending, whatever it had: "a\nb" becomes "a\r\nb\r\n". A final line feed
// adds no empty line, as pos has then reached the end.
BOOL CStdioFileEx::ReadStringFromAnsiFile(CString& rString)
{
    std::string bytes = ReadRest();
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        std::string_view line(bytes.data() + pos, (end == std::string::npos ? bytes.size() : end) - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        rString += vel::FromGbk(line);
        rString += L"\r\n";
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return FALSE;
}

BOOL CStdioFileEx::ReadStringFromUTF8File(CString& rString)
{
    // Asked before ReadRest moves the position: only at the start of the file are the first three
    // bytes a mark and not text.
    bool atStart = GetPosition() == 0;
    std::string bytes = ReadRest();
    if (atStart && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    rString += CString(vel::Utf8ToWide(bytes));
    return bytes.size() % 2 == 0 ? FALSE : TRUE;
}

BOOL CStdioFileEx::ReadStringFromUnicodeFile(CString& rString)
{
    bool atStart = GetPosition() == 0;
    std::string bytes = ReadRest();
    // No comparison is needed, since GetFileType chose this encoding by these two bytes.
    if (atStart && bytes.size() >= 2) bytes.erase(0, 2);
    // Big endian pairs are turned round for the little endian decoder: 4E 2D becomes 2D 4E.
    if (m_nFileCodeType == UNICODE_BE)
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
    rString += CString(vel::Utf16LeToWide(bytes));
    return rString.IsEmpty() ? FALSE : TRUE;
}

CString CStdioFileEx::UTF8ToUnicode(const char* pszUtf8) { return CCharsetTransfer::UTF8ToUnicodeString(pszUtf8); }
