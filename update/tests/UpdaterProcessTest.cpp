// The built VelUpdate as a process in a program folder laid out by the
// install step, with the stand-in main program as its VelClient: the start of
// the main program, ending only this folder's main programs, the single
// instance, and message 9527 from another process. Each test has its own
// runtime folder, so named objects and windows of other tests stay apart.
#include "UiTest.h"
#include "UpdateTestFolder.h"
#include "VelTest.h"

#include "Profile.h"
#include "StandInServer.h"
#include "UpdateState.h"
#include "Util.h"

#include <json/json.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using vel::testing::PumpUntil;

// The install step's program folder, laid out once for all tests of the
// program; each test takes a hard-linked copy of it.
std::string g_installed;

class UpdaterProcess : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_installed = vel::testing::MakeTempFolder("vel-installed");
        // The programs and their pictures; the plug-ins are not needed here.
        for (const char* component : {"programs", "data"}) {
            const std::string command = "cmake --install '" + std::string(VEL_BUILD_FOLDER) + "' --prefix '" +
                                        g_installed + "' --component " + component + " > /dev/null";
            ASSERT_EQ(0, std::system(command.c_str())) << command;
        }
    }
    static void TearDownTestSuite() { vel::testing::RemoveTree(g_installed); }

    void SetUp() override
    {
        vel::testing::EnsureApplication();
        m_root = vel::testing::MakeTempFolder("vel-updater");
        m_folder = m_root + "/shop";
        fs::copy(g_installed, m_folder, fs::copy_options::recursive | fs::copy_options::create_hard_links);
        fs::remove(m_folder + "/VelClient");
        fs::copy_file(vel::update::testing::StandInClient(), m_folder + "/VelClient");
        fs::create_directories(m_folder + "/update");
        fs::create_directories(m_root + "/run");
        fs::create_directories(m_root + "/home");
        m_oldRuntime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
        ::setenv("XDG_RUNTIME_DIR", (m_root + "/run").c_str(), 1);
        m_version = CUtil::GetMainVersion(CString((m_folder + "/VelClient").c_str()));
        // The updater's waits, shortened.
        ::WritePrivateProfileString(L"SETTINGS", L"WAITPERCENT", L"1", Ini());
    }
    void TearDown() override
    {
        for (pid_t pid : m_children) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        for (pid_t pid : StandInPids(m_folder))
            if (!IsChild(pid)) ::kill(pid, SIGKILL);
        if (m_oldRuntime.empty()) ::unsetenv("XDG_RUNTIME_DIR");
        else ::setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
        vel::testing::RemoveTree(m_root);
    }

    CString Ini() const { return CString((m_folder + "/VelUpdate.ini").c_str()); }
    bool IsChild(pid_t pid) const { return std::find(m_children.begin(), m_children.end(), pid) != m_children.end(); }

    // Starts a program of a folder as the desktop would, in that folder.
    pid_t Run(const std::string& program, const std::vector<std::string>& args)
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::unsetenv("VEL_PROGRAM_FOLDER");
            // A desktop's usual umask: what the updater writes must be private anyway.
            ::umask(022);
            ::setenv("HOME", (m_root + "/home").c_str(), 1);
            ::setenv("XDG_DATA_HOME", (m_root + "/home/.local/share").c_str(), 1);
            ::setenv("VEL_REGISTRY_FILE", (m_root + "/registry.json").c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            if (!std::freopen("/dev/null", "w", stdout) || !std::freopen((m_root + "/stderr.txt").c_str(), "a", stderr))
                ::_exit(126);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        m_children.push_back(pid);
        return pid;
    }
    // The exit code (128 + signal when killed), or -1 when it runs on.
    int WaitExit(pid_t pid, int ms = vel::testing::kEventBoundMs)
    {
        int status = 0;
        if (!PumpUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, ms)) return -1;
        m_children.erase(std::remove(m_children.begin(), m_children.end(), pid), m_children.end());
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // The lines the stand-ins of a folder wrote: "<pid> <version> <args>".
    static std::vector<std::string> StandInLines(const std::string& folder)
    {
        std::vector<std::string> lines;
        std::ifstream in(folder + "/standin.log");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    static std::vector<pid_t> StandInPids(const std::string& folder)
    {
        std::vector<pid_t> pids;
        for (const auto& line : StandInLines(folder)) pids.push_back(static_cast<pid_t>(std::atol(line.c_str())));
        return pids;
    }
    void Pending()
    {
        vel::update::UpdateRecord r{1, 2, L"upd.JSON", L"9.0.0.0", m_version, L"修复了打印|新增会员卡", L""};
        ASSERT_TRUE(vel::update::WriteRecord(Ini(), r));
        vel::testing::WriteFileBytes(m_folder + "/update/upd.JSON", "[]");
    }
    // The folder's main program asks the stand-in server for updates.
    void AskServer(const vel::testing::StandInServer& server)
    {
        const std::string file = m_folder + "/VelClient.ini";
        if (fs::exists(file)) {
            // Its own copy: the folder is hard-linked to the installed one.
            const std::string bytes = vel::testing::ReadFileBytes(file);
            fs::remove(file);
            vel::testing::WriteFileBytes(file, bytes);
        }
        const CString settings(file.c_str());
        ::WritePrivateProfileString(L"SYSCONFIG", L"ServerHost", L"127.0.0.1", settings);
        ::WritePrivateProfileString(L"SYSCONFIG", L"ServerPort", CString(std::to_string(server.Port())), settings);
        ::WritePrivateProfileString(L"SYSCONFIG", L"VELPRODTYPE", L"STD", settings);
        // A shop's settings were written long before: the updater reads them
        // through the kept copy from its first moments (its globals' making).
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::minutes(5));
    }
    std::string Stderr() const { return vel::testing::ReadFileBytes(m_root + "/stderr.txt"); }
    // The stand-in server offers `installer` as the full installer of 6.6.0.0.
    static void OfferInstaller(vel::testing::StandInServer& server, const std::string& installer)
    {
        server.SetAnswer("/pkg/setup.run", {.body = installer, .contentType = "application/octet-stream"});
        server.SetAnswer("/dodirUV/ajax_checkUpdate",
                         {.body = "{\"updateType\":\"1\",\"softVersion\":\"6.6.0.0\",\"downloadUrl\":\"" +
                                  server.Url("/pkg/setup.run") + "\",\"softMD5\":\"" +
                                  vel::testing::StandInServer::Md5Hex(installer) + "\",\"remark\":\"新版本\"}"});
    }
    // The main window, in a process of its own, titled as the main program
    // of a folder of 6.5.4.3 titles itself; it records each 9001 in `heard`.
    bool StartMainWindow(const std::string& heard)
    {
        Run(VEL_STANDIN_MAIN_WINDOW, {"Brenmora V6.5.4.3", heard});
        return PumpUntil([] { return ::FindWindow(nullptr, L"Brenmora V6.5.4.3") != nullptr; });
    }

    std::string m_root, m_folder, m_oldRuntime;
    CString m_version;
    std::vector<pid_t> m_children;
};

