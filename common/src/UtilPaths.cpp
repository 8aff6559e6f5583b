// Pictures, templates, files and folders below the program folder.
#include "Util.h"

#include "FileSystem.h"
#include "Process.h"

#include <algorithm>
#include <cstring>
#include <elf.h>
#include <vector>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// A folder name ready for a pattern: trimmed, with one trailing separator.
CString WithSeparator(CString folder)
{
    folder.Trim();
    // An empty name stays empty, since a separator alone would turn it into the root; either kind
    // of slash counts as already there.
    if (!folder.IsEmpty() && folder.Right(1) != L"\\" && folder.Right(1) != L"/") folder += L"\\";
    return folder;
}

bool IsSymlink(const CString& path)
{
    // With an error_code the check does not throw, and a path that cannot be examined reads as no
    // link.
    std::error_code ec;
    return std::filesystem::is_symlink(vel::NativePath(path), ec);
}

// Calls visit for every entry of the folder but "." and "..".
void ForEachEntry(const CString& folder, const wchar_t* pattern, const std::function<void(CFileFind&)>& visit)
{
    CFileFind finder;
    BOOL more = finder.FindFile(WithSeparator(folder) + pattern);
    while (more) {
        // CFileFind has no current entry until FindNextFile is called, so this comes before any
        // read. It returns whether another entry follows, so the last one is visited with more
        // already false.
        more = finder.FindNextFile();
        // Without this the recursive callers would walk back into the same folder and into its
        // parent.
        if (finder.IsDots()) continue;
        visit(finder);
    }
    finder.Close();
}

// The file system's root or an empty name: never a folder to empty.
bool IsRootOrEmpty(const CString& folder)
{
    CString t = folder;
    t.Trim();
    if (t.IsEmpty()) return true;
    std::string native = vel::NativePath(t);
    std::error_code ec;
    // Links and ".." are resolved before the comparison, so "/tmp/.." is recognised as "/". The
    // weak form also accepts a path whose last parts do not exist.
    auto canonical = std::filesystem::weakly_canonical(native, ec);
    return !ec && canonical == canonical.root_path();
}

// The fallback is returned without a look at the disk, so a result here does not prove that the
// default picture exists.
CString PictureIfPresent(const CString& code, const wchar_t* fallback)
{
    if (!code.IsEmpty()) {
        CString path = CUtil::GetPicturePathByCode(code);
        if (!path.IsEmpty()) return path;
    }
    return fallback;
}

} // namespace

CString CUtil::GetPicturePath() { return GetCurrentPath() + L"\\userPicFolder\\"; }

// The result is relative to the program folder and starts with a backslash, unlike GetPicturePath,
// which returns the full folder. An empty result means that the code is empty or has no picture.
CString CUtil::GetPicturePathByCode(CString strCode)
{
    if (strCode.IsEmpty()) return strCode;
    CString relative;
    relative.Format(L"\\userPicFolder\\%s.jpg", strCode.GetString());
    return FileIsExist(GetCurrentPath() + relative) ? relative : CString();
}

CString CUtil::GetProdPicByCode(CString strCode) { return PictureIfPresent(strCode, L"\\images\\ProdDeft.jpg"); }

CString CUtil::GetProdPicByCodeEx(CString strCode) { return PictureIfPresent(strCode, L"\\images\\ProdDeft_POS.jpg"); }

// Derives the small icon's name and keeps the given path when no such file exists:
// "AppMarketIcon\shop.png" becomes "appicons\shop_s.png". The cut assumes a dot and a three-letter
// extension, hence the minimum of four characters.
CString CUtil::GetSmallIco(CString strPath)
{
    if (strPath.GetLength() < 4) return strPath;
    CString small = strPath;
    small.Replace(L"AppMarketIcon", L"appicons");
    small = small.Left(small.GetLength() - 4) + L"_s." + small.Right(3);
    return FileIsExist(GetCurrentPath() + L"\\" + small) ? small : strPath;
}

int CUtil::CheckRptFileExist(CString strReport)
{
    CString path;
    // The report name comes without its extension, and the Report folder is tried before its
    // subfolder.
    path.Format(L"%s\\Report\\%s.grf", GetCurrentPath().GetString(), strReport.GetString());
    if (FileIsExist(path)) return 1;
    path.Format(L"%s\\Report\\Desgin\\%s.grf", GetCurrentPath().GetString(), strReport.GetString());
    return FileIsExist(path) ? 1 : 0;
}

