// SaleOrderListBench [folder]: builds a shop of 100,000 products (every tenth
// with three SKU items) and 60,000 sale orders of 5 lines dated April to
// June (or copies the one kept in VEL_BENCH_SHOP), opens the sale-order list
// offscreen on May and times its fill: one row per line (100,000 rows) and
// one row per order (20,000), with and without a keyword. Prints the medians
// of the wall clock and of the processor time, where a fill spends its time
// (the query to its first row, reading the rows and keeping them, handing
// them to the list, painting its first screen), the first run of each fill
// apart (of the first fill timed: the connection's cache still empty), the
// processor time of all threads and the plan of the line query. Exit code 1
// when a goal is missed.
#include "BenchDatabase.h"
#include "BenchFolder.h"
#include "BenchMemory.h"
#include "BenchTiming.h"
#include "CustomerApp.h"
#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "PluginMain.h"
#include "ShopBuilder.h"
#include "Util.h"
#include "order/OrderListDlg.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <time.h>

using namespace vel::bench;

namespace {

const int kOrders = Sized(60000, 300);
constexpr int kOrderLines = 5;

int Runs()
{
    const char* v = std::getenv("VEL_BENCH_RUNS");
    return v && std::atoi(v) > 0 ? std::atoi(v) : Rounds(5);
}

class CBenchHost : public CPluginMain {
public:
    int OnPluginCommand(int, INT_PTR, INT_PTR, INT_PTR, INT_PTR) override { return 0; }
};

// The products and the orders, written straight into the tables: a third of
// the orders in each month, their lines dated as their orders.
void MakeOrderListShop(CDBAdapter& db)
{
    CppSQLite3DB& c = db.m_db;
    c.execDML(L"BEGIN");
    MakeProducts(c);
    CppSQLite3Statement head = c.compileStatement(
        L"INSERT INTO T_SaleOrderMain(BillCode,BillDate,CompanyCode,CompanyName,FileKey,BillAmount,DiscountAmount,"
        L"DiscountRate,GetAmount,PayBillGetAmount,OweAmount,UserID,UserName,OrderStatus,AuditStatus,ClientBillCode,"
        L"ClientNo,OrderCount,Remark,SendAddr,CreateDate,LastUpdateDate) VALUES(?,?,?,?,?,?,?,1,0,0,?,1,'老板',?,3,?,"
        L"'M01',?,'','东街',?,?)");
    CppSQLite3Statement line = c.compileStatement(
        L"INSERT INTO T_SaleOrderItem(OrderID,BillCode,CompanyCode,CompanyName,ProdID,ProdItemID,ProdName,"
        L"ProdSearchCode,ProdUnitCode,ProdShowUnitCode,Coefficient,ProdCount,ProdShowCount,ProdPrice,ProdShowPrice,"
        L"ProdAmount,ProdDiscountPrice,ProdDiscountRate,OrderCount,RecCount,BillDate,RowID,OrderStatus,AuditStatus,"
        L"Remark) VALUES(?,?,?,?,?,?,?,'hp','111','111',1,2,2,?,?,?,?,1,2,?,?,?,?,3,'')");
    std::mt19937 rnd(11);
    for (int o = 0; o < kOrders; ++o) {
        CString code, date;
        const int month = 4 + o % 3;
        code.Format(L"XSDD2023%02d%05d", month, o);
        date.Format(L"2023-%02d-%02d", month, 1 + (o / 3) % 28);
        const CString fileKey = RowFileKey(L"OL", o);
        const HistoryPartner cust = HistoryCustomer(o);
        // Every seventh order is closed, every fifth partly delivered.
        const int status = o % 7 == 0 ? 5 : o % 5 == 0 ? 1 : 3;
        const PickedLines picked = PickProducts(rnd, kOrderLines);
        const double total = picked.total;
        head.bindAll({code, date, cust.code, cust.name, fileKey, total, total, total, status, code, 2.0 * kOrderLines,
                      date, date});
        head.execDML();
        const long long id = c.lastRowId();
        for (int l = 0; l < kOrderLines; ++l) {
            const int p = picked.prods[static_cast<size_t>(l)];
            CString name, rowID;
            name.Format(L"货品%d", p);
            rowID.Format(L"%s-%d", fileKey.GetString(), l);
            const double price = 1 + p % 97;
            line.bindAll({id, code, cust.code, cust.name, ProdID(p), HasItems(p) ? ItemID(p, l % 3) : CString(), name,
                          price, price, 2 * price, price, status == 1 && l == 0 ? 2.0 : 0.0, date, rowID, status});
            line.execDML();
        }
    }
    c.execDML(L"COMMIT");
    c.execDML(L"ANALYZE");
}

// The processor time of every thread: a fill may read on several.
double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Run {
    const char* what;
    bool detail;
    const wchar_t* key;
    double goal;
    double ms = 0, cpuMs = 0, allCpuMs = 0, query = 0, rows = 0, list = 0, screen = 0;
    // The first run: the first fill timed finds the connection's cache empty.
    double firstMs = 0, firstCpuMs = 0, firstAllCpuMs = 0;
    int count = 0;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string folder = PrepareProgramFolder(argc, argv, "saleorderlistbench");
    if (folder.empty()) return 2;
    const auto t0 = Clock::now();
    bool opened = false;
    const bool built = StartShop(folder, MakeOrderListShop, opened);
    if (!opened) return 2;
    CUtil::CreateMemoryMapping(L"_CURLOGIN", L"1");
    CUtil::CreateMemoryMapping(L"_ISADMIN", L"1");
    std::printf("shop: %d products, %d sale orders of %d lines, %s in %.0f ms\n", kProducts, kOrders, kOrderLines,
                built ? "built" : "copied", Ms(Clock::now() - t0));
    // For a comparison: the list without the lines' date index.
    if (std::getenv("VEL_BENCH_NO_DATEINDEX")) {
        CDBAdapter::GetInstance()->ExecDML(L"DROP INDEX IF EXISTS SALEORDERITEM_DATEINDEX");
        std::printf("without the index of the lines' dates\n");
    }
    {
        CppSQLite3Query plan = CDBAdapter::GetInstance()->ExecQuery(
            L"EXPLAIN QUERY PLAN SELECT A2.OrderID FROM T_SaleOrderItem A2 "
            L"WHERE A2.BillDate BETWEEN '2023-05-01' AND '2023-05-31'");
        for (; !plan.eof(); plan.nextRow()) std::printf("plan of the period: %s\n", CString(plan.getStringField(3, L"")).ToUtf8().c_str());
    }

    CWnd content;
    content.CreateEx(0, nullptr, L"content", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 800, nullptr, nullptr);
    CBenchHost host;
    host.m_hMainWnd = content.GetSafeHwnd();
    CUtil::SetVelClientINIVal(L"BILLSETTING", L"SaleORDERLIST", L"1");
    CUtil::SetVelClientINIVal(L"BILLSETTING", L"SaleORDERHIDE", L"1");
    auto* list = dynamic_cast<COrderListDlg*>(CVelCustomerApp::Get().LoadPluginItem(&host, L"FKHDDLB01"));
    if (!list) return 2;
    // What the window keeps before any fill: its selectors' lists.
    ReportPeakResident("after opening the list");
    list->MoveWindow(0, 0, 1200, 800);
    list->ShowWindow(SW_SHOW);
    list->StartDate().SetTime(COleDateTime(2023, 5, 1, 0, 0, 0));
    list->EndDate().SetTime(COleDateTime(2023, 5, 31, 0, 0, 0));

    Run runs[] = {{"line rows", true, L"", 1000},
                  {"line rows, keyword", true, L"货品1", 1000},
                  {"order rows", false, L"", 1000},
                  {"order rows, keyword", false, L"XSDD202305", 1000}};
    bool ok = true;
    // VEL_BENCH_FILL=n times only the n-th fill (0 the line rows), for a
    // profile of one fill.
    const char* only = std::getenv("VEL_BENCH_FILL");
    for (Run& r : runs) {
        if (only && std::atoi(only) != &r - runs) continue;
        list->DetailCheck().SetCheck(r.detail ? 1 : 0);
        list->Keyword().SetWindowTextW(r.key);
        std::vector<double> wall, cpu, allCpu, query, rows, hand, screen;
        for (int i = 0; i < Runs(); ++i) {
            const auto t = Clock::now();
            const double c = ThreadCpuMs(), all = ProcessCpuMs();
            list->LoadOrderList();
            // The first screen painted: its rows are made when shown.
            const auto filled = Clock::now();
            list->List().UpdateWindow();
            wall.push_back(Ms(Clock::now() - t));
            screen.push_back(Ms(Clock::now() - filled));
            cpu.push_back(ThreadCpuMs() - c);
            allCpu.push_back(ProcessCpuMs() - all);
            const COrderListDlg::LoadTimes& parts = list->LastLoadTimes();
            query.push_back(parts.query);
            rows.push_back(parts.rows);
            hand.push_back(parts.list);
            r.count = list->List().GetItemCount();
        }
        r.ms = Median(wall);
        r.cpuMs = Median(cpu);
        r.allCpuMs = Median(allCpu);
        r.firstMs = wall.front();
        r.firstCpuMs = cpu.front();
        r.firstAllCpuMs = allCpu.front();
        r.query = Median(query);
        r.rows = Median(rows);
        r.list = Median(hand);
        r.screen = Median(screen);
        ok = ok && Goal(r.ms < r.goal) && r.count > 0;
    }
    for (const Run& r : runs) {
        if (only && std::atoi(only) != &r - runs) continue;
        std::printf("sale-order list fill, %-20s %8.2f ms (processor %8.2f ms)  %6d rows  (goal < %.0f ms)\n", r.what,
                    r.ms, r.cpuMs, r.count, r.goal);
        std::printf("    query to its first row %7.2f | rows read and kept %7.2f | to the list %6.2f | first screen %6.2f ms\n",
                    r.query, r.rows, r.list, r.screen);
        std::printf("    all threads' processor %8.2f ms; the first fill %8.2f ms (processor %8.2f ms, all threads %8.2f ms)\n",
                    r.allCpuMs, r.firstMs, r.firstCpuMs, r.firstAllCpuMs);
    }
    list->DestroyWindow();
    content.DestroyWindow();
    const bool lean = ReportPeakResident();
    return ok && lean ? 0 : 1;
}
