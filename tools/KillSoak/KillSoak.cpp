// Runs every kill scenario of the test programs for many rounds (a child
// saving is killed at a random moment of a save, then the database and the
// packet folder are checked as the tests check them), and with --walk every
// disk-error walk over all its operations. Prints per scenario the rounds,
// the share of a save the kills covered and the violations; exits 1 on any.
// With --minutes, a scenario still running after that long is stopped and
// reported with the rounds it finished. --jobs N shares a kill scenario's
// rounds among N runs of its program side by side: a round is mostly one
// processor starting a second program and saving in it, so a machine with
// processors to spare runs a thousand rounds in a fraction of the time.
// --tests runs the test programs of another build: in an unsanitized
// Release build a round takes about a tenth of its time under the
// sanitizers (there every fork copies a large process page by page, and
// every allocation records its stack), which makes a thousand rounds a
// matter of minutes.
#include "Soak.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <signal.h>

#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Scenario {
    const char* program;
    const char* filter;
    bool walk; // an error walk, run with --walk
};

const Scenario kScenarios[] = {
    {"shared_tests", "SaleSaveCrashTest.KilledWhileSavingLeavesOnlyWholeBills", false},
    {"shared_tests", "PurBillCrashTest.KilledWhileWorkingLeavesOnlyWholeBills", false},
    {"shared_tests", "SyncApplyCrashTest.*", false},
    {"client_import_tests", "ImportCrashTest.KilledWhileImportingLeavesWholeRunsOnly", false},
    {"client_sync_tests", "SyncUnpackKillTest.*", false},
    {"client_cloud_tests", "OrderApplyKillTest.*", false},
    {"customer_pos_tests", "KeyboardCheckoutKillTest.KilledWhileCheckingOutLeavesOnlyWholeBills", false},
    {"customer_touchpos_tests", "TouchCheckoutKillTest.KilledWhileCheckingOutLeavesCouponsWithTheirBills", false},
    {"update_tests", "UpdateApplyKillTest.KilledWhileApplyingLeavesEveryFileOldOrEveryFileNew", false},
    {"shared_tests", "*DiskError*", true},
    {"customer_pos_tests", "*DiskError*", true},
    {"customer_touchpos_tests", "*DiskError*", true},
    {"customer_saleeditor_tests", "*DiskError*", true},
    {"customer_salebill_tests", "*DiskError*", true},
    {"customer_cards_tests", "*DiskError*", true},
    {"product_plugin_tests", "*DiskError*", true},
    {"customer_order_tests", "*DiskError*", true},
    {"client_import_tests", "*DiskError*", true},
    {"customer_service_tests", "*DiskError*", true},
};

int Usage()
{
    std::fprintf(stderr, "usage: KillSoak [--rounds N] [--jobs N] [--walk | --walk-only] [--only TEXT] [--program NAME]\n"
                         "                [--minutes M] [--seed N] [--tests DIR]\n"
                         "  --rounds N  rounds of each kill scenario (default 20)\n"
                         "  --jobs N    a kill scenario's rounds shared by N programs side by side, each on\n"
                         "              its own shop (default 1); the figures are their sums\n"
                         "  --walk      also walk every disk error over every operation of a save\n"
                         "  --walk-only only the disk-error walks\n"
                         "  --only TEXT only the scenarios whose test name holds TEXT\n"
                         "  --program NAME only the scenarios of that test program (runs can share the work)\n"
                         "  --minutes M stop a scenario after M minutes, reporting the rounds it finished\n"
                         "  --seed N    other saves and kill moments than the tests' own (0)\n"
                         "  --tests DIR the test programs of another build (default: this build's)\n");
    return 2;
}

void SetDefault(const char* name, const std::string& value)
{
    if (!std::getenv(name)) ::setenv(name, value.c_str(), 1);
}

// A test program started with its output to `log`, in a process group of
// its own so that a stop takes its savers along, with `env` added to its
// environment.
pid_t Start(const std::string& program, const std::string& filter, const std::string& log,
            const std::vector<std::pair<std::string, std::string>>& env)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
        FILE* out = std::fopen(log.c_str(), "w");
        if (out) {
            ::dup2(::fileno(out), 1);
            ::dup2(::fileno(out), 2);
        }
        const std::string f = "--gtest_filter=" + filter;
        ::execl(program.c_str(), program.c_str(), f.c_str(), static_cast<char*>(nullptr));
        std::perror(program.c_str());
        ::_exit(127);
    }
    if (pid > 0) ::setpgid(pid, pid);
    return pid;
}

