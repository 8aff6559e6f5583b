#include "Soak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace vel::testing::soak {

int Rounds(int ci)
{
    const char* v = std::getenv("VEL_SOAK_ROUNDS");
    const int n = v ? std::atoi(v) : 0;
    return n > 0 ? n : ci;
}

unsigned Seed(unsigned base)
{
    const char* v = std::getenv("VEL_SOAK_SEED");
    return base + (v ? static_cast<unsigned>(std::strtoul(v, nullptr, 10)) * 7919u : 0u);
}

bool FullWalk()
{
    const char* v = std::getenv("VEL_SOAK_WALK");
    return v && std::strcmp(v, "full") == 0;
}

int WalkStep(int count, int ci) { return FullWalk() || ci <= 0 ? 1 : std::max(1, count / ci); }

void Coverage::Add(double share)
{
    ++m_kills;
    if (share < 0) return;
    if (share >= 1) {
        ++m_after;
        return;
    }
    m_tenths |= 1u << static_cast<unsigned>(share * 10);
}

int Coverage::Tenths() const { return __builtin_popcount(m_tenths); }

std::string Coverage::Text() const
{
    char text[96];
    std::snprintf(text, sizeof text, "%d/10 of a save (%d kills, %d after its usual end)", Tenths(), m_kills, m_after);
    return text;
}

int Violations()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return 0;
    const ::testing::TestResult* r = info->result();
    int failed = 0;
    for (int i = 0; i < r->total_part_count(); ++i) failed += r->GetTestPartResult(i).failed();
    return failed;
}

void Report(const std::string& scenario, int rounds, const std::string& covered)
{
    const char* file = std::getenv("VEL_SOAK_REPORT");
    if (!file || !*file) return;
    if (FILE* f = std::fopen(file, "a")) {
        std::fprintf(f, "%s\t%d\t%s\t%d\n", scenario.c_str(), rounds, covered.c_str(), Violations());
        std::fclose(f);
    }
}

bool ParseReport(const std::string& line, ReportLine& out)
{
    std::istringstream in(line);
    std::string rounds, violations;
    if (!std::getline(in, out.scenario, '\t') || !std::getline(in, rounds, '\t') ||
        !std::getline(in, out.covered, '\t') || !std::getline(in, violations))
        return false;
    out.rounds = std::atoi(rounds.c_str());
    out.violations = std::atoi(violations.c_str());
    return !out.scenario.empty();
}

} // namespace vel::testing::soak
