#include "Registry.h"

#include "Sync.h"

#include <json/json.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <vector>

// The file holds one object per root key ("HKEY_CURRENT_USER"); every key is
// {"keys": {name: key...}, "values": {name: {"type": n, "data": ...}}}. Text
// values are UTF-8 strings, numbers are numbers, anything else hex bytes.

namespace vel {

namespace {

std::mutex& StoreLock()
{
    static std::mutex* m = new std::mutex;
    return *m;
}

std::mutex& OverrideLock()
{
    static std::mutex* m = new std::mutex;
    return *m;
}

CString& FileOverride()
{
    static CString* s = new CString;
    return *s;
}

// An open key: its root and the stored names of the keys down to it.
class KeyObject : public KernelObject {
public:
    std::string root;
    std::vector<std::string> path;
};

const char* RootName(HKEY h)
{
    switch (reinterpret_cast<ULONG_PTR>(h) & 0xFFFFFFFFu) {
    case 0x80000000u: return "HKEY_CLASSES_ROOT";
    case 0x80000001u: return "HKEY_CURRENT_USER";
    case 0x80000002u: return "HKEY_LOCAL_MACHINE";
    case 0x80000003u: return "HKEY_USERS";
    default: return nullptr;
    }
}

// The key a handle names, as root and stored path; false for a bad handle.
bool KeyOf(HKEY h, std::string* root, std::vector<std::string>* path)
{
    if (const char* r = RootName(h)) {
        *root = r;
        path->clear();
        return true;
    }
    auto k = HandleObjectAs<KeyObject>(reinterpret_cast<HANDLE>(h));
    if (!k) return false;
    *root = k->root;
    *path = k->path;
    return true;
}

std::vector<std::wstring> SplitKeyPath(LPCTSTR subKey)
{
    std::vector<std::wstring> parts;
    std::wstring cur;
    for (const wchar_t* p = subKey ? subKey : L""; *p; ++p) {
        if (*p == L'\\') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

std::wstring Folded(const std::wstring& s)
{
    std::wstring r(s);
    for (wchar_t& c : r) c = static_cast<wchar_t>(std::towupper(c));
    return r;
}

// The member of `object` whose name matches `name` in any letter case.
Json::Value* FindMember(Json::Value& object, const std::wstring& name, std::string* stored = nullptr)
{
    if (!object.isObject()) return nullptr;
    const std::wstring wanted = Folded(name);
    for (const auto& member : object.getMemberNames()) {
        if (Folded(Utf8ToWide(member)) == wanted) {
            if (stored) *stored = member;
            return &object[member];
        }
    }
    return nullptr;
}

Json::Value NewKey()
{
    Json::Value k(Json::objectValue);
    k["keys"] = Json::Value(Json::objectValue);
    k["values"] = Json::Value(Json::objectValue);
    return k;
}

Json::Value* RootKey(Json::Value& doc, const std::string& root, bool create)
{
    if (!doc.isMember(root)) {
        if (!create) return nullptr;
        doc[root] = NewKey();
    }
    return &doc[root];
}

// The stored key at `path` below the root, or null.
Json::Value* Walk(Json::Value& doc, const std::string& root, const std::vector<std::string>& path)
{
    Json::Value* k = RootKey(doc, root, false);
    for (const auto& name : path) {
        if (!k) return nullptr;
        Json::Value& keys = (*k)["keys"];
        k = keys.isMember(name) ? &keys[name] : nullptr;
    }
    return k;
}

std::string StorePath() { return RegistryFile().ToUtf8(); }

Json::Value RegistryLoad(const std::string& file)
{
    Json::Value doc(Json::objectValue);
    std::ifstream in(file, std::ios::binary);
    if (!in) return doc;
    std::stringstream ss;
    ss << in.rdbuf();
    Json::CharReaderBuilder b;
    std::string errors;
    std::unique_ptr<Json::CharReader> reader(b.newCharReader());
    const std::string text = ss.str();
    if (!reader->parse(text.data(), text.data() + text.size(), &doc, &errors) || !doc.isObject()) {
        // Keep a damaged store for inspection instead of losing it silently
        // on the next write.
        std::error_code ec;
        std::filesystem::copy_file(file, file + ".damaged", std::filesystem::copy_options::overwrite_existing, ec);
        doc = Json::Value(Json::objectValue);
    }
    return doc;
}

bool Save(const std::string& file, const Json::Value& doc)
{
    Json::StreamWriterBuilder w;
    w["indentation"] = " ";
    w["emitUTF8"] = true;
    const std::string text = Json::writeString(w, doc) + "\n";
    std::string tmp = file + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(tmp.c_str(), file.c_str()) == 0;
    if (!ok) unlink(tmp.c_str());
    return ok;
}

// Runs `change` on the stored document under a lock shared with other
// processes (exclusive when writing); a writing change that succeeds is saved.
LONG WithStore(bool writing, const std::function<LONG(Json::Value&)>& change)
{
    std::lock_guard<std::mutex> guard(StoreLock());
    const std::string file = StorePath();
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    int lockFd = open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0 && writing) return ERROR_ACCESS_DENIED;
    if (lockFd >= 0) {
        while (flock(lockFd, writing ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
        }
    }
    Json::Value doc = RegistryLoad(file);
    LONG r = change(doc);
    if (writing && r == ERROR_SUCCESS && !Save(file, doc)) r = ERROR_CANTWRITE;
    if (lockFd >= 0) close(lockFd); // drops the lock
    return r;
}

// Opens or creates `subKey` below `parent`; fills *result with a new handle.
LONG OpenOrCreate(HKEY parent, LPCTSTR subKey, bool create, PHKEY result, LPDWORD disposition)
{
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string root;
    std::vector<std::string> path;
    if (!KeyOf(parent, &root, &path)) return ERROR_INVALID_HANDLE;
    const auto parts = SplitKeyPath(subKey);
    bool created = false;
    LONG r = WithStore(create, [&](Json::Value& doc) -> LONG {
        Json::Value* k = create ? RootKey(doc, root, true) : RootKey(doc, root, false);
        for (const auto& name : path) {
            if (!k || !(*k)["keys"].isMember(name)) return path.empty() ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
            k = &(*k)["keys"][name];
        }
        for (const auto& part : parts) {
            std::string stored;
            Json::Value* child = k ? FindMember((*k)["keys"], part, &stored) : nullptr;
            if (!child) {
                if (!create) return ERROR_FILE_NOT_FOUND;
                stored = WideToUtf8(part);
                (*k)["keys"][stored] = NewKey();
                child = &(*k)["keys"][stored];
                created = true;
            }
            path.push_back(stored);
            k = child;
        }
        // A root key exists even before anything is stored under it.
        if (!k) return parts.empty() && path.empty() ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
        return ERROR_SUCCESS;
    });
    if (r != ERROR_SUCCESS) return r;
    auto key = std::make_shared<KeyObject>();
    key->root = root;
    key->path = path;
    *result = reinterpret_cast<HKEY>(NewHandle(key));
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

// Runs `change` on the key of `h` (with `subKey` below it when given).
LONG WithKey(HKEY h, bool writing, const std::function<LONG(Json::Value&)>& change)
{
    std::string root;
    std::vector<std::string> path;
    if (!KeyOf(h, &root, &path)) return ERROR_INVALID_HANDLE;
    return WithStore(writing, [&](Json::Value& doc) -> LONG {
        Json::Value* k = path.empty() ? RootKey(doc, root, writing) : Walk(doc, root, path);
        if (!k) return path.empty() ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
        return change(*k);
    });
}

std::string Hex(const BYTE* data, DWORD size)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (DWORD i = 0; i < size; ++i) {
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
    return s;
}

std::vector<BYTE> Unhex(const std::string& s)
{
    std::vector<BYTE> out;
    auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (size_t i = 0; i + 1 < s.size(); i += 2) out.push_back(static_cast<BYTE>(nibble(s[i]) << 4 | nibble(s[i + 1])));
    return out;
}

// The bytes a stored value gives back.
std::vector<BYTE> ValueBytes(const Json::Value& v, DWORD type)
{
    std::vector<BYTE> out;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        std::wstring w = Utf8ToWide(v["data"].asString());
        const BYTE* p = reinterpret_cast<const BYTE*>(w.c_str());
        out.assign(p, p + (w.size() + 1) * sizeof(wchar_t));
    } else if (type == REG_DWORD) {
        DWORD d = v["data"].asUInt();
        out.resize(sizeof d);
        std::memcpy(out.data(), &d, sizeof d);
    } else if (type == REG_QWORD) {
        ULONGLONG q = v["data"].asUInt64();
        out.resize(sizeof q);
        std::memcpy(out.data(), &q, sizeof q);
    } else {
        out = Unhex(v["hex"].asString());
    }
    return out;
}

} // namespace

CString RegistryFile()
{
    {
        std::lock_guard<std::mutex> guard(OverrideLock());
        if (!FileOverride().IsEmpty()) return FileOverride();
    }
    if (const char* env = std::getenv("VEL_REGISTRY_FILE"); env && *env) return CString(env);
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.config";
    } else {
        base = "/tmp";
    }
    return CString((base + "/Brenmora/registry.json").c_str());
}

void SetRegistryFile(const CString& path)
{
    std::lock_guard<std::mutex> guard(OverrideLock());
    FileOverride() = path;
}

void ResetRegistryFile() { SetRegistryFile(CString()); }

} // namespace vel

LONG RegCreateKeyEx(HKEY hKey, LPCTSTR lpSubKey, DWORD, LPTSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY phkResult,
                    LPDWORD lpdwDisposition)
{
    return vel::OpenOrCreate(hKey, lpSubKey, true, phkResult, lpdwDisposition);
}

LONG RegCreateKey(HKEY hKey, LPCTSTR lpSubKey, PHKEY phkResult)
{
    return vel::OpenOrCreate(hKey, lpSubKey, true, phkResult, nullptr);
}

LONG RegOpenKeyEx(HKEY hKey, LPCTSTR lpSubKey, DWORD, REGSAM, PHKEY phkResult)
{
    return vel::OpenOrCreate(hKey, lpSubKey, false, phkResult, nullptr);
}

LONG RegOpenKey(HKEY hKey, LPCTSTR lpSubKey, PHKEY phkResult)
{
    return vel::OpenOrCreate(hKey, lpSubKey, false, phkResult, nullptr);
}

LONG RegCloseKey(HKEY hKey)
{
    if (vel::RootName(hKey)) return ERROR_SUCCESS;
    if (!vel::HandleObjectAs<vel::KeyObject>(reinterpret_cast<HANDLE>(hKey))) return ERROR_INVALID_HANDLE;
    CloseHandle(reinterpret_cast<HANDLE>(hKey));
    return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY hKey, LPCTSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData)
{
    if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
    Json::Value v(Json::objectValue);
    v["type"] = dwType;
    if (dwType == REG_SZ || dwType == REG_EXPAND_SZ) {
        std::wstring w;
        const size_t chars = cbData / sizeof(wchar_t);
        for (size_t i = 0; i < chars; ++i) {
            wchar_t c;
            std::memcpy(&c, lpData + i * sizeof(wchar_t), sizeof c);
            if (c == 0) break;
            w += c;
        }
        v["data"] = vel::WideToUtf8(w);
    } else if (dwType == REG_DWORD || dwType == REG_QWORD) {
        const DWORD size = dwType == REG_DWORD ? 4 : 8;
        if (cbData != size) return ERROR_INVALID_PARAMETER;
        if (dwType == REG_DWORD) {
            DWORD d;
            std::memcpy(&d, lpData, 4);
            v["data"] = d;
        } else {
            ULONGLONG q;
            std::memcpy(&q, lpData, 8);
            v["data"] = Json::UInt64(q);
        }
    } else {
        v["hex"] = vel::Hex(lpData, cbData);
    }
    const std::wstring name = lpValueName ? lpValueName : L"";
    return vel::WithKey(hKey, true, [&](Json::Value& key) -> LONG {
        std::string stored;
        if (!vel::FindMember(key["values"], name, &stored)) stored = vel::WideToUtf8(name);
        key["values"][stored] = v;
        return ERROR_SUCCESS;
    });
}

LONG RegQueryValueEx(HKEY hKey, LPCTSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    const std::wstring name = lpValueName ? lpValueName : L"";
    return vel::WithKey(hKey, false, [&](Json::Value& key) -> LONG {
        Json::Value* v = vel::FindMember(key["values"], name);
        if (!v) return ERROR_FILE_NOT_FOUND;
        const DWORD type = (*v)["type"].asUInt();
        const std::vector<BYTE> bytes = vel::ValueBytes(*v, type);
        if (lpType) *lpType = type;
        if (!lpcbData) return ERROR_SUCCESS;
        const DWORD room = *lpcbData;
        *lpcbData = static_cast<DWORD>(bytes.size());
        if (!lpData) return ERROR_SUCCESS;
        if (room < bytes.size()) return ERROR_MORE_DATA;
        if (!bytes.empty()) std::memcpy(lpData, bytes.data(), bytes.size());
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValue(HKEY hKey, LPCTSTR lpValueName)
{
    const std::wstring name = lpValueName ? lpValueName : L"";
    return vel::WithKey(hKey, true, [&](Json::Value& key) -> LONG {
        std::string stored;
        if (!vel::FindMember(key["values"], name, &stored)) return ERROR_FILE_NOT_FOUND;
        key["values"].removeMember(stored);
        return ERROR_SUCCESS;
    });
}

namespace {

LONG DeleteBelow(HKEY hKey, LPCTSTR lpSubKey, bool tree)
{
    const auto parts = vel::SplitKeyPath(lpSubKey);
    if (parts.empty() && !tree) return ERROR_INVALID_PARAMETER; // a key cannot delete itself
    return vel::WithKey(hKey, true, [&](Json::Value& key) -> LONG {
        if (parts.empty()) {
            key = vel::NewKey();
            return ERROR_SUCCESS;
        }
        Json::Value* parent = &key;
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            parent = vel::FindMember((*parent)["keys"], parts[i]);
            if (!parent) return ERROR_FILE_NOT_FOUND;
        }
        std::string stored;
        Json::Value* target = vel::FindMember((*parent)["keys"], parts.back(), &stored);
        if (!target) return ERROR_FILE_NOT_FOUND;
        if (!tree && !(*target)["keys"].empty()) return ERROR_ACCESS_DENIED;
        (*parent)["keys"].removeMember(stored);
        return ERROR_SUCCESS;
    });
}

} // namespace

LONG RegDeleteKey(HKEY hKey, LPCTSTR lpSubKey) { return DeleteBelow(hKey, lpSubKey, false); }
LONG RegDeleteTree(HKEY hKey, LPCTSTR lpSubKey) { return DeleteBelow(hKey, lpSubKey, true); }

// CRegKey

LONG CRegKey::Create(HKEY hKeyParent, LPCTSTR lpszKeyName, LPTSTR lpszClass, DWORD dwOptions, REGSAM samDesired,
                     LPSECURITY_ATTRIBUTES lpSecAttr, LPDWORD lpdwDisposition)
{
    HKEY h = nullptr;
    LONG r = RegCreateKeyEx(hKeyParent, lpszKeyName, 0, lpszClass, dwOptions, samDesired, lpSecAttr, &h,
                            lpdwDisposition);
    if (r == ERROR_SUCCESS) {
        Close();
        m_hKey = h;
    }
    return r;
}

LONG CRegKey::Open(HKEY hKeyParent, LPCTSTR lpszKeyName, REGSAM samDesired)
{
    HKEY h = nullptr;
    LONG r = RegOpenKeyEx(hKeyParent, lpszKeyName, 0, samDesired, &h);
    if (r == ERROR_SUCCESS) {
        Close();
        m_hKey = h;
    }
    return r;
}

LONG CRegKey::Close() noexcept
{
    LONG r = ERROR_SUCCESS;
    if (m_hKey) r = RegCloseKey(m_hKey);
    m_hKey = nullptr;
    return r;
}

void CRegKey::Attach(HKEY hKey) noexcept
{
    Close();
    m_hKey = hKey;
}

HKEY CRegKey::Detach() noexcept
{
    HKEY h = m_hKey;
    m_hKey = nullptr;
    return h;
}

LONG CRegKey::SetValue(LPCTSTR pszValueName, DWORD dwType, const void* pValue, ULONG nBytes)
{
    return RegSetValueEx(m_hKey, pszValueName, 0, dwType, static_cast<const BYTE*>(pValue), nBytes);
}

LONG CRegKey::QueryValue(LPCTSTR pszValueName, DWORD* pdwType, void* pData, ULONG* pnBytes)
{
    DWORD size = pnBytes ? static_cast<DWORD>(*pnBytes) : 0;
    LONG r = RegQueryValueEx(m_hKey, pszValueName, nullptr, pdwType, static_cast<LPBYTE>(pData), pnBytes ? &size : nullptr);
    if (pnBytes) *pnBytes = size;
    return r;
}

LONG CRegKey::SetStringValue(LPCTSTR pszValueName, LPCTSTR pszValue, DWORD dwType)
{
    if (!pszValue) return ERROR_INVALID_PARAMETER;
    return SetValue(pszValueName, dwType, pszValue, static_cast<ULONG>((wcslen(pszValue) + 1) * sizeof(wchar_t)));
}

LONG CRegKey::QueryStringValue(LPCTSTR pszValueName, LPTSTR pszValue, ULONG* pnChars)
{
    if (!pnChars) return ERROR_INVALID_PARAMETER;
    DWORD type = 0;
    DWORD bytes = pszValue ? static_cast<DWORD>(*pnChars * sizeof(wchar_t)) : 0;
    LONG r = RegQueryValueEx(m_hKey, pszValueName, nullptr, &type, reinterpret_cast<LPBYTE>(pszValue), &bytes);
    if (r != ERROR_SUCCESS && r != ERROR_MORE_DATA) return r;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
    *pnChars = bytes / sizeof(wchar_t);
    return r;
}

LONG CRegKey::SetDWORDValue(LPCTSTR pszValueName, DWORD dwValue)
{
    return SetValue(pszValueName, REG_DWORD, &dwValue, sizeof dwValue);
}

LONG CRegKey::QueryDWORDValue(LPCTSTR pszValueName, DWORD& dwValue)
{
    DWORD type = 0, value = 0, bytes = sizeof value;
    LONG r = RegQueryValueEx(m_hKey, pszValueName, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &bytes);
    if (r != ERROR_SUCCESS && r != ERROR_MORE_DATA) return r;
    if (type != REG_DWORD) return ERROR_INVALID_DATA;
    if (r != ERROR_SUCCESS) return r;
    dwValue = value;
    return ERROR_SUCCESS;
}

LONG CRegKey::DeleteValue(LPCTSTR lpszValue) { return RegDeleteValue(m_hKey, lpszValue); }
LONG CRegKey::DeleteSubKey(LPCTSTR lpszSubKey) { return RegDeleteKey(m_hKey, lpszSubKey); }
LONG CRegKey::RecurseDeleteKey(LPCTSTR lpszKey) { return RegDeleteTree(m_hKey, lpszKey); }