// A folder of that name counts as absent, so callers can go on to read or copy the path as a file.
int CUtil::FileIsExist(CString strPath)
{
    if (strPath.IsEmpty()) return 0;
    DWORD attr = GetFileAttributes(strPath);
    return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

int CUtil::DirIsExist(CString strPath, int iCreate)
{
    if (strPath.IsEmpty()) return 0;
    if (PathFileExists(strPath)) return 1;
    // Only this one folder is requested; CreateDirRecur is the method that works through a path
    // level by level.
    return iCreate ? (CreateDirectory(strPath, nullptr) ? 1 : 0) : 0;
}

int CUtil::CopyPictureToUpload(CString strFileName)
{
    if (strFileName.IsEmpty()) return 0;
    const CString folder = GetCurrentPath();
    if (!DirIsExist(folder + L"\\userPicFolderUp", 1)) return 0;
    // A copy over a file goes through a temporary file beside it: its name
    // does not end in ".jpg", which is all an upload run takes.
    return CopyFile(folder + L"\\userPicFolder\\" + strFileName, folder + L"\\userPicFolderUp\\" + strFileName, FALSE)
               ? 1
               : 0;
}

// The size is in units of 1024 bytes, rounded down but at least 1 for an existing file: 10 bytes
// give 1 and 2048 give 2. So 0 is left to mean a missing file or an unreadable size.
uint64_t CUtil::GetFileSize(CString strPath)
{
    if (!FileIsExist(strPath)) return 0;
    LONGLONG bytes = vel::GetFileSize(strPath);
    if (bytes < 0) return 0;
    return bytes < 1024 ? 1 : static_cast<uint64_t>(bytes) / 1024;
}

uint64_t CUtil::GetDirFilesSize(CString strFolder, CString strPattern)
{
    if (strPattern.IsEmpty()) strPattern = L"*.*";
    uint64_t total = 0;
    ForEachEntry(strFolder, strPattern, [&](CFileFind& f) {
        if (f.GetFileName().Left(1) == L".") return;
        // Each entry is rounded down before it is added, so three files of 1500 bytes make 3,
        // although their 4500 bytes together would make 4. Files under 1024 bytes add nothing
        // here, unlike in GetFileSize.
        total += f.GetLength() / 1024;
    });
    return total;
}

int CUtil::GetFileCountFromDirectory(CString strFolder)
{
    int count = 0;
    ForEachEntry(strFolder, L"*.*", [&](CFileFind& f) {
        if (!f.IsDirectory()) ++count;
    });
    return count;
}

int CUtil::GetDirFilesList(CString strFolder, CStringArray& arrFiles)
{
    // The test comes before the list is cleared, so the caller's array keeps its contents when the
    // folder is missing.
    if (!PathIsDirectory(strFolder)) return 0;
    arrFiles.RemoveAll();
    ForEachEntry(strFolder, L"*.*", [&](CFileFind& f) {
        CString name = f.GetFileName();
        if (f.GetAttributes() == FILE_ATTRIBUTE_DIRECTORY || name.Left(1) == L".") return;
        arrFiles.Add(name);
    });
    return 1;
}

int CUtil::DeleteDirFiles(CString strFolder)
{
    if (IsRootOrEmpty(strFolder)) return 0;
    int result = 0;
    ForEachEntry(strFolder, L"*.*", [&](CFileFind& f) {
        // Real subfolders and their contents stay. A link to a folder goes on to be deleted like a
        // file, which leaves its target alone.
        if (f.IsDirectory() && !IsSymlink(f.GetFilePath())) return;
        // The attributes are reset first because DeleteFile refuses a read-only file.
        SetFileAttributes(f.GetFilePath(), FILE_ATTRIBUTE_NORMAL);
        result = DeleteFile(f.GetFilePath()) ? 1 : 0;
    });
    return result;
}

int CUtil::DeleteDirectory(CString strFolder, int iKeep)
{
    strFolder.Trim();
    // A folder that is already gone counts as deleted.
    if (!PathFileExists(strFolder)) return 1;
    if (IsRootOrEmpty(strFolder)) return 0;
    int result = 1;
    ForEachEntry(strFolder, L"*.*", [&](CFileFind& f) {
        CString path = f.GetFilePath();
        // A link is removed, never followed: its target lies outside this tree.
        if (f.IsDirectory() && !IsSymlink(path)) {
            // Nested folders are passed 0, so iKeep spares only the outermost folder.
            result = DeleteDirectory(path, 0);
        } else {
            SetFileAttributes(path, FILE_ATTRIBUTE_NORMAL);
            result = DeleteFile(path) ? 1 : 0;
        }
    });
    if (!iKeep) {
        SetFileAttributes(strFolder, FILE_ATTRIBUTE_NORMAL);
        // RemoveDirectory succeeds only on an empty folder, so this result replaces the earlier
        // ones: anything left below makes it 0.
        result = RemoveDirectory(strFolder) ? 1 : 0;
    }
    return result;
}

void CUtil::CreateDirRecur(CString strPath)
{
    // Each separator ends one folder to create, parents first: "/a/b/c.txt" creates "/a" and then
    // "/a/b". The last part is created only if a separator follows it. Starting at 1 avoids an
    // empty name for a leading separator.
    for (int i = 1; i < strPath.GetLength(); ++i) {
        if (strPath[i] != L'\\' && strPath[i] != L'/') continue;
        CString folder = strPath.Left(i);
        if (!PathFileExists(folder)) CreateDirectory(folder, nullptr);
    }
}

// Clears the read-only flag and leaves the file and its other attributes in place; a missing file
// is ignored.
void CUtil::DeleteReadOnly(CString strFile)
{
    DWORD attr = GetFileAttributes(strFile);
    if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY))
        SetFileAttributes(strFile, attr & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
}

