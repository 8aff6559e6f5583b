// Times the creation of a fresh VelDB.db and a second run on the complete
// file, each several times, and prints the median against the goal.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchMemory.h"
#include "CppSQLite3U.h"
#include "DBSchema.h"

namespace {

// Takes a copy, so the caller's list keeps its order. The list must not be empty; with an even
// count the upper middle value is returned, so 1, 2, 3, 4 give 3.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Ms(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

} // namespace

int main(int argc, char** argv)
{
    // At least one round, since Median needs a value; text that atoi reads as 0 also gives 1.
    const int rounds = vel::bench::Quick() ? 1 : argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const double goalFreshMs = 300;
    // The process id keeps benchmarks running at the same time out of each other's folder.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vel-schema-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::path file = dir / "VelDB.db";

    std::vector<double> fresh, again;
    for (int i = 0; i < rounds; ++i) {
        // Makes the first creation of each round start without a file; in the first round there is
        // none, which remove accepts. db is declared inside the loop, so it is gone before the
        // next removal.
        std::filesystem::remove(file);
        CppSQLite3DB db;
        db.open(CString(file.string()));
        vel::db::SchemaOptions options;
        // The clock starts after the open, so only the creation of tables and seeds is timed.
        auto t0 = std::chrono::steady_clock::now();
        vel::db::CreateTablesAndSeeds(db, options);
        fresh.push_back(Ms(t0));
        auto t1 = std::chrono::steady_clock::now();
        vel::db::CreateTablesAndSeeds(db, options);
        again.push_back(Ms(t1));
    }
    std::filesystem::remove_all(dir);

    double f = Median(fresh), a = Median(again);
    std::printf("fresh database, all tables and seeds: median %.1f ms over %d runs (goal < %.0f ms): %s\n", f, rounds,
                goalFreshMs, f < goalFreshMs ? "met" : "MISSED");
    std::printf("second run on the complete database:   median %.1f ms\n", a);
    const bool lean = vel::bench::ReportPeakResident();
    return vel::bench::Goal(f < goalFreshMs) && lean ? 0 : 1;
}
