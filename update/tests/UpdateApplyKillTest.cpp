// The updater killed (SIGKILL) at a random moment while it puts loose files
// in place, then the program started again as the desktop entry starts it
// ("VelUpdate RECOVER"): every file of the update is old or every one is
// new, nothing staged is left beside the targets, and the folder's VelClient
// starts as the old or the new program.
#include "UpdateTestFolder.h"
#include "VelTest.h"

#include "CodePage.h"
#include "Soak.h"
#include "StandInServer.h"
#include "UpdateProcesses.h"
#include "Util.h"

#include <json/json.h>

#include <chrono>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace soak = vel::testing::soak;
using Clock = std::chrono::steady_clock;

struct KillFile {
    std::string dir, name, oldData, newData;
};

class UpdateApplyKillTest : public vel::update::testing::UpdaterFolderTest {
protected:
    void SetUp() override
    {
        UpdaterFolderTest::SetUp();
        FindBuildLibraries();
        // A killed install leaves the scratch folder of its start check:
        // inside the test's folder, it goes with it.
        const char* had = std::getenv("TMPDIR");
        m_hadTemp = had ? std::optional<std::string>(had) : std::nullopt;
        fs::create_directories(Path("tmp"));
        ::setenv("TMPDIR", Path("tmp").c_str(), 1);
    }
    void TearDown() override
    {
        // A child left running by a failed step would hold the test's output open.
        for (const pid_t child : m_children) {
            if (::waitpid(child, nullptr, WNOHANG) == 0) {
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
            }
        }
        if (m_hadTemp) ::setenv("TMPDIR", m_hadTemp->c_str(), 1);
        else ::unsetenv("TMPDIR");
        UpdaterFolderTest::TearDown();
    }
    std::optional<std::string> m_hadTemp;
    std::vector<pid_t> m_children;

