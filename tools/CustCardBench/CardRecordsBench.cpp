// The member card list and the card operation records on a shop of 100,000
// cards and 1,000,000 operations over two years: a keyword search of the
// card list (goal < 300 ms) and one month's detail records (goal < 1 s),
// each through its page as the clerk runs it.
#include "CardRecordsBench.h"

#include "BenchQuick.h"

#include "CustomerApp.h"
#include "DBAdapter.h"
#include "PluginMain.h"
#include "Util.h"
#include "vipcard/CustCardListDlg.h"
#include "vipcard/CustCardUsedListDlg.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace cardbench {

using Clock = std::chrono::steady_clock;
const int kCards = vel::bench::Sized(100000, 500);
const int kOperations = vel::bench::Sized(1000000, 5000);
// Days counted back from today, today included, so the oldest operation is dated 729 days ago.
constexpr int kDays = 730;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
// Processor time of the process, counted from a start that means nothing by itself, so just the
// difference between two calls is of use.
double CpuMs() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// The wall and processor medians of five runs.
struct Timing {
    double wall = 0, cpu = 0;
};
// Calls run once per round and sorts wall and processor times apart, so the two medians may come
// from different rounds. With five rounds index 2 is taken; an even count takes the upper of the
// two middle values. There must be at least one round, as the vectors are indexed without a check.
template <class F> Timing Median(F&& run)
{
    std::vector<double> wall, cpu;
    for (int i = 0; i < vel::bench::Rounds(5); ++i) {
        const auto t0 = Clock::now();
        const double c0 = CpuMs();
        run();
        wall.push_back(Ms(Clock::now() - t0));
        cpu.push_back(CpuMs() - c0);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

CString DayText(int daysBack)
{
    return CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime() - COleDateTimeSpan(daysBack, 0, 0, 0), 0);
}

// Replaces whatever cards and operations the open shop holds. The work sits in one transaction,
// since SQLite would otherwise commit each inserted row by itself, which is far slower.
void MakeCards(CDBAdapter& db)
{
    CppSQLite3DB& c = db.m_db;
    c.execDML(L"BEGIN");
    // A shop of its own: the cards an earlier part of the run made go first.
    c.execDML(L"DELETE FROM T_VipCardOptList");
    c.execDML(L"DELETE FROM T_VipCard");
    // Bind numbers count just the question marks: ShopName and PassWord are literals, so parameter
    // 7 is InitPassWord, 8 is Status and 9 is EndDate.
    CppSQLite3Statement card = c.compileStatement(
        L"INSERT INTO T_VipCard(CardID,CustCode,CustName,CardNo,CardName,CardType,ShopName,PassWord,InitPassWord,AddAmount,"
        L"UsedAmount,LeaveAmount,Status,StartDate,EndDate) VALUES(?,?,?,?,?,?,'总店','',?,100,10,90,?,'2024-01-01',?)");
    const wchar_t* const names[] = {L"十次卡", L"月卡", L"储值卡"};
    // Read with the same index as names, so a card's name and type stay paired: card 4 has index 1
    // and gets 月卡 with 512.
    const int types[] = {256, 512, 1024};
    for (int i = 0; i < kCards; ++i) {
        CString id, code, name, no, tel;
        id.Format(L"K%06d", i);
        code.Format(L"C%06d", i);
        name.Format(L"会员%06d", i);
        no.Format(L"8%07d", i);
        tel.Format(L"138%08d", i);
        card.bind(1, id);
        card.bind(2, code);
        card.bind(3, name);
        card.bind(4, no);
        card.bind(5, names[i % 3]);
        card.bind(6, types[i % 3]);
        card.bind(7, tel);
        card.bind(8, i % 10 == 0 ? 2 : 1);
        // Cards 0, 7, 14 and so on ended ten days ago; the rest run until 2099.
        card.bind(9, i % 7 == 0 ? DayText(10) : CString(L"2099-12-31"));
        card.execDML();
    }
    CppSQLite3Statement opt = c.compileStatement(
        L"INSERT INTO T_VipCardOptList(OptID,CustCode,CustName,CardID,CardNo,CardType,OptType,OptDate,ShopName,AddAmount,"
        L"GetAmount,UserName,IsTongji,IsDelete,CreateDate) VALUES(?,?,?,?,?,?,?,?,'总店',?,?,'老板',1,0,?)");
    std::vector<CString> days;
    // The date texts are made once per day here, not once per operation in the loop below. Index 0
    // is today.
    for (int d = 0; d < kDays; ++d) days.push_back(DayText(d));
    for (int i = 0; i < kOperations; ++i) {
        const int k = (i * 7919) % kCards;
        CString id, code, name, cardID, no;
        id.Format(L"O%07d", i);
        code.Format(L"C%06d", k);
        name.Format(L"会员%06d", k);
        cardID.Format(L"K%06d", k);
        no.Format(L"8%07d", k);
        // Operation 0 falls on today, 729 on the oldest day and 730 on today again, which gives
        // each day about 1,370 of 1,000,000 operations.
        const CString& day = days[static_cast<size_t>(i % kDays)];
        // 730 is a multiple of 5, so the operations of one day share one kind: today and the days
        // 5, 10 and 15 back hold just kind 2. A change to kDays can alter that mix.
        const int kind = i % 5 == 0 ? 2 : 1;
        opt.bind(1, id);
        opt.bind(2, code);
        opt.bind(3, name);
        opt.bind(4, cardID);
        opt.bind(5, no);
        opt.bind(6, types[k % 3]);
        opt.bind(7, kind);
        opt.bind(8, day);
        opt.bind(9, kind == 2 ? 100.0 : 1.0);
        opt.bind(10, kind == 2 ? 100.0 : 0.0);
        opt.bind(11, day + L" 10:00:00");
        opt.execDML();
    }
    c.execDML(L"COMMIT");
    // Refreshes the statistics SQLite plans its queries by, so that they describe the new rows and
    // not the deleted ones.
    c.execDML(L"ANALYZE");
}

} // namespace cardbench


