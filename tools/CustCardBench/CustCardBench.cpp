// CustCardBench [folder]: builds a shop of 100,000 customers, the first of
// them with 500 contacts and 2,000 sale lines of this year, then opens the
// retail customer card offscreen, loads that customer and saves a change;
// then gives the shop 100,000 member cards with 1,000,000 operations and
// reads one card with its history tab in the member card window. Prints the
// median times; exit code 1 when a goal is missed.
#include "BenchDatabase.h"
#include "CardRecordsBench.h"
#include "BenchFolder.h"
#include "BenchHost.h"
#include "BenchMemory.h"
#include "BenchTiming.h"
#include "CustomerApp.h"
#include "DBAdapter.h"
#include "PluginMain.h"
#include "ShopBuilder.h"
#include "Util.h"
#include "cards/CustContanct.h"
#include "cards/CustEditDlg.h"
#include "cards/CustSaleHistory.h"
#include "vipcard/VipCardDlg.h"
#include "vipcard/VipCardHisDlg.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using vel::bench::Clock;
using vel::bench::Ms;

namespace {

// Must not be below kCards, because card n is given to customer n.
const int kCustomers = vel::bench::Sized(100000, 1000);
const int kContacts = vel::bench::Sized(500, 20);
const int kSaleLines = vel::bench::Sized(2000, 50);
// Also the number of successful saves that main expects at the end.
const int kRuns = vel::bench::Sized(5, 2);
const int kCards = vel::bench::Sized(100000, 200);
// Keep this a multiple of kCards: main expects exactly kCardOpts / kCards history rows for a card,
// which is 1,000,000 / 100,000 = 10, or 1,000 / 200 = 5 with the second sizes.
const int kCardOpts = vel::bench::Sized(1000000, 1000);

// Contacts and sales are tied to the first customer by the literal code C000000 and name 客户000000.
// main loads the customer card with the same pair, so these must change together.
void MakeShop(CDBAdapter& db)
{
    CppSQLite3DB& c = db.m_db;
    c.execDML(L"BEGIN");
    CppSQLite3Statement cust = c.compileStatement(
        L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,Addr,Tel,VipTypeName,CurAmount,InitAmount,"
        L"BalanceAmount,InitBalAmount,IsDelete,IsDisable) VALUES(1,?,?,?,?,?,'零售',0,0,0,0,0,0)");
    for (int i = 0; i < kCustomers; ++i) {
        const vel::bench::BenchCustomer r = vel::bench::BenchCustomerRow(i);
        // The values go to the question marks in order, from CustCode to Tel; the other columns
        // are literals.
        cust.bindAll({r.code, r.name, r.search, r.addr, r.tel});
        cust.execDML();
    }
    CppSQLite3Statement contact = c.compileStatement(
        L"INSERT INTO T_Contact(ContactName,CompanyCode,CompanyName,ContactPhone,ContactBirth,IsSendMsg) "
        L"VALUES(?,'C000000','客户000000',?,'1990-01-01',0)");
    for (int i = 0; i < kContacts; ++i) {
        CString name, phone;
        name.Format(L"联系人%03d", i);
        phone.Format(L"139%08d", i);
        contact.bind(1, name);
        contact.bind(2, phone);
        contact.execDML();
    }
    // The year is taken from the clock so that the sales stay in the current year whenever the
    // bench runs. Left(4) relies on the date text starting with a four-digit year.
    const CString year = CUtil::COleDateTime2CString(COleDateTime::GetCurrentTime()).Left(4);
    CppSQLite3Statement bill = c.compileStatement(
        L"INSERT INTO T_Sale(SaleID,BillCode,BillDate,CompanyCode,CompanyName,IsSystem,DiscountAmount,OweAmount,CreateDate) "
        L"VALUES(?,?,?,'C000000','客户000000',0,30,0,?)");
    CppSQLite3Statement line = c.compileStatement(
        L"INSERT INTO T_SaleList(SaleID,SaleBillCode,SaleDate,CompanyCode,CompanyName,SaleCode,SaleContent,SaleCount,"
        L"SaleDiscountPrice,SaleAmount) VALUES(?,?,?,'C000000','客户000000','P1',?,1,30,30)");
    for (int b = 0; b < kSaleLines; ++b) {
        CString code, date, content;
        code.Format(L"XSD%08d", b);
        date.Format(L"%s-01-%02d", year.GetString(), 1 + b % 28);
        content.Format(L"货品%04d", b);
        bill.bind(1, b + 1);
        bill.bind(2, code);
        bill.bind(3, date);
        bill.bind(4, date + L" 10:00:00");
        bill.execDML();
        // The same b + 1 joins the line to its bill. Each bill has one line, so kSaleLines is the
        // count of both.
        line.bind(1, b + 1);
        line.bind(2, code);
        line.bind(3, date);
        line.bind(4, content);
        line.execDML();
    }
    c.execDML(L"COMMIT");
    c.execDML(L"ANALYZE");
}

// Cards of the first customers, ten operations each, spread over two years.
void MakeCards(CDBAdapter& db)
{
    CppSQLite3DB& c = db.m_db;
    // One transaction for both tables, because a commit per row would make a million inserts very
    // slow.
    c.execDML(L"BEGIN");
    CppSQLite3Statement card = c.compileStatement(
        L"INSERT INTO T_VipCard(CardID,CustCode,CustName,CardNo,CardName,DiscountRate,CardType,ShopName,AddAmount,"
        L"FreeAmount,UsedAmount,LeaveAmount,StartDate,EndDate,Status,CreateDate,UpdateDate) VALUES(?,?,?,?,'储值卡',1,1024,"
        L"'总店',1000,0,100,900,'2025-01-01','2030-12-31',1,'2025-01-01 10:00:00','2025-01-01 10:00:00')");
    for (int i = 0; i < kCards; ++i) {
        CString id, code, name, no;
        id.Format(L"CARD%07d", i);
        code.Format(L"C%06d", i);
        name.Format(L"客户%06d", i);
        no.Format(L"88%08d", i);
        card.bind(1, id);
        card.bind(2, code);
        card.bind(3, name);
        card.bind(4, no);
        card.execDML();
    }
    CppSQLite3Statement opt = c.compileStatement(
        L"INSERT INTO T_VipCardOptList(OptID,CustCode,CustName,CardID,CardNo,CardType,OptType,OptDate,ShopName,AddAmount,"
        L"FreeAmount,StartDate,EndDate,BillAmount,Discount,GetAmount,UserName,Remark,IsTongji,IsDelete,CreateDate,"
        L"UpdateDate) VALUES(?,?,?,?,?,1024,?,?,'总店',10,0,'2025-01-01','2030-12-31',10,1,10,'老板','',1,0,?,?)");
    const int perCard = kCardOpts / kCards;
    for (int i = 0; i < kCardOpts; ++i) {
        // With 100,000 cards, card 5 owns operations 5, 100005, 200005 and so on up to 900005, so
        // reading its history has to gather rows that lie far apart.
        const int n = i % kCards; // a card's operations are spread through the table
        CString optID, id, code, name, no, date;
        optID.Format(L"OPT%08d", i);
        id.Format(L"CARD%07d", n);
        code.Format(L"C%06d", n);
        name.Format(L"客户%06d", n);
        no.Format(L"88%08d", n);
        // i / kCards is the round, 0 to 9 at full size. It moves the month on by one and switches
        // the year, so a card's dates run 2025-01, 2026-02, 2025-03 and so on to 2026-10. The day
        // depends on the card alone: card 29 gets day 2.
        date.Format(L"%04d-%02d-%02d", 2025 + (i / kCards) % 2, 1 + (i / kCards) % 12, 1 + n % 28);
        opt.bind(1, optID);
        opt.bind(2, code);
        opt.bind(3, name);
        opt.bind(4, id);
        opt.bind(5, no);
        // A card's first operation has type 0; after that the types alternate, 2 in round 1, 1 in
        // round 2.
        opt.bind(6, i < kCards ? 0 : 1 + (i / kCards) % 2);
        opt.bind(7, date);
        opt.bind(8, date + L" 10:00:00");
        opt.bind(9, date + L" 10:00:00");
        opt.execDML();
    }
    (void)perCard;
    c.execDML(L"COMMIT");
    c.execDML(L"ANALYZE");
}

// Ties each measurement to kRuns. The check of saved against kRuns in main counts on the callback
// running exactly that often.
double Median(const std::function<void()>& run) { return vel::bench::MedianMs(kRuns, run); }

} // namespace

