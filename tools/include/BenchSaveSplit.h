// Where a bill's save spends its time, measured on saves run with their
// statements timed: the statements (commit included), the packet files, the
// settings-file counters, and the rest (the save's own code).
// VEL_BENCH_TRACE=1: also the statements by shape.
#pragma once

#include "BenchTiming.h"
#include "BenchTrace.h"
#include "VelDataCommonPacket.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vel::bench {

class SaveTimeSplit {
public:
    // pick(run) readies a save untimed; save() runs it, false when it
    // failed. False when a save failed.
    template <typename Pick, typename Save>
    bool Measure(sqlite3* db, int runs, Pick pick, Save save)
    {
        StatementTimer timer(db, std::getenv("VEL_BENCH_TRACE") != nullptr);
        for (int r = 0; r < runs; ++r) {
            timer.On(false);
            pick(r);
            timer.On(true);
            const vel::packet::WriteCost before = vel::packet::Cost();
            timer.Reset();
            const auto s0 = Clock::now();
            if (!save()) return false;
            const double total = Ms(Clock::now() - s0);
            const double files = vel::packet::Cost().fileMs - before.fileMs;
            const double settings = vel::packet::Cost().settingsMs - before.settingsMs;
            // The counters are written inside the commit, in the statements' time.
            m_parts[0].push_back(timer.TotalMs() - settings);
            m_parts[1].push_back(files);
            m_parts[2].push_back(settings);
            m_parts[3].push_back(total - timer.TotalMs() - files);
        }
        if (std::getenv("VEL_BENCH_TRACE")) timer.PrintTop(30, runs);
        return true;
    }

    void Print(int width) const
    {
        std::printf("where a save's time goes (median of %zu more saves):\n", m_parts[0].size());
        const char* names[] = {"statements, commit included", "packet files (write, name)", "settings-file counters",
                               "the save's own code"};
        for (int i = 0; i < 4; ++i) std::printf("  %-*s %6.3f ms\n", width, names[i], Median(m_parts[i]));
    }

private:
    std::vector<double> m_parts[4];
};

} // namespace vel::bench
