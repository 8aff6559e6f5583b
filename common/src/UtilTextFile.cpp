// Whole text files: every data-change file, server packet and settings
// export goes through these.
#include "Util.h"

#include "FileSystem.h"
#include "StdioFileEx.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

File OpenFile(const CString& path, const char* mode)
{
    if (path.IsEmpty()) return File();
    return File(std::fopen(vel::NativePath(path).c_str(), mode));
}

bool ReadAll(const CString& path, std::string& bytes)
{
    File f = OpenFile(path, "rb");
    if (!f) return false;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f.get())) > 0) bytes.append(buf, n);
    return !std::ferror(f.get());
}

// Replaced whole (a temporary file beside it, synced, renamed over it): a
// reader never meets half a packet, and a failed write keeps the old file.
// An empty text leaves an empty file.
int WriteWhole(const CString& path, const std::string& bytes)
{
    if (path.IsEmpty()) return 0;
    return vel::WriteFileWhole(vel::NativePath(path), bytes) ? 1 : 0;
}

} // namespace

int CUtil::WriteUTF8DataToFile(CString strPath, CString strText) { return WriteWhole(strPath, strText.ToUtf8()); }

int CUtil::WriteAnsiStringDataToFile(CString strPath, CString strText) { return WriteWhole(strPath, vel::ToGbk(strText)); }

long CUtil::WriteDataToFile(const char* pszPath, const char* pData, long lLength, const char* pszMode, int iOffset,
                            int eType)
{
    if (!pszPath || !pszMode || (lLength > 0 && !pData) || lLength < 0) return -1;
    File f = OpenFile(CString(pszPath), pszMode);
    if (!f) return -1;
    if (iOffset >= 0 && std::fseek(f.get(), iOffset, SEEK_SET) != 0) return -1;
    if (eType == CStdioFileEx::UNICODE_LE && std::fwrite("\xFF\xFE", 1, 2, f.get()) != 2) return -1;
    if (eType == CStdioFileEx::UNICODE_BE && std::fwrite("\xFE\xFF", 1, 2, f.get()) != 2) return -1;
    size_t written = lLength > 0 ? std::fwrite(pData, 1, static_cast<size_t>(lLength), f.get()) : 0;
    if (std::fclose(f.release()) != 0) return -1;
    return written == static_cast<size_t>(lLength) ? lLength : -1;
}

CString CUtil::ReadDataFromUFT8File(CString strPath)
{
    // Bytes come back as they were written: no line-end folding and no stop
    // at a Ctrl-Z, so a packet read back equals the packet sent.
    std::string bytes;
    if (!ReadAll(strPath, bytes)) return CString();
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    return CString(vel::Utf8ToWide(bytes));
}

std::string CUtil::ReadUtf8FileBytes(CString strPath)
{
    std::string bytes;
    if (!ReadAll(strPath, bytes)) return std::string();
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    return bytes;
}

CString CUtil::ReadDataFromFile(CString strPath)
{
    std::string bytes;
    if (!ReadAll(strPath, bytes)) return CString();
    std::wstring text;
    const bool le = bytes.compare(0, 2, "\xFF\xFE") == 0;
    const bool be = bytes.compare(0, 2, "\xFE\xFF") == 0;
    if (le || be) {
        bytes.erase(0, 2);
        if (be)
            for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
        text = vel::Utf16LeToWide(bytes);
        // Lines are joined without their line feeds; carriage returns stay.
        std::erase(text, L'\n');
    } else {
        text = vel::FromGbk(bytes).str();
        std::wstring joined;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
            if (text[i] == L'\n') continue;
            joined += text[i];
        }
        text.swap(joined);
    }
    return CString(std::move(text));
}

CString CUtil::ReadDataFromFileEx(CString strPath)
{
    CStdioFileEx file;
    if (!file.Open(strPath, CFile::modeRead | CFile::typeText)) return CString();
    CString text;
    file.ReadString(text);
    return text;
}