// Waits for the started programs; each one's exit status, -1 when it could
// not be started, or -2 when it was stopped after `minutes`.
std::vector<int> Wait(const std::vector<pid_t>& pids, double minutes)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double, std::ratio<60>>(minutes);
    std::vector<int> rc(pids.size(), -1);
    std::vector<bool> running(pids.size());
    size_t left = 0;
    for (size_t i = 0; i < pids.size(); ++i) left += running[i] = pids[i] > 0;
    // An ending child wakes the wait below: SIGCHLD is held back from here
    // on (programs started later do not inherit it held), so one that ends
    // after a look at the children stays pending for the next wait.
    sigset_t childEnds, before;
    sigemptyset(&childEnds);
    sigaddset(&childEnds, SIGCHLD);
    ::pthread_sigmask(SIG_BLOCK, &childEnds, &before);
    while (left > 0) {
        for (size_t i = 0; i < pids.size(); ++i) {
            if (!running[i]) continue;
            int status = 0;
            const pid_t done = ::waitpid(pids[i], &status, WNOHANG);
            if (done == 0) continue;
            running[i] = false;
            --left;
            ::kill(-pids[i], SIGKILL); // a saver the program left behind
            rc[i] = done < 0 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (left > 0 && minutes > 0 && std::chrono::steady_clock::now() >= end) {
            for (size_t i = 0; i < pids.size(); ++i) {
                if (!running[i]) continue;
                ::kill(-pids[i], SIGKILL);
                ::waitpid(pids[i], nullptr, 0);
                rc[i] = -2;
            }
            break;
        }
        if (left == 0) break;
        if (minutes > 0) {
            const auto rest = std::chrono::duration_cast<std::chrono::nanoseconds>(end - std::chrono::steady_clock::now());
            timespec until{};
            if (rest.count() > 0) {
                until.tv_sec = static_cast<time_t>(rest.count() / 1000000000);
                until.tv_nsec = static_cast<long>(rest.count() % 1000000000);
            }
            ::sigtimedwait(&childEnds, nullptr, &until);
        } else {
            ::sigwaitinfo(&childEnds, nullptr);
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 20, jobs = 1;
    // Another run's saves and kill moments; as a run before the option was given.
    unsigned long seed = std::getenv("VEL_SOAK_SEED") ? std::strtoul(std::getenv("VEL_SOAK_SEED"), nullptr, 10) : 0;
    double minutes = 0;
    bool walk = false, walkOnly = false;
    std::string only, program;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc) rounds = std::atoi(argv[++i]);
        else if (a == "--walk") walk = true;
        else if (a == "--walk-only") walk = walkOnly = true;
        else if (a == "--only" && i + 1 < argc) only = argv[++i];
        else if (a == "--program" && i + 1 < argc) program = argv[++i];
        else if (a == "--minutes" && i + 1 < argc) minutes = std::atof(argv[++i]);
        else if (a == "--seed" && i + 1 < argc) seed = std::strtoul(argv[++i], nullptr, 10);
        else if (a == "--jobs" && i + 1 < argc) jobs = std::atoi(argv[++i]);
        else if (a == "--tests" && i + 1 < argc) ::setenv("VEL_TEST_DIR", argv[++i], 1);
        else return Usage();
    }
    if (rounds <= 0 || jobs <= 0) return Usage();
    const std::string testDir = std::getenv("VEL_TEST_DIR") ? std::getenv("VEL_TEST_DIR") : VEL_TEST_DIR;
    const std::string source = VEL_SOURCE_DIR;
    // The environment ctest gives the test programs.
    SetDefault("QT_QPA_PLATFORM", "offscreen");
    SetDefault("VEL_SOURCE_DIR", source);
    SetDefault("VEL_BIN_DIR", testDir + "/../bin");
    SetDefault("LSAN_OPTIONS", "suppressions=" + source + "/scripts/lsan.supp:print_suppressions=0");
    SetDefault("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0:quarantine_size_mb=32");
    SetDefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1");
    ::setenv("VEL_SOAK_WALK", "full", 1);
    ::unsetenv("GTEST_TOTAL_SHARDS");
    ::unsetenv("GTEST_SHARD_INDEX");
    // The programs' folders in memory where it can be had, as the test
    // script does: on a disk every commit's sync of the file system waited
    // for whatever else the machine wrote, and a kill leaves the files as a
    // crash of the process would either way.
    std::string base = "/tmp";
    struct statvfs shm {};
    if (::statvfs("/dev/shm", &shm) == 0 && ::access("/dev/shm", W_OK) == 0 &&
        static_cast<unsigned long long>(shm.f_bavail) * shm.f_frsize >= 2ull << 30)
        base = "/dev/shm";
    std::string made = base + "/killsoak.XXXXXX";
    if (!::mkdtemp(made.data())) return 2;
    const char* folder = made.c_str();
    // The test programs' folders, removed at the end with what a stopped
    // program left.
    const std::string scratch = std::string(folder) + "/tmp";
    std::filesystem::create_directories(scratch);
    ::setenv("TMPDIR", scratch.c_str(), 1);
    int violations = 0;
    int n = 0;
    std::printf("%-52s %7s  %-44s %s\n", "scenario", "rounds", "kill moments covered", "violations");
    for (const Scenario& s : kScenarios) {
        if (s.walk ? !walk : walkOnly) continue;
        if (!only.empty() && std::string(s.filter).find(only) == std::string::npos) continue;
        if (!program.empty() && program != s.program) continue;
        // A kill scenario's rounds shared by programs side by side, each on
        // a shop of its own and drawing other saves and kill moments; a walk
        // goes over its operations once.
        const int workers = s.walk ? 1 : std::min(jobs, rounds);
        std::vector<std::string> reports, logs;
        std::vector<pid_t> pids;
        const auto began = std::chrono::steady_clock::now();
        // The time of day too: a long run's figures depend on what else the machine did then.
        char from[16] = {};
        const std::time_t now = std::time(nullptr);
        std::tm utc{};
        std::strftime(from, sizeof from, "%H:%M:%S", ::gmtime_r(&now, &utc));
        for (int w = 0; w < workers; ++w) {
            const std::string tag = std::to_string(n) + (workers > 1 ? "." + std::to_string(w) : std::string());
            reports.push_back(std::string(folder) + "/report" + tag);
            logs.push_back(std::string(folder) + "/log" + tag);
            const std::string tmp = scratch + "/" + std::to_string(w);
            std::filesystem::create_directories(tmp);
            const int share = rounds / workers + (w < rounds % workers);
            // One program draws from the seed asked for; more each from one of their own.
            pids.push_back(Start(testDir + "/" + s.program, s.filter, logs.back(),
                                 {{"VEL_SOAK_REPORT", reports.back()},
                                  {"VEL_SOAK_ROUNDS", std::to_string(share)},
                                  {"VEL_SOAK_SEED", std::to_string(seed * static_cast<unsigned long>(jobs) + w)},
                                  {"TMPDIR", tmp}}));
        }
        ++n;
        const std::vector<int> rcs = Wait(pids, minutes);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        std::vector<std::vector<vel::testing::soak::ReportLine>> runs;
        for (const std::string& report : reports) {
            std::ifstream in(report);
            runs.push_back(vel::testing::soak::LastLines(in));
        }
        const std::vector<vel::testing::soak::ReportLine> lines = vel::testing::soak::JoinRuns(runs);
        const bool stopped = std::find(rcs.begin(), rcs.end(), -2) != rcs.end();
        char how[32] = {};
        if (workers > 1) std::snprintf(how, sizeof how, ", %d programs", workers);
        int seen = 0;
        for (const vel::testing::soak::ReportLine& r : lines) {
            seen += r.violations;
            std::printf("%-52s %7d  %-44s %d  (%.0f s from %s UTC%s%s)\n", r.scenario.c_str(), r.rounds,
                        r.covered.c_str(), r.violations, took, from, how, stopped ? ", stopped at the time limit" : "");
        }
        std::fflush(stdout);
        violations += seen;
        bool failed = false;
        for (int w = 0; w < workers; ++w) {
            // A failed check stops a scenario; the test program says which.
            if ((rcs[w] != 0 && rcs[w] != -2) || runs[w].empty()) {
                failed = true;
                std::printf("%s %s: the test program ended with %d; its output is kept in %s\n", s.program, s.filter,
                            rcs[w], logs[w].c_str());
            } else {
                std::remove(logs[w].c_str());
            }
            std::remove(reports[w].c_str());
        }
        violations += failed && seen == 0;
        std::filesystem::remove_all(scratch);
        std::filesystem::create_directories(scratch);
    }
    std::filesystem::remove_all(scratch);
    ::rmdir(folder);
    std::printf("%s\n", violations ? "VIOLATIONS FOUND" : "no violation");
    return violations ? 1 : 0;
}
