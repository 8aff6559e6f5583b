/*
 * Checks a registry that keeps its keys and values in a JSON file, through the Reg functions,
 * CRegKey and the choice of the file's path. The fixture points the store at a file in a temporary
 * folder before a test and undoes that afterwards. Tests typically create a key, write values
 * through its handle, then open it afresh or parse the JSON to see what was stored. One test
 * writes from several processes at once, and another starts from a store that is not valid JSON.
 */
#include "VelTest.h"

#include <json/json.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace {

const wchar_t* kRun = L"Software\\Microsoft\\windows\\CurrentVersion\\Run";

class Registry : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = vel::testing::MakeTempFolder("velreg");
        m_file = m_folder + "/conf/registry.json";
        // Has to come before the first registry call, which would otherwise go to the store chosen
        // from the environment.
        vel::SetRegistryFile(CString(m_file.c_str()));
    }
    void TearDown() override
    {
        vel::ResetRegistryFile();
        vel::testing::RemoveTree(m_folder);
    }
    std::string m_folder, m_file;
};

// The size is in bytes and includes the terminator: three characters are passed as 4 *
// sizeof(wchar_t). A null name sets the key's default value.
LONG SetText(HKEY k, LPCTSTR name, const std::wstring& text)
{
    return RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

TEST_F(Registry, TextAndNumberRoundTripWithTheSizeProtocol)
{
    HKEY k = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_LOCAL_MACHINE, kRun, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                            nullptr, &k, &disposition));
    EXPECT_EQ(static_cast<DWORD>(REG_CREATED_NEW_KEY), disposition);
    const std::wstring path = L"/opt/布伦/VelClient";
    ASSERT_EQ(ERROR_SUCCESS, SetText(k, L"Brenmora", path));
    // The top bit is set, so the round trip covers numbers above the signed 32-bit range.
    DWORD number = 0xCAFEF00D;
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(k, L"Count", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), sizeof number));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, RegSetValueEx(k, L"Bad", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 2));
    RegCloseKey(k);

    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, kRun, 0, KEY_READ, &k));
    const DWORD needed = static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t));
    DWORD type = 0, size = 0;
    // Without a data buffer the call reports only type and size, and this counts as success.
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueEx(k, L"Brenmora", nullptr, &type, nullptr, &size));
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    EXPECT_EQ(needed, size);
    wchar_t small[4] = {};
    // size goes in as the room in bytes and comes out as the bytes needed, so it is set again
    // before a query. Four characters cannot hold the 18 of path and its NUL.
    size = sizeof small;
    EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueEx(k, L"Brenmora", nullptr, &type, reinterpret_cast<BYTE*>(small), &size));
    EXPECT_EQ(needed, size);
    // Filled with x, so the comparison holds only if the call also writes the terminator.
    std::vector<wchar_t> buf(path.size() + 1, L'x');
    size = needed;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueEx(k, L"Brenmora", nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size));
    EXPECT_EQ(path, std::wstring(buf.data()));

    DWORD read = 0;
    size = sizeof read;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueEx(k, L"Count", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size));
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
    EXPECT_EQ(0xCAFEF00Du, read);
    EXPECT_EQ(ERROR_INVALID_PARAMETER, RegQueryValueEx(k, L"Count", nullptr, &type, reinterpret_cast<BYTE*>(&read), nullptr));
    RegCloseKey(k);
}

TEST_F(Registry, NamesIgnoreLetterCaseAndKeepTheirFirstSpelling)
{
    HKEY k = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKey(HKEY_CURRENT_USER, L"Software\\Brenmora", &k));
    SetText(k, L"Path", L"one");
    RegCloseKey(k);
    DWORD disposition = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CURRENT_USER, L"SOFTWARE\\brenmora", 0, nullptr, 0, KEY_ALL_ACCESS,
                                            nullptr, &k, &disposition));
    EXPECT_EQ(static_cast<DWORD>(REG_OPENED_EXISTING_KEY), disposition);
    SetText(k, L"PATH", L"two");
    RegCloseKey(k);

    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, L"software\\BRENMORA\\", 0, KEY_READ, &k));
    wchar_t buf[16] = {};
    DWORD size = sizeof buf;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueEx(k, L"path", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size));
    EXPECT_EQ(std::wstring(L"two"), buf);
    RegCloseKey(k);

    // One key and one value, under the names first given.
    Json::Value doc;
    std::istringstream in(vel::testing::ReadFileBytes(m_file));
    in >> doc;
    // Sub-keys lie under "keys" and a key's data under "values". doc is not const, so a missing
    // name is added as null instead of failing; the isObject() check catches that.
    const Json::Value& software = doc["HKEY_CURRENT_USER"]["keys"]["Software"];
    ASSERT_TRUE(software.isObject());
    EXPECT_EQ(1u, software["keys"].size());
    EXPECT_EQ(1u, software["keys"]["Brenmora"]["values"].size());
    EXPECT_EQ("two", software["keys"]["Brenmora"]["values"]["Path"]["data"].asString());
    // Roots are kept apart.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"Software\\Brenmora", 0, KEY_READ, &k));
}