TEST_F(UpdaterProcess, StartedAloneItStartsTheMainProgramChecksAndEnds)
{
    const pid_t updater = Run(m_folder + "/VelUpdate", {});
    EXPECT_EQ(0, WaitExit(updater)) << Stderr();
    ASSERT_TRUE(PumpUntil([&] { return !StandInLines(m_folder).empty(); })) << Stderr();
    const auto lines = StandInLines(m_folder);
    ASSERT_EQ(1u, lines.size());
    std::istringstream words(lines[0]);
    std::string pid, version, argument, more;
    words >> pid >> version >> argument;
    EXPECT_EQ(std::string(VEL_PROJECT_VERSION), version) << "the folder's VelClient, which reads its own file";
    EXPECT_EQ("NORMALSTART", argument);
    EXPECT_FALSE(words >> more);
    EXPECT_EQ(0, vel::update::ReadRecord(Ini()).update);
}

TEST_F(UpdaterProcess, EndsOnlyThisFoldersMainProgramsKeepsOneInstanceAndHears9527)
{
    // A main program of another folder, started first (the lowest id), and
    // two of this shop's folder.
    const std::string other = m_root + "/other";
    fs::create_directories(other);
    fs::copy(g_installed, other, fs::copy_options::recursive | fs::copy_options::create_hard_links);
    fs::remove(other + "/VelClient");
    fs::copy_file(vel::update::testing::StandInClient(), other + "/VelClient");
    const pid_t elsewhere = Run(other + "/VelClient", {"NORMALSTART"});
    ASSERT_TRUE(PumpUntil([&] { return StandInLines(other).size() == 1; }));
    const pid_t here = Run(m_folder + "/VelClient", {"NORMALSTART"});
    const pid_t hereToo = Run(m_folder + "/VelClient", {});
    ASSERT_TRUE(PumpUntil([&] { return StandInLines(m_folder).size() == 2; }));
    // The folder's VelClient file is replaced under them, as an update
    // does: they still count as this folder's.
    fs::copy_file(vel::update::testing::StandInClient(), m_folder + "/VelClient.new");
    fs::rename(m_folder + "/VelClient.new", m_folder + "/VelClient");
    Pending();

    const pid_t updater = Run(m_folder + "/VelUpdate", {"SLIENCE"});
    EXPECT_EQ(128 + SIGKILL, WaitExit(here)) << "this folder's main programs are ended";
    EXPECT_EQ(128 + SIGKILL, WaitExit(hereToo));
    HWND window = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (window = ::FindWindow(nullptr, L"VelUpdate")) != nullptr; })) << Stderr();
    EXPECT_EQ(0, ::kill(elsewhere, 0)) << "another folder's main program runs on";

    // A second updater ends at once and leaves the first running.
    const pid_t second = Run(m_folder + "/VelUpdate", {"SHOW"});
    EXPECT_EQ(0, WaitExit(second)) << Stderr();
    EXPECT_EQ(-1, WaitExit(updater, 0));
    EXPECT_EQ(1, vel::update::ReadRecord(Ini()).update);

    // 9527 with another wParam does nothing; with 1 it clears the record and
    // ends the updater, which was started by the main program ("SLIENCE")
    // and so starts nothing.
    ASSERT_TRUE(::PostMessage(window, 9527, 2, 0));
    ASSERT_TRUE(::PostMessage(window, 9527, 1, 0));
    EXPECT_EQ(0, WaitExit(updater)) << Stderr();
    const vel::update::UpdateRecord after = vel::update::ReadRecord(Ini());
    EXPECT_EQ(0, after.update);
    EXPECT_EQ(L"", after.file);
    EXPECT_EQ(m_version, after.oldVersion);
    EXPECT_EQ(2u, StandInLines(m_folder).size()) << "no main program started";
    EXPECT_EQ(0, ::kill(elsewhere, 0));
}

