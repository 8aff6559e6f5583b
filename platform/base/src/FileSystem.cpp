/*
 * Provides Windows-style file and folder functions on a POSIX file system. Paths from callers pass
 * through NativePath, which turns backslashes into slashes and finds existing names regardless of
 * letter case; the native calls then work on the resulting UTF-8 string. Failures are translated
 * from errno into a Windows code and left in the last error. Whole-file writes and replacing
 * copies go to a temporary file in the target's folder and take the final name by a rename.
 * CFileFind reads a folder into a sorted list at once and then steps through it.
 */
#include "FileSystem.h"

#include "FileInternal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace vel {

namespace {

using detail::Fd;
using detail::FoldCase;
using detail::WriteAll;

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// An empty folder means the current one, so the name is returned bare; adding a slash would turn
// it into a path from the root.
std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// The entry of the folder whose name equals `name` but for letter case; the
// smallest such name when there are several, so that the choice is stable.
bool FindNoCase(const std::string& folder, const std::string& name, std::string& found)
{
    // The holder closes the folder on every return. An empty folder is read as ".".
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.empty() ? "." : folder.c_str()), closedir);
    if (!dir) return false;
    const std::wstring want = FoldCase(Utf8ToWide(name));
    bool any = false;
    while (dirent* e = readdir(dir.get())) {
        std::string entry = e->d_name;
        if (entry == "." || entry == "..") continue;
        if (FoldCase(Utf8ToWide(entry)) != want) continue;
        // Compared by bytes: of "A.txt" and "a.txt" the first wins, whichever order readdir gives.
        if (!any || entry < found) found = entry;
        any = true;
    }
    return any;
}

