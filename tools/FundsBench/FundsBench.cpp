// FundsBench [folder]: builds the shop of SaleBillBench with money lines
// added up to 1,000,000 over five accounts (or copies the one kept in
// VEL_BENCH_SHOP), then times the funds module's reads: the accounts list
// with its total, one account's summary of today, 7 and 30 days, and one
// month of other income and expense out of 200,000, first as statements and
// then through the accounts list and the records list opened offscreen
// (the list loaded, a clicked account's summary, one month listed); prints
// the medians with their processor time, the engine's plan of each
// statement and the peak resident size. Exit code 1 when a goal is missed.
#include "AccountApp.h"
#include "AccountBLL.h"
#include "AccountMgrDlg.h"
#include "BenchDatabase.h"
#include "BenchFolder.h"
#include "BenchMemory.h"
#include "DBAdapter.h"
#include "ShopBuilder.h"
#include "PluginMain.h"
#include "RecPayListDlg.h"
#include "Util.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ctime>
#include <random>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

const int kMoneyLines = vel::bench::Sized(1000000, 800);
const int kOtherLines = vel::bench::Sized(200000, 160);
constexpr int kAccounts = 5;

int Runs()
{
    const char* v = std::getenv("VEL_BENCH_RUNS");
    return v && std::atoi(v) > 0 ? std::atoi(v) : vel::bench::Rounds(5);
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A date n days before today, year-month-day.
CString DaysAgo(int n)
{
    return CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime() - COleDateTimeSpan(n, 0, 0, 0));
}

// The sale shop, three more accounts, and money lines of every kind over the
// last two years up to kMoneyLines: kOtherLines of them other income and
// expense with their headers.
void MakeFundsShop(CDBAdapter& db)
{
    vel::bench::MakeShop(db);
    CppSQLite3DB& c = db.m_db;
    c.execDML(L"BEGIN");
    c.execDML(L"INSERT INTO T_Account(AccID,AccName,CurAmount,IsDefault,Status) VALUES (3,'微信',0,0,0),"
              L"(4,'支付宝',0,0,0),(5,'美元户',0,0,0)");
    CppSQLite3Statement head = c.compileStatement(
        L"INSERT INTO T_ReceiptsMain(RecCode,BillID,BillCode,BillType,RecAmount,RecDate,Remark) VALUES(?,0,'',?,?,?,'')");
    CppSQLite3Statement line = c.compileStatement(
        L"INSERT INTO T_Receipts(MainBillID,RecCode,BillID,BillCode,BillType,RecAmount,BalanceAmount,RecDate,AccountID,"
        L"ProjectID,Remark) VALUES(?,?,0,'',?,?,?,?,?,?,'')");
    const int kinds[] = {1, 2, 3, 4, 9, 10, 11, 12, 13, 14, 17, 18};
    std::mt19937 rnd(11);
    const int existing = c.execScalar(L"SELECT COUNT(*) FROM T_Receipts");
    for (int i = 0; i < kMoneyLines - existing; ++i) {
        const bool other = i < kOtherLines;
        const int type = other ? 5 + static_cast<int>(rnd() % 2) : kinds[rnd() % 12];
        CString code, date;
        code.Format(L"QT%08d", i);
        date = DaysAgo(static_cast<int>(rnd() % 730));
        const double amount = 1 + rnd() % 500;
        head.bind(1, code);
        head.bind(2, type);
        head.bind(3, amount);
        head.bind(4, date);
        head.execDML();
        line.bind(1, c.lastRowId());
        line.bind(2, code);
        line.bind(3, type);
        line.bind(4, amount);
        line.bind(5, type == 17 || type == 18 ? -amount / 2 : 0.0);
        line.bind(6, date);
        line.bind(7, 1 + static_cast<int>(rnd() % kAccounts));
        line.bind(8, other ? (type == 5 ? 5 : 11) : 1);
        line.execDML();
    }
    c.execDML(L"UPDATE T_Account SET CurAmount=IFNULL((SELECT SUM(CASE WHEN BillType IN(17,18) THEN -BalanceAmount "
              L"ELSE RecAmount END*CASE WHEN BillType IN(1,3,5,7,8,9,10,11,12,13,17) THEN 1 ELSE -1 END) FROM "
              L"T_Receipts WHERE AccountID=T_Account.AccID),0)");
    c.execDML(L"COMMIT");
    c.execDML(L"ANALYZE");
}

CString Plan(CDBAdapter& db, const CString& sql)
{
    CString plan;
    CppSQLite3Query q = db.ExecQuery(L"EXPLAIN QUERY PLAN " + sql);
    for (; !q.eof(); q.nextRow()) plan += CString(q.getStringField(3, L"")) + L"; ";
    return plan;
}

// The process's processor time: on a shared machine it shows the work when
// the wall clock also counts waiting for a core.
double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

class CBenchHost : public CPluginMain {
public:
    int OnPluginCommand(int, INT_PTR, INT_PTR, INT_PTR, INT_PTR) override { return 0; }
};