TEST_F(UpdaterProcess, ARecordWithoutItsFileIsLoggedInTheUpdatersOwnLogAndReset)
{
    vel::update::UpdateRecord r{1, 2, L"", L"9.0.0.0", m_version, L"说明", L""};
    ASSERT_TRUE(vel::update::WriteRecord(Ini(), r));
    const pid_t updater = Run(m_folder + "/VelUpdate", {"SLIENCE"});
    EXPECT_EQ(0, WaitExit(updater)) << Stderr();
    ASSERT_TRUE(fs::exists(m_folder + "/logup1.txt")) << "the updater writes logup1.txt to logup3.txt";
    const std::wstring log = vel::testing::ReadTextFile(m_folder + "/logup1.txt");
    EXPECT_NE(std::wstring::npos, log.find(L"升级文件或升级配置文件不存在!!")) << CString(log.c_str()).ToUtf8();
    EXPECT_NE(std::wstring::npos, log.find(L"\\update\\")) << "the path ends in the update folder and a backslash";
    EXPECT_FALSE(fs::exists(m_folder + "/log1.txt"));
    EXPECT_EQ(0, vel::update::ReadRecord(Ini()).update);
    EXPECT_TRUE(StandInLines(m_folder).empty()) << "the main program was not ended for it: nothing to start";
}

