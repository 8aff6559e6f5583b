// Files and folders. The system's code and data keep Windows paths
// ("Plugin\Vel.Customer\VelCustomer.dll", "\images\logo.png"); every call
// here maps them to the disk through vel::NativePath, and failures set
// GetLastError as Windows does.
#pragma once

#include "AfxString.h"
#include "WinError.h"

#include <ctime>
#include <sys/stat.h>
#include <string>
#include <vector>

#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100

#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_WRITE_THROUGH 0x00000008

#define ERROR_BAD_PATHNAME 161L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_DISK_FULL 112L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_NEGATIVE_SEEK 131L
#define ERROR_LOCK_VIOLATION 33L
#define ERROR_DIRECTORY 267L
#define ERROR_CANCELLED 1223L
#define ERROR_NO_MORE_FILES 18L

#ifndef _MAX_PATH
#define _MAX_PATH 260
#endif

namespace vel {

// A Windows path as the disk knows it (UTF-8): backslashes become '/', and
// where a component does not exist with the exact letter case, the entry of
// that folder whose name differs only in case is used. Components that do
// not exist at all are kept as given, so the result also names files that
// are about to be created.
std::string NativePath(LPCTSTR path);

// While one lives on a thread, NativePath takes a last component that does
// not exist as written, without listing its folder for a name that differs
// only in case: for files the program names itself (packets, temporary
// files), where a folder of many files would make every new name cost a
// listing. The folders on the way are still matched.
class ExactNewNames {
public:
    ExactNewNames();
    ~ExactNewNames();
    ExactNewNames(const ExactNewNames&) = delete;
    ExactNewNames& operator=(const ExactNewNames&) = delete;
};
inline std::string NativePath(const CString& path) { return NativePath(path.GetString()); }

// The file of a module or program named the Windows way: ".dll" becomes
// ".so" (or "lib<name>.so" when only that exists), ".exe" is dropped, then
// NativePath. Every library load, program start and module check uses it.
std::string ModuleFilePath(LPCTSTR path);
inline std::string ModuleFilePath(const CString& path) { return ModuleFilePath(path.GetString()); }

// Sets GetLastError from an errno value.
void SetLastErrorFromErrno(int err);
DWORD ErrnoToWin32(int err);
// The Windows error for a failed call on a native path: ENOENT is a missing
// file when its folder exists and a missing path otherwise.
DWORD PathErrorFromErrno(int err, const std::string& native);

// Puts the bytes under the path (as the disk knows it) whole: written under
// a temporary name in the same folder, synced, then renamed over the old
// file, which keeps its mode. A reader never sees half a file and a failure
// leaves the old one as it was; false (GetLastError tells why) then.
bool WriteFileWhole(const std::string& native, const std::string& bytes);

// stat (or lstat) of a Windows path; on failure GetLastError tells why.
bool StatPath(LPCTSTR path, struct stat& st, std::string* native = nullptr, bool follow = true);

// Size in bytes of a file, or -1 (GetLastError tells why).
LONGLONG GetFileSize(LPCTSTR path);
// Last write time of a file or folder in seconds since 1970 (what CTime
// holds), or -1.
time_t GetLastWriteTime(LPCTSTR path);

} // namespace vel

BOOL PathFileExists(LPCTSTR pszPath);
BOOL PathIsDirectory(LPCTSTR pszPath);
DWORD GetFileAttributes(LPCTSTR lpFileName);
// Only the read-only bit has a meaning on this disk; the others are accepted.
BOOL SetFileAttributes(LPCTSTR lpFileName, DWORD dwFileAttributes);
BOOL CreateDirectory(LPCTSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
BOOL RemoveDirectory(LPCTSTR lpPathName);
// Creates the folder and every missing parent. ERROR_SUCCESS, or
// ERROR_ALREADY_EXISTS / ERROR_FILE_EXISTS / ERROR_PATH_NOT_FOUND ...
int SHCreateDirectoryEx(HWND hwnd, LPCTSTR pszPath, const SECURITY_ATTRIBUTES* psa);
BOOL DeleteFile(LPCTSTR lpFileName);
BOOL CopyFile(LPCTSTR lpExistingFileName, LPCTSTR lpNewFileName, BOOL bFailIfExists);
BOOL MoveFile(LPCTSTR lpExistingFileName, LPCTSTR lpNewFileName);
BOOL MoveFileEx(LPCTSTR lpExistingFileName, LPCTSTR lpNewFileName, DWORD dwFlags);
// The temporary folder with a trailing separator; the length copied, or the
// size needed (with the NUL) when the buffer is too small.
DWORD GetTempPath(DWORD nBufferLength, LPTSTR lpBuffer);
// "<path>\<up to 3 prefix characters><hex>.TMP"; with uUnique 0 a new empty
// file is created under a unique name.
UINT GetTempFileName(LPCTSTR lpPathName, LPCTSTR lpPrefixString, UINT uUnique, LPTSTR lpTempFileName);

// The class library's folder search. FindFile takes a path whose last
// component may hold '*' and '?' (compared without regard to case); the
// entries come in name order, "." and ".." first, after each FindNextFile.
class CFileFind {
public:
    CFileFind() = default;
    virtual ~CFileFind() = default;
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;

    virtual BOOL FindFile(LPCTSTR pstrName = nullptr, DWORD dwUnused = 0);
    // Moves to the next entry; FALSE when that entry is the last one (it is
    // still valid then), as the class library's loops expect.
    virtual BOOL FindNextFile();
    void Close();

    CString GetFileName() const;
    CString GetFilePath() const;
    CString GetFileTitle() const;
    CString GetRoot() const { return m_root; }
    ULONGLONG GetLength() const;
    BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
    BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
    BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
    BOOL IsArchived() const { return MatchesMask(FILE_ATTRIBUTE_ARCHIVE); }
    BOOL IsNormal() const { return MatchesMask(FILE_ATTRIBUTE_NORMAL); }
    BOOL IsDots() const;
    BOOL MatchesMask(DWORD dwMask) const;
    DWORD GetAttributes() const;
    // Any time type constructible from time_t (CTime, time_t).
    template <typename TimeT>
    BOOL GetLastWriteTime(TimeT& refTime) const
    {
        const Entry* e = Current();
        if (!e) return FALSE;
        refTime = TimeT(e->mtime);
        return TRUE;
    }

private:
    struct Entry {
        CString name;
        DWORD attributes = 0;
        ULONGLONG size = 0;
        time_t mtime = 0;
    };
    const Entry* Current() const;

    CString m_root;
    std::vector<Entry> m_entries;
    long m_index = -1;
};