// Uses lstat, so a link whose target is gone still counts as existing.
bool Exists(const std::string& p)
{
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

// Only `s` is folded, so `suffix` must be given in lower case.
bool EndsWithNoCase(std::wstring_view s, std::wstring_view suffix)
{
    return s.size() >= suffix.size() && FoldCase(s.substr(s.size() - suffix.size())) == suffix;
}

// Works on the text alone: "a/b/" gives "a", "/b" gives "/" and "b" gives ".".
std::string ParentOf(const std::string& p)
{
    std::string s = p;
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    size_t slash = s.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return s.substr(0, slash);
}

bool IsDirectoryPath(const std::string& p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void FailPath(int err, const std::string& native)
{
    SetLastError(PathErrorFromErrno(err, native));
}

// Only the owner's write bit decides, whoever runs the process.
bool IsReadOnlyMode(mode_t mode) { return (mode & S_IWUSR) == 0; }

bool HasWildcards(std::wstring_view s) { return s.find_first_of(L"*?") != std::wstring_view::npos; }

// Both strings must already be folded. On a mismatch it returns to the last star and lets it take
// one more character. For "a*c" and "abcc" the star first takes nothing, then "b", then "bc",
// after which the last "c" matches. Only the latest star is remembered, so no recursion is needed.
bool WildcardMatch(std::wstring_view pattern, std::wstring_view name)
{
    size_t p = 0, n = 0, starP = std::wstring_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            starP = p++;
            starN = n;
        } else if (starP != std::wstring_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    return p == pattern.size();
}

// Windows patterns: "*.*" is everything, and "name.*" also finds "name".
bool MatchesPattern(const std::wstring& foldedPattern, const std::wstring& name)
{
    // The pattern comes in folded, because one pattern is tested against many names; the name is
    // folded here.
    std::wstring n = FoldCase(name);
    if (foldedPattern == L"*.*" || WildcardMatch(foldedPattern, n)) return true;
    // "readme.*" is tried again as "readme", so that a name without an extension is found. The
    // length test keeps a bare ".*" out.
    if (foldedPattern.size() > 2 && foldedPattern.compare(foldedPattern.size() - 2, 2, L".*") == 0)
        return WildcardMatch(std::wstring_view(foldedPattern).substr(0, foldedPattern.size() - 2), n);
    return false;
}

// A leading dot means hidden, except for "." and "..". FILE_ATTRIBUTE_NORMAL is returned only when
// no other bit applies.
DWORD AttributesOf(const struct stat& st, const std::string& name)
{
    DWORD a = 0;
    if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
    else if (IsReadOnlyMode(st.st_mode)) a |= FILE_ATTRIBUTE_READONLY;
    if (name.size() > 1 && name[0] == '.' && name != "..") a |= FILE_ATTRIBUTE_HIDDEN;
    return a == 0 ? FILE_ATTRIBUTE_NORMAL : a;
}

// Ignores trailing slashes, so "/a/b/" gives "b"; the root alone gives an empty string.
std::string BaseName(const std::string& native)
{
    std::string s = native;
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    size_t slash = s.rfind('/');
    return slash == std::string::npos ? s : s.substr(slash + 1);
}

// Copies the bytes, mode and last write time of an open file into a new one;
// errno tells why on failure.
bool CopyContents(int in, const struct stat& st, int out)
{
    char buf[65536];
    for (;;) {
        ssize_t r = ::read(in, buf, sizeof(buf));
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (r == 0) break;
        if (!WriteAll(out, buf, static_cast<size_t>(r))) return false;
    }
    // Mode and times follow the data, since each write would set a new modification time.
    fchmod(out, st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out, times);
    return true;
}

// Refuses sources that are not regular files. With `failIfExists` the target is created directly;
// otherwise the copy is made under a temporary name and renamed over the target. On false the last
// error is set.
bool CopyFileNative(const std::string& from, const std::string& to, bool failIfExists)
{
    Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        FailPath(errno, from);
        return false;
    }
    struct stat st;
    if (fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    struct stat dst;
    if (stat(to.c_str(), &dst) == 0) {
        if (failIfExists) {
            SetLastError(ERROR_FILE_EXISTS);
            return false;
        }
        // The same device and inode mean one file, even when reached by two names such as hard
        // links. Copying it onto itself is refused.
        if (dst.st_dev == st.st_dev && dst.st_ino == st.st_ino) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return false;
        }
        // A rename needs write permission on the folder, not on the file it replaces, so the
        // read-only state has to be checked here.
        if (S_ISDIR(dst.st_mode) || IsReadOnlyMode(dst.st_mode)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
    }
    if (failIfExists) {
        // O_EXCL makes the check and the creation one step: a file that appeared after the stat
        // above is not overwritten.
        Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (out.get() < 0) {
            FailPath(errno, to);
            return false;
        }
        if (!CopyContents(in.get(), st, out.get())) {
            // Kept before the unlink, which can change errno.
            int err = errno;
            ::unlink(to.c_str());
            SetLastErrorFromErrno(err);
            return false;
        }
        return true;
    }
    // Replace through a temporary file, so that a reader never sees half a copy.
    std::string tmp = Join(ParentOf(to), "." + BaseName(to) + ".copyXXXXXX");
    // mkostemp writes the chosen name back into `tmp`. The file lies in the target's folder, so
    // the rename stays within one file system.
    Fd out(mkostemp(tmp.data(), O_CLOEXEC));
    if (out.get() < 0) {
        FailPath(errno, to);
        return false;
    }
    // On the disk before it takes the name: after a power cut a file renamed
    // with its data still in memory can be found empty.
    if (!CopyContents(in.get(), st, out.get()) || ::fsync(out.get()) != 0 ||
        ::rename(tmp.c_str(), to.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        SetLastErrorFromErrno(err);
        return false;
    }
    return true;
}

// A new file beside `to` under a name no one else uses, with the mode a
// file created there gets (the process's mask applies); -1 with errno set.
int OpenBeside(const std::string& to, std::string& tmp)
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // One generator per thread, seeded once, so threads need no lock.
    thread_local std::mt19937 draw{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string tag(8, 'x');
        // The array size less one leaves out the terminating zero.
        for (char& c : tag) c = kChars[draw() % (sizeof kChars - 1)];
        tmp = Join(ParentOf(to), "." + BaseName(to) + ".new" + tag);
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken leads to another draw; success and other errors return at
        // once.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

// Replaces the whole contents of a file, or creates it. An existing folder is refused. On false
// the last error is set and the temporary file has been removed.
bool WriteFileWhole(const std::string& native, const std::string& bytes)
{
    if (native.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    struct stat old;
    const bool replacing = ::stat(native.c_str(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    std::string tmp;
    const int out = OpenBeside(native, tmp);
    if (out < 0) {
        FailPath(errno, native);
        return false;
    }
    // Written, on the disk, and only then under the name: a reader sees the
    // old contents or the new, and a failure or a power cut keeps the old.
    bool ok = WriteAll(out, bytes.data(), bytes.size());
    // The rename puts a new file in place of the old one, so the old permissions have to be
    // carried over first.
    if (ok && replacing) ::fchmod(out, old.st_mode & 07777);
    ok = ok && ::fsync(out) == 0;
    int err = errno;
    // A close can report a late write error. It counts only if nothing failed before, so that the
    // first cause is the one reported.
    if (::close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(tmp.c_str(), native.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        SetLastErrorFromErrno(err);
    }
    return ok;
}

namespace {
// A counter instead of a flag lets scopes nest: the inner one ending does not switch the mode off
// for the outer one.
thread_local int t_exactNewNames = 0;
} // namespace

// While such an object lives, NativePath on this thread takes a missing last component as written
// and skips the folder scan. It must be destroyed on the thread that made it.
ExactNewNames::ExactNewNames() { ++t_exactNewNames; }
ExactNewNames::~ExactNewNames() { --t_exactNewNames; }

// Returns the path to use, whether or not anything exists there; null or empty input gives an
// empty string. With a folder "data" holding "foo.txt", the input "Data\Foo.TXT" gives
// "data/foo.txt". A component that cannot be matched keeps its spelling, so the result also serves
// for creating files.
std::string NativePath(LPCTSTR path)
{
    if (!path || !*path) return std::string();
    std::string p = WideToUtf8(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    // Doubled separators name the same folder.
    std::string collapsed;
    collapsed.reserve(p.size());
    for (char c : p) {
        // Leading doubles are collapsed too, so "//host/x" becomes "/host/x".
        if (c == '/' && !collapsed.empty() && collapsed.back() == '/') continue;
        collapsed += c;
    }
    p.swap(collapsed);
    // The exact spelling wins over any match by letter case, and the common case needs no folder
    // scan.
    if (Exists(p)) return p;
    if (t_exactNewNames > 0) {
        // A new name in a folder that is there as written: nothing to match.
        const size_t cut = p.find_last_of('/', p.size() > 1 && p.back() == '/' ? p.size() - 2 : std::string::npos);
        if (cut != std::string::npos && cut > 0 && IsDirectoryPath(p.substr(0, cut))) return p;
    }

    const bool absolute = p[0] == '/';
    const bool trailing = p.size() > 1 && p.back() == '/';
    std::string cur = absolute ? "/" : "";
    // Once one component is missing, nothing below it can exist, so the rest is appended without
    // looking at the disk.
    bool missing = false;
    size_t start = absolute ? 1 : 0;
    while (start < p.size()) {
        size_t end = p.find('/', start);
        if (end == std::string::npos) end = p.size();
        std::string comp = p.substr(start, end - start);
        start = end + 1;
        if (comp.empty()) continue;
        std::string next = Join(cur, comp);
        // `start` already lies past the separator, so a path ending in a slash also recognises its
        // last named component.
        const bool last = start >= p.size();
        if (!missing && comp != "." && comp != ".." && !Exists(next)) {
            if (last && t_exactNewNames > 0) {
                cur = next;
                break;
            }
            std::string found;
            if (FindNoCase(cur, comp, found)) next = Join(cur, found);
            else missing = true;
        }
        cur = next;
    }
    if (trailing) cur += '/';
    return cur;
}

// Maps a Windows module name to the native one: "bin\Core.dll" becomes "bin\Core.so" and, if that
// is not there, "bin\libCore.so"; ".exe" is dropped. When neither library exists, the path without
// the prefix is returned.
std::string ModuleFilePath(LPCTSTR path)
{
    if (!path) return std::string();
    std::wstring w(path);
    bool library = false;
    if (EndsWithNoCase(w, L".dll")) {
        w.replace(w.size() - 4, 4, L".so");
        library = true;
    } else if (EndsWithNoCase(w, L".exe")) {
        w.resize(w.size() - 4);
    }
    std::string native = NativePath(w.c_str());
    if (library && !Exists(native)) {
        // Shared libraries of the build carry the usual "lib" prefix.
        size_t cut = w.find_last_of(L"\\/");
        std::wstring prefixed = cut == std::wstring::npos ? L"lib" + w : w.substr(0, cut + 1) + L"lib" + w.substr(cut + 1);
        std::string alt = NativePath(prefixed.c_str());
        if (Exists(alt)) return alt;
    }
    return native;
}

// Several errno values share a Windows code, so the mapping cannot be reversed. Values not listed
// become ERROR_WRITE_FAULT, even after a read.
DWORD ErrnoToWin32(int err)
{
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBUSY:
        return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EWOULDBLOCK: return ERROR_LOCK_VIOLATION;
    default: return ERROR_WRITE_FAULT;
    }
}

// ENOENT does not tell what is missing. For "a/b.txt" the result is ERROR_PATH_NOT_FOUND if the
// folder "a" is absent and ERROR_FILE_NOT_FOUND if only the file is.
DWORD PathErrorFromErrno(int err, const std::string& native)
{
    if (err == ENOENT && !IsDirectoryPath(ParentOf(native))) return ERROR_PATH_NOT_FOUND;
    return ErrnoToWin32(err);
}

void SetLastErrorFromErrno(int err)
{
    SetLastError(ErrnoToWin32(err));
}

// `nativeOut` is filled even on failure. With `follow` false a symbolic link is examined itself,
// not its target.
bool StatPath(LPCTSTR path, struct stat& st, std::string* nativeOut, bool follow)
{
    std::string native = NativePath(path);
    if (nativeOut) *nativeOut = native;
    if (native.empty() || (follow ? ::stat(native.c_str(), &st) : ::lstat(native.c_str(), &st)) != 0) {
        // For an empty path no system call was made and errno is stale, so ENOENT stands in. The
        // parent of an empty path is ".", so the caller normally sees ERROR_FILE_NOT_FOUND.
        FailPath(native.empty() ? ENOENT : errno, native);
        return false;
    }
    return true;
}

// Returns -1 for a failure and for folders, so that 0 can only mean an empty file.
LONGLONG GetFileSize(LPCTSTR path)
{
    struct stat st;
    if (!vel::StatPath(path, st)) return -1;
    if (S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    return static_cast<LONGLONG>(st.st_size);
}

time_t GetLastWriteTime(LPCTSTR path)
{
    struct stat st;
    if (!vel::StatPath(path, st)) return -1;
    return st.st_mtime;
}

} // namespace vel

using vel::FailPath;
using vel::NativePath;

// Folders count as well. Links are followed, so one without a target gives FALSE.
BOOL PathFileExists(LPCTSTR pszPath)
{
    struct stat st;
    if (!vel::StatPath(pszPath, st)) return FALSE;
    return TRUE;
}

BOOL PathIsDirectory(LPCTSTR pszPath)
{
    std::string native = NativePath(pszPath);
    return !native.empty() && vel::IsDirectoryPath(native);
}

DWORD GetFileAttributes(LPCTSTR lpFileName)
{
    std::string native;
    struct stat st;
    if (!vel::StatPath(lpFileName, st, &native)) return INVALID_FILE_ATTRIBUTES;
    return vel::AttributesOf(st, vel::BaseName(native));
}

// Only the read-only bit has an effect; the others are accepted and ignored.
BOOL SetFileAttributes(LPCTSTR lpFileName, DWORD dwFileAttributes)
{
    std::string native;
    struct stat st;
    if (!vel::StatPath(lpFileName, st, &native)) return FALSE;
    // A read-only folder would refuse new files here, which Windows does not.
    if (S_ISDIR(st.st_mode)) return TRUE;
    mode_t mode = st.st_mode & 07777;
    // Setting clears write permission for everyone, but clearing gives it back to the owner alone:
    // 0664 becomes 0444 and then 0644.
    if (dwFileAttributes & FILE_ATTRIBUTE_READONLY) mode &= ~static_cast<mode_t>(0222);
    else mode |= S_IWUSR;
    if (chmod(native.c_str(), mode) != 0) {
        vel::SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL CreateDirectory(LPCTSTR lpPathName, LPSECURITY_ATTRIBUTES)
{
    std::string native = NativePath(lpPathName);
    if (native.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (mkdir(native.c_str(), 0777) != 0) {
        int err = errno;
        // Creates one level only, so ENOENT from mkdir means that a parent is missing.
        SetLastError(err == ENOENT ? ERROR_PATH_NOT_FOUND : vel::ErrnoToWin32(err));
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectory(LPCTSTR lpPathName)
{
    std::string native = NativePath(lpPathName);
    if (native.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (rmdir(native.c_str()) != 0) {
        int err = errno;
        if (err == ENOTDIR) SetLastError(ERROR_DIRECTORY);
        else FailPath(err, native);
        return FALSE;
    }
    return TRUE;
}

// Creates each missing level: "/a/b/c" tries "/a", "/a/b" and "/a/b/c" in turn. The error code is
// the return value and on failure also the last error. Levels already made stay when a later one
// fails.
int SHCreateDirectoryEx(HWND, LPCTSTR pszPath, const SECURITY_ATTRIBUTES*)
{
    std::string native = NativePath(pszPath);
    auto fail = [](int code) { SetLastError(static_cast<DWORD>(code)); return code; };
    if (native.empty()) return fail(ERROR_BAD_PATHNAME);
    struct stat st;
    // A folder that is already there is reported as ERROR_ALREADY_EXISTS, not as success, so
    // callers have to accept that code.
    if (stat(native.c_str(), &st) == 0) return fail(S_ISDIR(st.st_mode) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS);
    size_t pos = native[0] == '/' ? 1 : 0;
    while (pos <= native.size()) {
        size_t end = native.find('/', pos);
        if (end == std::string::npos) end = native.size();
        std::string prefix = native.substr(0, end);
        pos = end + 1;
        // Skips the empty piece after a trailing slash.
        if (prefix.empty() || prefix.back() == '/') continue;
        if (mkdir(prefix.c_str(), 0777) == 0) continue;
        int err = errno;
        // An existing level is expected here, including one another process made a moment ago, as
        // long as it is a folder.
        if (err == EEXIST && vel::IsDirectoryPath(prefix)) continue;
        return fail(err == EEXIST || err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                                       : static_cast<int>(vel::ErrnoToWin32(err)));
    }
    return ERROR_SUCCESS;
}

BOOL DeleteFile(LPCTSTR lpFileName)
{
    std::string native;
    struct stat st;
    // Links are not followed: the link itself is checked and removed, and its target stays.
    if (!vel::StatPath(lpFileName, st, &native, false)) return FALSE;
    // Windows refuses folders and read-only files; callers clear the
    // attribute first where they mean to delete those.
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && vel::IsReadOnlyMode(st.st_mode))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (unlink(native.c_str()) != 0) {
        FailPath(errno, native);
        return FALSE;
    }
    return TRUE;
}

BOOL CopyFile(LPCTSTR lpExistingFileName, LPCTSTR lpNewFileName, BOOL bFailIfExists)
{
    std::string from = NativePath(lpExistingFileName);
    std::string to = NativePath(lpNewFileName);
    if (from.empty() || to.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    return vel::CopyFileNative(from, to, bFailIfExists != FALSE) ? TRUE : FALSE;
}

// Renames when it can, and copies and deletes when the two paths lie on different file systems and
// the flags allow it. Without MOVEFILE_REPLACE_EXISTING an existing target makes it fail.
BOOL MoveFileEx(LPCTSTR lpExistingFileName, LPCTSTR lpNewFileName, DWORD dwFlags)
{
    std::string from = NativePath(lpExistingFileName);
    std::string to = NativePath(lpNewFileName);
    if (from.empty() || to.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    struct stat src;
    // Checked first so that a missing source is reported as such; after the rename, errors are
    // judged by the target path.
    if (lstat(from.c_str(), &src) != 0) {
        FailPath(errno, from);
        return FALSE;
    }
    const bool replace = (dwFlags & MOVEFILE_REPLACE_EXISTING) != 0;
    int rc;
    if (replace) {
        rc = ::rename(from.c_str(), to.c_str());
    } else {
        // With this flag the kernel tests for the target and renames in one step.
        rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without no-replace renames.
            if (vel::Exists(to)) {
                // rc is still non-zero, so this value reaches the error handling below as if the
                // rename had reported it.
                errno = EEXIST;
            } else {
                rc = ::rename(from.c_str(), to.c_str());
            }
        }
    }
    if (rc == 0) {
        if (dwFlags & MOVEFILE_WRITE_THROUGH) sync();
        return TRUE;
    }
    int err = errno;
    // Only regular files are copied; a folder or link on another file system falls through to the
    // error. If the source cannot be deleted afterwards, both files remain and the result is
    // FALSE.
    if (err == EXDEV && (dwFlags & MOVEFILE_COPY_ALLOWED) && S_ISREG(src.st_mode)) {
        if (!vel::CopyFileNative(from, to, !replace)) return FALSE;
        if (unlink(from.c_str()) != 0) {
            vel::SetLastErrorFromErrno(errno);
            return FALSE;
        }
        return TRUE;
    }
    if (err == EEXIST || err == ENOTEMPTY) SetLastError(ERROR_ALREADY_EXISTS);
    else if (err == EISDIR) SetLastError(ERROR_ACCESS_DENIED);
    else FailPath(err, to);
    return FALSE;
}

BOOL MoveFile(LPCTSTR lpExistingFileName, LPCTSTR lpNewFileName)
{
    return MoveFileEx(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

// On success the length without the terminator is returned, otherwise the needed size including
// it. For "/tmp/" that is 5 or 6, so a result larger than the buffer means nothing was written.
DWORD GetTempPath(DWORD nBufferLength, LPTSTR lpBuffer)
{
    std::string dir;
    if (const char* env = std::getenv("TMPDIR"); env && *env) dir = env;
    else dir = "/tmp";
    if (dir.back() != '/') dir += '/';
    std::wstring w = vel::Utf8ToWide(dir);
    if (!lpBuffer || nBufferLength < w.size() + 1) return static_cast<DWORD>(w.size() + 1);
    std::wcscpy(lpBuffer, w.c_str());
    return static_cast<DWORD>(w.size());
}

// With a non-zero `uUnique` only the name is built and no file is touched. With zero, a free
// number is searched for and an empty file is created, which reserves the name. Returns the number
// used, or 0 on failure.
UINT GetTempFileName(LPCTSTR lpPathName, LPCTSTR lpPrefixString, UINT uUnique, LPTSTR lpTempFileName)
{
    if (!lpPathName || !lpTempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring folder(lpPathName);
    // The added separator follows the caller's style: a backslash only when the path has
    // backslashes and no slash.
    if (!folder.empty() && !vel::IsSeparator(folder.back()))
        folder += folder.find(L'/') == std::wstring::npos && folder.find(L'\\') != std::wstring::npos ? L'\\' : L'/';
    std::wstring prefix = lpPrefixString ? std::wstring(lpPrefixString).substr(0, 3) : std::wstring();
    auto nameFor = [&](UINT n) {
        wchar_t hex[16];
        // Only the low 16 bits are used: folder "/tmp", prefix "vel" and number 0x1A2B give
        // "/tmp/vel1A2B.tmp".
        swprintf(hex, 16, L"%X", n & 0xFFFF);
        return folder + prefix + hex + L".tmp";
    };
    auto deliver = [&](const std::wstring& name) {
        // The output buffer is taken to hold MAX_PATH characters, one of them for the terminator.
        if (name.size() >= MAX_PATH) return false;
        std::wcscpy(lpTempFileName, name.c_str());
        return true;
    };
    if (uUnique != 0) {
        if (!deliver(nameFor(uUnique))) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return 0;
        }
        return uUnique;
    }
    std::string nativeFolder = NativePath(folder.empty() ? L"." : folder.c_str());
    if (!vel::IsDirectoryPath(nativeFolder)) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }
    std::random_device rd;
    UINT start = (rd() & 0xFFFF) | 1;
    // Starts at a random number and wraps round, so each 16-bit value is tried once. Zero is
    // skipped because it means failure to the caller.
    for (UINT i = 0; i < 0x10000; ++i) {
        UINT n = ((start + i) & 0xFFFF);
        if (n == 0) continue;
        std::wstring name = nameFor(n);
        std::string native = NativePath(name.c_str());
        int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            vel::SetLastErrorFromErrno(errno);
            return 0;
        }
        ::close(fd);
        if (!deliver(name)) {
            // The file was already created, so it is removed again when its name cannot be handed
            // back.
            unlink(native.c_str());
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return 0;
        }
        return n;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

// ---- CFileFind ----

BOOL CFileFind::FindFile(LPCTSTR pstrName, DWORD)
{
    // Drops the earlier search. The new one is read completely here, so later changes in the
    // folder do not show. No entry is current until FindNextFile is called.
    Close();
    std::wstring name = pstrName && *pstrName ? pstrName : L"*.*";
    size_t cut = name.find_last_of(L"\\/");
    std::wstring pattern = cut == std::wstring::npos ? name : name.substr(cut + 1);
    if (cut == std::wstring::npos) {
        char cwd[4096];
        m_root = getcwd(cwd, sizeof(cwd)) ? CString(std::string(cwd) + "/") : CString();
    } else {
        m_root = CString(name.substr(0, cut + 1));
    }
    std::string folder = cut == std::wstring::npos ? std::string(".") : NativePath(m_root);

    auto add = [this](const std::string& native, const std::string& entryName) {
        struct stat st;
        // Falls back to lstat so that a link without a target is still listed. An entry that has
        // vanished meanwhile is left out.
        if (stat(native.c_str(), &st) != 0 && lstat(native.c_str(), &st) != 0) return;
        Entry e;
        e.name = CString(entryName);
        e.attributes = vel::AttributesOf(st, entryName);
        e.size = S_ISDIR(st.st_mode) ? 0 : static_cast<ULONGLONG>(st.st_size);
        e.mtime = st.st_mtime;
        m_entries.push_back(e);
    };

    if (!vel::HasWildcards(pattern)) {
        std::string native = NativePath(name.c_str());
        struct stat st;
        if (pattern.empty() || stat(native.c_str(), &st) != 0) {
            vel::FailPath(errno, native);
            return FALSE;
        }
        // The name is taken from the resolved path, so it has the letter case found on disk, not
        // the caller's.
        add(native, vel::BaseName(native));
    } else {
        std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
        if (!dir) {
            SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : vel::ErrnoToWin32(errno));
            return FALSE;
        }
        const std::wstring folded = vel::detail::FoldCase(pattern);
        while (dirent* d = readdir(dir.get())) {
            std::string entry = d->d_name;
            if (vel::MatchesPattern(folded, vel::Utf8ToWide(entry))) add(vel::Join(folder, entry), entry);
        }
        // Each name is folded once: folding in the comparison cost most of
        // a listing of a folder of thousands of packets.
        auto rank = [](const CString& n) { return n == L"." ? 0 : n == L".." ? 1 : 2; };
        struct Keyed {
            int rank;
            std::wstring folded;
            // Points into m_entries, which must not grow or be reordered until the sorted list has
            // been built.
            Entry* entry;
        };
        std::vector<Keyed> keyed;
        keyed.reserve(m_entries.size());
        for (Entry& e : m_entries) keyed.push_back({rank(e.name), vel::detail::FoldCase(e.name.str()), &e});
        // "." and ".." come first, then names by folded text. Names equal but for case are ordered
        // by exact spelling, so the result does not depend on readdir's order.
        std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
            if (a.rank != b.rank) return a.rank < b.rank;
            return a.folded != b.folded ? a.folded < b.folded : a.entry->name.str() < b.entry->name.str();
        });
        std::vector<Entry> sorted;
        sorted.reserve(m_entries.size());
        for (Keyed& k : keyed) sorted.push_back(std::move(*k.entry));
        m_entries.swap(sorted);
    }
    if (m_entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

// Moves to the next entry and returns whether another follows it. With two entries the first call
// returns TRUE and the second FALSE, yet both have a valid current entry. A loop must therefore
// handle the entry after each call, before it acts on the result.
BOOL CFileFind::FindNextFile()
{
    // Already on the last entry, or the list is empty: the position stays where it is.
    if (m_index + 1 >= static_cast<long>(m_entries.size())) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    ++m_index;
    if (m_index + 1 >= static_cast<long>(m_entries.size())) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

void CFileFind::Close()
{
    m_entries.clear();
    m_index = -1;
    m_root.Empty();
}

// Null before the first FindNextFile. The pointer leads into the list and dies with the next
// FindFile or Close.
const CFileFind::Entry* CFileFind::Current() const
{
    if (m_index < 0 || m_index >= static_cast<long>(m_entries.size())) return nullptr;
    return &m_entries[static_cast<size_t>(m_index)];
}

CString CFileFind::GetFileName() const
{
    const Entry* e = Current();
    return e ? e->name : CString();
}

// m_root keeps the separator at its end, so the parts are simply joined. The folder stays as the
// caller spelled it.
CString CFileFind::GetFilePath() const
{
    const Entry* e = Current();
    return e ? m_root + e->name : CString();
}

CString CFileFind::GetFileTitle() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind(L'.');
    return dot >= 0 ? name.Left(dot) : name;
}

ULONGLONG CFileFind::GetLength() const
{
    const Entry* e = Current();
    return e ? e->size : 0;
}

BOOL CFileFind::IsDots() const
{
    const Entry* e = Current();
    return e && (e->name == L"." || e->name == L"..");
}

DWORD CFileFind::GetAttributes() const
{
    const Entry* e = Current();
    return e ? e->attributes : 0;
}

// True if at least one bit of the mask is set, not necessarily all. Without a current entry the
// attributes are 0 and the answer is FALSE.
BOOL CFileFind::MatchesMask(DWORD dwMask) const
{
    return (GetAttributes() & dwMask) != 0 ? TRUE : FALSE;
}