void CUtil::CopyDir(CString strSource, CString strTarget)
{
    strSource.Trim();
    strTarget.Trim();
    // The target must exist before its entries are copied, and each recursive call creates its own
    // level this way. Files already there are overwritten.
    if (!PathFileExists(strTarget)) CreateDirectory(strTarget, nullptr);
    ForEachEntry(strSource, L"*.*", [&](CFileFind& f) {
        CString target = WithSeparator(strTarget) + f.GetFileName();
        if (f.IsDirectory()) {
            // A linked folder could lead back into the tree being copied.
            if (!IsSymlink(f.GetFilePath())) CopyDir(f.GetFilePath(), target);
        } else {
            CopyFile(f.GetFilePath(), target, FALSE);
        }
    });
}

int CUtil::SaveUpdateList(CString strText, int iAppend)
{
    // An empty list is written as a single space, so there is always a byte to write.
    if (strText.IsEmpty()) strText = L" ";
    std::string bytes = vel::ToGbk(strText);
    long written = WriteDataToFile((GetCurrentPath() + L"\\WebUpdateList.lst").ToUtf8().c_str(), bytes.data(),
                                   static_cast<long>(bytes.size()), iAppend ? "ab" : "wb", -1, 3);
    // Success is measured in GBK bytes, not characters, as a Chinese character takes two.
    return written == static_cast<long>(bytes.size()) ? 1 : 0;
}

CString CUtil::GetUpdateList()
{
    CString path = GetCurrentPath() + L"\\WebUpdateList.lst";
    return FileIsExist(path) ? ReadDataFromFile(path) : CString();
}

int CUtil::IsNeedUpdate(CString strFirst, CString strSecond)
{
    if (strFirst.GetLength() < 7 || strSecond.GetLength() < 7) return -99;
    auto parts = [](const CString& v, long out[4]) {
        int start = 0;
        for (int i = 0; i < 3; ++i) {
            int dot = v.Find(L'.', start);
            if (dot < 0) {
                out[i] = 0;
                continue;
            }
            out[i] = std::wcstol(v.Mid(start, dot - start).GetString(), nullptr, 10);
            start = dot + 1;
        }
        // The fourth part is whatever follows the last dot, even when there are fewer than three:
        // "1.2.345" reads as 1, 2, 0, 345.
        int last = v.ReverseFind(L'.');
        out[3] = std::wcstol(v.Mid(last + 1).GetString(), nullptr, 10);
    };
    long a[4], b[4];
    parts(strFirst, a);
    parts(strSecond, b);
    for (int i = 0; i < 4; ++i) {
        if (a[i] > b[i]) return 1;
        if (a[i] < b[i]) return -1;
    }
    return 0;
}

