// SaleEditorBench [folder]: builds (or, with VEL_BENCH_SHOP, reuses) the shop
// of SaleBillBench with 100,000 quotation lines, opens the sale-bill editor
// offscreen and times loading a stored 20-line bill into it, saving it from it
// (the checks, the save in its transaction, the reload) and the price the line
// editor proposes for a picked product when the bill's customer is priced by
// its quotations. Prints the medians; exit code 1 when one takes its goal or
// more, 2 when the bill could not be loaded or saved or the price is wrong.
#include "BenchDatabase.h"
#include "BenchFolder.h"
#include "BenchMemory.h"
#include "BenchTrace.h"
#include "CustomerApp.h"
#include "CustomerBLL.h"
#include "DBAdapter.h"
#include "Dialog.h"
#include "PluginMain.h"
#include "ShopBuilder.h"
#include "Util.h"
#include "VelPopupTips.h"
#include "VelToolTips.h"
#include "VelSelectWnd.h"
#include "salebill/VelBillEditDLg.h"
#include "saleeditor/SaleBillDlg.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

const int kRuns = vel::bench::Sized(5, 2);
constexpr double kGoalMs = 50;
// Both the number of lines MakeQuotations writes and the count below which main adds them to a
// shop that was copied.
const int kQuoteLines = vel::bench::Sized(100000, 500);
const int kQuoteRuns = vel::bench::Sized(50, 5);
constexpr double kQuoteGoalMs = 10;

// Keeps the fraction, which the short look-ups need: 1,500 microseconds give 1.5.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes the list by value, so sorting leaves the caller's order alone. The list must not be empty.
// With an even count the upper of the two middle values is returned: 50 picks give the 26th
// smallest, and 2 runs give the slower one.
double MedianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Quotation lines of the shop's customers (a hundred each, over random
// products and dates of a year); the customers keep the list prices unless
// priced by quotation in the run.
void MakeQuotations(CDBAdapter& db)
{
    CppSQLite3DB& c = db.m_db;
    // One transaction for all the lines, since SQLite would otherwise commit each insert by
    // itself. BEGIN fails inside an open transaction, so the caller must not have one running.
    c.execDML(L"BEGIN");
    CppSQLite3Statement line = c.compileStatement(
        L"INSERT INTO T_SaleOfferItem(SaleID,BillCode,CompanyCode,CompanyName,ProdID,ProdItemID,BillDate,ProdUnitCode,"
        L"ProdShowUnitCode,Coefficient,ProdCount,ProdShowCount,ProdPrice,ProdShowPrice,ProdAmount) "
        L"VALUES(?,?,?,?,?,?,?,'111','111',1,1,1,?,?,?)");
    // The fixed seed gives the same products and prices on each run, which keeps the timings
    // comparable.
    std::mt19937 rnd(11);
    for (int i = 0; i < kQuoteLines; ++i) {
        const int cust = i % 1000, bill = i / 10, p = static_cast<int>(rnd() % vel::bench::kProducts);
        CString code, name, billCode, date;
        code.Format(L"C%04d", cust);
        name.Format(L"客户%d", cust);
        billCode.Format(L"BJD2023%06d", bill);
        date.Format(L"2023-%02d-%02d", 1 + static_cast<int>(rnd() % 12), 1 + static_cast<int>(rnd() % 28));
        // The price depends on the product alone, so all lines made here for one product agree
        // whatever their date. Product 250 gives 250 % 97 = 56, hence 56.50.
        const double price = 0.5 + p % 97;
        line.bind(1, bill + 1);
        line.bind(2, billCode);
        line.bind(3, code);
        line.bind(4, name);
        line.bind(5, vel::bench::ProdID(p));
        // Products without items get an empty item, and main's price check picks its product from
        // just these lines.
        line.bind(6, vel::bench::HasItems(p) ? vel::bench::ItemID(p, static_cast<int>(rnd() % 3)) : CString());
        line.bind(7, date);
        line.bind(8, price);
        line.bind(9, price);
        line.bind(10, price);
        line.execDML();
    }
    c.execDML(L"COMMIT");
    // Gives SQLite's query planner statistics that include the new lines. It runs after the commit
    // so that it sees the finished table.
    c.execDML(L"ANALYZE");
}

