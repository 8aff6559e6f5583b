// StartupBench [folder]: builds the benchmark shop (100,000 products,
// 1,000,000 sale lines), gives its operator a password, then starts VelClient
// offscreen in that program folder and measures the time until the operator
// login would show (the program ends right there when VEL_EXIT_AT_LOGIN=1).
// Prints the first start after building the shop (and when its first wait
// window showed), the median of 9 more, and the first start in a new
// program folder, with the program's peak resident memory at the login. Then, in a process
// of its own, the program's connections and plug-ins with the product list,
// the sale list of a year and the customer list open, and the peak resident
// memory that took (StartupBench --windows, in the program folder that
// VEL_PROGRAM_FOLDER names). VEL_BENCH_SHOP keeps the shop between runs.
// Exit code 1 when the median is 1 s or more, the first start goes 2 s or
// more without a window, or a peak is 300 MB or more.
#include "BenchDatabase.h"
#include "BenchFolder.h"
#include "BenchMemory.h"
#include "HeapPages.h"
#include "ShopBuilder.h"
#include "ShopWindows.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

std::string ProgramDir(const char* argv0)
{
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    std::string exe = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string(argv0);
    return exe.substr(0, exe.rfind('/'));
}

struct Started {
    double ms = -1;       // from the start to the end; -1 on failure
    double waitMs = -1;   // to the first wait window the program showed; -1 when none
    double peakMb = 0;    // the child's peak resident memory
    int exitCode = -1;
};

// Reads the child's output to its end, noting when the line "WAIT" came (the
// program's first wait window, told when VEL_EXIT_AT_LOGIN is set).
double ReadWaitMoment(int fd, Clock::time_point t0)
{
    double waitMs = -1;
    std::string pending;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof(buf))) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        pending.append(buf, static_cast<size_t>(n));
        for (size_t eol; (eol = pending.find('\n')) != std::string::npos; pending.erase(0, eol + 1))
            if (waitMs < 0 && pending.compare(0, eol, "WAIT") == 0)
                waitMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }
    return waitMs;
}