TEST_F(Registry, MissingAndDeletedKeysAndValues)
{
    // Starts non-null, so the check below shows that a failed open clears the handle.
    HKEY k = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyEx(HKEY_CLASSES_ROOT, L"CLSID\\{0002DF01-0000-0000-C000-000000000046}", 0,
                                                 KEY_READ, &k));
    EXPECT_EQ(nullptr, k);
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegOpenKeyEx(reinterpret_cast<HKEY>(12345), L"x", 0, KEY_READ, &k));

    ASSERT_EQ(ERROR_SUCCESS, RegCreateKey(HKEY_CURRENT_USER, L"A\\B\\C", &k));
    SetText(k, L"v", L"1");
    // A null name and an empty one mean the same value, as the query with L"" shows.
    SetText(k, nullptr, L"default");
    DWORD size = 0;
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueEx(k, L"missing", nullptr, nullptr, nullptr, &size));
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueEx(k, L"", nullptr, nullptr, nullptr, &size));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteValue(k, L"V"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValue(k, L"v"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueEx(k, L"v", nullptr, nullptr, nullptr, &size));

    // RegDeleteKey refuses a key that has sub-keys, and C still lies under B. RegDeleteTree below
    // removes such a key whole.
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKey(HKEY_CURRENT_USER, L"A\\B")) << "it has a sub-key";
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKey(HKEY_CURRENT_USER, L"A\\X"));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKey(HKEY_CURRENT_USER, L"a\\b\\c"));
    // The open handle now names a deleted key.
    EXPECT_EQ(ERROR_KEY_DELETED, SetText(k, L"v", L"2"));
    EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueEx(k, L"", nullptr, nullptr, nullptr, &size));
    // The key is gone but its handle is still known, so closing works once and fails the second
    // time.
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(k));
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(k));

    ASSERT_EQ(ERROR_SUCCESS, RegCreateKey(HKEY_CURRENT_USER, L"A\\B\\D\\E", &k));
    RegCloseKey(k);
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteTree(HKEY_CURRENT_USER, L"A"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyEx(HKEY_CURRENT_USER, L"A", 0, KEY_READ, &k));
}

TEST_F(Registry, CRegKeyStringAndNumberValues)
{
    CRegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Create(HKEY_CURRENT_USER, L"Software\\Brenmora\\Settings"));
    EXPECT_EQ(ERROR_SUCCESS, key.SetStringValue(L"Shop", L"小店 No.1"));
    EXPECT_EQ(ERROR_SUCCESS, key.SetDWORDValue(L"Port", 8080));

    CRegKey reader;
    ASSERT_EQ(ERROR_SUCCESS, reader.Open(HKEY_CURRENT_USER, L"software\\brenmora\\settings", KEY_READ));
    wchar_t text[32];
    // The count is in characters, not bytes, and includes the terminator. The text has 7
    // characters, so 3 is too few and 8 comes back, as it does after the successful read.
    ULONG chars = 3;
    EXPECT_EQ(ERROR_MORE_DATA, reader.QueryStringValue(L"Shop", text, &chars));
    EXPECT_EQ(8u, chars);
    chars = 32;
    EXPECT_EQ(ERROR_SUCCESS, reader.QueryStringValue(L"Shop", text, &chars));
    EXPECT_EQ(std::wstring(L"小店 No.1"), text);
    EXPECT_EQ(8u, chars);
    DWORD port = 0;
    EXPECT_EQ(ERROR_SUCCESS, reader.QueryDWORDValue(L"Port", port));
    EXPECT_EQ(8080u, port);
    // Reading a value as the other type fails in both directions; nothing is converted.
    EXPECT_EQ(ERROR_INVALID_DATA, reader.QueryDWORDValue(L"Shop", port));
    chars = 32;
    EXPECT_EQ(ERROR_INVALID_DATA, reader.QueryStringValue(L"Port", text, &chars));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, reader.QueryDWORDValue(L"Nothing", port));
    reader.Close();

    CRegKey parent;
    ASSERT_EQ(ERROR_SUCCESS, parent.Open(HKEY_CURRENT_USER, L"Software"));
    // Brenmora still holds Settings, so the plain delete is refused and the recursive one is
    // needed. key is still open on Settings, which does not stop the removal.
    EXPECT_EQ(ERROR_ACCESS_DENIED, parent.DeleteSubKey(L"Brenmora"));
    EXPECT_EQ(ERROR_SUCCESS, parent.RecurseDeleteKey(L"Brenmora"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, reader.Open(HKEY_CURRENT_USER, L"Software\\Brenmora"));
}

