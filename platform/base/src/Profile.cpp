#include "Profile.h"
#include "ProfileBatch.h"

#include "CodePage.h"
#include "FileInternal.h"
#include "FileSystem.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <vector>

namespace vel {

namespace {

using detail::Fd;
using detail::FoldCase;

std::atomic<void (*)()> g_beforeReplace{nullptr};

const wchar_t* const kBlanks = L" \t\r";

std::wstring Trim(std::wstring_view s)
{
    size_t b = s.find_first_not_of(kBlanks);
    if (b == std::wstring_view::npos) return std::wstring();
    size_t e = s.find_last_not_of(kBlanks);
    return std::wstring(s.substr(b, e - b + 1));
}

bool SameName(std::wstring_view a, std::wstring_view b)
{
    return a.size() == b.size() && FoldCase(a) == FoldCase(b);
}

// One line of the file as the profile functions see it.
struct Line {
    enum Kind { Other, Section, Entry } kind = Other;
    std::wstring name;  // section or key name, trimmed
    std::wstring value; // trimmed; empty for a line without '='
    bool hasValue = false;
};

Line Classify(const std::wstring& raw)
{
    Line l;
    std::wstring t = Trim(raw);
    if (t.empty() || t[0] == L';') return l;
    if (t[0] == L'[') {
        size_t close = t.find(L']');
        l.kind = Line::Section;
        l.name = Trim(std::wstring_view(t).substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
        return l;
    }
    l.kind = Line::Entry;
    size_t eq = t.find(L'=');
    if (eq == std::wstring::npos) {
        l.name = t;
        return l;
    }
    l.name = Trim(std::wstring_view(t).substr(0, eq));
    l.value = Trim(std::wstring_view(t).substr(eq + 1));
    l.hasValue = true;
    return l;
}

struct IniFile {
    std::vector<std::wstring> lines;
    bool utf8Mark = false;
    bool crlf = true;
    bool finalNewline = true;

    // Index of the first header of the section, or -1.
    long FindSection(std::wstring_view name) const
    {
        for (size_t i = 0; i < lines.size(); ++i) {
            Line l = Classify(lines[i]);
            if (l.kind == Line::Section && SameName(l.name, name)) return static_cast<long>(i);
        }
        return -1;
    }
    // One past the last line of the section that starts at `header`.
    size_t SectionEnd(long header) const
    {
        size_t i = static_cast<size_t>(header) + 1;
        while (i < lines.size() && Classify(lines[i]).kind != Line::Section) ++i;
        return i;
    }
    std::vector<Line> Entries(long header) const
    {
        std::vector<Line> out;
        if (header < 0) return out;
        for (size_t i = static_cast<size_t>(header) + 1, e = SectionEnd(header); i < e; ++i) {
            Line l = Classify(lines[i]);
            if (l.kind == Line::Entry && !l.name.empty()) out.push_back(std::move(l));
        }
        return out;
    }
};

std::vector<std::wstring> SplitLines(std::wstring_view text, IniFile& ini)
{
    std::vector<std::wstring> out;
    ini.crlf = text.find(L"\r\n") != std::wstring_view::npos || text.find(L'\n') == std::wstring_view::npos;
    ini.finalNewline = text.empty() || text.back() == L'\n';
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find(L'\n', start);
        size_t end = nl == std::wstring_view::npos ? text.size() : nl;
        std::wstring_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.remove_suffix(1);
        out.emplace_back(line);
        start = end + 1;
    }
    return out;
}

// Reads the file; false when it does not exist or cannot be read.
bool LoadFrom(int fd, IniFile& ini);

bool Load(const std::string& native, IniFile& ini)
{
    ini = IniFile();
    Fd fd(::open(native.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    return LoadFrom(fd.get(), ini);
}

bool LoadFrom(int fd, IniFile& ini)
{
    std::string bytes;
    char buf[16384];
    for (;;) {
        ssize_t r = ::read(fd, buf, sizeof(buf));
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (r == 0) break;
        bytes.append(buf, static_cast<size_t>(r));
    }
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        ini.lines = SplitLines(Utf16LeToWide(std::string_view(bytes).substr(2)), ini);
        return true;
    }
    std::string_view rest(bytes);
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") {
        ini.utf8Mark = true;
        rest.remove_prefix(3);
    }
    // Decide per line, so that a file edited by hand in another encoding
    // keeps its readable lines.
    std::wstring text;
    text.reserve(rest.size());
    size_t start = 0;
    while (start < rest.size()) {
        size_t nl = rest.find('\n', start);
        size_t end = nl == std::string_view::npos ? rest.size() : nl + 1;
        std::string_view line = rest.substr(start, end - start);
        text += IsValidUtf8(line) ? Utf8ToWide(line) : DecodeCodePage(CP_ACP, line);
        start = end;
    }
    ini.lines = SplitLines(text, ini);
    return true;
}

std::string Serialize(const IniFile& ini)
{
    std::wstring text;
    const wchar_t* nl = ini.crlf ? L"\r\n" : L"\n";
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        text += ini.lines[i];
        if (i + 1 < ini.lines.size() || ini.finalNewline) text += nl;
    }
    std::string out = ini.utf8Mark ? "\xEF\xBB\xBF" : "";
    out += WideToUtf8(text);
    return out;
}

std::string FolderOf(const std::string& native)
{
    size_t slash = native.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : native.substr(0, slash);
}

std::string TempPrefix(const std::string& native)
{
    size_t slash = native.rfind('/');
    return "." + native.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
}

// Temporary files exist only while their writer holds the lock, so any found
// by the lock holder were left by a writer that died.
void RemoveLeftovers(const std::string& native)
{
    const std::string folder = FolderOf(native);
    const std::string prefix = TempPrefix(native);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) return;
    while (dirent* e = readdir(dir.get())) {
        std::string_view name(e->d_name);
        if (name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix)
            ::unlink((folder + "/" + std::string(name)).c_str());
    }
}

