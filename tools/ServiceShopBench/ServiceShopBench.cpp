// ServiceShopBench [folder]: builds a service shop of 1,000 customers and
// 10,000 course cards with 10 service records each over 2023 (or copies the
// one kept in VEL_BENCH_SHOP), opens the service record page offscreen and
// times its fill with the whole year (100,000 rows) and with one month;
// then a card's records and the in-use test of a service item, the reads
// that saving and deleting make; then the opened-card list's window over
// 100,000 cards, filled for the year and for a month beside its query
// alone; then the care centre's communication log filled with 100,000
// records, the whole year and one customer's. Each record-list time stands
// beside the same rows read in plain SQLite, and the query plans are
// printed. Exit code 1 when a goal is missed or the process grew past its
// memory goal.
#include "BenchDatabase.h"
#include "BenchFolder.h"
#include "BenchHost.h"
#include "BenchMemory.h"
#include "BenchTiming.h"
#include "CustomerApp.h"
#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "ReportShop.h"
#include "Util.h"
#include "care/CustCareCenterComunicateDlg.h"
#include "service/CSRecordListDlg.h"
#include "service/CustNewCardList.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace vel::bench;

namespace {

const int kServiceCards = Sized(10000, 100);

void MakeServiceShop(CDBAdapter& db)
{
    CppSQLite3DB& c = db.m_db;
    c.execDML(L"BEGIN");
    CppSQLite3Statement cust = c.compileStatement(
        L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,IsDelete,IsDisable) VALUES (1,?,?,?,0,0)");
    for (int i = 1; i <= 1000; ++i) {
        CString code, name;
        code.Format(L"%d", i);
        name.Format(L"顾客%d", i);
        cust.bind(1, code);
        cust.bind(2, name);
        cust.bind(3, L"gk" + code);
        cust.execDML();
    }
    MakeCare(c, kServiceCards);
    c.execDML(L"COMMIT");
    c.execDML(L"ANALYZE");
}

void PrintPlan(const wchar_t* what, const CString& sql)
{
    CppSQLite3Query plan = CDBAdapter::GetInstance()->ExecQuery(L"EXPLAIN QUERY PLAN " + sql);
    for (; !plan.eof(); plan.nextRow())
        std::printf("plan of %s: %s\n", CString(what).ToUtf8().c_str(), CString(plan.getStringField(3, L"")).ToUtf8().c_str());
}

// More cards, without records, until the shop holds the card list's 100,000
// (a copied shop may hold them already).
void MakeMoreCards(CDBAdapter& db, int total)
{
    CppSQLite3DB& c = db.m_db;
    const int have = c.execScalar(L"SELECT COUNT(*) FROM T_CustSerCard");
    if (have >= total) return;
    // Opened over 2023, every fourth one owing 100, some used up.
    CString sql;
    sql.Format(L"WITH RECURSIVE n(i) AS (SELECT %d UNION ALL SELECT i+1 FROM n WHERE i<%d) "
               L"INSERT INTO T_CustSerCard(CSCID,CustID,SerCardType,BillCode,ProdID,ProdItemID,ServiceContent,StartDate,"
               L"EndDate,TotalTime,UsedTime,SalePrice,DiscountPrice,GetAmount,OweAmount,AdviserID,UserID,Status,CreateDate) "
               L"SELECT printf('CSM%%029d',i),1+i%%1000,1,printf('KM2023%%06d',i),'SVB1','','十次',"
               L"date('2023-01-01','+'||(i%%365)||' days'),'2030-12-31',10,i%%11,300,300,"
               L"CASE WHEN i%%4 THEN 300 ELSE 200 END,CASE WHEN i%%4 THEN 0 ELSE 100 END,2,1,1,"
               L"date('2023-01-01','+'||(i%%365)||' days') FROM n",
               have, total - 1);
    c.execDML(sql);
    c.execDML(L"ANALYZE");
}

// The median of the runs of one step.
double Time(const std::function<void()>& step)
{
    std::vector<double> ms;
    for (int i = 0; i < TimedRuns(); ++i) {
        const auto t = Clock::now();
        step();
        ms.push_back(Ms(Clock::now() - t));
    }
    return Median(ms);
}

// All the rows of a query read in plain SQLite: what the page's fill stands beside.
double PlainRead(const CString& sql)
{
    return Time([&] {
        CppSQLite3Query q = CDBAdapter::GetInstance()->ExecQuery(sql);
        for (; !q.eof(); q.nextRow())
            for (int f = 0; f < q.numFields(); ++f) (void)q.getStringField(f, L"");
    });
}

// Communication records until the shop holds the log's 100,000, spread
// over the 1,000 customers and 2023, every other one still pending.
void MakeCommunications(CDBAdapter& db, int total)
{
    CppSQLite3DB& c = db.m_db;
    const int have = c.execScalar(L"SELECT COUNT(*) FROM T_Communicate");
    if (have >= total) return;
    CString sql;
    sql.Format(L"WITH RECURSIVE n(i) AS (SELECT %d UNION ALL SELECT i+1 FROM n WHERE i<%d) "
               L"INSERT INTO T_Communicate(FileKey,CompanyCode,CompanyName,ContactID,ContactName,ContactTel,EmployeeID,"
               L"EmployeeName,ComContent,ComDate,ComAfter,Status,CreateDate) "
               L"SELECT printf('CK%%030d',i),''||(1+i%%1000),'顾客'||(1+i%%1000),0,'联系人'||(i%%7),'1390000'||(i%%10000),1,"
               L"'小李','约好下周送样品，再谈价格'||i,date('2023-01-01','+'||(i%%365)||' days'),'',i%%2,"
               L"date('2023-01-01','+'||(i%%365)||' days') FROM n",
               have, total - 1);
    c.execDML(sql);
    c.execDML(L"ANALYZE");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string folder = PrepareProgramFolder(argc, argv, "serviceshopbench");
    if (folder.empty()) return 2;
    const auto t0 = Clock::now();
    bool opened = false;
    const bool built = StartShop(folder, MakeServiceShop, opened);
    if (!opened) return 2;
    CUtil::CreateMemoryMapping(L"_CURLOGIN", L"1");
    CUtil::CreateMemoryMapping(L"_ISADMIN", L"1");
    CDBAdapter& db = *CDBAdapter::GetInstance();
    const int records = db.m_db.execScalar(L"SELECT COUNT(*) FROM T_CSRecords");
    std::printf("shop: %d course cards, %d service records, %s in %.0f ms\n", kServiceCards, records,
                built ? "built" : "copied", Ms(Clock::now() - t0));
    // For a comparison: the records without the indexes of their date, card and item.
    if (std::getenv("VEL_BENCH_NO_RECORDINDEXES")) {
        for (const wchar_t* index : {L"CSRECORDS_DATEINDEX", L"CSRECORDS_CARDINDEX", L"CSRECORDS_SERVICEINDEX"})
            db.ExecDML(CString(L"DROP INDEX IF EXISTS ") + index);
        std::printf("without the indexes of the records' date, card and item\n");
    }
    const CString yearSql = L"SELECT * FROM T_CSRecords WHERE DoneDate>='2023-01-01' AND DoneDate<='2023-12-31'";
    const CString monthSql = L"SELECT * FROM T_CSRecords WHERE DoneDate>='2023-05-01' AND DoneDate<='2023-05-31'";
    const CString cardSql = L"SELECT COUNT(*) FROM T_CSRecords WHERE CSCID='CSC00000000000000000000000000042'";
    const CString usedSql = L"SELECT COUNT(*) FROM T_CSRecords WHERE ServiceID='SVB1'";
    PrintPlan(L"a month", monthSql);
    PrintPlan(L"a card's records", cardSql);
    PrintPlan(L"the in-use test", usedSql);

    CWnd content;
    content.CreateEx(0, nullptr, L"content", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 800, nullptr, nullptr);
    CQuietBenchHost host;
    host.m_hMainWnd = content.GetSafeHwnd();
    auto* list = dynamic_cast<CCSRecordListDlg*>(CVelCustomerApp::Get().LoadPluginItem(&host, L"FFWJL"));
    if (!list) return 2;
    ReportPeakResident("after opening the list");
    list->MoveWindow(0, 0, 1200, 800);
    list->ShowWindow(SW_SHOW);

    struct Fill {
        const char* what;
        COleDateTime from, to;
        CString plain;
        double ms = 0, plainMs = 0;
        int rows = 0;
    } fills[] = {{"the year", COleDateTime(2023, 1, 1, 0, 0, 0), COleDateTime(2023, 12, 31, 0, 0, 0), yearSql},
                 {"a month", COleDateTime(2023, 5, 1, 0, 0, 0), COleDateTime(2023, 5, 31, 0, 0, 0), monthSql}};
    bool ok = true;
    for (Fill& f : fills) {
        list->From().SetTime(f.from);
        list->To().SetTime(f.to);
        f.ms = Time([&] {
            list->Search();
            list->List().UpdateWindow();
        });
        f.rows = list->List().GetItemCount();
        f.plainMs = PlainRead(f.plain);
        ok = ok && f.rows > 0;
    }
    for (const Fill& f : fills) {
        std::printf("service record list, %-9s %8.2f ms  %6d rows  plain SQLite %7.2f ms  ratio %5.1f\n", f.what, f.ms,
                    f.rows, f.plainMs, f.plainMs > 0 ? f.ms / f.plainMs : 0.0);
    }
    ok = Report("service record list filled with the year (100,000 records)", fills[0].ms, 1000) && ok;

    CCustomerBLL bll;
    const double cardMs = Time([&] { (void)db.m_db.execScalar(cardSql); });
    const double usedMs = Time([&] { (void)bll.IsServiceUsed(L"SVB1"); });
    Info("a card's records counted", cardMs);
    Info("a service item's in-use test", usedMs);
    ok = Goal(cardMs < 5 && usedMs < 5) && ok;
    list->DestroyWindow();
    content.DestroyWindow();

    // The opened-card list (FKKJL) over 100,000 cards: its window filled with
    // the year and with a month, beside its query with every row read.
    const int cards = Sized(100000, 1000);
    MakeMoreCards(db, cards);
    CWnd cardContent;
    cardContent.CreateEx(0, nullptr, L"content", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 800, nullptr, nullptr);
    host.m_hMainWnd = cardContent.GetSafeHwnd();
    auto* cardList = dynamic_cast<CCustNewCardList*>(CVelCustomerApp::Get().LoadPluginItem(&host, L"FKKJL"));
    if (!cardList) return 2;
    cardList->MoveWindow(0, 0, 1200, 800);
    cardList->ShowWindow(SW_SHOW);
    struct CardFill {
        const char* what;
        COleDateTime from, to;
        const wchar_t *fromText, *toText;
        double ms = 0, queryMs = 0;
        int rows = 0;
    } cardFills[] = {{"the year", COleDateTime(2023, 1, 1, 0, 0, 0), COleDateTime(2023, 12, 31, 0, 0, 0), L"2023-01-01",
                      L"2023-12-31"},
                     {"a month", COleDateTime(2023, 5, 1, 0, 0, 0), COleDateTime(2023, 5, 31, 0, 0, 0), L"2023-05-01",
                      L"2023-05-31"}};
    for (CardFill& f : cardFills) {
        cardList->From().SetTime(f.from);
        cardList->To().SetTime(f.to);
        f.ms = Time([&] {
            cardList->LoadCardList();
            cardList->List().UpdateWindow();
        });
        f.rows = cardList->List().GetItemCount();
        f.queryMs = Time([&] {
            CppSQLite3Query q = bll.GetOpenedCardList(f.fromText, f.toText, L"", L"", L"", 0);
            for (; !q.eof(); q.nextRow())
                for (int k = 0; k < q.numFields(); ++k) (void)q.getStringField(k, L"");
        });
        std::printf("opened-card list, %-9s %8.2f ms  %6d rows  its query alone %7.2f ms\n", f.what, f.ms, f.rows,
                    f.queryMs);
        ok = ok && f.rows > 0;
    }
    ReportPeakResident("after filling the card list");
    cardList->DestroyWindow();
    cardContent.DestroyWindow();
    PrintPlan(L"the opened-card list, a month",
              L"SELECT * FROM T_CustSerCard A WHERE A.SerCardType=1 AND A.StartDate BETWEEN '2023-05-01' AND '2023-05-31'");
    ok = Report("opened-card list filled with the year (100,000 cards)", cardFills[0].ms, 1000) && ok;

    // The care centre's communication log: the page's fill with the year,
    // and one customer's records as its tree picks them.
    const int comms = Sized(100000, 1000);
    MakeCommunications(db, comms);
    {
        CWnd logHost;
        logHost.CreateEx(0, nullptr, L"content", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 800, nullptr, nullptr);
        CQuietBenchHost careHost;
        careHost.m_hMainWnd = logHost.GetSafeHwnd();
        auto* log = dynamic_cast<CCustCareCenterComunicateDlg*>(CVelCustomerApp::Get().LoadPluginItem(&careHost, L"FKHGTGL"));
        if (!log) return 2;
        log->MoveWindow(0, 0, 1200, 800);
        log->ShowWindow(SW_SHOW);
        log->From().SetTime(COleDateTime(2023, 1, 1, 0, 0, 0));
        log->To().SetTime(COleDateTime(2023, 12, 31, 0, 0, 0));
        const double logMs = Time([&] {
            log->LoadList();
            log->List().UpdateWindow();
        });
        const int logRows = log->List().GetItemCount();
        const CString logSql = L"SELECT * FROM T_Communicate WHERE +ComDate>='2023-01-01' AND +ComDate<='2023-12-31 23:59:59' "
                               L"ORDER BY CompanyName,ComDate DESC,ID DESC";
        const double logPlain = PlainRead(logSql);
        std::printf("communication log, the year %8.2f ms  %6d rows  plain SQLite %7.2f ms  ratio %5.1f\n", logMs, logRows,
                    logPlain, logPlain > 0 ? logMs / logPlain : 0.0);
        ok = ok && logRows == comms;
        const int custID = db.m_db.execScalar(L"SELECT ID FROM T_Customer WHERE CustCode='42'");
        int custRows = 0;
        const double custMs = Time([&] {
            custRows = 0;
            CppSQLite3Query q = bll.GetCommunicateListFiltered(custID, L"2023-01-01", L"2023-12-31", L"", -1);
            for (; !q.eof(); q.nextRow(), ++custRows)
                for (int k = 0; k < q.numFields(); ++k) (void)q.getStringField(k, L"");
        });
        std::printf("communication log, one customer's year %8.2f ms  %6d rows\n", custMs, custRows);
        ok = ok && custRows > 0;
        PrintPlan(L"the communication log, one customer",
                  L"select * from T_Communicate where CompanyCode='42' AND +ComDate>='2023-01-01' order by CompanyName");
        PrintPlan(L"the communication log, a month",
                  L"select * from T_Communicate where +ComDate>='2023-05-01' AND +ComDate<='2023-05-31 23:59:59' order by "
                  L"CompanyName");
        log->From().SetTime(COleDateTime(2023, 5, 1, 0, 0, 0));
        log->To().SetTime(COleDateTime(2023, 5, 31, 0, 0, 0));
        const double monthMs = Time([&] {
            log->LoadList();
            log->List().UpdateWindow();
        });
        std::printf("communication log, a month %8.2f ms  %6d rows\n", monthMs, log->List().GetItemCount());
        Info("communication log filled with a month", monthMs);
        ok = Report("communication log filled with the year (100,000 records)", logMs, 1000) && ok;
        Info("one customer's communication records", custMs);
        log->DestroyWindow();
        logHost.DestroyWindow();
    }
    const bool lean = ReportPeakResident();
    return ok && lean ? 0 : 1;
}
