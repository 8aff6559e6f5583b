// PointsBench [folder]: builds a shop of 50,000 customers with 200,000
// receipts of the kinds that earn points and some exchanges and opening
// points, then times the recompute of all customers' points and the booking
// of one bill's points, and prints the median times. Exit code 1 when a goal
// is missed.
#include "BenchDatabase.h"
#include "BenchFolder.h"
#include "BenchMemory.h"
#include "BenchTiming.h"
#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "Util.h"

#include <cstdio>
#include <vector>

namespace {

const int kCustomers = vel::bench::Sized(50000, 200);
// Should stay a multiple of kCustomers, as 200,000 / 50,000 = 4 and 600 / 200 = 3 are: it spreads
// the receipts evenly and lets the bookings below pair a bill with its own customer.
const int kReceipts = vel::bench::Sized(200000, 600);
const int kRecomputeRuns = vel::bench::Sized(3, 1);
const int kBookings = vel::bench::Sized(400, 4);

// Indexed by r % 8 in MakeShop, so that divisor must follow the length of this array. Both
// customer counts are multiples of 8, so all receipts of one customer have the same type: customer
// 4 gets type 12 each time.
const int kEarningTypes[] = {1, 11, 9, 3, 12, 10, 5, 6};

void MakeShop(CDBAdapter& db)
{
    CppSQLite3DB& c = db.m_db;
    // One transaction around the whole load; a commit for each of the inserts would make the build
    // far slower.
    c.execDML(L"BEGIN");
    CppSQLite3Statement cust = c.compileStatement(
        L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,CurScore,InitScore) VALUES(1,?,?,?,0,0)");
    for (int i = 0; i < kCustomers; ++i) {
        CString code, name;
        code.Format(L"C%06d", i);
        name.Format(L"客户%06d", i);
        cust.bind(1, code);
        cust.bind(2, name);
        cust.bind(3, code);
        cust.execDML();
    }
    CppSQLite3Statement rec = c.compileStatement(
        L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillCode,BillType,CompanyCode,CompanyName,RecAmount,RecDate) "
        L"VALUES(?,?,?,?,?,?,?,'2024-03-05')");
    for (int r = 0; r < kReceipts; ++r) {
        // Receipts go round the customers: with 50,000 of them, receipt 50,003 belongs to customer
        // 3. Code and name use the same formats as the customer rows, so they match an existing
        // customer.
        const int who = r % kCustomers;
        CString recCode, billCode, code, name;
        recCode.Format(L"SKD%08d", r);
        billCode.Format(L"XSD%08d", r);
        code.Format(L"C%06d", who);
        name.Format(L"客户%06d", who);
        rec.bind(1, recCode);
        rec.bind(2, r + 1);
        rec.bind(3, billCode);
        rec.bind(4, kEarningTypes[r % 8]);
        rec.bind(5, code);
        rec.bind(6, name);
        // Amounts run from 10.00 to 693.63 (499 * 1.37 + 10) and repeat after 500 receipts.
        rec.bind(7, 10.0 + (r % 500) * 1.37);
        rec.execDML();
    }
    // Exchanges and opening points that the recompute keeps.
    CppSQLite3Statement score = c.compileStatement(
        L"INSERT INTO T_VipMemberScore(CompanyCode,CompanyName,ScoreBillCode,ScoreType,Amount,Score,Remark,CreateDate) "
        L"VALUES(?,?,?,?,0,?,'','2024-03-01 10:00:00')");
    // Every fifth customer gets one row. Type and score hang on the same parity: customer 5 gets
    // type 1 with -10, customer 10 gets type 2 with 100.
    for (int i = 0; i < kCustomers; i += 5) {
        CString code, name, bill;
        code.Format(L"C%06d", i);
        name.Format(L"客户%06d", i);
        bill.Format(L"JFTZ%08d", i);
        score.bind(1, code);
        score.bind(2, name);
        score.bind(3, bill);
        score.bind(4, i % 2 ? 1 : 2);
        score.bind(5, i % 2 ? -10.0 : 100.0);
        score.execDML();
    }
    c.execDML(L"COMMIT");
    // Run once the tables are full, so that SQLite's query planner has statistics for their real
    // sizes.
    c.execDML(L"ANALYZE");
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = vel::bench::PrepareProgramFolder(argc, argv, "pointsbench");
    if (folder.empty()) return 2;
    if (!vel::bench::StartBenchDatabase(folder)) return 2;
    CDBAdapter& db = *CDBAdapter::GetInstance();
    // Set before the first recompute, so that all the timed runs and bookings work under the same
    // setting.
    CUtil::SetVelClientINIVal(L"SYSCONFIG", L"AMOUNTTOSCORE", L"10");
    std::printf("building %d customers and %d receipts...\n", kCustomers, kReceipts);
    MakeShop(db);