TEST_F(Registry, WritersInSeveralProcessesLoseNothing)
{
    HKEY k = nullptr;
    // Opened before the fork, so the children inherit the handle and write to the same key.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKey(HKEY_CURRENT_USER, L"Shared", &k));
    std::vector<pid_t> children;
    for (int c = 0; c < 2; ++c) {
        pid_t pid = fork();
        if (pid == 0) {
            for (int i = 0; i < 15; ++i) {
                std::wstring name = L"c" + std::to_wstring(c) + L"_" + std::to_wstring(i);
                // A failed check in a child would not reach the parent's test result, so the exit
                // code reports it.
                if (SetText(k, name.c_str(), name) != ERROR_SUCCESS) _exit(1);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    for (int i = 0; i < 15; ++i) {
        std::wstring name = L"p_" + std::to_wstring(i);
        EXPECT_EQ(ERROR_SUCCESS, SetText(k, name.c_str(), name));
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // The handle dates from before the children wrote, so these reads also show that the parent
    // sees changes made by other processes.
    for (const wchar_t* prefix : {L"c0_", L"c1_", L"p_"}) {
        for (int i = 0; i < 15; ++i) {
            std::wstring name = prefix + std::to_wstring(i);
            wchar_t buf[16] = {};
            DWORD size = sizeof buf;
            EXPECT_EQ(ERROR_SUCCESS, RegQueryValueEx(k, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size))
                << CString(name.c_str()).ToUtf8();
            EXPECT_EQ(name, buf);
        }
    }
    RegCloseKey(k);
    // Nothing but the store and its lock file is left beside it.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(m_file).parent_path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"registry.json", "registry.json.lock"}), names);
}

TEST_F(Registry, DamagedStoreIsKeptAsideAndReplaced)
{
    vel::testing::WriteFileBytes(m_file, "{ not json");
    HKEY k = nullptr;
    // To a reader a store that cannot be parsed looks empty, so the key is simply not found.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegOpenKeyEx(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &k));
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKey(HKEY_CURRENT_USER, L"Software", &k));
    EXPECT_EQ(ERROR_SUCCESS, SetText(k, L"x", L"y"));
    RegCloseKey(k);
    // The old bytes survive under the added ending, and the open below finds the key in the new
    // store.
    EXPECT_EQ("{ not json", vel::testing::ReadFileBytes(m_file + ".damaged"));
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &k));
    RegCloseKey(k);
}

TEST(RegistryFile, ChosenFromTheEnvironment)
{
    // A path given to SetRegistryFile wins over the environment, so it is cleared first.
    vel::ResetRegistryFile();
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const char* oldFile = std::getenv("VEL_REGISTRY_FILE");
    // Copied before the first change, as setenv and unsetenv may invalidate what getenv returned.
    // From here on the old pointers tell only whether a variable was set.
    std::string keepXdg = oldXdg ? oldXdg : "", keepFile = oldFile ? oldFile : "";
    unsetenv("VEL_REGISTRY_FILE");
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(CString(L"/cfg/Brenmora/registry.json"), vel::RegistryFile());
    unsetenv("XDG_CONFIG_HOME");
    if (const char* home = std::getenv("HOME")) {
        EXPECT_EQ(CString((std::string(home) + "/.config/Brenmora/registry.json").c_str()), vel::RegistryFile());
    }
    // The answer changes with no reset in between, so the path cannot be kept from an earlier
    // call.
    setenv("VEL_REGISTRY_FILE", "/elsewhere/r.json", 1);
    EXPECT_EQ(CString(L"/elsewhere/r.json"), vel::RegistryFile());
    vel::SetRegistryFile(L"/set/by/test.json");
    EXPECT_EQ(CString(L"/set/by/test.json"), vel::RegistryFile());
    vel::ResetRegistryFile();
    // If it was not set before, the unsetenv above has already restored that state.
    // VEL_REGISTRY_FILE was last set by this test, so it needs the else branch.
    if (oldXdg) setenv("XDG_CONFIG_HOME", keepXdg.c_str(), 1);
    if (oldFile) {
        setenv("VEL_REGISTRY_FILE", keepFile.c_str(), 1);
    } else {
        unsetenv("VEL_REGISTRY_FILE");
    }
}

} // namespace