TEST_F(UpdaterProcess, DownloadsAnInstallerRecordsItAndAnnouncesItToTheMainWindow)
{
    // The folder's VelClient carries a version of its own, unlike the updater.
    fs::remove(m_folder + "/VelClient");
    vel::update::testing::CopyWithVersion(vel::update::testing::StandInClient(), m_folder + "/VelClient", "6.5.4.3");
    vel::testing::StandInServer server;
    AskServer(server);
    const std::string installer = "#!/bin/sh\necho installer of 6.6\n";
    OfferInstaller(server, installer);
    const std::string heard = m_root + "/announced.txt";
    ASSERT_TRUE(StartMainWindow(heard)) << Stderr();

    const pid_t updater = Run(m_folder + "/VelUpdate", {});
    EXPECT_EQ(0, WaitExit(updater)) << Stderr();
    EXPECT_TRUE(PumpUntil([&] { return fs::exists(heard) && fs::file_size(heard) > 0; })) << "9001 reached it";
    EXPECT_EQ("1 1\n", vel::testing::ReadFileBytes(heard));
    EXPECT_EQ("6.5.4.3", server.Last("/dodirUV/ajax_checkUpdate").Query("version"));
    EXPECT_EQ(installer, vel::testing::ReadFileBytes(m_folder + "/update/VelUpdate.exe"));
    const vel::update::UpdateRecord r = vel::update::ReadRecord(Ini());
    EXPECT_EQ(1, r.update);
    EXPECT_EQ(1, r.type);
    EXPECT_EQ(L"VelUpdate.exe", r.file);
    EXPECT_EQ(L"6.6.0.0", r.newVersion);
    EXPECT_EQ(L"6.5.4.3", r.oldVersion);
    EXPECT_EQ(CString(vel::testing::StandInServer::Md5Hex(installer)), r.md5);
}