// The least host a plugin page can be loaded with: it answers each command with 0 and does nothing
// else.
class CBenchHost : public CPluginMain {
public:
    int OnPluginCommand(int, INT_PTR, INT_PTR, INT_PTR, INT_PTR) override { return 0; }
};

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QApplication is constructed, because Qt chooses its platform plugin
    // there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string folder = vel::bench::PrepareProgramFolder(argc, argv, "saleeditorbench");
    if (folder.empty()) return 2;
    const auto t0 = Clock::now();
    bool opened = false;
    const bool built = vel::bench::StartShop(folder, [](CDBAdapter& shop) {
        vel::bench::MakeShop(shop);
        MakeQuotations(shop);
    }, opened);
    if (!opened) return 2;
    CUtil::CreateMemoryMapping(L"_CURLOGIN", L"1");
    CUtil::CreateMemoryMapping(L"_ISADMIN", L"1");
    CDBAdapter& db = *CDBAdapter::GetInstance();
    // A kept shop of SaleBillBench has no quotations yet.
    if (db.m_db.execScalar(L"SELECT COUNT(*) FROM T_SaleOfferItem") < kQuoteLines) MakeQuotations(db);
    std::printf("shop: %d products, %d sale lines in %d bills, %d quotation lines, %s in %.0f ms\n",
                vel::bench::kProducts, vel::bench::kHistoryBills * vel::bench::kLinesPerBill, vel::bench::kHistoryBills,
                kQuoteLines, built ? "built" : "copied", Ms(Clock::now() - t0));
    // A question would wait for a user: count it and answer "no".
    int questions = 0;
    // The counter is never reset, so a question asked while loading also stops the run at the
    // check after the save. The hook holds a reference to it, so the counter has to outlive every
    // dialog.
    vel::ui::SetModalHook([&questions](CDialog* d) {
        ++questions;
        d->EndDialog(2);
    });

    CWnd content;
    content.CreateEx(0, nullptr, L"content", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 800, nullptr, nullptr);
    CBenchHost host;
    // The host gets its window handle before the page is loaded with it.
    host.m_hMainWnd = content.GetSafeHwnd();
    // The cast gives null both when nothing was loaded and when the page is of another type.
    auto* page = dynamic_cast<CSaleBillDlg*>(CVelCustomerApp::Get().LoadPluginItem(&host, L"FKHXSD02"));
    if (!page) return 2;
    page->MoveWindow(0, 0, 1200, 800);
    // The newest non-system bill with exactly 20 lines. The number must match the check after each
    // load.
    CString saleID = db.m_db.execScalarStr(
        L"SELECT SaleID FROM T_Sale WHERE IsSystem=0 AND (SELECT COUNT(*) FROM T_SaleList l WHERE l.SaleID=T_Sale.SaleID)=20 "
        L"ORDER BY SaleID DESC LIMIT 1");
    if (saleID.IsEmpty()) return 2;

    std::vector<double> loads, saves;
    int lines = 0;
    for (int r = 0; r < kRuns; ++r) {
        auto s = Clock::now();
        page->OnHostCommand(101, 0, 0, 0, CCustPluginDlg::Arg(saleID));
        loads.push_back(Ms(Clock::now() - s));
        lines = page->Lines().RowCount();
        // Checked after the clock was read, so the check costs the load no time. It also ensures
        // that the save below works on the full bill.
        if (lines != 20 || page->SaleID() != saleID) {
            std::fprintf(stderr, "bill %s loaded with %d lines\n", saleID.ToUtf8().c_str(), lines);
            return 2;
        }
        s = Clock::now();
        const int saved = page->SaveBill();
        saves.push_back(Ms(Clock::now() - s));
        if (!saved || questions > 0) {
            const CString tip = CVelToolTips::GetInstance() ? CVelToolTips::GetInstance()->GetText() : CString();
            const CString pop = CVelPopupTips::GetInstance() ? CVelPopupTips::GetInstance()->GetText() : CString();
            std::fprintf(stderr, "the save stopped (%d questions): %s %s\n", questions, tip.ToUtf8().c_str(),
                         pop.ToUtf8().c_str());
            return 2;
        }
        // Read back after each save, so the next round, the quotation queries and the trace follow
        // the bill even if the save gave it another number.
        saleID = page->SaleID();
    }
    // The bill's customer is priced by its quotations: a picked product gets
    // the price last quoted to it, found among all the shop's quotation lines.
    CString custCode, custName, prodID, quoted;
    {
        // Finds a product without items that was quoted to the bill's customer. Without such a
        // line there is nothing to compare, and the run ends with 2.
        CppSQLite3Statement st = db.m_db.compileStatement(
            L"SELECT S.CompanyCode,S.CompanyName,Q.ProdID FROM T_Sale S JOIN T_SaleOfferItem Q ON "
            L"Q.CompanyName=S.CompanyName AND Q.ProdItemID='' WHERE S.SaleID=? ORDER BY Q.ID LIMIT 1");
        st.bind(1, saleID);
        CppSQLite3Query q = st.execQuery();
        if (q.eof()) return 2;
        custCode = q.getStringField(0);
        custName = q.getStringField(1);
        prodID = q.getStringField(2);
    }
    {
        // The expected price, worked out apart from the program's own look-up: the latest date
        // wins, and on equal dates the higher ID.
        CppSQLite3Statement st = db.m_db.compileStatement(
            L"SELECT printf('%.2f',ProdShowPrice) FROM T_SaleOfferItem WHERE CompanyName=? AND ProdID=? AND "
            L"ProdItemID='' ORDER BY BillDate DESC,ID DESC LIMIT 1");
        st.bind(1, custName);
        st.bind(2, prodID);
        CppSQLite3Query q = st.execQuery();
        quoted = q.eof() ? CString() : CString(q.getStringField(0));
    }
    {
        // Added only now, so the loads and saves timed above ran without this price setting.
        CppSQLite3Statement st = db.m_db.compileStatement(
            L"INSERT INTO T_CustomerPriceSet(CompanyType,CompanyCode,CompanyName,CompanySaleType,PriceSet,DiscountRate) "
            L"VALUES(1,?,?,1,4,1)");
        st.bind(1, custCode);
        st.bind(2, custName);
        st.execDML();
    }
    CVelBillEditDLg* editor = page->LineEditor();
    if (!editor) return 2;
    editor->SetCustName(custName);
    // The product selector's row: code, name, values, unit, price, remark,
    // picture, item, product, …, kind flags.
    const CString fields[12] = {L"", L"货品", L"", L"个", L"1.00", L"", L"", L"", prodID, L"", L"", L"1"};
    // Joins the fields with bars, keeping empty ones so that positions hold: "|货品||个|1.00||||" and
    // so on. The row's own price of 1.00 cannot pass for a generated quotation, as those all end
    // in .50.
    CString row = fields[0];
    for (int i = 1; i < 12; ++i) row += L"|" + fields[i];
    std::vector<double> picks, lookups;
    CCustomerBLL bll;
    for (int r = 0; r < kQuoteRuns; ++r) {
        CString rate;
        auto s = Clock::now();
        const CString price = bll.GetCustProdPrice(custName, prodID, L"", L"", rate);
        lookups.push_back(Ms(Clock::now() - s));
        // Both sides are compared as text with two decimals, so 3.5 and 3.50 count as equal.
        if (CUtil::GetFormatString(std::wcstod(price, nullptr), 2, 0) != quoted) {
            std::fprintf(stderr, "the quoted price %s is not %s\n", price.ToUtf8().c_str(), quoted.ToUtf8().c_str());
            return 2;
        }
        s = Clock::now();
        // SendMessage returns only when the editor has handled the pick, so the time covers all of
        // it and the pointer into row stays valid.
        editor->SendMessage(CVelSelectWnd::MSG_PICK, reinterpret_cast<WPARAM>(row.GetString()),
                            CVelBillEditDLg::IDC_PROD);
        picks.push_back(Ms(Clock::now() - s));
        const CString proposed = CUtil::GetFormatString(std::wcstod(editor->Line().Get("SaleShowPrice"), nullptr), 2, 0);
        if (quoted.IsEmpty() || proposed != quoted) {
            std::fprintf(stderr, "the proposed price %s is not the quoted %s\n", proposed.ToUtf8().c_str(),
                         quoted.ToUtf8().c_str());
            return 2;
        }
    }
    // VEL_BENCH_TRACE=1: where one more load and save spend their statements' time.
    if (std::getenv("VEL_BENCH_TRACE")) {
        // Runs apart from the timed rounds, so tracing does not slow them. Any value of the
        // variable turns it on, even 0.
        vel::bench::StatementTimer timer(db.m_db.getHandle(), true);
        timer.On(true);
        page->OnHostCommand(101, 0, 0, 0, CCustPluginDlg::Arg(saleID));
        std::printf("load: statements %.2f ms (%d)\n", timer.TotalMs(), timer.Count());
        timer.PrintTop(12, 1);
        // Without this the save's figures would include the load's statements.
        timer.Reset();
        page->SaveBill();
        std::printf("save: statements %.2f ms (%d)\n", timer.TotalMs(), timer.Count());
        timer.PrintTop(12, 1);
    }
    const double load = MedianOf(loads), save = MedianOf(saves);
    std::printf("%-58s %8.2f ms (goal < %.0f ms) %s\n", "load a stored 20-line bill into the editor", load, kGoalMs,
                load < kGoalMs ? "ok" : "TOO SLOW");
    std::printf("%-58s %8.2f ms (goal < %.0f ms) %s\n", "save it from the editor (checks, save, reload)", save, kGoalMs,
                save < kGoalMs ? "ok" : "TOO SLOW");
    const double pick = MedianOf(picks), lookup = MedianOf(lookups);
    std::printf("%-58s %8.2f ms (goal < %.0f ms) %s\n", "pick a product priced by the customer's quotations", pick,
                kQuoteGoalMs, pick < kQuoteGoalMs ? "ok" : "TOO SLOW");
    // Printed without a goal; it shows how much of a pick is the look-up.
    std::printf("%-58s %8.2f ms\n", "  the last-quoted-price look-up alone", lookup);
    // The page goes before the window around it, and both before the database is closed.
    page->DestroyWindow();
    content.DestroyWindow();
    db.CloseDB();
    CDBAdapter::DestroyInstance();
    // Called before the goals are judged, so the memory report appears even when a goal is missed.
    const bool lean = vel::bench::ReportPeakResident();
    return vel::bench::Goal(load < kGoalMs && save < kGoalMs && pick < kQuoteGoalMs) && lean ? 0 : 1;
}
