// What the kill scenarios share with the soak tool: how many rounds a run
// asks for, where the kills fell within a save, and the line each scenario
// leaves for the tool.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace vel::testing::soak {

// The rounds a kill scenario runs: VEL_SOAK_ROUNDS when the soak tool set
// it, else the few CI affords.
int Rounds(int ci);

// A scenario's seed, moved by VEL_SOAK_SEED so that another soak run draws
// other saves and kill moments; as given when that is not set.
unsigned Seed(unsigned base);

// Whether an error walk goes over every operation of a save (the soak
// tool's VEL_SOAK_WALK=full) or over a spread sample of them.
bool FullWalk();
// The step of a walk over `count` operations that takes about `ci` of them
// in CI and all of them in a full walk.
int WalkStep(int count, int ci);

// Kill moments as shares of a save's length: 0 its start, 1 its usual end.
class Coverage {
public:
    void Add(double share);
    // Tenths of a save that some kill fell in, of ten.
    int Tenths() const;
    int Kills() const { return m_kills; }
    int After() const { return m_after; }
    std::string Text() const;
    // The kills of another run of the scenario, run side by side with this one.
    void Join(const Coverage& other);
    // As a report line keeps it (which tenths, the kills, those after), and back.
    std::string Fields() const;
    static bool FromFields(const std::string& fields, Coverage& out);

private:
    unsigned m_tenths = 0;
    int m_kills = 0;
    int m_after = 0;
};

// Failed checks of the running test so far.
int Violations();

// One line for the soak tool in the file VEL_SOAK_REPORT names, when set:
// the scenario, the rounds so far, what the kills covered and the
// violations seen. Written after every round; the last line of a scenario
// holds, also for a run the tool stopped at its time limit.
void Report(const std::string& scenario, int rounds, const std::string& covered);
// The same for a kill scenario: its kill moments are kept so that the
// lines of runs side by side can be joined.
void Report(const std::string& scenario, int rounds, const Coverage& covered);

// A line Report wrote, read back; false for anything else.
struct ReportLine {
    std::string scenario;
    int rounds = 0;
    std::string covered;
    int violations = 0;
    bool killed = false; // a kill scenario's line, with its kills
    Coverage kills;
};
bool ParseReport(const std::string& line, ReportLine& out);

// The last line of each scenario of a report file, in the order the
// scenarios first came: a scenario writes one after every round.
std::vector<ReportLine> LastLines(std::istream& report);

// One line a scenario for runs of the same scenarios side by side (each
// its own rounds of its own shop): rounds, kills and violations summed,
// the tenths of a save the kills fell in joined. A scenario without its
// kills in a line gets no coverage text.
std::vector<ReportLine> JoinRuns(const std::vector<std::vector<ReportLine>>& runs);

} // namespace vel::testing::soak