// Needs the database open, and deletes its existing cards, so anything that still reads those must
// run first. It also returns false when a page does not open or a list comes back empty.
bool RunCardRecordsBench(HWND hContent, CPluginMain& host)
{
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const auto t0 = cardbench::Clock::now();
    cardbench::MakeCards(db);
    std::printf("cards: %d cards and %d operations over %d days, built in %.0f ms\n", cardbench::kCards, cardbench::kOperations, cardbench::kDays,
                cardbench::Ms(cardbench::Clock::now() - t0));
    (void)hContent;
    auto* list = dynamic_cast<CCustCardListDlg*>(CVelCustomerApp::Get().LoadPluginItem(&host, L"FHYKKJL"));
    auto* records = dynamic_cast<CCustCardUsedListDlg*>(CVelCustomerApp::Get().LoadPluginItem(&host, L"FHYXFJL"));
    if (!list || !records) return false;
    list->MoveWindow(0, 0, 1100, 700);
    records->MoveWindow(0, 0, 1100, 700);

    // The text occurs in many of the numbers made above, such as C000012 and C001200.
    list->Keyword().SetWindowText(L"0012");
    int found = 0;
    const cardbench::Timing search = cardbench::Median([&] {
        list->LoadCardList();
        found = list->List().GetItemCount();
    });
    records->Kind().SetWindowTextW(L"");
    records->From().SetTime(COleDateTime::GetCurrentTime() - COleDateTimeSpan(30, 0, 0, 0));
    records->To().SetTime(COleDateTime::GetCurrentTime());
    int rows = 0;
    const cardbench::Timing month = cardbench::Median([&] {
        records->LoadRecords();
        rows = records->List().GetItemCount();
    });
    std::printf("card list keyword search:        %8.2f ms (cpu %8.2f ms)  %d cards (goal < 300 ms)\n", search.wall,
                search.cpu, found);
    std::printf("a month of operation records:    %8.2f ms (cpu %8.2f ms)  %d rows (goal < 1000 ms)\n", month.wall,
                month.cpu, rows);
    list->DestroyWindow();
    records->DestroyWindow();
    // The row counts stand outside Goal, so an empty list fails the run however fast it was.
    return vel::bench::Goal(search.wall < 300 && month.wall < 1000) && found > 0 && rows > 0;
}
