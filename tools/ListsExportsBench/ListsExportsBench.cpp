// Speed of the product lookup list (cold and cached) and of a 10,000 x 10
// spreadsheet export. Run: ListsExportsBench [folder]
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <sys/resource.h>

#include "BenchMemory.h"
#include "CppSQLite3U.h"
#include "DBSchema.h"
#include "ExportUi.h"
#include "Excel.h"
#include "HeapPages.h"
#include "Util.h"
#include "VelGetSelData.h"

namespace {
// Minor page faults of the whole process since it started, so only the difference between two
// calls tells what the code between them touched.
long NewPages()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double Ms(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}
} // namespace

int main(int argc, char** argv)
{
    // As the program itself runs.
    vel::UseHeapHugePages(argv);
    // rfind with position 0 can match only at the very start, so an argument such as --x is taken
    // as an option and the temporary folder is used instead.
    const bool named = argc > 1 && std::string(argv[1]).rfind("--", 0) != 0;
    std::filesystem::path folder = named ? argv[1] : std::filesystem::temp_directory_path() / "vel-bench";
    std::filesystem::create_directories(folder);
    // A database left by an earlier run would already hold the tables. Removing a file that does
    // not exist is no error.
    std::filesystem::remove(folder / "bench.db");
    CppSQLite3DB db;
    db.open(CString((folder / "bench.db").string()));
    vel::db::CreateTablesAndSeeds(db, {});
    // The transaction stays open until the COMMIT after the loop; otherwise SQLite would commit
    // every insert by itself. The delete leaves only the rows made below in the list.
    db.execDML(L"BEGIN; DELETE FROM T_Prod;");
    CppSQLite3Statement st = db.compileStatement(
        L"insert into T_Prod(ProdID,ProdCode,ProdName,SearchCode,SalePrice,InPrice,CurStock,Status,SKUID,TypeFlag,Remark)"
        L" values (?,?,?,?,?,?,?,1,'',0,'备注')");
    for (int i = 0; i < vel::bench::Sized(100000, 300); ++i) {
        CString id;
        // Row 7 becomes P000007, with sale price 3.5, purchase price 1.75 and stock 7.
        id.Format(L"P%06d", i);
        st.bind(1, id), st.bind(2, id), st.bind(3, L"货品名称" + id), st.bind(4, L"hpmc" + id);
        st.bind(5, i * 0.5), st.bind(6, i * 0.25), st.bind(7, i % 100);
        st.execDML();
    }
    db.execDML(L"COMMIT;");
    CUtil::CreateMemoryMapping(L"_PRODLIST_ORDER", L"1");

    CStringArray rows;
    long pages = NewPages();
    auto t = std::chrono::steady_clock::now();
    CVelGetSelData::GetProdList(&db, rows, nullptr, 0);
    double cold = Ms(t);
    // Read after the clock has stopped, so the system call is not part of the cold time. From here
    // on pages holds the difference, no longer the starting count.
    pages = NewPages() - pages;
    t = std::chrono::steady_clock::now();
    CVelGetSelData::GetProdList(&db, rows, nullptr, 0);
    double cached = Ms(t);
    std::printf("product list, %lld rows: cold %.1f ms (goal 300), cached %.2f ms (goal 5)\n",
                static_cast<long long>(rows.GetSize()), cold, cached);
    std::printf("  the cold build touched %ld new pages of memory\n", pages);
    // The first build in a fresh process also pays for every new page of
    // memory it touches; a running program rebuilds the list after
    // ClearProdList in memory it has had before, and a picker usually hands
    // in an empty array.
    CVelGetSelData::ClearProdList();
    t = std::chrono::steady_clock::now();
    CVelGetSelData::GetProdList(&db, rows, nullptr, 0);
    double rebuilt = Ms(t);
    CStringArray fresh;
    t = std::chrono::steady_clock::now();
    CVelGetSelData::GetProdList(&db, fresh, nullptr, 0);
    double cachedFresh = Ms(t);
    std::printf("  rebuilt after ClearProdList %.1f ms, cached into an empty array %.2f ms\n", rebuilt, cachedFresh);
    {
        // What new memory costs on this machine: the rows alone are about
        // 38 MB of wide text.
        const size_t size = size_t(40) << 20;
        t = std::chrono::steady_clock::now();
        // Plain new[] leaves the chars unwritten, so the loop makes the first write to each
        // 4096-byte step: 41,943,040 / 4096 = 10,240 writes.
        std::unique_ptr<char[]> block(new char[size]);
        for (size_t i = 0; i < size; i += 4096)
            block[i] = 1;
        // The size is a multiple of 4096, so this index is the last one the loop wrote and prints
        // 1. Reading it also keeps the writes from being optimized away.
        std::printf("  first touch of 40 MB of new memory %.1f ms (checksum %d)\n", Ms(t), block[size - 4096]);
    }

    db.execDML(L"CREATE TABLE X(c1,c2,c3,c4,c5,c6,c7,c8,c9,c10); BEGIN;");
    CppSQLite3Statement x = db.compileStatement(L"insert into X values (?,?,?,?,?,?,?,?,?,?)");
    for (int i = 0; i < vel::bench::Sized(10000, 50); ++i) {
        for (int c = 1; c <= 10; ++c) {
            CString v;
            // Row 7 gets text such as 文本7-3 in odd columns and numerals such as 7.4 in even ones;
            // both are bound as strings.
            v.Format(c % 2 ? L"文本%d-%d" : L"%d.%d", i, c);
            x.bind(c, v);
        }
        x.execDML();
    }
    db.execDML(L"COMMIT;");
    CString out = CString((folder / "export.xls").string());
    // Answers the save dialog without a user: it hands over the path and returns 1. The lambda
    // holds out by reference, so out must live as long as the export may call it.
    CExportUi::saveDialog = [&](const CString&, const CString&, const CString&, CString& path) {
        path = out;
        return 1;
    };
    // Nothing is opened. ShellExecute reports success by a value above 32, which 42 satisfies.
    CExportUi::shellOpen = [](const CString&) -> INT_PTR { return 42; };
    t = std::chrono::steady_clock::now();
    // The three lists are matched by position, ten entries each: the second column has heading b,
    // field c2 and the entry 2. The query is started inside the timed span, so reading the table
    // counts towards the export.
    int r = CUtil::WriteExcel(L"bench", db.execQuery(L"select * from X"), L"a,b,c,d,e,f,g,h,i,j",
                              L"c1,c2,c3,c4,c5,c6,c7,c8,c9,c10", L"-1,2,-1,2,-1,2,-1,2,-1,2");
    double exportMs = Ms(t);
    std::printf("export 10000 x 10 to .xls: result %d, %.1f ms (goal 2000)\n", r, exportMs);
    // The result is tested outside Goal, so a failed export fails the run whatever the times were.
    // The rebuilt and empty-array times are printed but not judged.
    bool ok = r == 1 && vel::bench::Goal(cold < 300 && cached < 5 && exportMs < 2000);
    std::printf(ok ? "all goals met\n" : "GOALS MISSED\n");
    // Called before the return expression, where && would skip the memory report once a goal was
    // missed.
    const bool lean = vel::bench::ReportPeakResident();
    return ok && lean ? 0 : 1;
}