// Splits the name at its first two underscores: "PC7_SALEBILL_3.txt" gives machine PC7 and kind
// SALEBILL, hence "电脑号：PC7的销售单据". An unknown or absent kind keeps the general word 资料.
CString CUtil::GetFileDetail(CString strFileName)
{
    if (strFileName.IsEmpty()) return CString();
    int first = strFileName.Find(L'_');
    CString machine = first < 0 ? strFileName : strFileName.Left(first);
    CString kind;
    if (first >= 0) {
        int second = strFileName.Find(L'_', first + 1);
        kind = second < 0 ? strFileName.Mid(first + 1) : strFileName.Mid(first + 1, second - first - 1);
    }
    struct Kind { const wchar_t* code; const wchar_t* word; };
    static const Kind kinds[] = {
        {L"CUST", L"客户供应商资料"}, {L"BPROD", L"货品资料"},   {L"APRODTYPE", L"货品类别"},
        {L"APRODUNIT", L"货品单位"},  {L"APROJECT", L"收支项目"}, {L"APROMUUNIT", L"货品多单位"},
        {L"ZRECBILL", L"收支单据"},   {L"PURBILL", L"进货单据"}, {L"SALEBILL", L"销售单据"},
    };
    CString word = L"资料";
    for (const Kind& k : kinds)
        if (kind == k.code) word = k.word;
    CString detail;
    detail.Format(L"电脑号：%s的%s", machine.GetString(), word.GetString());
    return detail;
}

namespace {

// The version mark of a program file: the text of its "vel_version" section
// (written at build time, cmake/VersionMark.cpp.in), or empty for a file
// without one, a missing file or a folder.
CString ReadVersionMark(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    Elf64_Ehdr header {};
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return CString();
    // The structures are read straight from the file without conversion, so only 64-bit
    // little-endian files with the expected section entry size pass. The index of the name table
    // is checked here because it is used below as a subscript.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0 ||
        header.e_shstrndx >= header.e_shnum)
        return CString();
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    in.seekg(static_cast<std::streamoff>(header.e_shoff));
    if (!in.read(reinterpret_cast<char*>(sections.data()), static_cast<std::streamsize>(sections.size() * sizeof(Elf64_Shdr))))
        return CString();
    auto readBytes = [&in](const Elf64_Shdr& section, size_t limit) {
        // The limit bounds the allocation, whatever size the file claims for the section.
        std::string bytes(std::min<size_t>(section.sh_size, limit), '\0');
        // An earlier failed read leaves the stream in an error state, in which seekg would do
        // nothing.
        in.clear();
        in.seekg(static_cast<std::streamoff>(section.sh_offset));
        if (section.sh_type == SHT_NOBITS || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
            bytes.clear();
        return bytes;
    };
    const std::string names = readBytes(sections[header.e_shstrndx], 1 << 20);
    for (const Elf64_Shdr& section : sections) {
        // The offset is checked against the table first; the string's own terminator then stops
        // strcmp at the table's end.
        if (section.sh_name >= names.size() || std::strcmp(names.c_str() + section.sh_name, "vel_version") != 0) continue;
        std::string mark = readBytes(section, 64);
        mark = mark.substr(0, mark.find('\0'));
        // Only digits and dots are accepted. The first section with the right name decides, so an
        // unfit mark gives an empty text and no further search.
        const bool sound = !mark.empty() && std::all_of(mark.begin(), mark.end(), [](char c) {
            return (c >= '0' && c <= '9') || c == '.';
        });
        return sound ? CString(mark.c_str()) : CString();
    }
    return CString();
}

} // namespace

// Null or empty: the running program. Otherwise the version written into the
// program's file, so that a file an update replaced reads as its own version.
CString CUtil::GetMainVersion(const wchar_t* pszFile)
{
    if (pszFile && *pszFile) return ReadVersionMark(vel::ProgramPathOnDisk(pszFile));
    CString version;
    version.Format(L"%d.%d.%d.%d", VEL_VERSION_MAJOR, VEL_VERSION_MINOR, VEL_VERSION_PATCH, VEL_VERSION_TWEAK);
    return version;
}

// The custom title applies only when its switch is "1" and it is not blank after trimming. The
// version is read from the program file, so a file without a mark leaves the title ending in " V".
CString CUtil::GetMainWindowTitle()
{
    CString title = L"Brenmora";
    if (GetVelClientINIVal2(L"SYSCONFIG", L"USECUSTOMERCONFIG", L"0") == L"1") {
        CString custom = GetVelClientINIVal2(L"SYSCONFIG", L"CUSTOMERTITLE", L"Brenmora");
        custom.Trim();
        if (!custom.IsEmpty()) title = custom;
    }
    return title + L" V" + GetAppVersionInfo(GetCurrentPath() + L"\\VelClient.exe");
}

CString CUtil::GetAppVersionInfo(const wchar_t* pszFile) { return GetMainVersion(pszFile); }
