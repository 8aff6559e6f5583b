// SupplierListBench [folder]: builds a shop of 10,000 suppliers in 20
// categories, each with a contact and two open communication records, then
// opens the supplier list offscreen and times filling it with every
// supplier, a search, a search that finds nothing and the categories'
// filter, then opens the supplier card on a supplier and saves it from the
// card (each save refills the card's navigator from every supplier), and
// prints the median times. Exit code 1 when a goal is missed.
#include "BenchDatabase.h"
#include "BenchFolder.h"
#include "BenchHost.h"
#include "BenchMemory.h"
#include "BenchTiming.h"
#include "DBAdapter.h"
#include "PluginMain.h"
#include "SuppListDlg.h"
#include "cards/SuppEditDlg.h"
#include "SupplierApp.h"
#include "Util.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using vel::bench::Clock;
using vel::bench::Ms;

namespace {

// Keep this a multiple of kCategories: main expects exactly 3 * kSuppliers / kCategories rows for
// three categories, which is 1500 of 10,000 suppliers or 30 of 200.
const int kSuppliers = vel::bench::Sized(10000, 200);
constexpr int kCategories = 20;
const int kRuns = vel::bench::Sized(7, 2);

// Wraps around, so any supplier number gives a category: 25 gives the name ending in 05. The
// category rows and the suppliers both take their text from here, which keeps the names equal.
CString Category(int i)
{
    CString s;
    s.Format(L"类别%02d", i % kCategories);
    return s;
}

// Writes everything in one transaction, since a commit for each row would make the building far
// slower. The texts are made from the supplier's number, so main can work out which rows a search
// must find and which name belongs to which code.
void MakeShop(CDBAdapter& db)
{
    CppSQLite3DB& c = db.m_db;
    c.execDML(L"BEGIN");
    CppSQLite3Statement level = c.compileStatement(L"INSERT INTO T_VipLevelSet(LevelName,LevelType,SearchCode) VALUES(?,2,?)");
    for (int i = 0; i < kCategories; ++i) {
        level.bind(1, Category(i));
        level.bind(2, CUtil::GetFirstLetter(Category(i)));
        level.execDML();
    }
    // The bound values start at CustCode, because CustType is fixed at 2; the last three columns
    // are fixed at 0.
    CppSQLite3Statement sup = c.compileStatement(
        L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,Addr,Tel,QQ,Remark,ContactList,VipTypeName,"
        L"CurAmount,InitAmount,BalanceAmount,InitBalAmount,IsDelete,IsDisable) VALUES(2,?,?,?,?,?,?,?,?,?,?,?,?,0,0,0)");
    CppSQLite3Statement contact =
        c.compileStatement(L"INSERT INTO T_Contact(ContactName,CompanyCode,CompanyName,ContactPhone) VALUES(?,?,?,?)");
    CppSQLite3Statement comm = c.compileStatement(
        L"INSERT INTO T_Communicate(CompanyCode,CompanyName,ContactID,ContactName,ContactTel,ComDate,ComContent,Status) "
        L"VALUES(?,?,0,'','','2024-05-01','回访',0)");
    for (int i = 0; i < kSuppliers; ++i) {
        CString code, name, search, addr, tel, qq, contactName;
        code.Format(L"S%05d", i);
        // Five digits with leading zeros matter for the search in main: four digits after the
        // prefix leave one open, so they match ten names, such as 09990 to 09999. The contact
        // names have another prefix and can't add matches.
        name.Format(L"供应商%05d", i);
        search.Format(L"gys%05d", i);
        addr.Format(L"佛山市南海区%d号", i);
        tel.Format(L"139%08d", i);
        qq.Format(L"%d", 100000 + i);
        contactName.Format(L"联系人%05d", i);
        sup.bind(1, code);
        sup.bind(2, name);
        sup.bind(3, search);
        sup.bind(4, addr);
        sup.bind(5, tel);
        sup.bind(6, qq);
        sup.bind(7, i % 10 == 0 ? L"月结" : L"");
        sup.bind(8, contactName);
        sup.bind(9, Category(i));
        // The three amounts repeat in cycles of 9, 4 and 3, so zero and other values mix. Supplier
        // 13 gets 40, 1 and 5.
        sup.bind(10, 10.0 * (i % 9));
        sup.bind(11, 1.0 * (i % 4));
        sup.bind(12, 5.0 * (i % 3));
        sup.execDML();
        contact.bind(1, contactName);
        contact.bind(2, code);
        contact.bind(3, name);
        contact.bind(4, tel);
        contact.execDML();
        for (int k = 0; k < 2; ++k) {
            comm.bind(1, code);
            comm.bind(2, name);
            comm.execDML();
        }
    }
    c.execDML(L"COMMIT");
    // Gives SQLite's planner statistics of the filled tables, so it chooses its query plans by
    // their real sizes.
    c.execDML(L"ANALYZE");
}

// The card check at the end needs run to be called exactly kRuns times, as it compares the number
// of saves and the last remark with kRuns.
double Median(const std::function<void()>& run) { return vel::bench::MedianMs(kRuns, run); }

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string folder = vel::bench::PrepareProgramFolder(argc, argv, "supplierlistbench");
    if (folder.empty()) return 2;
    if (!vel::bench::StartBossDatabase(folder)) return 2;
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const auto t0 = Clock::now();
    MakeShop(db);
    std::printf("shop: %d suppliers in %d categories, built in %.0f ms\n", kSuppliers, kCategories,
                Ms(Clock::now() - t0));