TEST_F(UpdaterProcess, ARealPackageIsFetchedThenInstalledOverTheInstalledFolder)
{
    // The package: the main program of a new version, a new library, a
    // plug-in file and a replacement for a read-only file.
    const std::string pkg = m_root + "/pkg";
    fs::create_directories(pkg);
    vel::update::testing::CopyWithVersion(vel::update::testing::StandInClient(), pkg + "/VelClient", "9.1.0.0");
    const std::string library = vel::testing::ReadFileBytes(std::string(VEL_BUILD_FOLDER) + "/bin/libVelCommon.so");
    vel::testing::WriteFileBytes(m_folder + "/notes.txt", "old notes");
    fs::permissions(m_folder + "/notes.txt", fs::perms::owner_read);
    struct Item {
        std::string dir, name, data;
    };
    const std::vector<Item> items = {
        {"", "VelClient", vel::testing::ReadFileBytes(pkg + "/VelClient")},
        {"", "libVelExtra.so", library},
        {"Plugin\\Vel.Extra", "libextra.so", "plug-in data"},
        {"", "notes.txt", "new notes"},
        {"Report", "EMS.grf", "the server's template"},
        {"Report", "Fresh.grf", "a new template"},
    };
    const std::string installedTemplate = vel::testing::ReadFileBytes(g_installed + "/Report/EMS.grf");
    vel::testing::StandInServer server;
    std::string contents;
    for (const Item& it : items) {
        std::string web = it.dir;
        for (char& c : web)
            if (c == '\\') c = '/';
        server.SetAnswer("/files/" + (web.empty() ? "" : web + "/") + it.name,
                         {.body = it.data, .contentType = "application/octet-stream"});
        contents += std::string(contents.empty() ? "" : ",") + "{\"fileName\":\"" + it.name +
                    "\",\"fileVersion\":\"9.1\",\"fileDir\":" + Json::valueToQuotedString(it.dir.c_str()) +
                    ",\"fileDownLoadUrl\":\"" + server.Url("/files") + "\",\"fileMD5\":\"" +
                    vel::testing::StandInServer::Md5Hex(it.data) + "\",\"softVersion\":\"9.1.0.0\"}";
    }
    server.SetAnswer("/dodirUV/ajax_checkUpdate",
                     {.body = "{\"updateType\":\"2\",\"isEnforce\":\"0\",\"remark\":\"新版|修复\",\"contents\":[" +
                              contents + "]}"});
    AskServer(server);

    // The first run starts the old main program, fetches and records.
    std::set<std::string> before;
    for (const auto& e : fs::directory_iterator(m_folder)) before.insert(e.path().string());
    const pid_t first = Run(m_folder + "/VelUpdate", {});
    EXPECT_EQ(0, WaitExit(first)) << Stderr();
    const vel::update::UpdateRecord pending = vel::update::ReadRecord(Ini());
    ASSERT_EQ(1, pending.update) << Stderr();
    EXPECT_EQ(2, pending.type);
    ASSERT_EQ(1u, StandInLines(m_folder).size());
    // What it made (its log, the fetched files and the kept reply) is the
    // shop's own: no other account may read it.
    std::vector<std::string> written;
    for (const auto& e : fs::recursive_directory_iterator(m_folder + "/update"))
        if (e.is_regular_file()) written.push_back(e.path().string());
    for (const auto& e : fs::directory_iterator(m_folder))
        if (!before.count(e.path().string()) && e.path().extension() == ".txt") written.push_back(e.path().string());
    ASSERT_GE(written.size(), 7u) << "its log, six files and the reply";
    for (const std::string& file : written) {
        const fs::perms mode = fs::status(file).permissions();
        EXPECT_EQ(fs::perms::none, mode & (fs::perms::group_all | fs::perms::others_all)) << file;
    }

    // The second, as the main program starts it, ends that main program,
    // offers the update and installs it on "立即更新".
    const pid_t oldClient = StandInPids(m_folder)[0];
    const pid_t second = Run(m_folder + "/VelUpdate", {"SLIENCE"});
    HWND window = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (window = ::FindWindow(nullptr, L"VelUpdate")) != nullptr; })) << Stderr();
    // It ends the main program right before it shows the offer.
    ASSERT_TRUE(PumpUntil([&] { return ::kill(oldClient, 0) != 0; })) << "the old main program was ended";
    ASSERT_TRUE(::PostMessage(window, WM_COMMAND, MAKEWPARAM(1001, 0), 0));
    EXPECT_EQ(0, WaitExit(second)) << Stderr();
    ASSERT_TRUE(PumpUntil([&] { return StandInLines(m_folder).size() == 2; }))
        << Stderr() << CString(vel::update::testing::Logs(m_folder).c_str()).ToUtf8();
    std::istringstream words(StandInLines(m_folder)[1]);
    std::string pid, version, argument;
    words >> pid >> version >> argument;
    EXPECT_EQ("9.1.0.0", version) << "the new main program runs";
    EXPECT_EQ("NORMALSTART", argument);
    EXPECT_EQ(library, vel::testing::ReadFileBytes(m_folder + "/libVelExtra.so"));
    EXPECT_EQ("plug-in data", vel::testing::ReadFileBytes(m_folder + "/Plugin/Vel.Extra/libextra.so"));
    EXPECT_EQ("new notes", vel::testing::ReadFileBytes(m_folder + "/notes.txt"));
    EXPECT_FALSE(fs::exists(m_folder + "/update"));
    EXPECT_EQ(0, vel::update::ReadRecord(Ini()).update);
    EXPECT_EQ(L"9.1.0.0", vel::update::ReadRecord(Ini()).oldVersion);
    // A template of a name the shop has stays the shop's; a new one is added.
    EXPECT_EQ(installedTemplate, vel::testing::ReadFileBytes(m_folder + "/Report/EMS.grf"));
    EXPECT_EQ("a new template", vel::testing::ReadFileBytes(m_folder + "/Report/Fresh.grf"));
    // The installed folder it was hard-linked from is as it was: files are
    // renamed over, never written into.
    EXPECT_EQ(installedTemplate, vel::testing::ReadFileBytes(g_installed + "/Report/EMS.grf"));
}

