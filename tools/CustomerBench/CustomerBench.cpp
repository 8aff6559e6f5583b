// CustomerBench [folder]: builds a shop of 100,000 customers, the first of
// them owing 5,000 sale bills, then opens the customer list, searches it,
// opens the receive-payment dialog and queries the receivables list of the
// first customer, offscreen, and prints the median times. Exit code 1 when a
// goal is missed.
#include "BenchDatabase.h"
#include "BenchFolder.h"
#include "BenchHost.h"
#include "BenchMemory.h"
#include "BenchTiming.h"
#include "CustListDlg.h"
#include "CustRecPayDlg.h"
#include "CustomerApp.h"
#include "DBAdapter.h"
#include "PluginMain.h"
#include "ShopBuilder.h"
#include "Util.h"
#include "VelRecListDlg.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using vel::bench::Clock;
using vel::bench::Ms;

namespace {

const int kCustomers = vel::bench::Sized(100000, 2000);
// Also sets the first customer's CurAmount, so debt and bills stay in step at either size.
const int kOwedBills = vel::bench::Sized(5000, 50);
const int kRuns = vel::bench::Sized(5, 2);

// The receive-payment dialog, shown and filled without a modal loop.
class CBenchRecPay : public CCustRecPayDlg {
public:
    explicit CBenchRecPay(CWnd* parent) : CCustRecPayDlg(parent) {}
    // Hands out the template of the base dialog, so that main can pass it to CreateIndirect.
    DialogTemplate Template() const { return GetTemplate(); }
};

// Fills customers and owed bills in one transaction, which spares SQLite a commit per row. The
// bills name customer C000000 literally, as do the queries in main.
void MakeShop(CDBAdapter& db)
{
    CppSQLite3DB& c = db.m_db;
    c.execDML(L"BEGIN");
    CppSQLite3Statement cust = c.compileStatement(
        L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,Addr,Tel,VipTypeName,CurAmount,InitAmount,"
        L"BalanceAmount,InitBalAmount,IsDelete,IsDisable) VALUES(1,?,?,?,?,?,?,?,0,?,0,0,0)");
    for (int i = 0; i < kCustomers; ++i) {
        const vel::bench::BenchCustomer r = vel::bench::BenchCustomerRow(i);
        // The first customer owes 10 for each bill, 50,000 for 5,000 bills, which matches the
        // OweAmount of 10 in the bills below. The others get small repeating values: customer 7 is
        // 零售 with CurAmount 20 and BalanceAmount 3.
        cust.bindAll({r.code, r.name, r.search, r.addr, r.tel, i % 3 == 0 ? L"批发" : L"零售",
                      i == 0 ? 10.0 * kOwedBills : 10.0 * (i % 5), 1.0 * (i % 4)});
        cust.execDML();
    }
    // The literal amounts agree with each other: 30 billed, 20 received, 10 still owed.
    CppSQLite3Statement bill = c.compileStatement(
        L"INSERT INTO T_Sale(SaleID,BillCode,BillDate,CompanyCode,CompanyName,IsSystem,BillAmount,DiscountAmount,Copies,"
        L"DiscountRate,GetAmount,OweAmount) VALUES(?,?,?,'C000000','客户000000',0,30,30,1,1,20,10)");
    for (int b = 0; b < kOwedBills; ++b) {
        CString code, date;
        code.Format(L"XSD%08d", b);
        // Month and day advance together, so bill 13 is dated 2024-02-14. Days stop at 28, which
        // keeps the date valid in February as well.
        date.Format(L"2024-%02d-%02d", 1 + b % 12, 1 + b % 28);
        bill.bind(1, b + 1);
        bill.bind(2, code);
        bill.bind(3, date);
        bill.execDML();
    }
    c.execDML(L"COMMIT");
    // Gives SQLite's planner statistics on the new rows before anything is timed.
    c.execDML(L"ANALYZE");
}

double Median(const std::function<void()>& run) { return vel::bench::MedianMs(kRuns, run); }

} // namespace

int main(int argc, char** argv)
{
    // Has to precede QApplication, which picks its platform plugin when it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string folder = vel::bench::PrepareProgramFolder(argc, argv, "customerbench");
    if (folder.empty()) return 2;
    if (!vel::bench::StartBossDatabase(folder)) return 2;
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const auto t0 = Clock::now();
    MakeShop(db);
    std::printf("shop: %d customers, %d owed bills of one customer, built in %.0f ms\n", kCustomers, kOwedBills,
                Ms(Clock::now() - t0));

    CWnd content;
    content.CreateEx(0, nullptr, L"content", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 800, nullptr, nullptr);
    vel::bench::CQuietBenchHost host;
    // The host gets its window before the first page is loaded with it.
    host.m_hMainWnd = content.GetSafeHwnd();
    auto* list = dynamic_cast<CCustListDlg*>(CVelCustomerApp::Get().LoadPluginItem(&host, L"FKHGLLB01"));
    if (!list) return 2;
    int rows = 0;
    const double fill = Median([&] {
        // An empty keyword asks for the unfiltered list.
        list->LoadList(CString());
        rows = list->List().GetRecordCount();
    });
    int found = 0;
    const double search = Median([&] {
        list->LoadList(L"客户0999");
        found = list->List().GetRecordCount();
    });

    int billRows = 0;
    const double recPay = Median([&] {
        // A new dialog in each run, so the time covers building, filling and destroying it.
        CBenchRecPay dlg(&content);
        dlg.m_nKind = 0;
        dlg.m_strCustName = L"客户000000";
        dlg.m_strCustCode = L"C000000";
        // The customer is set before this call because the dialog initialises itself inside it;
        // the rows are counted straight afterwards.
        dlg.CreateIndirect(dlg.Template(), &content);
        billRows = dlg.List().GetItemCount();
        dlg.DestroyWindow();
    });

    auto* recList = dynamic_cast<CVelRecListDlg*>(CVelCustomerApp::Get().LoadPluginItem(&host, L"FYSK01"));
    if (!recList) return 2;
    recList->Customer().SetWindowTextW(L"客户000000");
    // Lies after the 2024 dates of the bills, so as an upper limit it leaves none of them out.
    recList->Date().SetTime(CUtil::CString2COleDateTime(L"2099-12-31"));
    int owedRows = 0;
    const double receivables = Median([&] {
        recList->QueryOweList();
        owedRows = recList->List().GetItemCount();
    });

    std::printf("customer list fill (all):        %8.2f ms  %6d rows  (goal < 1000 ms)\n", fill, rows);
    std::printf("customer list search:            %8.2f ms  %6d rows  (goal < 300 ms)\n", search, found);
    std::printf("receive-payment dialog open:     %8.2f ms  %6d rows  (goal < 300 ms)\n", recPay, billRows);
    std::printf("receivables list query:          %8.2f ms  %6d rows  (goal < 300 ms)\n", receivables, owedRows);
    // Closed once the last page has been timed, since the host still refers to this window.
    content.DestroyWindow();
    const bool lean = vel::bench::ReportPeakResident();
    // The exit code rests on the four times and the memory report; the row counts are printed for
    // the reader to compare.
    return vel::bench::Goal(fill < 1000 && search < 300 && recPay < 300 && receivables < 300) && lean ? 0 : 1;
}