// Writes the new contents beside the file and renames them over it.
bool Replace(const std::string& native, const std::string& bytes, mode_t mode)
{
    std::string folder = FolderOf(native);
    std::string tmp = folder + "/" + TempPrefix(native) + "XXXXXX";
    Fd fd(mkostemp(tmp.data(), O_CLOEXEC));
    if (fd.get() < 0) {
        SetLastErrorFromErrno(errno);
        return false;
    }
    bool ok = detail::WriteAll(fd.get(), bytes.data(), bytes.size()) && fchmod(fd.get(), mode) == 0 &&
              fsync(fd.get()) == 0;
    int err = errno;
    fd.reset();
    if (ok) {
        if (auto hook = g_beforeReplace.load()) hook();
        ok = ::rename(tmp.c_str(), native.c_str()) == 0;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        SetLastErrorFromErrno(err);
        return false;
    }
    // The folder is not synced: a crash may keep the old file, never a torn one,
    // and counters kept here are written several times in each saved bill.
    return true;
}

// Runs one change of the file under its exclusive lock. The lock is taken on
// the file itself; a writer that locked a file which another writer has just
// replaced notices the changed inode and locks the new one.
bool Edit(LPCTSTR fileName, bool createIfMissing, const std::function<bool(IniFile&)>& change)
{
    std::string native = NativePath(fileName);
    if (native.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    struct stat st;
    if (!createIfMissing && ::stat(native.c_str(), &st) != 0 && errno == ENOENT) return true;
    Fd lock;
    for (;;) {
        lock.reset(::open(native.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666));
        if (lock.get() < 0) {
            int err = errno;
            SetLastError(err == ENOENT ? ERROR_PATH_NOT_FOUND : ErrnoToWin32(err));
            return false;
        }
        while (flock(lock.get(), LOCK_EX) != 0) {
            if (errno != EINTR) {
                SetLastErrorFromErrno(errno);
                return false;
            }
        }
        struct stat locked;
        if (fstat(lock.get(), &locked) == 0 && ::stat(native.c_str(), &st) == 0 && locked.st_dev == st.st_dev &&
            locked.st_ino == st.st_ino)
            break;
    }
    RemoveLeftovers(native);
    IniFile ini;
    Load(native, ini);
    if (!change(ini)) return true;
    return Replace(native, Serialize(ini), st.st_mode & 07777);
}

// Line breaks in a value would start new lines of the file.
std::wstring OneLine(LPCTSTR s)
{
    std::wstring v(s);
    for (auto& c : v)
        if (c == L'\r' || c == L'\n') c = L' ';
    return v;
}

bool ValidName(LPCTSTR s)
{
    return s && std::wcspbrk(s, L"\r\n") == nullptr;
}

std::wstring Unquote(const std::wstring& v)
{
    if (v.size() >= 2 && (v[0] == L'"' || v[0] == L'\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
    return v;
}

// Copies one text, cut to the buffer, and returns what Windows returns.
DWORD CopyText(const std::wstring& text, LPTSTR buf, DWORD size)
{
    if (!buf || size == 0) return 0;
    if (text.size() < size) {
        std::wmemcpy(buf, text.c_str(), text.size() + 1);
        return static_cast<DWORD>(text.size());
    }
    std::wmemcpy(buf, text.c_str(), size - 1);
    buf[size - 1] = L'\0';
    return size - 1;
}

// Copies NUL-separated texts with a final NUL; a list that does not fit is
// cut, ends in two NULs and returns size - 2, as Windows does.
DWORD CopyList(const std::vector<std::wstring>& items, LPTSTR buf, DWORD size)
{
    if (!buf || size == 0) return 0;
    std::wstring all;
    for (const auto& s : items) {
        all += s;
        all += L'\0';
    }
    all += L'\0';
    if (items.empty() && size >= 2) {
        buf[0] = buf[1] = L'\0';
        return 0;
    }
    if (all.size() <= size) {
        std::wmemcpy(buf, all.data(), all.size());
        return static_cast<DWORD>(all.size() - 1);
    }
    if (size < 2) {
        buf[0] = L'\0';
        return 0;
    }
    std::wmemcpy(buf, all.data(), size - 2);
    buf[size - 2] = buf[size - 1] = L'\0';
    return size - 2;
}

bool LoadFile(LPCTSTR fileName, IniFile& ini)
{
    return fileName && Load(NativePath(fileName), ini);
}

// The files last read, kept while the file on disk is the same: every
// writer here replaces the file under its name (a new inode), and an edit in
// place changes its time or size. A look-up then costs one stat instead of
// opening, reading and decoding the file (a day's packets asked for the same
// settings tens of thousands of times).
struct ReadIni {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{}, ctime{};
    std::shared_ptr<const IniFile> ini;

    bool Same(const struct stat& st) const
    {
        return dev == st.st_dev && ino == st.st_ino && size == st.st_size && mtime.tv_sec == st.st_mtim.tv_sec &&
               mtime.tv_nsec == st.st_mtim.tv_nsec && ctime.tv_sec == st.st_ctim.tv_sec &&
               ctime.tv_nsec == st.st_ctim.tv_nsec;
    }
};

// Made at first use: programs read settings from the constructors of their
// own globals, which may run before this file's.
struct KeptFiles {
    std::mutex lock;
    std::map<std::string, ReadIni> read;
};

KeptFiles& Kept()
{
    static KeptFiles kept;
    return kept;
}

std::shared_ptr<const IniFile> LoadKept(LPCTSTR fileName)
{
    static const auto none = std::make_shared<const IniFile>();
    if (!fileName) return none;
    const std::string native = NativePath(fileName);
    struct stat st;
    if (::stat(native.c_str(), &st) != 0) return none;
    KeptFiles& kept = Kept();
    {
        std::lock_guard<std::mutex> g(kept.lock);
        const auto it = kept.read.find(native);
        if (it != kept.read.end() && it->second.Same(st)) return it->second.ini;
    }
    // Read through one descriptor, so the identity kept is the file read.
    auto ini = std::make_shared<IniFile>();
    Fd fd(::open(native.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !LoadFrom(fd.get(), *ini)) return none;
    // A file changed within the last moments may change again within the
    // same tick of the file system's clock and keep its time and size: it is
    // kept only once it has been still for a while (seconds on some file
    // systems).
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec - st.st_mtim.tv_sec < 3) return ini;
    ReadIni entry{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, ini};
    std::lock_guard<std::mutex> g(kept.lock);
    if (kept.read.size() >= 16) kept.read.clear();
    kept.read[native] = std::move(entry);
    return ini;
}

std::vector<std::wstring> SectionNames(const IniFile& ini)
{
    std::vector<std::wstring> names;
    for (const auto& raw : ini.lines) {
        Line l = Classify(raw);
        if (l.kind == Line::Section && !l.name.empty()) names.push_back(l.name);
    }
    return names;
}

// Sets a key in the first section of its name, adding the section or the key
// after the section's last entry when missing. Returns whether a line changed.
bool SetKey(IniFile& ini, const std::wstring& section, const std::wstring& key, const std::wstring& value)
{
    long header = ini.FindSection(section);
    if (header < 0) {
        ini.lines.push_back(L"[" + section + L"]");
        ini.lines.push_back(key + L"=" + value);
        ini.finalNewline = true;
        return true;
    }
    size_t end = ini.SectionEnd(header);
    size_t insertAt = static_cast<size_t>(header) + 1;
    for (size_t i = insertAt; i < end; ++i) {
        Line l = Classify(ini.lines[i]);
        if (l.kind != Line::Entry) continue;
        if (SameName(l.name, key)) {
            std::wstring line = l.name + L"=" + value;
            if (ini.lines[i] == line) return false;
            ini.lines[i] = line;
            return true;
        }
        insertAt = i + 1;
    }
    ini.lines.insert(ini.lines.begin() + static_cast<long>(insertAt), key + L"=" + value);
    return true;
}

bool DeleteKey(IniFile& ini, const std::wstring& section, const std::wstring& key)
{
    long header = ini.FindSection(section);
    if (header < 0) return false;
    bool changed = false;
    for (size_t i = ini.SectionEnd(header); i-- > static_cast<size_t>(header) + 1;) {
        Line l = Classify(ini.lines[i]);
        if (l.kind == Line::Entry && SameName(l.name, key)) {
            ini.lines.erase(ini.lines.begin() + static_cast<long>(i));
            changed = true;
        }
    }
    return changed;
}

bool DeleteSection(IniFile& ini, const std::wstring& section)
{
    bool changed = false;
    for (long header; (header = ini.FindSection(section)) >= 0;) {
        ini.lines.erase(ini.lines.begin() + header, ini.lines.begin() + static_cast<long>(ini.SectionEnd(header)));
        changed = true;
    }
    return changed;
}

} // namespace

namespace detail {
void SetProfileBeforeReplaceHook(void (*hook)())
{
    g_beforeReplace.store(hook);
}
} // namespace detail

} // namespace vel

using vel::IniFile;

DWORD GetPrivateProfileString(LPCTSTR lpAppName, LPCTSTR lpKeyName, LPCTSTR lpDefault, LPTSTR lpReturnedString,
                              DWORD nSize, LPCTSTR lpFileName)
{
    if (!lpReturnedString || nSize == 0) return 0;
    const std::shared_ptr<const IniFile> kept = vel::LoadKept(lpFileName);
    const IniFile& ini = *kept;
    if (!lpAppName) return vel::CopyList(vel::SectionNames(ini), lpReturnedString, nSize);
    long header = ini.FindSection(vel::Trim(lpAppName));
    if (!lpKeyName) {
        std::vector<std::wstring> keys;
        for (const auto& l : ini.Entries(header)) keys.push_back(l.name);
        return vel::CopyList(keys, lpReturnedString, nSize);
    }
    const std::wstring key = vel::Trim(lpKeyName);
    for (const auto& l : ini.Entries(header))
        if (vel::SameName(l.name, key)) return vel::CopyText(vel::Unquote(l.value), lpReturnedString, nSize);
    // Windows strips trailing blanks of the default and says why it was used.
    SetLastError(ERROR_FILE_NOT_FOUND);
    std::wstring def = lpDefault ? lpDefault : L"";
    def.erase(def.find_last_not_of(L" \t") + 1);
    return vel::CopyText(def, lpReturnedString, nSize);
}

UINT GetPrivateProfileInt(LPCTSTR lpAppName, LPCTSTR lpKeyName, INT nDefault, LPCTSTR lpFileName)
{
    wchar_t buf[64];
    if (!lpAppName || !lpKeyName) return static_cast<UINT>(nDefault);
    if (GetPrivateProfileString(lpAppName, lpKeyName, L"", buf, 64, lpFileName) == 0) return static_cast<UINT>(nDefault);
    // Leading digits with an optional sign; anything else reads as 0.
    const wchar_t* p = buf;
    bool negative = false;
    if (*p == L'-' || *p == L'+') negative = *p++ == L'-';
    UINT v = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p) v = v * 10 + static_cast<UINT>(*p - L'0');
    return negative ? 0u - v : v;
}

