/*
 * Implements CFile on top of a POSIX file descriptor. OpenDescriptor translates the open flags and
 * the error, Attach stores the descriptor and its handle form, and Detach forgets them without
 * closing. Most operations on an open file first call CheckOpen and then turn errno into a thrown
 * CFileException; Open and GetStatus return FALSE instead. The static functions work on paths and
 * need no open file.
 */
#include "AfxFile.h"

#include "FileSystem.h"

#include <cerrno>
#include <cwchar>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {

// The descriptor number itself is stored in the handle, so it must not be followed as a pointer.
HANDLE HandleOf(int fd)
{
    return fd >= 0 ? reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd)) : CFile::hFileNull;
}

// ReverseFind gives -1 when nothing is found, so a path without separators starts at 0 and is
// returned whole.
CString NamePart(const CString& path)
{
    int cut = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
    return path.Mid(cut + 1);
}

// Folders report size 0 and are not marked read-only. A name too long for the fixed array is cut
// to _MAX_PATH - 1 characters and still terminated.
bool FillStatus(const struct stat& st, LPCTSTR name, CFileStatus& rStatus)
{
    rStatus.m_ctime = CTime(st.st_ctime);
    rStatus.m_mtime = CTime(st.st_mtime);
    rStatus.m_atime = CTime(st.st_atime);
    rStatus.m_size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
    BYTE a = 0;
    if (S_ISDIR(st.st_mode)) a |= CFile::directory;
    else if ((st.st_mode & S_IWUSR) == 0) a |= CFile::readOnly;
    rStatus.m_attribute = a;
    std::wstring full = name ? name : L"";
    size_t n = std::min<size_t>(full.size(), _MAX_PATH - 1);
    std::wmemcpy(rStatus.m_szFullName, full.c_str(), n);
    rStatus.m_szFullName[n] = L'\0';
    return true;
}

} // namespace

// Throws a heap-allocated exception by pointer, as MFC does, so the catcher has to delete it.
CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags)
{
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error)) throw new CFileException(error);
}

// A close error is lost here; call Close first where it matters.
CFile::~CFile()
{
    if (m_fd >= 0 && m_bCloseOnDelete) ::close(m_fd);
}

// Returns the descriptor, or -1 with both the last error and `pError` filled in. It does not touch
// the object's own state.
int CFile::OpenDescriptor(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    std::string native = vel::NativePath(lpszFileName);
    auto fail = [&](DWORD osError) {
        SetLastError(osError);
        if (pError) {
            pError->m_lOsError = static_cast<LONG>(osError);
            pError->m_cause = CFileException::OsErrorToException(static_cast<LONG>(osError));
            pError->m_strFileName = lpszFileName;
        }
        return -1;
    };
    if (native.empty()) return fail(ERROR_PATH_NOT_FOUND);
    int flags = O_CLOEXEC;
    switch (nOpenFlags & 3) {
    case modeWrite: flags |= O_WRONLY; break;
    case modeReadWrite: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
    }
    // Creating empties an existing file unless modeNoTruncate is given as well.
    if (nOpenFlags & modeCreate) flags |= O_CREAT | ((nOpenFlags & modeNoTruncate) ? 0 : O_TRUNC);
    if (nOpenFlags & osWriteThrough) flags |= O_DSYNC;
    int fd = ::open(native.c_str(), flags, 0666);
    if (fd < 0) return fail(vel::PathErrorFromErrno(errno, native));
    // Opening a folder for reading succeeds under POSIX, so it has to be refused here by looking
    // at what was opened.
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return fail(ERROR_ACCESS_DENIED);
    }
    return fd;
}

void CFile::Attach(int fd, LPCTSTR lpszFileName)
{
    m_fd = fd;
    m_hFile = HandleOf(fd);
    m_bCloseOnDelete = TRUE;
    m_strFileName = lpszFileName;
}

// Does not close: the caller must have closed the descriptor or kept a copy of it.
void CFile::Detach()
{
    m_fd = -1;
    m_hFile = hFileNull;
    m_strFileName.Empty();
}

// The earlier file is closed first, and stays closed if the new one cannot be opened.
BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    Abort();
    int fd = OpenDescriptor(lpszFileName, nOpenFlags, pError);
    if (fd < 0) return FALSE;
    Attach(fd, lpszFileName);
    return TRUE;
}

void CFile::ThrowErrno(int err) const
{
    CFileException::ThrowErrno(err, m_strFileName);
}

