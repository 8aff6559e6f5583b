// SelectBench: makes a database of 100,000 products by the real schema, reads
// their rows with CVelGetSelData::GetProdList, hands them to a product
// selector and times the hand-over and keystrokes typed into its edit, each
// up to the drop-down painted. Runs offscreen; exit code 1 when a goal is missed.
// With SELECTBENCH_DETAIL set it also prints the mean row length, three more
// hand-overs (on memory the first one freed) and every keystroke's time.
#include "AfxWin.h"
#include "BenchMemory.h"
#include "CppSQLite3U.h"
#include "DBSchema.h"
#include "UiQt.h"
#include "Util.h"
#include "VelGetSelData.h"
#include "VelSelectWnd.h"

#include <QApplication>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using Clock = std::chrono::steady_clock;

namespace {

const int kProducts = vel::bench::Sized(100000, 400);
const wchar_t* const kNames[] = {L"衬衫", L"长裤", L"帽子", L"外套", L"袜子", L"围巾", L"手套", L"皮鞋"};
const wchar_t* const kColours[] = {L"红", L"蓝", L"黑", L"白", L"灰"};

// The duration is converted to a double, so fractions of a millisecond survive and short steps
// don't round down to 0.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Prints the time beside its goal and returns the verdict that main folds into the exit code. The
// comparison is strict: exactly 100 ms against a goal of 100 gives false to Goal().
bool Report(const char* what, double ms, double goal)
{
    const bool ok = vel::bench::Goal(ms < goal);
    std::printf("%-58s %9.2f ms  (goal < %g ms) %s\n", what, ms, goal, ok ? "ok" : "TOO SLOW");
    return ok;
}

class Host : public CWnd {
public:
    BOOL Make() { return CreateEx(0, nullptr, L"bench", WS_POPUP | WS_VISIBLE, 0, 0, 700, 500, nullptr, nullptr); }
};

// The second number in statm is the resident set, counted in pages. The factor 4 holds for 4 KB
// pages: 2,500 pages give 10,000 KB. If the file can't be read, the result is 0.
long ResidentKb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4;
}

// repaint() draws at once instead of queuing an update, so the caller's clock covers the drawing.
// processEvents() then handles whatever is still pending.
void Paint(HWND h)
{
    if (QWidget* w = vel::ui::WindowWidget(h)) w->repaint();
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // Has to be set before QApplication is constructed, because Qt picks its platform plugin
    // there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "SelectBench";
    // Clears what an earlier run may have left, so the tables and product rows go into a new
    // database.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    CppSQLite3DB db;
    db.open(CString((folder / "VelDB.db").string().c_str()));
    vel::db::SchemaOptions options;
    vel::db::CreateTablesAndSeeds(db, options);
    CUtil::CreateMemoryMapping(L"_COUNTDOT", L"2");
    CUtil::CreateMemoryMapping(L"_PRICEDOT", L"2");
    // One transaction around all the inserts; otherwise SQLite would commit each row by itself,
    // which is far slower.
    db.execDML(L"begin");
    // Colour and name cycle with periods 5 and 8, so all 40 pairs occur. Row 13 takes colour 3 and
    // name 5: code B000013, name 白围巾13, price 13.5.
    for (int i = 0; i < kProducts; ++i) {
        CString sql;
        sql.Format(L"insert into T_Prod(ProdID,ProdCode,ProdName,SearchCode,SalePrice,InPrice,CurStock,Status,SKUID,"
                   L"TypeFlag) values ('P%06d','B%06d','%s%s%d','',%d.5,2,3,1,'',0)",
                   i, i, kColours[i % 5], kNames[i % 8], i, i % 90);
        db.execDML(sql);
    }
    db.execDML(L"commit");
    CStringArray rows;
    auto t0 = Clock::now();
    CVelGetSelData::GetProdList(&db, rows, nullptr, 0);
    std::printf("%-58s %9.2f ms  (%d rows)\n", "GetProdList", Ms(Clock::now() - t0), static_cast<int>(rows.GetSize()));

    Host host;
    // Exit code 2 means the windows could not be made, as distinct from 1 for a missed goal.
    if (!host.Make()) return 2;
    CVelSelectWnd sel;
    if (!sel.Create(&host, 100, 1, 1)) return 2;
    sel.MoveWindow(10, 10, 300, 30);
    bool ok = true;
    // Read after the rows are loaded, so the difference printed below leaves out the memory they
    // already hold.
    const long before = ResidentKb();
    t0 = Clock::now();
    sel.SetListData(rows);
    // With &= the report runs and prints even when ok is already false; && with ok on the left
    // would skip it.
    ok &= Report("SetListData of the product rows", Ms(Clock::now() - t0), 100);
    std::printf("%-58s %9ld KB\n", "memory the selector took for them", ResidentKb() - before);
    if (std::getenv("SELECTBENCH_DETAIL")) {
        size_t chars = 0;
        for (int i = 0; i < rows.GetSize(); ++i) chars += static_cast<size_t>(rows[i].GetLength());
        std::printf("mean row length %.1f\n", static_cast<double>(chars) / static_cast<double>(rows.GetSize()));
        for (int k = 0; k < 3; ++k) {
            t0 = Clock::now();
            sel.SetListData(rows);
            std::printf("hand-over again, memory reused %.2f ms\n", Ms(Clock::now() - t0));
        }
    }

    const HWND edit = sel.GetEdit().m_hWnd;
    ::SetFocus(edit);
    // With 100,000 products, 衬 is in every eighth name (12,500 rows), B09999 begins the ten codes
    // B099990 to B099999, and B0999 together with 红 leaves 20 rows.
    struct Word {
        const char* what;
        const wchar_t* text;
    } words[] = {
        {"first keystroke, many matches (\"衬\")", L"衬"},
        {"initials, many matches (\"CS\")", L"CS"},
        {"few matches (\"B09999\")", L"B09999"},
        {"two words, few matches (\"红 B0999\")", L"红 B0999"},
        {"no match (\"QQQ\")", L"QQQ"},
    };
    for (const Word& w : words) {
        double worst = 0;
        for (int rep = 0; rep < 5; ++rep) {
            // Puts another text in and sends a key before the clock starts, so each timed key
            // follows a real change. Even repeats use x, odd ones an empty edit.
            sel.GetEdit().SetWindowTextW(rep % 2 ? L"" : L"x");
            ::SendMessage(edit, WM_KEYUP, 'A', 0);
            sel.GetEdit().SetWindowTextW(w.text);
            // Starts after the text is set: only the key message and the painting are timed.
            const auto k0 = Clock::now();
            ::SendMessage(edit, WM_KEYUP, 'A', 0);
            Paint(sel.GetDropWnd().m_hWnd);
            // The slowest of the five repeats is held against the goal, so one slow keystroke is
            // enough to miss it.
            worst = std::max(worst, Ms(Clock::now() - k0));
            if (std::getenv("SELECTBENCH_DETAIL")) std::printf("  %.2f\n", Ms(Clock::now() - k0));
        }
        ok &= Report(w.what, worst, 50);
    }
    // Closed before the folder is removed, so SQLite has let go of its file.
    db.close();
    std::filesystem::remove_all(folder);
    // Called on its own line so that the memory report is printed even when a time goal was
    // missed.
    const bool lean = vel::bench::ReportPeakResident();
    return ok && lean ? 0 : 1;
}