TEST_F(UpdaterProcess, AnInstallerMadeFromAProgramFolderIsFetchedAnnouncedAndInstallsTheNewProgram)
{
    fs::remove(m_folder + "/VelClient");
    vel::update::testing::CopyWithVersion(vel::update::testing::StandInClient(), m_folder + "/VelClient", "6.5.4.3");
    // What the shop wrote: its database, its settings and an edited template.
    vel::testing::WriteFileBytes(m_folder + "/VelDB.db", "shop data");
    fs::remove(m_folder + "/Report/EMS.grf");
    vel::testing::WriteFileBytes(m_folder + "/Report/EMS.grf", "edited by the shop");
    const std::string installedTemplate = vel::testing::ReadFileBytes(g_installed + "/Report/EMS.grf");
    vel::testing::StandInServer server;
    AskServer(server);
    const std::string settings = vel::testing::ReadFileBytes(m_folder + "/VelClient.ini");

    // The new version's folder: the main program, a library and templates.
    const std::string pack = m_root + "/new";
    fs::create_directories(pack + "/Report");
    vel::update::testing::CopyWithVersion(vel::update::testing::StandInClient(), pack + "/VelClient", "6.6.0.0");
    const std::string library = vel::testing::ReadFileBytes(std::string(VEL_BUILD_FOLDER) + "/bin/libVelCommon.so");
    vel::testing::WriteFileBytes(pack + "/libVelExtra.so", library);
    vel::testing::WriteFileBytes(pack + "/Report/EMS.grf", "shipped template");
    vel::testing::WriteFileBytes(pack + "/Report/Fresh.grf", "a new template");
    const std::string made = m_root + "/setup.run";
    const std::string command = "bash '" + std::string(VEL_SOURCE_FOLDER) + "/scripts/make-installer.sh' '" + pack +
                                "' '" + made + "' 2>> '" + m_root + "/stderr.txt'";
    ASSERT_EQ(0, std::system(command.c_str())) << Stderr();
    const std::string installer = vel::testing::ReadFileBytes(made);
    OfferInstaller(server, installer);
    const std::string heard = m_root + "/announced.txt";
    ASSERT_TRUE(StartMainWindow(heard)) << Stderr();

    // The check fetches it and tells the main window.
    const pid_t checker = Run(m_folder + "/VelUpdate", {});
    EXPECT_EQ(0, WaitExit(checker)) << Stderr();
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(heard) && fs::file_size(heard) > 0; })) << "9001 reached it";
    ASSERT_EQ(installer, vel::testing::ReadFileBytes(m_folder + "/update/VelUpdate.exe"));
    ASSERT_TRUE(PumpUntil([&] { return StandInLines(m_folder).size() == 1; })) << "the old program was started";

    // The person agrees: the main window starts the updater to show it,
    // and "立即更新" starts the installer.
    const pid_t updater = Run(m_folder + "/VelUpdate", {"SHOW"});
    HWND window = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (window = ::FindWindow(nullptr, L"VelUpdate")) != nullptr; })) << Stderr();
    ASSERT_TRUE(PumpUntil([&] { return ::kill(StandInPids(m_folder)[0], 0) != 0; })) << "the old program was ended";
    ASSERT_TRUE(::PostMessage(window, WM_COMMAND, MAKEWPARAM(1001, 0), 0));
    EXPECT_EQ(0, WaitExit(updater)) << Stderr();
    ASSERT_TRUE(PumpUntil([&] { return StandInLines(m_folder).size() == 2; })) << Stderr();

    std::istringstream words(StandInLines(m_folder)[1]);
    std::string pid, version, argument;
    words >> pid >> version >> argument;
    EXPECT_EQ("6.6.0.0", version) << "the new program runs";
    EXPECT_EQ("NORMALSTART", argument);
    EXPECT_EQ(library, vel::testing::ReadFileBytes(m_folder + "/libVelExtra.so"));
    EXPECT_EQ("shop data", vel::testing::ReadFileBytes(m_folder + "/VelDB.db"));
    EXPECT_EQ(settings, vel::testing::ReadFileBytes(m_folder + "/VelClient.ini"));
    EXPECT_EQ("edited by the shop", vel::testing::ReadFileBytes(m_folder + "/Report/EMS.grf"));
    EXPECT_EQ("a new template", vel::testing::ReadFileBytes(m_folder + "/Report/Fresh.grf"));
    EXPECT_EQ(0, vel::update::ReadRecord(Ini()).update) << "nothing pending";
    for (const auto& e : fs::directory_iterator(m_folder))
        EXPECT_EQ(std::string::npos, e.path().filename().string().find(".velinstall")) << "unpacked files left";
    // The desktop entry, in the test's own home, starts the folder's program
    // through the updater's recovering start.
    const std::string entry = vel::testing::ReadFileBytes(m_root + "/home/.local/share/applications/brenmora.desktop");
    EXPECT_NE(std::string::npos, entry.find("\nExec=\"" + m_folder + "/VelUpdate\" RECOVER\n")) << entry;
    // Files are renamed into place, never written into: the installed folder
    // the test's folder is hard-linked from is as it was.
    EXPECT_EQ(installedTemplate, vel::testing::ReadFileBytes(g_installed + "/Report/EMS.grf"));
    EXPECT_FALSE(fs::exists(g_installed + "/libVelExtra.so"));
}

} // namespace
