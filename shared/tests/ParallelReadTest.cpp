// Reading a range of days on several connections at once: the runs cover
// every day once, the readers see the shop's committed rows, and a reader
// that fails makes the whole read fail.
#include "ParallelRead.h"
#include "SaveBetweenRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vel::testing {
namespace {

using vel::db::DayRun;

// One row of the table below: the bounds and the reader count handed to SplitDays, and the runs it
// must give back. The count is what is asked for; fewer runs may come back.
struct SplitCase {
    const char *begin, *end;
    int n;
    std::vector<DayRun> runs;
};

// Runs meet when one's `to` is the next one's `from`. Only the last run has toIncluded set, so a
// row on a cut belongs to the later run alone.
TEST(ParallelReadTest, DaysAreCutIntoOrderedRunsThatMeet)
{
    // 2023 has 365 days, and the cuts for 4 readers fall 91, 182 and 273 days after January 1. The
    // leap-year case counts both end days: February 27 to March 1 is 4 days, so 2 readers meet on
    // February 29. Reversed bounds, a day without dashes and a day that does not exist come back
    // as one run with the bounds untouched.
    const std::vector<SplitCase> cases = {
        {"2023-01-01", "2023-12-31", 4,
         {{"2023-01-01", "2023-04-02", false},
          {"2023-04-02", "2023-07-02", false},
          {"2023-07-02", "2023-10-01", false},
          {"2023-10-01", "2023-12-31", true}}},
        // Times stay on the outer ends; the cuts are whole days.
        {"2024-02-27 08:00:00", "2024-03-01 23:59:59", 2,
         {{"2024-02-27 08:00:00", "2024-02-29", false}, {"2024-02-29", "2024-03-01 23:59:59", true}}},
        // Fewer days than readers: a run a day.
        {"2023-05-01", "2023-05-02", 4, {{"2023-05-01", "2023-05-02", false}, {"2023-05-02", "2023-05-02", true}}},
        {"2023-05-01", "2023-05-01", 4, {{"2023-05-01", "2023-05-01", true}}},
        {"2023-05-09", "2023-05-01", 4, {{"2023-05-09", "2023-05-01", true}}},
        {"20230501", "2023-05-31", 4, {{"20230501", "2023-05-31", true}}},
        {"2023-02-30", "2023-05-31", 4, {{"2023-02-30", "2023-05-31", true}}},
        {"2023-01-01", "2023-12-31", 1, {{"2023-01-01", "2023-12-31", true}}},
    };
    for (const SplitCase& c : cases) {
        const std::vector<DayRun> got = vel::db::SplitDays(c.begin, c.end, c.n);
        // A wrong count has to stop the test here, because the loop below indexes both vectors
        // with the same k.
        ASSERT_EQ(got.size(), c.runs.size()) << c.begin << " " << c.end;
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].from, c.runs[k].from) << c.begin << " run " << k;
            EXPECT_EQ(got[k].to, c.runs[k].to) << c.begin << " run " << k;
            EXPECT_EQ(got[k].toIncluded, c.runs[k].toIncluded) << c.begin << " run " << k;
        }
    }
}

// Gives each test a database file of its own with 1460 rows, four for each day of 2023. It has to
// be a real file, since the other readers open connections of their own to it.
class ParallelReadDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folder.
        folder = std::filesystem::temp_directory_path() /
                 ("parallel-read-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        ASSERT_EQ(sqlite3_open((folder / "VelDB.db").c_str(), &db), SQLITE_OK);
        // With WAL a save can commit while other connections are reading. The BEGIN left open here
        // puts all the inserts into one transaction, which the COMMIT below ends.
        Exec("PRAGMA journal_mode=WAL;CREATE TABLE L(SaleDate TEXT, Amount INTEGER);BEGIN;");
        // 1, 2, 3 ... on the days of 2023, several times a day.
        sqlite3_stmt* add = nullptr;
        // SaleDate is text and compares as text: the bare day sorts before the same day with a
        // time, and "2023-04-01 23:59:59" sorts before "2023-04-02". That is why a bare day can
        // serve as a cut.
        sqlite3_prepare_v2(db, "INSERT INTO L VALUES(date('2023-01-01', ?1 || ' days') || ?2, ?3)", -1, &add, nullptr);
        int amount = 0;
        for (int day = 0; day < 365; ++day)
            for (const char* time : {"", " 00:00:00", " 12:30:00", " 23:59:59"}) {
                sqlite3_bind_int(add, 1, day);
                sqlite3_bind_text(add, 2, time, -1, SQLITE_STATIC);
                // Amounts run from 1 to 1460 and are all positive, so a row read twice raises a
                // sum and a row missed lowers it.
                sqlite3_bind_int(add, 3, ++amount);
                sqlite3_step(add);
                sqlite3_reset(add);
            }
        sqlite3_finalize(add);
        Exec("COMMIT;");
    }
    void TearDown() override
    {
        sqlite3_close(db);
        ::unsetenv("VEL_REPORT_READERS");
        std::filesystem::remove_all(folder);
    }
    void Exec(const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
    // Sums the rows of one run, with <= for an included end and < for a cut. TOTAL gives 0 when no
    // row matches, where SUM would give NULL, so -1 is left to mean a failed read.
    static long long Sum(sqlite3* conn, const DayRun& run)
    {
        sqlite3_stmt* s = nullptr;
        const char* sql = run.toIncluded ? "SELECT TOTAL(Amount) FROM L WHERE SaleDate>=? AND SaleDate<=?"
                                         : "SELECT TOTAL(Amount) FROM L WHERE SaleDate>=? AND SaleDate<?";
        if (sqlite3_prepare_v2(conn, sql, -1, &s, nullptr) != SQLITE_OK) return -1;
        sqlite3_bind_text(s, 1, run.from.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, run.to.c_str(), -1, SQLITE_TRANSIENT);
        const long long sum = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
        sqlite3_finalize(s);
        return sum;
    }

    std::filesystem::path folder;
    sqlite3* db = nullptr;
};

