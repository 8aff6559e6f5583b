// StartupBench [folder]: builds the benchmark shop (100,000 products,
// 1,000,000 sale lines), gives its operator a password, then starts VelClient
// offscreen in that program folder and measures the time until the operator
// login would show (the program ends right there when VEL_EXIT_AT_LOGIN=1).
// Prints the first start after building the shop and the median of 9 more.
// Exit code 1 when the median is 1 s or more.
#include "BenchFolder.h"
#include "ShopBuilder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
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

// Milliseconds from the start of VelClient to its end at the login; -1 on failure.
double StartOnce(const std::string& client, const std::string& folder, const std::string& home)
{
    std::fflush(stdout);
    std::fflush(stderr);
    const auto t0 = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("VEL_PROGRAM_FOLDER", folder.c_str(), 1);
        ::setenv("VEL_EXIT_AT_LOGIN", "1", 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("HOME", home.c_str(), 1);
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) ::_exit(126);
        ::execl(client.c_str(), client.c_str(), "NORMALSTART", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = vel::bench::PrepareProgramFolder(argc, argv, "startupbench");
    if (folder.empty()) return 2;
    const std::string client = ProgramDir(argv[0]) + "/VelClient";
    CUtil::CreateMemoryMapping(L"_CURUSERNAME", L"老板");
    CUtil::CreateMemoryMapping(L"MACHNO", L"M01");
    CUtil::CreateMemoryMapping(L"_ISCLIENT", L"0");
    if (!CDBAdapter::GetInstance()->StartUpDatabase()) {
        std::fprintf(stderr, "cannot create %s/VelDB.db\n", folder.c_str());
        return 2;
    }
    const auto b0 = Clock::now();
    vel::bench::MakeShop(*CDBAdapter::GetInstance());
    // An operator with a password: the login window is what the start leads to.
    CDBAdapter::GetInstance()->ExecDML(L"UPDATE T_User SET Password='8C6976E5B5410415BDE908BD4DEE15DF'");
    CDBAdapter::DestroyInstance();
    std::printf("shop: %d products, %d sale lines, built in %.0f ms\n", vel::bench::kProducts,
                vel::bench::kHistoryBills * vel::bench::kLinesPerBill,
                std::chrono::duration<double, std::milli>(Clock::now() - b0).count());
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"SHOWWELCOME", L"0");
    // The program folder's plug-ins and pictures, as an installation has them.
    for (const char* f : {"Plugin", "images", "mainframe"}) {
        const std::filesystem::path link = std::filesystem::path(folder) / f;
        std::error_code ec;
        if (!std::filesystem::exists(link)) std::filesystem::create_directory_symlink(ProgramDir(argv[0]) + "/" + f, link, ec);
    }
    const std::string home = folder + "/home";
    std::filesystem::create_directories(home);

    const double first = StartOnce(client, folder, home);
    if (first < 0) {
        std::fprintf(stderr, "VelClient did not reach the login\n");
        return 2;
    }
    std::vector<double> runs;
    for (int i = 0; i < 9; ++i) {
        const double ms = StartOnce(client, folder, home);
        if (ms < 0) return 2;
        runs.push_back(ms);
    }
    std::sort(runs.begin(), runs.end());
    const double median = runs[runs.size() / 2];
    std::printf("cold start to login: first %.0f ms, median of %zu starts %.0f ms (goal < 1000 ms)\n", first, runs.size(),
                median);
    return median < 1000 ? 0 : 1;
}
