// SupplierBench [folder]: builds a shop of 10,000 suppliers, 100,000 purchase
// bills (5,000 of them from the first supplier) and 300,000 payment lines,
// then reads the list of all suppliers, and the payables and the owed detail
// of the first supplier, walking every row, and prints the median times.
// Exit code 1 when the list takes 100 ms or more, or either of the
// supplier's lists 200 ms or more.
#include "BenchDatabase.h"
#include "BenchFolder.h"
#include "BenchMemory.h"
#include "DBAdapter.h"
#include "SupplierBenchShop.h"
#include "SupplierBll.h"
#include "Util.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

using namespace vel::bench::supplier;

namespace {

const int kRuns = vel::bench::Sized(11, 3);

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Median time of reading the query to its end; the rows of the last run.
double Time(const std::function<CppSQLite3Query()>& open, int& rows)
{
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        const auto t0 = Clock::now();
        CppSQLite3Query q = open();
        rows = 0;
        for (; !q.eof(); q.nextRow()) ++rows;
        q.finalize();
        times.push_back(Ms(Clock::now() - t0));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = vel::bench::PrepareProgramFolder(argc, argv, "supplierbench");
    if (folder.empty()) return 2;
    if (!vel::bench::StartBenchDatabase(folder)) return 2;
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const auto t0 = Clock::now();
    MakeShop(db);
    std::printf("shop: %d suppliers, %d purchase bills, %d payment lines, built in %.0f ms\n", kSuppliers, kBills,
                kPaymentLines, Ms(Clock::now() - t0));

    CSupplierBll bll;
    const CString first = Name(0);
    vel::PartnerRecordFilter where;
    where.companyCode = Code(0);
    int listRows = 0, oweRows = 0, detailRows = 0;
    const double list = Time([&] { return bll.GetSupplierListEx(L""); }, listRows);
    const double owe = Time([&] { return bll.GetSupOweList(first, L"2099-12-31", 0); }, oweRows);
    const double detail = Time([&] { return bll.GetSupOweDetailList(where); }, detailRows);
    std::printf("GetSupplierListEx (all):        %8.2f ms  %6d rows  (goal < 100 ms)\n", list, listRows);
    std::printf("GetSupOweList (first supplier):  %8.2f ms  %6d rows  (goal < 200 ms)\n", owe, oweRows);
    std::printf("GetSupOweDetailList (first):     %8.2f ms  %6d rows  (goal < 200 ms)\n", detail, detailRows);
    const bool lean = vel::bench::ReportPeakResident();
    return vel::bench::Goal(list < 100 && owe < 200 && detail < 200) && lean ? 0 : 1;
}
