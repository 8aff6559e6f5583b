// What a benchmark of a plug-in page needs around it: a host that answers
// the page's commands with nothing, and the number of timed runs of a step
// (VEL_BENCH_RUNS, else 5; 2 in a quick run).
#pragma once

#include "BenchQuick.h"
#include "PluginMain.h"

#include <cstdlib>

namespace vel::bench {

class CQuietBenchHost : public CPluginMain {
public:
    int OnPluginCommand(int, INT_PTR, INT_PTR, INT_PTR, INT_PTR) override { return 0; }
};

inline int TimedRuns()
{
    const char* v = std::getenv("VEL_BENCH_RUNS");
    return v && std::atoi(v) > 0 ? std::atoi(v) : Rounds(5);
}

} // namespace vel::bench
