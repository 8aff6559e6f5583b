// Local backup and restore of the benchmark shop (100,000 products, 1,000,000
// sale lines) beside a plain copy of its file. The backup goes through the
// database's backup API on its own connection; the restore checks the file,
// copies it beside the database, brings it up, makes the safety copy and
// swaps. Goal: the backup within twice the plain copy. Prints the median of
// five runs of each.
#include "BenchShop.h"
#include "BenchMemory.h"
#include "DBRestore.h"
#include "ShopBuilder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double Median(const std::function<bool()>& run, int times)
{
    std::vector<double> ms;
    for (int i = 0; i < times; ++i) {
        const auto t0 = Clock::now();
        if (!run()) return -1;
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = vel::bench::OpenBenchShop(argc, argv, "backupbench");
    if (folder.empty()) return 2;
    const std::string live = folder + "/VelDB.db";

    const std::string plain = folder + "/plain.copy";
    const double copyMs = Median([&] {
        std::error_code ec;
        return fs::copy_file(live, plain, fs::copy_options::overwrite_existing, ec);
    }, vel::bench::Rounds(5));
    const CString backup = CString(folder.c_str()) + L"\\backup.bak";
    const double backupMs = Median([&] { return vel::admin::BackupDatabaseFile(CString(live.c_str()), backup) == TRUE; }, vel::bench::Rounds(5));
    const double restoreMs = Median([&] {
        vel::admin::RestoreJob job;
        job.strSource = backup;
        job.strDBPath = CString(folder.c_str()) + L"\\VelDB.db";
        job.strSafetyFolder = CString(folder.c_str()) + L"\\DBBackup";
        return vel::admin::RestoreDatabase(job) == vel::admin::RestoreOutcome::Restored;
    }, vel::bench::Rounds(5));
    if (copyMs < 0 || backupMs < 0 || restoreMs < 0) {
        std::fprintf(stderr, "a copy, backup or restore failed\n");
        return 2;
    }
    std::printf("plain copy %.0f ms; backup %.0f ms (%.2fx, goal <= 2x); restore (check, stage, upgrade, safety copy, "
                "swap, reopen) %.0f ms (%.2fx)\n",
                copyMs, backupMs, backupMs / copyMs, restoreMs, restoreMs / copyMs);
    CDBAdapter::DestroyInstance();
    const bool lean = vel::bench::ReportPeakResident();
    return vel::bench::Goal(backupMs <= 2 * copyMs) && lean ? 0 : 1;
}
