#include "XZipHelper.h"

#include "CodePage.h"
#include "FileSystem.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

CString NameOf(const CString& path)
{
    int cut = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
    return path.Mid(cut + 1);
}

// Entry names are stored in the ANSI code page, as the peers expect.
bool AddNativeFile(zipFile zf, const std::string& nativePath, const CString& entryName);

bool AddFile(zipFile zf, const CString& path, const CString& entryName)
{
    return AddNativeFile(zf, vel::NativePath(path), entryName);
}

bool AddNativeFile(zipFile zf, const std::string& nativePath, const CString& entryName)
{
    std::ifstream in(nativePath, std::ios::binary);
    if (!in) return false;
    zip_fileinfo info{};
    std::time_t now = std::time(nullptr);
    std::tm tmv{};
    localtime_r(&now, &tmv);
    info.tmz_date.tm_sec = tmv.tm_sec;
    info.tmz_date.tm_min = tmv.tm_min;
    info.tmz_date.tm_hour = tmv.tm_hour;
    info.tmz_date.tm_mday = tmv.tm_mday;
    info.tmz_date.tm_mon = tmv.tm_mon;
    info.tmz_date.tm_year = tmv.tm_year + 1900;
    std::string name = vel::ToGbk(entryName);
    if (zipOpenNewFileInZip(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION) != ZIP_OK)
        return false;
    // One buffer per thread: a packet archive adds thousands of small files.
    thread_local std::vector<char> buf(65536);
    bool ok = true;
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        std::streamsize n = in.gcount();
        if (n > 0 && zipWriteInFileInZip(zf, buf.data(), static_cast<unsigned>(n)) != ZIP_OK) {
            ok = false;
            break;
        }
    }
    if (in.bad()) ok = false;
    if (zipCloseFileInZip(zf) != ZIP_OK) ok = false;
    return ok;
}

zipFile Create(const CString& zipPath)
{
    return zipOpen64(vel::NativePath(zipPath).c_str(), APPEND_STATUS_CREATE);
}

void Discard(const CString& zipPath)
{
    std::remove(vel::NativePath(zipPath).c_str());
}

// Adds the folder's files that match the pattern; false when an addition
// failed or none was made.
bool AddFolder(zipFile zf, const CString& folder, const wchar_t* pattern, CString& names)
{
    names.Empty();
    CFileFind finder;
    BOOL more = finder.FindFile(folder + L"\\" + pattern);
    bool added = false;
    // The listing's names are exact: the folder is looked up once.
    const std::string nativeFolder = vel::NativePath(folder);
    while (more) {
        more = finder.FindNextFile();
        CString name = finder.GetFileName();
        if (finder.IsDirectory() || name.IsEmpty() || name[0] == L'.') continue;
        if (!AddNativeFile(zf, nativeFolder + "/" + name.ToUtf8(), name)) return false;
        names += name + L"@@";
        added = true;
    }
    if (names.GetLength() >= 2) names = names.Left(names.GetLength() - 2);
    return added;
}

// An entry name that stays below the target folder: no empty, "." or ".."
// component and no root or drive.
bool SafeEntryName(const CString& name)
{
    if (name.IsEmpty() || name[0] == L'\\' || name.Find(L':') >= 0) return false;
    int start = 0;
    while (start <= name.GetLength()) {
        int end = name.Find(L'\\', start);
        if (end < 0) end = name.GetLength();
        CString part = name.Mid(start, end - start);
        if (part == L".." || part == L".") return false;
        if (part.IsEmpty() && end != name.GetLength()) return false;
        start = end + 1;
    }
    return true;
}

// An entry unpacked whole under a temporary name beside its own.
struct Unpacked {
    std::string temp, dest;
};

// "~<name>.<process>.<count>.unzipping": never a name the readers of the
// folder take (packets are "*.json", archives "*.zip"), and the process
// tells whose it is.
const char kUnpackingEnd[] = ".unzipping";

