// ImportBench [folder]: writes an .xlsx of 10,000 product rows (every tenth
// an SKU item with colour and size), then imports it into a new shop with
// the bar-code check ("ProdCodeRepeat") on, as the import dialog does:
// reading the sheet and storing its rows are timed apart. Exit code 1 when
// a goal is missed.
#include "BenchFolder.h"
#include "BenchMemory.h"
#include "BenchTiming.h"
#include "BenchWindow.h"
#include "DBAdapter.h"
#include "PacketOutbox.h"
#include "SpreadsheetFile.h"
#include "Util.h"
#include "import/ImportSheet.h"

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <vector>

using vel::bench::Clock;
using vel::bench::Median;
using vel::bench::Ms;
using vel::bench::Report;

namespace {

const int kRows = vel::bench::Sized(10000, 300);

vel::office::Cell Text(const CString& s)
{
    vel::office::Cell c;
    c.kind = vel::office::Cell::Text;
    c.text = s.GetString();
    return c;
}

vel::office::Cell Number(double v)
{
    vel::office::Cell c;
    c.kind = vel::office::Cell::Number;
    c.number = v;
    return c;
}

bool WriteRows(const std::string& path, const vel::import::ProductColumns& columns)
{
    vel::office::Book book;
    book.sheets.resize(1);
    auto& cells = book.sheets[0].cells;
    CStringArray titles;
    CUtil::splitString(columns.full + L"|货源", '|', titles);
    for (long c = 0; c < titles.GetSize(); ++c) cells[{1, c + 1}] = Text(titles[c]);
    const wchar_t* colours[] = {L"红", L"蓝", L"黑", L"白"};
    const wchar_t* sizes[] = {L"S", L"M", L"L"};
    for (int i = 0; i < kRows; ++i) {
        const long row = i + 2;
        CString code, name;
        code.Format(L"69%011d", i);
        const bool sku = i % 10 == 0;
        // An SKU row is one item of a style with twelve colours and sizes.
        if (sku) name.Format(L"款式%d", i / 120);
        else name.Format(L"货品%d", i);
        long c = 1;
        cells[{row, c++}] = Text(code);
        cells[{row, c++}] = Text(name);
        if (sku) {
            cells[{row, c++}] = Text(colours[(i / 10) % 4]);
            cells[{row, c++}] = Text(sizes[(i / 40) % 3]);
        } else {
            c += 2;
        }
        cells[{row, c++}] = Text(i % 7 == 0 ? L"饮料" : L"日用");
        cells[{row, c++}] = Text(i % 3 == 0 ? L"瓶" : L"个");
        cells[{row, c++}] = Number(10 + i % 50);
        cells[{row, c++}] = Number(9 + i % 50);
        cells[{row, c++}] = Number(6 + i % 50);
        c++; // margin
        c++; // cost
        cells[{row, c++}] = Number(i % 30);
        cells[{row, c++}] = Number(100);
        cells[{row, c++}] = Number(1);
        cells[{row, c++}] = Text(L"导入");
    }
    std::string error;
    if (!vel::office::WriteBook(path, book, vel::office::FileFormat::Xlsx, &error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string folder = vel::bench::PrepareProgramFolder(argc, argv, "ImportBench");
    if (folder.empty()) return 2;
    const std::string sheet = folder + "/products.xlsx";
    bool ok = true;
    std::vector<double> read, store, total, after;
    for (int r = 0; r < vel::bench::Rounds(3); ++r) {
        // Every round imports into a new shop: a second import would update.
        const std::string shop = folder + "/shop" + std::to_string(r);
        std::filesystem::create_directories(shop);
        vel::SetProgramFolder(CString(shop.c_str()));
        CDBAdapter::DestroyInstance();
        CDBAdapter* db = vel::bench::OpenShopDatabase(shop);
        vel::bench::UseTwoTitleTemplate(db->m_db);
        CUtil::CreateMemoryMapping(L"ProdCodeRepeat", L"1");
        const vel::import::ProductColumns columns = vel::import::CurrentProductColumns();
        if (r == 0 && !WriteRows(sheet, columns)) return 2;
        const auto t0 = Clock::now();
        const vel::import::SheetGrid grid = vel::import::ReadProductSheet(CString(sheet.c_str()), columns);
        const auto t1 = Clock::now();
        vel::import::ImportReport report;
        if (grid.status == vel::import::SheetStatus::Done) vel::import::StoreProductRows(grid, columns, false, report);
        const auto t2 = Clock::now();
        // The rows' packet files follow the commit on the outbox's thread:
        // not a wait of the user's, shown for information.
        vel::packet::AwaitOutboxFiles();
        after.push_back(Ms(Clock::now() - t2));
        read.push_back(Ms(t1 - t0));
        store.push_back(Ms(t2 - t1));
        total.push_back(Ms(t2 - t0));
        std::printf("round %d: %d rows read, %d added, %d updated, %d refused\n", r + 1,
                    static_cast<int>(grid.rows.size()), report.added, report.updated, report.invalid);
        if (report.status != vel::import::SheetStatus::Done || report.invalid != 0 ||
            report.added + report.updated != kRows)
            ok = false;
        const int products = db->ExecForScalarInt(L"SELECT COUNT(*) FROM T_Prod");
        const int items = db->ExecForScalarInt(L"SELECT COUNT(*) FROM T_ProdItem");
        std::printf("round %d: %d products, %d SKU items stored\n", r + 1, products, items);
        CDBAdapter::DestroyInstance();
        // The next round's shop; this one's packets and database go.
        std::error_code ec;
        std::filesystem::remove_all(shop, ec);
    }
    vel::bench::Info("  reading the sheet (median)", Median(read));
    vel::bench::Info("  storing the rows (median)", Median(store));
    vel::bench::Info("  packet files still being written after the commit (median, not in the goal)", Median(after));
    ok &= Report("product import: 10,000 rows, every tenth an SKU item (median)", Median(total), 5000);
    ok &= vel::bench::ReportPeakResident();
    return ok ? 0 : 1;
}