// Runs a program of the program folder as the shop's program runs, and
// waits for its end. quiet: its output is dropped.
Started RunChild(const std::string& program, const char* arg, const std::string& folder, const std::string& home,
                 bool quiet, bool exitAtLogin)
{
    std::fflush(stdout);
    std::fflush(stderr);
    // The program's output comes through a pipe when it is to tell its moments.
    int out[2] = {-1, -1};
    if (exitAtLogin && ::pipe(out) != 0) return Started{};
    const auto t0 = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("VEL_PROGRAM_FOLDER", folder.c_str(), 1);
        if (exitAtLogin) ::setenv("VEL_EXIT_AT_LOGIN", "1", 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("HOME", home.c_str(), 1);
        if (quiet && (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))) ::_exit(126);
        if (exitAtLogin && (::dup2(out[1], STDOUT_FILENO) < 0 || ::close(out[0]) != 0 || ::close(out[1]) != 0)) ::_exit(126);
        ::execl(program.c_str(), program.c_str(), arg, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    double waitMs = -1;
    if (exitAtLogin) {
        ::close(out[1]);
        if (pid > 0) waitMs = ReadWaitMoment(out[0], t0);
        ::close(out[0]);
    }
    if (pid < 0) return Started{};
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    Started s;
    s.waitMs = waitMs;
    s.peakMb = static_cast<double>(usage.ru_maxrss) / 1024;
    s.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (s.exitCode == 0) s.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--windows") == 0) {
        // As the program itself runs.
        vel::UseHeapHugePages(argv);
        return vel::bench::RunShopWindows(argc, argv);
    }
    const std::string folder = vel::bench::PrepareProgramFolder(argc, argv, "startupbench");
    if (folder.empty()) return 2;
    const std::string self = ProgramDir(argv[0]) + "/StartupBench";
    const std::string client = ProgramDir(argv[0]) + "/VelClient";
    const auto b0 = Clock::now();
    bool opened = false;
    const bool built = vel::bench::StartShop(folder, vel::bench::MakeShop, opened);
    if (!opened) return 2;
    // An operator with a password: the login window is what the start leads to.
    CDBAdapter::GetInstance()->ExecDML(L"UPDATE T_User SET Password='8C6976E5B5410415BDE908BD4DEE15DF'");
    CDBAdapter::DestroyInstance();
    std::printf("shop: %d products, %d sale lines, %s in %.0f ms\n", vel::bench::kProducts,
                vel::bench::kHistoryBills * vel::bench::kLinesPerBill, built ? "built" : "copied",
                std::chrono::duration<double, std::milli>(Clock::now() - b0).count());
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SHOWWELCOME", L"0");
    // The program folder's plug-ins and pictures, as an installation has them.
    const auto install = [&argv](const std::string& to) {
        for (const char* f : {"Plugin", "images", "mainframe"}) {
            const std::filesystem::path link = std::filesystem::path(to) / f;
            std::error_code ec;
            if (!std::filesystem::exists(link))
                std::filesystem::create_directory_symlink(ProgramDir(argv[0]) + "/" + f, link, ec);
        }
    };
    install(folder);
    const std::string home = folder + "/home";
    std::filesystem::create_directories(home);

    const Started first = RunChild(client, "NORMALSTART", folder, home, true, true);
    if (first.ms < 0) {
        std::fprintf(stderr, "VelClient did not reach the login\n");
        return 2;
    }
    // A new installation: the program makes its database at the first start.
    const std::string fresh = folder + "/new";
    std::filesystem::create_directories(fresh);
    install(fresh);
    const Started empty = RunChild(client, "NORMALSTART", fresh, home, true, true);
    if (empty.ms < 0) {
        std::fprintf(stderr, "VelClient did not start in a new program folder\n");
        return 2;
    }
    std::error_code gone;
    std::filesystem::remove_all(fresh, gone);
    std::vector<double> runs;
    double peakMb = 0;
    for (int i = 0; i < 9; ++i) {
        const Started s = RunChild(client, "NORMALSTART", folder, home, true, true);
        if (s.ms < 0) return 2;
        runs.push_back(s.ms);
        peakMb = std::max(peakMb, s.peakMb);
    }
    std::sort(runs.begin(), runs.end());
    const double median = runs[runs.size() / 2];
    std::printf("cold start to login: first %.0f ms, median of %zu starts %.0f ms (goal < 1000 ms)\n", first.ms,
                runs.size(), median);
    // A first start that takes long says what it does: the time it went
    // without a window is what the user waits for in the dark.
    const double dark = first.waitMs >= 0 ? first.waitMs : first.ms;
    if (first.waitMs >= 0) std::printf("first start: a wait window after %.0f ms\n", first.waitMs);
    else std::printf("first start: no wait window\n");
    std::printf("%-62s %9.0f ms  (goal < 2000 ms) %s\n", "first start without a window", dark,
                dark < 2000 ? "ok" : "TOO LONG");
    std::printf("%-62s %9.0f ms\n", "first start in a new program folder, to the main window", empty.ms);
    // The first start also runs the shop's one-time repairs.
    const bool leanStart = std::max(first.peakMb, peakMb) < vel::bench::kPeakResidentGoalMb;
    std::printf("%-62s %9.0f MB, %.0f MB  (goal < %g MB) %s\n",
                "peak resident memory of VelClient at the login: first, others", first.peakMb, peakMb,
                vel::bench::kPeakResidentGoalMb, leanStart ? "ok" : "TOO MUCH");
    // Prints its own figures.
    const Started windows = RunChild(self, "--windows", folder, home, false, false);
    if (windows.exitCode == 2 || windows.exitCode < 0) {
        std::fprintf(stderr, "the lists could not be opened\n");
        return 2;
    }
    const bool lean = vel::bench::ReportPeakResident("of the benchmark (building the shop)");
    return median < 1000 && dark < 2000 && leanStart && windows.exitCode == 0 && lean ? 0 : 1;
}