struct Timed {
    const char* what;
    double goal;
    std::function<int()> run; // rows read
    double ms = 0, cpu = 0;
    int rows = 0;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string folder = vel::bench::PrepareProgramFolder(argc, argv, "fundsbench");
    if (folder.empty()) return 2;
    const auto t0 = Clock::now();
    bool opened = false;
    const bool built = vel::bench::StartShop(folder, MakeFundsShop, opened);
    if (!opened) return 2;
    CDBAdapter& db = *CDBAdapter::GetInstance();
    std::printf("shop: %d money lines over %d accounts (%d other income and expense), %s in %.0f ms\n",
                db.ExecForScalarInt(L"SELECT COUNT(*) FROM T_Receipts"), kAccounts, kOtherLines,
                built ? "built" : "copied", Ms(Clock::now() - t0));

    CAccountBLL bll;
    const CString from = DaysAgo(45), to = DaysAgo(15);
    Timed runs[] = {
        {"accounts list with its total", 100,
         [&] {
             double total = 0;
             const Json::Value rows = bll.GetAccountList();
             for (const Json::Value& r : rows) total += std::atof(r["CurAmount"].asString().c_str());
             return total < -1e18 ? 0 : static_cast<int>(rows.size());
         }},
        {"one account's summary", 50,
         [&] {
             AccountSummary s;
             bll.GetAccountSummary(L"3", s);
             return s.in30.IsEmpty() ? 0 : 6;
         }},
        {"one month of other income and expense", 500,
         [&] {
             RecPayFilter f;
             f.nType = 0;
             f.DateFrom = from;
             f.DateTo = to;
             int rows = 0;
             double sink = 0;
             for (CppSQLite3Query q = bll.GetRecPayList(f, 0); !q.eof(); q.nextRow(), ++rows)
                 sink += q.getFloatField(L"RecAmount", 0) + q.getStringField(L"AccountName", L"").GetLength() +
                         q.getStringField(L"ProjectName", L"").GetLength();
             return sink < -1e18 ? 0 : rows;
         }},
        {"accounts list window loaded", 100, {}},
        {"a clicked account's summary shown", 50, {}},
        {"records list window, one month", 500, {}},
    };
    // The two list windows as the host opens them, offscreen.
    CUtil::CreateMemoryMapping(L"_CURLOGIN", L"1");
    CUtil::CreateMemoryMapping(L"_ISADMIN", L"1");
    CWnd content;
    content.CreateEx(0, nullptr, L"content", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 800, nullptr, nullptr);
    CBenchHost host;
    host.m_hMainWnd = content.GetSafeHwnd();
    auto* accounts = dynamic_cast<CAccountMgrDlg*>(CVelAccountApp::Get().LoadPluginItem(&host, L"FZHGL01"));
    auto* records = dynamic_cast<CRecPayListDlg*>(CVelAccountApp::Get().LoadPluginItem(&host, L"FSZJL01"));
    if (!accounts || !records) return 2;
    for (CWnd* w : {static_cast<CWnd*>(accounts), static_cast<CWnd*>(records)}) {
        w->MoveWindow(0, 0, 1200, 800);
        w->ShowWindow(SW_SHOW);
    }
    records->From().SetTime(CUtil::CString2COleDateTime(from));
    records->To().SetTime(CUtil::CString2COleDateTime(to));
    runs[3].run = [&] {
        accounts->LoadList();
        return accounts->List().GetItemCount();
    };
    runs[4].run = [&] {
        accounts->OnListClick(2, CAccountMgrDlg::COL_NAME);
        return accounts->Summary().in30.IsEmpty() ? 0 : 6;
    };
    runs[5].run = [&] {
        records->QueryList();
        return records->List().GetItemCount();
    };
    bool ok = true;
    for (Timed& r : runs) {
        std::vector<double> ms, cpu;
        for (int i = 0; i < Runs(); ++i) {
            const auto t = Clock::now();
            const double c = CpuMs();
            r.rows = r.run();
            ms.push_back(Ms(Clock::now() - t));
            cpu.push_back(CpuMs() - c);
        }
        r.ms = Median(ms);
        r.cpu = Median(cpu);
        ok = ok && vel::bench::Goal(r.ms < r.goal) && r.rows > 0;
    }
    for (const Timed& r : runs)
        std::printf("%-45s %9.2f ms (processor %9.2f ms) %8d rows  (goal < %.0f ms) %s\n", r.what, r.ms, r.cpu,
                    r.rows, r.goal, r.ms < r.goal ? "ok" : "TOO SLOW");
    std::printf("plan, summary: %s\n",
                Plan(db, L"SELECT SUM(RecAmount) FROM T_Receipts A WHERE A.AccountID='3' AND A.RecDate>='" + DaysAgo(29) +
                             L"' AND A.RecDate<='" + DaysAgo(0) + L"'")
                    .ToUtf8()
                    .c_str());
    std::printf("plan, records: %s\n",
                Plan(db, L"SELECT B.ID FROM T_Receipts B WHERE +B.AccountID>0 AND B.BillType IN(5,6) AND B.RecDate>='" +
                             from + L"' AND B.RecDate<='" + to + L"' ORDER BY B.RecDate DESC,B.ID DESC")
                    .ToUtf8()
                    .c_str());
    accounts->DestroyWindow();
    records->DestroyWindow();
    content.DestroyWindow();
    const bool lean = vel::bench::ReportPeakResident();
    return ok && lean ? 0 : 1;
}
