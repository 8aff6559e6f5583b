// Timing helpers of a benchmark: milliseconds of a duration, the median of
// runs, and the line that says whether a goal is met.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <time.h>

#include "BenchQuick.h"

namespace vel::bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The processor time of the calling thread, in ms: it leaves out the disk's
// waits and what other programs of a busy machine take.
inline double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

inline double Median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The median time of `runs` runs of a step.
inline double MedianMs(int runs, const std::function<void()>& run)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        run();
        times.push_back(Ms(Clock::now() - t0));
    }
    return Median(std::move(times));
}

// The value that a share of the runs (0.9: nine in ten) do not exceed.
inline double Percentile(std::vector<double> v, double share)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t at = static_cast<size_t>(share * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(at, v.size() - 1)];
}

inline bool Report(const char* what, double ms, double goalMs)
{
    if (Quick()) {
        std::printf("%-62s %9.3f ms  (quick run, goal not checked)\n", what, ms);
        return true;
    }
    const bool ok = ms < goalMs;
    std::printf("%-62s %9.3f ms  (goal < %g ms) %s\n", what, ms, goalMs, ok ? "ok" : "TOO SLOW");
    return ok;
}

// The process's resident memory in MB: its own (heap, the engine's page
// cache) and the file pages it maps (the database when mapped), which the
// system can drop and read again.
struct Resident {
    double ownMb = 0, fileMb = 0;
};
inline Resident ResidentNow()
{
    Resident r;
    std::ifstream status("/proc/self/status");
    std::string key;
    double kb = 0;
    while (status >> key) {
        if (key == "RssAnon:" && status >> kb) r.ownMb = kb / 1024;
        else if (key == "RssFile:" && status >> kb) r.fileMb = kb / 1024;
    }
    return r;
}

inline void Info(const char* what, double ms) { std::printf("%-62s %9.3f ms  (for comparison)\n", what, ms); }

} // namespace vel::bench
