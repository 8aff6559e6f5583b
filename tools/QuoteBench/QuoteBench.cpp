// QuoteBench [folder]: builds a shop of 100,000 products and 10,000
// quotations of 20 lines (5,000 of them in May 2024, the others a year
// earlier) for 1,000 customers, opens the quotation list offscreen in its
// line view on May 2024 and times its fill; then times the last quoted price
// of a product for a customer whose prices are the ones quoted to him, as
// every line entered for him asks it. Prints medians (wall and processor
// time) and the peak resident memory; exit code 1 when a goal is missed.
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
#include "order/SaleOfferBillList.h"

#include <QApplication>

#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

using namespace vel::bench;

namespace {

// Fills a SQLite shop with generated quotations and measures two readers of them, the list page
// and the price lookup, in one process. MakeQuoteShop is handed to StartShop as the callback that
// writes the data; main then loads the page through a stub host, refreshes it repeatedly and
// afterwards calls the price lookup with customers and products read back from the stored lines.
// The generator and the checks share the constants below, so the expected row count follows from
// them. Timings, row count, prices found and peak memory are all joined into the exit code.
const int kCustomers = Sized(1000, 50);
const int kOffers = Sized(10000, 100);
constexpr int kOfferLines = 20;

// Stands in for the main program: it answers 0 to whatever a page asks, so no command leads to
// further work inside a timed stretch.
class CBenchHost : public CPluginMain {
public:
    int OnPluginCommand(int, INT_PTR, INT_PTR, INT_PTR, INT_PTR) override { return 0; }
};

// Counts the processor time of the whole process, so work on other threads is included and a
// difference can exceed the wall time. Only differences between two calls mean anything; 2 s and
// 500,000,000 ns give 2500 ms.
double CpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// The customer table, the price settings and the quotations all take the name from here. The price
// lookup is given the name found on a quotation line, so the spelling has to be identical in each.
CString CustName(int c)
{
    CString s;
    s.Format(L"客户%d", c);
    return s;
}

// The products, the customers (prices by the last quotation) and the
// quotations, written straight into the tables.
void MakeQuoteShop(CDBAdapter& db)
{
    CppSQLite3DB& c = db.m_db;
    // One transaction around all the inserts; otherwise SQLite would commit each of the 200,000
    // and more rows by itself. MakeProducts runs inside it and so cannot begin one of its own.
    c.execDML(L"BEGIN");
    MakeProducts(c);
    CppSQLite3Statement cust = c.compileStatement(
        L"INSERT INTO T_Customer(CustType,CustCode,CustName,SearchCode,VipTypeName,Tel,IsDelete,IsDisable) "
        L"VALUES(1,?,?,'kh','零售','555',0,0)");
    CppSQLite3Statement price = c.compileStatement(
        L"INSERT INTO T_CustomerPriceSet(CompanyType,CompanyCode,CompanyName,CompanySaleType,PriceSet,DiscountRate) "
        L"VALUES(1,?,?,1,4,1)");
    for (int i = 0; i < kCustomers; ++i) {
        CString code;
        code.Format(L"C%04d", i);
        cust.bind(1, code);
        cust.bind(2, CustName(i));
        cust.execDML();
        price.bind(1, code);
        price.bind(2, CustName(i));
        price.execDML();
    }
    CppSQLite3Statement head = c.compileStatement(
        L"INSERT INTO T_SaleOfferMain(BillCode,BillType,BillDate,CompanyCode,CompanyName,BillStatus,BillAmount,"
        L"DiscountAmount,DiscountRate,UserID,UserName,Remark,SendAddr,FileKey,ClientBillCode,ClientNo,CreateDate,"
        L"LastUpdateDate) VALUES(?,1,?,?,?,1,600,600,1,1,'老板','','东街',?,?,'M01',?,?)");
    CppSQLite3Statement line = c.compileStatement(
        L"INSERT INTO T_SaleOfferItem(SaleID,BillCode,CompanyCode,CompanyName,ProdID,ProdItemID,ProdName,"
        L"ProdSearchCode,ProdProperty,ProdUnitCode,ProdShowUnitCode,Coefficient,ProdCount,ProdShowCount,ProdPrice,"
        L"ProdShowPrice,ProdAmount,BillDate,Remark,CreateDate,LastUpdateDate) "
        L"VALUES(?,?,?,?,?,?,?,'hp','','111','111',1,3,3,?,?,?,?,'',?,?)");
    // The fixed seed makes each build draw the same shop. The draws are taken in order, one
    // customer and then 20 products per quotation, so an added or moved draw changes all the data
    // after it.
    std::mt19937 rnd(7);
    for (int o = 0; o < kOffers; ++o) {
        // Even numbers fall in May 2024, odd ones in May 2023. Number 30 is recent and gets day 1
        // + 30 % 28 = 3, so 2024-05-03 and the code BJD20240500030. Days stop at 28.
        const bool recent = o % 2 == 0;
        CString code, date, custCode, fileKey;
        date.Format(recent ? L"2024-05-%02d" : L"2023-05-%02d", 1 + o % 28);
        code.Format(L"BJD%s%05d", recent ? L"202405" : L"202305", o);
        const int cu = static_cast<int>(rnd() % kCustomers);
        custCode.Format(L"C%04d", cu);
        fileKey.Format(L"QK%030d", o);
        head.bind(1, code);
        head.bind(2, date);
        head.bind(3, custCode);
        head.bind(4, CustName(cu));
        head.bind(5, fileKey);
        head.bind(6, code);
        head.bind(7, date);
        head.bind(8, date);
        head.execDML();
        // Read before the lines are inserted, since each of those inserts moves the last row id.
        // It is the SaleID that ties the lines to their head.
        const long long id = c.lastRowId();
        for (int l = 0; l < kOfferLines; ++l) {
            const int p = static_cast<int>(rnd() % kProducts);
            CString name;
            name.Format(L"货品%d", p);
            // Runs from 1 to 97 and is never 0, which lets main take a price above 0 as found.
            // Quotation 96 has 97 on its first line and 1 on its second.
            const double pr = 1.0 + (o + l) % 97;
            line.bind(1, id);
            line.bind(2, code);
            line.bind(3, custCode);
            line.bind(4, CustName(cu));
            line.bind(5, ProdID(p));
            // Products with items rotate through their items 0, 1 and 2 by line number; the others
            // store an empty item id.
            line.bind(6, HasItems(p) ? ItemID(p, l % 3) : CString());
            line.bind(7, name);
            line.bind(8, pr);
            line.bind(9, pr);
            // The 3 is the count written as a constant in the statement above; both must change
            // together.
            line.bind(10, pr * 3);
            line.bind(11, date);
            line.bind(12, date);
            line.bind(13, date);
            line.execDML();
        }
    }
    c.execDML(L"COMMIT");
}

} // namespace

