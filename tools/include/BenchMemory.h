// The memory a benchmark's process took: its peak resident size, printed
// beside the timings so that a change which buys speed with memory shows.
#pragma once

#include "BenchQuick.h"

#include <cstdio>

#include <sys/resource.h>

namespace vel::bench {

// A shop PC runs the program beside other work on a few GB.
inline constexpr double kPeakResidentGoalMb = 300;

// The largest resident size the process has had so far, in MB: its own
// memory and the file pages it had mapped, whichever work took it.
inline double PeakResidentMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024; // KB on Linux
}

// Prints the peak after the work of the run; false when over the goal.
inline bool ReportPeakResident(const char* after = "after the run")
{
    const double mb = PeakResidentMb();
    // ASan's shadow and quarantine would count in a quick run's figure.
    const bool ok = Goal(mb < kPeakResidentGoalMb);
    char what[96];
    std::snprintf(what, sizeof what, "peak resident memory %s", after);
    std::printf("%-62s %9.0f MB  (goal < %g MB) %s\n", what, mb, kPeakResidentGoalMb, ok ? "ok" : "TOO MUCH");
    return ok;
}

} // namespace vel::bench
