// The mobile-report database MobDB.db of the benchmark shop (100,000
// products, 1,000,000 sale lines), beside a plain SQLite copy of the same
// rows by the same queries (INSERT ... SELECT, no formatting). Goal: the
// build under 15 s and the peak resident memory under 300 MB. Prints the
// median of three runs of each.
#include "BenchShop.h"
#include "BenchMemory.h"
#include "BenchTiming.h"
#include "DownloadJob.h"
#include "MobReportFiles.h"
#include "VelDataCommon.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using vel::bench::Clock;

double MedianMs(const std::function<bool()>& run, int times)
{
    std::vector<double> ms;
    for (int i = 0; i < times; ++i) {
        const auto t0 = Clock::now();
        if (!run()) return -1;
        ms.push_back(vel::bench::Ms(Clock::now() - t0));
    }
    return vel::bench::Median(ms);
}

// The rows of every table of the base copied as they are read, into a new
// file through one connection of its own.
bool PlainCopy(const std::string& shop, const std::string& target)
{
    std::filesystem::remove(target);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(shop.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    std::string sql = "ATTACH '" + target + "' AS plain; BEGIN;";
    for (const auto& [table, select] : vel::mob::BaseSources()) {
        std::string query = select;
        while (!query.empty() && (query.back() == ';' || query.back() == ' ')) query.pop_back();
        sql += "CREATE TABLE plain." + table + " AS " + query + ";";
    }
    sql += "COMMIT; DETACH plain;";
    char* error = nullptr;
    const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK;
    if (!ok) std::fprintf(stderr, "plain copy: %s\n", error ? error : "?");
    sqlite3_free(error);
    sqlite3_close(db);
    return ok;
}

long long Rows(const std::string& file, const char* table)
{
    sqlite3* db = nullptr;
    long long n = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, (std::string("SELECT COUNT(*) FROM ") + table).c_str(), -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = vel::bench::OpenBenchShop(argc, argv, "mobdbbench");
    if (folder.empty()) return 2;
    const std::string live = folder + "/VelDB.db";

    const std::string plain = folder + "/plain.db";
    const double plainMs = MedianMs([&] { return PlainCopy(live, plain); }, vel::bench::Rounds(3));
    CDownloadJob job;
    const double buildMs = MedianMs([&] { return CVelDataCommon::CopyAllData2MobDB(&job) == 1; }, vel::bench::Rounds(3));
    if (plainMs < 0 || buildMs < 0) {
        std::fprintf(stderr, "a build or the plain copy failed\n");
        return 2;
    }
    const std::string mob = folder + "/MobData/MobDB.db";
    for (const char* table : {"T_Mob_Prod", "T_Mob_Sale", "T_Mob_SaleItem", "T_Mob_RecPay", "T_Mob_Cust"}) {
        const long long built = Rows(mob, table), copied = Rows(plain, table);
        std::printf("  %-20s %9lld rows (plain copy %lld)\n", table, built, copied);
        if (built != copied) {
            std::fprintf(stderr, "%s: the base and the plain copy differ\n", table);
            return 2;
        }
    }
    std::printf("plain copy of the rows %.0f ms; MobDB.db %.0f ms (%.2fx), %.1f MB\n", plainMs, buildMs,
                buildMs / plainMs, std::filesystem::file_size(mob) / 1048576.0);
    const bool fast = vel::bench::Report("MobDB.db of the benchmark shop", buildMs, 15000);
    CDBAdapter::DestroyInstance();
    const bool lean = vel::bench::ReportPeakResident();
    return fast && lean ? 0 : 1;
}
