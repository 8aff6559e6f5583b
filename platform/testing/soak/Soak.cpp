/*
 * Reads the settings of kill tests from the environment and turns their results into tab-separated
 * report lines and back. A test adds its kills to a Coverage and passes it to Report, which
 * appends a line with the failures counted so far. On the reading side LastLines parses the lines
 * and keeps one for each scenario, and JoinRuns sums runs made side by side. Fields and FromFields
 * must agree on the order of the numbers, as WriteReport and ParseReport must on the columns.
 */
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
    // Text that is no number gives 0 from atoi and so falls back to ci, as do zero and negative
    // values.
    return n > 0 ? n : ci;
}

unsigned Seed(unsigned base)
{
    const char* v = std::getenv("VEL_SOAK_SEED");
    // The factor keeps the seeds of different runs far apart: base 5 with VEL_SOAK_SEED=2 gives 5
    // + 15838 = 15843. The arithmetic is unsigned, so a large value wraps around.
    return base + (v ? static_cast<unsigned>(std::strtoul(v, nullptr, 10)) * 7919u : 0u);
}

bool FullWalk()
{
    const char* v = std::getenv("VEL_SOAK_WALK");
    return v && std::strcmp(v, "full") == 0;
}

// For 100 operations and a ci of 8 the step is 12, which takes 9 of them when starting at 0. With
// fewer operations than ci the division gives 0, and max keeps the walk moving.
int WalkStep(int count, int ci) { return FullWalk() || ci <= 0 ? 1 : std::max(1, count / ci); }

void Coverage::Add(double share)
{
    ++m_kills;
    // A negative share counts as a kill but falls in no tenth.
    if (share < 0) return;
    if (share >= 1) {
        ++m_after;
        return;
    }
    // One bit for each tenth: 0.37 sets bit 3, and a second kill in the same tenth changes
    // nothing. The share is below 1 here, so the highest bit is 9.
    m_tenths |= 1u << static_cast<unsigned>(share * 10);
}

int Coverage::Tenths() const { return __builtin_popcount(m_tenths); }

std::string Coverage::Text() const
{
    char text[96];
    std::snprintf(text, sizeof text, "%d/10 of a save (%d kills, %d after its usual end)", Tenths(), m_kills, m_after);
    return text;
}

void Coverage::Join(const Coverage& other)
{
    // Tenths are united, not added: runs that hit tenths 0 to 2 and 1 to 3 cover 4 together.
    m_tenths |= other.m_tenths;
    m_kills += other.m_kills;
    m_after += other.m_after;
}

std::string Coverage::Fields() const
{
    return std::to_string(m_tenths) + " " + std::to_string(m_kills) + " " + std::to_string(m_after);
}

bool Coverage::FromFields(const std::string& fields, Coverage& out)
{
    std::istringstream in(fields);
    Coverage c;
    // Refuses a mask with bits above the tenth, negative counts, and more kills after the end than
    // kills in all. The numbers go into a local first, so out is untouched on failure.
    if (!(in >> c.m_tenths >> c.m_kills >> c.m_after) || c.m_tenths >= 1u << 10 || c.m_kills < 0 || c.m_after < 0 ||
        c.m_after > c.m_kills)
        return false;
    out = c;
    return true;
}

int Violations()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test there is no result to count.
    if (!info) return 0;
    const ::testing::TestResult* r = info->result();
    int failed = 0;
    for (int i = 0; i < r->total_part_count(); ++i) failed += r->GetTestPartResult(i).failed();
    return failed;
}

namespace {

void WriteReport(const std::string& scenario, int rounds, const std::string& covered, const std::string& kills)
{
    const char* file = std::getenv("VEL_SOAK_REPORT");
    if (!file || !*file) return;
    // Opened for appending and closed again for each line, so lines already written survive when
    // the program is killed later.
    if (FILE* f = std::fopen(file, "a")) {
        // The kills column, with its tab, is left out when there are none, which is how
        // ParseReport tells the two kinds of line apart. The scenario and the covered text must
        // hold no tab or line break.
        std::fprintf(f, "%s\t%d\t%s\t%d%s%s\n", scenario.c_str(), rounds, covered.c_str(), Violations(),
                     kills.empty() ? "" : "\t", kills.c_str());
        std::fclose(f);
    }
}

} // namespace

void Report(const std::string& scenario, int rounds, const std::string& covered)
{
    WriteReport(scenario, rounds, covered, std::string());
}

void Report(const std::string& scenario, int rounds, const Coverage& covered)
{
    WriteReport(scenario, rounds, covered.Text(), covered.Fields());
}

bool ParseReport(const std::string& line, ReportLine& out)
{
    std::istringstream in(line);
    std::string rounds, violations, kills;
    ReportLine r;
    // Four columns are required, though the covered text may be empty. A plain line ends after the
    // violations, where getline stops at the end of the text instead of at a tab.
    if (!std::getline(in, r.scenario, '\t') || !std::getline(in, rounds, '\t') ||
        !std::getline(in, r.covered, '\t') || !std::getline(in, violations, '\t'))
        return false;
    r.rounds = std::atoi(rounds.c_str());
    r.violations = std::atoi(violations.c_str());
    if (std::getline(in, kills) && !kills.empty()) {
        if (!Coverage::FromFields(kills, r.kills)) return false;
        r.killed = true;
    }
    if (r.scenario.empty()) return false;
    out = std::move(r);
    return true;
}

std::vector<ReportLine> LastLines(std::istream& report)
{
    std::vector<ReportLine> lines;
    for (std::string text; std::getline(report, text);) {
        ReportLine r;
        if (!ParseReport(text, r)) continue;
        const auto known = std::find_if(lines.begin(), lines.end(),
                                        [&r](const ReportLine& l) { return l.scenario == r.scenario; });
        // A later line replaces the earlier one in its place, which keeps the order in which
        // scenarios first came.
        if (known == lines.end()) lines.push_back(std::move(r));
        // Without the kills it is the torn last line of a stopped program.
        else if (!known->killed || r.killed) *known = std::move(r);
    }
    return lines;
}

std::vector<ReportLine> JoinRuns(const std::vector<std::vector<ReportLine>>& runs)
{
    std::vector<ReportLine> joined;
    // Runs parallel to joined by index, so both must grow together.
    std::vector<int> from; // runs that had each line
    for (const std::vector<ReportLine>& run : runs) {
        for (const ReportLine& r : run) {
            auto at = std::find_if(joined.begin(), joined.end(),
                                   [&r](const ReportLine& l) { return l.scenario == r.scenario; });
            if (at == joined.end()) {
                joined.push_back(r);
                from.push_back(1);
                continue;
            }
            ++from[static_cast<size_t>(at - joined.begin())];
            at->rounds += r.rounds;
            at->violations += r.violations;
            // One run without kills is enough to drop the mark, as the joined tenths would then
            // leave that run out.
            at->killed = at->killed && r.killed;
            at->kills.Join(r.kills);
        }
    }
    for (size_t i = 0; i < joined.size(); ++i) {
        // A scenario found in one run only keeps its own text; the others get one made from the
        // joined kills.
        if (from[i] < 2) continue;
        // Another text (a walk's) says nothing of the sum.
        joined[i].covered = joined[i].killed ? joined[i].kills.Text() : std::string();
    }
    return joined;
}

} // namespace vel::testing::soak