BOOL WritePrivateProfileString(LPCTSTR lpAppName, LPCTSTR lpKeyName, LPCTSTR lpString, LPCTSTR lpFileName)
{
    if (!lpAppName) {
        // (NULL, NULL, NULL, file) only flushes Windows' cache; there is none here.
        if (!lpKeyName && !lpString) return TRUE;
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!vel::ValidName(lpAppName) || (lpKeyName && !vel::ValidName(lpKeyName)) || !lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::wstring section = vel::Trim(lpAppName);
    if (!lpKeyName)
        return vel::Edit(lpFileName, false, [&](IniFile& ini) { return vel::DeleteSection(ini, section); });
    const std::wstring key = vel::Trim(lpKeyName);
    if (!lpString)
        return vel::Edit(lpFileName, false, [&](IniFile& ini) { return vel::DeleteKey(ini, section, key); });
    const std::wstring value = vel::OneLine(lpString);
    return vel::Edit(lpFileName, true, [&](IniFile& ini) { return vel::SetKey(ini, section, key, value); });
}

BOOL WritePrivateProfileStrings(LPCTSTR lpAppName, const std::vector<std::pair<std::wstring, std::wstring>>& values,
                                LPCTSTR lpFileName)
{
    bool valid = lpAppName && vel::ValidName(lpAppName) && lpFileName;
    for (const auto& kv : values) valid = valid && vel::ValidName(kv.first.c_str());
    if (!valid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::wstring section = vel::Trim(lpAppName);
    return vel::Edit(lpFileName, true, [&](IniFile& ini) {
        bool changed = false;
        for (const auto& kv : values)
            changed = vel::SetKey(ini, section, vel::Trim(kv.first.c_str()), vel::OneLine(kv.second.c_str())) || changed;
        return changed;
    });
}

DWORD GetPrivateProfileSection(LPCTSTR lpAppName, LPTSTR lpReturnedString, DWORD nSize, LPCTSTR lpFileName)
{
    if (!lpReturnedString || nSize == 0) return 0;
    IniFile ini;
    vel::LoadFile(lpFileName, ini);
    std::vector<std::wstring> items;
    if (lpAppName)
        for (const auto& l : ini.Entries(ini.FindSection(vel::Trim(lpAppName))))
            items.push_back(l.hasValue ? l.name + L"=" + l.value : l.name);
    return vel::CopyList(items, lpReturnedString, nSize);
}

DWORD GetPrivateProfileSectionNames(LPTSTR lpszReturnBuffer, DWORD nSize, LPCTSTR lpFileName)
{
    return GetPrivateProfileString(nullptr, nullptr, nullptr, lpszReturnBuffer, nSize, lpFileName);
}

BOOL WritePrivateProfileSection(LPCTSTR lpAppName, LPCTSTR lpString, LPCTSTR lpFileName)
{
    if (!lpAppName || !vel::ValidName(lpAppName) || !lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::wstring section = vel::Trim(lpAppName);
    if (!lpString)
        return vel::Edit(lpFileName, false, [&](IniFile& ini) { return vel::DeleteSection(ini, section); });
    std::vector<std::wstring> body;
    for (const wchar_t* p = lpString; *p; p += std::wcslen(p) + 1) body.push_back(vel::OneLine(p));
    return vel::Edit(lpFileName, true, [&](IniFile& ini) {
        long header = ini.FindSection(section);
        if (header < 0) {
            ini.lines.push_back(L"[" + section + L"]");
            ini.lines.insert(ini.lines.end(), body.begin(), body.end());
            ini.finalNewline = true;
            return true;
        }
        auto first = ini.lines.begin() + header + 1;
        ini.lines.erase(first, ini.lines.begin() + static_cast<long>(ini.SectionEnd(header)));
        ini.lines.insert(ini.lines.begin() + header + 1, body.begin(), body.end());
        return true;
    });
}