// Checks that the parts add up to the sum one connection reads over the whole range, and also
// which connection and thread each run gets.
TEST_F(ParallelReadDbTest, RunsOnTheirOwnConnectionsSumToTheWholeRange)
{
    const struct {
        const char *begin, *end;
    } ranges[] = {{"2023-01-01", "2023-12-31 23:59:59"}, {"2023-03-15 12:00:00", "2023-06-01"},
                  {"2023-02-27", "2023-03-02 23:59:59"}};
    for (const auto& r : ranges) {
        const long long whole = Sum(db, DayRun{r.begin, r.end, true});
        ASSERT_GT(whole, 0);
        for (int readers : {2, 3, 4}) {
            const std::vector<DayRun> runs = vel::db::SplitDays(r.begin, r.end, readers);
            // Starting at -1 makes a run that was never called show up as a wrong total.
            std::vector<long long> sums(runs.size(), -1);
            std::vector<sqlite3*> used(runs.size());
            std::atomic<int> threads{0};
            const std::thread::id caller = std::this_thread::get_id();
            // Each job writes only to its own index of `used` and `sums`, so these need no lock.
            // The thread counter is shared and therefore atomic.
            ASSERT_TRUE(vel::db::ReadInParallel(db, static_cast<int>(runs.size()), [&](int k, sqlite3* conn) {
                used[k] = conn;
                if (std::this_thread::get_id() != caller) ++threads;
                sums[k] = Sum(conn, runs[k]);
                return sums[k] >= 0;
            }));
            long long total = 0;
            for (long long s : sums) total += s;
            EXPECT_EQ(total, whole) << r.begin << " with " << readers << " readers";
            EXPECT_EQ(used[0], db);
            for (size_t k = 1; k < used.size(); ++k) EXPECT_NE(used[k], db);
            // One run stays on the calling thread, so 4 runs count 3 jobs on other threads.
            EXPECT_EQ(threads, static_cast<int>(runs.size()) - 1);
        }
    }
}

// A save committed while the runs read: at one moment no run counts it;
// each reading at its own moment, the runs after it do. The save is made
// on the first reader's thread before any run reads.
TEST_F(ParallelReadDbTest, AtOneMomentASaveCommittedBetweenRunsIsCountedByNone)
{
    // '~' sorts after the space before a time, so this end takes in every time on December 31.
    const DayRun year{"2023-01-01", "2023-12-31~", true};
    const long long before = Sum(db, year);
    const std::vector<DayRun> runs = vel::db::SplitDays(year.from, year.to, 3);
    ASSERT_EQ(3u, runs.size());
    for (const vel::db::Moment moment : {vel::db::Moment::One, vel::db::Moment::Each}) {
        std::vector<long long> sums(runs.size(), -1);
        bool read = false, saved = false;
        {
            // The saved row is dated December 30 and so falls in the last of the three runs.
            vel::testing::SaveBetweenRuns save((folder / "VelDB.db").c_str(),
                                               "INSERT INTO L VALUES('2023-12-30 10:00:00',1000000)");
            read = vel::db::ReadInParallel(
                db, 3, [&](int k, sqlite3* conn) { return (sums[k] = Sum(conn, runs[k])) >= 0; }, {}, moment);
            saved = save.Saved();
        }
        // Takes the saved row out again so that the second pass starts from the same `before`. No
        // other amount exceeds 1460, so only that row matches.
        Exec("DELETE FROM L WHERE Amount=1000000");
        ASSERT_TRUE(read);
        ASSERT_TRUE(saved);
        long long total = 0;
        for (long long s : sums) total += s;
        // `before` is 1 + 2 + ... + 1460 = 1066530; with the save counted the total is 2066530.
        EXPECT_EQ(moment == vel::db::Moment::One ? before : before + 1000000, total);
        // Afterwards the connection reads what is there now.
        EXPECT_TRUE(sqlite3_get_autocommit(db));
    }
}

