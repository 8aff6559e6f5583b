/*
 * Builds, describes and throws file exceptions. An errno is first mapped to a Windows error code
 * and that code to one of the cause values, which picks the message text. The throwing functions
 * allocate the exception and throw a pointer, so the catcher owns it.
 */
#include "AfxFile.h"

#include "FileSystem.h"

#include <cwchar>

// The base class has no text: it leaves an empty string in the buffer and returns FALSE.
BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext) *pnHelpContext = 0;
    if (lpszError && nMaxError > 0) *lpszError = L'\0';
    return FALSE;
}

CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName)
{
}

CString CFileException::GetErrorMessage() const
{
    // Indexed by cause, so the order must follow the enumeration from none to endOfFile; a new
    // cause needs its text at the same position.
    static const wchar_t* const kTexts[] = {
        L"没有发生错误。",
        L"访问 %s 时发生未知错误。",
        L"未找到 %s。",
        L"%s 包含无效路径。",
        L"由于打开的文件太多，无法打开 %s。",
        L"拒绝访问 %s。",
        L"使用了与 %s 关联的无效文件句柄。",
        L"无法删除当前工作目录 %s。",
        L"由于目录已满，无法创建 %s。",
        L"在 %s 上定位时出错。",
        L"访问 %s 时发生硬件 I/O 错误。",
        L"访问 %s 时发生共享冲突。",
        L"访问 %s 时发生锁定冲突。",
        L"访问 %s 时磁盘已满。",
        L"试图越过 %s 的结尾进行访问。",
    };
    // A cause outside the table falls back to the general text instead of reading past the array.
    int cause = m_cause >= none && m_cause <= endOfFile ? m_cause : genericException;
    CString text;
    text.Format(kTexts[cause], m_strFileName.IsEmpty() ? CString(L"未命名文件") : m_strFileName);
    return text;
}

// Cuts the text to fit: a buffer of 10 receives at most 9 characters and the terminator.
BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext) *pnHelpContext = 0;
    if (!lpszError || nMaxError == 0) return FALSE;
    CString text = GetErrorMessage();
    size_t n = std::min<size_t>(text.GetLength(), nMaxError - 1);
    std::wmemcpy(lpszError, text.GetString(), n);
    lpszError[n] = L'\0';
    return TRUE;
}

// Several codes share one cause, and unlisted codes become genericException. The exact code is not
// lost, since ThrowOsError keeps it in the exception.
int CFileException::OsErrorToException(LONG lOsError)
{
    switch (lOsError) {
    case ERROR_SUCCESS: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_DIR_NOT_EMPTY: return removeCurrentDir;
    case ERROR_NEGATIVE_SEEK: return badSeek;
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
        return hardIO;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    default: return genericException;
    }
}

// Goes through the Windows code, so both routes agree: ENOENT becomes ERROR_FILE_NOT_FOUND and
// then fileNotFound.
int CFileException::ErrnoToException(int nErrno)
{
    return OsErrorToException(static_cast<LONG>(vel::ErrnoToWin32(nErrno)));
}

void CFileException::ThrowOsError(LONG lOsError, LPCTSTR lpszFileName)
{
    throw new CFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

void CFileException::ThrowErrno(int nErrno, LPCTSTR lpszFileName)
{
    ThrowOsError(static_cast<LONG>(vel::ErrnoToWin32(nErrno)), lpszFileName);
}

// Takes the cause as given and does not derive it from the error code, so the two may differ.
void AfxThrowFileException(int cause, LONG lOsError, LPCTSTR lpszFileName)
{
    throw new CFileException(cause, lOsError, lpszFileName);
}