void CFile::CheckOpen() const
{
    if (m_fd < 0) CFileException::ThrowOsError(ERROR_INVALID_HANDLE, m_strFileName);
}

// Repeats short reads, so a result below `nCount` means the end of the file. With 30 bytes left, a
// request for 100 reads 30, then 0, and returns 30.
UINT CFile::Read(void* lpBuf, UINT nCount)
{
    CheckOpen();
    auto* p = static_cast<char*>(lpBuf);
    UINT total = 0;
    while (total < nCount) {
        ssize_t r = ::read(m_fd, p + total, nCount - total);
        if (r < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno);
        }
        if (r == 0) break;
        total += static_cast<UINT>(r);
    }
    return total;
}

// Continues after partial writes. If a later step fails, the bytes already written stay in the
// file.
void CFile::Write(const void* lpBuf, UINT nCount)
{
    CheckOpen();
    const auto* p = static_cast<const char*>(lpBuf);
    while (nCount > 0) {
        ssize_t w = ::write(m_fd, p, nCount);
        if (w < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno);
        }
        p += w;
        nCount -= static_cast<UINT>(w);
    }
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    CheckOpen();
    int whence = nFrom == current ? SEEK_CUR : nFrom == end ? SEEK_END : SEEK_SET;
    off_t pos = ::lseek(m_fd, static_cast<off_t>(lOff), whence);
    if (pos < 0) {
        // For lseek, EINVAL here means that the resulting position would be negative, for which
        // there is an error code of its own.
        if (errno == EINVAL) CFileException::ThrowOsError(ERROR_NEGATIVE_SEEK, m_strFileName);
        ThrowErrno(errno);
    }
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetLength() const
{
    CheckOpen();
    struct stat st;
    if (fstat(m_fd, &st) != 0) ThrowErrno(errno);
    return static_cast<ULONGLONG>(st.st_size);
}

// Growing the file fills the new part with zeros. The current position does not move.
void CFile::SetLength(ULONGLONG dwNewLen)
{
    CheckOpen();
    if (ftruncate(m_fd, static_cast<off_t>(dwNewLen)) != 0) ThrowErrno(errno);
}

ULONGLONG CFile::GetPosition() const
{
    CheckOpen();
    off_t pos = ::lseek(m_fd, 0, SEEK_CUR);
    if (pos < 0) ThrowErrno(errno);
    return static_cast<ULONGLONG>(pos);
}

void CFile::Flush()
{
    if (m_fd < 0) return;
    // EINVAL and EROFS mean the descriptor does not support syncing, which is not treated as a
    // lost write.
    if (fdatasync(m_fd) != 0 && errno != EINVAL && errno != EROFS) ThrowErrno(errno);
}

// The state is cleared before the close, so that after a throw the object already counts as closed
// and the destructor does not close the number again. The name is copied first because Detach
// empties it.
void CFile::Close()
{
    if (m_fd < 0) return;
    int fd = m_fd;
    CString name = m_strFileName;
    bool own = m_bCloseOnDelete;
    Detach();
    if (own && ::close(fd) != 0 && errno != EINTR) CFileException::ThrowErrno(errno, name);
}

// Like Close, but errors are ignored and nothing is thrown.
void CFile::Abort()
{
    if (m_fd >= 0 && m_bCloseOnDelete) ::close(m_fd);
    Detach();
}

CString CFile::GetFileName() const
{
    return NamePart(m_strFileName);
}

// Cuts at the last dot only: "a.tar.gz" gives "a.tar".
CString CFile::GetFileTitle() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind(L'.');
    return dot >= 0 ? name.Left(dot) : name;
}

BOOL CFile::GetStatus(CFileStatus& rStatus) const
{
    struct stat st;
    if (m_fd < 0 || fstat(m_fd, &st) != 0) return FALSE;
    return FillStatus(st, m_strFileName, rStatus);
}

BOOL CFile::GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus)
{
    struct stat st;
    if (!vel::StatPath(lpszFileName, st)) return FALSE;
    return FillStatus(st, lpszFileName, rStatus);
}

// A failure is reported with the old name, even when the new one caused it.
void CFile::Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName)
{
    if (!MoveFile(lpszOldName, lpszNewName)) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), lpszOldName);
}

void CFile::Remove(LPCTSTR lpszFileName)
{
    if (!DeleteFile(lpszFileName)) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), lpszFileName);
}