TEST_F(ParallelReadDbTest, AFailingRunOrAConnectionThatCannotWriteFailsTheRead)
{
    EXPECT_FALSE(vel::db::ReadInParallel(db, 3, [](int k, sqlite3*) { return k != 2; }));
    // An exception in a job has to come back as a failed read. If it left a std::thread's
    // function, it would end the process.
    EXPECT_FALSE(vel::db::ReadInParallel(db, 2, [](int k, sqlite3*) {
        if (k == 1) throw std::bad_alloc();
        return true;
    }));
    // The readers' connections only read.
    std::atomic<int> refused{0};
    EXPECT_TRUE(vel::db::ReadInParallel(db, 2, [&](int k, sqlite3* conn) {
        // Only run 1 tries the DELETE: run 0 is given `db` itself, which can write and would empty
        // the table.
        if (k == 1 && sqlite3_exec(conn, "DELETE FROM L", nullptr, nullptr, nullptr) != SQLITE_OK) ++refused;
        return true;
    }));
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(Sum(db, DayRun{"2023-01-01", "2023-12-31 23:59:59", true}), 1460LL * 1461 / 2);
}

// A job that waits for the others learns of a run whose connection could
// not be opened (the file is gone), instead of waiting for ever.
TEST_F(ParallelReadDbTest, ARunWithoutAConnectionIsToldToTheJobsThatWaitForIt)
{
    // `db` keeps the file it already has open, so run 0 can still be called, while runs 1 and 2
    // find nothing to open under the path.
    std::filesystem::remove(folder / "VelDB.db");
    std::mutex lock;
    std::condition_variable told;
    std::vector<int> unopened, called;
    const bool read = vel::db::ReadInParallel(
        db, 3,
        [&](int k, sqlite3*) {
            std::unique_lock<std::mutex> hold(lock);
            called.push_back(k);
            // Waiting releases the lock, so the callback below can record its run. The wait is
            // bounded: if the news never comes, the job returns false instead of hanging the test.
            return k == 0 && told.wait_for(hold, std::chrono::milliseconds(vel::testing::kEventBoundMs),
                                         [&] { return unopened.size() == 2; });
        },
        [&](int k) {
            {
                std::lock_guard<std::mutex> hold(lock);
                unopened.push_back(k);
            }
            told.notify_all();
        });
    EXPECT_FALSE(read);
    // The order in which the two failures are told is not fixed.
    std::sort(unopened.begin(), unopened.end());
    EXPECT_EQ(unopened, (std::vector<int>{1, 2}));
    EXPECT_EQ(called, std::vector<int>{0});
}

TEST_F(ParallelReadDbTest, OneReaderWhereOthersWouldNotSeeWhatTheConnectionSees)
{
    ::setenv("VEL_REPORT_READERS", "3", 1);
    EXPECT_EQ(vel::db::ReaderCount(db), 3);
    ::setenv("VEL_REPORT_READERS", "9", 1);
    // A wish for 9 readers is cut down to 4.
    EXPECT_EQ(vel::db::ReaderCount(db), 4);
    // The uncommitted row is visible to this connection alone, so other readers would miss it.
    Exec("BEGIN;INSERT INTO L VALUES('2023-05-01', 1);");
    EXPECT_EQ(vel::db::ReaderCount(db), 1);
    Exec("ROLLBACK;");
    EXPECT_EQ(vel::db::ReaderCount(db), 4);
    // A month or less stays on one reader; longer ranges take the readers up to the caller's most.
    EXPECT_EQ(vel::db::DayReaders(db, "2023-05-01", "2023-05-31", 3), 1);
    // May 1 to 31 is 31 days and stays on one reader; June 1 makes it 32 and brings in the
    // caller's most, 3, although ReaderCount would allow 4.
    EXPECT_EQ(vel::db::DayReaders(db, "2023-05-01", "2023-06-01 23:59:59", 3), 3);
    EXPECT_EQ(vel::db::DayReaders(db, "2023-01-01", "2023-12-31", 2), 2);
    EXPECT_EQ(vel::db::DayReaders(db, "20230101", "2023-12-31", 3), 1);
    // A plain in-memory database belongs to its one connection; a second one would open an empty
    // database.
    sqlite3* memory = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &memory), SQLITE_OK);
    EXPECT_EQ(vel::db::ReaderCount(memory), 1);
    sqlite3_close(memory);
    EXPECT_EQ(vel::db::ReaderCount(nullptr), 1);
}

} // namespace
} // namespace vel::testing
