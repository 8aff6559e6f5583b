// PurLineBench [folder]: builds (or, with VEL_BENCH_SHOP, reuses) the
// products of the PurBillBench shop, then times the purchase line dialogs
// offscreen: a scanned code (product and item codes, random) from Enter to
// the line its owner received, and a spreadsheet of 2,000 rows from "确定"
// to the last line received. Prints the medians with their processor time;
// exit code 1 when one takes its goal or more, 2 when a step failed.
#include "BenchDatabase.h"
#include "BenchFolder.h"
#include "BenchMemory.h"
#include "BenchTiming.h"
#include "DBAdapter.h"
#include "Dialog.h"
#include "PurBillLine.h"
#include "ShopBuilder.h"
#include "SpreadsheetFile.h"
#include "Util.h"
#include "purbill/SelProdByCodeDlg.h"
#include "purbill/SubBillImportDlg.h"

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

using namespace vel::bench;

namespace {

// The two row and scan counts are also the expected results: main stops with exit code 2 when the
// lines received don't match them.
const int kScans = Sized(300, 20);
const int kImportRows = Sized(2000, 40);
const int kImportRuns = Sized(3, 1);
constexpr double kScanGoalMs = 10;
constexpr double kImportGoalMs = 5000;

// The purchase editor as the dialogs see it: it counts the lines.
class CLineCounter : public CWnd {
public:
    // Only ever grows, through the scans and all imports, so main notes the value before each step
    // and checks the difference.
    int lines = 0;
    CString last;

protected:
    // Answers 1 to each line message without judging its content, so this owner never turns a line
    // down. lParam is read as a wide string and must be null-terminated.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CSelProdByCodeDlg::MSG_LINE) {
            ++lines;
            last = reinterpret_cast<const wchar_t*>(lParam);
            return 1;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Pads p with zeros to eleven digits after "69": 42 gives 6900000000042. A product with items also
// gets a letter, so k = 1 makes it 6900000000042B; for other products k has no effect.
CString CodeOf(int p, int k)
{
    CString code;
    code.Format(L"69%011d", p);
    if (HasItems(p)) code += static_cast<wchar_t>(L'A' + k);
    return code;
}

// Fills the sheet from a fixed seed, so each run of the program imports the same rows. Rows and
// columns count from 1, row 1 holds the headings, and the unit column stays empty below its
// heading. Returns false, with the reason on stderr, when writing fails.
bool WriteImportSheet(const std::string& path)
{
    std::mt19937 rnd(11);
    vel::office::Book book;
    book.sheets.push_back({L"Sheet1", {}});
    auto text = [&](long r, long c, const std::wstring& t) {
        vel::office::Cell cell;
        cell.kind = vel::office::Cell::Text;
        cell.text = t;
        book.sheets[0].cells[{r, c}] = cell;
    };
    auto number = [&](long r, long c, double v) {
        vel::office::Cell cell;
        cell.kind = vel::office::Cell::Number;
        cell.number = v;
        book.sheets[0].cells[{r, c}] = cell;
    };
    const wchar_t* const header[] = {L"货品条码", L"货品名称", L"单位", L"数量", L"价格"};
    for (long c = 0; c < 5; ++c) text(1, c + 1, header[c]);
    // Ends at row kImportRows + 1 because the headings take row 1; that leaves exactly the
    // kImportRows data rows main expects.
    for (long r = 2; r < 2 + kImportRows; ++r) {
        // Products without items, found by code and name as a clerk's sheet names them.
        int p = static_cast<int>(rnd() % kProducts);
        // Steps back to the neighbouring product. This relies on product 0 having no items and on
        // no two products in a row having them; otherwise p could become -1 or CodeOf would still
        // add a letter.
        if (HasItems(p)) --p;
        CString name;
        name.Format(L"货品%d", p);
        text(r, 1, CodeOf(p, 0).GetString());
        text(r, 2, name.GetString());
        number(r, 4, 1 + static_cast<double>(rnd() % 9));
        // The price follows from the product, from 1 to 50: product 123 costs 1 + 23 = 24. A
        // product drawn twice thus has the same price in both rows.
        number(r, 5, 1 + p % 50);
    }
    std::string error;
    if (!vel::office::WriteBook(path, book, vel::office::FormatForName(path), &error)) {
        std::fprintf(stderr, "the sheet could not be written: %s\n", error.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform when QApplication is constructed, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string folder = PrepareProgramFolder(argc, argv, "purlinebench");
    if (folder.empty()) return 2;
    const auto t0 = Clock::now();
    bool started = false;
    // The result only tells building from copying; whether the shop can be used comes back in
    // started. One transaction around the products spares a commit for each insert.
    const bool built = StartShop(
        folder,
        [](CDBAdapter& db) {
            db.m_db.execDML(L"BEGIN");
            MakeProducts(db.m_db);
            db.m_db.execDML(L"COMMIT");
        },
        started);
    if (!started) return 2;
    CUtil::CreateMemoryMapping(L"_CURLOGIN", L"1");
    CUtil::CreateMemoryMapping(L"_ISADMIN", L"1");
    std::printf("shop: %d products, %s in %.0f ms\n", kProducts, built ? "built" : "copied", Ms(Clock::now() - t0));
    // The import's summary would wait for a user: answer it at once.
    vel::ui::SetModalHook([](CDialog* d) { d->EndDialog(IDOK); });

    // Both dialogs keep to this one owner, so it is created before them and destroyed after them.
    CLineCounter owner;
    owner.CreateEx(0, nullptr, L"bill", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr);

    // Scans, as Enter in the code edit processes them.
    CSelProdByCodeDlg scan(&owner);
    if (!scan.Create(CSelProdByCodeDlg::IDD, &owner)) return 2;
    std::mt19937 rnd(5);
    std::vector<double> scans, scansCpu, itemScans;
    for (int i = 0; i < kScans; ++i) {
        const int p = static_cast<int>(rnd() % kProducts);
        // i % 3 takes the item letters A, B and C in turn, so product 42 at i = 4 is scanned as
        // "6900000000042 2", or "6900000000042B 2" if it has items.
        const CString code = CodeOf(p, i % 3) + L" 2";
        scan.CodeEdit().SetWindowText(code);
        const int before = owner.lines;
        // The processor time is read outside the wall clock's span, so reading it doesn't add to
        // the measured scan.
        const double c0 = ThreadCpuMs();
        const auto s = Clock::now();
        scan.ProcessScan();
        scans.push_back(Ms(Clock::now() - s));
        scansCpu.push_back(ThreadCpuMs() - c0);
        if (HasItems(p)) itemScans.push_back(scans.back());
        // The line must have arrived by the time ProcessScan returns, and exactly one: none or two
        // both end the run.
        if (owner.lines != before + 1) {
            std::fprintf(stderr, "the code %s gave no line\n", code.ToUtf8().c_str());
            return 2;
        }
    }
    scan.DestroyWindow();

    // Imports of a 2,000-row sheet.
    const std::string sheet = (std::filesystem::path(folder) / "lines.xlsx").string();
    if (!WriteImportSheet(sheet)) return 2;
    std::vector<double> imports, importsCpu;
    for (int r = 0; r < kImportRuns; ++r) {
        // Each run gets its own dialog, while the owner's count carries on: after 300 scans and
        // one import of 2,000 rows, the second run starts at 2300 and must end at 4300.
        CSubBillImportDlg dlg(&owner);
        if (!dlg.Create(CSubBillImportDlg::IDD, &owner)) return 2;
        dlg.FileEdit().SetWindowText(CString(sheet));
        const int before = owner.lines;
        const double c0 = ThreadCpuMs();
        const auto s = Clock::now();
        // Called directly, so the time includes any modal dialog opened on the way, which the hook
        // closes with IDOK.
        dlg.OnBtnOK();
        imports.push_back(Ms(Clock::now() - s));
        importsCpu.push_back(ThreadCpuMs() - c0);
        // Compares the lines that reached the owner as well as the dialog's own count, so a row
        // lost between the two is noticed.
        if (owner.lines != before + kImportRows || dlg.SentRows() != kImportRows) {
            std::fprintf(stderr, "the import sent %d of %d lines (%d refused)\n", owner.lines - before, kImportRows,
                         dlg.FailedRows());
            return 2;
        }
        // The window may already be gone after OnBtnOK; the handle tells whether it still has to
        // be destroyed.
        if (dlg.m_hWnd) dlg.DestroyWindow();
    }
    const double scanMs = Median(scans), importMs = Median(imports);
    std::printf("%-52s %8.3f ms (cpu %7.3f ms, p95 %.3f ms, goal < %.0f ms) %s\n", "a scanned code to its line", scanMs,
                Median(scansCpu), Percentile(scans, 0.95), kScanGoalMs, scanMs < kScanGoalMs ? "ok" : "TOO SLOW");
    std::printf("%-52s %8.3f ms (max %.3f ms, %zu scans)\n", "  of them item codes of products with attributes",
                Median(itemScans), Percentile(itemScans, 1.0), itemScans.size());
    std::printf("%-52s %8.1f ms (cpu %7.1f ms, goal < %.0f ms) %s\n", "a 2,000-row sheet imported into lines", importMs,
                Median(importsCpu), kImportGoalMs, importMs < kImportGoalMs ? "ok" : "TOO SLOW");
    owner.DestroyWindow();
    // The database is closed after the windows are gone and before its adapter is destroyed.
    CDBAdapter::GetInstance()->CloseDB();
    CDBAdapter::DestroyInstance();
    const bool lean = ReportPeakResident();
    // Goal is given only the two time limits. The memory result counts separately, so the exit
    // code can be 1 even when both medians are under their goals.
    return Goal(scanMs < kScanGoalMs && importMs < kImportGoalMs) && lean ? 0 : 1;
}