// Returns 2 when the folder, the shop or the list page could not be set up and nothing was
// measured, and 1 when a goal or a check failed.
int main(int argc, char** argv)
{
    // Has to come before the QApplication, which picks its platform plugin while it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string folder = PrepareProgramFolder(argc, argv, "quotebench");
    if (folder.empty()) return 2;
    auto t0 = Clock::now();
    bool opened = false;
    const bool built = StartShop(folder, MakeQuoteShop, opened);
    if (!opened) return 2;
    CUtil::CreateMemoryMapping(L"_CURLOGIN", L"1");
    CUtil::CreateMemoryMapping(L"_ISADMIN", L"1");
    CUtil::CreateMemoryMapping(L"_COUNTDOT", L"2");
    CUtil::CreateMemoryMapping(L"_PRICEDOT", L"2");
    std::printf("shop: %d products, %d quotations of %d lines, %s in %.0f ms\n", kProducts, kOffers, kOfferLines,
                built ? "built" : "copied", Ms(Clock::now() - t0));

    CWnd content;
    content.CreateEx(0, nullptr, L"content", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 800, nullptr, nullptr);
    CBenchHost host;
    host.m_hMainWnd = content.GetSafeHwnd();
    // Makes the list show one row per quotation line, which the row check further down counts on.
    CUtil::SetVelClientINIVal(L"BILLSETTING", L"OFFERLISTSHOWPROD", L"1");
    auto* list = dynamic_cast<CSaleOfferBillList*>(CVelCustomerApp::Get().LoadPluginItem(&host, L"FKHBJLB01"));
    if (!list) return 2;
    list->MoveWindow(0, 0, 1200, 800);
    list->ShowWindow(SW_SHOW);
    list->StartDate().SetTime(COleDateTime(2024, 5, 1, 0, 0, 0));
    list->EndDate().SetTime(COleDateTime(2024, 5, 31, 0, 0, 0));
    std::vector<double> wall, cpu;
    int rows = 0;
    for (int r = 0; r < vel::bench::Rounds(5); ++r) {
        auto t = Clock::now();
        const double c = CpuMs();
        list->RefreshList();
        wall.push_back(Ms(Clock::now() - t));
        cpu.push_back(CpuMs() - c);
        rows = list->List().GetItemCount();
    }
    std::printf("line view rows: %d\n", rows);
    // The statement stepped alone, for where the fill spends its time.
    std::vector<double> step;
    // Steps through the rows without reading a column or touching the list, so the gap to the
    // page's median is roughly the cost of filling. A differing row count is only printed and does
    // not fail the run.
    for (int r = 0; r < vel::bench::Rounds(3); ++r) {
        CCustomerBLL bll;
        auto t = Clock::now();
        CppSQLite3Query q = bll.GetSaleOfferItemListQ(L"2024-05-01", L"2024-05-31", L"", L"");
        int n = 0;
        for (; !q.eof(); q.nextRow()) ++n;
        step.push_back(Ms(Clock::now() - t));
        if (n != rows) std::fprintf(stderr, "statement rows %d\n", n);
    }
    // Half of the quotations are recent: 10,000 / 2 * 20 = 100,000 rows.
    bool ok = rows == kOffers / 2 * kOfferLines;
    // Report stands left of && so that its line is printed even when an earlier check has failed.
    ok = Report("quotation list, line view of one month (median)", Median(wall), 1000) && ok;
    Info("  its processor time (median)", Median(cpu));
    Info("  the statement stepped alone (median)", Median(step));
    list->DestroyWindow();

    // The last quoted price of products the customers were quoted.
    CCustomerBLL bll;
    // Customer name, then product id and item id joined by a bar. Without an item the text ends in
    // the bar, and the part after it comes out empty.
    std::vector<std::pair<CString, CString>> asks;
    {
        // The block ends the query, and with it its open statement, before the lookups are timed.
        CppSQLite3Query q = CDBAdapter::GetInstance()->m_db.execQuery(
            L"SELECT CompanyName,ProdID,IFNULL(ProdItemID,'') FROM T_SaleOfferItem WHERE BillDate>='2024-05-01' "
            L"ORDER BY ID LIMIT 200");
        for (; !q.eof(); q.nextRow()) asks.push_back({q.getStringField(0, L""), q.getStringField(1, L"") + L"|" +
                                                                                    q.getStringField(2, L"")});
    }
    std::vector<double> priceWall, priceCpu;
    int found = 0;
    for (const auto& [cust, prod] : asks) {
        const int bar = prod.Find(L'|');
        CString discount;
        auto t = Clock::now();
        const double c = CpuMs();
        const CString price = bll.GetCustProdPrice(cust, prod.Left(bar), prod.Mid(bar + 1), L"", discount);
        priceWall.push_back(Ms(Clock::now() - t));
        priceCpu.push_back(CpuMs() - c);
        // An empty or non-numeric answer converts to 0 and is not counted. The amount itself is
        // not compared with the quoted one.
        if (std::wcstod(price, nullptr) > 0) ++found;
    }
    std::printf("last quoted prices found: %d of %d\n", found, static_cast<int>(asks.size()));
    ok = Report("last quoted price of a product for a customer (median)", Median(priceWall), 50) && ok;
    Info("  its 90th percentile", Percentile(priceWall, 0.9));
    Info("  its processor time (median)", Median(priceCpu));
    content.DestroyWindow();
    const bool lean = ReportPeakResident();
    // Each product asked for was quoted to that customer, so a single lookup without a price fails
    // the run.
    return ok && lean && found == static_cast<int>(asks.size()) ? 0 : 1;
}