std::string UnpackingName(const std::string& dest)
{
    static std::atomic<unsigned long> count{0};
    const size_t slash = dest.rfind('/');
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    return dest.substr(0, name) + "~" + dest.substr(name) + "." + std::to_string(::getpid()) + "." +
           std::to_string(count.fetch_add(1)) + kUnpackingEnd;
}

// What an unpacking that was killed left in the folder: the temporary files
// of processes that are gone.
void RemoveStrayUnpacking(const std::string& folder)
{
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const size_t endLength = sizeof kUnpackingEnd - 1;
        if (name.size() <= endLength + 1 || name[0] != '~' ||
            name.compare(name.size() - endLength, endLength, kUnpackingEnd) != 0)
            continue;
        const std::string stem = name.substr(0, name.size() - endLength);
        const size_t countDot = stem.rfind('.');
        const size_t pidDot = countDot == std::string::npos || countDot == 0 ? std::string::npos
                                                                               : stem.rfind('.', countDot - 1);
        if (pidDot == std::string::npos) continue;
        const long pid = std::strtol(stem.c_str() + pidDot + 1, nullptr, 10);
        if (pid <= 0 || (pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH))
            std::filesystem::remove(it->path(), ec);
        ec.clear();
    }
}

// Unpacks the current entry under a temporary name; a whole entry whose
// check matched is added to `whole` to be named, anything else is removed.
bool ExtractCurrent(unzFile uf, const CString& target, std::vector<Unpacked>& whole)
{
    unz_file_info64 info{};
    char rawName[1024];
    if (unzGetCurrentFileInfo64(uf, &info, rawName, sizeof rawName, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    std::string raw(rawName);
    CString name = (info.flag & (1u << 11)) ? CString(vel::DecodeCodePage(CP_UTF8, raw)) : vel::FromGbk(raw);
    name.Replace(L'/', L'\\');
    if (name == L"\\") return true;
    bool isFolder = !name.IsEmpty() && name[name.GetLength() - 1] == L'\\';
    if (isFolder) name = name.Left(name.GetLength() - 1);
    if (!SafeEntryName(name)) return false;
    CString dest = target + name;
    if (isFolder) return SHCreateDirectoryEx(nullptr, dest, nullptr) == 0 || PathIsDirectory(dest);
    int cut = dest.ReverseFind(L'\\');
    if (cut > 0 && name.Find(L'\\') >= 0) SHCreateDirectoryEx(nullptr, dest.Left(cut), nullptr);
    if (unzOpenCurrentFile(uf) != UNZ_OK) return false;
    Unpacked entry;
    entry.dest = vel::NativePath(dest);
    entry.temp = UnpackingName(entry.dest);
    std::ofstream out(entry.temp, std::ios::binary | std::ios::trunc);
    bool ok = static_cast<bool>(out);
    thread_local std::vector<char> buf(65536);
    for (;;) {
        int n = unzReadCurrentFile(uf, buf.data(), static_cast<unsigned>(buf.size()));
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        if (ok) out.write(buf.data(), n);
    }
    if (unzCloseCurrentFile(uf) != UNZ_OK) ok = false; // also the CRC check
    out.close();
    if (!out) ok = false;
    if (!ok) {
        std::remove(entry.temp.c_str());
        return false;
    }
    whole.push_back(std::move(entry));
    return true;
}

// The unpacked entries on the disk, then under their names: the archive is
// deleted after it is unpacked, and a packet renamed while its data were
// still in memory could be found empty after a power cut. One sync of the
// file system for the archive, not one per entry.
bool NameUnpacked(const CString& target, std::vector<Unpacked>& whole)
{
    if (whole.empty()) return true;
    bool ok = true;
    const int fd = ::open(vel::NativePath(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::syncfs(fd) != 0) ok = false;
    if (fd >= 0) ::close(fd);
    for (const Unpacked& e : whole) {
        if (ok && ::rename(e.temp.c_str(), e.dest.c_str()) == 0) continue;
        std::remove(e.temp.c_str());
        ok = false;
    }
    return ok;
}

} // namespace

int CXZipHelper::ZipFile(CString strZipPath, CString strFilePath)
{
    if (strZipPath.IsEmpty() || strFilePath.IsEmpty()) return 0;
    zipFile zf = Create(strZipPath);
    if (!zf) return 0;
    bool ok = AddFile(zf, strFilePath, NameOf(strFilePath));
    if (zipClose(zf, nullptr) != ZIP_OK) ok = false;
    if (!ok) {
        Discard(strZipPath);
        return 0;
    }
    return 1;
}

int CXZipHelper::ZipFile(const wchar_t* pszZipPath, const wchar_t* pszFilePath)
{
    return ZipFile(CString(pszZipPath), CString(pszFilePath));
}

int CXZipHelper::ZipMultiFile(CString strZipPath, CString strFolder, CString& strNames)
{
    if (strZipPath.IsEmpty() || strFolder.IsEmpty()) return 0;
    strNames.Empty();
    zipFile zf = Create(strZipPath);
    if (!zf) return 0;
    bool ok = AddFolder(zf, strFolder, L"*.*", strNames);
    if (zipClose(zf, nullptr) != ZIP_OK) ok = false;
    if (!ok) {
        Discard(strZipPath);
        return 0;
    }
    return 1;
}

int CXZipHelper::ZipMultiFileByWeb(CString strZipPath, CString strFolder, CString& strNames, CString& strListName)
{
    if (strZipPath.IsEmpty() || strFolder.IsEmpty()) return 0;
    strNames.Empty();
    strListName.Empty();
    zipFile zf = Create(strZipPath);
    if (!zf) return 0;
    bool ok = AddFolder(zf, strFolder, L"*.json", strNames);
    if (ok) {
        int sep = std::max(strZipPath.ReverseFind(L'\\'), strZipPath.ReverseFind(L'/'));
        int dot = strZipPath.ReverseFind(L'.');
        CString base = dot > sep ? strZipPath.Left(dot) : strZipPath;
        CString listPath;
        listPath.Format(L"%s.lst", base.GetString());
        strListName = NameOf(listPath);
        {
            std::ofstream out(vel::NativePath(listPath), std::ios::binary | std::ios::trunc);
            std::string utf8 = strNames.ToUtf8();
            out.write(utf8.data(), static_cast<std::streamsize>(utf8.size()));
            ok = static_cast<bool>(out);
        }
        ok = ok && AddFile(zf, listPath, strListName);
        std::remove(vel::NativePath(listPath).c_str());
    }
    if (zipClose(zf, nullptr) != ZIP_OK) ok = false;
    if (!ok) {
        Discard(strZipPath);
        return 0;
    }
    return 1;
}

int CXZipHelper::UnzipFile(CString strZipPath, CString strTargetFolder)
{
    if (strZipPath.IsEmpty() || strTargetFolder.IsEmpty()) return 0;
    unzFile uf = unzOpen64(vel::NativePath(strZipPath).c_str());
    // Callers go on to read the extracted files: an archive that cannot be
    // opened must not look unpacked.
    if (!uf) return 0;
    RemoveStrayUnpacking(vel::NativePath(strTargetFolder));
    int result = 1;
    // Each entry whole under a temporary name first: one that fails its
    // check, or a process killed while it unpacks, leaves no part of a
    // packet under a name the applier reads.
    std::vector<Unpacked> whole;
    for (int rc = unzGoToFirstFile(uf); rc == UNZ_OK; rc = unzGoToNextFile(uf)) {
        if (!ExtractCurrent(uf, strTargetFolder, whole)) result = 0;
    }
    unzClose(uf);
    if (!NameUnpacked(strTargetFolder, whole)) result = 0;
    return result;
}

int CXZipHelper::UnzipFile(const wchar_t* pszZipPath, const wchar_t* pszTargetFolder)
{
    return UnzipFile(CString(pszZipPath), CString(pszTargetFolder));
}
