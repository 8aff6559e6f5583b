// The lines the kill scenarios leave for the soak tool: a scenario's last
// line holds, a torn one is passed over, and the lines of programs run side
// by side join into one per scenario with the kill moments of all of them.
#include "Soak.h"
#include "VelTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vel::testing {
namespace {

using soak::Coverage;
using soak::ReportLine;

// Kills at these tenths of a save (a share of 1 or more falls after it).
Coverage KillsAt(std::initializer_list<double> shares)
{
    Coverage c;
    for (double s : shares) c.Add(s);
    return c;
}

// Builds a line as if read back from one program's report. With kills, the text is made from them
// and the text argument is ignored; without kills, killed keeps its default and the text stands as
// given.
ReportLine Line(const char* scenario, int rounds, int violations, const Coverage* kills, const char* text = "")
{
    ReportLine r;
    r.scenario = scenario;
    r.rounds = rounds;
    r.violations = violations;
    r.covered = kills ? kills->Text() : text;
    if (kills) {
        r.killed = true;
        r.kills = *kills;
    }
    return r;
}

// Gives each test a report file in a temporary folder of its own and names it in VEL_SOAK_REPORT,
// where soak::Report finds it. The variable is unset again before the folder goes, so that later
// tests in the same process do not report into a removed folder.
class SoakReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = MakeTempFolder("soakreport");
        m_file = m_folder + "/report";
        ::setenv("VEL_SOAK_REPORT", m_file.c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("VEL_SOAK_REPORT");
        RemoveTree(m_folder);
    }
    // Opens the file anew at each call, so it sees what the test has written since the last one.
    std::vector<ReportLine> Read()
    {
        std::ifstream in(m_file);
        return soak::LastLines(in);
    }
    std::string m_folder, m_file;
};

TEST_F(SoakReportTest, AScenariosLastWholeLineIsReadBackWithItsKills)
{
    Coverage kills;
    kills.Add(0.05);
    soak::Report("sale save", 1, kills);
    soak::Report("sale save (disk errors)", 40, "3 failed saves in 40 injected errors");
    // The same Coverage goes on growing, so the scenario's later line contains the earlier one and
    // can replace it: 3 kills in all, not 1 + 3.
    kills.Add(0.95);
    kills.Add(1.02);
    soak::Report("sale save", 3, kills);
    std::stringstream whole;
    whole << std::ifstream(m_file).rdbuf();
    // A program stopped at its time limit while writing its next line.
    for (const char* torn : {"sale save\t4\t3/10 of a save (4 kills, 1 after its usual end)\t0\t515 4",
                             "sale save\t4\t3/10 of a save (4 kills, 1 after its usual end)\t0", "sale save\t4\t3/10",
                             "sale save\t4"}) {
        // Opening the stream empties the file, so each pass has the whole lines and just one torn
        // tail. The unnamed stream is closed at the end of the statement, which puts the text on
        // disk before Read opens the file. The tails all say 4 rounds, so the 3 expected below can
        // only come from the last whole line.
        std::ofstream(m_file) << whole.str() << torn;
        const std::vector<ReportLine> lines = Read();
        ASSERT_EQ(lines.size(), 2u) << torn;
        EXPECT_EQ(lines[0].rounds, 3) << torn;
        EXPECT_EQ(lines[0].kills.Fields(), kills.Fields()) << torn;
    }
    // The last pass left its torn tail in the file, so the whole lines are written once more
    // without it.
    std::ofstream(m_file) << whole.str();
    const std::vector<ReportLine> lines = Read();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].scenario, "sale save");
    EXPECT_EQ(lines[0].rounds, 3);
    EXPECT_EQ(lines[0].violations, 0);
    ASSERT_TRUE(lines[0].killed);
    EXPECT_EQ(lines[0].kills.Fields(), kills.Fields());
    // 0.05 falls in the first tenth and 0.95 in the last, which makes 2/10; 1.02 counts as a kill
    // but adds no tenth.
    EXPECT_EQ(lines[0].covered, "2/10 of a save (3 kills, 1 after its usual end)");
    EXPECT_EQ(lines[1].scenario, "sale save (disk errors)");
    EXPECT_EQ(lines[1].rounds, 40);
    EXPECT_FALSE(lines[1].killed);
    EXPECT_EQ(lines[1].covered, "3 failed saves in 40 injected errors");
}

TEST_F(SoakReportTest, KillsThatCannotBeAreNoLine)
{
    // The last field holds three numbers: the tenths hit as bits, the number of kills, and how
    // many of them came after the save. Ten tenths use the bits up to 512, so 1024 is out of
    // range.
    const char* const lines[] = {
        "k\t1\t1/10\t0\t1024 1 0", // an eleventh tenth
        "k\t1\t1/10\t0\t1 1 2",    // more kills after the save than kills
        "k\t1\t1/10\t0\t1 -1 0",
        "k\t1\t1/10\t0\tone 1 0",
    };
    for (const char* text : lines) {
        ReportLine r;
        EXPECT_FALSE(soak::ParseReport(text, r)) << text;
    }
    ReportLine r;
    // 1023 has all ten bits set, the largest value allowed. The tenths are counted from these bits
    // and not from the text, which says 1/10 here.
    EXPECT_TRUE(soak::ParseReport("k\t1\t1/10\t0\t1023 11 1", r));
    EXPECT_EQ(r.kills.Tenths(), 10);
}

TEST_F(SoakReportTest, ProgramsSideBySideJoinIntoOneLineAScenario)
{
    // The first run hits tenths one to five and the second six to ten, while both kills of the
    // third fall in the second tenth, already hit. Joined, that is 10/10 with 6 + 7 + 2 = 15
    // kills, of which 1 + 2 + 0 = 3 came after the end.
    const Coverage early = KillsAt({0.01, 0.15, 0.25, 0.35, 0.45, 1.05});
    const Coverage late = KillsAt({0.55, 0.65, 0.75, 0.85, 0.95, 1.01, 1.09});
    const Coverage again = KillsAt({0.12, 0.18});
    const std::vector<ReportLine> joined = soak::JoinRuns({
        {Line("keyboard cashier", 6, 0, &early), Line("walk", 9, 0, nullptr, "2 failed saves in 9 injected errors")},
        {Line("keyboard cashier", 7, 2, &late), Line("walk", 9, 1, nullptr, "4 failed saves in 9 injected errors")},
        {Line("keyboard cashier", 2, 0, &again), Line("only here", 5, 0, nullptr, "as it was")},
    });
    // Scenarios keep the order in which they first turn up across the runs, so the one found only
    // in the last run comes third.
    ASSERT_EQ(joined.size(), 3u);
    EXPECT_EQ(joined[0].scenario, "keyboard cashier");
    EXPECT_EQ(joined[0].rounds, 15);
    EXPECT_EQ(joined[0].violations, 2);
    EXPECT_EQ(joined[0].covered, "10/10 of a save (15 kills, 3 after its usual end)");
    EXPECT_EQ(joined[1].scenario, "walk");
    EXPECT_EQ(joined[1].rounds, 18);
    EXPECT_EQ(joined[1].violations, 1);
    EXPECT_EQ(joined[1].covered, "") << "one program's text is not the sum's";
    // A scenario reported by a single program keeps its text even when other programs are joined
    // beside it.
    EXPECT_EQ(joined[2].covered, "as it was");
    // One program's lines stay as they were.
    const std::vector<ReportLine> one = soak::JoinRuns({{Line("keyboard cashier", 6, 0, &early)}});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].rounds, 6);
    EXPECT_EQ(one[0].covered, early.Text());
}

} // namespace
} // namespace vel::testing
