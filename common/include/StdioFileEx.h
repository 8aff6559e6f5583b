// CStdioFileEx: reads a text file whatever its encoding (UTF-8, UTF-16 in
// either byte order, or the ANSI code page), told by its first bytes.
#pragma once

#include "afx.h"
#include "AfxFile.h"

class CStdioFileEx : public CStdioFile {
public:
    enum TextCodeType { UTF8 = 0, UNICODE_LE = 1, UNICODE_BE = 2, ANSI = 3, FILEERROR = 4 };

    CStdioFileEx();
    explicit CStdioFileEx(FILE* pOpenStream);
    CStdioFileEx(LPCTSTR lpszFileName, UINT nOpenFlags);
    ~CStdioFileEx() override;

    BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
    // Appends the whole rest of the file, decoded, to the text.
    BOOL ReadString(CString& rString) override;

    static TextCodeType GetFileType(LPCTSTR lpszFileName);
    TextCodeType GetFileType() const { return m_nFileCodeType; }
    CString FileTypeToString() const;
    static UINT ProcessFlags(const CString& strFileName, UINT& nOpenFlags, TextCodeType& eType);

    BOOL ReadStringFromAnsiFile(CString& rString);
    BOOL ReadStringFromUTF8File(CString& rString);
    BOOL ReadStringFromUnicodeFile(CString& rString);
    CString UTF8ToUnicode(const char* pszUtf8);

private:
    using CStdioFile::ReadString;
    std::string ReadRest();
    TextCodeType m_nFileCodeType = ANSI;
};