    CWnd content;
    // The window the pages are shown in; the host gets its handle before the first page is loaded.
    content.CreateEx(0, nullptr, L"content", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 800, nullptr, nullptr);
    vel::bench::CQuietBenchHost host;
    host.m_hMainWnd = content.GetSafeHwnd();
    const auto o0 = Clock::now();
    // The cast gives null both when nothing was loaded and when the page is of another class;
    // either ends the run with code 2.
    auto* list = dynamic_cast<CSuppListDlg*>(CVelSupplierApp::Get().LoadPluginItem(&host, L"FGYSLB01"));
    if (!list) return 2;
    const double open = Ms(Clock::now() - o0);
    int rows = 0, found = 0, none = 0, picked = 0;
    // The empty search text asks for every supplier. The row count is kept from the last run and
    // checked at the end.
    const double fill = Median([&] {
        list->LoadSupplierList(CString());
        rows = list->List().GetRecordCount();
    });
    const double search = Median([&] {
        // Ten names: the last ten of the shop, or ten of the small one.
        list->LoadSupplierList(vel::bench::Quick() ? L"供应商0001" : L"供应商0999");
        found = list->List().GetRecordCount();
    });
    // No text written by MakeShop contains this one, so the list must end up empty.
    const double miss = Median([&] {
        list->LoadSupplierList(L"没有这个");
        none = list->List().GetRecordCount();
    });
    // Set only now, because the filter stays in the window and would narrow the earlier
    // measurements too. The empty search text below then leaves the categories as the only
    // condition.
    list->Category().SetWindowTextW(L"类别01,类别02,类别03");
    const double categories = Median([&] {
        list->LoadSupplierList(CString());
        picked = list->List().GetRecordCount();
    });

    std::printf("supplier list open (filled once):  %8.2f ms  %6d rows\n", open, kSuppliers);
    std::printf("supplier list fill (all):          %8.2f ms  %6d rows  (goal < 500 ms)\n", fill, rows);
    std::printf("supplier list search:              %8.2f ms  %6d rows  (goal < 200 ms)\n", search, found);
    std::printf("supplier list search, no match:    %8.2f ms  %6d rows  (goal < 200 ms)\n", miss, none);
    std::printf("supplier list, three categories:   %8.2f ms  %6d rows  (goal < 500 ms)\n", categories, picked);
    list->DestroyWindow();

    // The card: opened through the entry on a supplier, then saved from it.
    CString name, code;
    name.Format(L"供应商%05d", kSuppliers / 2);
    code.Format(L"S%05d", kSuppliers / 2);
    // The card gets the verb, name and code as bare pointers in integers, so these strings must
    // live, unchanged, until each OnHostCommand call returns.
    const CString verb = L"Modify";
    int navigated = 0;
    // Each run loads a new card, fills it and destroys it, so the time covers all three.
    const double cardOpen = Median([&] {
        auto* card = dynamic_cast<CSuppEditDlg*>(CVelSupplierApp::Get().LoadPluginItem(&host, L"FXJGYS01"));
        if (!card) return;
        card->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(verb.GetString()),
                            reinterpret_cast<INT_PTR>(name.GetString()), reinterpret_cast<INT_PTR>(code.GetString()));
        // Shows that the card really took the supplier over; a card that stayed empty would be
        // fast as well.
        navigated = card->Text(CSuppEditDlg::IDC_NAME) == name ? 1 : 0;
        card->DestroyWindow();
    });
    // One card stays open for all the saves, so loading it isn't part of their time.
    auto* card = dynamic_cast<CSuppEditDlg*>(CVelSupplierApp::Get().LoadPluginItem(&host, L"FXJGYS01"));
    if (!card) return 2;
    card->OnHostCommand(101, 0, reinterpret_cast<INT_PTR>(verb.GetString()), reinterpret_cast<INT_PTR>(name.GetString()),
                        reinterpret_cast<INT_PTR>(code.GetString()));
    int saves = 0, round = 0;
    const double cardSave = Median([&] {
        CString remark;
        // The remark differs in each run, so each save has a change to write, and the text of the
        // last one can be recognised in the database.
        remark.Format(L"第%d次", ++round);
        card->GetDlgItem(CSuppEditDlg::IDC_REMARK)->SetWindowText(remark);
        // Adds up the return values: the sum equals kRuns when each save returns 1.
        saves += card->SaveSupplierCard(1);
    });
    CString sql;
    sql.Format(L"SELECT Remark FROM T_Customer WHERE CustCode='%s'", code.GetString());
    CString last;
    last.Format(L"第%d次", kRuns);
    // Read back from the table rather than the card, so it proves that the last save arrived
    // there.
    const bool stored = db.ExecForScalarStr(sql) == last;
    std::printf("supplier card open on a supplier:  %8.2f ms  (goal < 300 ms)\n", cardOpen);
    std::printf("supplier card save:                %8.2f ms  (goal < 300 ms)\n", cardSave);
    card->DestroyWindow();
    content.DestroyWindow();
    const bool lean = vel::bench::ReportPeakResident();
    // Wrong results fail the run even when the times are good, since a list that loads too little
    // would look fast.
    const bool right = rows == kSuppliers && found == 10 && none == 0 && picked == 3 * kSuppliers / kCategories &&
                       navigated == 1 && saves == kRuns && stored;
    if (!right) std::printf("unexpected row counts\n");
    return vel::bench::Goal(fill < 500 && search < 200 && miss < 200 && categories < 500 && cardOpen < 300 &&
                            cardSave < 300) &&
                   lean && right
               ? 0
               : 1;
}
