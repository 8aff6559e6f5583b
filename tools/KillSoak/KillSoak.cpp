// Runs every kill scenario of the test programs for many rounds (a child
// saving is killed at a random moment of a save, then the database and the
// packet folder are checked as the tests check them), and with --walk every
// disk-error walk over all its operations. Prints per scenario the rounds,
// the share of a save the kills covered and the violations; exits 1 on any.
#include "Soak.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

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
    {"customer_pos_tests", "KeyboardCheckoutKillTest.KilledWhileCheckingOutLeavesOnlyWholeBills", false},
    {"customer_touchpos_tests", "TouchCheckoutKillTest.KilledWhileCheckingOutLeavesCouponsWithTheirBills", false},
    {"shared_tests", "*DiskError*", true},
    {"customer_pos_tests", "*DiskError*", true},
};

int Usage()
{
    std::fprintf(stderr, "usage: KillSoak [--rounds N] [--walk] [--only TEXT]\n"
                         "  --rounds N  rounds of each kill scenario (default 20)\n"
                         "  --walk      also walk every disk error over every operation of a save\n"
                         "  --only TEXT only the scenarios whose test name holds TEXT\n");
    return 2;
}

void SetDefault(const char* name, const std::string& value)
{
    if (!std::getenv(name)) ::setenv(name, value.c_str(), 1);
}

// Runs one test program with its output to `log`; its exit status.
int Run(const std::string& program, const std::string& filter, const std::string& log)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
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
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 20;
    bool walk = false;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--rounds" && i + 1 < argc) rounds = std::atoi(argv[++i]);
        else if (a == "--walk") walk = true;
        else if (a == "--only" && i + 1 < argc) only = argv[++i];
        else return Usage();
    }
    if (rounds <= 0) return Usage();
    const std::string testDir = std::getenv("VEL_TEST_DIR") ? std::getenv("VEL_TEST_DIR") : VEL_TEST_DIR;
    const std::string source = VEL_SOURCE_DIR;
    // The environment ctest gives the test programs.
    SetDefault("QT_QPA_PLATFORM", "offscreen");
    SetDefault("VEL_SOURCE_DIR", source);
    SetDefault("VEL_BIN_DIR", testDir + "/../bin");
    SetDefault("LSAN_OPTIONS", "suppressions=" + source + "/scripts/lsan.supp:print_suppressions=0");
    SetDefault("ASAN_OPTIONS", "detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0:quarantine_size_mb=32");
    SetDefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1");
    ::setenv("VEL_SOAK_ROUNDS", std::to_string(rounds).c_str(), 1);
    ::setenv("VEL_SOAK_WALK", "full", 1);
    ::unsetenv("GTEST_TOTAL_SHARDS");
    ::unsetenv("GTEST_SHARD_INDEX");
    char folder[] = "/tmp/killsoak.XXXXXX";
    if (!::mkdtemp(folder)) return 2;
    int violations = 0;
    int n = 0;
    std::printf("%-52s %7s  %-44s %s\n", "scenario", "rounds", "kill moments covered", "violations");
    for (const Scenario& s : kScenarios) {
        if (s.walk && !walk) continue;
        if (!only.empty() && std::string(s.filter).find(only) == std::string::npos) continue;
        const std::string report = std::string(folder) + "/report" + std::to_string(n);
        const std::string log = std::string(folder) + "/log" + std::to_string(n++);
        ::setenv("VEL_SOAK_REPORT", report.c_str(), 1);
        const int rc = Run(testDir + "/" + s.program, s.filter, log);
        std::ifstream in(report);
        int lines = 0, seen = 0;
        for (std::string line; std::getline(in, line);) {
            vel::testing::soak::ReportLine r;
            if (!vel::testing::soak::ParseReport(line, r)) continue;
            ++lines;
            seen += r.violations;
            std::printf("%-52s %7d  %-44s %d\n", r.scenario.c_str(), r.rounds, r.covered.c_str(), r.violations);
        }
        std::fflush(stdout);
        violations += seen;
        if (rc != 0 || lines == 0) {
            // A failed check stops a scenario; the test program says which.
            violations += seen == 0;
            std::printf("%s %s: the test program ended with %d; its output is kept in %s\n", s.program, s.filter, rc,
                        log.c_str());
        } else {
            std::remove(log.c_str());
        }
        std::remove(report.c_str());
    }
    ::rmdir(folder);
    std::printf("%s\n", violations ? "VIOLATIONS FOUND" : "no violation");
    return violations ? 1 : 0;
}