    static std::string RelativeOf(const KillFile& f)
    {
        std::string dir = f.dir;
        for (char& c : dir)
            if (c == '\\') c = '/';
        return dir.empty() ? f.name : dir + "/" + f.name;
    }
    // The old program in place, the new files downloaded into update/ with
    // their manifest; a read-only old file among them. A file without old
    // data is new to the folder.
    void LayOut(const std::vector<KillFile>& files)
    {
        fs::remove_all(Path("update"));
        for (const KillFile& f : files) {
            const std::string target = Path(RelativeOf(f));
            fs::create_directories(fs::path(target).parent_path());
            fs::remove(target);
            if (!f.oldData.empty()) {
                vel::testing::WriteFileBytes(target, f.oldData);
                fs::permissions(target, f.name == "VelClient" ? fs::perms::owner_all : fs::perms::owner_read);
            }
            const std::string source = Path("update/" + RelativeOf(f));
            fs::create_directories(fs::path(source).parent_path());
            vel::testing::WriteFileBytes(source, f.newData);
        }
        std::string json = "{\"updateType\":\"2\",\"contents\":[";
        for (size_t i = 0; i < files.size(); ++i)
            json += std::string(i ? "," : "") + "{\"fileName\":" + Json::valueToQuotedString(files[i].name.c_str()) +
                    ",\"fileVersion\":\"2\",\"fileDir\":" + Json::valueToQuotedString(files[i].dir.c_str()) +
                    ",\"fileDownLoadUrl\":\"http://u\",\"fileMD5\":\"" +
                    vel::testing::StandInServer::Md5Hex(files[i].newData) + "\"}";
        json += "]}";
        vel::testing::WriteFileBytes(Path("update/m1.JSON"), vel::ToGbk(CString(json)));
    }
    // A child that tells "B" through the pipe, installs, tells "S" (or "F")
    // and waits to be ended.
    pid_t StartApplying(int& readFd)
    {
        int fds[2];
        if (::pipe(fds) != 0) return -1;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            char mark = 'B';
            if (::write(fds[1], &mark, 1) != 1) ::_exit(3);
            mark = vel::update::InstallLooseFiles(Folder(), Folder() + L"\\update\\m1.JSON") ? 'S' : 'F';
            if (::write(fds[1], &mark, 1) != 1) ::_exit(3);
            for (;;) ::pause();
        }
        ::close(fds[1]);
        readFd = fds[0];
        if (child > 0) m_children.push_back(child);
        return child;
    }
    static char ReadMark(int fd, int waitMs)
    {
        pollfd p = {fd, POLLIN, 0};
        char mark = 0;
        if (::poll(&p, 1, waitMs) != 1 || ::read(fd, &mark, 1) != 1) return 0;
        return mark;
    }
    // The command of the desktop entry the install step writes for this
    // folder, split into its words (the entry quotes the program's path).
    std::vector<std::string> DesktopCommand()
    {
        const std::string data = Path("xdg");
        const std::string script = "set -e; source '" + std::string(VEL_SOURCE_FOLDER) +
                                   "/scripts/desktop-entry.sh'; XDG_DATA_HOME='" + data + "' write_desktop_entry '" +
                                   m_folder + "' > /dev/null";
        if (std::system(("bash -c \"" + script + "\"").c_str()) != 0) return {};
        std::ifstream in(data + "/applications/brenmora.desktop");
        std::string exec;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
        std::vector<std::string> words;
        std::string word;
        bool quoted = false;
        for (char c : exec) {
            if (c == '"') quoted = !quoted;
            else if (c == ' ' && !quoted) {
                if (!word.empty()) words.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
        if (!word.empty()) words.push_back(word);
        return words;
    }
    // Starts the program as the desktop entry does, waits for the line the
    // folder's VelClient writes with its version and ends that VelClient;
    // empty when none wrote one.
    std::string VersionStartedByTheDesktopEntry(const std::vector<std::string>& command)
    {
        fs::remove(Path("standin.log"));
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (!std::freopen("/dev/null", "w", stdout)) ::_exit(126);
            if (::chdir(m_folder.c_str()) != 0) ::_exit(126);
            // The suite's libraries of the build: the folder holds only the update's files.
            ::setenv("LD_LIBRARY_PATH", VEL_BUILD_FOLDER "/bin", 1);
            std::vector<char*> argv;
            for (const std::string& w : command) argv.push_back(const_cast<char*>(w.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        std::string line;
        vel::testing::PollUntil([&] {
            std::ifstream in(Path("standin.log"));
            return static_cast<bool>(std::getline(in, line));
        });
        // The command itself ends once it started VelClient (or is VelClient).
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        std::istringstream words(line);
        std::string number, version;
        words >> number >> version;
        if (!number.empty() && std::stol(number) != pid) ::kill(static_cast<pid_t>(std::stol(number)), SIGKILL);
        return version;
    }
};

TEST_F(UpdateApplyKillTest, KilledWhileApplyingLeavesEveryFileOldOrEveryFileNew)
{
    std::mt19937 rnd(soak::Seed(20261217));
    auto noise = [&](size_t n) {
        std::string s(n, '\0');
        for (char& c : s) c = static_cast<char>(rnd());
        return s;
    };
    const std::string oldClient = Path("old-client"), newClient = Path("new-client");
    vel::update::testing::CopyWithVersion(vel::update::testing::StandInClient(), oldClient, "7.0.0.1");
    vel::update::testing::CopyWithVersion(vel::update::testing::StandInClient(), newClient, "7.0.0.2");
    std::vector<KillFile> files = {
        {"", "libbase.so", noise(1 << 20), noise(3 << 19)},
        {"Plugin\\Vel.Sale", "libsale.so", noise(300000), noise(200000)},
        {"Plugin\\Vel.Stock", "libstock.so", noise(500000), noise(600000)},
        {"Report", "新模板.grf", "", "new template"},
        {"", "readme.txt", "old notes", "new notes"},
        {"", "VelClient", vel::testing::ReadFileBytes(oldClient), vel::testing::ReadFileBytes(newClient)},
    };
    fs::remove(oldClient);
    fs::remove(newClient);
    // The updater in the folder, as the install step puts it there.
    fs::copy_file(VEL_UPDATER, Path("VelUpdate"), fs::copy_options::overwrite_existing);
    const std::vector<std::string> command = DesktopCommand();
    ASSERT_EQ((std::vector<std::string>{Path("VelUpdate"), "RECOVER"}), command) << "the desktop entry's command";

    // The usual length of an install, from one that is not killed.
    LayOut(files);
    double usual = 0;
    {
        int fd = -1;
        const pid_t child = StartApplying(fd);
        ASSERT_GT(child, 0);
        ASSERT_EQ('B', ReadMark(fd, vel::testing::kEventBoundMs));
        const auto began = Clock::now();
        ASSERT_EQ('S', ReadMark(fd, vel::testing::kEventBoundMs));
        usual = std::chrono::duration<double>(Clock::now() - began).count();
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(fd);
        for (const KillFile& f : files) ASSERT_EQ(f.newData, vel::testing::ReadFileBytes(Path(RelativeOf(f))));
    }

    const int rounds = soak::Rounds(6);
    soak::Coverage covered;
    int oldSeen = 0, newSeen = 0;
    for (int round = 0; round < rounds && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        LayOut(files);
        const double share = std::uniform_real_distribution<double>(0, 1.1)(rnd);
        int fd = -1;
        const pid_t child = StartApplying(fd);
        ASSERT_GT(child, 0);
        ASSERT_EQ('B', ReadMark(fd, vel::testing::kEventBoundMs));
        const auto start = Clock::now();
        const auto kill = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(share * usual));
        // Asleep until the moment, not spinning: the child needs the processor.
        std::this_thread::sleep_until(kill);
        const double at = std::chrono::duration<double>(Clock::now() - start).count() / usual;
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const char told = ReadMark(fd, 0);
        ::close(fd);
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_NE('F', told) << "the install itself failed";
        covered.Add(at);

        // The next start through the desktop entry finishes nothing and
        // undoes what was cut short before VelClient starts.
        const std::string version = VersionStartedByTheDesktopEntry(command);
        size_t old = 0, fresh = 0;
        for (const KillFile& f : files) {
            const std::string data = vel::testing::ReadFileBytes(Path(RelativeOf(f)));
            old += data == f.oldData;
            fresh += data == f.newData;
        }
        EXPECT_TRUE(old == files.size() || fresh == files.size())
            << old << " old and " << fresh << " new files of " << files.size();
        if (told == 'S') EXPECT_EQ(files.size(), fresh) << "a finished install stays";
        std::vector<std::string> staged;
        for (const auto& e : fs::recursive_directory_iterator(m_folder))
            if (e.path().filename().string().find(".velupdate-new") != std::string::npos &&
                e.path().string().find("/update/") == std::string::npos)
                staged.push_back(e.path().string());
        EXPECT_TRUE(staged.empty()) << "left beside its target: " << staged.front();
        old == files.size() ? ++oldSeen : ++newSeen;

        EXPECT_EQ(old == files.size() ? "7.0.0.1" : "7.0.0.2", version) << "the program that starts";
        soak::Report("applying loose files of an update", round + 1, covered);
    }
    std::printf("old after %d kills, new after %d; kills: %s\n", oldSeen, newSeen, covered.Text().c_str());
}

TEST_F(UpdateApplyKillTest, AnInstallCutShortBeforeVelClientIsUndoneByTheDesktopEntrysStart)
{
    const std::string oldClient = Path("old-client"), newClient = Path("new-client");
    vel::update::testing::CopyWithVersion(vel::update::testing::StandInClient(), oldClient, "7.0.0.1");
    vel::update::testing::CopyWithVersion(vel::update::testing::StandInClient(), newClient, "7.0.0.2");
    const std::vector<KillFile> files = {
        {"", "VelClient", vel::testing::ReadFileBytes(oldClient), vel::testing::ReadFileBytes(newClient)},
        {"", "libbase.so", "old library", "new library"},
        {"Plugin\\Vel.Sale", "libsale.so", "old plug-in", "new plug-in"},
    };
    fs::remove(oldClient);
    fs::remove(newClient);
    fs::copy_file(VEL_UPDATER, Path("VelUpdate"), fs::copy_options::overwrite_existing);
    const std::vector<std::string> command = DesktopCommand();
    LayOut(files);

    // Ended as a crash would once the libraries are new and VelClient is not.
    ASSERT_TRUE(vel::update::testing::InstallCutShortAfter(Folder(), 1)) << "cut short after the second file";
    ASSERT_EQ("new library", vel::testing::ReadFileBytes(Path("libbase.so")));
    ASSERT_EQ("new plug-in", vel::testing::ReadFileBytes(Path("Plugin/Vel.Sale/libsale.so")));

    EXPECT_EQ("7.0.0.1", VersionStartedByTheDesktopEntry(command)) << "the old program starts";
    for (const KillFile& f : files)
        EXPECT_TRUE(f.oldData == vel::testing::ReadFileBytes(Path(RelativeOf(f)))) << RelativeOf(f) << " is old again";
    EXPECT_NE(std::wstring::npos, vel::update::testing::Logs(m_folder).find(L"上次升级未完成，已恢复原文件"));
}

} // namespace
