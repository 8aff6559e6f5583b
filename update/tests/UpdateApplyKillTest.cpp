// The updater killed (SIGKILL) at a random moment while it puts loose files
// in place, then started again: after its start every file of the update is
// old or every one is new, nothing staged is left beside the targets, and
// the folder's VelClient starts as the old or the new program.
#include "UpdateTestFolder.h"
#include "VelTest.h"

#include "CodePage.h"
#include "Soak.h"
#include "StandInServer.h"
#include "UpdateProcesses.h"
#include "Util.h"

#include <json/json.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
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
    static std::string RelativeOf(const KillFile& f)
    {
        std::string dir = f.dir;
        for (char& c : dir)
            if (c == '\\') c = '/';
        return dir.empty() ? f.name : dir + "/" + f.name;
    }
    // The old program in place, the new files downloaded into update/ with
    // their manifest; a read-only old file among them.
    void LayOut(const std::vector<KillFile>& files)
    {
        fs::remove_all(Path("update"));
        for (const KillFile& f : files) {
            const std::string target = Path(RelativeOf(f));
            fs::create_directories(fs::path(target).parent_path());
            fs::remove(target);
            vel::testing::WriteFileBytes(target, f.oldData);
            fs::permissions(target, f.name == "VelClient" ? fs::perms::owner_all : fs::perms::owner_read);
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
        return child;
    }
    static char ReadMark(int fd, int waitMs)
    {
        pollfd p = {fd, POLLIN, 0};
        char mark = 0;
        if (::poll(&p, 1, waitMs) != 1 || ::read(fd, &mark, 1) != 1) return 0;
        return mark;
    }
    // Starts the folder's VelClient, waits for the line it writes with its
    // version and ends it; empty when it wrote none.
    std::string VersionStarted()
    {
        fs::remove(Path("standin.log"));
        const std::string program = Path("VelClient");
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (!std::freopen("/dev/null", "w", stdout)) ::_exit(126);
            // The suite's libraries of the build: the folder holds only the update's files.
            ::setenv("LD_LIBRARY_PATH", VEL_BUILD_FOLDER "/bin", 1);
            ::execl(program.c_str(), program.c_str(), "NORMALSTART", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        std::string line;
        vel::testing::PollUntil([&] {
            std::ifstream in(Path("standin.log"));
            return static_cast<bool>(std::getline(in, line));
        });
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        std::istringstream words(line);
        std::string number, version;
        words >> number >> version;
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
        {"Report", "EMS.grf", "old template", "new template"},
        {"", "readme.txt", "old notes", "new notes"},
        {"", "VelClient", vel::testing::ReadFileBytes(oldClient), vel::testing::ReadFileBytes(newClient)},
    };
    fs::remove(oldClient);
    fs::remove(newClient);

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

        // The next start of the updater finishes nothing and undoes what
        // was cut short.
        vel::update::RecoverInterruptedApply(Folder());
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

        const std::string version = VersionStarted();
        EXPECT_EQ(old == files.size() ? "7.0.0.1" : "7.0.0.2", version) << "the program that starts";
        soak::Report("applying loose files of an update", round + 1, covered);
    }
    std::printf("old after %d kills, new after %d; kills: %s\n", oldSeen, newSeen, covered.Text().c_str());
}

} // namespace
