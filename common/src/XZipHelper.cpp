#include "XZipHelper.h"

#include "CodePage.h"
#include "FileSystem.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <vector>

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

bool ExtractCurrent(unzFile uf, const CString& target)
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
    std::ofstream out(vel::NativePath(dest), std::ios::binary | std::ios::trunc);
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
    int result = 1;
    for (int rc = unzGoToFirstFile(uf); rc == UNZ_OK; rc = unzGoToNextFile(uf)) {
        if (!ExtractCurrent(uf, strTargetFolder)) result = 0;
    }
    unzClose(uf);
    return result;
}

int CXZipHelper::UnzipFile(const wchar_t* pszZipPath, const wchar_t* pszTargetFolder)
{
    return UnzipFile(CString(pszZipPath), CString(pszTargetFolder));
}