int main(int argc, char** argv)
{
    // Qt chooses its platform plugin while QApplication is constructed, so this must be set before
    // it. With offscreen no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string folder = vel::bench::PrepareProgramFolder(argc, argv, "custcardbench");
    if (folder.empty()) return 2;
    // Must succeed before the adapter is fetched and the shop is filled.
    if (!vel::bench::StartBossDatabase(folder)) return 2;
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const auto t0 = Clock::now();
    MakeShop(db);
    std::printf("shop: %d customers, one with %d contacts and %d sale lines, built in %.0f ms\n", kCustomers, kContacts,
                kSaleLines, Ms(Clock::now() - t0));

    CWnd content;
    content.CreateEx(0, nullptr, L"content", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 800, nullptr, nullptr);
    CUtil::SetVelMainDlgHwnd(content.GetSafeHwnd());
    vel::bench::CQuietBenchHost host;
    host.m_hMainWnd = content.GetSafeHwnd();
    auto* card = dynamic_cast<CCustEditDlg*>(CVelCustomerApp::Get().LoadPluginItem(&host, L"FKHGLXZ01"));
    if (!card) return 2;
    card->MoveWindow(0, 0, 1100, 700);

    // Kept as named strings because the command below receives raw pointers to their text, cast to
    // integers; the buffers must outlive each call.
    const CString verb = L"Modify", name = L"客户000000", code = L"C000000";
    int contacts = 0, lines = 0;
    const double load = Median([&] {
        card->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(verb.GetString()), reinterpret_cast<INT_PTR>(name.GetString()),
                            reinterpret_cast<INT_PTR>(code.GetString()));
        contacts = card->Contacts().List().GetItemCount();
        lines = card->SalePage().List().GetItemCount();
    });
    int run = 0;
    int saved = 0;
    const double save = Median([&] {
        CString addr;
        // A new address in each run, 新地址1, 新地址2 and so on, so that each save has a changed value
        // to write.
        addr.Format(L"新地址%d", ++run);
        card->SetText(CCustEditDlg::IDC_ADDR, addr);
        // The results are added up and compared with kRuns at the end, so each save has to return
        // 1 for the bench to pass.
        saved += card->SaveCustInfo(0);
    });

    // The navigation list and the sale history are timed here by themselves, after the load and
    // save runs. Their medians are not parts cut out of those figures and need not add up to them.
    const double nav = Median([&] { card->LoadNavList(); });
    const double history = Median([&] { card->SalePage().RefreshList(); });
    std::printf("  of which navigation list:            %8.2f ms\n", nav);
    std::printf("  of which sale history page:          %8.2f ms\n", history);
    std::printf("card load (500 contacts, 2,000 lines): %8.2f ms  %d contacts %d lines (goal < 200 ms)\n", load, contacts,
                lines);
    std::printf("card save (navigation list included):  %8.2f ms  %d of %d saved (goal < 300 ms)\n", save, saved, kRuns);
    card->DestroyWindow();

    const auto c0 = Clock::now();
    // The member cards are added after the customer card has been measured and closed, so its
    // times are taken without these rows in the shop.
    MakeCards(db);
    std::printf("cards: %d cards with %d operations, built in %.0f ms\n", kCards, kCardOpts, Ms(Clock::now() - c0));
    auto* cards = dynamic_cast<CVipCardDlg*>(CVelCustomerApp::Get().LoadPluginItem(&host, L"FHYK01"));
    if (!cards) return 2;
    cards->MoveWindow(0, 0, 1100, 700);
    int rows = 0, read = 0;
    const double cardRead = Median([&] {
        // Another card each time: nothing of the last read is reused.
        CString no;
        // At full size the runs read card 8800004242, then 8800005242, and so on. The remainder
        // keeps the number among the cards that were made.
        no.Format(L"88%08d", (4242 + 1000 * read++) % kCards);
        cards->CardBox().SetWindowTextW(no);
        cards->ReadCard();
        rows = cards->History().List().GetItemCount();
    });
    // Reloads the history of the card read last, without the card lookup.
    const double hisOnly = Median([&] { cards->History().LoadHistory(); });
    std::printf("  of which history tab:                %8.2f ms\n", hisOnly);
    std::printf("card read with its history (%d rows):  %8.2f ms  (goal < 300 ms)\n", rows, cardRead);
    cards->DestroyWindow();
    // This part deletes the cards and operations made above and builds its own, so it has to come
    // after the last read in the member card window.
    const bool records = RunCardRecordsBench(content.GetSafeHwnd(), host);
    content.DestroyWindow();
    const bool lean = vel::bench::ReportPeakResident();
    // Besides the time goals, each save must have succeeded and the last card read must show its
    // exact number of operations; a fast read with missing rows fails. The records part and the
    // memory report must pass too.
    return vel::bench::Goal(load < 200 && save < 300 && cardRead < 300) && saved == kRuns && rows == kCardOpts / kCards &&
                   records && lean
               ? 0
               : 1;
}
