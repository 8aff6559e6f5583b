// CUtil: component registration, registry values and starting with the
// desktop session.
#include "Util.h"

#include "SuperLog.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t kAutoRunValue[] = L"Brenmora";

typedef HRESULT (*RegisterServerFn)();

// The desktop session's autostart entry (XDG autostart), which is what
// actually starts the program with the session here.
std::filesystem::path AutostartFile()
{
    // An empty variable counts as unset. With neither variable usable the path is empty, which
    // both callers test before they touch the disk.
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::filesystem::path(home) / ".config";
    } else {
        return {};
    }
    return base / "autostart" / "Brenmora.desktop";
}

// A path as one argument of a desktop entry's Exec line.
std::string QuoteExecArgument(const std::string& arg)
{
    // The quotes keep a program path with spaces together as one argument.
    std::string out = "\"";
    for (char ch : arg) {
        if (ch == '"' || ch == '`' || ch == '$' || ch == '\\') out += '\\';
        out += ch;
    }
    out += '"';
    return out;
}

// Loads the library, finds the named entry and calls it. Each failure after loading frees the
// library again.
int CallRegistrationEntry(const CString& library, const char* entry, bool log)
{
    HMODULE h = LoadLibrary(library);
    if (!h) {
        if (log) CSuperLog::WriteLog(L"RegisterCOM::LoadLibibrary 失败！");
        return 0;
    }
    auto fn = reinterpret_cast<RegisterServerFn>(GetProcAddress(h, entry));
    if (!fn) {
        FreeLibrary(h);
        return 0;
    }
    // A negative HRESULT means failure, so S_FALSE, which is 1, still counts as success.
    if (fn() < 0) {
        if (log) CSuperLog::WriteLog(L"RegisterCOM::DllRegisterServer 失败！");
        FreeLibrary(h);
        return 0;
    }
    // The registered component stays loaded, as the caller goes on to use it.
    return 1;
}

} // namespace

int CUtil::RegisterCOM(CString strLibrary) { return CallRegistrationEntry(strLibrary, "DllRegisterServer", true); }

int CUtil::UnRegisterCOM(CString strLibrary)
{
    return CallRegistrationEntry(strLibrary, "DllUnregisterServer", false);
}

// Tests only that the key opens under HKEY_CLASSES_ROOT; the component itself is not loaded.
int CUtil::IsOcxRegist(CString strKeyPath)
{
    if (strKeyPath.IsEmpty()) return 0;
    CRegKey key;
    return key.Open(HKEY_CLASSES_ROOT, strKeyPath, KEY_READ) == ERROR_SUCCESS ? 1 : 0;
}

// Reads the key's default value, hence the null names, first for type and size and then for the
// text. The caller's string changes only on success.
int CUtil::QueryRegKeyValue(HKEY hRoot, CString strSubKey, CString& strValue)
{
    CRegKey key;
    if (key.Open(hRoot, strSubKey, KEY_READ) != ERROR_SUCCESS) return 0;
    DWORD type = 0;
    ULONG bytes = 0;
    if (key.QueryValue(nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS) return 0;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return 0;
    // One character is added in case the stored text has no terminator: "abc" stored with one
    // takes 4 characters and gets room for 5.
    ULONG chars = bytes / sizeof(wchar_t) + 1;
    std::wstring buf(chars, L'\0');
    if (key.QueryStringValue(nullptr, buf.data(), &chars) != ERROR_SUCCESS) return 0;
    strValue = buf.c_str();
    return 1;
}

int CUtil::CreateAutoRun()
{
    CString exe = vel::GetModuleFilePath();
    if (exe.GetLength() > _MAX_PATH) exe = exe.Left(_MAX_PATH);
    CRegKey key;
    if (key.Create(HKEY_LOCAL_MACHINE, kRunKey) != ERROR_SUCCESS) return 0;
    if (key.SetStringValue(kAutoRunValue, exe) != ERROR_SUCCESS) return 0;

    const std::filesystem::path file = AutostartFile();
    if (file.empty()) return 0;
    std::error_code ec;
    // The error is not tested here: without the folder the file below cannot open, and the flush
    // test then returns 0.
    std::filesystem::create_directories(file.parent_path(), ec);
    // The temporary file lies in the same folder, so the rename replaces the old entry in one
    // step.
    const std::filesystem::path tmp = file.string() + ".tmp";
    {
        // The inner block closes the stream before the rename.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Brenmora\n"
            << "Exec=" << QuoteExecArgument(vel::NativePath(exe)) << "\n"
            << "X-GNOME-Autostart-enabled=true\n";
        // Flushing brings out write errors while the old entry is still untouched.
        if (!out.flush()) return 0;
    }
    std::filesystem::rename(tmp, file, ec);
    return ec ? 0 : 1;
}

int CUtil::DeleteAutoRun()
{
    std::error_code ec;
    // The session entry goes first, so it is removed even when the registry key cannot be opened.
    // A file that does not exist is no error.
    if (const std::filesystem::path file = AutostartFile(); !file.empty()) std::filesystem::remove(file, ec);
    CRegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, kRunKey) != ERROR_SUCCESS) return 0;
    // The outcome is not examined, so a value that was already absent still gives 1.
    key.DeleteValue(kAutoRunValue);
    return 1;
}