    CCustomerBLL bll;
    std::vector<double> recompute;
    // Nothing is reset between runs: a later run starts from the movements the one before it left
    // in the table.
    for (int i = 0; i < kRecomputeRuns; ++i) {
        const auto start = vel::bench::Clock::now();
        if (!bll.RefreshAllCustScore()) {
            std::fprintf(stderr, "the recompute failed\n");
            return 2;
        }
        recompute.push_back(vel::bench::Ms(vel::bench::Clock::now() - start));
    }
    std::printf("movements after the recompute: %d\n", db.ExecForScalarInt(L"SELECT COUNT(*) FROM T_VipMemberScore"));

    // Bills of existing customers, booked as a sale save books them: inside
    // the bill's open transaction (the commit belongs to the save). Then on
    // their own, each with its own commit and the disk's sync of it.
    auto book = [&](int i, bool inCallerTransaction, std::vector<double>& times) {
        CString name, bill;
        // The bill belongs to the customer because kCustomers divides kReceipts: i = 600 gives
        // 58,200, so bill XSD00058200 and customer 58,200 % 50,000 = 8,200, the one MakeShop gave
        // that receipt. The factor 97 shares no divisor with either count, so the bookings spread
        // out without repeating a bill.
        name.Format(L"客户%06d", (i * 97) % kCustomers);
        bill.Format(L"XSD%08d", (i * 97) % kReceipts);
        if (inCallerTransaction) db.BeginTransaction();
        // Started after the transaction is opened and read before it is committed, so the in-bill
        // times hold the call alone.
        const auto start = vel::bench::Clock::now();
        const BOOL ok = bll.SaveBillScore(name, bill, 3, L"", 125.5 + i, 0);
        times.push_back(vel::bench::Ms(vel::bench::Clock::now() - start));
        if (inCallerTransaction) db.CommitTransaction();
        return ok != FALSE;
    };
    std::vector<double> inBill, alone;
    for (int i = 0; i < kBookings; ++i) {
        // The second series uses the indexes from kBookings on, so it books other bills than the
        // first. The two alternate, so both meet a database in much the same state.
        if (!book(i, true, inBill) || !book(i + kBookings, false, alone)) {
            std::fprintf(stderr, "booking %d failed\n", i);
            return 2;
        }
    }
    bool ok = vel::bench::Report("RefreshAllCustScore, 200,000 receipts of 50,000 customers",
                                 vel::bench::Median(recompute), 3000);
    // Report stands before && so that its line is printed even when the recompute has already
    // missed its goal.
    ok = vel::bench::Report("SaveBillScore of one bill in its bill's transaction", vel::bench::Median(inBill), 2) && ok;
    // For information only: this time includes the disk's sync, and it does not affect the exit
    // code.
    vel::bench::Info("SaveBillScore on its own, with its own commit", vel::bench::Median(alone));
    // The reference db must not be used after the instance is destroyed.
    CDBAdapter::GetInstance()->CloseDB();
    CDBAdapter::DestroyInstance();
    const bool lean = vel::bench::ReportPeakResident();
    return ok && lean ? 0 : 1;
}
