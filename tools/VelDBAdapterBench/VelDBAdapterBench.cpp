// VelDBAdapterBench [folder]: times the adapter's hot paths on a VelDB.db in a
// scratch folder (a new temporary folder when none is given) and says whether
// each meets its goal. Exit code 1 when one does not.
#include "BenchFolder.h"
#include "BenchMemory.h"
#include "DBAdapter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool Report(const char* what, double ms, double goalMs)
{
    const bool ok = vel::bench::Goal(ms < goalMs);
    std::printf("%-52s %9.3f ms  (goal < %g ms) %s\n", what, ms, goalMs, ok ? "ok" : "TOO SLOW");
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = vel::bench::PrepareProgramFolder(argc, argv, "veldbbench");
    if (folder.empty()) return 2;

    // A new database first; its creation is the schema's own benchmark.
    if (!CDBAdapter::GetInstance()->StartUpDatabase()) {
        std::fprintf(stderr, "cannot create %s/VelDB.db\n", folder.c_str());
        return 2;
    }
    CDBAdapter::GetInstance()->CloseDB();
    CDBAdapter::DestroyInstance();

    bool ok = true;
    std::vector<double> startups;
    for (int i = 0; i < vel::bench::Rounds(15); ++i) {
        const auto t0 = Clock::now();
        const BOOL up = CDBAdapter::GetInstance()->StartUpDatabase();
        startups.push_back(Ms(Clock::now() - t0));
        CDBAdapter::GetInstance()->CloseDB();
        CDBAdapter::DestroyInstance();
        if (!up) return 2;
    }
    ok &= Report("open and upgrade an up-to-date database (median)", Median(startups), 50);

    CDBAdapter* db = CDBAdapter::GetInstance();
    db->OpenDB(CString(folder) + L"/VelDB.db");
    const int kBills = vel::bench::Sized(2000, 50);
    // A month that already has bills, as in a shop's daily work.
    auto t0 = Clock::now();
    for (int i = 0; i < kBills; ++i) {
        db->BeginTransaction();
        CString code = db->GetNewBillCode(0, L"2014-09-06", 0);
        CString sql;
        sql.Format(L"INSERT INTO T_Sale(BillCode) VALUES ('%s')", code);
        db->ExecDML(sql);
        db->IncBillCodeNo(0, L"2014-09-06", 0);
        db->CommitTransaction();
    }
    const double saveMs = Ms(Clock::now() - t0) / kBills;
    t0 = Clock::now();
    for (int i = 0; i < kBills; ++i) db->GetNewBillCode(0, L"2014-09-06", 0);
    ok &= Report("GetNewBillCode (average)", Ms(Clock::now() - t0) / kBills, 1);
    // Inside the saving transaction, as the saving operations take it; the
    // commit belongs to the save and waits for the disk.
    db->BeginTransaction();
    t0 = Clock::now();
    for (int i = 0; i < kBills; ++i) db->TakeNewBillCode(2, L"2014-09-06", 0);
    ok &= Report("TakeNewBillCode in a save's transaction (average)", Ms(Clock::now() - t0) / kBills, 1);
    db->CommitTransaction();
    std::printf("%-52s %9.3f ms  (for comparison)\n", "a whole sale-bill save around the number (average)", saveMs);
    db->CloseDB();
    CDBAdapter::DestroyInstance();
    const bool lean = vel::bench::ReportPeakResident();
    return ok && lean ? 0 : 1;
}
